/*
 * Implements the command-line front end: argument parsing, the table of commands, the checks on
 * operands and options, and the read-only listing commands with their text or JSON output. RunCli
 * first answers --help or --version. Otherwise ParseArguments fills an Invocation, FindCommand
 * looks the command up in kCommands, and CheckOperands moves a FILE operand to --file, checks the
 * counts, refuses options the command does not take and hands command-specific checks on, all
 * before any file is read. Only then is a Session built and the command's run function called. It
 * appends to one text buffer, which is written out only when the command finished, so a failure
 * prints no partial output.
 */
#include "cli/cli_app.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "cli/cli_account.h"
#include "cli/cli_duplicates.h"
#include "cli/cli_edit.h"
#include "cli/cli_interchange.h"
#include "cli/cli_linkcheck.h"
#include "cli/cli_session.h"
#include "cli/cli_share.h"
#include "cli/cli_sync.h"
#include "cli/cli_text.h"
#include "common/comma_text.h"
#include "common/errors.h"
#include "common/text.h"
#include "common/version.h"
#include "settings/app_settings.h"
#include "store/bundles.h"
#include "store/xbel_builder.h"

namespace tessellink {

namespace {

namespace fs = std::filesystem;

// Prefixes every error line and forms the version text.
constexpr const char* kProgram = "tessellink-cli";
// ---------------------------------------------------------------- the command line

using CommandRun = void (*)(Session&, std::string& text);

// Where a command takes its bookmark file from, besides --file: nowhere, an
// operand that may be left out (then the default file), or an operand that
// must be there unless --file names the file.
enum class FileOperand { None, Optional, Required };

struct Command {
  const char* name;
  const char* synopsis;
  const char* summary;
  // Bounds on the operands left after TakeFileOperand removed FILE; for example "recent [N]
  // [FILE]" allows at most 1.
  std::size_t minOperands, maxOperands;  // not counting FILE
  CommandRun run;
  FileOperand file = FileOperand::None;
  // Index among the operands before removal; export FORMAT SOURCE DEST has 1, which picks SOURCE.
  std::size_t fileAt = 0;  // FILE's place among the operands
};

// Names are trimmed and matched without regard to letter case, and empty items are skipped, so "
// Title, link ," gives sfTitle|sfLink. "all" sets every field bit. Any other name is a usage
// error.
uint8_t ParseFields(std::string_view list) {
  uint8_t fields = 0;
  std::size_t pos = 0;
  // The loop runs while pos <= size so that the item after the last comma, or the whole list when
  // it has no comma, is read; a trailing comma yields an empty item, which is skipped.
  while (pos <= list.size()) {
    std::size_t end = list.find(',', pos);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view name = Trim(list.substr(pos, end - pos));
    if (SameText(name, "title")) {
      fields |= sfTitle;
    } else if (SameText(name, "desc")) {
      fields |= sfDesc;
    } else if (SameText(name, "link")) {
      fields |= sfLink;
    } else if (SameText(name, "tags")) {
      fields |= sfTags;
    } else if (SameText(name, "all")) {
      fields |= sfAll;
    } else if (!name.empty()) {
      throw UsageError("unknown search field " + Quoted(name) + " (use title, desc, link, tags)");
    }
    pos = end + 1;
  }
  // A list of only blanks and commas, such as ",", sets no bit.
  if (fields == 0) throw UsageError("--fields needs at least one of title, desc, link, tags");
  return fields;
}

// Options may stand anywhere; "--" ends them. Throws UsageError.
Invocation ParseArguments(const std::vector<std::string>& args) {
  Invocation inv;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as positional. The first positional argument is the command and every
    // later one is an operand, including those after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (inv.command.empty())
        inv.command = arg;
      else
        inv.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // Only long options take "=value". The split is at the first '=', so "--title=a=b" gives the
    // title "a=b".
    if (arg.starts_with("--")) {
      if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    }
    // Tags and a description may be emptied; other values may not be empty.
    auto value = [&](bool mayBeEmpty = false) -> std::string {
      std::string v;
      if (inlineValue) {
        v = *inlineValue;
      } else if (i + 1 < args.size()) {
        v = args[++i];
      } else {
        throw UsageError("option " + name + " needs a value");
      }
      if (v.empty() && !mayBeEmpty) throw UsageError("option " + name + " needs a value that is not empty");
      return v;
    };
    // Refuses forms such as "--json=1".
    auto flag = [&](bool& target) {
      if (inlineValue) throw UsageError("option " + name + " takes no value");
      target = true;
    };
    // Recorded so that CheckOperands can refuse options the command does not take; an option given
    // twice is recorded twice.
    inv.optionsGiven.push_back(name);
    if (name == "--data-folder") {
      inv.dataFolder = fs::path(value());
    } else if (name == "--file") {
      inv.file = fs::path(value());
    } else if (name == "--json") {
      flag(inv.json);
    } else if (name == "--on-conflict") {
      inv.onConflict = value();
    } else if (name == "--fields") {
      inv.fieldsText = value();
    } else if (name == "--delete-dead") {
      flag(inv.deleteDead);
    } else if (name == "--delete-auto") {
      flag(inv.deleteAuto);
    } else if (name == "--private") {
      flag(inv.privateShare);
    } else if (name == "--all") {
      flag(inv.all);
    } else if (name == "--case") {
      flag(inv.caseSensitive);
    } else if (name == "--title") {
      inv.title = value();
    } else if (name == "--tags") {
      inv.tags = value(true);
    } else if (name == "--desc") {
      inv.desc = value(true);
    } else if (name == "--folder") {
      inv.folder = value();
    } else if (name == "--hot" || name == "--not-hot") {
      // `on` is thrown away. flag is called only to refuse an inline value. Repeating the same one
      // of the two options is allowed, while mixing them is refused.
      bool on = false;
      flag(on);
      if (inv.hot && *inv.hot != (name == "--hot")) throw UsageError("options --hot and --not-hot exclude each other");
      inv.hot = name == "--hot";
    } else {
      throw UsageError("unknown option " + Quoted(name));
    }
  }
  return inv;
}

// --help and --version answer at once, whatever else the line holds; the
// first of them counts.
enum class InfoRequest { None, Help, Version };

// The scan runs before any parsing, so --help answers even beside an unknown command or a bad
// option. It stops at "--", so a keyword "--help" after "--" is not taken as the option.
InfoRequest FindInfoRequest(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") return InfoRequest::Help;
    if (arg == "--version") return InfoRequest::Version;
  }
  return InfoRequest::None;
}

