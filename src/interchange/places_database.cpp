#include "interchange/places_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "common/atomic_file.h"
#include "common/text.h"
#include "interchange/favorites.h"
#include "interchange/folder_tags.h"
#include "interchange/interchange_dates.h"
#include "interchange/interchange_log.h"
#include "store/xbel_builder.h"

namespace tessellink {
namespace {

// Folders nest at most this deep; a deeper one starts again at the top level,
// so that the saved document stays within what the loader accepts.
constexpr std::size_t kMaxFolderDepth = kMaxXbelDepth - 16;
// Texts are cut to this, well within the loader's limit for one text; Firefox
// itself keeps far shorter ones.
constexpr std::size_t kMaxTextBytes = kMaxXbelTextBytes / 6;

std::string PathText(const std::filesystem::path& path) { return RepairUtf8(path.string()); }

// The few SQLite calls the conversion needs. The database is opened read-only:
// nothing is ever written to it.
class TSqliteDatabase {
 public:
  explicit TSqliteDatabase(const std::filesystem::path& path) : path_(path) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw FileReadError("Cannot open the Firefox bookmark database \"" + PathText(path) + "\": " + message);
    }
    // Functions named in the file's own schema (views, defaults) are not run.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  }
  ~TSqliteDatabase() { sqlite3_close(db_); }
  TSqliteDatabase(const TSqliteDatabase&) = delete;
  TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

  sqlite3* Handle() const { return db_; }

  [[noreturn]] void Fail(const char* sql) const {
    throw FileReadError("Cannot read the Firefox bookmark database \"" + PathText(path_) + "\": " +
                        sqlite3_errmsg(db_) + " (statement \"" + sql + "\")");
  }

 private:
  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
};

class TSqliteStatement {
 public:
  TSqliteStatement(const TSqliteDatabase& db, const char* sql) : db_(db), sql_(sql) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &statement_, nullptr) != SQLITE_OK) db.Fail(sql);
  }
  ~TSqliteStatement() { sqlite3_finalize(statement_); }
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  // True while a row is ready; false when the statement is done.
  bool Step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.Fail(sql_);
  }
  bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  // Null reads as empty text, and as 0.
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }
  int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }

 private:
  const TSqliteDatabase& db_;
  const char* sql_;
  sqlite3_stmt* statement_ = nullptr;
};

