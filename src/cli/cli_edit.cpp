/*
 * Checks and carries out the commands that change a bookmark file. CheckEditOperands vets the
 * typed texts and option combinations on their own. Each Run function then opens the document for
 * change through the Session and finds its targets, by address with BookmarksAt or by folder path
 * with FindFolder and FindSubfolder, which build on SplitFolderPath and FoldersAt. It makes the
 * change through TBookmarkSession, calls CheckSaved and appends the outcome to `text` through
 * Report or ReportFolder. Lookups refuse ambiguity: a path matching several folders is an error,
 * and an address matching several bookmarks needs --all.
 */
#include "cli/cli_edit.h"

#include <algorithm>

#include "cli/cli_text.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/date_text.h"

namespace tessellink {

namespace {

// ---------------------------------------------------------------- texts from the command line

bool HasControl(std::string_view text, bool lineBreaks) {
  // Tab is always allowed, and CR and LF only when `lineBreaks` is set; every other byte below
  // 0x20, and DEL, counts. Bytes from 0x80 up pass, so multi-byte UTF-8 letters are not mistaken
  // for controls.
  return std::any_of(text.begin(), text.end(), [lineBreaks](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\t') return false;
    if (lineBreaks && (c == '\n' || c == '\r')) return false;
    return c < 0x20 || c == 0x7F;
  });
}

// A bookmark file holds UTF-8 text without control characters (XML cannot
// carry most of them).
void CheckText(std::string_view what, std::string_view text, bool lineBreaks = false) {
  // The UTF-8 check runs first, so a bad byte sequence is reported as such. When line breaks are
  // allowed, the message leaves out "or a line break".
  if (!IsValidUtf8(text)) throw UsageError(std::string(what) + " is not valid UTF-8");
  if (HasControl(text, lineBreaks))
    throw UsageError(std::string(what) + " holds a control character" + (lineBreaks ? "" : " or a line break"));
}

// The editor's form of a description: each line followed by CR LF.
std::string DescText(std::string_view text) {
  // CR LF is appended to every line SplitLines yields, the last included.
  std::string out;
  for (const std::string& line : SplitLines(text)) out += line + "\r\n";
  return out;
}

// The rename rule: no blanks or control characters at either end.
std::string FolderTitle(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  // Any byte up to 0x20, space included, is trimmed at each end, but inner blanks stay: " My
  // Work\t" becomes "My  Work". An all-blank text gives "", which every caller rejects.
  return std::string(text);
}

// ---------------------------------------------------------------- finding things

std::string FileName(Session& s) { return OneLine(s.Document(Session::TUse::Change).File().string()); }

// Walks down one title at a time, matching the exact title against the direct subfolders of every
// folder found so far. Same-titled siblings therefore multiply the candidates, and the result may
// be empty or hold several. No titles gives just the root.
std::vector<TXMLContainerType> FoldersAt(TXMLContainerType root, const std::vector<std::string>& titles) {
  std::vector<TXMLContainerType> level{root};
  for (const std::string& title : titles) {
    std::vector<TXMLContainerType> next;
    for (TXMLContainerType parent : level)
      parent.Folder().ForEach([&](TXMLFolderType f) {
        if (f.Title() == title) next.push_back(f);
      });
    level = std::move(next);
  }
  return level;
}

// Exactly one match is required. A path with no titles, such as "\", yields the root container.
TXMLContainerType FindFolder(Session& s, std::string_view path) {
  TBookmarkSession& session = s.Document(Session::TUse::Change);
  const std::vector<TXMLContainerType> found = FoldersAt(session.Root(), SplitFolderPath(path));
  if (found.empty()) throw AppError("no folder " + Quoted(path) + " in " + FileName(s));
  if (found.size() > 1)
    throw AppError(std::to_string(found.size()) + " folders have the path " + Quoted(path) + " in " + FileName(s) +
                   "; rename one of them first");
  return found.front();
}

// Like FindFolder, but the root is refused, since its node is not a folder node that can be
// renamed, moved or deleted.
TXMLFolderType FindSubfolder(Session& s, std::string_view path) {
  const TXMLContainerType folder = FindFolder(s, path);
  if (!IsFolderNode(folder.Node())) throw AppError("the top level is not a folder that can be changed");
  return TXMLFolderType(folder.Node());
}

// Only direct subfolders are looked at, and titles must match exactly.
bool HasFolderTitled(TXMLContainerType parent, std::string_view title) {
  bool found = false;
  parent.Folder().ForEach([&](TXMLFolderType f) { found = found || f.Title() == title; });
  return found;
}

// The bookmarks of an address, letter case ignored as the program's address
// lookups do. Several are refused unless --all says every one is meant.
std::vector<TXMLBookmarkType> BookmarksAt(Session& s, std::string_view url) {
  // The address is compared as passed, untrimmed. The folder path of each match is collected so
  // that an ambiguity error can say where the matches are.
  TBookmarkSession& session = s.Document(Session::TUse::Change);
  std::vector<TXMLBookmarkType> found;
  std::string folders;
  for (const TBmkRec* r : session.Records()) {
    if (!SameText(r->Link(), url)) continue;
    found.push_back(r->Bookmark);
    folders += (folders.empty() ? "" : ", ") + OneLine(TXbelBuilder::FolderPathOf(r->Bookmark));
  }
  if (found.empty()) throw AppError("no bookmark with the address " + Quoted(url) + " in " + FileName(s));
  if (found.size() > 1 && !s.Args().all)
    throw AppError(std::to_string(found.size()) + " bookmarks have the address " + Quoted(url) + " (in " + folders +
                   "); give --all to " + s.Args().command + " every one");
  return found;
}

// ---------------------------------------------------------------- output

void Report(Session& s, std::string& text, const char* verb, const char* key,
            const std::vector<TXMLBookmarkType>& bookmarks) {
  // Records are made from the XML bookmarks themselves rather than taken from the session, so
  // deleted bookmarks can still be listed. `own` keeps those records alive until AppendBookmarks
  // has used them.
  TBmkRecRefs records;
  std::vector<std::unique_ptr<TBmkRec>> own;  // of bookmarks already gone
  for (TXMLBookmarkType b : bookmarks) {
    own.push_back(TXbelBuilder::MakeRecord(b));
    records.push_back(own.back().get());
  }
  if (s.Args().json) {
    text += "{";
    AppendJsonString(text, key);
    text += ":";
    std::string list;
    AppendBookmarks(s, records, list);
    // AppendBookmarks ends its JSON with a line break, which is dropped here so that the closing
    // brace follows on the same line.
    text += list.substr(0, list.size() - 1);  // without its line break
    text += "}\n";
    return;
  }
  std::string lines;
  AppendBookmarks(s, records, lines);
  std::size_t start = 0;
  // Each line AppendBookmarks wrote gets the verb in front, so "Added" gives "Added " plus the
  // bookmark's line.
  while (start < lines.size()) {
    const std::size_t end = lines.find('\n', start);
    text += std::string(verb) + " " + lines.substr(start, end - start + 1);
    start = end + 1;
  }
}

// A folder command's outcome: one line, or one JSON object of the paths
// (and, when not negative, the number of bookmarks).
void ReportFolder(Session& s, std::string& text, const std::string& line,
                  std::initializer_list<std::pair<const char*, std::string>> paths, int bookmarks = -1) {
  // In JSON mode, the first key gets no comma because the last character of `text` is still the
  // opening brace.
  if (!s.Args().json) {
    text += line + "\n";
    return;
  }
  text += "{";
  for (const auto& [key, value] : paths) {
    if (text.back() != '{') text += ",";
    AppendJsonString(text, key);
    text += ":";
    AppendJsonString(text, value);
  }
  // The default of -1 leaves the count out. Only a folder delete passes a count.
  if (bookmarks >= 0) text += ",\"bookmarks\":" + std::to_string(bookmarks);
  text += "}\n";
}

// Counts the bookmarks in the folder and in all its subfolders, at any depth, while other kinds of
// children add nothing. A folder with 2 bookmarks and a subfolder holding 3 gives 5.
int BookmarksIn(pugi::xml_node folder) {
  int count = 0;
  for (pugi::xml_node c = folder.first_child(); c; c = c.next_sibling())
    count += IsBookmarkNode(c) ? 1 : IsFolderNode(c) ? BookmarksIn(c) : 0;
  return count;
}

}  // namespace

// ---------------------------------------------------------------- folder paths

std::vector<std::string> SplitFolderPath(std::string_view path) {
  // Starts with one empty title. A lone backslash opens the next title and a doubled one adds a
  // literal backslash. "Work\Projects\" gives {"Work","Projects",""}, and the trailing empty title
  // is dropped. "\Work" loses its leading empty title. "\" gives {"",""}, and then both go,
  // leaving none. "" gives {""} and then none.
  std::vector<std::string> titles(1);
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '\\') {
      titles.back() += path[i];
    } else if (i + 1 < path.size() && path[i + 1] == '\\') {
      titles.back() += '\\';
      ++i;
    } else {
      titles.emplace_back();
    }
  }
  // A doubled backslash is always a letter, so only the ends can be empty.
  if (titles.size() > 1 && titles.front().empty()) titles.erase(titles.begin());
  // The back is checked after the front, so for "\" the one empty title left after the erase is
  // removed too.
  if (titles.back().empty()) titles.pop_back();
  return titles;
}

