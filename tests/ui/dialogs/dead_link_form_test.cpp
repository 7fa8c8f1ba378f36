// The dead-link checker window over a real session, against a loopback HTTP
// server: verdicts arriving live, Stop and Start again, sorting only while
// idle, Auto Select, Delete and Cancel, and the window's command closing
// while checks are held by the server.

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "net/loopback_server.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "store/xbel_builder.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/dead_link_form.h"
#include "ui/mainwindow/main_window.h"
#include "ui/models/dead_link_list_model.h"

namespace tessellink {
namespace {

using namespace std::chrono_literals;

// "/<code>" answers that status with httplib's reason phrase; "/held" answers
// 200 only once released (or after 20 s, which the tests count as a fault:
// nothing may wait for a held answer).
class LinkServer {
 public:
  LinkServer() {
    server_.new_task_queue = [] { return new httplib::ThreadPool(12); };
    server_.Get(R"(/(\d{3}))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      if (res.status / 100 == 3) res.set_header("Location", "/200");
    });
    server_.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++held_;
      if (!released_.wait_for(lock, 20s, [this] { return release_; })) ++timedOut_;
      res.status = 200;
    });
    thread_ = std::make_unique<test::ServerThread>(server_);
  }
  ~LinkServer() { Release(); }
  std::string Url(const std::string& path) const { return thread_->url(path); }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  int Held() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  int TimedOut() {
    std::lock_guard lock(mutex_);
    return timedOut_;
  }

 private:
  httplib::Server server_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  int held_ = 0, timedOut_ = 0;
  std::unique_ptr<test::ServerThread> thread_;
};

std::string Bookmark(const std::string& title, const std::string& href) {
  return "<bookmark href=\"" + href + "\"><title>" + title + "</title></bookmark>";
}

// Titles in a row order that sorting by title changes.
std::string Document(const LinkServer& server) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">" +
         Bookmark("Fine", server.Url("/200")) + "<folder><title>News</title><folder><title>Tech</title>" +
         Bookmark("Gone", server.Url("/404")) + Bookmark("Busy", server.Url("/503")) + "</folder></folder>" +
         Bookmark("Moved", server.Url("/301")) + Bookmark("Teapot", server.Url("/418")) + "</xbel>";
}

struct Fixture {
  LinkServer server;
  test::TempDir dir;
  TBookmarkSession session;
  std::vector<std::string> opened;
  std::unique_ptr<TDeadLinkForm> form;

