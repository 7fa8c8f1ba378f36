// The account commands against a loopback account service that answers like
// the real one: a Msg document per request.

#include <gtest/gtest.h>
#include <httplib.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "net/loopback_server.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "sync/s3_storage.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

// Builds the XML reply body that the account service sends: a Result code and a Desc message.
std::string Msg(const char* result, const char* desc) {
  return std::string("<?xml version=\"1.0\"?><Msg><Result>") + result + "</Result><Desc>" + desc + "</Desc></Msg>";
}

class CliAccount : public testing::Test {
 protected:
  CliAccount() {
    // Matches any "/name.php" path. It records the path with the UserName parameter (for example
    // "/test.php?alice") and the Password parameter as sent. Only the name "taken" is refused;
    // every other request gets OK.
    server_.Get(R"(/(\w+)\.php)", [this](const httplib::Request& request, httplib::Response& response) {
      paths_.push_back(request.path + "?" + (request.has_param("UserName") ? request.get_param_value("UserName") : ""));
      digests_.push_back(request.has_param("Password") ? request.get_param_value("Password") : "");
      const bool refuse = request.has_param("UserName") && request.get_param_value("UserName") == "taken";
      response.set_content(refuse ? Msg("FALSE", "User name already exists.") : Msg("OK", ""), "text/xml");
    });
    // The server runs before its address is read. The settings in the temporary folder point the
    // account service at that address over plain http.
    thread_ = std::make_unique<test::ServerThread>(server_);
    TXMLAppSettingType settings;
    settings.Tesselsync().SetBaseUrl(thread_->url("/"));
    settings.Tesselsync().SetUsessl(false);
    SaveSettings(settings, dir_.path());
  }

  // The data folder is put in front of the arguments, so each run uses the settings written by the
  // constructor.
  int Run(std::vector<std::string> args, std::deque<std::string> passwords) {
    args.insert(args.begin(), {"--data-folder", dir_.path().string()});
    std::ostringstream out, err;
    CliContext context;
    // Each password prompt takes the next answer in order. If a test supplies too few answers, the
    // run throws instead of waiting for input.
    context.ReadPassword = [&passwords](std::string_view) {
      if (passwords.empty()) throw std::runtime_error("no more passwords");
      std::string p = passwords.front();
      passwords.pop_front();
      return p;
    };
    const int rc = RunCli(args, out, err, context);
    out_ = out.str();
    err_ = err.str();
    return rc;
  }
  // Reads the settings strictly, as the CLI left them on disk.
  TXMLAppSettingType Stored() { return LoadAppSettingStrict(dir_ / "AppSetting.xml"); }

  test::TempDir dir_;
  httplib::Server server_;
  std::unique_ptr<test::ServerThread> thread_;
  std::vector<std::string> paths_, digests_;
  std::string out_, err_;
};

TEST_F(CliAccount, RegisterStoresTheAccountWithTheScrambledPassword) {
  // Register asks for the password twice and sends a digest of it, not the password itself. Only
  // the scrambled form is stored.
  ASSERT_EQ(Run({"account", "register", "alice", "alice@example.com"}, {"s3cret", "s3cret"}), kCliOk) << err_;
  EXPECT_EQ(out_, "Account created.\n");
  EXPECT_EQ(paths_, std::vector<std::string>{"/test.php?alice"});
  EXPECT_EQ(digests_.front(), PasswordDigest("s3cret"));
  const TXMLAppSettingType stored = Stored();
  EXPECT_EQ(stored.Tesselsync().Username(), "alice");
  EXPECT_EQ(stored.Tesselsync().Password(), Scramble("s3cret"));
  EXPECT_EQ(stored.Tesselsync().Email(), "alice@example.com");

  // passwd asks for the old password and then the new one twice. It uses the user name stored by
  // register.
  ASSERT_EQ(Run({"account", "passwd"}, {"s3cret", "new", "new"}), kCliOk) << err_;
  EXPECT_EQ(out_, "Password changed!\n");
  EXPECT_EQ(Stored().Tesselsync().Password(), Scramble("new"));
  ASSERT_EQ(Run({"account", "login", "alice"}, {"new"}), kCliOk) << err_;
  EXPECT_EQ(out_, "Login success.\n");
}

