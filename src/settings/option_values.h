#pragma once
// What the options dialog shows and edits, as plain values: read from the
// settings, checked, and written back in one place, so that the dialog only
// moves them between its controls and these fields.

#include <string>

#include "settings/app_settings.h"

namespace tessellink {

inline constexpr const char* kEmailFormatMessage = "The format of Email Address is not legality ";
inline constexpr const char* kServerNameMessage = "Server name must input!";
inline constexpr const char* kPortMissingMessage = "Port must input!";
inline constexpr const char* kPortNumberMessage = "Port must be number!";

inline constexpr int kRecentMin = 1;
inline constexpr int kRecentMax = 500;
inline constexpr int kIntervalMin = 20;
inline constexpr int kIntervalMax = 2000;
inline constexpr int kIntervalStep = 10;

enum class TProxyChoice { None, SameAsIE, Manual };

struct TOptionValues {
  // General
  bool openLinkInNewWindow = false;
  int recent = 20;
  std::string tagpostUser, tagpostPassword;  // the password in plain text
  bool autoDownload = false;                 // AutoSych (hidden)
  bool privateBookmark = false;              // PrivateBookmark (hidden)
  // Synchronize
  std::string syncUser, syncPassword, email;  // the password in plain text
  std::string localFile;
  bool autoSync = false, useSsl = true, savedInLocal = true;
  int interval = 30;
  // Browser
  bool monitorIE = false;  // hidden
  // Hot Key: shortcut values (shortcut.h)
  int hotKey = 0, addBookmarkHotKey = 0, addBookmarkHotKey2 = 0;
  // Proxy
  TProxyChoice proxy = TProxyChoice::None;
  std::string proxyServer, proxyPort, proxyUser, proxyPassword;  // the password in plain text
};

// The values as the dialog shows them. `fileCopy` is a fresh read of the
// settings file: AutoSych, PrivateBookmark and OpenLinkInNewWindow come from
// it as they stand there; everything else from `settings`.
TOptionValues ReadOptionValues(const TXMLAppSettingType& settings, const TXMLAppSettingType& fileCopy);

// The message of the checks on OK, or empty when they pass. The e-mail comes
// first: an empty one passes, any other needs "@" and "."; only a passing
// e-mail lets the proxy boxes be checked (with "Manual setting" chosen), each
// later failure replacing an earlier one.
std::string CheckOptionValues(const TOptionValues& values);

// The hidden flags of the first step of OK, written whatever the checks say.
void WriteHiddenOptions(TXMLAppSettingType& settings, const TOptionValues& values);
// The rest, after the checks passed; passwords scrambled. The proxy boxes are
// written only with "Manual setting"; otherwise the old ones stay.
void WriteOptionValues(TXMLAppSettingType& settings, const TOptionValues& values);

}  // namespace tessellink
