#pragma once
// Firefox's bookmark store, the SQLite database "places.sqlite" of a profile:
// TFF3Converter reads its folders and bookmarks into a document of its own.
// Firefox's built-in folders get the names Firefox shows; its tags, kept as
// folders of bookmark copies under the "tags" root, become the tags of the
// bookmarks of the same address.
// The database is only ever opened read-only, and the wizard works on a copy
// (CopyPlacesDatabase) so that a running Firefox is not disturbed.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "store/progress.h"
#include "store/xbel_document.h"
#include "store/xbel_elements.h"

namespace tessellink {

class TRunLog;

// The statements the conversion runs. Untitled rows are read too: the tag
// copies are told apart by where they lie, not by their missing title.
inline constexpr const char* kPlacesColumnsQuery = "pragma table_info(moz_bookmarks)";
inline constexpr const char* kPlacesFolderQuery =
    "select id,parent,title,dateAdded,lastModified,guid from moz_bookmarks where type=2";
// Firefox 3 had no guid column.
inline constexpr const char* kPlacesFolderQueryWithoutGuid =
    "select id,parent,title,dateAdded,lastModified from moz_bookmarks where type=2";
// Firefox 3 to 34 named their roots in a table of their own.
inline constexpr const char* kPlacesRootsTableQuery =
    "select count(*) from sqlite_master where type='table' and name='moz_bookmarks_roots'";
inline constexpr const char* kPlacesRootsQuery = "select root_name,folder_id from moz_bookmarks_roots";
inline constexpr const char* kPlacesCountQuery =
    "select count(a.id) from moz_bookmarks as a,moz_places as b where a.fk=b.id";
inline constexpr const char* kPlacesBookmarkQuery =
    "select a.id,a.type,a.parent,a.title,b.url,a.dateAdded,a.lastModified,b.visit_count,a.fk from moz_bookmarks as "
    "a,moz_places as b where a.fk=b.id";


// One folder row, or one bookmark row that became a bookmark: its id and parent
// id as text, and the element made for it (none for the top folder, the tags
// root and everything in it, and an empty mobile root).
struct TFF3DataRec {
  std::string id;
  std::string parent;
  TXMLFolderType folder;
  TXMLBookmarkType bookmark;
};

class TFF3Converter {
 public:
  TFF3Converter();
  ~TFF3Converter();
  TFF3Converter(const TFF3Converter&) = delete;
  TFF3Converter& operator=(const TFF3Converter&) = delete;

  // Its total becomes the number of bookmark rows, the tag copies among them;
  // it advances once per row.
  void SetProgress(IProgress* progress) { progress_ = progress; }
  // Rows that cannot be taken over are noted there as "places import error, ...".
  void SetLog(TRunLog* log) { log_ = log; }

  // Reads the database at `path` into a new document and returns its root.
  // Throws FileReadError naming the database (and the statement) with SQLite's
  // message when it cannot be opened or read; the document is empty then.
  //
  // The roots are known by their fixed guids, else by the roots table of older
  // databases, else as the folders named "menu", "toolbar", "tags", "unfiled"
  // and "mobile" in the untitled top folder (parent 0). The top folder is no
  // folder of the result: its children stand at the top level. The menu,
  // toolbar, unfiled and mobile roots are named "Bookmarks Menu", "Bookmarks
  // Toolbar", "Other Bookmarks" and "Mobile Bookmarks"; the mobile root is left
  // out while it holds nothing, as Firefox hides it then. Nothing under the
  // tags root becomes a folder or bookmark: a bookmark in a tag folder gives
  // that folder's title (ForeignTagWord) as a tag to every bookmark with the
  // same place, sorted and each once (letter case ignored), blank-separated.
  // Tags of a place without any bookmark are left out with one log line: a
  // Firefox of old left them behind when the bookmark was deleted. Untitled
  // bookmarks and folders are taken as they are.
  TXMLXbelType Convert(const std::filesystem::path& path);

  // The folder of the first folder record whose id is exactly `parentId`.
  TXMLFolderType FindFolderRecord(std::string_view parentId) const;

  TXbelDocument& Document() const { return *document_; }
  // Hands the document over (to a builder); the converter keeps a new empty one
  // and forgets its records.
  std::unique_ptr<TXbelDocument> TakeDocument();

  const std::vector<TFF3DataRec>& FolderRecords() const { return folders_; }
  const std::vector<TFF3DataRec>& BookmarkRecords() const { return bookmarks_; }

 private:
  struct Impl;
  void Reset();
  TXMLXbelType Read(const std::filesystem::path& path);

  std::unique_ptr<TXbelDocument> document_;
  std::vector<TFF3DataRec> folders_;
  std::vector<TFF3DataRec> bookmarks_;
  std::unique_ptr<Impl> impl_;  // the id index of the folder records
  IProgress* progress_ = nullptr;
  TRunLog* log_ = nullptr;
};

// The first "places.sqlite" under the Firefox profile roots that exist, in
// this order: <home>/.mozilla/firefox/, <home>/snap/firefox/common/.mozilla/firefox/,
// <home>/.var/app/org.mozilla.firefox/.mozilla/firefox/. Empty when none.
std::filesystem::path FindPlacesFile(const std::filesystem::path& home);

// Why CopyPlacesDatabase failed: what() is the text the wizard shows
// ("Selected bookmark file does not exist." or "Copy file failed."), Reason()
// names the file and the cause.
class PlacesCopyError : public AppError {
 public:
  PlacesCopyError(const std::string& message, std::string reason) : AppError(message), reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// Copies the database to <dataFolder>/ff3.sqlite, replacing an earlier copy,
// together with its "-wal" and "-shm" files when they are there (as
// "ff3.sqlite-wal" and "ff3.sqlite-shm"), so that the copy holds what a running
// Firefox has not yet written into the database file itself. Leftovers of an
// earlier copy are removed. Returns the copy's path; throws PlacesCopyError.
std::filesystem::path CopyPlacesDatabase(const std::filesystem::path& source, const std::filesystem::path& dataFolder);

}  // namespace tessellink
