#pragma once
// What every command of tessellink-cli shares: the parsed command line and the
// session that reads the data folder, the settings and the document on demand.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_app.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "store/tag_types.h"

namespace tessellink {

// The command line is wrong: exit status 2 with the usage hint.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Invocation {
  std::optional<std::filesystem::path> dataFolder;
  // --file, or the FILE operand of the command (taken out of the operands).
  std::optional<std::filesystem::path> file;
  bool json = false;
  std::string command;
  std::vector<std::string> operands;
  std::optional<std::string> fieldsText;  // --fields, read by the command it applies to
  std::optional<std::string> onConflict;  // sync: download, upload or merge
  bool deleteDead = false;                // check-links: delete the bookmarks answered 404 or 410
  bool deleteAuto = false;                // duplicates: delete all but the last of each group
  bool privateShare = false;              // share: mark the posts private
  // Search.
  uint8_t fields = sfAll;
  bool caseSensitive = false;
  // Search: every keyword must match. Edit, delete, move: every bookmark of the address.
  bool all = false;
  // The edit commands.
  std::optional<std::string> title, tags, desc, folder;
  std::optional<bool> hot;
  // Each option given, in order, so that one a command does not take is refused.
  std::vector<std::string> optionsGiven;
};

// A text from the command line or a file, quoted for a message.
std::string Quoted(std::string_view text);

class Session;
// One layout for every list of bookmarks: "TITLE <ADDRESS> FOLDER" per line, or
// a JSON array with one object per line.
void AppendBookmarks(Session& session, const TBmkRecRefs& list, std::string& text);

// The folder, the settings and the document, each read at most once and only
// when a command needs it.
class Session {
 public:
  Session(const Invocation& inv, const CliContext& context, std::ostream& out, std::ostream& err)
      : inv_(inv), context_(context), out_(out), err_(err) {}

  const Invocation& Args() const { return inv_; }
  // For results a long command prints as they come (it flushes them itself);
  // the text the command returns follows them.
  std::ostream& Out() { return out_; }
  std::ostream& Err() { return err_; }
  bool ErrIsTerminal() const { return context_.StderrIsTerminal; }
  std::string ReadPassword(std::string_view prompt) const;
  const std::string& CaFile() const { return context_.CaFile; }
  long LinkCheckTimeoutMs() const { return context_.LinkCheckTimeoutMs; }

  const std::filesystem::path& DataFolder();
  // A missing settings file means the defaults, as at start-up; a broken one is
  // an error. The file is only read: a reader must not move it aside.
  TXMLAppSettingType& Settings();

  // What the command does with the bookmark file. A reader of a file named on
  // the command line needs neither data folder nor settings; a change needs
  // them, when they can be had, for the local-change rule.
  enum class TUse { Read, Change };
  // The session on the data folder's settings, its document not loaded yet.
  TBookmarkSession& Bookmarks(TUse use);
  // The bookmark file: the one named (--file or the FILE operand), else the
  // default file of the settings.
  std::filesystem::path BookmarkFile(TUse use = TUse::Read);
  // The session with the bookmark file loaded (on first use).
  TBookmarkSession& Document(TUse use = TUse::Read);
  // After a change: a save that failed is the command's failure.
  void CheckSaved();

 private:
  const Invocation& inv_;
  const CliContext& context_;
  std::ostream& out_;
  std::ostream& err_;
  std::optional<std::filesystem::path> dataFolder_;
  std::optional<TXMLAppSettingType> settings_;
  std::optional<TBookmarkSession> bookmarks_;
  bool programFiles_ = false;
  bool loaded_ = false;
};

}  // namespace tessellink
