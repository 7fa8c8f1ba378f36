// Firefox places databases: conversion into a document, finding and copying them.
#include "interchange/places_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

#include "app/run_log.h"
#include "common/comma_text.h"
#include "common/errors.h"
#include "interchange/folder_tags.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// Firefox's two tables with only the columns the conversion reads.
constexpr const char* kSchema =
    "create table moz_places(id integer primary key, url text, visit_count integer);"
    "create table moz_bookmarks(id integer primary key, type integer, parent integer, title text, fk integer,"
    " dateAdded integer, lastModified integer);";

// Holds one open SQLite connection for building fixtures and closes it when destroyed, so a file
// written through MakePlaces is closed again before the converter opens it.
class TDatabase {
 public:
  explicit TDatabase(const fs::path& file) {
    // With SQLite's default open flags a missing file is created, which is how each fixture
    // database comes into being.
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
  }
  ~TDatabase() { sqlite3_close(db_); }
  // Runs one or more semicolon-separated statements in one call, so a whole schema or a long
  // insert list goes through at once; any failure throws with the SQLite message and the failing
  // SQL.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // SQLite may leave the error pointer null, hence the "?" fallback; the text is copied into
      // `message` before sqlite3_free releases it.
      const std::string message = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(message + " in " + sql);
    }
  }

 private:
  sqlite3* db_ = nullptr;
};

// Builds a places database at `file` from a schema (the two-table kSchema unless one is given) and
// insert statements, and returns the path so the call can sit inside Convert; tests that need
// other columns or no primary key pass their own schema.
fs::path MakePlaces(const fs::path& file, const std::string& rows, const char* schema = kSchema) {
  // The connection lives only in this scope, so the database is closed before the path is
  // returned.
  TDatabase db(file);
  db.Exec(schema);
  db.Exec(rows);
  return file;
}

// One line per element, indented two blanks per level, with every metadata item.
void Dump(std::string& out, TXMLContainerType container, int depth) {
  // Walks children in document order, so each expected listing also checks the order in which the
  // converter placed items.
  for (pugi::xml_node child = container.Node().first_child(); child; child = child.next_sibling()) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    // Children that are neither folders nor bookmarks add nothing to the text, so any other
    // element kind the converter writes stays invisible here.
    if (IsFolderNode(child)) {
      out += indent + "F " + std::string(TXMLFolderType(child).Title());
      // Marks a folder element that carries any attribute at all, so an expectation fails if
      // attributes appear on folders.
      if (child.first_attribute()) out += " (attributes!)";
      out += "\n";
      // Recurses one level deeper for the folder's contents, adding two blanks of indent per
      // level.
      Dump(out, TXMLFolderType(child), depth + 1);
    } else if (IsBookmarkNode(child)) {
      // A bookmark line is "B", title, address, added and modified times joined by single blanks,
      // so an empty title shows as two blanks in a row.
      const TXMLBookmarkType b(child);
      out += indent + "B " + std::string(b.Title()) + " " + std::string(b.Href()) + " " + std::string(b.Added()) +
             " " + std::string(b.Modified());
      b.Info().ForEach([&](TXMLMetadataType m) {
        // The tag owner URI is shortened to "tags" to keep expectations readable; any other owner,
        // such as n-visit, is printed as stored, followed by its value, which may be empty.
        out += " [" + std::string(m.Owner() == TagsOwnerUri ? "tags" : m.Owner()) + "=" + std::string(m.Value()) + "]";
      });
      out += "\n";
    }
  }
}

// Starts at depth 0 on the given root and returns the whole listing.
std::string Dump(TXMLContainerType root) {
  std::string out;
  Dump(out, root, 0);
  return out;
}

// The gzip-compressed fixture inflated into `folder` under its name less ".gz".
fs::path InflateFixture(const std::string& relative, const fs::path& folder) {
  // FixturePath resolves `relative` inside the test data; the inflated copy goes into the caller's
  // folder.
  const fs::path source = test::FixturePath(relative);
  // gzopen in "rb" mode reads gzip data, and zlib also reads a file that is not compressed as it
  // is.
  gzFile in = gzopen(source.c_str(), "rb");
  if (!in) throw std::runtime_error("cannot open " + source.string());
  std::string bytes;
  // Reads in chunks of 1 << 16 bytes, appending only the n bytes each gzread returned.
  char buffer[1 << 16];
  int n;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  gzclose(in);
  // gzread returns 0 at the end of the data and -1 on a decompression error; the loop stops on
  // either, so the last n tells the two apart after the file is closed.
  if (n < 0) throw std::runtime_error("cannot inflate " + source.string());
  // stem() drops only the last extension, so "places.sqlite-wal.gz" becomes "places.sqlite-wal",
  // the name SQLite looks for beside the main file.
  const fs::path target = folder / source.stem();
  test::WriteFile(target, bytes);
  return target;
}

// Records what the converter reports through IProgress, so a test can check both the announced
// total and that the steps add up to it.
struct CountingProgress : IProgress {
  // Stays -1 when SetTotal is never called, which tells a missing total apart from a total of
  // zero.
  int64_t total = -1;
  int64_t done = 0;
  void SetTotal(int64_t t) override { total = t; }
  // Steps are summed, so one Advance of several steps counts in full.
  void Advance(int64_t steps) override { done += steps; }
};

// The saved document must load again, or the import would leave a file that cannot be opened.
void ExpectSavesAndLoads(const TFF3Converter& converter, const fs::path& folder) {
  // Saves into the test's own temporary folder under a fixed name, so a later call in the same
  // folder overwrites it.
  converter.Document().Save(folder / "check.xbel", XbelSaveMode::Ordinary);
  // Load is the real check: escaping, nesting depth and text lengths must all stay within what the
  // loader accepts.
  EXPECT_NO_THROW(TXbelDocument::Load(folder / "check.xbel"));
}