// Walks up through parent folders and puts each title plus a backslash in front, so the path reads
// from the top: Projects inside Work gives "Work\Projects\". Titles are not escaped again here, so
// a backslash in a title prints once.
std::string FolderPathText(TXMLContainerType folder) {
  std::string path;
  for (pugi::xml_node n = folder.Node(); n && IsFolderNode(n); n = n.parent())
    path = std::string(TXMLFolderType(n).Title()) + "\\" + path;
  return path.empty() ? "\\" : path;
}

// ---------------------------------------------------------------- checks

void CheckEditOperands(std::string_view command, const Invocation& inv) {
  // The title must still hold something once trimmed. The description is the one text that may
  // hold line breaks, and every positional operand is checked as well.
  if (inv.title) {
    CheckText("the title", *inv.title);
    if (Trim(*inv.title).empty()) throw UsageError("the title must not be blank");
  }
  if (inv.tags) CheckText("the tags", *inv.tags);
  if (inv.desc) CheckText("the description", *inv.desc, true);
  if (inv.folder) {
    CheckText("the folder path", *inv.folder);
    SplitFolderPath(*inv.folder);
  }
  for (const std::string& operand : inv.operands) CheckText(Quoted(operand), operand);

  // operands[0] is indexed without a size check, so the caller must already have ensured that the
  // operand exists. The same holds for mkdir, rename-folder and move-folder below.
  if (command == "add") {
    const std::string_view url = Trim(inv.operands[0]);
    if (url.empty()) throw UsageError("the address must not be blank");
    if (!TXbelBuilder::IsUrl(url))
      throw UsageError("URL is illegal: " + Quoted(inv.operands[0]) +
                       " (an address holds a dot and a scheme such as http:// or www)");
  } else if (command == "edit") {
    // An edit with nothing to change is refused before any file is opened.
    if (!inv.title && !inv.tags && !inv.desc && !inv.hot)
      throw UsageError("edit needs at least one of --title, --tags, --desc, --hot, --not-hot");
  } else if (command == "delete") {
    if (inv.folder && !inv.operands.empty())
      throw UsageError("delete takes an address or --folder PATH, not both");
    if (!inv.folder && inv.operands.empty()) throw UsageError("missing argument: delete URL|--folder PATH");
    if (inv.folder && inv.all) throw UsageError("option --all applies to delete URL, not to a folder");
    // A folder path with no titles, such as "\" or "", names the top level.
    if (inv.folder && SplitFolderPath(*inv.folder).empty()) throw UsageError("Cannot delete the root folder!");
  } else if (command == "move") {
    if (!inv.folder) throw UsageError("move needs --folder PATH, the folder to move the bookmark to");
  } else if (command == "mkdir") {
    if (SplitFolderPath(inv.operands[0]).empty()) throw UsageError("mkdir needs the path of the new folder");
  } else if (command == "rename-folder") {
    if (SplitFolderPath(inv.operands[0]).empty()) throw UsageError("the top level cannot be renamed");
    if (FolderTitle(inv.operands[1]).empty()) throw UsageError("the new title must not be blank");
  } else if (command == "move-folder") {
    if (SplitFolderPath(inv.operands[0]).empty()) throw UsageError("the top level cannot be moved");
    SplitFolderPath(inv.operands[1]);
  }
}

