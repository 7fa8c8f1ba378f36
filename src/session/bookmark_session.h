#pragma once
// TBookmarkSession: the open bookmark document of the program. It owns the
// builder, the open file, the record list (one TBmkRec per bookmark, always in
// document order) and the default-file rule. Every change a command makes goes
// through it: the record list is kept in step without a rebuild, listeners hear
// of the change before and after it, and SetModified saves the file at once
// and, on the default file, marks a local change in the synchronisation record.
//
// Everything here runs on the owner's thread.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interchange/import_flows.h"
#include "store/bookmark_record.h"
#include "store/bundles.h"
#include "store/xbel_builder.h"

namespace tessellink {

class TXMLAppSettingType;

inline constexpr const char* kDefaultBookmarkFileName = "default.xbel";
inline constexpr const char* kNoFileMessage = "The document has no file yet; save it as a file first.";

enum class TItemKind { Bookmark, Folder };

// Where an item stands: its parent and its row there, counted the two ways
// views count. The row among bookmarks and folders together is the document
// order of the parent's items; the row among its own kind is what a folder
// tree (folders only) or a folder's bookmark list (bookmarks only) shows.
struct TItemPlace {
  TXMLContainerType parent;  // the root or a folder
  int row = -1;              // among the parent's bookmarks and folders
  int kindRow = -1;          // among the parent's items of the item's own kind
};

// One change to one item, as listeners are told it. Record positions are
// indexes in the record list; the records of an item are those of its
// bookmarks: the bookmark itself, or every bookmark at any depth in a folder,
// always one contiguous range.
struct TItemEvent {
  TItemKind kind = TItemKind::Bookmark;
  // The item. Empty before an insert (it does not exist yet) and after a
  // remove (it is gone: a handle told of before a remove is never used again).
  TXMLElement item;
  // Insert: where it will stand. Remove and change: where it stands. Move:
  // where it stands before the move.
  TItemPlace place;
  // Move only: where it stands after the move.
  TItemPlace to;
  int recordFirst = 0;  // insert: where the records will stand; otherwise where they stand
  int recordCount = 0;
  int recordTo = 0;  // move only: where the records stand after the move
};

// The destination row of a move as Qt's beginMoveRows counts it (before the
// move): `count` rows from `from` that stand at `to` afterwards.
inline int RowBeforeMove(int from, int to, int count, bool sameParent) {
  return sameParent && to > from ? to + count : to;
}

// Told of every change. A list or tree model calls beginInsertRows and its kin
// from the Before calls and the matching end from the After calls; the record
// list and the document are in their old state during a Before call and in
// their new state during an After call.
class ISessionListener {
 public:
  virtual ~ISessionListener() = default;
  virtual void BeforeInsert(const TItemEvent&) {}
  virtual void AfterInsert(const TItemEvent&) {}
  virtual void BeforeRemove(const TItemEvent&) {}
  virtual void AfterRemove(const TItemEvent&) {}
  // Never told for a move that leaves the item where it was.
  virtual void BeforeMove(const TItemEvent&) {}
  virtual void AfterMove(const TItemEvent&) {}
  // A bookmark's texts, tags, marks or visits, or a folder's title.
  virtual void BeforeChange(const TItemEvent&) {}
  virtual void AfterChange(const TItemEvent&) {}
  // The document was replaced or rewritten as a whole (open, new file, an
  // import, a download or a merge): every handle and record told of before is
  // gone; rebuild from the session.
  virtual void BeforeReset() {}
  virtual void AfterReset() {}
  // A command on many items (Remove, Paste, ToggleHot of more than one) tells
  // each change as above between these two calls, which never nest. A view
  // may hold back its row work until AfterBulk: the document and the record
  // list are in their final state then, and the save comes after it.
  virtual void BeforeBulk() {}
  virtual void AfterBulk() {}
  // The bundles in the document were saved anew.
  virtual void BundlesChanged() {}
  // The open file or the modified state changed (window title, save command).
  virtual void FileStateChanged() {}
  // The document was written to its file (menus built from the file follow it).
  virtual void DocumentSaved() {}
  // A save failed; the change stays in memory and the document stays modified.
  virtual void SaveFailed(const std::string& /*message*/) {}
};

// The changes a bookmark editor makes; what is not set stays as it is.
struct TBookmarkFields {
  std::optional<std::string> title{};
  std::optional<std::string> href{};
  std::optional<std::string> tags{};  // the tag text, as given
  std::optional<std::string> desc{};
  std::optional<bool> hot{};
  std::optional<std::string> added{};
  std::optional<std::string> modified{};
  std::optional<std::string> visited{};
};

// When a change is written: at once, or by the caller's own SetModified(true)
// once a run of changes has ended (the marks of a sharing run).
enum class TSaveWhen { Now, ByCaller };

class TBookmarkSession {
 public:
  // `dataFolder` and `settings` give the default-file rule and the
  // synchronisation record; without a data folder no file is the default file
  // and no change is marked. The settings are read when needed, so a change
  // of DefaultFile counts at once. Starts with an empty document and no file.
  explicit TBookmarkSession(std::filesystem::path dataFolder = {}, TXMLAppSettingType* settings = nullptr);
  ~TBookmarkSession();
  TBookmarkSession(const TBookmarkSession&) = delete;
  TBookmarkSession& operator=(const TBookmarkSession&) = delete;