// Valid UTF-8 of at most kMaxTextBytes, cut at a character boundary.
std::string DocumentText(std::string_view bytes) {
  std::string text = RepairUtf8(bytes);
  if (text.size() > kMaxTextBytes) {
    std::size_t cut = kMaxTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

// Microseconds since 1970 as a date text, the fraction of a second dropped.
std::optional<std::string> PlacesDateText(int64_t microseconds) {
  try {
    return UnixSecondsToDateText(microseconds / 1000000);
  } catch (const AppError&) {
    return std::nullopt;
  }
}

// Parent links are applied in record order, each one skipped when it would put
// a folder inside its own subtree. A folder is still at the top level when its
// own link comes up, so the link closes a loop exactly when the folder is the
// top of the parent's tree. Sets with their current top answer that at once.
class TFolderForest {
 public:
  explicit TFolderForest(std::size_t count) : set_(count), size_(count, 1), top_(count) {
    std::iota(set_.begin(), set_.end(), std::size_t{0});
    std::iota(top_.begin(), top_.end(), std::size_t{0});
  }
  // Hangs `child` (a top-level folder) under `parent` unless that makes a loop.
  bool Link(std::size_t child, std::size_t parent) {
    const std::size_t parentSet = Find(parent);
    if (top_[parentSet] == child) return false;
    const std::size_t childSet = Find(child);
    const std::size_t newTop = top_[parentSet];
    const auto [big, small] = size_[childSet] >= size_[parentSet] ? std::pair(childSet, parentSet)
                                                                  : std::pair(parentSet, childSet);
    set_[small] = big;
    size_[big] += size_[small];
    top_[big] = newTop;
    return true;
  }

 private:
  std::size_t Find(std::size_t item) {
    std::size_t root = item;
    while (set_[root] != root) root = set_[root];
    while (set_[item] != root) item = std::exchange(set_[item], root);
    return root;
  }
  std::vector<std::size_t> set_, size_, top_;
};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Firefox's built-in folders.
enum class PlacesRole : uint8_t { Plain, Top, Menu, Toolbar, Tags, Unfiled, Mobile };

struct PlacesRoot {
  std::string_view guid;
  std::string_view name;  // in the roots table of old databases, and Firefox's own title
  PlacesRole role;
  std::string_view shown;  // the title Firefox shows
};
constexpr PlacesRoot kPlacesRoots[] = {
    {"root________", "places", PlacesRole::Top, ""},
    {"menu________", "menu", PlacesRole::Menu, "Bookmarks Menu"},
    {"toolbar_____", "toolbar", PlacesRole::Toolbar, "Bookmarks Toolbar"},
    {"tags________", "tags", PlacesRole::Tags, ""},
    {"unfiled_____", "unfiled", PlacesRole::Unfiled, "Other Bookmarks"},
    {"mobile______", "mobile", PlacesRole::Mobile, "Mobile Bookmarks"},
};

PlacesRole RoleOfGuid(std::string_view guid) {
  for (const PlacesRoot& root : kPlacesRoots)
    if (root.guid == guid) return root.role;
  return PlacesRole::Plain;
}

PlacesRole RoleOfName(std::string_view name) {
  for (const PlacesRoot& root : kPlacesRoots)
    if (root.name == name) return root.role;
  return PlacesRole::Plain;
}

std::string_view ShownTitle(PlacesRole role) {
  for (const PlacesRoot& root : kPlacesRoots)
    if (root.role == role) return root.shown;
  return {};
}

// Roots of a database without the fixed guids: from the roots table that
// Firefox 3 to 34 kept, else the untitled folder at the top (parent 0) and
// its children under Firefox's own names.
void FindRolesOfOldDatabase(const TSqliteDatabase& db, const std::vector<TFF3DataRec>& folders,
                            const std::unordered_map<std::string, std::size_t>& index,
                            const std::vector<std::string>& titles, std::vector<PlacesRole>& roles) {
  {
    TSqliteStatement hasTable(db, kPlacesRootsTableQuery);
    if (hasTable.Step() && hasTable.Integer(0) > 0) {
      TSqliteStatement rootsTable(db, kPlacesRootsQuery);
      while (rootsTable.Step()) {
        const auto it = index.find(rootsTable.Text(1));
        if (it != index.end()) roles[it->second] = RoleOfName(rootsTable.Text(0));
      }
    }
  }
  if (std::any_of(roles.begin(), roles.end(), [](PlacesRole r) { return r != PlacesRole::Plain; })) return;
  std::unordered_set<std::string> tops;
  for (std::size_t i = 0; i < folders.size(); ++i)
    if (folders[i].parent == "0" && titles[i].empty()) {
      roles[i] = PlacesRole::Top;
      tops.insert(folders[i].id);
    }
  for (std::size_t i = 0; i < folders.size(); ++i)
    if (roles[i] == PlacesRole::Plain && tops.contains(folders[i].parent)) {
      const PlacesRole role = RoleOfName(titles[i]);
      if (role != PlacesRole::Top) roles[i] = role;
    }
}

// A copy of a bookmark in a tag folder: its place and the tag folder's record.
struct TagEntry {
  int64_t place;
  std::size_t record;
  bool operator<(const TagEntry& other) const {
    return place != other.place ? place < other.place : record < other.record;
  }
};

// The tag text of one place from its entries, ordered by record: the words of
// their tag folders sorted, each once (letter case ignored; the spelling of the
// tag folder made first is kept), blank-separated, whole words within the
// limit of one text.
std::string PlaceTagText(std::vector<std::string_view>& words) {
  std::stable_sort(words.begin(), words.end(),
                   [](std::string_view a, std::string_view b) { return CompareText(a, b) < 0; });
  std::string text;
  std::string_view last;
  for (std::string_view word : words) {
    if (word.empty() || (!text.empty() && SameText(word, last))) continue;
    if (text.size() + 1 + word.size() > kMaxTextBytes) break;
    if (!text.empty()) text.push_back(' ');
    text.append(word);
    last = word;
  }
  return text;
}

// Where the bookmarks of each folder record go: into the folder made for it
// (or, for the top folder, where its children went), nowhere (the tags root
// and all below it but the tag folders), or into the tags of their place.
struct FolderLayout {
  enum class Slot : uint8_t { Container, TagFolder, Dropped };
  std::vector<Slot> slots;
  std::vector<TXMLContainerType> containers;
  std::vector<std::string> tagWords;  // of the tag folders
};

// Makes the folder elements, parents before children; in every folder its
// subfolders come first, in record order (its bookmarks follow later).
FolderLayout LayOutFolders(TXMLXbelType root, std::vector<TFF3DataRec>& folders,
                           const std::unordered_map<std::string, std::size_t>& index,
                           const std::vector<std::string>& titles, const std::vector<PlacesRole>& roles) {
  const std::size_t n = folders.size();
  TFolderForest forest(n);
  std::vector<std::size_t> linked(n, kNone);
  for (std::size_t i = 0; i < n; ++i) {
    if (folders[i].parent.empty()) continue;
    const auto it = index.find(folders[i].parent);
    if (it != index.end() && forest.Link(i, it->second)) linked[i] = it->second;
  }
  // The top folder is left out: its children hang where it would. `above` is
  // the nearest ancestor that is not a top folder; each chain is walked once.
  std::vector<std::size_t> above(n, kNone);
  std::vector<bool> resolved(n, false);
  std::vector<std::size_t> chain;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t p = linked[i];
    chain.clear();
    while (p != kNone && roles[p] == PlacesRole::Top && !resolved[p]) {
      chain.push_back(p);
      p = linked[p];
    }
    if (p != kNone && roles[p] == PlacesRole::Top) p = above[p];
    for (std::size_t top : chain) {
      above[top] = p;
      resolved[top] = true;
    }
    above[i] = p;
    resolved[i] = true;
  }
  std::vector<std::vector<std::size_t>> children(n);
  std::vector<std::size_t> topLevel;
  for (std::size_t i = 0; i < n; ++i)
    if (roles[i] != PlacesRole::Top) (above[i] == kNone ? topLevel : children[above[i]]).push_back(i);

  using Slot = FolderLayout::Slot;
  FolderLayout layout{std::vector<Slot>(n, Slot::Container), std::vector<TXMLContainerType>(n, root),
                      std::vector<std::string>(n)};
  enum class Area : uint8_t { Bookmarks, TagFolders, InsideTags };
  struct Pending {
    std::size_t record;
    TXMLContainerType container;
    std::size_t depth;
    Area area;
  };
  std::vector<Pending> queue;
  queue.reserve(n);
  for (std::size_t record : topLevel) queue.push_back({record, root, 1, Area::Bookmarks});
  for (std::size_t next = 0; next < queue.size(); ++next) {
    Pending item = queue[next];
    const std::size_t record = item.record;
    Area childArea = Area::InsideTags;
    if (item.area == Area::TagFolders) {
      layout.slots[record] = Slot::TagFolder;
      layout.tagWords[record] = ForeignTagWord(titles[record]);
    } else if (item.area == Area::InsideTags) {
      layout.slots[record] = Slot::Dropped;
    } else if (roles[record] == PlacesRole::Tags) {
      layout.slots[record] = Slot::Dropped;
      childArea = Area::TagFolders;
    } else {
      // A folder nested too deep starts again at the top level.
      if (item.depth > kMaxFolderDepth) item = {record, root, 1, item.area};
      TXMLFolderType folder = TXbelBuilder::AppendFolder(item.container);
      const std::string_view shown = ShownTitle(roles[record]);
      folder.SetTitle(shown.empty() ? std::string_view(titles[record]) : shown);
      folders[record].folder = folder;
      layout.containers[record] = folder;
      for (std::size_t child : children[record]) queue.push_back({child, folder, item.depth + 1, Area::Bookmarks});
      continue;
    }
    for (std::size_t child : children[record]) queue.push_back({child, root, 1, childArea});
  }
  // A bookmark right in a top folder goes where the top folder's children went.
  for (std::size_t i = 0; i < n; ++i)
    if (roles[i] == PlacesRole::Top && above[i] != kNone) {
      layout.slots[i] = layout.slots[above[i]];
      layout.containers[i] = layout.containers[above[i]];
    }
  return layout;
}

// Gives every bookmark (its place and info) the tags of its place; tags of a
// place without a bookmark are left out with one log line.
void ApplyTags(std::vector<TagEntry>& entries, const std::vector<std::string>& tagWords,
               const std::vector<int64_t>& places, const std::vector<TXMLInfoType>& infos, TRunLog* log) {
  std::sort(entries.begin(), entries.end());
  struct PlaceTags {
    int64_t place;
    std::string text;
    bool bookmarked;
  };
  std::vector<PlaceTags> tagged;  // ordered by place
  std::vector<std::string_view> words;
  for (std::size_t begin = 0, end; begin < entries.size(); begin = end) {
    words.clear();
    for (end = begin; end < entries.size() && entries[end].place == entries[begin].place; ++end)
      words.push_back(tagWords[entries[end].record]);
    tagged.push_back({entries[begin].place, PlaceTagText(words), false});
  }
  for (std::size_t i = 0; i < places.size(); ++i) {
    const auto it = std::lower_bound(tagged.begin(), tagged.end(), places[i],
                                     [](const PlaceTags& t, int64_t place) { return t.place < place; });
    if (it == tagged.end() || it->place != places[i]) continue;
    it->bookmarked = true;
    if (it->text.empty()) continue;
    TXMLMetadataType item = TXMLInfoType(infos[i]).Add();
    item.SetOwner(TagsOwnerUri);
    item.SetValue(it->text);
  }
  const auto unbookmarked = static_cast<std::size_t>(
      std::count_if(tagged.begin(), tagged.end(), [](const PlaceTags& t) { return !t.bookmarked; }));
  if (unbookmarked == 1)
    LogLine(log, "places import: 1 tagged address has no bookmark; its tags are left out");
  else if (unbookmarked > 1)
    LogFormatted(log, "places import: %zu tagged addresses have no bookmark; their tags are left out", unbookmarked);
}

void CopyOneFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) throw FileReadError("Cannot read \"" + PathText(from) + "\": " + std::strerror(errno));
  TAtomicFileWriter out(to);
  std::string buffer(1 << 20, '\0');
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.bad()) throw FileReadError("Cannot read \"" + PathText(from) + "\": " + std::strerror(errno));
    out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
  }
  out.Commit();
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix) {
  std::filesystem::path result = path;
  result += suffix;
  return result;
}

}  // namespace

