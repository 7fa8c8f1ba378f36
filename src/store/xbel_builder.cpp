/*
 * Holds one XBEL document, which is either owned after New/Load or attached from a caller, and
 * works on its pugixml tree. Walk visits bookmarks and folders depth-first through the On*
 * handlers. WalkWith installs those handlers for a single walk, and most other methods are built
 * on it: collecting, record building, indexing and the mail listing. The remaining methods change
 * the tree, read and write the metadata elements under "info", and make display texts such as
 * folder paths.
 */
#include "store/xbel_builder.h"

#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "store/date_text.h"
#include "store/xbel_namespaces.h"

namespace tessellink {

namespace {

// An inline compare: record building calls it for every bookmark.
inline bool NameIs(const char* name, std::string_view expected) {
  // A shorter `name` fails at its terminating NUL against a character of `expected`. The final
  // check then rejects a longer name, such as "hrefx" against "href".
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (name[i] != expected[i]) return false;  // also stops at the end of `name`
  return name[expected.size()] == '\0';
}

bool ElementNamed(const pugi::xml_node& n, std::string_view name) {
  return n.type() == pugi::node_element && NameIs(n.name(), name);
}

// "n-visit" holds a decimal count; anything else (empty, words, a sign) reads as 0.
int64_t VisitCountOf(std::string_view text) {
  // At most 18 digits keep value * 10 + digit below the int64_t limit, because 10^18 is less than
  // 9.2 * 10^18.
  if (text.empty() || text.size() > 18) return 0;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

TXbelBuilder::TXbelBuilder() {
  // The user's favorites folder on this platform; importers that read another
  // folder set their own.
  if (const char* home = std::getenv("HOME"); home && *home) FavoritesPath = std::filesystem::path(home) / "Favorites";
  // Starts with an empty owned document, so document_ is never null.
  NewDocument();
}
TXbelBuilder::~TXbelBuilder() = default;

void TXbelBuilder::NewDocument() { AdoptDocument(std::make_unique<TXbelDocument>()); }

void TXbelBuilder::LoadDocument(const std::filesystem::path& file) { AdoptDocument(TXbelDocument::Load(file)); }

void TXbelBuilder::AdoptDocument(std::unique_ptr<TXbelDocument> document) {
  owned_ = std::move(document);
  document_ = owned_.get();
  // The current folder belonged to the previous tree, so it is reset.
  CurrentFolder = TXMLContainerType();
}

void TXbelBuilder::AttachDocument(TXbelDocument& document) {
  owned_.reset();
  // Not owned: the caller must keep `document` alive as long as the builder uses it.
  document_ = &document;
  CurrentFolder = TXMLContainerType();
}

// ---------------------------------------------------------------- walking

void TXbelBuilder::Walk(TXMLContainerType start, void*& context, void** folderContext) {
  for (pugi::xml_node child = start.Node().first_child(); child; child = child.next_sibling()) {
    if (IsBookmarkNode(child)) {
      // Only bookmark and folder elements are reported. Other nodes and their subtrees are
      // skipped.
      if (OnBookmark) OnBookmark(TXMLBookmarkType(child), context);
    } else if (IsFolderNode(child)) {
      const TXMLFolderType folder(child);
      // `context` is passed by reference, so a handler can replace it for everything that follows.
      // When `folderContext` is given, only OnFolderEntered receives it.
      if (OnFolderEntered) OnFolderEntered(folder, folderContext ? *folderContext : context);
      Walk(folder, context, folderContext);
      // Runs after the folder's whole subtree has been walked.
      if (OnFolderLeft) OnFolderLeft(folder, context);
    }
  }
}

void TXbelBuilder::WalkWith(TXMLContainerType start, BookmarkHandler onBookmark, FolderHandler onEntered,
                            FolderHandler onLeft) {
  struct Restore {
    TXbelBuilder& b;
    // Clears the handlers when WalkWith returns or throws, so that no later Walk calls lambdas
    // whose captures are gone.
    ~Restore() {
      b.OnBookmark = nullptr;
      b.OnFolderEntered = nullptr;
      b.OnFolderLeft = nullptr;
    }
  } restore{*this};
  OnBookmark = std::move(onBookmark);
  OnFolderEntered = std::move(onEntered);
  OnFolderLeft = std::move(onLeft);
  void* context = nullptr;
  Walk(start, context);
}

int TXbelBuilder::CountItems(TXMLContainerType element) {
  int count = 0;
  for (pugi::xml_node child = element.Node().first_child(); child; child = child.next_sibling()) {
    if (IsBookmarkNode(child)) {
      ++count;
    } else if (IsFolderNode(child)) {
      // A folder counts itself and everything inside it. A folder holding two bookmarks, next to
      // one loose bookmark, gives 4.
      count += 1 + CountItems(TXMLContainerType(child));
    }
  }
  return count;
}

void TXbelBuilder::CollectBookmarks(TXMLContainerType start, std::vector<TXMLBookmarkType>& list, CollectMode mode) {
  WalkWith(start, [&](TXMLBookmarkType b, void*&) {
    if (mode == CollectMode::All) {
      list.push_back(b);
      return;
    }
    const std::string_view mark = ShareMark(b);
    // The other mode keeps only bookmarks whose share mark is neither "private" nor "public",
    // empty marks included.
    if (mark != "private" && mark != "public") list.push_back(b);
  });
}

// ---------------------------------------------------------------- records

// Record building touches every bookmark of a document, so names are told apart
// by their first letter before any full compare.
void TXbelBuilder::FillRecord(TXMLBookmarkType bookmark, TBmkRec& record) {
  const pugi::xml_node node = bookmark.Node();
  const char* href = nullptr;
  const char* added = nullptr;
  const char* modified = nullptr;
  const char* visited = nullptr;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const char** slot = nullptr;
    switch (name[0]) {
      case 'h': slot = NameIs(name, "href") ? &href : nullptr; break;
      case 'a': slot = NameIs(name, "added") ? &added : nullptr; break;
      case 'm': slot = NameIs(name, "modified") ? &modified : nullptr; break;
      case 'v': slot = NameIs(name, "visited") ? &visited : nullptr; break;
      default: break;
    }
    // When an attribute appears twice, its first occurrence wins.
    if (slot && !*slot) *slot = a.value();
  }
  pugi::xml_node titleNode, descNode, infoNode;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    // Text nodes have an empty name, so name[0] is '\0' and they fall to default. The type check
    // still rejects other named nodes.
    const char* name = c.name();  // empty for text nodes
    switch (name[0]) {
      case 't':
        if (!titleNode && NameIs(name, "title") && c.type() == pugi::node_element) titleNode = c;
        break;
      case 'd':
        if (!descNode && NameIs(name, "desc") && c.type() == pugi::node_element) descNode = c;
        break;
      case 'i':
        if (!infoNode && NameIs(name, "info") && c.type() == pugi::node_element) infoNode = c;
        break;
      default: break;
    }
  }
  std::string_view tags, visits;
  bool haveTags = false, haveVisits = false;
  // A missing "info" gives a null node whose first_child() is null, so the loop does not run. The
  // loop stops once both values have been found.
  for (pugi::xml_node m = infoNode.first_child(); m && !(haveTags && haveVisits); m = m.next_sibling()) {
    if (!ElementNamed(m, "metadata")) continue;
    std::string_view owner;
    for (pugi::xml_attribute a = m.first_attribute(); a; a = a.next_attribute()) {
      if (NameIs(a.name(), "owner")) {
        owner = a.value();
        break;
      }
    }
    // The exact compare is tried first as the cheap path, and SameText catches other spellings of
    // the owner.
    if (!haveTags && (owner == TagsOwnerUri || SameText(owner, TagsOwnerUri))) {
      tags = m.text().get();
      haveTags = true;
    } else if (!haveVisits && (owner == VisitCountOwner || SameText(owner, VisitCountOwner))) {
      visits = m.text().get();
      haveVisits = true;
    }
  }
  auto text = [](const char* value) { return value ? std::string_view(value) : std::string_view(); };
  // The order must match the Field enum. pugixml's text().get() on a missing node gives "", and an
  // absent attribute stays empty through `text`. The "visited" attribute fills the last-visit
  // field.
  record.SetAll({titleNode.text().get(), tags, descNode.text().get(), text(modified), text(added), text(href),
                 text(visited)});
  record.Bookmark = bookmark;
  record.VisitCount = VisitCountOf(visits);
}

std::unique_ptr<TBmkRec> TXbelBuilder::MakeRecord(TXMLBookmarkType bookmark) {
  auto rec = std::make_unique<TBmkRec>();
  FillRecord(bookmark, *rec);
  return rec;
}

void TXbelBuilder::BuildRecords(TBmkRecList& records) {
  records.Clear();
  WalkWith(Root(), [&](TXMLBookmarkType b, void*&) { records.Add(MakeRecord(b)); });
}

TBmkRec* TXbelBuilder::FindRecord(std::span<TBmkRec* const> records, TXMLBookmarkType bookmark) {
  // A linear search, first match wins; nullptr when no record holds the bookmark.
  for (TBmkRec* r : records)
    if (r->Bookmark == bookmark) return r;
  return nullptr;
}

void TXbelBuilder::IndexByAddress(TAddressIndex& index) {
  WalkWith(Root(), [&](TXMLBookmarkType b, void*&) { index.Add(b.Href(), b); });
}

// ---------------------------------------------------------------- changing the tree

TXMLBookmarkType TXbelBuilder::AppendBookmark(TXMLContainerType parent) {
  // The new bookmark has no attributes or children; the caller fills them.
  return TXMLBookmarkType(parent.Node().append_child("bookmark"));
}

TXMLFolderType TXbelBuilder::AppendFolder(TXMLContainerType parent) {
  TXMLFolderType folder(parent.Node().append_child("folder"));
  folder.SetTitle("New folder");
  return folder;
}

void TXbelBuilder::RenameFolder(TXMLFolderType folder, std::string_view title) { folder.SetTitle(Trim(title)); }

void TXbelBuilder::RemoveNode(TXMLElement element) {
  pugi::xml_node node = element.Node();
  // A node without a parent is left as it is.
  if (pugi::xml_node parent = node.parent()) parent.remove_child(node);
}

void TXbelBuilder::PasteBookmarks(std::vector<TXMLBookmarkType>& list, TXMLContainerType target, PasteMode mode,
                                  TBmkRecList& records) {
  TNamespaceCarrier carrier(target.Node());
  for (TXMLBookmarkType bookmark : list) {
    // A bookmark moved from another document arrives as a new element, as a copy does.
    const bool newElement = mode == PasteMode::Copy || bookmark.Node().root() != target.Node().root();
    const TXMLBookmarkType placed(
        carrier.Append(bookmark.Node(), mode == PasteMode::Copy ? CarryMode::Copy : CarryMode::Move));
    // A null result from the carrier adds no record.
    if (placed && newElement) records.Add(MakeRecord(placed));
  }
  // Every pasted handle is dropped from `list`, whatever the result of each one.
  list.clear();
}

void TXbelBuilder::RemoveBrokenBookmarks(std::vector<TXMLBookmarkType>& list) {
  const std::size_t first = list.size();
  // Collects the bookmarks that have any child node and whose href text is exactly "href". They
  // are appended after what `list` already held, and only those new entries are removed.
  WalkWith(Root(), [&](TXMLBookmarkType b, void*&) {
    const pugi::xml_attribute href = b.Node().attribute("href");
    if (b.Node().first_child() && href && std::strcmp(href.value(), "href") == 0) list.push_back(b);
  });
  // Removal waits until the walk is over, so the tree is not changed while it is being walked.
  for (std::size_t i = first; i < list.size(); ++i) RemoveNode(list[i]);
}

// ---------------------------------------------------------------- metadata

std::string_view TXbelBuilder::GetMetadata(TXMLElement item, std::string_view owner) {
  // Reads only the first "info" child, matches the owner case-blind, and returns the first match;
  // empty when none matches.
  for (pugi::xml_node m = item.Node().child("info").first_child(); m; m = m.next_sibling())
    if (ElementNamed(m, "metadata") && SameText(m.attribute("owner").value(), owner)) return m.text().get();
  return {};
}

void TXbelBuilder::SetMetadata(TXMLElement item, std::string_view owner, std::string_view text) {
  bool found = false;
  for (pugi::xml_node m = item.Node().child("info").first_child(); m; m = m.next_sibling()) {
    // The owner is compared exactly here. Every matching element gets the text, and a new one is
    // added only when none matches.
    if (ElementNamed(m, "metadata") && owner == m.attribute("owner").value()) {
      TXMLMetadataType(m).SetValue(text);
      found = true;
    }
  }
  if (found) return;
  TXMLMetadataType meta = TXMLItemType(item.Node()).EnsureInfo().Add();
  meta.SetOwner(owner);
  meta.SetValue(text);
}

void TXbelBuilder::RecordVisit(TBmkRec& record, const std::filesystem::path& currentFile) {
  ++record.VisitCount;
  record.Set(TBmkRec::kLastVisit, DateText(NowLocal()));
  SetMetadata(record.Bookmark, VisitCountOwner, std::to_string(record.VisitCount));
  record.Bookmark.SetVisited(DateText(NowLocal()));
  // Saves the whole document after every visit.
  SaveDocument(currentFile, XbelSaveMode::Ordinary);
}

// ---------------------------------------------------------------- texts

std::string TXbelBuilder::FolderPathOf(TXMLElement item) {
  const pugi::xml_node parent = item.Node().parent();
  // A bookmark directly under the root gets "\". Otherwise each enclosing folder's title is
  // followed by "\", outermost first: Work > News gives "Work\News\".
  if (IsXbelRootNode(parent)) return "\\";
  std::string path;
  for (pugi::xml_node p = parent; p && !IsXbelRootNode(p); p = p.parent())
    if (IsFolderNode(p)) path = std::string(TXMLFolderType(p).Title()) + "\\" + path;
  return path;
}

bool TXbelBuilder::IsUrl(std::string_view text) {
  static constexpr std::string_view kSchemes[] = {"http://", "https://", "www",     "ftps://", "ftp://",
                                                  "gopher://", "news:",  "mailto:", "file:"};
  if (text.find('.') == std::string_view::npos) return false;
  const std::string lower = LowerCase(text);
  for (std::string_view scheme : kSchemes)
    if (lower.find(scheme) != std::string::npos) return true;
  return false;
}

std::string TXbelBuilder::MailListing(TXMLContainerType start) {
  std::string out;
  auto line = [&](std::string_view a, std::string_view b = {}) {
    out.append(a);
    out.append(b);
    // Each line ends with "%0a" followed by CR LF. Each bookmark gives its title, its address, an
    // optional "Desc:" line and then an empty line.
    out.append("%0a\r\n");
  };
  WalkWith(start, [&](TXMLBookmarkType b, void*&) {
    line(b.Title());
    line(b.Href());
    if (!b.Desc().empty()) line("Desc:", b.Desc());
    line("");
  });
  return out;
}

}  // namespace tessellink
