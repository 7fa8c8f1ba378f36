// The sharing commands against a loopback posts API over TLS.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "share/posts_test_server.h"
#include "session/bookmark_session.h"
#include "share/share_commands.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

using Strings = std::vector<std::string>;

// Every sharing state appears here: "one" has no mark, "two" and "five" too only in part, "three"
// is marked no, "four" private, and the top-level scheme-less one public. In All() order the
// indices are 0 one, 1 two, 2 three, 3 four, 4 five, 5 the scheme-less address, so the marks start
// as "", public, no, private, "", public. The title and tags of "one" hold & and = to test how the
// query is built.
constexpr const char* kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0">
  <folder><title>Stuff</title>
    <bookmark href="http://one.test/"><title>Tom &amp; Jerry = fun?</title>
      <info><metadata owner="http://www.tessellink.net/xbel/tags">cats&amp;mice,a=b</metadata></info></bookmark>
    <bookmark href="http://two.test/"><title>two</title>
      <info><metadata owner="http://www.tessellink.net/xbel/Share">public</metadata></info></bookmark>
    <bookmark href="http://three.test/"><title>three</title>
      <info><metadata owner="http://www.tessellink.net/xbel/Share">no</metadata></info></bookmark>
    <folder><title>Inner</title>
      <bookmark href="http://four.test/"><title>four</title>
        <info><metadata owner="http://www.tessellink.net/xbel/Share">private</metadata></info></bookmark>
      <bookmark href="http://five.test/"><title>five</title></bookmark>
    </folder>
  </folder>
  <bookmark href="www.noscheme.test/page"><title>no scheme</title>
    <info><metadata owner="http://www.tessellink.net/xbel/Share">public</metadata></info></bookmark>
</xbel>)";

// Records each call with a prefix naming its kind, in call order, so a test can compare the whole
// conversation at once. AskYesNo answers with `answer`, and Choose always returns -1.
class FakeQuestions : public IUserQuestions {
 public:
  bool AskYesNo(const std::string& question) override {
    calls.push_back("ask: " + question);
    return answer;
  }
  void Inform(const std::string& notice) override { calls.push_back("inform: " + notice); }
  void ShowError(const std::string& message) override { calls.push_back("error: " + message); }
  int Choose(const TChoiceQuestion& question) override {
    calls.push_back("choose: " + question.text);
    return -1;
  }
  bool answer = true;
  Strings calls;
};

// Counts the session's save notifications, so a test can tell how many times a command wrote the
// document.
struct SaveCounter : ISessionListener {
  int saves = 0;
  void DocumentSaved() override { ++saves; }
};

class ShareCommandsTest : public testing::Test {
 protected:
  // Writes and opens a fresh copy of kDocument, then sets up the account alice/s3cret against the
  // fixture's server. This relies on member order: dir_ is declared before server_ and session_,
  // which both take its path.
  ShareCommandsTest() : server_(dir_.path()) {
    test::WriteFile(dir_ / "doc.xbel", kDocument);
    session_.Open(dir_ / "doc.xbel");
    session_.AddListener(&saves_);
    settings_.SetUsername("alice");
    settings_.SetPassword(Scramble("s3cret"));
    settings_.SetPostsApiUrl(server_.Url());
  }

  // Runs one command to its end, on this thread's queue, as the window's event loop would.
  template <typename Command>
  bool Run(Command command, const std::string& caFile = {}) {
    // A new TShareCommands is made for each run, so no state carries over between commands.
    // RunUntilIdle drains the queue, so completions and marks are applied before the test checks
    // them. LastError is read while the commands still exist.
    TShareCommands commands(session_, questions_, dispatcher_);
    commands.CaFile = caFile.empty() ? server_.CaFile() : caFile;
    commands.OpenOptionsDialog = [this] { questions_.calls.push_back("options"); };
    commands.StatusPanel = [this](const std::string& text) { status_.push_back(text); };
    commands.ProgressStep = [this] { ++steps_; };
    commands.ProgressMaximum = [this](int64_t max) { maximum_ = max; };
    const bool started = command(commands);
    commands.RunUntilIdle(dispatcher_);
    lastError_ = commands.LastError();
    return started;
  }

