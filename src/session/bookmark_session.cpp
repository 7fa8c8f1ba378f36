#include "session/bookmark_session.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "common/errors.h"
#include "common/file_paths.h"
#include "common/text.h"
#include "interchange/merge.h"
#include "session/bookmark_session_detail.h"
#include "settings/app_settings.h"
#include "store/xbel_document.h"
#include "store/xbel_namespaces.h"
#include "sync/sync_record.h"

namespace tessellink {

namespace fs = std::filesystem;
using namespace session_detail;

namespace {

// The last bookmark at any depth in a folder, in document order (as the walk
// that builds the record list sees them: through folders only).
pugi::xml_node LastBookmarkIn(pugi::xml_node folder) {
  for (pugi::xml_node c = folder.last_child(); c; c = c.previous_sibling()) {
    if (IsBookmarkNode(c)) return c;
    if (IsFolderNode(c))
      if (pugi::xml_node b = LastBookmarkIn(c)) return b;
  }
  return {};
}

// Blanks and control characters (bytes below 0x21) at either end go.
std::string_view TrimControl(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

// Not hot afterwards, whatever the letter case of the mark.
void ClearHot(TXMLBookmarkType bookmark) {
  TXbelBuilder::SetHot(bookmark, false);
  if (!TXbelBuilder::IsHot(bookmark)) return;
  std::string tags(TXbelBuilder::GetMetadata(bookmark, TagsOwnerUri));
  const std::string_view hot = kHotTag;
  for (std::size_t at; (at = FindText(tags, hot, 0, true)) != std::string::npos;) tags.erase(at, hot.size());
  TXbelBuilder::SetMetadata(bookmark, TagsOwnerUri, tags);
}

void ApplyFields(TXMLBookmarkType b, const TBookmarkFields& f) {
  if (f.title) b.SetTitle(*f.title);
  if (f.href) b.SetHref(*f.href);
  if (f.desc) b.SetDesc(*f.desc);
  if (f.tags) TXbelBuilder::SetMetadata(b, TagsOwnerUri, *f.tags);
  if (f.hot && *f.hot != TXbelBuilder::IsHot(b)) {
    if (*f.hot)
      TXbelBuilder::SetHot(b, true);
    else
      ClearHot(b);
  }
  if (f.added) b.SetAdded(*f.added);
  if (f.modified) b.SetModified(*f.modified);
  if (f.visited) b.SetVisited(*f.visited);
}

}  // namespace

TBookmarkSession::TBookmarkSession(fs::path dataFolder, TXMLAppSettingType* settings)
    : dataFolder_(std::move(dataFolder)), settings_(settings) {}

TBookmarkSession::~TBookmarkSession() = default;

void TBookmarkSession::SetProgramFiles(fs::path dataFolder, TXMLAppSettingType* settings) {
  dataFolder_ = std::move(dataFolder);
  settings_ = settings;
}

void TBookmarkSession::AddListener(ISessionListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void TBookmarkSession::RemoveListener(ISessionListener* listener) { std::erase(listeners_, listener); }


// ---------------------------------------------------------------- the default-file rule

fs::path TBookmarkSession::DefaultFilePath() const {
  if (dataFolder_.empty()) return {};
  const std::string configured = settings_ ? settings_->DefaultFile() : std::string();
  const fs::path path = configured.empty() ? fs::path(kDefaultBookmarkFileName) : fs::path(configured);
  // "dir/./x" and "dir/x" name the same file; a comparison may be textual.
  return (path.is_absolute() ? path : dataFolder_ / path).lexically_normal();
}

bool TBookmarkSession::IsDefaultFile(const fs::path& file) const {
  const fs::path defaultFile = DefaultFilePath();
  return !file.empty() && !defaultFile.empty() && SameFilePath(file, defaultFile);
}

bool TBookmarkSession::IsDefaultFileIgnoringCase(const fs::path& file) const {
  const fs::path defaultFile = DefaultFilePath();
  if (file.empty() || defaultFile.empty()) return false;
  return SameText(file.lexically_normal().string(), defaultFile.string()) || SameFilePath(file, defaultFile);
}

// ---------------------------------------------------------------- records

TBmkRec* TBookmarkSession::FindRecord(TXMLBookmarkType bookmark) const {
  const auto it = byNode_.find(bookmark.Node().internal_object());
  return it == byNode_.end() ? nullptr : it->second;
}

int TBookmarkSession::RecordIndex(const TBmkRec* record) const {
  const auto items = records_.Items();
  const auto it = std::find(items.begin(), items.end(), record);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TBookmarkSession::RebuildRecords() {
  builder_.BuildRecords(records_);
  byNode_.clear();
  byNode_.reserve(records_.size());
  for (TBmkRec* r : records_) byNode_.emplace(r->Bookmark.Node().internal_object(), r);
}

// The records that stand before a place in the document: everything up to the
// nearest bookmark before it in document order.
int TBookmarkSession::RecordsBefore(pugi::xml_node parent, pugi::xml_node before) const {
  const pugi::xml_node root = Root().Node();
  pugi::xml_node c = before ? before.previous_sibling() : parent.last_child();
  for (;;) {
    for (; c; c = c.previous_sibling()) {
      pugi::xml_node found = IsBookmarkNode(c) ? c : IsFolderNode(c) ? LastBookmarkIn(c) : pugi::xml_node();
      if (!found) continue;
      const TBmkRec* rec = FindRecord(TXMLBookmarkType(found));
      return rec ? RecordIndex(rec) + 1 : 0;
    }
    if (parent == root || !parent.parent()) return 0;
    c = parent.previous_sibling();
    parent = parent.parent();
  }
}

void TBookmarkSession::AddRecords(pugi::xml_node item, std::size_t at) {
  std::vector<std::unique_ptr<TBmkRec>> made;
  if (IsBookmarkNode(item)) {
    made.push_back(TXbelBuilder::MakeRecord(TXMLBookmarkType(item)));
  } else {
    void* context = nullptr;
    builder_.OnBookmark = [&](TXMLBookmarkType b, void*&) { made.push_back(TXbelBuilder::MakeRecord(b)); };
    try {
      builder_.Walk(TXMLContainerType(item), context);
    } catch (...) {
      builder_.OnBookmark = nullptr;
      throw;
    }
    builder_.OnBookmark = nullptr;
  }
  for (const auto& r : made) byNode_.emplace(r->Bookmark.Node().internal_object(), r.get());
  records_.Insert(at, std::move(made));
}

// Moves `count` records from `first` so that they start at `to` (counted
// after the move). A few records over a long way: the ones in between slide
// by one block move instead of a rotation through the whole range.
void TBookmarkSession::MoveRecords(int first, int count, int to) {
  if (count <= 0 || to == first) return;
  const auto order = records_.Order();
  const auto f = order.begin() + first;
  const std::vector<TBmkRec*> moving(f, f + count);
  if (to < first)
    std::move_backward(order.begin() + to, f, f + count);
  else
    std::move(f + count, order.begin() + to + count, f);
  std::copy(moving.begin(), moving.end(), order.begin() + to);
}

// The events of many items in one walk of the document, in the order of
// `nodes`, each as EventFor would give it now. The walk counts bookmarks the
// way the record list was built; a figure that does not match the record list
// is found the slow way.
std::vector<TItemEvent> TBookmarkSession::EventsFor(std::span<const pugi::xml_node> nodes) const {
  std::vector<TItemEvent> events(nodes.size());
  std::unordered_map<pugi::xml_node_struct*, std::vector<std::size_t>> wanted;
  wanted.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) wanted[nodes[i].internal_object()].push_back(i);
  std::vector<bool> found(nodes.size(), false);
  int records = 0;
  const auto walk = [&](const auto& self, pugi::xml_node parent) -> void {
    int row = 0, folders = 0, bookmarks = 0;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
      const bool folder = IsFolderNode(c);
      if (!folder && !IsBookmarkNode(c)) continue;
      const int first = records;
      if (folder)
        self(self, c);
      else
        ++records;
      if (const auto it = wanted.find(c.internal_object()); it != wanted.end()) {
        for (std::size_t i : it->second) {
          TItemEvent& e = events[i];
          e.kind = folder ? TItemKind::Folder : TItemKind::Bookmark;
          e.item = TXMLElement(c);
          e.place.parent = TXMLContainerType(parent);
          e.place.row = row;
          e.place.kindRow = folder ? folders : bookmarks;
          e.recordFirst = first;
          e.recordCount = records - first;
          found[i] = true;
        }
      }
      ++row;
      ++(folder ? folders : bookmarks);
    }
  };
  walk(walk, Root().Node());
  const auto holds = [&](const TItemEvent& e, int at) {
    return at >= 0 && static_cast<std::size_t>(at) < records_.size() && Holds(e.item, records_[static_cast<std::size_t>(at)]->Bookmark);
  };
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    TItemEvent& e = events[i];
    const bool sound = found[i] && (e.recordCount == 0 || (holds(e, e.recordFirst) && holds(e, e.recordFirst + e.recordCount - 1)));
    if (!sound) e = EventFor(nodes[i]);
  }
  return events;
}

// ---------------------------------------------------------------- places

TItemPlace TBookmarkSession::PlaceOf(pugi::xml_node node) const {
  return PlaceBefore(node.parent(), node, KindOf(node), {});
}

TItemPlace TBookmarkSession::PlaceBefore(pugi::xml_node parent, pugi::xml_node before, TItemKind kind,
                                         pugi::xml_node leaving) const {
  TItemPlace place;
  place.parent = TXMLContainerType(parent);
  place.row = place.kindRow = 0;
  for (pugi::xml_node c = parent.first_child(); c && c != before; c = c.next_sibling()) {
    if (c == leaving || !IsItem(c)) continue;
    ++place.row;
    if (OfKind(c, kind)) ++place.kindRow;
  }
  return place;
}

TItemPlace TBookmarkSession::PlaceAtEnd(pugi::xml_node parent, TItemKind kind, pugi::xml_node leaving) const {
  return PlaceBefore(parent, {}, kind, leaving);
}

TItemEvent TBookmarkSession::EventFor(pugi::xml_node node) const {
  TItemEvent e;
  e.kind = KindOf(node);
  e.item = TXMLElement(node);
  e.place = PlaceOf(node);
  e.recordFirst = RecordsBefore(node.parent(), node);
  e.recordCount = CountBookmarks(node);
  return e;
}

// ---------------------------------------------------------------- whole documents

void TBookmarkSession::Reset(const std::function<void()>& change) {
  Tell([](ISessionListener& l) { l.BeforeReset(); });
  std::exception_ptr failure;
  try {
    change();
  } catch (...) {
    failure = std::current_exception();
  }
  RebuildRecords();
  Tell([](ISessionListener& l) { l.AfterReset(); });
  if (failure) std::rethrow_exception(failure);
}

void TBookmarkSession::Open(const fs::path& file) {
  std::unique_ptr<TXbelDocument> document = TXbelDocument::Load(file);
  Reset([&] {
    builder_.AdoptDocument(std::move(document));
    file_ = file;
    unwritten_ = false;
    modified_ = false;
  });
  Tell([](ISessionListener& l) { l.FileStateChanged(); });
}

void TBookmarkSession::NewFile(const fs::path& file) {
  auto document = std::make_unique<TXbelDocument>();
  document->Save(file, XbelSaveMode::SaveAs);
  Reset([&] {
    builder_.AdoptDocument(std::move(document));
    file_ = file;
    unwritten_ = false;
    modified_ = false;
  });
  Tell([](ISessionListener& l) { l.FileStateChanged(); });
}

void TBookmarkSession::StartNew(const fs::path& file) {
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() != fs::file_type::not_found)
    throw AppError("\"" + file.string() + "\" exists already; it is not replaced by an empty document");
  Reset([&] {
    builder_.NewDocument();
    file_ = file;
    unwritten_ = true;
    modified_ = false;
  });
  Tell([](ISessionListener& l) { l.FileStateChanged(); });
}