// A count: decimal digits only, at least 1.
int ParseCount(std::string_view text) {
  // At most 9 digits keeps std::stoi within int range. Signs and blanks are refused here, and "0"
  // or "000" are refused below by n < 1.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw UsageError("N must be a positive integer, not " + Quoted(text));
  const int n = std::stoi(std::string(text));
  if (n < 1) throw UsageError("N must be a positive integer, not " + Quoted(text));
  return n;
}

// ---------------------------------------------------------------- output

void AppendJsonKey(std::string& text, const char* key) {
  text += '"';
  text += key;
  text += "\":";
}

// Splits a comma-separated tag text into its items and drops empty ones.
std::vector<std::string> TagItems(std::string_view tagText) {
  std::vector<std::string> items;
  ForEachCommaItem(tagText, [&](std::string_view item) {
    if (!item.empty()) items.emplace_back(item);
  });
  return items;
}

void AppendJsonStringArray(std::string& text, const std::vector<std::string>& items) {
  text += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) text += ',';
    AppendJsonString(text, items[i]);
  }
  text += ']';
}

}  // namespace

// In JSON mode it writes an array with one object per line, holding title, href, folder path, tags
// array and added. In text mode it writes one line per bookmark. An empty list gives "[]" in JSON
// and nothing at all in text.
void AppendBookmarks(Session& s, const TBmkRecRefs& list, std::string& text) {
  if (s.Args().json) {
    text += "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
      const TBmkRec& r = *list[i];
      text += i ? ",\n{" : "\n{";
      AppendJsonKey(text, "title");
      AppendJsonString(text, r.Title());
      text += ',';
      AppendJsonKey(text, "href");
      AppendJsonString(text, r.Link());
      text += ',';
      AppendJsonKey(text, "folder");
      AppendJsonString(text, TXbelBuilder::FolderPathOf(r.Bookmark));
      text += ',';
      AppendJsonKey(text, "tags");
      AppendJsonStringArray(text, TagItems(r.Tags()));
      text += ',';
      AppendJsonKey(text, "added");
      AppendJsonString(text, r.Added());
      text += '}';
    }
    // The closing bracket goes on its own line after the last object; an empty list stays "[]".
    text += list.empty() ? "]\n" : "\n]\n";
    return;
  }
  for (const TBmkRec* r : list) {
    text += OneLine(r->Title());
    text += " <";
    text += OneLine(r->Link());
    text += "> ";
    text += OneLine(TXbelBuilder::FolderPathOf(r->Bookmark));
    text += '\n';
  }
}