  // Collects every bookmark in document order; the tests index into this list by the positions
  // given above kDocument.
  std::vector<TXMLBookmarkType> All() {
    std::vector<TXMLBookmarkType> all;
    session_.Builder().CollectBookmarks(session_.Root(), all, CollectMode::All);
    return all;
  }
  // The share mark of each bookmark, in the same order as All().
  Strings Marks() {
    Strings marks;
    for (TXMLBookmarkType b : All()) marks.emplace_back(TXbelBuilder::ShareMark(b));
    return marks;
  }
  // The url parameter of each request the fixture's own server recorded, in arrival order.
  Strings SentUrls() {
    Strings urls;
    for (const test::TestRequest& r : server_.Requests()) urls.push_back(r.Param("url"));
    return urls;
  }
  // The document's first top-level folder, "Stuff"; it holds bookmarks one to three and the Inner
  // folder.
  TXMLFolderType Stuff() { return session_.Root().Folder()[0]; }

  test::TempDir dir_;
  test::PostsTestServer server_;
  TXMLAppSettingType settings_;
  TBookmarkSession session_{dir_.path(), &settings_};
  SaveCounter saves_;
  FakeQuestions questions_;
  TQueueDispatcher dispatcher_;
  int steps_ = 0;
  // -1 tells apart "never reported" from a real maximum of 0.
  int64_t maximum_ = -1;
  Strings status_;
  std::string lastError_;
};

// Yes sends all five bookmarks under Stuff, including those in Inner. No sends only those without
// a public or private mark: one (""), three ("no") and five (""). Either way all five end up
// public except private "four" on No. The scheme-less bookmark outside Stuff keeps its public
// mark. The progress maximum, the step count and the single save follow the number sent: 5 for
// Yes, 3 for No.
TEST_F(ShareCommandsTest, FolderShareSendsEverythingOnYesAndOnlyTheUnsharedOnNo) {
  const struct {
    bool overwrite;
    Strings sent;
  } cases[] = {
      {true, {"http://one.test/", "http://two.test/", "http://three.test/", "http://four.test/", "http://five.test/"}},
      {false, {"http://one.test/", "http://three.test/", "http://five.test/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overwrite);
    // A fresh server for each case keeps the requests of the two rounds apart.
    test::PostsTestServer server(dir_.path());
    settings_.SetPostsApiUrl(server.Url());
    test::WriteFile(dir_ / "doc.xbel", kDocument);  // the first round saved its marks
    session_.Open(dir_ / "doc.xbel");
    // Clears the recorded calls before setting this round's answer.
    questions_ = {};
    questions_.answer = c.overwrite;
    steps_ = saves_.saves = 0;
    ASSERT_TRUE(Run([this](TShareCommands& s) { return s.ShareFolder(Stuff(), TShareMark::Public); },
                    server.CaFile()));
    EXPECT_EQ(lastError_, "");
    EXPECT_EQ(questions_.calls, Strings{"ask: Do you want to overwrite all exist bookmarks on Tagpost?"});
    Strings sent;
    for (const test::TestRequest& r : server.Requests()) {
      EXPECT_EQ(r.path, "/v1/posts/add");
      // A public share expects no shared value to arrive, unlike the "no" sent by a private share.
      EXPECT_EQ(r.Param("shared"), "<none>");
      sent.push_back(r.Param("url"));
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(maximum_, static_cast<int64_t>(c.sent.size()));
    EXPECT_EQ(steps_, static_cast<int>(c.sent.size()));
    EXPECT_EQ(saves_.saves, 1);
    EXPECT_EQ(Marks(), (Strings{"public", "public", "public", c.overwrite ? "public" : "private", "public", "public"}));
  }
}

// Exactly four parameters must arrive: url, description, tags and shared. If & or = in the title
// or tags went unencoded, the server would see extra parameters and cut the values short.
TEST_F(ShareCommandsTest, PrivateShareKeepsTitleAndTagsWhole) {
  ASSERT_TRUE(Run([this](TShareCommands& s) { return s.ShareBookmarks({All()[0]}, TShareMark::Private); }));
  EXPECT_EQ(lastError_, "");
  const std::vector<test::TestRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].params.size(), 4u) << "a value holding & or = must not split into more parameters";
  EXPECT_EQ(requests[0].Param("url"), "http://one.test/");
  EXPECT_EQ(requests[0].Param("description"), "Tom & Jerry = fun?");
  EXPECT_EQ(requests[0].Param("tags"), "cats&mice,a=b");
  EXPECT_EQ(requests[0].Param("shared"), "no");
  EXPECT_EQ(Marks()[0], "private");
}

TEST_F(ShareCommandsTest, UnshareSendsTheFullAddressAndMarksNo) {
  ASSERT_TRUE(Run([this](TShareCommands& s) { return s.UnshareBookmark(All()[5]); }));
  EXPECT_EQ(lastError_, "");
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].path, "/v1/posts/delete");
  EXPECT_EQ(SentUrls(), Strings{"http://www.noscheme.test/page"});
  EXPECT_EQ(Marks()[5], "no");
  EXPECT_EQ(saves_.saves, 1);
}

