/*
 * Exercises TXbelBuilder on documents it adopts, loads or attaches: counting and walking the
 * bookmark tree, building TBmkRec records from bookmarks and back, reading and writing metadata,
 * creating, pasting and removing items, and saving visit counts. Most tests parse kTree or a short
 * inline document through Doc, act on the builder's Root, then inspect elements or records. The
 * walk tests set OnBookmark, OnFolderEntered and OnFolderLeft before Walk, and a void pointer
 * context passed by reference carries state from one handler call to the next. Tests that touch
 * files copy fixtures into a TempDir and reload what was saved.
 */
#include "store/xbel_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/clock.h"
#include "store/date_text.h"
#include "store/namespace_check.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Parses the XML in memory under the name test; no file is read.
std::unique_ptr<TXbelDocument> Doc(std::string_view xml) { return TXbelDocument::Parse(xml, "test"); }

// Bookmarks a, b at the top; folder F with c, d, e and subfolder G (with g).
constexpr std::string_view kTree =
    "<xbel><bookmark href='http://a.example'><title>a</title></bookmark>"
    "<bookmark href='http://b.example'><title>b</title></bookmark>"
    "<folder><title>F</title><bookmark href='http://c.example'><title>c</title></bookmark>"
    "<bookmark href='http://d.example'/><bookmark href='http://e.example'/>"
    "<folder><title>G</title><bookmark href='http://G.EXAMPLE'><title>g</title></bookmark></folder>"
    "<alias ref='x'/><separator/></folder></xbel>";

TEST(XbelBuilder, FavoritesPathStartsAtTheUsersFavorites) {
  const char* saved = std::getenv("HOME");
  const std::string home = saved ? saved : "";
  // Each TXbelBuilder() reads HOME as it is when built, so the two builders here see different
  // values.
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(TXbelBuilder().FavoritesPath, fs::path("/home/someone/Favorites"));
  unsetenv("HOME");
  // With HOME unset the path is empty rather than a relative Favorites.
  EXPECT_EQ(TXbelBuilder().FavoritesPath, fs::path());
  if (saved) setenv("HOME", home.c_str(), 1);
}

TEST(XbelBuilder, CountsBookmarksAndFoldersAtAllDepths) {
  TXbelBuilder b;
  b.AdoptDocument(Doc("<xbel><bookmark/><bookmark/><folder><bookmark/><bookmark/><bookmark/><folder/>"
                      "<alias/><separator/></folder></xbel>"));
  // Two top bookmarks, one folder, three bookmarks in it and one subfolder make 7; alias and
  // separator are not counted.
  EXPECT_EQ(TXbelBuilder::CountItems(b.Root()), 7);
  b.AdoptDocument(Doc(kTree));
  EXPECT_EQ(TXbelBuilder::CountItems(b.Root()), 8);
}

TEST(XbelBuilder, WalkVisitsInDocumentOrderWithTheHandlersThatAreSet) {
  TXbelBuilder b;
  b.AdoptDocument(Doc(kTree));
  std::vector<std::string> seen;
  b.OnFolderLeft = [&](TXMLFolderType f, void*&) { seen.push_back("left " + std::string(f.Title())); };
  void* ctx = nullptr;
  b.Walk(b.Root(), ctx);
  EXPECT_EQ(seen, (std::vector<std::string>{"left G", "left F"}));  // post-order

  seen.clear();
  b.OnBookmark = [&](TXMLBookmarkType bm, void*& c) {
    seen.push_back(std::string(bm.Href()) + " in " + static_cast<const char*>(c));
  };
  static const char kInside[] = "inside";
  // Entering F sets the shared context to inside; since it is passed by reference, every later
  // bookmark, G's included, sees it.
  b.OnFolderEntered = [&](TXMLFolderType, void*& c) { c = const_cast<char*>(kInside); };
  b.OnFolderLeft = nullptr;
  static const char kTop[] = "top";
  ctx = const_cast<char*>(kTop);
  b.Walk(b.Root(), ctx);
  // The handler replaced the context for the rest of the walk.
  EXPECT_EQ(seen, (std::vector<std::string>{"http://a.example in top", "http://b.example in top",
                                            "http://c.example in inside", "http://d.example in inside",
                                            "http://e.example in inside", "http://G.EXAMPLE in inside"}));
  // With a folder context the folder handler gets that one instead.
  seen.clear();
  static const char kFolderCtx[] = "folder";
  void* folderCtx = const_cast<char*>(kFolderCtx);
  ctx = const_cast<char*>(kTop);
  b.OnFolderEntered = [&](TXMLFolderType, void*& c) { seen.push_back(static_cast<const char*>(c)); };
  b.OnBookmark = nullptr;
  // Passing folderCtx makes OnFolderEntered receive it, for both F and G, in place of ctx.
  b.Walk(b.Root(), ctx, &folderCtx);
  EXPECT_EQ(seen, (std::vector<std::string>{"folder", "folder"}));
}