// Covers the plain two-table schema: root naming, time conversion, visit counts, empty and NULL
// titles, a separator row, orphans and the per-bookmark records.
TEST(PlacesConvert, MapsFoldersBookmarksDatesAndVisits) {
  test::TempDir dir;
  // Rows are not in id order, late sibling 12 is inserted after the bookmarks, and some parents
  // are missing (77, 99) or NULL; the expected listing puts those orphans at the top level after
  // the roots instead of dropping them.
  const fs::path file = MakePlaces(dir / "places.sqlite",
      "insert into moz_places values (1,'http://b/',3),(2,'http://zero/',0),(3,'http://null/',NULL),"
      " (4,'http://untitled/',9),(5,cast(x'687474703a2f2f78ff2f' as text),1);"
      "insert into moz_bookmarks values"
      " (1,2,0,'',NULL,1,1),(2,2,1,'menu',NULL,5,5),(3,2,1,'toolbar',NULL,5,5),"
      " (10,2,2,'A',NULL,5,5),(11,2,10,'B',NULL,5,5),"
      " (20,1,11,'in B',1,1217548800000000,1217548800999999),"
      " (21,1,2,'zero visits',2,1217548800999999,NULL),"
      " (22,1,3,'Ünïcødé ✓ 日本 & \"q\"',3,NULL,-1500000),"
      " (23,1,2,'',4,5,5),(24,1,2,NULL,4,5,5),(30,3,2,NULL,NULL,5,5),"
      " (25,1,99,'orphan',5,0,0),"
      " (12,2,2,'late sibling',NULL,5,5),(13,2,77,'no parent',NULL,5,5),(14,2,NULL,'null parent',NULL,5,5);");
  // Progress is set before Convert, which reports through it while reading the bookmark rows.
  CountingProgress progress;
  TFF3Converter converter;
  converter.SetProgress(&progress);
  // Times are stored in microseconds and reduced to whole seconds: 1217548800000000 and
  // 1217548800999999 give the same second, -1500000 gives -1 second because the division truncates
  // toward zero, and NULL gives 0.
  const TXMLXbelType root = converter.Convert(file);
  // The NULL visit count of place 3 is written as an empty n-visit value while 0 stays "0";
  // Convert hands back the root of the document the converter keeps, the one saved at the end.
  EXPECT_EQ(root, converter.Document().Root());
  // Without guids the roots are known by their titles under the untitled top folder.
  EXPECT_EQ(Dump(root),
            "F Bookmarks Menu\n"
            "  F A\n"
            "    F B\n"
            "      B in B http://b/ 2008-08-01T00:00:00Z 2008-08-01T00:00:00Z [n-visit=3]\n"
            "  F late sibling\n"
            "  B zero visits http://zero/ 2008-08-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=0]\n"
            "  B  http://untitled/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=9]\n"
            "  B  http://untitled/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=9]\n"
            "F Bookmarks Toolbar\n"
            "  B Ünïcødé ✓ 日本 & \"q\" http://null/ 1970-01-01T00:00:00Z 1969-12-31T23:59:59Z [n-visit=]\n"
            "F no parent\n"
            "F null parent\n"
            "B orphan http://x\xEF\xBF\xBD/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=1]\n");
  // The total counts every type 1 row, here ids 20 to 25; the type 3 row 30 neither counts nor
  // appears in the listing.
  EXPECT_EQ(progress.total, 6);
  EXPECT_EQ(progress.done, 6);
  EXPECT_EQ(converter.FolderRecords().size(), 8u);
  // One record per kept bookmark row: both bookmarks on place 4 get one each, the type 3 row none.
  ASSERT_EQ(converter.BookmarkRecords().size(), 6u);
  // Ids and parents are held as text, which is also how FindFolderRecord is asked below.
  EXPECT_EQ(converter.BookmarkRecords()[0].id, "20");
  EXPECT_EQ(converter.BookmarkRecords()[0].parent, "11");
  EXPECT_EQ(converter.FindFolderRecord("11").Title(), "B");
  // Root folders are found by id too, under the English name given to them, not the stored title
  // "menu".
  EXPECT_EQ(converter.FindFolderRecord("2").Title(), "Bookmarks Menu");
  EXPECT_FALSE(converter.FindFolderRecord("1"));  // the top folder itself is no folder of the result
  ExpectSavesAndLoads(converter, dir.path());
}

// Firefox's moz_bookmarks as Firefox creates it; moz_places cut down to what matters here.
constexpr const char* kFirefoxSchema =
    "create table moz_places(id integer primary key, url text, title text, visit_count integer default 0, guid text);"
    "create table moz_bookmarks(id integer primary key, type integer, fk integer default null, parent integer,"
    " position integer, title text, keyword_id integer, folder_type text, dateAdded integer,"
    " lastModified integer, guid text, syncStatus integer not null default 0,"
    " syncChangeCounter integer not null default 1);"
    "create unique index moz_bookmarks_guid_uniqueindex on moz_bookmarks (guid);";

// Rows as (id,type,fk,parent,position,title,dateAdded,lastModified,guid).
constexpr const char* kFirefoxColumns =
    "insert into moz_bookmarks(id,type,fk,parent,position,title,dateAdded,lastModified,guid) values";