TEST_F(ShareCommandsTest, AFailureMidwayKeepsTheMarksOfWhatWasSentAndLeavesTheRest) {
  // Going by the expectations below, the server answers the third add with HTTP 500. Sending stops
  // there: three requests arrive, only the first two bookmarks become private, and the refused
  // third keeps its earlier "no".
  server_.refuseAddNumber = 3;
  std::vector<TXMLBookmarkType> all = All();
  // Drops the scheme-less bookmark, leaving the five under Stuff.
  all.pop_back();
  const Strings before = Marks();
  ASSERT_TRUE(Run([&all](TShareCommands& s) { return s.ShareBookmarks(all, TShareMark::Private); }));
  EXPECT_EQ(lastError_, "HTTP 500 Internal Server Error");
  // The failure text reaches the status panel exactly once.
  EXPECT_EQ(status_, Strings{lastError_});
  EXPECT_EQ(SentUrls(), (Strings{"http://one.test/", "http://two.test/", "http://three.test/"}));
  EXPECT_EQ(Marks(), (Strings{"private", "private", before[2], before[3], before[4], before[5]}));
  EXPECT_EQ(saves_.saves, 1) << "the marks that were set are saved";
}

// Four refusals are tried in turn: a wrong password for a share and for a download, a second
// server made with another name, and a download reply that is not a posts document. The document
// text must not change through any of them.
TEST_F(ShareCommandsTest, RefusedRequestsChangeNothing) {
  const std::string before = session_.Builder().Document().SaveText(XbelSaveMode::Ordinary);
  test::TempDir otherDir;
  test::PostsTestServer otherName(otherDir.path(), "DNS:other.example");

  settings_.SetPassword(Scramble("wrong"));
  ASSERT_TRUE(Run([this](TShareCommands& s) { return s.ShareFolder(Stuff(), TShareMark::Public); }));
  EXPECT_EQ(lastError_, "HTTP 401 Unauthorized");
  ASSERT_TRUE(Run([this](TShareCommands& s) { return s.DownloadPosts(); }));
  // A failed download is reported through ShowError, with the service's text added after
  // "Detail:".
  EXPECT_EQ(questions_.calls.back(),
            "error: An error occurred while getting bookmarks from Tagpost. Detail:HTTP 401 Unauthorized");
  settings_.SetPassword(Scramble("s3cret"));

  settings_.SetPostsApiUrl(otherName.Url());
  // The request never reaches this server: it records nothing, yet the command still reports an
  // error.
  ASSERT_TRUE(Run([this](TShareCommands& s) { return s.UnshareBookmark(All()[5]); }, otherName.CaFile()));
  EXPECT_NE(lastError_, "");
  EXPECT_TRUE(otherName.Requests().empty());
  settings_.SetPostsApiUrl(server_.Url());

  server_.allReply = "<html><body>Maintenance</body></html>";
  ASSERT_TRUE(Run([this](TShareCommands& s) { return s.DownloadPosts(); }));
  EXPECT_NE(lastError_.find("not a posts document"), std::string::npos) << lastError_;
  EXPECT_EQ(questions_.calls.back(), "error: " + lastError_);

  EXPECT_EQ(session_.Builder().Document().SaveText(XbelSaveMode::Ordinary), before);
  // Only the final download appears in server_'s list; neither 401 round is recorded there.
  EXPECT_TRUE(server_.Requests().size() == 1u && server_.Requests()[0].path == "/v1/posts/all");
}