// ---------------------------------------------------------------- commands

void RunAdd(Session& s, std::string& text) {
  // The bookmark goes into the root unless --folder names exactly one folder. The address is
  // stored trimmed and also serves as the title when --title is absent. The added and modified
  // stamps share one local-time value.
  const Invocation& inv = s.Args();
  TBookmarkSession& session = s.Document(Session::TUse::Change);
  const TXMLContainerType folder = inv.folder ? FindFolder(s, *inv.folder) : TXMLContainerType(session.Root());
  const std::string url(Trim(inv.operands[0]));
  const std::string now = DateText(NowLocal());
  TBookmarkFields fields;
  fields.title = inv.title ? *inv.title : url;
  fields.href = url;
  if (inv.tags) fields.tags = std::string(Trim(*inv.tags));
  if (inv.desc) fields.desc = DescText(*inv.desc);
  fields.hot = inv.hot;
  fields.added = fields.modified = now;
  const TXMLBookmarkType added = session.AddBookmark(folder, fields);
  s.CheckSaved();
  Report(s, text, "Added", "added", {added});
}

// The same fields, built only from the options that were given, are applied to every matched
// bookmark. The modified stamp is today's date in UTC.
void RunEdit(Session& s, std::string& text) {
  const Invocation& inv = s.Args();
  TBookmarkSession& session = s.Document(Session::TUse::Change);
  const std::vector<TXMLBookmarkType> bookmarks = BookmarksAt(s, inv.operands[0]);
  const std::string today = DayText(NowUtc());
  for (TXMLBookmarkType b : bookmarks) {
    TBookmarkFields fields;
    if (inv.title) fields.title = *inv.title;
    if (inv.tags) fields.tags = std::string(Trim(*inv.tags));
    if (inv.desc) fields.desc = DescText(*inv.desc);
    fields.hot = inv.hot;
    fields.modified = today;
    // An added date is filled in only where the bookmark has none, so an existing one is kept.
    if (b.Added().empty()) fields.added = today;
    session.EditBookmark(b, fields);
  }
  s.CheckSaved();
  // The records are made from the bookmarks after the edit, so the report shows their new values.
  Report(s, text, "Changed", "changed", bookmarks);
}

