// The "Tag Cloud" tab over a session, offscreen: when the page is built, what
// it shows, and what a click on a tag lists.

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include "settings/app_settings.h"
#include "store/tag_cloud.h"
#include "support/gui/session_fixture.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/views/bookmark_views.h"
#include "ui/views/tag_cloud.h"

namespace tessellink {

namespace {

// Builds one bookmark whose address is made from its title; the tags go into the metadata only
// when non-empty and are inserted raw, so "&" must already be written "&amp;".
std::string Tagged(const std::string& title, const std::string& tags) {
  std::string b = "<bookmark href='http://" + title + ".example/'><title>" + title + "</title>";
  if (!tags.empty()) b += "<info><metadata owner='http://www.tessellink.net/xbel/tags'>" + tags + "</metadata></info>";
  return b + "</bookmark>";
}

std::string Doc(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">" + body + "</xbel>";
}

// Six bookmarks with space-separated tags: "four" has none, "R&amp;D" reads as R&D, "Käse" is
// non-ASCII, and "100%41" looks like an escape.
const std::string kDoc = Doc(Tagged("one", "c# news") + Tagged("two", "R&amp;D news") + Tagged("three", "Käse") +
                             Tagged("four", "") + Tagged("five", "news Käse") + Tagged("six", "100%41"));

QStringList ListTitles(const TBookmarkViews& v) {
  QStringList out;
  const TBookmarkListModel* m = v.ListModel();
  for (int r = 0; r < m->rowCount(); ++r) out << QString::fromUtf8(m->Record(r)->Title().data(), m->Record(r)->Title().size());
  // Sorted so each comparison ignores the list's own order.
  out.sort();
  return out;
}

// The anchors of the page in order: the address and the text of each.
QList<QPair<QString, QString>> Anchors(const QTextBrowser& page) {
  // Walks every fragment of every block and keeps those formatted as anchors, with their href and
  // text.
  QList<QPair<QString, QString>> out;
  for (QTextBlock b = page.document()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.charFormat().isAnchor()) out << qMakePair(f.charFormat().anchorHref(), f.text());
    }
  return out;
}

// Clicks the middle of the link whose text is `text`, as a user would.
bool ClickLink(QTextBrowser& page, const QString& text) {
  for (QTextBlock b = page.document()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.charFormat().isAnchor() || f.text() != text) continue;
      QTextCursor c(page.document());
      // Aims at the middle character of the fragment; cursorRect gives viewport coordinates, which
      // the click on the viewport needs.
      c.setPosition(f.position() + f.length() / 2);
      const QPoint at = page.cursorRect(c).center();
      QTest::mouseClick(page.viewport(), Qt::LeftButton, {}, at);
      return true;
    }
  // False when no anchor has exactly this text.
  return false;
}

// Members are initialized in declaration order, so the fixture, settings and questions exist
// before views and cloud use them in the initializer list.
struct Cloud {
  explicit Cloud(const std::string& xml = kDoc, std::filesystem::path header = test::SuppliedDataPath(kTagCloudHeaderFileName))
      : f(xml), views(f.session(), settings), cloud(views, f.session(), std::move(header), questions) {
    // Shown at a fixed size so tab switches and clicks behave as in the running window.
    views.resize(800, 600);
    views.show();
  }
  // Switching to the cloud tab is what triggers a build while the page is stale.
  void ShowCloud() { views.NavigationBar()->setCurrentWidget(views.TagCloud()); }
  test::SessionFixture f;
  TXMLAppSettingType settings;
  test::TableQuestions questions;
  TBookmarkViews views;
  TTagCloud cloud;
};

}  // namespace