// With no user name, none of the commands starts, and each one opens the options dialog after its
// message. The two share commands show the message with Inform, while DownloadPosts shows it with
// ShowError. Nothing is sent and nothing is saved.
TEST_F(ShareCommandsTest, WithoutAnAccountNothingIsSent) {
  settings_.SetUsername("");
  const std::string message = "Account for Tagpost is not set. Please configure the account first.";
  EXPECT_FALSE(Run([this](TShareCommands& s) { return s.ShareBookmarks(All(), TShareMark::Public); }));
  EXPECT_FALSE(Run([this](TShareCommands& s) { return s.ShareFolder(Stuff(), TShareMark::Private); }));
  EXPECT_FALSE(Run([this](TShareCommands& s) { return s.DownloadPosts(); }));
  EXPECT_EQ(questions_.calls, (Strings{"inform: " + message, "options", "inform: " + message, "options",
                                       "error: " + message, "options"}));
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(saves_.saves, 0);
}

TEST_F(ShareCommandsTest, DownloadMergesTheCollectionAndASecondOneAddsNothing) {
  server_.AddPost({"HTTP://ONE.TEST/", "One", "x", "no", "2026-01-01T00:00:00Z"});
  server_.AddPost({"http://elsewhere.test/", "Elsewhere", "", "yes", "2026-01-02T00:00:00Z"});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    steps_ = 0;
    ASSERT_TRUE(Run([this](TShareCommands& s) { return s.DownloadPosts(); }));
    EXPECT_EQ(lastError_, "");
    // One step per post as they enter the document.
    EXPECT_EQ(maximum_, 2);
    EXPECT_EQ(steps_, 2);
    // Bookmarks missing from the collection lose their marks, "no" included.
    EXPECT_EQ(Marks(), (Strings{"private", "", "", "", "", "", "public"}));
    ASSERT_EQ(session_.Root().Folder().Count(), 2u);
    EXPECT_EQ(session_.Root().Folder()[1].Title(), "WebShare");
    EXPECT_EQ(session_.Root().Folder()[1].Bookmark().Count(), 1u);
    // The second collection changes nothing, and nothing is written.
    EXPECT_EQ(saves_.saves, 1);
  }
}

// The mark of a bookmark the user deleted while its request was on the way
// has nowhere to go: it is dropped, and the handle is never touched.
TEST_F(ShareCommandsTest, ABookmarkDeletedWhileItIsSharedGetsNoMark) {
  // The commands are built directly instead of through Run, so the bookmark can be removed after
  // the request starts but before its result is drained.
  TShareCommands commands(session_, questions_, dispatcher_);
  commands.CaFile = server_.CaFile();
  int marked = 0;
  // Counts every mark the commands apply; a deleted target must not add to it.
  commands.Marked = [&marked](TXMLBookmarkType, std::string_view) { ++marked; };
  const TXMLBookmarkType one = All()[0];
  ASSERT_TRUE(commands.ShareBookmarks({one}, TShareMark::Private));
  const TXMLBookmarkType deleted[] = {one};
  session_.Remove(deleted);
  commands.RunUntilIdle(dispatcher_);
  EXPECT_EQ(commands.LastError(), "");
  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(marked, 0);
  // "one" is gone, so five marks remain, and each is what it was before.
  EXPECT_EQ(Marks(), (Strings{"public", "no", "private", "", "public"}));
}

