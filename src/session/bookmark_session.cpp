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
#include "settings/app_settings.h"
#include "store/xbel_document.h"
#include "store/xbel_namespaces.h"
#include "sync/sync_record.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {

bool IsItem(const pugi::xml_node& node) { return IsBookmarkNode(node) || IsFolderNode(node); }

TItemKind KindOf(const pugi::xml_node& node) {
  return IsFolderNode(node) ? TItemKind::Folder : TItemKind::Bookmark;
}

bool OfKind(const pugi::xml_node& node, TItemKind kind) {
  return kind == TItemKind::Folder ? IsFolderNode(node) : IsBookmarkNode(node);
}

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

int CountBookmarks(pugi::xml_node item) {
  if (IsBookmarkNode(item)) return 1;
  int count = 0;
  for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling())
    if (IsItem(c)) count += CountBookmarks(c);
  return count;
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

template <typename F>
void TBookmarkSession::Tell(F&& f) {
  // A listener may remove itself (or another) while it is told.
  const std::vector<ISessionListener*> listeners = listeners_;
  for (ISessionListener* l : listeners)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
}

// Brackets a command's many changes with BeforeBulk and AfterBulk, also when
// one of them throws.
class TBookmarkSession::TBulk {
 public:
  explicit TBulk(TBookmarkSession& s) : s_(s) { s_.Tell([](ISessionListener& l) { l.BeforeBulk(); }); }
  ~TBulk() { s_.Tell([](ISessionListener& l) { l.AfterBulk(); }); }
  TBulk(const TBulk&) = delete;
  TBulk& operator=(const TBulk&) = delete;

 private:
  TBookmarkSession& s_;
};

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

namespace {

void CheckContainer(TXMLContainerType target, const pugi::xml_node& root) {
  const pugi::xml_node node = target.Node();
  if (!node || node.root() != root.root() || (node != root && !IsFolderNode(node)))
    throw AppError("The place is not a folder of the open document.");
}

void CheckItem(TXMLElement item, const pugi::xml_node& root) {
  const pugi::xml_node node = item.Node();
  if (node == root) throw AppError("Cannot delete the root folder!");
  if (!node || node.root() != root.root() || !IsItem(node) || !TBookmarkSession::Holds(TXMLElement(root), item))
    throw AppError("The item is not a bookmark or folder of the open document.");
}

}  // namespace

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