class TagCloudTest : public QObject {
  Q_OBJECT
 private slots:
  void builtWhenShownWhileStale() {
    Cloud c;
    QVERIFY(c.cloud.Stale());
    QCOMPARE(c.cloud.BuildCount(), 0);
    c.ShowCloud();
    QVERIFY(!c.cloud.Stale());
    QCOMPARE(c.cloud.BuildCount(), 1);
    // Leaving the tab and coming back does not rebuild a page that is not stale.
    c.views.NavigationBar()->setCurrentIndex(0);
    c.ShowCloud();
    QCOMPARE(c.cloud.BuildCount(), 1);
    // Edits leave the page as it is.
    c.f.session().AddBookmark(c.f.session().Root(), TBookmarkFields{.title = "new", .tags = "fresh"});
    // An added bookmark neither rebuilds the page nor marks new tags on it.
    QCOMPARE(c.cloud.BuildCount(), 1);
    QVERIFY(c.views.TagCloud()->toPlainText().indexOf("fresh") < 0);
    // "Refresh " builds it anew.
    QMenu* menu = c.cloud.Menu();
    QCOMPARE(menu->actions().size(), 1);
    // The action text has a trailing space, compared exactly.
    QCOMPARE(menu->actions().front()->text(), QStringLiteral("Refresh "));
    menu->actions().front()->trigger();
    QCOMPARE(c.cloud.BuildCount(), 2);
    QVERIFY(c.views.TagCloud()->toPlainText().indexOf("fresh") >= 0);
    // Another file while the cloud is shown: built at once.
    c.f.OpenOther(Doc(Tagged("x", "other")));
    // Opening another file while the cloud tab is current rebuilds at once.
    QCOMPARE(c.cloud.BuildCount(), 3);
    QVERIFY(c.views.TagCloud()->toPlainText().indexOf("other") >= 0);
    // Another file while another tab is shown: stale until the tab is shown, once.
    c.views.NavigationBar()->setCurrentIndex(0);
    c.f.OpenOther(Doc(Tagged("y", "later")), "later.xbel");
    // Opening a file behind another tab only marks the page stale; it is built once when the tab
    // is shown.
    QVERIFY(c.cloud.Stale());
    QCOMPARE(c.cloud.BuildCount(), 3);
    c.ShowCloud();
    QCOMPARE(c.cloud.BuildCount(), 4);
    QVERIFY(c.views.TagCloud()->toPlainText().indexOf("later") >= 0);
  }

  void pageHoldsEveryTagSortedWithItsClass() {
    Cloud c;
    c.ShowCloud();
    const auto anchors = Anchors(*c.views.TagCloud());
    QStringList texts;
    for (const auto& a : anchors) texts << a.second;
    // Tags sort regardless of case, "(none)" first: c#, Käse, news, R&D.
    QCOMPARE(texts, (QStringList{"(none)", "100%41", "c#", "Käse", "news", "R&D"}));
    // The href percent-encodes "#", so "c#" becomes "tag:c%23".
    QCOMPARE(anchors[2].first, QStringLiteral("tag:c%23"));
  }

  // A real click on each link lists that tag's bookmarks, whatever the tag holds.
  void clicksListTheTagsBookmarks() {
    struct Row {
      QString link;
      QStringList titles;
    };
    const Row rows[] = {
        {"c#", {"one"}},
        {"R&D", {"two"}},
        {"Käse", {"five", "three"}},
        {"news", {"five", "one", "two"}},
        {"(none)", {"four"}},
        {"100%41", {"six"}},  // not read as an escape
    };
    Cloud c;
    c.ShowCloud();
    for (const Row& row : rows) {
      QVERIFY2(ClickLink(*c.views.TagCloud(), row.link), qPrintable(row.link));
      QCOMPARE(ListTitles(c.views), row.titles);
      // The status count equals the listed titles, e.g. 3 for "news".
      QCOMPARE(c.views.ListStatus(), QStringLiteral("%1 bookmarks showing").arg(row.titles.size()));
    }
  }

  void addressesAsOlderPagesWroteThem() {
    struct Row {
      const char* address;
      QStringList titles;
    };
    const Row rows[] = {
        {"tag:(no%20tag)", {"four"}},
        {"tag:(NO%20Tag)", {"four"}},
        {"tag:K%C3%A4se", {"five", "three"}},
        {"tag:R%26D", {"two"}},
    };
    Cloud c;
    for (const Row& row : rows) {
      // Navigate takes addresses directly, with no click: "(no tag)" in any case means untagged,
      // and percent-encoded UTF-8 and "&" are decoded.
      c.cloud.Navigate(QUrl(row.address));
      QCOMPARE(ListTitles(c.views), row.titles);
    }
    // Other addresses change nothing.
    c.cloud.Navigate(QUrl("http://elsewhere.example/"));
    // A non-tag address leaves the list from the last row, "two".
    QCOMPARE(ListTitles(c.views), QStringList{"two"});
  }

  void emptyDocumentAndMissingHeader() {
    Cloud empty(Doc(""));
    empty.ShowCloud();
    QVERIFY(Anchors(*empty.views.TagCloud()).isEmpty());
    // An empty document gives no anchors and reports no error.
    QVERIFY(empty.questions.errors.empty());

    test::TempDir dir;
    Cloud noHeader(kDoc, dir / "missing.htm");
    noHeader.ShowCloud();
    QCOMPARE(noHeader.questions.errors.size(), std::size_t{1});
    // A missing header file gives exactly one error naming the file, and the page holds no
    // anchors.
    QVERIFY(noHeader.questions.errors.front().find("missing.htm") != std::string::npos);
    QVERIFY(Anchors(*noHeader.views.TagCloud()).isEmpty());
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::TagCloudTest)
#include "tag_cloud_test.moc"