namespace {

// ---------------------------------------------------------------- commands

int DistinctTags(const TTagExList& counts) {
  // The kNoneTag entry is not counted among the distinct tags.
  return static_cast<int>(
      std::count_if(counts.begin(), counts.end(), [](const TTagEx& t) { return t.Tag != kNoneTag; }));
}

void RunStats(Session& s, std::string& text) {
  TBookmarkSession& session = s.Document();
  const TBmkRecList& records = session.Records();
  const int bookmarks = static_cast<int>(records.size());
  // The folders are what the item count holds besides the bookmarks.
  const int folders = TXbelBuilder::CountItems(session.Root()) - bookmarks;
  TTagExList tags;
  TXbelBuilder::TagCounts(records, tags);
  TBmkRecRefs hot;
  TXbelBuilder::HotRecords(records, hot);
  TBundleList bundles;
  LoadBundles(bundles, session.Root().Node());

  // This order fixes both the key order of the JSON object and the line order of the text.
  const std::pair<const char*, int> rows[] = {{"bookmarks", bookmarks},
                                              {"folders", folders},
                                              {"tags", DistinctTags(tags)},
                                              {"hot", static_cast<int>(hot.size())},
                                              {"bundles", static_cast<int>(bundles.Count())}};
  if (s.Args().json) {
    text += '{';
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      if (i) text += ',';
      AppendJsonKey(text, rows[i].first);
      text += std::to_string(rows[i].second);
    }
    text += "}\n";
    return;
  }
  for (const auto& [name, value] : rows) text += std::string(name) + ": " + std::to_string(value) + "\n";
}

void RunTags(Session& s, std::string& text) {
  TTagExList tags;
  TXbelBuilder::TagCounts(s.Document().Records(), tags);
  if (s.Args().json) {
    text += '[';
    for (std::size_t i = 0; i < tags.size(); ++i) {
      text += i ? ",\n{" : "\n{";
      AppendJsonKey(text, "tag");
      AppendJsonString(text, tags[i].Tag);
      text += ',';
      AppendJsonKey(text, "count");
      text += std::to_string(tags[i].Count);
      text += '}';
    }
    text += tags.empty() ? "]\n" : "\n]\n";
    return;
  }
  // Counts right-aligned in one column, then the tag.
  int widest = 1;
  for (const TTagEx& t : tags) widest = std::max(widest, t.Count);
  const std::size_t width = std::to_string(widest).size();
  for (const TTagEx& t : tags) {
    const std::string count = std::to_string(t.Count);
    text.append(width - count.size(), ' ');
    text += count;
    text += "  ";
    text += OneLine(t.Tag);
    text += '\n';
  }
}

void RunSearch(Session& s, std::string& text) {
  const Invocation& inv = s.Args();
  TSearchCondition condition;
  // Each argument is one keyword, blanks and commas included.
  condition.Keywords = JoinCommaText(inv.operands);
  // CheckOperands fills this from --fields; without that option it keeps the Invocation's initial
  // value.
  condition.Fields = inv.fields;
  condition.CaseSensitive = inv.caseSensitive;
  condition.AllWords = inv.all;
  TBmkRecRefs found;
  TXbelBuilder::SearchRecords(s.Document().Records(), found, condition);
  AppendBookmarks(s, found, text);
}

void RunHot(Session& s, std::string& text) {
  TBmkRecRefs hot;
  TXbelBuilder::HotRecords(s.Document().Records(), hot);
  AppendBookmarks(s, hot, text);
}