TEST(XbelBuilder, RecordsCarryEveryFieldWithEntitiesResolved) {
  TXbelBuilder b;
  b.LoadDocument(test::FixturePath("xbel/sample.xbel"));
  TBmkRecList records;
  // Each record takes title, link, tags, description, dates and visit count from its bookmark,
  // with XML entities already resolved.
  b.BuildRecords(records);
  ASSERT_EQ(records.size(), 4u);
  TBmkRec& r = *records[0];
  EXPECT_EQ(r.Title(), "Tom & Jerry «café»");
  EXPECT_EQ(r.Link(), "http://example.com/a?x=1&y=2");
  EXPECT_EQ(r.Tags(), "news sport [Hot]");
  EXPECT_EQ(r.Desc(), "first line\r\nsecond line\r\n");
  EXPECT_EQ(r.Added(), "2008-03-14T09:05:33Z");
  EXPECT_EQ(r.Modified(), "2008-03-14T09:05:33Z");
  EXPECT_EQ(r.LastVisit(), "2008-03-15T10:00:00Z");
  EXPECT_EQ(r.VisitCount, 3);
  EXPECT_EQ(records[1]->Tags(), "reference \"free knowledge\"");  // owner in other letter case
  EXPECT_EQ(records[2]->VisitCount, 0);                          // "many" is not a count
  EXPECT_EQ(records[3]->Tags(), "");                             // no info at all
  // FindRecord returns the record holding a bookmark, and nullptr for a default-made bookmark no
  // record holds.
  EXPECT_EQ(TXbelBuilder::FindRecord(records, records[2]->Bookmark), records[2]);
  EXPECT_EQ(TXbelBuilder::FindRecord(records, TXMLBookmarkType()), nullptr);

  r.Bookmark.SetTitle("Renamed");
  // FillRecord rereads the bookmark, so the new title shows while the tags stay as stored.
  TXbelBuilder::FillRecord(r.Bookmark, *records[0]);
  EXPECT_EQ(records[0]->Title(), "Renamed");
  EXPECT_EQ(records[0]->Tags(), "news sport [Hot]");
}

