#include "proto/backend/auth_api.pb.h"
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

// A backend that takes the login and never answers: the attempt fails after a while, says so, and the next one works.
TEST_F(LoginTest, ALoginThatIsNeverAnsweredFailsInTimeAndCanBeTriedAgain) {
  backend.Stall("UserAuth");
  Program orvane(Online());
  ASSERT_TRUE(orvane.Run(TypedLogin(LoopbackBackend::kPassword) + "\nclick Enter\nexpect Authorizing the device..."));
  ASSERT_TRUE(orvane.WaitForLog("The backend did not finish /corvendale.rpc.auth.anyone/UserAuth within 20 s", 90s));
  ASSERT_TRUE(orvane.Run("expect Attempt to authorize the device failed"));
  EXPECT_TRUE(PumpUntil([&] { return backend.OpenCalls() == 0; }));

  backend.Restore("UserAuth");
  ASSERT_TRUE(orvane.Run("click Back\n" + TypedLogin(LoopbackBackend::kPassword)));
  ASSERT_TRUE(orvane.Run("click Enter\nexpect Account ID: 01234567-89ab-cdef-fedc-ba9876543210"));
  EXPECT_EQ(orvane.Quit(), 0);
}

// A login answered with 100 MB is refused and leaves the memory much as a refused password does.
TEST_F(LoginTest, AHugeLoginReplyIsRefusedWithoutTakingTheMemory) {
  Program orvane(Online());
  ASSERT_TRUE(orvane.Run(TypedLogin("wrong") + "\nclick Enter\nexpect Failed to authorize the device"));
  ASSERT_TRUE(orvane.Run("click Back\n" + TypedLogin(LoopbackBackend::kPassword)));
  const double before = orvane.SettledMegabytes();
  Wire::AuthRes reply;
  reply.set_access_token(std::string(100 << 20, 'x'));
  backend.Play("UserAuth", {{reply.SerializeAsString()}});

  ASSERT_TRUE(orvane.Run("click Enter\nexpect Attempt to authorize the device failed"));

  // A reply kept whole would stay as some 100 MB. ASan holds freed blocks back from reuse, the read ones among them.
#ifdef __SANITIZE_ADDRESS__
  constexpr double kMostGrowthMegabytes = 48;
#else
  constexpr double kMostGrowthMegabytes = 24;
#endif
  EXPECT_LT(orvane.SettledMegabytes() - before, kMostGrowthMegabytes);
  EXPECT_TRUE(orvane.WaitForLog("ResourceExhausted"));
  EXPECT_EQ(orvane.Quit(), 0);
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