void RunRecent(Session& s, std::string& text) {
  const Invocation& inv = s.Args();
  // N was already checked in CheckOperands, so ParseCount cannot throw here. Without N, the Recent
  // setting gives the count.
  const int count = inv.operands.empty() ? s.Settings().Recent() : ParseCount(inv.operands.front());
  // The open document's record list keeps document order; the sort takes a copy.
  const auto records = s.Document().Records().Items();
  TBmkRecRefs order(records.begin(), records.end());
  TBmkRecRefs recent;
  TXbelBuilder::RecentRecords(order, recent, count);
  AppendBookmarks(s, recent, text);
}

void RunBundles(Session& s, std::string& text) {
  TBundleList bundles;
  LoadBundles(bundles, s.Document().Root().Node());
  if (s.Args().json) {
    text += '[';
    for (std::size_t i = 0; i < bundles.Count(); ++i) {
      const TBundle& b = *bundles.Item(i);
      text += i ? ",\n{" : "\n{";
      AppendJsonKey(text, "title");
      AppendJsonString(text, b.Title);
      text += ',';
      AppendJsonKey(text, "tags");
      AppendJsonStringArray(text, b.Tags);
      text += '}';
    }
    text += bundles.Count() == 0 ? "]\n" : "\n]\n";
    return;
  }
  for (std::size_t i = 0; i < bundles.Count(); ++i) {
    const TBundle& b = *bundles.Item(i);
    text += OneLine(b.Title);
    text += ": ";
    text += OneLine(JoinCommaText(b.Tags));
    text += '\n';
  }
}

// No upper bound: n > kAny is never true, so search and share accept any number of operands.
constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

// Row order is the order of the help listing and of lookup. The run pointer also identifies a
// command in OptionUses and in CheckOperands, so two rows sharing one function would be treated
// alike. An Optional FILE is taken only beyond maxOperands; a Required one is taken whenever
// --file is absent.
constexpr Command kCommands[] = {
    {"stats", "stats [FILE]", "counts of bookmarks, folders, tags, hot bookmarks and bundles", 0, 0, RunStats,
     FileOperand::Optional, 0},
    {"tags", "tags [FILE]", "every tag with the number of bookmarks that carry it", 0, 0, RunTags,
     FileOperand::Optional, 0},
    {"search", "search KEYWORD...", "bookmarks whose title, description, address or tags hold a keyword", 1, kAny,
     RunSearch},
    {"hot", "hot [FILE]", "the hot bookmarks (tagged \"[Hot]\")", 0, 0, RunHot, FileOperand::Optional, 0},
    {"recent", "recent [N] [FILE]", "the N most recently added bookmarks (default: the Recent setting)", 0, 1,
     RunRecent, FileOperand::Optional, 1},
    {"bundles", "bundles [FILE]", "each bundle with its tags", 0, 0, RunBundles, FileOperand::Optional, 0},
    {"add", "add URL", "add a bookmark (--title, --tags, --desc, --folder, --hot)", 1, 1, RunAdd},
    {"edit", "edit URL", "change the bookmark of an address (--title, --tags, --desc, --hot, --not-hot)", 1, 1,
     RunEdit},
    {"delete", "delete URL|--folder PATH", "delete the bookmark of an address, or a folder with all it holds", 0, 1,
     RunDelete},
    {"move", "move URL --folder PATH", "move the bookmark of an address to the end of a folder", 1, 1, RunMove},
    {"mkdir", "mkdir PATH", "create a folder in an existing one", 1, 1, RunMkdir},
    {"rename-folder", "rename-folder PATH NEW", "give a folder the title NEW", 2, 2, RunRenameFolder},
    {"move-folder", "move-folder PATH DEST", "move a folder to the end of the folder DEST", 2, 2, RunMoveFolder},
    {"import", "import FORMAT SOURCE [TARGET]",
     "merge SOURCE into the bookmark file TARGET (created when missing)", 2, 2, RunImport, FileOperand::Optional, 2},
    {"export", "export FORMAT SOURCE DEST", "write the bookmark file SOURCE in another format", 2, 2, RunExport,
     FileOperand::Required, 1},
    {"export-template", "export-template STYLE SOURCE OUTPUT", "write SOURCE's bookmarks in a style of export.ini",
     2, 2, RunExportTemplate, FileOperand::Required, 1},
    {"account", "account register|login|passwd", "create, log in to or change the password of the sync account", 1, 3,
     RunAccount},
    {"sync", "sync [--on-conflict download|upload|merge]", "synchronise the default file with its online copy", 0, 0,
     RunSync},
    {"upload", "upload", "upload the default file, replacing the online copy", 0, 0, RunUpload},
    {"download", "download", "download the online copy into the default file", 0, 0, RunDownload},
    {"check-links", "check-links FILE [--delete-dead]", "check every bookmark's address; optionally delete dead ones",
     0, 0, RunCheckLinks, FileOperand::Required, 0},
    {"duplicates", "duplicates FILE [--delete-auto]",
     "bookmarks that share an address; optionally delete all but the last of each", 0, 0, RunDuplicates,
     FileOperand::Required, 0},
    {"share", "share FILE URL... [--private]", "publish the bookmarks of these addresses to the sharing service", 1,
     kAny, RunShare, FileOperand::Required, 0},
    {"unshare", "unshare FILE URL", "remove the bookmark of this address from the sharing service", 1, 1, RunUnshare,
     FileOperand::Required, 0},
    {"posts-download", "posts-download FILE", "merge the sharing service's collection into FILE", 0, 0,
     RunPostsDownload, FileOperand::Required, 0},
};