TEST_F(CliAccount, RefusalsComeBeforeAnyRequestOrFromTheService) {
  const struct {
    std::vector<std::string> args;
    std::deque<std::string> passwords;
    const char* message;
  } cases[] = {
      {{"account", "register", "a b", "x@y"}, {}, "Illegal character found in User name"},
      {{"account", "register", "alice", "x@y"}, {"", ""}, "Password can not be empty."},
      {{"account", "register", "alice", "x@y"}, {"one", "One"}, "Password does not match the text in Confirm Password"},
      {{"account", "login", "alice"}, {""}, "Password can not be empty."},
      {{"account", "passwd"}, {"old", "new", "new"}, "Please input user name"},
  };
  // Each case fails on the command line or on the stored settings, so paths_ stays empty and no
  // request reaches the service.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Run(c.args, c.passwords), kCliFailed);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
  EXPECT_TRUE(paths_.empty());

  // The service's refusal text is shown, and the name is not stored.
  EXPECT_EQ(Run({"account", "register", "taken", "x@y"}, {"pw", "pw"}), kCliFailed);
  EXPECT_NE(err_.find("User name already exists."), std::string::npos) << err_;
  EXPECT_EQ(Stored().Tesselsync().Username(), "");
  // An unknown account subcommand is a usage error, not a failure.
  EXPECT_EQ(Run({"account", "frobnicate"}, {}), kCliUsage);
}

// The account service refuses these names; the program says so before anything is sent.
TEST_F(CliAccount, NamesTheServiceRefusesAreRefusedBeforeSending) {
  const std::string letters = "User name may only contain the letters A-Z and a-z, the digits 0-9, \".\" and \"_\".";
  const struct {
    std::string name, message;
  } cases[] = {
      {"bob.xbel?versionId=x", letters},
      {"a@example.org", letters},
      {"\xC3\xA9lise", letters},
      {"o'neil", letters},
      {"100%", letters},
      {"a#b", letters},
      {"a\\b", letters},
      {"a-b", "Illegal character found in User name, please do not use space,+,-,*,/ in text"},
      {"..", "User name must begin with a letter or a digit."},
      {std::string(65, 'n'), "User name is too long (at most 64 characters)."},
  };
  // Each name is checked by both register and login, and both give the same message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run({"account", "register", c.name, "x@y"}, {"pw", "pw"}), kCliFailed);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_EQ(Run({"account", "login", c.name}, {"pw"}), kCliFailed);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
  EXPECT_EQ(Stored().Tesselsync().Username(), "");
  // A name stored by an older version.
  TXMLAppSettingType settings = Stored();
  settings.Tesselsync().SetUsername("a@b");
  SaveSettings(settings, dir_.path());
  // passwd checks the stored name too and refuses it before sending anything.
  EXPECT_EQ(Run({"account", "passwd"}, {"old", "new", "new"}), kCliFailed);
  EXPECT_NE(err_.find(letters), std::string::npos) << err_;
  EXPECT_TRUE(paths_.empty());

  ASSERT_EQ(Run({"account", "register", "Bob.Smith_2", "x@y"}, {"pw", "pw"}), kCliOk) << err_;
  ASSERT_EQ(Run({"account", "login", "Bob.Smith_2"}, {"pw"}), kCliOk) << err_;
  // Only these two runs reached the service: register calls test.php and login calls
  // bmkuserlogin.php.
  EXPECT_EQ(paths_, (std::vector<std::string>{"/test.php?Bob.Smith_2", "/bmkuserlogin.php?Bob.Smith_2"}));
}

}  // namespace
}  // namespace tessellink
