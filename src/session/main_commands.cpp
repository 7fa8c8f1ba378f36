/*
 * Main-window commands that sit between the user's questions and TBookmarkSession: each asks or
 * reports through IUserQuestions, then calls the session. TBookmarkClipboard holds cut or copied
 * handles and listens to the session so that removals drop them; its Paste hands them back to the
 * session as a move or a copy. Mail text, dialog search conditions and the search history are
 * plain helpers.
 */
#include "session/main_commands.h"

#include <algorithm>
#include <system_error>

#include "common/errors.h"
#include "store/xbel_builder.h"

namespace tessellink {

namespace fs = std::filesystem;

std::string AskDeleteBookmarks(std::size_t count) {
  return std::string("Are you sure to delete the ") + (count > 1 ? "bookmarks" : "bookmark") + "?";
}

// ---------------------------------------------------------------- clipboard

TBookmarkClipboard::TBookmarkClipboard(TBookmarkSession& session) : session_(session) {
  // The registration lasts for the clipboard's lifetime; the destructor undoes it, so the session
  // must outlive the clipboard.
  session_.AddListener(this);
}

TBookmarkClipboard::~TBookmarkClipboard() { session_.RemoveListener(this); }

void TBookmarkClipboard::TakeBookmarks(std::span<const TXMLBookmarkType> bookmarks, bool cut) {
  // An empty list leaves what the clipboard held untouched.
  if (bookmarks.empty()) return;
  Clear();
  kind_ = Kind::Bookmarks;
  cut_ = cut;
  items_.assign(bookmarks.begin(), bookmarks.end());
}

void TBookmarkClipboard::TakeFolder(TXMLFolderType folder, bool cut) {
  // Only a folder other than the document's root is taken; anything else leaves the clipboard as
  // it was.
  if (!folder || folder == TXMLElement(session_.Root()) || !IsFolderNode(folder.Node())) return;
  Clear();
  kind_ = Kind::Folder;
  cut_ = cut;
  items_.push_back(folder);
}

void TBookmarkClipboard::Clear() {
  items_.clear();
  kind_ = Kind::Nothing;
  cut_ = false;
}

bool TBookmarkClipboard::Fits(TXMLContainerType target) const {
  return Holds() && TBookmarkSession::CanPaste(items_, target);
}

bool TBookmarkClipboard::IsCutItem(TXMLElement item) const {
  return cut_ && std::find(items_.begin(), items_.end(), item) != items_.end();
}

std::vector<TXMLElement> TBookmarkClipboard::Paste(TXMLContainerType target) {
  if (!Fits(target)) return {};
  // The items are copied before Clear empties items_, so any paste, cut or copy, leaves the
  // clipboard empty.
  const std::vector<TXMLElement> items = items_;
  const PasteMode mode = cut_ ? PasteMode::Move : PasteMode::Copy;
  Clear();
  return session_.Paste(items, target, mode);
}

void TBookmarkClipboard::BeforeRemove(const TItemEvent& e) {
  if (!e.item) return;
  // Drops each held item that Holds places within the removed one, so no handle to a removed node
  // stays; an empty list also resets kind and cut.
  std::erase_if(items_, [&](const TXMLElement& held) { return TBookmarkSession::Holds(e.item, held); });
  if (items_.empty()) Clear();
}

// ---------------------------------------------------------------- mail

std::string MailText(std::span<const TXMLBookmarkType> bookmarks) {
  std::string text;
  for (TXMLBookmarkType b : bookmarks) {
    text.append(b.Title()).append("\r\nlink: ").append(b.Href());
    if (!b.Desc().empty()) text.append("\\desc: ").append(b.Desc());
    text.append("\r\n\r\n");
  }
  return text;
}

std::string MailToUrl() { return "mailto:?subject=A%20link%20for%20you"; }

// ---------------------------------------------------------------- commands

TMainCommands::TMainCommands(TBookmarkSession& session, IUserQuestions& questions)
    : session_(session), questions_(questions), clipboard_(session) {}

bool TMainCommands::DeleteBookmarks(std::span<const TXMLBookmarkType> bookmarks) {
  if (bookmarks.empty()) return false;
  // An empty list returns without a question; the text says "bookmarks" for more than one.
  if (!questions_.AskYesNo(AskDeleteBookmarks(bookmarks.size()))) return false;
  session_.Remove(bookmarks);
  return true;
}

bool TMainCommands::DeleteFolder(TXMLFolderType folder) {
  if (!folder || !IsFolderNode(folder.Node())) return false;
  if (!questions_.AskYesNo(kAskDeleteFolder)) return false;
  const TXMLElement items[] = {folder};
  session_.Remove(std::span<const TXMLElement>(items));
  return true;
}

bool TMainCommands::OpenInBrowser(TXMLBookmarkType bookmark) {
  TBmkRec* record = session_.FindRecord(bookmark);
  if (!record) return false;
  const std::string href(bookmark.Href());
  // A missing browser callback counts as a failure; the visit is recorded only after the browser
  // accepted the address.
  if (!browser_ || !browser_(href)) {
    questions_.ShowError("Cannot open " + href + " in a browser.");
    return false;
  }
  session_.RecordVisit(*record);
  return true;
}

bool TMainCommands::MailTo(std::span<const TXMLBookmarkType> bookmarks) {
  if (bookmarks.empty()) return false;
  if (clipboardWriter_) clipboardWriter_(MailText(bookmarks));
  questions_.Inform(kMailCopied);
  // The text reaches the clipboard before the mail program starts; without a shell callback the
  // result is false.
  return shell_ && shell_(MailToUrl());
}

bool TMainCommands::NewFile(const fs::path& file) {
  if (file.empty()) return false;
  std::error_code ec;
  if (fs::exists(file, ec) && !questions_.AskYesNo(kAskOverwriteNew)) return false;
  try {
    session_.NewFile(file);
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
    return false;
  }
  return true;
}

bool TMainCommands::OpenFile(const fs::path& file) {
  // The save question comes before the file is checked, so it is asked even when the file then
  // turns out to be missing.
  if (session_.Modified() && questions_.AskYesNo(kAskSaveChanged)) session_.SaveDocument();
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) return false;
  try {
    session_.Open(file);
  } catch (const std::exception&) {
    questions_.ShowError(kCannotOpenFile);
    return false;
  }
  return true;
}