struct TFF3Converter::Impl {
  std::unordered_map<std::string, std::size_t> folderIndex;  // id -> first folder record with it
};

TFF3Converter::TFF3Converter() : document_(std::make_unique<TXbelDocument>()), impl_(std::make_unique<Impl>()) {}
TFF3Converter::~TFF3Converter() = default;

void TFF3Converter::Reset() {
  document_ = std::make_unique<TXbelDocument>();
  folders_.clear();
  bookmarks_.clear();
  impl_->folderIndex.clear();
}

std::unique_ptr<TXbelDocument> TFF3Converter::TakeDocument() {
  std::unique_ptr<TXbelDocument> taken = std::move(document_);
  Reset();
  return taken;
}

TXMLFolderType TFF3Converter::FindFolderRecord(std::string_view parentId) const {
  const auto it = impl_->folderIndex.find(std::string(parentId));
  return it == impl_->folderIndex.end() ? TXMLFolderType() : folders_[it->second].folder;
}

TXMLXbelType TFF3Converter::Convert(const std::filesystem::path& path) {
  Reset();
  try {
    return Read(path);
  } catch (...) {
    Reset();  // nothing half read stays behind
    throw;
  }
}

TXMLXbelType TFF3Converter::Read(const std::filesystem::path& path) {
  TSqliteDatabase db(path);

  bool hasGuid = false;
  {
    TSqliteStatement columns(db, kPlacesColumnsQuery);
    while (columns.Step())
      if (SameAsciiText(columns.Text(1), "guid")) hasGuid = true;
  }
  std::vector<std::string> folderTitles;
  std::vector<PlacesRole> roles;
  {
    const char* sql = hasGuid ? kPlacesFolderQuery : kPlacesFolderQueryWithoutGuid;
    TSqliteStatement folders(db, sql);
    while (folders.Step()) {
      folders_.push_back({folders.Text(0), folders.Text(1), {}, {}});
      folderTitles.push_back(DocumentText(folders.Text(2)));
      roles.push_back(hasGuid ? RoleOfGuid(folders.Text(5)) : PlacesRole::Plain);
    }
  }
  // The first record of an id is the one children find.
  std::unordered_map<std::string, std::size_t>& index = impl_->folderIndex;
  for (std::size_t i = 0; i < folders_.size(); ++i) index.emplace(folders_[i].id, i);
  if (std::none_of(roles.begin(), roles.end(), [](PlacesRole r) { return r != PlacesRole::Plain; }))
    FindRolesOfOldDatabase(db, folders_, index, folderTitles, roles);

  {
    TSqliteStatement count(db, kPlacesCountQuery);
    const int64_t total = count.Step() ? count.Integer(0) : 0;
    if (progress_) progress_->SetTotal(total);
  }

  const TXMLXbelType root = document_->Root();
  const FolderLayout layout = LayOutFolders(root, folders_, index, folderTitles, roles);

  // Bookmarks land in their folders as they are read; the copies in the tag
  // folders are only noted, and their tags given to the bookmarks afterwards.
  std::vector<TagEntry> tagEntries;
  std::vector<int64_t> places;
  std::vector<TXMLInfoType> infos;
  {
    TSqliteStatement bookmarks(db, kPlacesBookmarkQuery);
    while (bookmarks.Step()) {
      if (progress_) progress_->Advance();
      std::string parent = bookmarks.Text(2);
      TXMLContainerType container = root;
      if (!parent.empty()) {
        const auto it = index.find(parent);
        if (it != index.end()) {
          const FolderLayout::Slot slot = layout.slots[it->second];
          if (slot == FolderLayout::Slot::TagFolder) tagEntries.push_back({bookmarks.Integer(8), it->second});
          if (slot != FolderLayout::Slot::Container) continue;
          container = layout.containers[it->second];
        }
      }
      std::string id = bookmarks.Text(0);
      std::string href = RepairUtf8(bookmarks.Text(4));
      if (href.size() > kMaxTextBytes) {
        LogFormatted(log_, "places import error, bookmark %s left out: its address is longer than %zu bytes",
                     RepairUtf8(id).c_str(), kMaxTextBytes);
        continue;
      }
      TXMLBookmarkType bookmark = TXbelBuilder::AppendBookmark(container);
      bookmark.SetTitle(DocumentText(bookmarks.Text(3)));
      bookmark.SetHref(href);
      const std::optional<std::string> added = PlacesDateText(bookmarks.Integer(5));
      const std::optional<std::string> modified = PlacesDateText(bookmarks.Integer(6));
      if (added) bookmark.SetAdded(*added);
      if (modified) bookmark.SetModified(*modified);
      if (!added || !modified)
        LogFormatted(log_, "places import error, bookmark %s: a date lies outside the years 1 to 9999",
                     RepairUtf8(id).c_str());
      TXMLInfoType info = bookmark.EnsureInfo();
      TXMLMetadataType visits = info.Add();
      visits.SetOwner(VisitCountOwner);
      visits.SetValue(bookmarks.IsNull(7) ? std::string() : std::to_string(bookmarks.Integer(7)));
      bookmarks_.push_back({std::move(id), std::move(parent), {}, bookmark});
      places.push_back(bookmarks.Integer(8));
      infos.push_back(info);
    }
  }
  if (!tagEntries.empty()) ApplyTags(tagEntries, layout.tagWords, places, infos, log_);

  // Firefox hides an empty mobile root.
  auto holdsItems = [](pugi::xml_node folder) {
    for (pugi::xml_node child = folder.first_child(); child; child = child.next_sibling())
      if (IsFolderNode(child) || IsBookmarkNode(child)) return true;
    return false;
  };
  for (std::size_t i = 0; i < folders_.size(); ++i)
    if (roles[i] == PlacesRole::Mobile && folders_[i].folder && !holdsItems(folders_[i].folder.Node())) {
      folders_[i].folder.Node().parent().remove_child(folders_[i].folder.Node());
      folders_[i].folder = {};
    }
  return root;
}