TEST(XbelBuilder, MetadataReadsAnyCaseButWritesTheExactOwner) {
  TXbelBuilder b;
  b.AdoptDocument(Doc("<xbel><bookmark><info><metadata owner='N-VISIT'>4</metadata></info></bookmark></xbel>"));
  TXMLBookmarkType bm = b.Root().Bookmark()[0];
  // The owner is matched ignoring letter case, so N-VISIT is read for VisitCountOwner.
  EXPECT_EQ(TXbelBuilder::GetMetadata(bm, VisitCountOwner), "4");
  // Writing does not reuse the N-VISIT entry: a second item with the exact owner n-visit is
  // appended and 4 stays.
  TXbelBuilder::SetMetadata(bm, VisitCountOwner, "5");
  EXPECT_EQ(bm.Info().Count(), 2u);
  EXPECT_EQ(bm.Info().Item(0).Value(), "4");
  EXPECT_EQ(bm.Info().Item(1).Owner(), "n-visit");
  EXPECT_EQ(bm.Info().Item(1).Value(), "5");
  TXbelBuilder::SetMetadata(bm, VisitCountOwner, "6");  // every exact owner changes, none is added
  EXPECT_EQ(bm.Info().Count(), 2u);
  EXPECT_EQ(bm.Info().Item(1).Value(), "6");

  TXMLBookmarkType bare = TXbelBuilder::AppendBookmark(b.Root());
  // A bookmark without info reads empty; SetMetadata creates what it needs to store the value.
  EXPECT_EQ(TXbelBuilder::GetMetadata(bare, TagsOwnerUri), "");
  TXbelBuilder::SetMetadata(bare, TagsOwnerUri, "a b");
  EXPECT_EQ(TXbelBuilder::GetMetadata(bare, TagsOwnerUri), "a b");
}

TEST(XbelBuilder, FolderPathsUseBackslashes) {
  TXbelBuilder b;
  b.AdoptDocument(Doc(kTree));
  TXMLFolderType f = b.Root().Folder()[0];
  TXMLFolderType g = f.Folder()[0];
  // A top-level bookmark gives a lone backslash; each enclosing folder adds its title and a
  // backslash.
  EXPECT_EQ(TXbelBuilder::FolderPathOf(b.Root().Bookmark()[0]), "\\");
  EXPECT_EQ(TXbelBuilder::FolderPathOf(f.Bookmark()[0]), "F\\");
  EXPECT_EQ(TXbelBuilder::FolderPathOf(g.Bookmark()[0]), "F\\G\\");
  // For a folder the path is that of its parent, without its own title.
  EXPECT_EQ(TXbelBuilder::FolderPathOf(g), "F\\");
}