// True when any logged line contains `text` as a substring, so expectations need not match a whole
// line.
bool Logged(const TRunLog& log, std::string_view text) {
  for (const std::string& line : log.Lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Tag folders under the tags root become tag metadata on every bookmark whose fk names the same
// place, while the tag entries themselves appear nowhere.
TEST(PlacesConvert, TagFoldersBecomeTagsOfTheBookmarksOfTheirAddress) {
  test::TempDir dir;
  // The tags root is folder 4 and holds tag folders 20 to 25; the untitled type 1 rows under them
  // name places 1, 2 and 4, which receive the tags.
  const fs::path file = MakePlaces(dir / "places.sqlite",
      std::string("insert into moz_places(id,url,visit_count) values (1,'http://news/',4),(2,'http://two/',0),"
      " (3,'http://untagged/',0),(4,'http://deleted/',0),(5,'http://untitled/',0),(6,'http://empty-title/',0);") +
      kFirefoxColumns +
      " (1,2,NULL,0,0,'',0,0,'root________'),(2,2,NULL,1,0,'menu',0,0,'menu________'),"
      " (3,2,NULL,1,1,'toolbar',0,0,'toolbar_____'),(4,2,NULL,1,2,'tags',0,0,'tags________'),"
      " (5,2,NULL,1,3,'unfiled',0,0,'unfiled_____'),(6,2,NULL,1,4,'mobile',0,0,'mobile______'),"
      " (10,2,NULL,2,0,'Reading',0,0,'folderReadin'),(11,2,NULL,3,0,'',0,0,'folderNoName'),"
      // Tag folders; one of them holds nothing.
      " (20,2,NULL,4,0,'news',0,0,'tagNews_____'),(21,2,NULL,4,1,'two words',0,0,'tagTwoWords_'),"
      " (22,2,NULL,4,2,'Sport',0,0,'tagSport____'),(23,2,NULL,4,3,' a,b \"c\"',0,0,'tagOdd______'),"
      " (24,2,NULL,4,4,'unused',0,0,'tagUnused___'),(25,2,NULL,4,5,'NEWS',0,0,'tagNewsUpper'),"
      // Bookmarks: one address in two folders, untitled ones.
      " (30,1,1,2,1,'News site',0,0,'bmNews______'),(31,1,2,10,0,'Two (reading)',0,0,'bmTwoReading'),"
      " (32,1,2,3,1,'Two (toolbar)',0,0,'bmTwoToolbar'),(33,1,3,11,0,'Untagged',0,0,'bmUntagged__'),"
      " (34,1,5,5,0,NULL,0,0,'bmNullTitle_'),(35,1,6,5,1,'',0,0,'bmEmptyTitle'),"
      // The copies under the tag folders: untitled, pointing at the same places.
      " (40,1,1,20,0,NULL,0,0,'tagEntry40__'),(41,1,1,22,0,NULL,0,0,'tagEntry41__'),"
      " (42,1,2,21,0,NULL,0,0,'tagEntry42__'),(43,1,2,20,1,NULL,0,0,'tagEntry43__'),"
      " (44,1,1,23,0,NULL,0,0,'tagEntry44__'),(39,1,1,25,0,NULL,0,0,'tagEntry39__'),"
      // Tags left behind by a bookmark deleted in an old Firefox, and a stray row in the tags root.
      " (46,1,4,20,2,NULL,0,0,'tagEntry46__'),(47,1,4,22,1,'tagged',0,0,'tagEntry47__'),"
      " (48,1,3,4,6,'stray',0,0,'strayInTags_');",
      kFirefoxSchema);
  // The run log lives in the test folder; Logged below searches what the converter wrote to it.
  TRunLog log(dir.path());
  CountingProgress progress;
  TFF3Converter converter;
  converter.SetLog(&log);
  // Worked from the rows: place 1 is tagged news, Sport, ' a,b "c"' and NEWS; NEWS folds into
  // news, the odd tag becomes a_b_c, and sorting without regard to case gives "a_b_c news Sport";
  // place 2 gets news and two_words on both of its bookmarks.
  converter.SetProgress(&progress);
  // Tags sorted, letter case ignored, each once; blanks inside a tag become "_";
  // the empty mobile root is left out, as Firefox hides it.
  EXPECT_EQ(Dump(converter.Convert(file)),
            "F Bookmarks Menu\n"
            "  F Reading\n"
            "    B Two (reading) http://two/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=0] [tags=news two_words]\n"
            "  B News site http://news/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=4] [tags=a_b_c news Sport]\n"
            "F Bookmarks Toolbar\n"
            "  F \n"
            "    B Untagged http://untagged/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=0]\n"
            "  B Two (toolbar) http://two/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=0] [tags=news two_words]\n"
            "F Other Bookmarks\n"
            "  B  http://untitled/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=0]\n"
            "  B  http://empty-title/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=0]\n");
  // 15 is every type 1 row, the eight tag entries and the stray row under the tags root included,
  // although only six bookmarks remain.
  EXPECT_EQ(progress.total, 15);
  EXPECT_EQ(progress.done, 15);
  // The stray row under the tags root becomes neither a bookmark nor a tag, so Untagged on place 3
  // keeps no tags.
  EXPECT_EQ(converter.BookmarkRecords().size(), 6u);
  // The tags root and its tag folders leave no folder records, and neither does the empty mobile
  // root.
  EXPECT_FALSE(converter.FindFolderRecord("4"));
  EXPECT_FALSE(converter.FindFolderRecord("20"));
  EXPECT_FALSE(converter.FindFolderRecord("6"));
  // Place 4 has entries in both news and Sport but no bookmark, and is counted once, as one
  // address.
  EXPECT_TRUE(Logged(log, "1 tagged address has no bookmark")) << ::testing::PrintToString(log.Lines());
  ExpectSavesAndLoads(converter, dir.path());
}

// The same profile in the shapes Firefox has stored it over the years.
TEST(PlacesConvert, RecognisesTheRootsOfEveryFirefoxSchema) {
  // Shared by every case: place 1 sits in the menu and is tagged, place 2 sits in the unfiled root
  // with a NULL title.
  const std::string places = "insert into moz_places(id,url,visit_count) values (1,'http://a/',1),(2,'http://b/',0);";
  // Firefox 3 wrote the roots' titles in the user's language.
  const std::string localised =
      " (1,2,NULL,0,0,'',0,0,'random_guid1'),(2,2,NULL,1,0,'Lesezeichen-Menü',0,0,'random_guid2'),"
      " (3,2,NULL,1,1,'Lesezeichen-Symbolleiste',0,0,'random_guid3'),(4,2,NULL,1,2,'Schlagwörter',0,0,'random_guid4'),"
      " (5,2,NULL,1,3,'Unsortierte Lesezeichen',0,0,'random_guid5'),";
  // Rows 10, 11, 20 and 21 are the same in every case; only the root rows and the way they are
  // marked differ.
  const std::string content =
      " (10,1,1,2,0,'In menu',0,0,'bookmark10__'),(11,1,2,5,0,NULL,0,0,'bookmark11__'),"
      " (20,2,NULL,4,0,'tagged',0,0,'tagFolder20_'),(21,1,1,20,0,NULL,0,0,'tagEntry21__');";
  // The roots table maps root names to folder ids, so a converter that reads it needs neither
  // fixed guids nor English titles.
  const std::string rootsTable =
      "create table moz_bookmarks_roots(root_name varchar(16) unique, folder_id integer);"
      "insert into moz_bookmarks_roots values ('places',1),('menu',2),('toolbar',3),('tags',4),('unfiled',5);";
  // Firefox 3 had no guid column.
  const std::string withoutGuid =
      "create table moz_places(id integer primary key, url text, title text, visit_count integer default 0);"
      "create table moz_bookmarks(id integer primary key, type integer, fk integer default null, parent integer,"
      " position integer, title text, keyword_id integer, folder_type text, dateAdded integer,"
      " lastModified integer);";
  // Insert list without the guid column, for the schema that lacks it.
  const std::string oldColumns =
      "insert into moz_bookmarks(id,type,fk,parent,position,title,dateAdded,lastModified) values";
  // Each case pairs a schema with rows; the expected listing is the same for all of them.
  const struct {
    const char* name;
    std::string schema, rows;
  } cases[] = {
      {"fixed guids (Firefox 35 and later)", kFirefoxSchema,
       places + kFirefoxColumns +
           " (1,2,NULL,0,0,'',0,0,'root________'),(2,2,NULL,1,0,'Lesezeichen-Menü',0,0,'menu________'),"
           " (3,2,NULL,1,1,'',0,0,'toolbar_____'),(4,2,NULL,1,2,'Schlagwörter',0,0,'tags________'),"
           " (5,2,NULL,1,3,'unfiled',0,0,'unfiled_____')," + content},
      {"random guids and the roots table (Firefox 4 to 34)", std::string(kFirefoxSchema) + rootsTable,
       places + kFirefoxColumns + localised + content},
      {"no guids, the roots table (Firefox 3)", withoutGuid + rootsTable,
       places + oldColumns +
           " (1,2,NULL,0,0,'',0,0),(2,2,NULL,1,0,'Lesezeichen-Menü',0,0),(3,2,NULL,1,1,'Lesezeichen-Symbolleiste',0,0),"
           " (4,2,NULL,1,2,'Schlagwörter',0,0),(5,2,NULL,1,3,'Unsortierte Lesezeichen',0,0),"
           " (10,1,1,2,0,'In menu',0,0),(11,1,2,5,0,NULL,0,0),(20,2,NULL,4,0,'tagged',0,0),(21,1,1,20,0,NULL,0,0);"},
      {"neither: Firefox's own names under the untitled top folder", withoutGuid,
       places + oldColumns +
           " (1,2,NULL,0,0,'',0,0),(2,2,NULL,1,0,'menu',0,0),(3,2,NULL,1,1,'toolbar',0,0),"
           " (4,2,NULL,1,2,'tags',0,0),(5,2,NULL,1,3,'unfiled',0,0),"
           " (10,1,1,2,0,'In menu',0,0),(11,1,2,5,0,NULL,0,0),(20,2,NULL,4,0,'tagged',0,0),(21,1,1,20,0,NULL,0,0);"},
  };
  // In the first case the root titles are empty or localised and only the guids tell the roots
  // apart; in the last only the titles menu, toolbar, tags and unfiled under the untitled top
  // folder do.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder and converter per case, so nothing read under one schema carries over to the
    // next.
    test::TempDir dir;
    TFF3Converter converter;
    // c.schema.c_str() stays valid for the whole call because `c` outlives it.
    EXPECT_EQ(Dump(converter.Convert(MakePlaces(dir / "places.sqlite", c.rows, c.schema.c_str()))),
              "F Bookmarks Menu\n"
              "  B In menu http://a/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=1] [tags=tagged]\n"
              "F Bookmarks Toolbar\n"
              "F Other Bookmarks\n"
              "  B  http://b/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=0]\n");
  }
}

TEST(PlacesConvert, RootsInOddPlacesNeitherLoopNorLoseBookmarks) {
  test::TempDir dir;
  // Without the unique index guids can repeat: top folders inside folders, a
  // tags root inside its own tag folder, folders and bookmarks deep in the tags.
  const fs::path file = MakePlaces(dir / "odd.sqlite",
      std::string("insert into moz_places(id,url,visit_count) values (1,'http://a/',0),(2,'http://b/',0),"
                  "(3,'http://c/',0);") +
          kFirefoxColumns +
          " (1,2,NULL,0,0,'',0,0,'root________'),(2,2,NULL,1,0,'menu',0,0,'menu________'),"
          " (3,2,NULL,2,0,'',0,0,'root________'),(4,2,NULL,3,0,'child of inner top',0,0,'g4'),"
          " (10,2,NULL,3,1,'',0,0,'root________'),(11,2,NULL,10,0,'under two tops',0,0,'g11'),"
          " (5,2,NULL,1,1,'tags',0,0,'tags________'),(6,2,NULL,5,0,'loop',0,0,'g6'),"
          " (7,2,NULL,6,0,'deep in tags',0,0,'g7'),(8,2,NULL,9,0,'tags',0,0,'tags________'),"
          " (9,2,NULL,8,0,'T2',0,0,'g9'),(12,2,NULL,4,0,'mobile',0,0,'mobile______'),"
          " (13,2,NULL,12,0,'in mobile',0,0,'g13'),"
          " (20,1,1,3,0,'in inner top',0,0,'g20'),(21,1,2,7,0,'deep in tags',0,0,'g21'),"
          " (22,1,1,6,0,NULL,0,0,'g22'),(23,1,3,9,0,'in T2',0,0,'g23'),(24,1,3,10,0,'in second top',0,0,'g24');",
      "create table moz_places(id integer primary key, url text, title text, visit_count integer, guid text);"
      "create table moz_bookmarks(id integer, type integer, fk integer, parent integer, position integer,"
      " title text, keyword_id integer, folder_type text, dateAdded integer, lastModified integer, guid text);");
  // No primary key and no unique guid index, so several rows can share a guid, such as the top
  // folder's or the tags root's.
  TFF3Converter converter;
  // Expected: top folders 3 and 10 inside the menu vanish and their folders and bookmarks move up
  // into the menu; folder 12 with the mobile guid stays under child of inner top but is named
  // Mobile Bookmarks; bookmark 22 makes loop a tag of place 1; tags row 8, inside its own child
  // T2, does not make T2 a tag folder, so T2 stays at the top with its bookmark; bookmark 21,
  // below a tag folder, appears nowhere.
  EXPECT_EQ(Dump(converter.Convert(file)),
            "F Bookmarks Menu\n"
            "  F child of inner top\n"
            "    F Mobile Bookmarks\n"
            "      F in mobile\n"
            "  F under two tops\n"
            "  B in inner top http://a/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=0] [tags=loop]\n"
            "  B in second top http://c/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=0]\n"
            "F T2\n"
            "  B in T2 http://c/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=0]\n");
  ExpectSavesAndLoads(converter, dir.path());
}

TEST(PlacesConvert, FirefoxTagsBecomeSingleWordsOfTheTagText) {
  const struct {
    const char* tag;
    const char* word;
  } cases[] = {
      {"news", "news"},
      {"two words", "two_words"},
      {"  padded\t tab\r\nnew line  ", "padded_tab_new_line"},
      {"a,b", "a_b"},
      {"\"quoted\" tag", "quoted_tag"},
      {"\"", ""},
      {" , ", ""},
      {"Ünïcødé 日本 語", "Ünïcødé_日本_語"},
      {"[Hot]", "[Hot]"},
  };
  // Worked from the cases: blanks and commas at either end are dropped, runs of blanks, tabs, line
  // breaks, commas and quotes inside become one "_", quotes alone vanish, and brackets stay as
  // they are.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string word = ForeignTagWord(c.tag);
    EXPECT_EQ(word, c.word);
    // The word is one item of a tag text, as written.
    if (!word.empty()) {
      // A non-empty word must come back as the single item of SplitCommaText, so writing it into a
      // tag text never splits it apart.
      EXPECT_EQ(SplitCommaText(word), std::vector<std::string>{word});
    }
  }
}