TXMLFolderType TBookmarkSession::AddFolder(TXMLContainerType parent, std::string_view title) {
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
  Changed(TSaveWhen::Now);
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

void TBookmarkSession::RemoveOne(pugi::xml_node node) { RemoveWith(EventFor(node)); }

void TBookmarkSession::RemoveWith(TItemEvent e) {
  const pugi::xml_node node = e.item.Node();
  Tell([&](ISessionListener& l) { l.BeforeRemove(e); });
  for (int i = 0; i < e.recordCount; ++i)
    byNode_.erase(records_[static_cast<std::size_t>(e.recordFirst + i)]->Bookmark.Node().internal_object());
  records_.Erase(static_cast<std::size_t>(e.recordFirst), static_cast<std::size_t>(e.recordCount));
  TXbelBuilder::RemoveNode(TXMLElement(node));
  e.item = TXMLElement();
  Tell([&](ISessionListener& l) { l.AfterRemove(e); });
}

void TBookmarkSession::Remove(std::span<const TXMLElement> items) {
  const pugi::xml_node root = Root().Node();
  for (TXMLElement item : items) CheckItem(item, root);
  // An item inside another one of the list goes with that one; its handle
  // would be gone by its turn.
  std::unordered_set<pugi::xml_node_struct*> listed;
  for (TXMLElement item : items) listed.insert(item.Node().internal_object());
  std::vector<pugi::xml_node> doomed;
  std::unordered_set<pugi::xml_node_struct*> taken;
  for (TXMLElement item : items) {
    bool inner = false;
    for (pugi::xml_node p = item.Node().parent(); p && !inner; p = p.parent())
      inner = listed.count(p.internal_object()) != 0;
    if (!inner && taken.insert(item.Node().internal_object()).second) doomed.push_back(item.Node());
  }
  if (doomed.size() == 1)
    RemoveOne(doomed.front());
  else if (doomed.size() > 1)
    RemoveMany(doomed);
  if (!doomed.empty()) Changed(TSaveWhen::Now);
}

// Items none of which holds another, removed in their order. Their figures
// come from one walk beforehand; each removal lowers the figures of the
// items after it (records) and of its later siblings (rows).
void TBookmarkSession::RemoveMany(std::span<const pugi::xml_node> nodes) {
  const std::vector<TItemEvent> events = EventsFor(nodes);
  // Records removed so far, by their first position before any removal.
  std::vector<int> gone(records_.size() + 1, 0);  // a Fenwick tree
  const auto goneBefore = [&](int at) {
    int sum = 0;
    for (int i = at; i > 0; i -= i & -i) sum += gone[static_cast<std::size_t>(i)];
    return sum;
  };
  const auto addGone = [&](int at, int count) {
    for (int i = at + 1; i < static_cast<int>(gone.size()); i += i & -i) gone[static_cast<std::size_t>(i)] += count;
  };
  struct Left {
    int row;
    TItemKind kind;
  };
  std::unordered_map<pugi::xml_node_struct*, std::vector<Left>> leftParent;
  TBulk bulk(*this);
  for (const TItemEvent& planned : events) {
    TItemEvent e = planned;
    e.recordFirst -= goneBefore(planned.recordFirst);
    std::vector<Left>& left = leftParent[planned.place.parent.Node().internal_object()];
    for (const Left& l : left) {
      if (l.row >= planned.place.row) continue;
      --e.place.row;
      if (l.kind == e.kind) --e.place.kindRow;
    }
    RemoveWith(e);
    addGone(planned.recordFirst, planned.recordCount);
    left.push_back({planned.place.row, planned.kind});
  }
}

void TBookmarkSession::Remove(std::span<const TXMLBookmarkType> bookmarks) {
  std::vector<TXMLElement> items(bookmarks.begin(), bookmarks.end());
  Remove(std::span<const TXMLElement>(items));
}

bool TBookmarkSession::CanPaste(std::span<const TXMLElement> items, TXMLContainerType target) {
  const pugi::xml_node t = target.Node();
  if (!t || !(IsFolderNode(t) || (t.parent() && t.parent().type() == pugi::node_document))) return false;
  for (TXMLElement item : items) {
    const pugi::xml_node n = item.Node();
    if (!n || !IsItem(n) || n.root() != t.root()) return false;
    if (IsFolderNode(n) && Holds(item, target)) return false;
  }
  return true;
}

namespace {

void CheckPaste(std::span<const TXMLElement> items, TXMLContainerType target, const pugi::xml_node& root) {
  CheckContainer(target, root);
  for (TXMLElement item : items) {
    CheckItem(item, root);
    if (TBookmarkSession::Holds(item, target))
      throw AppError("A folder cannot be put into itself or one of its own subfolders.");
  }
}

}  // namespace

bool TBookmarkSession::MoveOne(pugi::xml_node node, pugi::xml_node parent, pugi::xml_node before) {
  TItemEvent e = EventFor(node);
  e.to = PlaceBefore(parent, before, e.kind, node);
  const bool sameParent = node.parent() == parent;
  if (sameParent && e.to.row == e.place.row) return false;  // it stays where it is
  const int insertAt = RecordsBefore(parent, before);
  e.recordTo = insertAt > e.recordFirst ? insertAt - e.recordCount : insertAt;
  MoveWith(e, parent, before);
  return true;
}

void TBookmarkSession::MoveWith(TItemEvent& e, pugi::xml_node parent, pugi::xml_node before) {
  const pugi::xml_node node = e.item.Node();
  Tell([&](ISessionListener& l) { l.BeforeMove(e); });
  TNamespaceCarrier carrier(parent);
  if (before)
    carrier.InsertBefore(node, before, CarryMode::Move);
  else
    carrier.Append(node, CarryMode::Move);
  // The records travel with their bookmarks: the same objects, in a new place.
  MoveRecords(e.recordFirst, e.recordCount, e.recordTo);
  Tell([&](ISessionListener& l) { l.AfterMove(e); });
}

// Paste by moving, for items none of which holds another nor comes twice:
// each goes last into `target` in turn. The figures come from one walk
// beforehand and are carried along the moves: an item's records by the moves
// of the ones before it, its row by the siblings that left before it, the
// target's end by what joined it. False when nothing moved.
bool TBookmarkSession::MoveManyToEnd(std::span<const pugi::xml_node> nodes, pugi::xml_node target) {
  std::vector<TItemEvent> events = EventsFor(nodes);
  std::vector<int> at(events.size());  // where each item's records stand now
  for (std::size_t i = 0; i < events.size(); ++i) at[i] = events[i].recordFirst;
  int targetRows = 0, targetKind[2] = {0, 0};
  for (pugi::xml_node c = target.first_child(); c; c = c.next_sibling()) {
    if (!IsItem(c)) continue;
    ++targetRows;
    ++targetKind[IsFolderNode(c) ? 1 : 0];
  }
  int insertAt = RecordsBefore(target, {});
  struct Left {
    int row;
    TItemKind kind;
  };
  std::unordered_map<pugi::xml_node_struct*, std::vector<Left>> leftParent;
  bool moved = false;
  std::optional<TBulk> bulk;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const TItemEvent& planned = events[i];
    TItemEvent e = planned;
    const pugi::xml_node node = e.item.Node();
    const pugi::xml_node from = node.parent();
    std::vector<Left>& left = leftParent[from.internal_object()];
    for (const Left& l : left) {
      if (l.row >= planned.place.row) continue;
      --e.place.row;
      if (l.kind == e.kind) --e.place.kindRow;
    }
    // An empty folder has no record to follow; it is counted afresh.
    e.recordFirst = e.recordCount > 0 ? at[i] : RecordsBefore(from, node);
    const bool inTarget = from == target;
    const int kind = e.kind == TItemKind::Folder ? 1 : 0;
    e.to.parent = TXMLContainerType(target);
    e.to.row = targetRows - (inTarget ? 1 : 0);
    e.to.kindRow = targetKind[kind] - (inTarget ? 1 : 0);
    if (inTarget && e.to.row == e.place.row) continue;  // last there already
    e.recordTo = insertAt > e.recordFirst ? insertAt - e.recordCount : insertAt;
    if (!bulk) bulk.emplace(*this);
    MoveWith(e, target, {});
    moved = true;
    left.push_back({planned.place.row, planned.kind});
    if (!inTarget) {
      ++targetRows;
      ++targetKind[kind];
    }
    insertAt = e.recordTo + e.recordCount;
    // The records of the items still to come followed this move.
    const int f = e.recordFirst, c = e.recordCount, t = e.recordTo;
    if (c == 0 || t == f) continue;
    for (std::size_t j = i + 1; j < events.size(); ++j) {
      int& p = at[j];
      if (p >= f && p < f + c)
        p = p - f + t;
      else if (t < f && p >= t && p < f)
        p += c;
      else if (t > f && p >= f + c && p < t + c)
        p -= c;
    }
  }
  return moved;
}