TEST(XbelBuilder, IsUrlLooksForASchemeAnywhereAndAFullStop) {
  struct {
    const char* text;
    bool url;
  } cases[] = {{"http://example.com", true}, {"www.example", true},        {"see http://x.org", true},
               {"HTTPS://A.B", true},        {"http://localhost", false}, {"example.com", false},
               {"mailto:a@b.c", true},       {"file:///tmp/a.txt", true}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(TXbelBuilder::IsUrl(c.text), c.url) << c.text;
}

TEST(XbelBuilder, AppendsAndRemovesItems) {
  TXbelBuilder b;
  b.AdoptDocument(Doc("<xbel><folder><title>F</title></folder><separator/></xbel>"));
  // A new folder is titled New folder and goes after the separator, the root's last child.
  TXMLFolderType added = TXbelBuilder::AppendFolder(b.Root());
  EXPECT_EQ(added.Title(), "New folder");
  TXMLBookmarkType bm = TXbelBuilder::AppendBookmark(added);
  bm.SetHref("http://x.example");
  // New children go after every existing child, of any kind.
  EXPECT_EQ(std::string(b.Root().Node().last_child().name()), "folder");
  EXPECT_EQ(b.Root().Node().last_child(), added.Node());
  TXbelBuilder::RenameFolder(added, "  Renamed  ");
  EXPECT_EQ(added.Title(), "Renamed");
  // Removing the folder removes its bookmark too, leaving only F.
  TXbelBuilder::RemoveNode(added);
  EXPECT_EQ(TXbelBuilder::CountItems(b.Root()), 1);
}

TEST(XbelBuilder, PasteCopiesWithRecordsAndMovesToTheEnd) {
  TXbelBuilder b;
  b.AdoptDocument(Doc(kTree));
  TBmkRecList records;
  b.BuildRecords(records);
  TXMLFolderType f = b.Root().Folder()[0];

  std::vector<TXMLBookmarkType> list{b.Root().Bookmark()[0], b.Root().Bookmark()[1]};
  // Copying leaves the originals, empties the input list and appends one record per copy: 6
  // records become 8, b last, with path F\.
  b.PasteBookmarks(list, f, PasteMode::Copy, records);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(records.size(), 8u);
  EXPECT_EQ(records[7]->Title(), "b");
  EXPECT_EQ(TXbelBuilder::FolderPathOf(records[7]->Bookmark), "F\\");
  EXPECT_EQ(b.Root().Bookmark().Count(), 2u);

  // Moving bookmarks into their own folder puts each of them at its end.
  std::vector<TXMLBookmarkType> own{f.Bookmark()[0], f.Bookmark()[1]};
  // A move within one document adds no record; f goes from c, d, e, a, b to e, a, b, c, d.
  b.PasteBookmarks(own, f, PasteMode::Move, records);
  std::vector<std::string> order;
  f.Bookmark().ForEach([&](TXMLBookmarkType x) { order.emplace_back(x.Href()); });
  EXPECT_EQ(order, (std::vector<std::string>{"http://e.example", "http://a.example", "http://b.example",
                                             "http://c.example", "http://d.example"}));
  EXPECT_EQ(records.size(), 8u);
}

// A bookmark whose `bookmark:icon` relies on a declaration of the folder it
// leaves keeps that namespace wherever it is pasted, in its document or another.
TEST(XbelBuilder, PastedBookmarksKeepTheirNamespaces) {
  constexpr std::string_view kKde =
      "<xbel><folder xmlns:bookmark='urn:fd'><title>KDE</title><bookmark href='http://k/'><info>"
      "<metadata owner='http://freedesktop.org'><bookmark:icon name='www'/></metadata></info></bookmark></folder>"
      "<folder><title>Other</title></folder></xbel>";
  for (PasteMode mode : {PasteMode::Copy, PasteMode::Move}) {
    for (bool sameDocument : {true, false}) {
      SCOPED_TRACE(std::string(mode == PasteMode::Copy ? "copy" : "move") + (sameDocument ? " here" : " elsewhere"));
      TXbelBuilder from, elsewhere;
      from.AdoptDocument(Doc(kKde));
      TXbelBuilder& to = sameDocument ? from : elsewhere;
      const TXMLBookmarkType original = from.Root().Folder()[0].Bookmark()[0];
      const std::vector<std::string> names = test::ExpandedNames(original.Node());
      TBmkRecList records;
      to.BuildRecords(records);
      const std::size_t recordsBefore = records.size();
      // The target is the second folder of the same document, or the root of a separate builder's
      // document.
      TXMLContainerType target = sameDocument ? TXMLContainerType(from.Root().Folder()[1]) : to.Root();
      std::vector<TXMLBookmarkType> list{original};
      to.PasteBookmarks(list, target, mode, records);

      ASSERT_EQ(target.Bookmark().Count(), 1u);
      const TXMLBookmarkType pasted = target.Bookmark()[0];
      // The pasted element must give the same ExpandedNames as the original and leave no
      // NamespaceFaults in the target document.
      EXPECT_EQ(test::ExpandedNames(pasted.Node()), names);
      EXPECT_EQ(test::NamespaceFaults(to.Root().Node()), std::vector<std::string>{});
      EXPECT_EQ(from.Root().Folder()[0].Bookmark().Count(), mode == PasteMode::Copy ? 1u : 0u);
      // Every bookmark of the target has its record, once.
      const bool newElement = mode == PasteMode::Copy || !sameDocument;
      // A move inside one document keeps the element whose record exists, so nothing is added; a
      // copy or a move across documents adds one record, placed last.
      EXPECT_EQ(records.size(), recordsBefore + (newElement ? 1 : 0));
      if (newElement) {
        EXPECT_EQ(records[records.size() - 1]->Bookmark, pasted);
      }
    }
  }
}

// Elements the program creates go where XBEL puts them: title, info and desc
// first, in that order, then the items; what a loaded file holds stays where
// the file has it.
TEST(XbelBuilder, CreatedChildrenFollowTheXbelOrder) {
  // Joins the names of n's element children with blanks, skipping text and other nodes.
  auto names = [](pugi::xml_node n) {
    std::string out;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) out += std::string(out.empty() ? "" : " ") + c.name();
    return out;
  };
  struct Case {
    const char* name;
    const char* document;
    void (*change)(TXMLContainerType root);
    const char* children;  // of the root's first bookmark or folder
  };
  const Case cases[] = {
      {"a new bookmark filled as the editor fills it", "<xbel/>",
       [](TXMLContainerType root) {
         // Fields are set out of XBEL order, yet the children come out title, info, desc, with
         // both metadata values in one info.
         TXMLBookmarkType b = TXbelBuilder::AppendBookmark(root);
         b.SetHref("http://a/");
         b.SetDesc("d");
         TXbelBuilder::SetMetadata(b, TagsOwnerUri, "t");
         b.SetTitle("a");
         TXbelBuilder::SetMetadata(b, VisitCountOwner, "1");
       },
       "title info desc"},
      {"a folder's desc and info go before its items", "<xbel/>",
       [](TXMLContainerType root) {
         TXMLFolderType f = TXbelBuilder::AppendFolder(root);
         TXbelBuilder::AppendBookmark(f);
         TXbelBuilder::AppendFolder(f);
         f.SetDesc("d");
         f.EnsureInfo();
       },
       "title info desc bookmark folder"},
      {"a title given to a loaded folder goes before its items", "<xbel><folder><bookmark/><desc/></folder></xbel>",
       [](TXMLContainerType root) { TXbelBuilder::RenameFolder(root.Folder()[0], "F"); },
       "title bookmark desc"},
      {"a loaded bookmark keeps its own order",
       "<xbel><bookmark><desc/><x:y xmlns:x='urn:x'/><title/></bookmark></xbel>",
       [](TXMLContainerType root) { TXbelBuilder::SetMetadata(root.Bookmark()[0], TagsOwnerUri, "t"); },
       "info desc x:y title"},
      {"an unknown element stays before what is added after it",
       "<xbel><bookmark><title/><x:y xmlns:x='urn:x'/></bookmark></xbel>",
       [](TXMLContainerType root) { root.Bookmark()[0].SetDesc("d"); },
       "title x:y desc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXbelBuilder b;
    b.AdoptDocument(Doc(c.document));
    c.change(b.Root());
    // Picks the root's first bookmark or folder, whatever other children come before it.
    const pugi::xml_node first = b.Root().Node().find_child(
        [](pugi::xml_node n) { return IsBookmarkNode(n) || IsFolderNode(n); });
    EXPECT_EQ(names(first), c.children);
  }
}

TEST(XbelBuilder, RemovesOnlyBrokenBookmarksWithChildren) {
  TXbelBuilder b;
  b.AdoptDocument(Doc("<xbel><bookmark href='href'><title>broken</title></bookmark><bookmark href='href'/>"
                      "<folder><bookmark href='href'><desc/></bookmark><bookmark href='HREF'><title/></bookmark>"
                      "</folder></xbel>"));
  std::vector<TXMLBookmarkType> removed;
  // The two bookmarks with href exactly href and a child element go; the childless one and the
  // HREF one stay, leaving 3 items.
  b.RemoveBrokenBookmarks(removed);
  EXPECT_EQ(removed.size(), 2u);
  EXPECT_EQ(TXbelBuilder::CountItems(b.Root()), 3);
}

TEST(XbelBuilder, CollectsAllOrOnlyUnsharedBookmarks) {
  TXbelBuilder b;
  b.LoadDocument(test::FixturePath("xbel/sample.xbel"));
  std::vector<TXMLBookmarkType> all, unshared;
  b.CollectBookmarks(b.Root(), all, CollectMode::All);
  // UnsharedOnly leaves out one of the fixture's four bookmarks.
  b.CollectBookmarks(b.Root(), unshared, CollectMode::UnsharedOnly);
  EXPECT_EQ(all.size(), 4u);
  EXPECT_EQ(unshared.size(), 3u);
  EXPECT_FALSE(b.OnBookmark);  // handlers are cleared after the walk
}

TEST(XbelBuilder, IndexFindsTheFirstAddressIgnoringCase) {
  TXbelBuilder b;
  b.AdoptDocument(Doc("<xbel><bookmark href='http://Dup.example'/><folder><bookmark href='http://dup.EXAMPLE'/>"
                      "</folder><bookmark href='http://café.example/É'/></xbel>"));
  TAddressIndex index;
  // Every bookmark gets an entry, duplicates included, so the size is 3.
  b.IndexByAddress(index);
  EXPECT_EQ(index.size(), 3u);
  // Lookups ignore letter case, non-ASCII letters included, and a duplicated address yields the
  // first bookmark in document order.
  EXPECT_EQ(index.IndexOf("HTTP://DUP.EXAMPLE"), 0);
  EXPECT_EQ(index.Find("http://dup.example")->Bookmark, b.Root().Bookmark()[0]);
  EXPECT_EQ(index.IndexOf("http://CAFÉ.example/é"), 2);
  EXPECT_EQ(index.Find("http://other"), nullptr);
}

TEST(XbelBuilder, MailListingHasTheLinesOfEveryBookmark) {
  TXbelBuilder b;
  b.AdoptDocument(Doc("<xbel><bookmark href='http://a'><title>A</title><desc>note</desc></bookmark>"
                      "<folder><bookmark href='http://b'><title>B</title></bookmark></folder></xbel>"));
  // Each line ends in %0a and CRLF; a Desc: line appears only with a description, and an empty
  // line follows every bookmark, nested ones too.
  EXPECT_EQ(b.MailListing(b.Root()),
            "A%0a\r\nhttp://a%0a\r\nDesc:note%0a\r\n%0a\r\nB%0a\r\nhttp://b%0a\r\n%0a\r\n");
}

TEST(XbelBuilder, RecordVisitCountsAndSavesAtOnce) {
  TempDir dir;
  const fs::path file = test::CopyFixture("xbel/sample.xbel", dir.path());
  const TDateTime when = EncodeDateTime({2024, 2, 29, 23, 59, 58, 0});
  TFixedClock clock(when, when - 1.0 / 24);
  // The clock is swapped in before loading and reset right after RecordVisit, so no other test
  // sees it.
  SetClockForTesting(&clock);
  TXbelBuilder b;
  b.LoadDocument(file);
  TBmkRecList records;
  b.BuildRecords(records);
  b.RecordVisit(*records[2], file);  // its "n-visit" was not a number
  SetClockForTesting(nullptr);
  // The count restarts at 1 from a value that was not a number, and the visit time is written in
  // UTC with a Z.
  EXPECT_EQ(records[2]->VisitCount, 1);
  EXPECT_EQ(records[2]->LastVisit(), "2024-02-29T23:59:58Z");

  TXbelBuilder reread;
  // A fresh load shows RecordVisit wrote the file itself, with no SaveDocument call.
  reread.LoadDocument(file);
  TBmkRecList again;
  reread.BuildRecords(again);
  EXPECT_EQ(again[2]->VisitCount, 1);
  EXPECT_EQ(again[2]->LastVisit(), "2024-02-29T23:59:58Z");
}

TEST(XbelBuilder, AttachedDocumentIsSharedNotOwned) {
  TXbelDocument doc;
  {
    TXbelBuilder b;
    // The builder edits doc in place; destroying it at the end of this block leaves doc and the
    // new bookmark intact.
    b.AttachDocument(doc);
    TXbelBuilder::AppendBookmark(b.Root()).SetHref("x");
  }
  EXPECT_EQ(doc.Root().Bookmark()[0].Href(), "x");
}

}  // namespace
}  // namespace tessellink