TEST(PlacesConvert, HostileHierarchyNeverLoopsAndFirstIdWins) {
  test::TempDir dir;
  // No primary key, so ids can repeat; links form loops.
  const fs::path file = MakePlaces(dir / "loops.sqlite",
      "insert into moz_places values (1,'http://in-x/',0);"
      "insert into moz_bookmarks values (5,2,6,'X',NULL,0,0),(6,2,5,'Y',NULL,0,0),(7,2,7,'Self',NULL,0,0),"
      " (8,2,5,'Under X',NULL,0,0),(5,2,0,'second five',NULL,0,0),(9,2,5,'nine',NULL,0,0),"
      " (40,1,5,'bookmark',1,0,0);",
      "create table moz_places(id integer, url text, visit_count integer);"
      "create table moz_bookmarks(id integer, type integer, parent integer, title text, fk integer,"
      " dateAdded integer, lastModified integer);");
  TFF3Converter converter;
  // Folders 5 and 6 name each other as parents: the loop is cut with Y at the top and X inside; 7,
  // its own parent, goes to the top; the second row with id 5 has parent 0 and becomes a separate
  // top folder instead of merging with X.
  EXPECT_EQ(Dump(converter.Convert(file)),
            "F Y\n"
            "  F X\n"
            "    F Under X\n"
            "    F nine\n"
            "    B bookmark http://in-x/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=0]\n"
            "F Self\n"
            "F second five\n");
  // A lookup by a repeated id gives the first row with that id, which is why everything with
  // parent 5 lands under X.
  EXPECT_EQ(converter.FindFolderRecord("5").Title(), "X");
  ExpectSavesAndLoads(converter, dir.path());
}