// Which commands take an option beyond the general ones; one list, so that
// the refusals all read alike.
struct OptionUse {
  const char* option;
  // Commands are matched by run pointer; `names` is the text used in the refusal and has to be
  // kept in step with this list by hand.
  std::vector<CommandRun> commands;
  const char* names;
};

const std::vector<OptionUse>& OptionUses() {
  // A function-local static, built on the first call.
  static const std::vector<OptionUse> uses = {
      {"--all", {RunSearch, RunEdit, RunDelete, RunMove}, "search, edit, delete and move"},
      {"--case", {RunSearch}, "search"},
      {"--fields", {RunSearch, RunExportTemplate}, "search and export-template"},
      {"--delete-dead", {RunCheckLinks}, "check-links"},
      {"--delete-auto", {RunDuplicates}, "duplicates"},
      {"--private", {RunShare}, "share"},
      {"--title", {RunAdd, RunEdit}, "add and edit"},
      {"--tags", {RunAdd, RunEdit}, "add and edit"},
      {"--desc", {RunAdd, RunEdit}, "add and edit"},
      {"--hot", {RunAdd, RunEdit}, "add and edit"},
      {"--not-hot", {RunEdit}, "edit"},
      {"--folder", {RunAdd, RunDelete, RunMove}, "add, delete and move"},
  };
  return uses;
}

