#include "cli/cli_session.h"

#include <system_error>

#include "cli/cli_text.h"
#include "common/errors.h"

namespace tessellink {

namespace fs = std::filesystem;

std::string Quoted(std::string_view text) { return "'" + OneLine(text) + "'"; }

std::string Session::ReadPassword(std::string_view prompt) const {
  if (!context_.ReadPassword) throw AppError("no password can be read here");
  return context_.ReadPassword(prompt);
}

const fs::path& Session::DataFolder() {
  if (!dataFolder_) {
    if (inv_.dataFolder) {
      dataFolder_ = *inv_.dataFolder;
    } else if (context_.DataFolder) {
      dataFolder_ = context_.DataFolder();
    } else {
      throw AppError("No data folder is known; give one with --data-folder");
    }
  }
  return *dataFolder_;
}

TXMLAppSettingType& Session::Settings() {
  if (!settings_) {
    const fs::path file = DataFolder() / kAppSettingFileName;
    std::error_code ec;
    if (fs::symlink_status(file, ec).type() == fs::file_type::not_found)
      settings_.emplace();
    else
      settings_.emplace(LoadAppSettingStrict(file));
  }
  return *settings_;
}

TBookmarkSession& Session::Bookmarks(TUse use) {
  if (!bookmarks_) bookmarks_.emplace();
  if (!programFiles_ && (use == TUse::Change || !inv_.file)) {
    if (inv_.file) {
      // A change of a named file: it may be the default file, which only the
      // data folder's settings tell. Without them nothing is marked.
      try {
        bookmarks_->SetProgramFiles(fs::absolute(DataFolder()).lexically_normal(), &Settings());
      } catch (const AppError&) {
      }
    } else {
      bookmarks_->SetProgramFiles(fs::absolute(DataFolder()).lexically_normal(), &Settings());
    }
    programFiles_ = true;
  }
  return *bookmarks_;
}

fs::path Session::BookmarkFile(TUse use) {
  if (inv_.file) return *inv_.file;
  return Bookmarks(use).DefaultFilePath();
}

TBookmarkSession& Session::Document(TUse use) {
  TBookmarkSession& session = Bookmarks(use);
  if (!loaded_) {
    const fs::path file = BookmarkFile(use);
    std::error_code ec;
    // The first change in a fresh data folder creates the file; a file that
    // exists but does not load is an error, never replaced by an empty one.
    if (use == TUse::Change && fs::symlink_status(file, ec).type() == fs::file_type::not_found)
      session.StartNew(file);
    else
      session.Open(file);
    loaded_ = true;
  }
  return session;
}

void Session::CheckSaved() {
  if (bookmarks_ && bookmarks_->Modified()) throw AppError("the change was not saved: " + bookmarks_->LastSaveError());
  if (bookmarks_ && !bookmarks_->LastSaveError().empty()) throw AppError(bookmarks_->LastSaveError());
}

}  // namespace tessellink