TEST(PlacesConvert, HostileSizesStayLoadable) {
  test::TempDir dir;
  // Children listed before their parents, far deeper than a bookmark file may nest;
  // texts that would pass the loader's limit for one text once escaped.
  std::string rows =
      "insert into moz_places values (1,'http://deep/',0),(2,replace(hex(zeroblob(300000)),'00','\"'),0);"
      "insert into moz_bookmarks values (100000,1,1,'long address',2,0,0),"
      " (100001,1,1,replace(hex(zeroblob(300000)),'00','<'),1,0,0),";
  // Each folder row names id + 1 as its parent, so f1 is deepest; f20000 names 20001, which is a
  // bookmark row, not a folder.
  constexpr int kFolders = 20000;
  for (int id = 1; id <= kFolders; ++id)
    rows += "(" + std::to_string(id) + ",2," + std::to_string(id + 1) + ",'f" + std::to_string(id) + "',NULL,0,0),";
  // The bookmark lies directly in folder 1, and its added time in microseconds is far beyond what
  // the document writes.
  rows += "(" + std::to_string(kFolders + 1) + ",1,1,'deepest',1,9000000000000000000,0);";
  // hex(zeroblob(300000)) is 600000 zeros, and replacing each "00" leaves 300000 characters:
  // quotes for place 2's address, '<' for the title of bookmark 100001.
  const fs::path file = MakePlaces(dir / "deep.sqlite", rows);
  TFF3Converter converter;
  const TXMLXbelType root = converter.Convert(file);
  // Every folder and two bookmarks: the bookmark on the 300000-quote address is left out, while
  // the one with 300000 '<' in its title is kept.
  EXPECT_EQ(TXbelBuilder::CountItems(root), kFolders + 2);
  ASSERT_EQ(converter.BookmarkRecords().size(), 2u);
  const TXMLBookmarkType longTitle = converter.BookmarkRecords()[1].bookmark;
  // The title is shortened rather than dropped, to somewhere between the two bounds.
  EXPECT_GT(longTitle.Title().size(), 100000u);
  EXPECT_LT(longTitle.Title().size(), 300000u);
  const TXMLBookmarkType deepest = converter.BookmarkRecords()[0].bookmark;
  // The deepest bookmark is still found directly inside f1.
  EXPECT_EQ(TXMLFolderType(deepest.Node().parent()).Title(), "f1");
  EXPECT_FALSE(deepest.Node().attribute("added"));  // beyond the year 9999: left out
  ExpectSavesAndLoads(converter, dir.path());
}

