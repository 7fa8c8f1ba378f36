// Merging an imported document into another: what moves, what stays, and in
// which order.
#include "interchange/merge.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "store/namespace_check.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

using Lines = std::vector<std::string>;

// Trees as lines: two blanks per level, "+Title" a folder, "title=href" a
// bookmark, "-" a separator, "@ref" an alias.
void Build(TXMLContainerType root, const Lines& lines) {
  std::vector<pugi::xml_node> parents = {root.Node()};
  for (const std::string& line : lines) {
    // The depth is the count of leading blanks halved, so an odd count rounds down to the level
    // below.
    const std::size_t depth = line.find_first_not_of(' ') / 2;
    parents.resize(depth + 1);
    const std::string item = line.substr(depth * 2);
    pugi::xml_node parent = parents.back();
    if (item[0] == '+') {
      TXMLFolderType folder = TXbelBuilder::AppendFolder(TXMLContainerType(parent));
      folder.SetTitle(item.substr(1));
      // The new folder is pushed so that the following lines one level deeper nest inside it.
      parents.push_back(folder.Node());
    } else if (item[0] == '-') {
      parent.append_child("separator");
    } else if (item[0] == '@') {
      // The ref is copied as written after the '@'; nothing checks that it names an existing item.
      parent.append_child("alias").append_attribute("ref").set_value(item.c_str() + 1);
    } else {
      TXMLBookmarkType b = TXbelBuilder::AppendBookmark(TXMLContainerType(parent));
      // The title is the text before the first '=' and the href is everything after it, so an href
      // may itself contain '='; a line with no '=' gets the whole line as both, since npos + 1
      // wraps to 0.
      b.SetTitle(item.substr(0, item.find('=')));
      b.SetHref(item.substr(item.find('=') + 1));
    }
  }
}

// This is the inverse of Build: document order is kept, folders recurse with two more blanks, and
// other child elements such as titles are skipped, so only items produce lines.
void Flatten(pugi::xml_node container, const std::string& indent, Lines& out) {
  for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
    const std::string name = c.name();
    if (name == "folder") {
      out.push_back(indent + "+" + std::string(TXMLFolderType(c).Title()));
      Flatten(c, indent + "  ", out);
    } else if (name == "bookmark") {
      const TXMLBookmarkType b(c);
      out.push_back(indent + std::string(b.Title()) + "=" + std::string(b.Href()));
    } else if (name == "separator") {
      out.push_back(indent + "-");
    } else if (name == "alias") {
      out.push_back(indent + "@" + c.attribute("ref").value());
    }
  }
}
// Entry point that starts at the root with no indent, giving a list that compares directly with a
// case's expected lines.
Lines Flatten(TXMLContainerType root) {
  Lines out;
  Flatten(root.Node(), "", out);
  return out;
}

// One merge scenario: both documents are built from lines, then the whole of each is compared
// after MergeDocument.
struct MergeCase {
  const char* name;
  Lines target, source;
  Lines merged, left;  // the target afterwards, and what stays in the source
};