  explicit Fixture(const std::string& xml = {}) {
    test::WriteFile(dir / "links.xbel", xml.empty() ? Document(server) : xml);
    session.Open(dir / "links.xbel");
    form = std::make_unique<TDeadLinkForm>(session, [this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    form->show();
  }
  QString Cell(int row, int column) const {
    return form->Model()->index(row, column).data().toString();
  }
  int RowTitled(const QString& title) const {
    for (int r = 0; r < form->Model()->rowCount(); ++r)
      if (Cell(r, 1) == title) return r;
    return -1;
  }
  bool Ticked(const QString& title) const {
    return form->Model()->index(RowTitled(title), 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  // Runs the event loop until the scan has finished by itself.
  bool ScanToEnd() {
    QTest::mouseClick(form->ScanButton(), Qt::LeftButton);
    return QTest::qWaitFor([this] { return !form->Scan().Scanning(); }, 15000);
  }
  std::string File() const { return test::ReadFile(dir / "links.xbel"); }
};

}  // namespace

class DeadLinkFormTest : public QObject {
  Q_OBJECT
 private slots:
  // The window's names and texts, and the rows before any check.
  void opensWithEveryBookmark() {
    Fixture f;
    QCOMPARE(f.form->objectName(), QString("TDeadLinkForm"));
    QCOMPARE(f.form->windowTitle(), QString("Scan for dead links"));
    QCOMPARE(f.form->ScanButton()->text(), QString("Start Scan"));
    QCOMPARE(f.form->ChooseButton()->text(), QString("Auto Select"));
    QCOMPARE(f.form->DeleteButton()->text(), QString("Delete"));
    QCOMPARE(f.form->OkButton()->text(), QString("&OK"));
    QCOMPARE(f.form->CloseButton()->text(), QString("&Cancel"));
    QVERIFY(f.form->OkButton()->isDefault());
    QCOMPARE(f.form->ListMenu()->actions().at(0)->text(), QString("Open in browser..."));
    QVERIFY(!f.form->Progress()->isVisible());
    QAbstractItemModel* m = f.form->Model();
    QCOMPARE(m->rowCount(), 5);
    const QStringList headers{"", "Tite", "Status", "Path"};
    for (int c = 0; c < 4; ++c) QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), headers[c]);
    QCOMPARE(f.Cell(0, 1), QString("Fine"));
    QCOMPARE(f.Cell(0, 2), QString(""));
    QCOMPARE(f.Cell(0, 3), QString("\\"));
    QCOMPARE(f.Cell(1, 3), QString("News\\Tech\\"));
    QCOMPARE(m->index(1, 1).data(Qt::ToolTipRole).toString(), QString::fromStdString(f.server.Url("/404")));
    for (QWidget* w : f.form->findChildren<QWidget*>())
      if (qobject_cast<QPushButton*>(w) || qobject_cast<QTreeView*>(w) || qobject_cast<QProgressBar*>(w))
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
  }

  // Each verdict shows in its row as it arrives; a 404 is ticked at once,
  // a 503 reads its fixed name; the scan ends by itself.
  void verdictsArriveLive() {
    Fixture f;
    QTest::mouseClick(f.form->ScanButton(), Qt::LeftButton);
    QCOMPARE(f.form->ScanButton()->text(), QString("Stop Scan"));
    QVERIFY(f.form->Progress()->isVisible());
    QCOMPARE(f.form->Progress()->maximum(), 5);
    QVERIFY(QTest::qWaitFor([&] { return !f.form->Scan().Scanning(); }, 15000));
    QCOMPARE(f.form->ScanButton()->text(), QString("Start Scan"));
    QVERIFY(!f.form->Progress()->isVisible());
    const std::pair<const char*, const char*> kShown[] = {{"Fine", "OK"},
                                                          {"Gone", "Error,Not Found"},
                                                          {"Busy", "Possible error,Service Unavailable"},
                                                          {"Moved", "Redirected,Moved Permanently"},
                                                          {"Teapot", "Unknow Error.I'm a teapot"}};
    for (const auto& [title, status] : kShown) QCOMPARE(f.Cell(f.RowTitled(title), 2), QString(status));
    QVERIFY(f.Ticked("Gone"));
    QVERIFY(!f.Ticked("Busy"));
    QVERIFY(!f.Ticked("Fine"));
    // Auto Select: the bad ones, and only those.
    f.form->Model()->setData(f.form->Model()->index(f.RowTitled("Fine"), 0), Qt::Checked, Qt::CheckStateRole);
    QTest::mouseClick(f.form->ChooseButton(), Qt::LeftButton);
    for (const char* t : {"Gone", "Busy", "Teapot"}) QVERIFY2(f.Ticked(t), t);
    for (const char* t : {"Fine", "Moved"}) QVERIFY2(!f.Ticked(t), t);
  }

  // A verdict shows while the other checks still run. Stop drops what the
  // held checks answer later; Start checks every row again from the first.
  // Header clicks sort only while idle.
  void stopThenStartAgain() {
    LinkServer held;
    std::string body = Bookmark("Fine", held.Url("/200"));
    for (int i = 0; i < 7; ++i) body += Bookmark("Held " + std::to_string(7 - i), held.Url("/held"));
    Fixture f("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">" + body + "</xbel>");
    QTest::mouseClick(f.form->ScanButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return f.Cell(0, 2) == "OK"; }, 10000));
    QVERIFY(f.form->Scan().Scanning());
    QVERIFY(QTest::qWaitFor([&] { return held.Held() == 5; }, 10000));
    QCOMPARE(f.form->Scan().RunningChecks(), std::size_t{5});
    QVERIFY(QTest::qWaitFor([&] { return f.Cell(5, 2) == "Waiting"; }, 2000));
    QCOMPARE(f.Cell(6, 2), QString(""));
    const auto clickTitle = [&] {
      QHeaderView* header = f.form->List()->header();
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    };
    clickTitle();  // busy: no sorting
    QCOMPARE(f.Cell(1, 1), QString("Held 7"));

    QTest::mouseClick(f.form->ScanButton(), Qt::LeftButton);
    QCOMPARE(f.form->ScanButton()->text(), QString("Start Scan"));
    QVERIFY(!f.form->Progress()->isVisible());
    held.Release();
    QTest::qWait(300);
    QCOMPARE(f.Cell(1, 2), QString("Waiting"));  // the late answers changed nothing

    clickTitle();  // idle: sorted by title, a second click reverses
    QCOMPARE(f.Cell(0, 1), QString("Fine"));
    QCOMPARE(f.Cell(1, 1), QString("Held 1"));
    clickTitle();
    QCOMPARE(f.Cell(0, 1), QString("Held 7"));

    QVERIFY(f.ScanToEnd());
    for (int r = 0; r < 8; ++r) QCOMPARE(f.Cell(r, 2), QString("OK"));
    QCOMPARE(held.TimedOut(), 0);
  }