// The worker finishes its add on its own thread. Its mark is queued on dispatcher_ and reaches the
// document only when Drain runs on this thread. An add without a shared value gives the mark
// "public".
TEST_F(ShareCommandsTest, MarksReachTheDocumentOnlyOnTheOwnersThread) {
  TShareEndpoint endpoint = ShareEndpointFromSettings(settings_, server_.CaFile());
  auto worker = TWebShareThread::Create("alice", "s3cret", {All()[0]}, "add", endpoint, dispatcher_);
  worker->Start();
  worker->Wait();
  EXPECT_EQ(worker->ErrorText(), "");
  EXPECT_EQ(Marks()[0], "") << "the worker has ended; its mark waits in the owner's queue";
  dispatcher_.Drain();
  EXPECT_EQ(Marks()[0], "public");
}

// The editor's share entry: add or delete for this one bookmark when the
// account has a name and a password; a failure names the service's address.
TEST_F(ShareCommandsTest, TheEditorsShareEntry) {
  // The index picks the action: 2 adds with shared "no" (mark private), 1 adds with no shared
  // value (public), and 0 deletes (no). With an empty password nothing starts and no message is
  // shown. With a wrong password the command starts, but the server records nothing, the mark
  // stays empty, and the error names the service's address.
  const struct {
    int index;
    const char* password;
    bool started;
    Strings sent;  // path and shared value of each request
    const char* mark;
    const char* error;
  } cases[] = {
      {2, "s3cret", true, {"/v1/posts/add no"}, "private", ""},
      {1, "s3cret", true, {"/v1/posts/add <none>"}, "public", ""},
      {0, "s3cret", true, {"/v1/posts/delete <none>"}, "no", ""},
      {1, "", false, {}, "", ""},
      {2, "wrong", true, {}, "", "An error occurred while connecting to %s. Please check the network."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    test::PostsTestServer server(dir_.path());
    settings_.SetPostsApiUrl(server.Url());
    // An empty password is stored as an empty string rather than scrambled.
    settings_.SetPassword(c.password[0] ? Scramble(c.password) : std::string());
    questions_ = {};
    // Bookmark five has no mark of its own, and the last line of the loop clears it again, so
    // every case starts from an empty mark.
    const TXMLBookmarkType five = All()[4];  // no mark of its own
    EXPECT_EQ(Run([&](TShareCommands& s) { return s.ShareFromEditor(five, c.index); }, server.CaFile()),
              c.started);
    Strings sent;
    for (const test::TestRequest& r : server.Requests()) sent.push_back(r.path + " " + r.Param("shared"));
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(TXbelBuilder::ShareMark(five), c.mark);
    std::string error = c.error;
    // Puts this case's server address in place of %s, giving the exact error text expected.
    if (!error.empty()) error = "error: " + error.replace(error.find("%s"), 2, server.Url());
    EXPECT_EQ(questions_.calls, error.empty() ? Strings{} : Strings{error});
    TXbelBuilder::SetShareMark(five, "");
  }
}

// The commands going while a download waits for its answer (the window
// closing): the request is aborted and its worker joined at once, and the
// document is left as it was.
TEST_F(ShareCommandsTest, GoingWhileADownloadRunsAbortsAndJoins) {
  // Hold makes the server keep requests unanswered. The wait below makes sure the download is
  // already in flight when the commands are destroyed at the end of the scope.
  server_.Hold();
  const std::string before = test::ReadFile(dir_ / "doc.xbel");
  {
    TShareCommands commands(session_, questions_, dispatcher_);
    commands.CaFile = server_.CaFile();
    ASSERT_TRUE(commands.DownloadPosts());
    ASSERT_TRUE(commands.Busy());
    while (server_.Held() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  dispatcher_.Drain();  // the worker's late report finds the commands gone
  EXPECT_EQ(server_.TimedOut(), 0);
  EXPECT_EQ(questions_.calls, Strings{});
  EXPECT_EQ(test::ReadFile(dir_ / "doc.xbel"), before);
  // Lets the server finish the connection it was holding.
  server_.Release();
}

}  // namespace
}  // namespace tessellink