TEST(PlacesConvert, UnusableDatabasesFailClearlyAndImportNothing) {
  test::TempDir dir;
  // A plain text file under a database name.
  test::WriteFile(dir / "text.sqlite", "this is not a database, only text that is long enough to have a header");
  // A valid database holding neither places table.
  MakePlaces(dir / "empty.sqlite", "select 1;", "create table other(x);");
  // Only moz_bookmarks exists, so the folder rows can be read before the missing moz_places makes
  // a later query fail.
  MakePlaces(dir / "half.sqlite", "insert into moz_bookmarks values (2,2,1,'menu',NULL,0,0);",
             "create table moz_bookmarks(id integer primary key, type integer, parent integer, title text,"
             " fk integer, dateAdded integer, lastModified integer);");
  // The text file fails at the column query, the empty database at the folder query chosen when no
  // guid column is found, and the half database at the count query.
  const struct {
    const char* file;
    std::string expected1, expected2;
  } cases[] = {
      {"missing.sqlite", "unable to open database file", "missing.sqlite"},
      {"text.sqlite", "file is not a database", kPlacesColumnsQuery},
      {"empty.sqlite", "no such table: moz_bookmarks", kPlacesFolderQueryWithoutGuid},
      {"half.sqlite", "no such table: moz_places", kPlacesCountQuery},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TFF3Converter converter;
    try {
      // Convert must throw FileReadError; any other exception type escapes the catch and fails the
      // test.
      converter.Convert(dir / c.file);
      ADD_FAILURE() << "no error";
    } catch (const FileReadError& e) {
      const std::string message = e.what();
      // The message names the database path, so the user can see which file could not be read.
      EXPECT_NE(message.find((dir / c.file).string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.expected1), std::string::npos) << message;
      EXPECT_NE(message.find(c.expected2), std::string::npos) << message;
    }
    // After a failure the document has no children and no folder records remain, even for
    // half.sqlite, whose folders could be read.
    EXPECT_FALSE(converter.Document().Root().Node().first_child());
    EXPECT_TRUE(converter.FolderRecords().empty());
  }
  EXPECT_FALSE(fs::exists(dir / "missing.sqlite"));  // read-only: nothing created
}

TEST(PlacesConvert, ReadsAFirefoxProfileDatabase) {
  test::TempDir dir;
  // CopyFixture copies into the temp folder, so the converter works on a copy of the fixture.
  const fs::path file = test::CopyFixture("places/firefox_esr_places.sqlite", dir.path());
  TFF3Converter converter;
  // Root titles come out in English, and &, quotes and angle brackets in titles and addresses
  // appear unescaped once read back.
  EXPECT_EQ(Dump(converter.Convert(file)),
            "F Bookmarks Menu\n"
            "  F Mozilla Firefox\n"
            "    B Get Help https://support.mozilla.org/products/firefox 2026-12-11T04:21:26Z 2026-12-11T04:21:26Z [n-visit=0]\n"
            "    B Customize Firefox https://support.mozilla.org/kb/customize-firefox-controls-buttons-and-toolbars"
            "?utm_source=firefox-browser&utm_medium=default-bookmarks&utm_campaign=customize "
            "2026-12-11T04:21:26Z 2026-12-11T04:21:26Z [n-visit=0]\n"
            "    B Get Involved https://www.mozilla.org/contribute/ 2026-12-11T04:21:26Z 2026-12-11T04:21:26Z [n-visit=0]\n"
            "    B About Us https://www.mozilla.org/about/ 2026-12-11T04:21:26Z 2026-12-11T04:21:26Z [n-visit=0]\n"
            "  F Outer & Co\n"
            "    F Inner \"quoted\" <folder>\n"
            "      B Café ✓ 日本語 & \"more\" https://example.com/caf%C3%A9?a=1&b=2 "
            "2008-08-01T00:00:00Z 2008-08-01T00:00:01Z [n-visit=0]\n"
            "    B Second in Outer http://example.org/path?x=%22y%22 2009-01-01T00:00:00Z 2009-01-01T00:00:00Z [n-visit=0]\n"
            "  B Menu bookmark https://www.mozilla.org/ 2010-01-01T00:00:00Z 2010-01-01T00:00:00Z [n-visit=0] [tags=mozilla]\n"
            "F Bookmarks Toolbar\n"
            "  F Toolbar «links»\n"
            "    B Visited three times https://visited.example/ 2011-01-01T00:00:00Z 2011-01-01T00:00:00Z [n-visit=3]\n"
            "F Other Bookmarks\n"
            "  B  https://untitled.example/ 2026-12-11T04:21:42Z 2026-12-11T04:21:42Z [n-visit=0]\n");
  ExpectSavesAndLoads(converter, dir.path());
}

