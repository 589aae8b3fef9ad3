#include <gmock/gmock.h>

#include "tests/support/private_network.h"

int main(int argc, char** argv) {
  Corvendale::Testing::EnterPrivateNetwork(argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