  // The place of the program's own files, for owners that learn it late.
  void SetProgramFiles(std::filesystem::path dataFolder, TXMLAppSettingType* settings);
  const std::filesystem::path& DataFolder() const { return dataFolder_; }
  TXMLAppSettingType* Settings() const { return settings_; }

  void AddListener(ISessionListener* listener);
  void RemoveListener(ISessionListener* listener);

  // ---- the default-file rule
  // DefaultFile of the settings, in the data folder when relative;
  // "default.xbel" there when empty. Empty without a data folder.
  std::filesystem::path DefaultFilePath() const;
  // The local-change rule: the same path (letter case counting) or the same
  // file through links.
  bool IsDefaultFile(const std::filesystem::path& file) const;
  // Before a synchronisation: also a path that differs in letter case only.
  bool IsDefaultFileIgnoringCase(const std::filesystem::path& file) const;

  // ---- the open document (read through these; change through the methods below)
  TXbelBuilder& Builder() { return builder_; }
  TXMLXbelType Root() const { return builder_.Root(); }
  const std::filesystem::path& File() const { return file_; }
  bool Modified() const { return modified_; }
  const std::string& LastSaveError() const { return lastSaveError_; }
  const TBmkRecList& Records() const { return records_; }
  TBmkRec* FindRecord(TXMLBookmarkType bookmark) const;
  // The record's index in the record list; -1 when it is not there.
  int RecordIndex(const TBmkRec* record) const;

  // ---- whole documents; each tells listeners of a reset
  // Throws XbelLoadError and keeps the open document and file then.
  void Open(const std::filesystem::path& file);
  // A new empty document written to `file` at once (the "Save As" form);
  // throws FileWriteError before anything changes.
  void NewFile(const std::filesystem::path& file);
  // A new empty document for `file`, which does not exist yet: nothing is
  // written until the first change. Throws AppError when the file exists, so
  // that an unreadable file is never replaced by an empty document.
  void StartNew(const std::filesystem::path& file);
  // Writes the document to `chosen` with ".xbel" appended unless its extension
  // is exactly ".xbel" and makes that the open file. False when the write failed.
  bool SaveAs(const std::filesystem::path& chosen);

  // ---- saving
  // Writes the document to the open file. False when it failed (the reason in
  // LastSaveError, listeners told); the document stays modified then.
  bool SaveDocument();
  // True: save now. Either way, when the open file is the default file, the
  // synchronisation record marks a local change. False when the save or the
  // record's save failed.
  bool SetModified(bool modified);