TXMLElement TBookmarkSession::CopyOne(pugi::xml_node node, pugi::xml_node parent) {
  TItemEvent e;
  e.kind = KindOf(node);
  e.place = PlaceAtEnd(parent, e.kind);
  e.recordFirst = RecordsBefore(parent, {});
  e.recordCount = CountBookmarks(node);
  return CopyWith(node, parent, e);
}

TXMLElement TBookmarkSession::CopyWith(pugi::xml_node node, pugi::xml_node parent, TItemEvent e) {
  Tell([&](ISessionListener& l) { l.BeforeInsert(e); });
  const pugi::xml_node placed = TNamespaceCarrier(parent).Append(node, CarryMode::Copy);
  AddRecords(placed, static_cast<std::size_t>(e.recordFirst));
  e.item = TXMLElement(placed);
  Tell([&](ISessionListener& l) { l.AfterInsert(e); });
  return e.item;
}

std::vector<TXMLElement> TBookmarkSession::Paste(std::span<const TXMLElement> items, TXMLContainerType target,
                                                 PasteMode mode) {
  CheckPaste(items, target, Root().Node());
  std::vector<TXMLElement> placed;
  bool changed = false;
  if (mode == PasteMode::Move && items.size() > 1) {
    std::unordered_set<pugi::xml_node_struct*> listed;
    for (TXMLElement item : items) listed.insert(item.Node().internal_object());
    bool simple = listed.size() == items.size();
    for (std::size_t i = 0; i < items.size() && simple; ++i)
      for (pugi::xml_node p = items[i].Node().parent(); p && simple; p = p.parent())
        simple = listed.count(p.internal_object()) == 0;
    if (simple) {
      std::vector<pugi::xml_node> nodes;
      nodes.reserve(items.size());
      for (TXMLElement item : items) nodes.push_back(item.Node());
      if (MoveManyToEnd(nodes, target.Node())) Changed(TSaveWhen::Now);
      return std::vector<TXMLElement>(items.begin(), items.end());
    }
  }
  if (mode == PasteMode::Copy && items.size() > 1) {
    // Each copy goes last: the target's end is counted once and carried on.
    const pugi::xml_node parent = target.Node();
    TItemEvent end;
    end.place.parent = TXMLContainerType(parent);
    end.place.row = 0;
    int kindRows[2] = {0, 0};
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
      if (!IsItem(c)) continue;
      ++end.place.row;
      ++kindRows[IsFolderNode(c) ? 1 : 0];
    }
    end.recordFirst = RecordsBefore(parent, {});
    TBulk bulk(*this);
    for (TXMLElement item : items) {
      TItemEvent e = end;
      e.kind = KindOf(item.Node());
      const int kind = e.kind == TItemKind::Folder ? 1 : 0;
      e.place.kindRow = kindRows[kind];
      e.recordCount = CountBookmarks(item.Node());
      placed.push_back(CopyWith(item.Node(), parent, e));
      ++end.place.row;
      ++kindRows[kind];
      end.recordFirst += e.recordCount;
    }
    changed = true;
  }
  if (mode == PasteMode::Move || items.size() == 1) {
    std::optional<TBulk> bulk;
    if (items.size() > 1) bulk.emplace(*this);
    for (TXMLElement item : items) {
      if (mode == PasteMode::Copy) {
        placed.push_back(CopyOne(item.Node(), target.Node()));
        changed = true;
      } else {
        changed = MoveOne(item.Node(), target.Node(), {}) || changed;
        placed.push_back(item);
      }
    }
  }
  if (changed) Changed(TSaveWhen::Now);
  return placed;
}

void TBookmarkSession::MoveItem(TXMLElement item, TXMLContainerType parent, TXMLElement sibling) {
  const TXMLElement items[] = {item};
  CheckPaste(items, parent, Root().Node());
  if (sibling && (sibling.Node().parent() != parent.Node() || sibling == item))
    throw AppError("The item can only be put before another item of the same folder.");
  if (MoveOne(item.Node(), parent.Node(), sibling.Node())) Changed(TSaveWhen::Now);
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