void RunDelete(Session& s, std::string& text) {
  const Invocation& inv = s.Args();
  TBookmarkSession& session = s.Document(Session::TUse::Change);
  // The path and the bookmark count are taken before the removal, while the folder is still in the
  // tree.
  if (inv.folder) {
    const TXMLFolderType folder = FindSubfolder(s, *inv.folder);
    const std::string path = FolderPathText(folder);
    const int bookmarks = BookmarksIn(folder.Node());
    const TXMLElement items[] = {folder};
    session.Remove(items);
    s.CheckSaved();
    ReportFolder(s, text, "Deleted folder " + OneLine(path) + " with " + std::to_string(bookmarks) + " bookmarks",
                 {{"deleted", path}}, bookmarks);
    return;
  }
  const std::vector<TXMLBookmarkType> bookmarks = BookmarksAt(s, inv.operands[0]);
  std::string report;
  Report(s, report, "Deleted", "deleted", bookmarks);  // while they are still there
  session.Remove(std::span<const TXMLBookmarkType>(bookmarks));
  s.CheckSaved();
  // The report is appended only after CheckSaved has returned.
  text += report;
}

void RunMove(Session& s, std::string& text) {
  const Invocation& inv = s.Args();
  TBookmarkSession& session = s.Document(Session::TUse::Change);
  // The folder is looked up before the bookmarks, so a missing folder is reported first.
  const TXMLContainerType folder = FindFolder(s, *inv.folder);
  const std::vector<TXMLBookmarkType> bookmarks = BookmarksAt(s, inv.operands[0]);
  const std::vector<TXMLElement> items(bookmarks.begin(), bookmarks.end());
  session.Paste(items, folder, PasteMode::Move);
  s.CheckSaved();
  Report(s, text, "Moved", "moved", bookmarks);
}

