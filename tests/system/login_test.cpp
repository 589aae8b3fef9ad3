#include "tests/system/support/backend_fixture.h"

namespace Corvendale::Testing {
namespace {

using LoginTest = BackendFixture;

// Up to the last key of the password.
std::string TypedLogin(std::string_view password) {
  return fmt::format("click Log in with password\ntype {}\nclick Enter\ntype {}", LoopbackBackend::kUsername, password);
}

TEST_F(LoginTest, PasswordLoginOutlastsARestartWithTheBackendDownUntilDeauthorized) {
  {
    Program orvane(Online());
    ASSERT_TRUE(orvane.Run("expect Log in with PIN"));
    orvane.Screenshot("login_choice");
    ASSERT_TRUE(orvane.Run(TypedLogin("wrong")));
    orvane.Screenshot("login_typing");
    ASSERT_TRUE(orvane.Run("click Enter"));
    ASSERT_TRUE(orvane.Run("expect Failed to authorize the device with the specified username and password"));
    orvane.Screenshot("login_refused");
    ASSERT_TRUE(orvane.Run("click Back\n" + TypedLogin(LoopbackBackend::kPassword)));
    ASSERT_TRUE(orvane.Run("click Enter\nexpect Account ID: 01234567-89ab-cdef-fedc-ba9876543210"));
    orvane.Screenshot("login_done");
    EXPECT_EQ(orvane.Quit(), 0);
  }
  backend.Stop();
  Program orvane(Online());
  ASSERT_TRUE(orvane.Run("click Authorization\nexpect Account ID: 01234567\nclick Deauthorize\nexpect this device?"));
  orvane.Screenshot("login_confirm");
  EXPECT_TRUE(std::filesystem::exists(tokenFile));
  ASSERT_TRUE(orvane.Run("click Deauthorize\nexpect The device was successfully deauthorized"));
  EXPECT_FALSE(std::filesystem::exists(tokenFile));
}

TEST_F(LoginTest, PinLoginSucceedsOnceItIsApproved) {
  Program orvane(Online());
  ASSERT_TRUE(orvane.Run(fmt::format("click Log in with PIN\nexpect {}", LoopbackBackend::kPin)));
  orvane.Screenshot("login_pin");
  EXPECT_FALSE(std::filesystem::exists(tokenFile));

  backend.ApprovePin();

  ASSERT_TRUE(orvane.Run("expect The device was successfully authorized"));
  EXPECT_TRUE(std::filesystem::exists(tokenFile));
  // Only the owner may read the token or the key that encrypts it.
  for (const std::filesystem::path& file : {tokenFile, data / "userdata.key"}) {
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << file;
  }
}

}  // namespace
}  // namespace Corvendale::Testing
