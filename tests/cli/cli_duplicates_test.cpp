// duplicates run in-process on files in a temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr const char* kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<bookmark href=\"http://b.example/\"><title>B one</title></bookmark>"
    "<folder><title>Work</title>"
    "<bookmark href=\"http://a.example/\"><title> A one </title></bookmark>"
    "<bookmark href=\"http://b.example/\"><title>B two</title></bookmark></folder>"
    "<bookmark href=\"http://A.example/\"><title>A caps</title></bookmark>"
    "<bookmark href=\"http://a.example/\"><title>A two</title></bookmark>"
    "<bookmark href=\"http://a.example/\"><title>A three</title></bookmark>"
    "</xbel>";

struct Result {
  int rc = -1;
  std::string out, err;
};

class CliDuplicates : public testing::Test {
 protected:
  // Each test starts from a fresh copy of the document.
  CliDuplicates() { WriteFile(file_, kDocument); }
  // The data folder is put in front of the arguments, so only the temporary folder is read.
  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-folder", dir_.path().string()});
    std::ostringstream out, err;
    Result r;
    r.rc = RunCli(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  // Lists every bookmark title in document order, so a test can see which bookmarks survived a
  // delete.
  std::vector<std::string> Titles() {
    TXbelBuilder b;
    b.LoadDocument(file_);
    std::vector<std::string> titles;
    for (const pugi::xpath_node& n : b.Root().Node().select_nodes("//bookmark"))
      titles.emplace_back(TXMLBookmarkType(n.node()).Title());
    return titles;
  }

  TempDir dir_;
  fs::path file_ = dir_ / "some.xbel";
};

TEST_F(CliDuplicates, ListsTheGroupsAndChangesNothing) {
  const std::string before = ReadFile(file_);
  const Result r = Run({"duplicates", file_.string()});
  EXPECT_EQ(r.rc, 0) << r.err;
  // The a.example group is listed before the b.example group, even though b.example comes first in
  // the file. Within a group, members keep document order. Each member line is two blanks, a tab,
  // the title, a tab and the folder.
  EXPECT_EQ(r.out,
            "http://a.example/ (3)\n"
            "  \tA one\tWork\\\n"
            "  \tA two\t\\\n"
            "  \tA three\t\\\n"
            "http://b.example/ (2)\n"
            "  \tB one\t\\\n"
            "  \tB two\tWork\\\n"
            "2 addresses with duplicates\n");
  EXPECT_EQ(ReadFile(file_), before);
}

TEST_F(CliDuplicates, DeleteAutoKeepsTheLastOfEachGroupAndSaves) {
  const Result r = Run({"duplicates", "--delete-auto", "--file", file_.string()});
  EXPECT_EQ(r.rc, 0) << r.err;
  // In each group the last bookmark in document order is kept. Here that is A three and B two, so
  // 2 + 1 = 3 bookmarks are deleted, and the file can also be given with --file.
  EXPECT_NE(r.out.find("  deleted\tA one\tWork\\\n  deleted\tA two\t\\\n  \tA three\t\\\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Deleted 3 bookmarks from " + file_.string() + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(Titles(), (std::vector<std::string>{"B two", "A caps", "A three"}));
  // Nothing is left to find, and the JSON form says so.
  const Result again = Run({"duplicates", file_.string(), "--json", "--delete-auto"});
  EXPECT_EQ(again.rc, 0) << again.err;
  EXPECT_EQ(again.out, "{\"groups\":[],\"deleted\":0}\n");
  EXPECT_EQ(Run({"duplicates", file_.string()}).out, "There are no duplicate bookmarks.\n");
}

TEST_F(CliDuplicates, JsonListsEveryBookmarkOfAGroup) {
  const Result r = Run({"duplicates", file_.string(), "--json"});
  EXPECT_EQ(r.rc, 0) << r.err;
  // Without --delete-auto, every member is marked deleted:false.
  EXPECT_EQ(r.out,
            "{\"groups\":[\n"
            "{\"href\":\"http://a.example/\",\"bookmarks\":["
            "{\"title\":\"A one\",\"folder\":\"Work\\\\\",\"deleted\":false},"
            "{\"title\":\"A two\",\"folder\":\"\\\\\",\"deleted\":false},"
            "{\"title\":\"A three\",\"folder\":\"\\\\\",\"deleted\":false}]},\n"
            "{\"href\":\"http://b.example/\",\"bookmarks\":["
            "{\"title\":\"B one\",\"folder\":\"\\\\\",\"deleted\":false},"
            "{\"title\":\"B two\",\"folder\":\"Work\\\\\",\"deleted\":false}]}\n"
            "]}\n");
}

TEST_F(CliDuplicates, RefusesWrongCommandLines) {
  struct Row {
    std::vector<std::string> args;
    int rc;
    std::string err;
  };
  // Command-line errors exit with 2. A file that cannot be opened exits with 1, and the message
  // names it.
  const Row rows[] = {
      {{"duplicates"}, 2, "missing argument: duplicates FILE [--delete-auto]"},
      {{"duplicates", file_.string(), "extra"}, 2, "too many arguments"},
      {{"stats", file_.string(), "--delete-auto"}, 2, "option --delete-auto applies to duplicates only"},
      {{"duplicates", (dir_ / "missing.xbel").string()}, 1, "missing.xbel"},
  };
  for (const Row& row : rows) {
    const Result r = Run(row.args);
    EXPECT_EQ(r.rc, row.rc) << row.args.back();
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace tessellink