bool TBookmarkSession::SaveAs(const fs::path& chosen) {
  const fs::path target = WithXbelExtension(chosen);
  try {
    builder_.SaveDocument(target, XbelSaveMode::SaveAs);
  } catch (const std::exception& e) {
    ReportSaveFailure(e.what());
    return false;
  }
  file_ = target;
  unwritten_ = false;
  Tell([](ISessionListener& l) { l.DocumentSaved(); });
  return SetModified(false);
}

// ---------------------------------------------------------------- saving

void TBookmarkSession::ReportSaveFailure(const std::string& message) {
  lastSaveError_ = message;
  Tell([&](ISessionListener& l) { l.SaveFailed(message); });
}

bool TBookmarkSession::MarkLocalChange() {
  if (!IsDefaultFile(file_)) return true;
  try {
    const fs::path defaultFile = DefaultFilePath();
    // Without the default file: a missing record would have it read whole to
    // start the local version, which the mark sets here anyway.
    TXMLFileInfoType record = LoadFileInfo(dataFolder_ / kFileInfoFileName);
    tessellink::MarkLocalChange(record, file_, defaultFile);
  } catch (const std::exception& e) {
    ReportSaveFailure(e.what());
    return false;
  }
  return true;
}

bool TBookmarkSession::SaveDocument() {
  bool written = false;
  if (file_.empty()) {
    ReportSaveFailure(kNoFileMessage);
  } else {
    try {
      builder_.SaveDocument(file_, unwritten_ ? XbelSaveMode::SaveAs : XbelSaveMode::Ordinary);
      written = true;
      unwritten_ = false;
      lastSaveError_.clear();
    } catch (const std::exception& e) {
      ReportSaveFailure(e.what());
    }
  }
  modified_ = !written;
  if (written) Tell([](ISessionListener& l) { l.DocumentSaved(); });
  Tell([](ISessionListener& l) { l.FileStateChanged(); });
  // The change counts for the synchronisation whether or not it reached the
  // file: a download must not replace it unasked.
  const bool marked = MarkLocalChange();
  return written && marked;
}

