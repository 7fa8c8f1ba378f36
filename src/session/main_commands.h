#pragma once
// What the main window's commands do to the open document, without a window:
// the window's own clipboard of bookmarks and folders, delete with its
// questions, hot marks, mail to, opening in a browser, the file commands and
// the search requests. The window turns its selection into element handles
// and calls these; the questions go through IUserQuestions.

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/user_questions.h"
#include "session/bookmark_session.h"

namespace tessellink {

inline constexpr const char* kAskDeleteFolder = "Do you want to delete this folder?";
inline constexpr const char* kAskOverwriteNew = "A file of this name already exists. Overwrite it?";
inline constexpr const char* kAskOverwriteSaveAs = "A file of same name already exists. Do you want to overwrite it?";
inline constexpr const char* kAskSaveChanged = "The bookmark file has been changed. Do you want to save it now?";
inline constexpr const char* kCannotOpenFile = "Can not open file.";
inline constexpr const char* kMailCopied = "Bookmarks are copied to clipboard, please paste them to your mail client.";
inline constexpr const char* kMailSubject = "A link for you";

// "Are you sure to delete the bookmark?" or "... bookmarks?".
std::string AskDeleteBookmarks(std::size_t count);

// The window's own clipboard. It holds handles into the open document and
// listens to the session, so that a held item that leaves the document (or a
// document that is replaced) is dropped rather than left dangling.
class TBookmarkClipboard : public ISessionListener {
 public:
  enum class Kind { Nothing, Bookmarks, Folder };

  explicit TBookmarkClipboard(TBookmarkSession& session);
  ~TBookmarkClipboard() override;
  TBookmarkClipboard(const TBookmarkClipboard&) = delete;
  TBookmarkClipboard& operator=(const TBookmarkClipboard&) = delete;

  // Replace the content; an empty list empties the clipboard.
  void TakeBookmarks(std::span<const TXMLBookmarkType> bookmarks, bool cut);
  // The library root is never taken: the clipboard is left as it was.
  void TakeFolder(TXMLFolderType folder, bool cut);
  void Clear();

  bool Holds() const { return !items_.empty(); }
  Kind Content() const { return Holds() ? kind_ : Kind::Nothing; }
  bool IsCut() const { return cut_; }
  const std::vector<TXMLElement>& Items() const { return items_; }
  // Whether a paste into `target` would change the document.
  bool Fits(TXMLContainerType target) const;
  // Whether `item` is held by a cut (the views draw it ghosted).
  bool IsCutItem(TXMLElement item) const;

  // Pastes into `target` and empties the clipboard. Nothing happens, and the
  // content stays, when nothing is held or a cut folder would go into itself
  // or one of its own subfolders. Returns the items in their new places.
  std::vector<TXMLElement> Paste(TXMLContainerType target);

  void BeforeRemove(const TItemEvent& e) override;
  void BeforeReset() override { Clear(); }

 private:
  TBookmarkSession& session_;
  Kind kind_ = Kind::Nothing;
  bool cut_ = false;
  std::vector<TXMLElement> items_;
};

// Opens an address outside the program; false when it could not be started.
using TUrlLauncher = std::function<bool(const std::string& url)>;

// The text mail to puts on the clipboard for these bookmarks.
std::string MailText(std::span<const TXMLBookmarkType> bookmarks);
// "mailto:?subject=A%20link%20for%20you".
std::string MailToUrl();

class TMainCommands {
 public:
  TMainCommands(TBookmarkSession& session, IUserQuestions& questions);

  TBookmarkSession& Session() { return session_; }
  TBookmarkClipboard& Clipboard() { return clipboard_; }
  const TBookmarkClipboard& Clipboard() const { return clipboard_; }

  // How links and the mail program are opened; by default nothing opens
  // (the window hands its launcher in).
  void SetBrowserLauncher(TUrlLauncher launcher) { browser_ = std::move(launcher); }
  const TUrlLauncher& BrowserLauncher() const { return browser_; }
  void SetShellOpener(TUrlLauncher opener) { shell_ = std::move(opener); }
  void SetClipboardWriter(std::function<void(const std::string&)> writer) { clipboardWriter_ = std::move(writer); }

  // Asks first; true when the bookmarks were removed.
  bool DeleteBookmarks(std::span<const TXMLBookmarkType> bookmarks);
  bool DeleteFolder(TXMLFolderType folder);

  // Opens the bookmark and counts the visit; a launcher that fails counts none.
  bool OpenInBrowser(TXMLBookmarkType bookmark);
  // Mail to: the listing on the system clipboard, a notice, then the mail program.
  bool MailTo(std::span<const TXMLBookmarkType> bookmarks);

  // The file commands after their file dialog; each false when it changed nothing.
  bool NewFile(const std::filesystem::path& file);
  // Asks whether to save first when the document is modified. False, with the
  // error shown and the open document kept, when the file does not load.
  bool OpenFile(const std::filesystem::path& file);
  bool SaveAs(const std::filesystem::path& file);

 private:
  TBookmarkSession& session_;
  IUserQuestions& questions_;
  TBookmarkClipboard clipboard_;
  TUrlLauncher browser_;
  TUrlLauncher shell_;
  std::function<void(const std::string&)> clipboardWriter_;
};

// The search requests.
struct TSearchScope {
  bool all = true, title = false, link = false, tags = false, desc = false;
};
// The search dialog: the checked scope; every word.
TSearchCondition DialogSearchCondition(const std::string& text, const TSearchScope& scope);

// The search dialog's history: most recent first, each text once.
class TSearchHistory {
 public:
  static constexpr std::size_t kLimit = 25;
  void Add(const std::string& text);
  const std::vector<std::string>& Items() const { return items_; }

 private:
  std::vector<std::string> items_;
};

}  // namespace tessellink