bool TMainCommands::SaveAs(const fs::path& file) {
  if (file.empty()) return false;
  std::error_code ec;
  if (fs::exists(file, ec) && !questions_.AskYesNo(kAskOverwriteSaveAs)) return false;
  // A failed write reaches the user through the session's listeners.
  return session_.SaveAs(file);
}

// ---------------------------------------------------------------- search

TSearchCondition DialogSearchCondition(const std::string& text, const TSearchScope& scope) {
  TSearchCondition c;
  c.Keywords = text;
  // all sets sfAll and the other switches are or-ed onto it; matching ignores case and needs every
  // word.
  c.Fields = scope.all ? sfAll : 0;
  if (scope.title) c.Fields |= sfTitle;
  if (scope.link) c.Fields |= sfLink;
  if (scope.tags) c.Fields |= sfTags;
  if (scope.desc) c.Fields |= sfDesc;
  c.CaseSensitive = false;
  c.AllWords = true;
  return c;
}

void TSearchHistory::Add(const std::string& text) {
  if (text.empty()) return;
  // A repeated text moves to the front instead of appearing twice: ["a","b"] with "b" added gives
  // ["b","a"]; at most kLimit entries are kept.
  std::erase(items_, text);
  items_.insert(items_.begin(), text);
  if (items_.size() > kLimit) items_.resize(kLimit);
}

}  // namespace tessellink