bool TBookmarkSession::SetModified(bool modified) {
  if (modified) return SaveDocument();
  modified_ = false;
  Tell([](ISessionListener& l) { l.FileStateChanged(); });
  return MarkLocalChange();
}

void TBookmarkSession::Changed(TSaveWhen when) {
  if (when == TSaveWhen::Now) {
    SetModified(true);
  } else if (!modified_) {
    modified_ = true;
    Tell([](ISessionListener& l) { l.FileStateChanged(); });
  }
}

// ---------------------------------------------------------------- items

bool TBookmarkSession::Holds(TXMLElement ancestor, TXMLElement node) {
  for (pugi::xml_node n = node.Node(); n; n = n.parent())
    if (n == ancestor.Node()) return true;
  return false;
}


TXMLBookmarkType TBookmarkSession::AddBookmark(TXMLContainerType parent,
                                               const std::function<void(TXMLBookmarkType)>& fill) {
  CheckContainer(parent, Root().Node());
  // Filled as a draft first, so that a failing fill leaves the document as it was.
  pugi::xml_document draft;
  const TXMLBookmarkType made(draft.append_child("bookmark"));
  if (fill) fill(made);

  TItemEvent e;
  e.kind = TItemKind::Bookmark;
  e.place = PlaceAtEnd(parent.Node(), e.kind);
  e.recordFirst = RecordsBefore(parent.Node(), {});
  e.recordCount = 1;
  Tell([&](ISessionListener& l) { l.BeforeInsert(e); });
  const pugi::xml_node placed = TNamespaceCarrier(parent.Node()).Append(made.Node(), CarryMode::Copy);
  AddRecords(placed, static_cast<std::size_t>(e.recordFirst));
  e.item = TXMLElement(placed);
  Tell([&](ISessionListener& l) { l.AfterInsert(e); });
  Changed(TSaveWhen::Now);
  return TXMLBookmarkType(placed);
}