// Tags, the same address in two folders, an untitled folder and bookmark and
// the mobile root, as Firefox ESR writes them (see tests/data/places/README.md).
TEST(PlacesConvert, ReadsTheTagsOfAFirefoxProfileDatabase) {
  test::TempDir dir;
  const fs::path file = test::CopyFixture("places/firefox_esr_tags.sqlite", dir.path());
  TRunLog log(dir.path());
  TFF3Converter converter;
  converter.SetLog(&log);
  const std::string dump = Dump(converter.Convert(file));
  // Only the first line before News & Reading is checked, so the default bookmarks in that part of
  // the menu are not pinned down.
  const std::string menu = dump.substr(0, dump.find("  F News & Reading"));
  EXPECT_EQ(menu.substr(0, menu.find('\n')), "F Bookmarks Menu");
  // The address held by two bookmarks gets the same tags on both, and the mobile root is kept
  // because it holds a bookmark.
  EXPECT_EQ(dump.substr(dump.find("  F News & Reading")),
            "  F News & Reading\n"
            "    B Example News https://news.example/ 2012-03-04T05:06:07Z 2012-03-04T05:06:07Z [n-visit=0]"
            " [tags=daily news]\n"
            "    B Two Words https://two.example/ 2013-01-01T00:00:00Z 2013-01-01T00:00:00Z [n-visit=0]"
            " [tags=Mixed_Case news two_words]\n"
            "  F \n"
            "    B In an untitled folder https://in-untitled.example/ 2014-01-01T00:00:00Z 2014-01-01T00:00:00Z"
            " [n-visit=0]\n"
            "F Bookmarks Toolbar\n"
            "  B Two Words (toolbar) https://two.example/ 2015-01-01T00:00:00Z 2015-01-01T00:00:00Z [n-visit=0]"
            " [tags=Mixed_Case news two_words]\n"
            "F Other Bookmarks\n"
            "  B  https://untitled.example/ 2016-01-01T00:00:00Z 2016-01-01T00:00:00Z [n-visit=0]"
            " [tags=quoted 日本語_タグ]\n"
            "F Mobile Bookmarks\n"
            "  B On the phone https://mobile.example/ 2017-01-01T00:00:00Z 2017-01-01T00:00:00Z [n-visit=0]\n");
  EXPECT_EQ(converter.BookmarkRecords().size(), 10u);  // Firefox's four own ones among them
  // Every tagged address here has a bookmark, so nothing is logged.
  EXPECT_TRUE(log.Lines().empty()) << ::testing::PrintToString(log.Lines());
  ExpectSavesAndLoads(converter, dir.path());
}

// ---------------------------------------------------------------- copying

TEST(PlacesCopy, CopyTakesRowsStillInTheWriteAheadLog) {
  test::TempDir profile, data, mainOnly;
  const fs::path source = profile / "places.sqlite";
  // The connection stays open for the whole test, so its write-ahead log keeps rows that are not
  // yet in the main file.
  TDatabase firefox(source);  // stays open, as a running Firefox would
  // WAL journal with automatic checkpoints off, so committed rows stay in places.sqlite-wal until
  // checkpointed by hand.
  firefox.Exec("pragma journal_mode=wal; pragma wal_autocheckpoint=0;");
  firefox.Exec(kSchema);
  // The truncating checkpoint moves the menu folder into the main file and empties the log, so
  // only the next insert lives solely in the log.
  firefox.Exec("insert into moz_bookmarks values (2,2,1,'menu',NULL,0,0); pragma wal_checkpoint(truncate);");
  firefox.Exec("insert into moz_places values (1,'http://only-in-wal/',2);"
               "insert into moz_bookmarks values (3,1,2,'new',1,0,0);");
  // The log must hold data, or the copy test below would prove nothing.
  ASSERT_GT(fs::file_size(profile / "places.sqlite-wal"), 0u);

  // A stale log at the destination must be replaced by the source's log, not kept.
  test::WriteFile(data / "ff3.sqlite-wal", "stale");
  // The copy always takes the name ff3.sqlite in the data folder, whatever the source is called.
  const fs::path copy = CopyPlacesDatabase(source, data.path());
  EXPECT_EQ(copy, data / "ff3.sqlite");
  // The log is copied byte for byte beside the copy.
  EXPECT_EQ(test::ReadFile(data / "ff3.sqlite-wal"), test::ReadFile(profile / "places.sqlite-wal"));
  EXPECT_TRUE(fs::exists(data / "ff3.sqlite-shm"));
  TFF3Converter converter;
  // Converting the copy shows the bookmark that exists only in the log.
  EXPECT_EQ(Dump(converter.Convert(copy)),
            "F menu\n  B new http://only-in-wal/ 1970-01-01T00:00:00Z 1970-01-01T00:00:00Z [n-visit=2]\n");

  // The database file alone does not have the row yet.
  fs::copy_file(source, mainOnly / "places.sqlite");
  // The same converter is reused: each Convert starts again, and nothing of the previous result
  // remains.
  EXPECT_EQ(Dump(converter.Convert(mainOnly / "places.sqlite")), "F menu\n");

  // A later copy of a database without a log must not pick up the old one.
  const fs::path plain = MakePlaces(mainOnly / "plain.sqlite", "insert into moz_bookmarks values (2,2,1,'plain',NULL,0,0);");
  // plain was written in SQLite's default rollback journal mode, so it has no -wal or -shm file of
  // its own.
  CopyPlacesDatabase(plain, data.path());
  // The old log and index must be removed, or SQLite would apply the stale log when opening the
  // new copy.
  EXPECT_FALSE(fs::exists(data / "ff3.sqlite-wal"));
  EXPECT_FALSE(fs::exists(data / "ff3.sqlite-shm"));
  // `copy` is the same path, now holding plain's contents.
  EXPECT_EQ(Dump(converter.Convert(copy)), "F plain\n");
}

