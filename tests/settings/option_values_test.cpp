/*
 * Tests how option values are checked, and how they move between TOptionValues and the settings
 * tree. It also tests how hotkey codes convert between two key numbering schemes through one
 * table. The check table runs one test per parameter, named after its first field. The round trip
 * writes with WriteHiddenOptions and WriteOptionValues, then reads back with ReadOptionValues from
 * two different trees.
 */
#include "settings/option_values.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/key_codes.h"
#include "settings/password_scramble.h"

namespace tessellink {
namespace {

struct CheckCase {
  const char* name;
  std::string email;
  TProxyChoice proxy;
  std::string server, port;
  std::string message;
};

// Each CheckCase fills only the email and proxy fields; every other field keeps the default of
// TOptionValues.
class OptionChecks : public testing::TestWithParam<CheckCase> {};

// A later failing check replaces the message of an earlier one. For example, a manual proxy with
// neither server nor port gives the port message, not the server message.
TEST_P(OptionChecks, GiveTheMessageOfTheLastFailingCheck) {
  const CheckCase& c = GetParam();
  TOptionValues v;
  v.email = c.email;
  v.proxy = c.proxy;
  v.proxyServer = c.server;
  v.proxyPort = c.port;
  EXPECT_EQ(CheckOptionValues(v), c.message);
}

// The "EmailWithoutDot" row has a manual proxy with no server or port, yet expects the email
// message, so the email check runs after the proxy checks. Only "Manual" checks server and port. A
// port with a leading blank counts as not a number.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionChecks,
    testing::Values(
        CheckCase{"AllEmpty", "", TProxyChoice::None, "", "", ""},
        CheckCase{"EmailFine", "me@example.org", TProxyChoice::None, "", "", ""},
        CheckCase{"EmailWithoutDot", "me@example", TProxyChoice::Manual, "", "", kEmailFormatMessage},
        CheckCase{"EmailWithoutAt", "me.example.org", TProxyChoice::None, "", "", kEmailFormatMessage},
        CheckCase{"ProxyNotManualIsNotChecked", "", TProxyChoice::SameAsIE, "", "x", ""},
        CheckCase{"ServerMissing", "", TProxyChoice::Manual, "", "80", kServerNameMessage},
        CheckCase{"PortMissingReplacesServer", "", TProxyChoice::Manual, "", "", kPortMissingMessage},
        CheckCase{"PortNotANumberReplacesServer", "", TProxyChoice::Manual, "", "80a", kPortNumberMessage},
        CheckCase{"PortWithBlank", "a@b.c", TProxyChoice::Manual, "proxy", " 80", kPortNumberMessage},
        CheckCase{"ManualFine", "a@b.c", TProxyChoice::Manual, "proxy", "8080", ""}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST(OptionValues, RoundTripWithScrambledPasswordsAndTheHiddenFlags) {
  TXMLAppSettingType settings;
  settings.Proxy().SetServername("old-host");
  // The same tree is passed twice here. Later calls pass a separate tree as the second argument,
  // which supplies the flags read from file.
  TOptionValues v = ReadOptionValues(settings, settings);
  v.tagpostUser = "me";
  v.tagpostPassword = "abc";
  v.syncPassword = "sync pw";
  v.interval = 30;
  v.recent = 77;
  v.hotKey = 0x4041;
  v.proxy = TProxyChoice::SameAsIE;
  v.proxyServer = "new-host";  // not written without "Manual setting"
  v.autoDownload = true;
  WriteHiddenOptions(settings, v);
  WriteOptionValues(settings, v);

  // The stored password is scrambled: three characters become six, and only Unscramble gives back
  // the text.
  EXPECT_EQ(settings.Password().size(), 6u);
  EXPECT_EQ(Unscramble(settings.Password()), "abc");
  EXPECT_EQ(Unscramble(settings.Tesselsync().Password()), "sync pw");
  EXPECT_EQ(settings.Tesselsync().Interval(), 30);
  EXPECT_EQ(settings.Recent(), 77);
  EXPECT_EQ(settings.HotKey(), 0x4041);
  EXPECT_TRUE(settings.AutoSych());
  // SameAsIE sets only its own flag and clears the other two. The server written earlier
  // ("old-host") stays.
  EXPECT_FALSE(settings.Proxy().Donotuseproxy());
  EXPECT_TRUE(settings.Proxy().Settingasie());
  EXPECT_FALSE(settings.Proxy().Manualsetting());
  EXPECT_EQ(settings.Proxy().Servername(), "old-host");

  // The three file-read flags come from the fresh copy, not from the shared tree.
  TXMLAppSettingType file;
  file.SetOpenLinkInNewWindow(true);
  file.SetPrivateBookmark(true);
  const TOptionValues again = ReadOptionValues(settings, file);
  EXPECT_EQ(again.tagpostPassword, "abc");
  EXPECT_TRUE(again.openLinkInNewWindow);
  EXPECT_TRUE(again.privateBookmark);
  // autoDownload was written as true but reads back false. It is taken from the fresh tree, where
  // it was never set.
  EXPECT_FALSE(again.autoDownload);
  EXPECT_EQ(again.proxy, TProxyChoice::SameAsIE);

  // Switching to Manual writes the server held in v since it was set above, together with the port
  // and the scrambled proxy password.
  v.proxy = TProxyChoice::Manual;
  v.proxyPort = "3128";
  v.proxyPassword = "pp";
  WriteOptionValues(settings, v);
  EXPECT_EQ(settings.Proxy().Servername(), "new-host");
  EXPECT_EQ(settings.Proxy().Port(), "3128");
  EXPECT_EQ(Unscramble(settings.Proxy().Password()), "pp");
  EXPECT_TRUE(settings.Proxy().Manualsetting());
}

// Known pairs, then the whole table both ways.
TEST(KeyCodes, ConvertBothWaysThroughOneTable) {
  struct Pair {
    int vk, qt;
  };
  // Each known pair is checked in both directions. The table loop below also requires that no code
  // appears twice on either side, which keeps the mapping one-to-one.
  const Pair known[] = {{0x41, 0x41},       {0x5A, 0x5A},       {0x30, 0x30},       {0x70, 0x01000030},
                        {0x87, 0x01000047}, {0x2E, 0x01000007}, {0x24, 0x01000010}, {0x20, 0x20},
                        {0x0D, 0x01000004}, {0xBC, 0x2C},       {0x1B, 0x01000000}};
  for (const Pair& p : known) {
    EXPECT_EQ(QtKeyFromVirtualKey(p.vk), p.qt) << p.vk;
    EXPECT_EQ(VirtualKeyFromQtKey(p.qt), p.vk) << p.qt;
  }
  std::set<int> vks, qts;
  for (const TKeyCodePair& p : KeyCodeTable()) {
    EXPECT_TRUE(vks.insert(p.virtualKey).second) << p.name;
    EXPECT_TRUE(qts.insert(p.qtKey).second) << p.name;
    EXPECT_GT(p.virtualKey, 0) << p.name;
    EXPECT_LE(p.virtualKey, 0x1FFF) << p.name;  // fits the shortcut's key bits
    // Round trips in both directions must return the starting code.
    EXPECT_EQ(VirtualKeyFromQtKey(QtKeyFromVirtualKey(p.virtualKey)), p.virtualKey) << p.name;
    EXPECT_EQ(QtKeyFromVirtualKey(VirtualKeyFromQtKey(p.qtKey)), p.qtKey) << p.name;
  }
  EXPECT_EQ(QtKeyFromVirtualKey(0x10), 0);  // Shift alone is no key of a hotkey
  // A code missing from the table also maps to 0 in this direction.
  EXPECT_EQ(VirtualKeyFromQtKey(0x01000020), 0);
}

}  // namespace
}  // namespace tessellink