TXMLBookmarkType TBookmarkSession::AddBookmark(TXMLContainerType parent, const TBookmarkFields& fields) {
  return AddBookmark(parent, [&](TXMLBookmarkType b) { ApplyFields(b, fields); });
}

TXMLFolderType TBookmarkSession::AddFolder(TXMLContainerType parent, std::string_view title, TSaveWhen when) {
  CheckContainer(parent, Root().Node());
  TItemEvent e;
  e.kind = TItemKind::Folder;
  e.place = PlaceAtEnd(parent.Node(), e.kind);
  e.recordFirst = RecordsBefore(parent.Node(), {});
  Tell([&](ISessionListener& l) { l.BeforeInsert(e); });
  TXMLFolderType folder(parent.Node().append_child("folder"));
  folder.SetTitle(title);
  e.item = folder;
  Tell([&](ISessionListener& l) { l.AfterInsert(e); });
  Changed(when);
  return folder;
}

void TBookmarkSession::ChangeBookmark(TXMLBookmarkType bookmark, const std::function<void(TXMLBookmarkType)>& edit,
                                      TSaveWhen when) {
  TBmkRec* rec = FindRecord(bookmark);
  if (!rec) throw AppError("The bookmark is not in the open document.");
  ChangeWith(bookmark, rec, EventFor(bookmark.Node()), edit, when);
}

void TBookmarkSession::ChangeWith(TXMLBookmarkType bookmark, TBmkRec* rec, const TItemEvent& e,
                                  const std::function<void(TXMLBookmarkType)>& edit, TSaveWhen when) {
  Tell([&](ISessionListener& l) { l.BeforeChange(e); });
  const auto after = [&] {
    TXbelBuilder::FillRecord(bookmark, *rec);
    Tell([&](ISessionListener& l) { l.AfterChange(e); });
  };
  try {
    edit(bookmark);
  } catch (...) {
    after();  // whatever part of the edit was done is in the record too
    throw;
  }
  after();
  Changed(when);
}