  // ---- changes of items; each ends with SetModified(true) unless said otherwise
  // A new bookmark as the last child of `parent`, filled by `fill` before
  // listeners hear of it.
  TXMLBookmarkType AddBookmark(TXMLContainerType parent, const std::function<void(TXMLBookmarkType)>& fill = {});
  TXMLBookmarkType AddBookmark(TXMLContainerType parent, const TBookmarkFields& fields);
  // A new folder as the last child of `parent`.
  TXMLFolderType AddFolder(TXMLContainerType parent, std::string_view title = "New folder",
                           TSaveWhen when = TSaveWhen::Now);
  // Any change to one bookmark; its record is refilled afterwards.
  void ChangeBookmark(TXMLBookmarkType bookmark, const std::function<void(TXMLBookmarkType)>& edit,
                      TSaveWhen when = TSaveWhen::Now);
  void EditBookmark(TXMLBookmarkType bookmark, const TBookmarkFields& fields);
  // Flips the hot mark of each bookmark by its own state; one save.
  void ToggleHot(std::span<const TXMLBookmarkType> bookmarks);
  // Changes nothing, and tells nobody, when the mark is already `mark`. False,
  // without touching the handle, when the bookmark has left the document (a
  // worker kept it while the user deleted it).
  bool SetShareMark(TXMLBookmarkType bookmark, std::string_view mark, TSaveWhen when = TSaveWhen::Now);
  // Opening a bookmark: counts the visit and saves, without marking the
  // document modified nor a local change.
  void RecordVisit(TBmkRec& record);
  // The title without leading and trailing blanks and control characters.
  void RenameFolder(TXMLFolderType folder, std::string_view title);
  // Removes bookmarks and folders with everything in them; an item inside
  // another one of the list goes with it. The root is refused (AppError)
  // before anything changes. One save.
  void Remove(std::span<const TXMLElement> items);
  void Remove(std::span<const TXMLBookmarkType> bookmarks);
  // Paste: each item in order as the last child of `target`, copied (deep,
  // every attribute kept) or moved. Refuses, before anything changes, a folder
  // into itself or one of its own subfolders and the root (AppError). One save.
  // Returns the items in their new places.
  std::vector<TXMLElement> Paste(std::span<const TXMLElement> items, TXMLContainerType target, PasteMode mode);
  // Whether Paste would take these items.
  static bool CanPaste(std::span<const TXMLElement> items, TXMLContainerType target);
  // Moves the item to stand right before `sibling` (a folder dropped on a
  // sibling), or last in `parent` when `sibling` is empty. The same refusals.
  void MoveItem(TXMLElement item, TXMLContainerType parent, TXMLElement sibling = {});

  // ---- changes of the whole document; each tells listeners of a reset
  // Writes the bundles into the document (SaveBundles).
  void SaveBundles(const TBundleList& bundles);
  // Runs `change` on the builder; saves when it returns true. The record list
  // is rebuilt whatever happens; an exception from `change` comes through.
  bool ChangeDocument(const std::function<bool(TXbelBuilder&)>& change);
  // An import merged into the open document.
  TImportCounts Import(ImportSource kind, const std::filesystem::path& source, const TInterchangeContext& context);
  // Another bookmark document merged into the open one (a synchronisation's
  // download). The file is read first: one that does not load changes nothing.
  void MergeFile(const std::filesystem::path& file);

  // True when `node` is `ancestor` or inside it.
  static bool Holds(TXMLElement ancestor, TXMLElement node);

 private:
  template <typename F>
  void Tell(F&& f);
  void Reset(const std::function<void()>& change);
  void RebuildRecords();
  void Saved(bool modified);
  void ReportSaveFailure(const std::string& message);
  bool MarkLocalChange();
  void Changed(TSaveWhen when);

  TItemPlace PlaceOf(pugi::xml_node node) const;
  TItemPlace PlaceAtEnd(pugi::xml_node parent, TItemKind kind, pugi::xml_node leaving = {}) const;
  TItemPlace PlaceBefore(pugi::xml_node parent, pugi::xml_node before, TItemKind kind, pugi::xml_node leaving) const;
  int RecordsBefore(pugi::xml_node parent, pugi::xml_node before) const;
  TItemEvent EventFor(pugi::xml_node node) const;
  std::vector<TItemEvent> EventsFor(std::span<const pugi::xml_node> nodes) const;
  void AddRecords(pugi::xml_node item, std::size_t at);
  void MoveRecords(int first, int count, int to);
  void RemoveOne(pugi::xml_node node);
  void RemoveWith(TItemEvent e);
  void RemoveMany(std::span<const pugi::xml_node> nodes);
  bool MoveOne(pugi::xml_node node, pugi::xml_node parent, pugi::xml_node before);
  void MoveWith(TItemEvent& e, pugi::xml_node parent, pugi::xml_node before);
  bool MoveManyToEnd(std::span<const pugi::xml_node> nodes, pugi::xml_node target);
  void ChangeWith(TXMLBookmarkType bookmark, TBmkRec* rec, const TItemEvent& e,
                  const std::function<void(TXMLBookmarkType)>& edit, TSaveWhen when);
  class TBulk;
  TXMLElement CopyOne(pugi::xml_node node, pugi::xml_node parent);
  TXMLElement CopyWith(pugi::xml_node node, pugi::xml_node parent, TItemEvent e);

  std::filesystem::path dataFolder_;
  TXMLAppSettingType* settings_;
  TXbelBuilder builder_;
  std::filesystem::path file_;
  bool unwritten_ = false;  // StartNew: the first save writes the "Save As" form
  bool modified_ = false;
  std::string lastSaveError_;
  TBmkRecList records_;
  std::unordered_map<pugi::xml_node_struct*, TBmkRec*> byNode_;
  std::vector<ISessionListener*> listeners_;
};

}  // namespace tessellink