const MergeCase kCases[] = {
    {"the same tree twice adds nothing",
     {"+Tech", "  +Sub", "    s=http://s/", "  t=http://t/", "top=http://top/"},
     {"+Tech", "  +Sub", "    s=http://s/", "  t=http://t/", "top=http://top/"},
     {"+Tech", "  +Sub", "    s=http://s/", "  t=http://t/", "top=http://top/"},
     {"+Tech", "  +Sub", "    s=http://s/", "  t=http://t/", "top=http://top/"}},
    {"a new favorite lands after the folder's subfolders and bookmarks",
     {"+Tech", "  t=http://t/", "  +Sub", "    s=http://s/", "other=http://o/"},
     {"+Tech", "  +Sub", "    s=http://s/", "  t=http://t/", "  new=http://new/"},
     {"+Tech", "  t=http://t/", "  +Sub", "    s=http://s/", "  new=http://new/", "other=http://o/"},
     {"+Tech", "  +Sub", "    s=http://s/", "  t=http://t/"}},
    {"only ASCII letters ignore case in addresses",
     {"a=http://Example.com/Path", "b=http://x/\xC3\x89"},
     {"A=HTTP://EXAMPLE.COM/path", "B=http://x/\xC3\xA9"},
     {"a=http://Example.com/Path", "b=http://x/\xC3\x89", "B=http://x/\xC3\xA9"},
     {"A=HTTP://EXAMPLE.COM/path"}},
    {"folder titles match exactly, letter case included",
     {"+news", "  a=http://a/"},
     {"+News", "  a=http://a/"},
     {"+news", "  a=http://a/", "+News", "  a=http://a/"},
     {}},
    {"two same-titled source folders: the second merges into the first one moved in",
     {"x=http://x/"},
     {"+A", "  a=http://a/", "+A", "  b=http://b/", "  a2=http://A/", "  +Sub"},
     {"x=http://x/", "+A", "  a=http://a/", "  +Sub", "  b=http://b/"},
     {"+A", "  a2=http://A/"}},
    {"the first of two same-titled target folders takes the merge",
     {"+A", "  a=http://a/", "+A"},
     {"+A", "  b=http://b/"},
     {"+A", "  a=http://a/", "  b=http://b/", "+A"},
     {"+A"}},
    {"duplicates within the source both move; folders before bookmarks",
     {"t=http://t/"},
     {"d1=http://d/", "+G", "d2=http://d/", "t2=http://T/"},
     {"t=http://t/", "+G", "d1=http://d/", "d2=http://d/"},
     {"t2=http://T/"}},
    {"aliases and separators stay behind",
     {},
     {"-", "@b1", "+F", "  -", "  f=http://f/"},
     {"+F", "  -", "  f=http://f/"},
     {"-", "@b1"}},
};

// Each case starts from fresh builders; SCOPED_TRACE names the case in any failure from the loop.
TEST(Merge, MovesWhatTheTargetLacks) {
  for (const MergeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TXbelBuilder target, source;
    Build(target.Root(), c.target);
    Build(source.Root(), c.source);
    MergeDocument(target.Root(), source.Root());
    EXPECT_EQ(Flatten(target.Root()), c.merged);
    EXPECT_EQ(Flatten(source.Root()), c.left);
    // What moved over keeps its whole subtree and saves as a sound document.
    EXPECT_NO_THROW(TXbelDocument::Parse(target.Document().SaveText(XbelSaveMode::Ordinary), "merged"));
  }
}

TEST(Merge, WithinOneDocument) {
  TXbelBuilder builder;
  Build(builder.Root(), {"+Old", "  +Sub", "    s=http://s/", "  o=http://o/", "+New", "  +Sub", "    n=http://n/",
                         "  o=http://O/", "  p=http://p/"});
  // These handles are used again after the merge, so they must stay valid while children move
  // around them.
  TXMLFolderType oldFolder = builder.Root().Folder()[0], newFolder = builder.Root().Folder()[1];
  MergeFolder(oldFolder, newFolder);
  EXPECT_EQ(Flatten(builder.Root()), (Lines{"+Old", "  +Sub", "    s=http://s/", "    n=http://n/", "  o=http://o/",
                                            "  p=http://p/", "+New", "  +Sub", "  o=http://O/"}));
  // This snapshot shows that the throwing calls below leave the tree unchanged.
  const Lines before = Flatten(builder.Root());
  // Merging a folder with one nested inside it, in either direction, throws AppError.
  EXPECT_THROW(MergeFolder(oldFolder, oldFolder.Folder()[0]), AppError);
  EXPECT_THROW(MergeFolder(oldFolder.Folder()[0], oldFolder), AppError);
  // Merging a folder into itself changes nothing and does not throw.
  MergeFolder(oldFolder, oldFolder);
  EXPECT_EQ(Flatten(builder.Root()), before);
}