void TBookmarkSession::EditBookmark(TXMLBookmarkType bookmark, const TBookmarkFields& fields) {
  ChangeBookmark(bookmark, [&](TXMLBookmarkType b) { ApplyFields(b, fields); });
}

void TBookmarkSession::ToggleHot(std::span<const TXMLBookmarkType> bookmarks) {
  const auto toggle = [](TXMLBookmarkType x) { TXbelBuilder::SetHot(x, !TXbelBuilder::IsHot(x)); };
  if (bookmarks.size() == 1) {
    ChangeBookmark(bookmarks[0], toggle, TSaveWhen::ByCaller);
  } else if (bookmarks.size() > 1) {
    // A change moves nothing: the figures found beforehand hold throughout.
    std::vector<pugi::xml_node> nodes;
    nodes.reserve(bookmarks.size());
    for (TXMLBookmarkType b : bookmarks) {
      if (!FindRecord(b)) throw AppError("The bookmark is not in the open document.");
      nodes.push_back(b.Node());
    }
    const std::vector<TItemEvent> events = EventsFor(nodes);
    TBulk bulk(*this);
    for (std::size_t i = 0; i < bookmarks.size(); ++i)
      ChangeWith(bookmarks[i], FindRecord(bookmarks[i]), events[i], toggle, TSaveWhen::ByCaller);
  }
  if (!bookmarks.empty()) SetModified(true);
}

bool TBookmarkSession::SetShareMark(TXMLBookmarkType bookmark, std::string_view mark, TSaveWhen when) {
  if (!FindRecord(bookmark)) return false;
  if (TXbelBuilder::ShareMark(bookmark) != mark)
    ChangeBookmark(bookmark, [&](TXMLBookmarkType b) { TXbelBuilder::SetShareMark(b, mark); }, when);
  return true;
}

void TBookmarkSession::RecordVisit(TBmkRec& record) {
  if (FindRecord(record.Bookmark) != &record) throw AppError("The bookmark is not in the open document.");
  const TItemEvent e = EventFor(record.Bookmark.Node());
  Tell([&](ISessionListener& l) { l.BeforeChange(e); });
  try {
    if (file_.empty()) throw AppError(kNoFileMessage);
    builder_.RecordVisit(record, file_);
  } catch (const std::exception& ex) {
    ReportSaveFailure(ex.what());
  }
  Tell([&](ISessionListener& l) { l.AfterChange(e); });
}

void TBookmarkSession::RenameFolder(TXMLFolderType folder, std::string_view title) {
  CheckItem(folder, Root().Node());
  if (!IsFolderNode(folder.Node())) throw AppError("Only folders are renamed.");
  const TItemEvent e = EventFor(folder.Node());
  Tell([&](ISessionListener& l) { l.BeforeChange(e); });
  TXbelBuilder::RenameFolder(folder, TrimControl(title));
  Tell([&](ISessionListener& l) { l.AfterChange(e); });
  Changed(TSaveWhen::Now);
}

// ---------------------------------------------------------------- whole-document changes

void TBookmarkSession::SaveBundles(const TBundleList& bundles) {
  tessellink::SaveBundles(bundles, Root());
  Tell([](ISessionListener& l) { l.BundlesChanged(); });
  Changed(TSaveWhen::Now);
}

bool TBookmarkSession::ChangeDocument(const std::function<bool(TXbelBuilder&)>& change) {
  bool changed = false;
  Reset([&] { changed = change(builder_); });
  if (changed) Changed(TSaveWhen::Now);
  return changed;
}

TImportCounts TBookmarkSession::Import(ImportSource kind, const fs::path& source, const TInterchangeContext& context) {
  TImportCounts counts;
  ChangeDocument([&](TXbelBuilder& b) {
    counts = ImportAndMerge(b.Root(), kind, source, context);
    return true;
  });
  return counts;
}

void TBookmarkSession::MergeFile(const fs::path& file) {
  const std::unique_ptr<TXbelDocument> other = TXbelDocument::Load(file);
  ChangeDocument([&](TXbelBuilder& b) {
    MergeDocument(b.Root(), other->Root());
    return true;
  });
}

}  // namespace tessellink