TEST(PlacesCopy, CopyOfARunningFirefoxProfileHasItsLatestBookmark) {
  test::TempDir profile, data, mainOnly;
  // The three files of a profile captured while running are stored gzipped and inflated into the
  // profile folder under their SQLite names.
  for (const char* name : {"places.sqlite", "places.sqlite-wal", "places.sqlite-shm"})
    InflateFixture(std::string("places/running_firefox/") + name + ".gz", profile.path());
  TFF3Converter converter;
  // Copies the main file together with its log and converts the copy in one step.
  converter.Convert(CopyPlacesDatabase(profile / "places.sqlite", data.path()));
  ASSERT_EQ(converter.BookmarkRecords().size(), 10u);
  // The last record is the bookmark added while running, which exists only in the log.
  EXPECT_EQ(converter.BookmarkRecords().back().bookmark.Title(), "Added while running");
  EXPECT_EQ(TXMLFolderType(converter.BookmarkRecords().back().bookmark.Node().parent()).Title(), "Bookmarks Menu");

  fs::copy_file(profile / "places.sqlite", mainOnly / "places.sqlite");
  converter.Convert(mainOnly / "places.sqlite");
  // The main file alone lacks that bookmark: 9 instead of 10.
  EXPECT_EQ(converter.BookmarkRecords().size(), 9u);
}

TEST(PlacesCopy, FailuresCarryTheWizardTexts) {
  test::TempDir dir;
  // A real database with no rows, used as a good source for the destination-side failures.
  const fs::path source = MakePlaces(dir / "places.sqlite", "select 1;");
  // A regular file standing where a folder is expected.
  test::WriteFile(dir / "not-a-folder", "x");
  const struct {
    fs::path source, dataFolder;
    const char* message;
  } cases[] = {
      {dir / "missing.sqlite", dir.path(), "Selected bookmark file does not exist."},
      {dir.path(), dir.path(), "Selected bookmark file does not exist."},
      {source, dir / "not-a-folder", "Copy file failed."},
      {source, dir / "no" / "folder", "Copy file failed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.string() + " -> " + c.dataFolder.string());
    try {
      CopyPlacesDatabase(c.source, c.dataFolder);
      ADD_FAILURE() << "no error";
    } catch (const PlacesCopyError& e) {
      // A missing source and a folder as source give the same user text; both bad destinations
      // give the other.
      EXPECT_STREQ(e.what(), c.message);
      // Reason carries the detail behind the short user text and is never empty.
      EXPECT_FALSE(e.Reason().empty());
    }
  }
  // Copying the copy onto itself leaves it whole.
  const fs::path copy = CopyPlacesDatabase(source, dir.path());
  // Copying ff3.sqlite onto itself returns the same path and leaves its contents equal to the
  // source.
  EXPECT_EQ(CopyPlacesDatabase(copy, dir.path()), copy);
  EXPECT_EQ(test::ReadFile(copy), test::ReadFile(source));
}

TEST(PlacesSearch, FirstProfileRootThatHoldsOneInSortedOrder) {
  test::TempDir home;
  // With no profile root at all the result is an empty path.
  EXPECT_EQ(FindPlacesFile(home.path()), fs::path());
  const fs::path flatpak = home / ".var/app/org.mozilla.firefox/.mozilla/firefox";
  const fs::path snap = home / "snap/firefox/common/.mozilla/firefox";
  const fs::path plain = home / ".mozilla/firefox";
  fs::create_directories(flatpak / "x.default");
  test::WriteFile(flatpak / "x.default/places.sqlite", "");
  // The file is empty: only its presence is checked, not its contents.
  EXPECT_EQ(FindPlacesFile(home.path()), flatpak / "x.default/places.sqlite");
  fs::create_directories(snap / "b.default");
  fs::create_directories(snap / "a.default/sub");
  test::WriteFile(snap / "b.default/places.sqlite", "");
  test::WriteFile(snap / "a.default/sub/places.sqlite", "");
  // The snap root wins over flatpak once it holds a file; within it a.default/sub sorts before
  // b.default, so a deeper file does not lose to a shallower one later in name order.
  EXPECT_EQ(FindPlacesFile(home.path()), snap / "a.default/sub/places.sqlite");
  fs::create_directories(plain / "Crash Reports");
  // A root whose folders hold no places file is passed over.
  EXPECT_EQ(FindPlacesFile(home.path()), snap / "a.default/sub/places.sqlite");
  fs::create_directories(plain / "z.default-esr");
  test::WriteFile(plain / "z.default-esr/places.sqlite", "");
  // Once the plain root holds a file it wins over both others.
  EXPECT_EQ(FindPlacesFile(home.path()), plain / "z.default-esr/places.sqlite");
}

}  // namespace
}  // namespace tessellink