// Files of other programs carry elements and attributes of their own
// vocabularies, declared on the root (GLib, KDE) or on any element around them.
// Whatever moves keeps the namespace of each of its names, and the target stays
// namespace-well-formed: prefixes the target lacks are declared on its root,
// unless something there binds them otherwise; then on the item that moved.
struct NamespaceCase {
  // One namespace scenario; fields with the expected outcome are read from the re-parsed, saved
  // target.
  const char* name;
  std::string target, source;  // documents, or the name of a fixture in tests/data/xbel
  Lines declarations;          // every declaration in the target afterwards: "where xmlns:p=uri"
  Lines faults;                // what a namespace-aware reader still finds (what the source brought)
};

// Empty text gives a fresh document, text starting with '<' is parsed, and anything else is a
// fixture name under xbel/.
std::unique_ptr<TXbelDocument> DocumentOf(const std::string& textOrFixture) {
  if (textOrFixture.empty()) return std::make_unique<TXbelDocument>();
  if (textOrFixture[0] == '<') return TXbelDocument::Parse(textOrFixture, "case");
  return TXbelDocument::Load(test::FixturePath("xbel/" + textOrFixture));
}

// "xbel" for the root, "+Title" for a folder, the address for a bookmark.
std::string Where(pugi::xml_node e) {
  // This labels an element for the expected lines; other elements fall back to their own name,
  // such as "metadata".
  if (IsXbelRootNode(e)) return "xbel";
  if (IsFolderNode(e)) return "+" + std::string(TXMLFolderType(e).Title());
  if (IsBookmarkNode(e)) return std::string(TXMLBookmarkType(e).Href());
  return e.name();
}

// Pre-order walk with an explicit stack. Children are pushed last to first so they pop in document
// order, and the output follows the document from the top down.
Lines Declarations(pugi::xml_node top) {
  Lines out;
  std::vector<pugi::xml_node> pending{top};
  while (!pending.empty()) {
    const pugi::xml_node e = pending.back();
    pending.pop_back();
    // Only attributes that test::IsDeclaration accepts are listed, each as "where name=value".
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
      if (test::IsDeclaration(a.name())) out.push_back(Where(e) + " " + a.name() + "=" + a.value());
    for (pugi::xml_node c = e.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) pending.push_back(c);
  }
  return out;
}

// The expanded names of every bookmark (by address) and of every folder's own
// element (by title) under `top`.
std::map<std::string, std::vector<std::string>> NamesOfItems(pugi::xml_node top) {
  // Walks only through folders; a bookmark's own children are covered by its expanded names, not
  // visited as items.
  std::map<std::string, std::vector<std::string>> names;
  std::vector<pugi::xml_node> pending{top};
  while (!pending.empty()) {
    const pugi::xml_node e = pending.back();
    pending.pop_back();
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
      // emplace keeps the first entry when two items share an address or a title.
      if (IsBookmarkNode(c)) names.emplace(Where(c), test::ExpandedNames(c));
      if (IsFolderNode(c)) {
        // The false argument, per the comment above, restricts a folder to its own element, since
        // its children are listed under their own keys.
        names.emplace(Where(c), test::ExpandedNames(c, false));
        pending.push_back(c);
      }
    }
  }
  return names;
}

const std::string kFreedesktop = "http://www.freedesktop.org/standards/desktop-bookmarks";
const std::string kSharedMime = "http://www.freedesktop.org/standards/shared-mime-info";