// The FILE operand, when the command has one and it was given, moves to
// --file; the operands left are the command's own.
bool IsDigits(std::string_view text) {
  // True only for text that is not empty and holds only ASCII digits.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// For Optional, FILE is taken only when the operands exceed the command's own maximum: "stats
// a.xbel" (1 > 0) or "import html s.html t.xbel" (3 > 2, fileAt 2). For Required without --file it
// is always taken: "export html s.xbel out.html" leaves [html, out.html]. With --file and no
// surplus, nothing is taken.
void TakeFileOperand(const Command& c, Invocation& inv) {
  if (c.file == FileOperand::None) return;
  const std::size_t n = inv.operands.size();
  // "recent FILE": a lone operand that is no count is the file.
  if (c.run == RunRecent && n == 1 && !inv.file && !IsDigits(inv.operands[0])) {
    inv.file = fs::path(inv.operands[0]);
    inv.operands.clear();
    return;
  }
  const bool beyondOwn = c.maxOperands != kAny && n > c.maxOperands;
  const bool given = c.file == FileOperand::Required ? !inv.file || beyondOwn : beyondOwn;
  if (!given) return;
  // A FILE operand beside --file is refused rather than one silently winning.
  if (inv.file) {
    throw UsageError(std::string("too many arguments for ") + c.name + " (" + Quoted(inv.operands[c.fileAt]) +
                     "): the bookmark file is given with --file already");
  }
  // For example, "check-links" alone with no --file reaches this.
  if (n <= c.fileAt) throw UsageError(std::string("missing argument: ") + c.synopsis);
  inv.file = fs::path(inv.operands[c.fileAt]);
  // Erasing keeps the remaining operands in their order.
  inv.operands.erase(inv.operands.begin() + static_cast<std::ptrdiff_t>(c.fileAt));
}

// Everything about the command line is checked before any file is read.
void CheckOperands(const Command& c, Invocation& inv) {
  TakeFileOperand(c, inv);
  const std::size_t n = inv.operands.size();
  // The counts apply only after FILE was removed.
  if (n < c.minOperands) throw UsageError(std::string("missing argument: ") + c.synopsis);
  if (n > c.maxOperands) {
    // Names the first surplus operand.
    throw UsageError(std::string("too many arguments for ") + c.name + " (" + Quoted(inv.operands[c.maxOperands]) +
                     "): " + c.synopsis);
  }
  // Options missing from OptionUses, such as --file or --json, are not refused here.
  for (const std::string& given : inv.optionsGiven)
    for (const OptionUse& use : OptionUses())
      if (given == use.option && std::find(use.commands.begin(), use.commands.end(), c.run) == use.commands.end())
        throw UsageError("option " + given + " applies to " + use.names + " only");
  // The count is parsed now only to check it, before any file is read.
  if (c.run == RunRecent && n == 1) ParseCount(inv.operands.front());
  if (c.run == RunImport || c.run == RunExport) CheckInterchangeOperands(c.name, inv);
  if (c.run == RunAccount) CheckAccountOperands(inv);
  // Called for every command, not only the sync ones.
  CheckSyncOperands(inv);
  // The list is parsed into bits only for search; for export-template it stays text in fieldsText.
  if (inv.fieldsText && c.run == RunSearch) inv.fields = ParseFields(*inv.fieldsText);
  if (c.run == RunAdd || c.run == RunEdit || c.run == RunDelete || c.run == RunMove || c.run == RunMkdir ||
      c.run == RunRenameFolder || c.run == RunMoveFolder)
    CheckEditOperands(c.name, inv);
}

// A linear scan with an exact, case-sensitive match; nullptr means the command is unknown.
const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

void ReportUsage(std::ostream& err, std::string_view message) {
  err << kProgram << ": " << message << "\n"
      << "Try '" << kProgram << " --help' for more information.\n";
}

}  // namespace

std::string CliVersionText() { return std::string(kProgram) + " " + kProgramVersion + "\n"; }

std::vector<std::string> CliCommandNames() {
  std::vector<std::string> names;
  for (const Command& c : kCommands) names.emplace_back(c.name);
  return names;
}