std::filesystem::path FindPlacesFile(const std::filesystem::path& home) {
  static constexpr const char* kProfileRoots[] = {
      ".mozilla/firefox",
      "snap/firefox/common/.mozilla/firefox",
      ".var/app/org.mozilla.firefox/.mozilla/firefox",
  };
  for (const char* relative : kProfileRoots) {
    const std::filesystem::path base = home / relative;
    std::error_code error;
    if (!std::filesystem::is_directory(base, error)) continue;
    std::vector<std::filesystem::path> found;
    FindFilesRecursive(found, base, "places.sqlite");
    if (!found.empty()) return found.front();
  }
  return {};
}

std::filesystem::path CopyPlacesDatabase(const std::filesystem::path& source, const std::filesystem::path& dataFolder) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(source, error))
    throw PlacesCopyError("Selected bookmark file does not exist.", "\"" + PathText(source) + "\" is no file");
  const std::filesystem::path target = dataFolder / "ff3.sqlite";
  if (std::filesystem::equivalent(source, target, error)) return target;  // already the copy
  try {
    // The -wal of an earlier copy would be played into the new one.
    for (const char* suffix : {"-wal", "-shm"}) {
      const std::filesystem::path stale = WithSuffix(target, suffix);
      if (!std::filesystem::remove(stale, error) && error)
        throw FileWriteError("Cannot remove \"" + PathText(stale) + "\": " + error.message());
    }
    CopyOneFile(source, target);
    for (const char* suffix : {"-wal", "-shm"}) {
      const std::filesystem::path companion = WithSuffix(source, suffix);
      if (std::filesystem::is_regular_file(companion, error)) CopyOneFile(companion, WithSuffix(target, suffix));
    }
  } catch (const AppError& e) {
    throw PlacesCopyError("Copy file failed.", e.what());
  }
  return target;
}

}  // namespace tessellink
