/*
 * Converts between the settings objects and the dialog's flat TOptionValues. Passwords are
 * unscrambled on the way in and scrambled on the way out, the recent count is clamped, and the
 * three proxy flags collapse into one choice and are rebuilt from it. On OK, WriteHiddenOptions
 * comes first, then CheckOptionValues, and WriteOptionValues only when that returns empty.
 */
#include "settings/option_values.h"

#include <algorithm>

#include "settings/password_scramble.h"

namespace tessellink {

TOptionValues ReadOptionValues(const TXMLAppSettingType& settings, const TXMLAppSettingType& fileCopy) {
  TOptionValues v;
  v.autoDownload = fileCopy.AutoSych();
  v.privateBookmark = fileCopy.PrivateBookmark();
  v.openLinkInNewWindow = fileCopy.OpenLinkInNewWindow();
  // A stored value outside the spin range is pulled into it: 0 reads as 1, and 900 reads as 500.
  v.recent = std::clamp(settings.Recent(), kRecentMin, kRecentMax);
  v.tagpostUser = settings.Username();
  v.tagpostPassword = Unscramble(settings.Password());
  v.localFile = settings.DefaultFile();
  v.monitorIE = settings.MonitorIE();
  v.hotKey = settings.HotKey();
  v.addBookmarkHotKey = settings.AddBookmarkHotkey();
  v.addBookmarkHotKey2 = settings.AddBookmarkHotkey2();

  const TXMLTesselsyncType sync = settings.Tesselsync();
  v.syncUser = sync.Username();
  v.syncPassword = Unscramble(sync.Password());
  v.email = sync.Email();
  v.savedInLocal = sync.Savedinlocal();
  v.autoSync = sync.Autosync();
  v.useSsl = sync.Usessl();
  v.interval = sync.Interval();

  const TXMLProxyType proxy = settings.Proxy();
  // Manual wins when both flags are set. Donotuseproxy is not read, so every other state shows as
  // None.
  v.proxy = proxy.Manualsetting() ? TProxyChoice::Manual
            : proxy.Settingasie() ? TProxyChoice::SameAsIE
                                  : TProxyChoice::None;
  v.proxyServer = proxy.Servername();
  v.proxyPort = proxy.Port();
  v.proxyUser = proxy.Username();
  v.proxyPassword = Unscramble(proxy.Password());
  return v;
}

std::string CheckOptionValues(const TOptionValues& v) {
  // Only the presence of the characters is tested, not their order: "a.b@c" passes, while "a@b"
  // fails because it has no dot.
  if (!v.email.empty() && (v.email.find('@') == std::string::npos || v.email.find('.') == std::string::npos))
    return kEmailFormatMessage;
  if (v.proxy != TProxyChoice::Manual) return {};
  std::string message;
  // Later checks overwrite earlier ones, so an empty server with port "8o" reports the port-number
  // message. An empty port passes the digit test and keeps the port-missing message.
  if (v.proxyServer.empty()) message = kServerNameMessage;
  if (v.proxyPort.empty()) message = kPortMissingMessage;
  if (std::any_of(v.proxyPort.begin(), v.proxyPort.end(), [](char c) { return c < '0' || c > '9'; }))
    message = kPortNumberMessage;
  return message;
}

void WriteHiddenOptions(TXMLAppSettingType& settings, const TOptionValues& v) {
  settings.SetAutoSych(v.autoDownload);
  settings.SetPrivateBookmark(v.privateBookmark);
  settings.SetMonitorIE(v.monitorIE);
}

void WriteOptionValues(TXMLAppSettingType& settings, const TOptionValues& v) {
  settings.SetUsername(v.tagpostUser);
  settings.SetPassword(Scramble(v.tagpostPassword));
  settings.SetRecent(v.recent);
  settings.SetDefaultFile(v.localFile);
  settings.SetHotKey(v.hotKey);
  settings.SetAddBookmarkHotkey(v.addBookmarkHotKey);
  settings.SetAddBookmarkHotkey2(v.addBookmarkHotKey2);
  settings.SetOpenLinkInNewWindow(v.openLinkInNewWindow);

  TXMLTesselsyncType sync = settings.Tesselsync();
  sync.SetUsername(v.syncUser);
  sync.SetPassword(Scramble(v.syncPassword));
  sync.SetEmail(v.email);
  sync.SetSavedinlocal(v.savedInLocal);
  sync.SetAutosync(v.autoSync);
  sync.SetUsessl(v.useSsl);
  sync.SetInterval(v.interval);

  TXMLProxyType proxy = settings.Proxy();
  // Exactly one of the three flags ends up true.
  proxy.SetDonotuseproxy(v.proxy == TProxyChoice::None);
  proxy.SetSettingasie(v.proxy == TProxyChoice::SameAsIE);
  proxy.SetManualsetting(v.proxy == TProxyChoice::Manual);
  if (v.proxy == TProxyChoice::Manual) {
    proxy.SetServername(v.proxyServer);
    proxy.SetPort(v.proxyPort);
    proxy.SetUsername(v.proxyUser);
    proxy.SetPassword(Scramble(v.proxyPassword));
  }
}

}  // namespace tessellink