std::string CliUsage() {
  // Pads the left column to 38 characters after two leading blanks. "--data-folder DIR" (17
  // characters) gets 21 blanks; a left part of 38 characters or more gets a single blank.
  auto row = [](std::string_view left, std::string_view right) {
    std::string line = "  ";
    line += left;
    line.append(left.size() < 38 ? 38 - left.size() : 1, ' ');
    line += right;
    line += '\n';
    return line;
  };
  std::string text = std::string("Usage: ") + kProgram +
                     " [OPTIONS] COMMAND [ARGUMENTS]\n"
                     "Reads and changes Tessellink bookmark files (XBEL), imports into them and exports\n"
                     "them.\n\nCommands:\n";
  for (const Command& c : kCommands) text += row(c.synopsis, c.summary);
  text += "\nOptions:\n";
  text += row("-h, --help", "show this text");
  text += row("--version", "show the program's name and version");
  text += row("--data-folder DIR", "the folder of AppSetting.xml and default.xbel");
  text += row("", "(default: the program's folder, else the user's data folder)");
  text += row("--file FILE", "the bookmark file (default: DefaultFile of AppSetting.xml,");
  text += row("", "else default.xbel in the data folder); in place of a FILE");
  text += row("", "operand, never together with one");
  text += row("--json", "print one JSON document instead of text");
  text += row("--on-conflict CHOICE", "sync: when both sides changed, download, upload or merge");
  text += row("--delete-dead", "check-links: delete the bookmarks answered 404 or 410 and save");
  text += row("--delete-auto", "duplicates: delete every bookmark of a group but the last and save");
  text += row("--private", "share: share as private bookmarks");
  text += "\nImport formats: ie (a favorites folder of .url files), html (a browser's bookmark\n"
          "HTML export), places (Firefox's places.sqlite), opera (an Opera hotlist .adr),\n"
          "powermarks (a Powermarks HTML export), xbel (another bookmark file), chromium\n"
          "(the Bookmarks file of a Chromium or Chrome profile, or the profile folder).\n"
          "Export formats: ie (DEST is a folder), html, opera.\n";
  text += row("--fields LIST", "export-template: the fields to write, a comma list of title,");
  text += row("", "link, tags, desc, created, modified, \"last access\", visited");
  text += row("", "(default: the fields checked last time)");
  text += "\nSearch options:\n";
  text += row("--fields LIST", "where to look: a comma list of title, desc, link, tags");
  text += row("", "(default: all four)");
  text += row("--all", "every keyword must match (default: any one)");
  text += row("--case", "letter case counts (default: ignored)");
  text += "\nEdit options (each change is saved at once; on the default file it is noted\n"
          "in FileInfo.xml, so that the next sync uploads it):\n";
  text += row("--title T", "add, edit: the title (add: the address when left out)");
  text += row("--tags \"a b\"", "add, edit: the tags, as one text (\"\" removes them)");
  text += row("--desc D", "add, edit: the description (\"\" removes it)");
  text += row("--hot", "add, edit: tag the bookmark \"[Hot]\"");
  text += row("--not-hot", "edit: take the \"[Hot]\" tag away, in any letter case");
  text += row("--folder PATH", "add, move: the folder to put the bookmark in;");
  text += row("", "delete: the folder to delete with everything in it");
  text += row("--all", "edit, delete, move: every bookmark of the address (without it");
  text += row("", "an address that several bookmarks have is refused)");
  text +=
      "\nBookmarks print one a line as: TITLE <ADDRESS> FOLDER, where FOLDER is the\n"
      "folder path (\"\\\" for the top level). Each search argument is one keyword.\n"
      "A folder PATH is written the same way: the titles from the top, each followed\n"
      "by a backslash, as in 'Work\\Projects\\' (the last backslash may be left out;\n"
      "'\\' is the top level). A backslash inside a title is typed twice:\n"
      "'C:\\\\dir' is the folder titled C:\\dir. Titles match with letter case counting.\n"
      "Addresses match with letter case ignored.\n"
      "The bookmark file a command works on (FILE, SOURCE of export and export-template,\n"
      "TARGET of import) is given as that operand or with --file, not both. In brackets\n"
      "it may be left out, and then the default file is used.\n"
      "Exit status: 0 done, 1 failed (a file is missing or unreadable), 2 wrong usage.\n";
  return text;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const CliContext& context) {
  if (const InfoRequest info = FindInfoRequest(args); info != InfoRequest::None) {
    out << (info == InfoRequest::Help ? CliUsage() : CliVersionText());
    out.flush();
    // Even the help text reports failure when the stream could not be written.
    return out ? kCliOk : kCliFailed;
  }
  Invocation inv;
  const Command* command = nullptr;
  // Every usage check sits in one try, so each UsageError exits with kCliUsage and the same hint
  // line.
  try {
    inv = ParseArguments(args);
    if (inv.command.empty()) throw UsageError("no command given");
    command = FindCommand(inv.command);
    if (!command) throw UsageError("unknown command " + Quoted(inv.command));
    CheckOperands(*command, inv);
  } catch (const UsageError& e) {
    ReportUsage(err, e.what());
    return kCliUsage;
  }

  std::string text;
  try {
    // The Session is built inside the try, so exceptions from its construction also count as
    // failures.
    Session session(inv, context, out, err);
    command->run(session, text);
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    return kCliFailed;
  } catch (const std::exception& e) {
    err << kProgram << ": " << e.what() << "\n";
    return kCliFailed;
  }
  // Reached only when the command returned normally; after an exception none of `text` is printed.
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    err << kProgram << ": cannot write the output\n";
    return kCliFailed;
  }
  return kCliOk;
}

}  // namespace tessellink