// Expected outcomes. A prefix missing from the target goes on its root. If the root or an
// enclosing target folder binds it otherwise, it goes on the moved item. A declaration already
// inside the moved subtree travels with it. A source default namespace stays on the item; under a
// target default, the item gets xmlns="" and stays in no namespace. An undeclared source prefix
// remains a fault.
const NamespaceCase kNamespaceCases[] = {
    {"GLib's recent files into a new document",
     "",
     "glib_recent.xbel",
     {"xbel xmlns:mime=" + kSharedMime, "xbel xmlns:bookmark=" + kFreedesktop},
     {}},
    {"KDE's bookmarks into a document that has their toolbar folder",
     "<xbel version=\"1.0\"><folder><title>Bookmark Toolbar</title><bookmark href=\"https://kde.org/\"/></folder>"
     "</xbel>",
     "kde_bookmarks.xbel",
     {"xbel xmlns:kdepriv=http://www.kde.org/kdepriv", "xbel xmlns:bookmark=" + kFreedesktop,
      "xbel xmlns:mime=" + kSharedMime},
     {}},
    {"a prefix the target's root binds otherwise is declared on the item",
     "<xbel xmlns:b=\"urn:other\"><bookmark href=\"http://t/\"><b:x/></bookmark></xbel>",
     "<xbel xmlns:b=\"urn:b\"><bookmark href=\"http://s/\"><info><metadata owner=\"o\"><b:icon/></metadata></info>"
     "</bookmark></xbel>",
     {"xbel xmlns:b=urn:other", "http://s/ xmlns:b=urn:b"},
     {}},
    {"a prefix a target folder binds otherwise is declared on the item",
     "<xbel><folder xmlns:b=\"urn:other\"><title>F</title></folder></xbel>",
     "<xbel xmlns:b=\"urn:b\"><folder><title>F</title><bookmark href=\"http://s/\"><b:x/></bookmark></folder></xbel>",
     {"+F xmlns:b=urn:other", "http://s/ xmlns:b=urn:b"},
     {}},
    {"declared on a folder that merges and stays behind",
     "<xbel><folder><title>F</title></folder></xbel>",
     "<xbel><folder xmlns:b=\"urn:b\"><title>F</title><bookmark href=\"http://s/\" b:mark=\"1\"/></folder></xbel>",
     {"xbel xmlns:b=urn:b"},
     {}},
    {"declared inside what moves: nothing to add",
     "<xbel/>",
     "<xbel><bookmark href=\"http://s/\"><info><metadata owner=\"o\" xmlns:b=\"urn:b\"><b:icon/></metadata></info>"
     "</bookmark></xbel>",
     {"metadata xmlns:b=urn:b"},
     {}},
    {"the target already declares the same namespace",
     "<xbel xmlns:b=\"urn:b\"/>",
     "<xbel xmlns:b=\"urn:b\"><bookmark href=\"http://s/\"><b:x/></bookmark><bookmark href=\"http://t/\"><b:y/>"
     "</bookmark></xbel>",
     {"xbel xmlns:b=urn:b"},
     {}},
    {"a moved folder and its attributes",
     "<xbel/>",
     "<xbel xmlns:b=\"urn:b\" xmlns:c=\"urn:c\"><folder b:f=\"1\"><title>New</title><bookmark href=\"http://s/\">"
     "<c:x/></bookmark></folder></xbel>",
     {"xbel xmlns:b=urn:b", "xbel xmlns:c=urn:c"},
     {}},
    {"a default namespace of the source stays with the items",
     "<xbel><folder><title>F</title></folder></xbel>",
     "<xbel><folder xmlns=\"urn:d\"><title>F</title><bookmark href=\"http://s/\"><title>S</title></bookmark>"
     "</folder></xbel>",
     {"http://s/ xmlns=urn:d"},
     {}},
    {"the target's default namespace does not take the items over",
     "<xbel xmlns=\"urn:t\"/>",
     "<xbel><bookmark href=\"http://s/\"><title>S</title></bookmark></xbel>",
     {"xbel xmlns=urn:t", "http://s/ xmlns="},
     {}},
    {"the xml prefix needs no declaration",
     "<xbel/>",
     "<xbel><bookmark href=\"http://s/\" xml:lang=\"en\"><title xml:space=\"preserve\"> S </title></bookmark></xbel>",
     {},
     {}},
    {"a prefix the source never declared stays as it was",
     "<xbel/>",
     "<xbel><bookmark href=\"http://s/\"><u:x/></bookmark></xbel>",
     {},
     {"Namespace prefix u on x is not defined"}},
};