// The last title names the new folder and the others locate its parent. For "Work\New", the title
// is "New" and the parent path is {"Work"}.
void RunMkdir(Session& s, std::string& text) {
  TBookmarkSession& session = s.Document(Session::TUse::Change);
  std::vector<std::string> titles = SplitFolderPath(s.Args().operands[0]);
  const std::string title = FolderTitle(titles.back());
  titles.pop_back();
  const std::vector<TXMLContainerType> parents = FoldersAt(session.Root(), titles);
  std::string parentPath;
  // Backslashes inside titles are doubled again so that the message shows the path in its typed
  // form, "Work\" here.
  for (const std::string& t : titles) parentPath += ReplaceAll(t, "\\", "\\\\") + "\\";
  if (parents.empty()) throw AppError("no folder " + Quoted(parentPath) + " in " + FileName(s));
  if (parents.size() > 1) throw AppError(std::to_string(parents.size()) + " folders have the path " + Quoted(parentPath));
  if (title.empty()) throw AppError("the new folder's title must not be blank");
  if (HasFolderTitled(parents.front(), title))
    throw AppError("a folder " + Quoted(title) + " is in " + Quoted(FolderPathText(parents.front())) + " already");
  const TXMLFolderType made = session.AddFolder(parents.front(), title);
  s.CheckSaved();
  const std::string path = FolderPathText(made);
  ReportFolder(s, text, "Created folder " + OneLine(path), {{"created", path}});
}

void RunRenameFolder(Session& s, std::string& text) {
  TBookmarkSession& session = s.Document(Session::TUse::Change);
  const TXMLFolderType folder = FindSubfolder(s, s.Args().operands[0]);
  const std::string title = FolderTitle(s.Args().operands[1]);
  const std::string old = FolderPathText(folder);
  // Renaming a folder to its current title skips the clash check, so that case is never refused as
  // a duplicate.
  if (folder.Title() != title && HasFolderTitled(TXMLContainerType(folder.Node().parent()), title))
    throw AppError("a folder " + Quoted(title) + " is in " + Quoted(FolderPathText(TXMLContainerType(
                                                                 folder.Node().parent()))) +
                   " already");
  session.RenameFolder(folder, title);
  s.CheckSaved();
  const std::string path = FolderPathText(folder);
  ReportFolder(s, text, "Renamed folder " + OneLine(old) + " to " + OneLine(path), {{"renamed", old}, {"folder", path}});
}

void RunMoveFolder(Session& s, std::string& text) {
  TBookmarkSession& session = s.Document(Session::TUse::Change);
  const TXMLFolderType folder = FindSubfolder(s, s.Args().operands[0]);
  const TXMLContainerType target = FindFolder(s, s.Args().operands[1]);
  const std::string old = FolderPathText(folder);
  // A folder cannot go into itself or into anything below it.
  if (TBookmarkSession::Holds(folder, target))
    throw AppError("cannot move the folder " + Quoted(old) + " into itself or one of its own subfolders");
  // Moving into the current parent clashes with nothing, since the folder would only be matching
  // its own title.
  if (folder.Node().parent() != target.Node() && HasFolderTitled(target, folder.Title()))
    throw AppError("a folder " + Quoted(folder.Title()) + " is in " + Quoted(FolderPathText(target)) + " already");
  const TXMLElement items[] = {folder};
  session.Paste(items, target, PasteMode::Move);
  s.CheckSaved();
  // The old path is taken before the paste and this one after it, so the report shows both.
  const std::string path = FolderPathText(folder);
  ReportFolder(s, text, "Moved folder " + OneLine(old) + " to " + OneLine(path), {{"moved", old}, {"folder", path}});
}

}  // namespace tessellink