  // Delete removes the ticked bookmarks from the document and the file at
  // once, and Cancel keeps that; Cancel alone changes nothing.
  void deleteAndCancel() {
    {
      Fixture f;
      const std::string before = f.File();
      QVERIFY(f.ScanToEnd());
      QTest::mouseClick(f.form->CloseButton(), Qt::LeftButton);
      QCOMPARE(f.form->result(), int(QDialog::Rejected));
      QCOMPARE(f.File(), before);
      QCOMPARE(f.session.Records().size(), std::size_t{5});
    }
    Fixture f;
    QVERIFY(f.ScanToEnd());
    QTest::mouseClick(f.form->ChooseButton(), Qt::LeftButton);
    QTest::mouseClick(f.form->DeleteButton(), Qt::LeftButton);
    QCOMPARE(f.form->Model()->rowCount(), 2);
    QCOMPARE(f.session.Records().size(), std::size_t{2});
    for (const char* gone : {"/404", "/503", "/418"})
      QVERIFY2(f.File().find(f.server.Url(gone)) == std::string::npos, gone);
    for (const char* kept : {"/200", "/301"}) QVERIFY2(f.File().find(f.server.Url(kept)) != std::string::npos, kept);
    QTest::mouseClick(f.form->CloseButton(), Qt::LeftButton);
    QCOMPARE(f.session.Records().size(), std::size_t{2});
    TBookmarkSession again;
    again.Open(f.dir / "links.xbel");
    QCOMPARE(again.Records().size(), std::size_t{2});
  }

  // "Open in browser..." opens the focused row's address.
  void openInBrowser() {
    Fixture f;
    f.form->List()->setCurrentIndex(f.form->Model()->index(1, 1));
    f.form->ListMenu()->actions().at(0)->trigger();
    QCOMPARE(f.opened, std::vector<std::string>{f.server.Url("/404")});
  }

  // "Check Dead Link..." from the Tools menu opens the window over the open
  // document; closing it while the server holds every check returns without
  // waiting for an answer.
  void commandClosesWhileChecksAreHeld() {
    LinkServer held;
    test::TempDir dir;
    std::string body;
    for (int i = 0; i < 6; ++i) body += Bookmark("Held", held.Url("/held"));
    test::WriteFile(dir / "default.xbel",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">" + body + "</xbel>");
    test::WriteFile(dir / "bookmark.ini", "[App]\r\nclosetotray=0\r\n");
    TXMLAppSettingType settings;
    TBookmarkSession session(dir.path(), &settings);
    session.Open(dir / "default.xbel");
    test::TableQuestions questions;
    TBkMainForm window(session, settings, questions);
    bool opened = false;
    window.SetDialogRunner([&](QDialog& d) {
      auto* form = qobject_cast<TDeadLinkForm*>(&d);
      if (!form) return int(QDialog::Rejected);
      opened = true;
      [&] { QCOMPARE(form->Model()->rowCount(), 6); }();
      QTest::mouseClick(form->ScanButton(), Qt::LeftButton);
      [&] { QVERIFY(QTest::qWaitFor([&] { return held.Held() == 5; }, 10000)); }();
      form->reject();
      return form->result();
    });
    window.Action(TAction::DeadLink)->trigger();
    QVERIFY(opened);
    QVERIFY(!window.StatusPanel(1)->text().contains("not available"));
    QCOMPARE(held.TimedOut(), 0);
    held.Release();
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::DeadLinkFormTest)
#include "dead_link_form_test.moc"