// Names are recorded before the merge, then checked on the saved and re-parsed text, so the checks
// cover what a reader of the file would see.
TEST(Merge, ItemsKeepTheirNamespaces) {
  for (const NamespaceCase& c : kNamespaceCases) {
    SCOPED_TRACE(c.name);
    auto target = DocumentOf(c.target);
    auto source = DocumentOf(c.source);
    const auto sourceNames = NamesOfItems(source->Root().Node());
    const auto targetNames = NamesOfItems(target->Root().Node());
    MergeDocument(target->Root(), source->Root());

    const auto saved = TXbelDocument::Parse(target->SaveText(XbelSaveMode::Ordinary), "merged");
    const pugi::xml_node root = saved->Root().Node();
    EXPECT_EQ(test::NamespaceFaults(root), c.faults);
    EXPECT_EQ(Declarations(root), c.declarations);
    // Items the target had keep their names; the others have the source's.
    for (const auto& [where, names] : NamesOfItems(root)) {
      SCOPED_TRACE(where);
      const auto before = targetNames.find(where);
      // at() throws if an item in the result came from neither document, which fails the test.
      EXPECT_EQ(names, before != targetNames.end() ? before->second : sourceNames.at(where));
    }
  }
}

// New carries the b declaration; its bookmark n moves into Old while the declaration stays on New,
// so b must be declared again on the root. Sub moves whole because Old has no Sub.
TEST(Merge, WithinOneDocumentItemsLeavingADeclarationKeepTheirNamespaces) {
  auto doc = TXbelDocument::Parse(
      "<xbel><folder><title>Old</title></folder><folder xmlns:b=\"urn:b\"><title>New</title>"
      "<folder><title>Sub</title><bookmark href=\"http://s/\"/></folder>"
      "<bookmark href=\"http://n/\" b:mark=\"1\"><b:x/></bookmark></folder></xbel>",
      "case");
  const auto before = NamesOfItems(doc->Root().Node());
  MergeFolder(doc->Root().Folder()[0], doc->Root().Folder()[1]);
  EXPECT_EQ(doc->Root().Folder()[0].Bookmark().Count(), 1u);
  EXPECT_EQ(test::NamespaceFaults(doc->Root().Node()), Lines{});
  EXPECT_EQ(Declarations(doc->Root().Node()), (Lines{"xbel xmlns:b=urn:b", "+New xmlns:b=urn:b"}));
  for (const auto& [where, names] : NamesOfItems(doc->Root().Node())) EXPECT_EQ(names, before.at(where)) << where;
}

// A large merge in nested folders goes through whole; its speed is measured
// by the benchmarks, not here.
TEST(Merge, LargeNestedMerge) {
  // Each fill builds 100 folders with 10 subfolders each, 1100 folders, and gives every subfolder
  // count bookmarks numbered from first.
  TXbelBuilder target, source;
  auto fill = [](TXMLContainerType root, int first, int count) {
    for (int f = 0; f < 100; ++f) {
      TXMLFolderType folder = TXbelBuilder::AppendFolder(root);
      folder.SetTitle("folder " + std::to_string(f));
      for (int s = 0; s < 10; ++s) {
        TXMLFolderType sub = TXbelBuilder::AppendFolder(folder);
        sub.SetTitle("sub " + std::to_string(s));
        for (int i = first; i < first + count; ++i) {
          TXMLBookmarkType b = TXbelBuilder::AppendBookmark(sub);
          b.SetHref("http://example.com/" + std::to_string(f) + "/" + std::to_string(s) + "/" + std::to_string(i));
        }
      }
    }
  };
  // Target addresses 0..99 and source addresses 50..149 overlap on 50..99. Those 50 stay in the
  // source and 100..149 move, so each subfolder ends with 150: 1100 folders plus 150 000 bookmarks
  // in the target, and 1100 plus 50 000 left in the source.
  fill(target.Root(), 0, 100);   // 100 000 bookmarks
  fill(source.Root(), 50, 100);  // half of them known, half new
  MergeDocument(target.Root(), source.Root());
  EXPECT_EQ(TXbelBuilder::CountItems(target.Root()), 1100 + 150000);
  EXPECT_EQ(TXbelBuilder::CountItems(source.Root()), 1100 + 50000);
  const TXMLFolderType lastSub = target.Root().Folder()[99].Folder()[9];
  EXPECT_EQ(lastSub.Bookmark().Count(), 150u);
  // New bookmarks are appended after the existing ones, so the last is the source's 149.
  EXPECT_EQ(lastSub.Bookmark()[149].Href(), "http://example.com/99/9/149");
}

}  // namespace
}  // namespace tessellink
