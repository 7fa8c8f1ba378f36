// TBookmarkViews over a session, offscreen: the views in step with each other.

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeView>
#include <QtTest>

#include "settings/app_settings.h"
#include "support/gui/session_fixture.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/models/bundle_list_model.h"
#include "ui/models/folder_tree_model.h"
#include "ui/models/tag_list_model.h"
#include "ui/views/bookmark_views.h"

namespace tessellink {

using test::SessionFixture;

namespace {

// Titles in model row order, so a comparison also checks the sort; Title() is turned into a
// QString from its data and size, not read as a null-terminated string.
QStringList ListTitles(const TBookmarkViews& v) {
  QStringList out;
  const TBookmarkListModel* m = v.ListModel();
  for (int r = 0; r < m->rowCount(); ++r) out << QString::fromUtf8(m->Record(r)->Title().data(), m->Record(r)->Title().size());
  return out;
}

// Looks up a QLineEdit of the views by object name and returns its text; the name must belong to
// such a child.
QString Field(const TBookmarkViews& v, const char* name) {
  return v.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
}

}  // namespace

class BookmarkViewsTest : public QObject {
  Q_OBJECT
 private slots:
  void layoutNamesAndStart() {
    SessionFixture f;
    TXMLAppSettingType settings;
    TBookmarkViews v(f.session(), settings);
    QTabWidget* tabs = v.NavigationBar();
    // The object name "JvPanel1" is checked exactly as written.
    QCOMPARE(tabs->objectName(), QStringLiteral("JvPanel1"));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Categories"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Tag List"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Tag Cloud"));
    QCOMPARE(tabs->currentIndex(), 0);
    // Each named widget must exist and carry a non-empty accessible name.
    for (const char* name : {"vstFolder", "vstBmk", "vstMainTag", "vstBundle", "pnl3", "TagCloud", "edtDescription",
                             "edtTags", "edtLink"}) {
      auto* w = v.findChild<QWidget*>(QString::fromLatin1(name));
      QVERIFY2(w, name);
      QVERIFY2(!w->accessibleName().isEmpty(), name);
    }
    QStringList labels;
    for (auto* l : v.PropertyPanel()->findChildren<QLabel*>()) labels << l->text();
    // The three labels are compared in the order findChildren returns them.
    QCOMPARE(labels, (QStringList{"Description:", "Tags:", "Link:"}));
    QVERIFY(v.BookmarkList()->uniformRowHeights());
    // The bundle list is the first pane of the tag splitter.
    QCOMPARE(v.TagSplitter()->widget(0), v.BundleList());

    // "All" focused, every bookmark listed, sorted by Title, the first row in the panel.
    QCOMPARE(v.FocusedFolderKind(), TFolderNodeKind::All);
    QVERIFY(v.FocusedFolderIsFixedEntry());
    // The default fixture holds six bookmarks, all listed under "All" in ascending Title order.
    QCOMPARE(ListTitles(v), (QStringList{"A", "B", "P1", "P2", "W1", "W2"}));
    QCOMPARE(v.ListStatus(), QStringLiteral("6 bookmarks in folder"));
    QCOMPARE(v.TotalStatus(), QStringLiteral("Total 6 bookmarks"));
    QCOMPARE(Field(v, "edtTags"), QStringLiteral("news"));
    QCOMPARE(Field(v, "edtLink"), QStringLiteral("http://a/"));
    // Section 1 is the Title column; section 2 is Link, as the header test shows.
    QCOMPARE(v.BookmarkList()->header()->sortIndicatorSection(), 1);
    // The window title is "Tessellink-" followed by the file path unchanged.
    QCOMPARE(TBookmarkViews::WindowTitle("/x/default.xbel"), QStringLiteral("Tessellink-/x/default.xbel"));
  }

  void emptyDocument() {
    SessionFixture f("<xbel version=\"1.0\"/>");
    TXMLAppSettingType settings;
    TBookmarkViews v(f.session(), settings);
    // Even an empty document gives the four fixed entries, with "Bookmark Libary" spelled as the
    // code has it.
    QCOMPARE(test::FlattenTree(*v.FolderModel()), (std::vector<std::string>{"All", "Hot", "Recent", "Bookmark Libary"}));
    QCOMPARE(v.FocusedFolderKind(), TFolderNodeKind::All);
    QCOMPARE(v.ListModel()->rowCount(), 0);
    QCOMPARE(v.ListStatus(), QStringLiteral("0 bookmarks in folder"));
    QCOMPARE(v.TotalStatus(), QStringLiteral("Total 0 bookmarks"));
    // The concatenation is empty only if all three fields are empty.
    QCOMPARE(Field(v, "edtDescription") + Field(v, "edtTags") + Field(v, "edtLink"), QString());
  }

  void eachEntryTagAndBundleShowsItsSet() {
    SessionFixture f;
    TXMLAppSettingType settings;
    // Recent is limited to two bookmarks before the views are built.
    settings.SetRecent(2);
    TBookmarkViews v(f.session(), settings);
    // Counts StateChanged emissions across the four focus changes below.
    QSignalSpy state(&v, &TBookmarkViews::StateChanged);
    TFolderTreeModel* tree = v.FolderModel();

    // The library root lists only the bookmarks directly under the document root, A and B, and
    // selects no folder.
    v.FocusFolder(tree->LibraryRoot());
    QCOMPARE(ListTitles(v), (QStringList{"A", "B"}));
    QCOMPARE(v.FocusedContainer().Node(), f.session().Root().Node());
    QVERIFY(v.FocusedFolderIsTopLevel());
    QVERIFY(!v.SelectedFolder());
    // Folder paths end in a backslash; Work lists its own W1 and W2 but nothing from
    // Work\Projects.
    v.FocusFolder(tree->FindPath("Work\\"));
    QCOMPARE(ListTitles(v), (QStringList{"W1", "W2"}));  // not the subfolder's
    QCOMPARE(v.CurrentListKind(), TListKind::Folder);
    QCOMPARE(v.SelectedFolder().Title(), std::string_view("Work"));
    v.FocusFixedEntry(TFolderNodeKind::Hot);
    QCOMPARE(ListTitles(v), (QStringList{"P1"}));
    // The panel prefixes "[Hot]" to the tags of a bookmark shown under Hot.
    QCOMPARE(Field(v, "edtTags"), QStringLiteral("[Hot] work"));
    v.FocusFixedEntry(TFolderNodeKind::Recent);
    QCOMPARE(v.ListModel()->rowCount(), 2);  // Recent = 2, then sorted by the saved column
    QCOMPARE(ListTitles(v), (QStringList{"A", "B"}));
    // At least one StateChanged per focus change, four in all.
    QVERIFY(state.count() >= 4);

    // Choosing tag "work" lists P1 and W1, and the status switches from "in folder" to "showing".
    v.TagList()->setCurrentIndex(v.TagModel()->IndexOfTag("work"));
    QCOMPARE(ListTitles(v), (QStringList{"P1", "W1"}));
    QCOMPARE(v.ListStatus(), QStringLiteral("2 bookmarks showing"));
    QCOMPARE(v.FocusedTag(), std::string("work"));
    // The Daily bundle joins news and sport, giving A and W1.
    v.BundleList()->setCurrentIndex(v.BundleModel()->index(0, 0));  // Daily: news, sport
    QCOMPARE(ListTitles(v), (QStringList{"A", "W1"}));
    QCOMPARE(v.CurrentListKind(), TListKind::Bundle);
    // A title search for "p" lists P1 and P2.
    v.QuickSearch(QStringLiteral("p"), sfTitle);
    QCOMPARE(ListTitles(v), (QStringList{"P1", "P2"}));
    QCOMPARE(v.CurrentListKind(), TListKind::Search);

    // The panel says "None" for a bookmark without tags.
    v.BookmarkList()->setCurrentIndex(v.ListModel()->index(1, 0));
    // Row 1 of the search list is P2, which has no tags, so the field reads "None".
    QCOMPARE(Field(v, "edtTags"), QStringLiteral("None"));
    QCOMPARE(Field(v, "edtLink"), QStringLiteral("http://p2/"));
  }

  void headerClicksFlipTheDirectionAndAreStored() {
    SessionFixture f;
    TXMLAppSettingType settings;
    TBookmarkViews v(f.session(), settings);
    QCOMPARE(ListTitles(v), (QStringList{"A", "B", "P1", "P2", "W1", "W2"}));
    // Every click flips the stored direction, whatever the column: Title ascending, then Link,
    // gives Link descending (direction 1), reversing the list.
    v.HeaderClicked(2);  // Link, after Title ascending: descending
    QCOMPARE(settings.LastSortColumn(), 2);
    QCOMPARE(settings.LastSortDirection(), 1);
    QCOMPARE(ListTitles(v), (QStringList{"W2", "W1", "P2", "P1", "B", "A"}));
    QCOMPARE(v.BookmarkList()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A second click on Link flips back to ascending (0).
    v.HeaderClicked(2);
    QCOMPARE(settings.LastSortDirection(), 0);
    QCOMPARE(ListTitles(v), (QStringList{"A", "B", "P1", "P2", "W1", "W2"}));
    // A real click on the header section does the same.
    QHeaderView* header = v.BookmarkList()->header();
    // The views must be shown and exposed before a real mouse click can reach the header.
    v.resize(900, 500);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    // x is the middle of section 1 in viewport coordinates.
    const int x = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    // From Link ascending, a click on Title flips to descending, so W2 comes first.
    QCOMPARE(settings.LastSortColumn(), 1);
    QCOMPARE(settings.LastSortDirection(), 1);
    QCOMPARE(ListTitles(v).front(), QStringLiteral("W2"));
  }

  void lastFolderSurvivesAWindowLifetime() {
    SessionFixture f;
    TXMLAppSettingType settings;
    {
      TBookmarkViews v(f.session(), settings);
      v.FocusFolder(v.FolderModel()->FindPath("Work\\Projects\\"));
      // The folder path is stored only by this explicit call, made before the views are destroyed.
      v.SaveViewState();
    }
    QCOMPARE(std::string(settings.LastFolderPath()), std::string("Work\\Projects\\"));
    {
      TBookmarkViews v(f.session(), settings);
      // Construction alone does not restore the folder; "All" is focused until RestoreViewState.
      QCOMPARE(v.FocusedFolderKind(), TFolderNodeKind::All);
      v.RestoreViewState();
      QCOMPARE(v.FolderModel()->FolderPath(v.FocusedFolderEntry()), std::string("Work\\Projects\\"));
      QCOMPARE(ListTitles(v), (QStringList{"P1", "P2"}));
      v.FocusFolder(v.FolderModel()->LibraryRoot());
      // Saving with the library root focused stores an empty path.
      v.SaveViewState();
    }
    QCOMPARE(std::string(settings.LastFolderPath()), std::string());
    // A path that names no folder makes RestoreViewState fall back to "All".
    settings.SetLastFolderPath("Nowhere\\");
    TBookmarkViews v(f.session(), settings);
    v.RestoreViewState();
    QCOMPARE(v.FocusedFolderKind(), TFolderNodeKind::All);
  }

  void followsTheSession() {
    SessionFixture f;
    TXMLAppSettingType settings;
    TBookmarkViews v(f.session(), settings);
    v.FocusFolder(v.FolderModel()->FindPath("Work\\"));
    QSignalSpy status(&v, &TBookmarkViews::StatusChanged);
    TBookmarkFields fields;
    fields.title = "W0";
    // W0 is added inside Work, the focused container, and sorts before W1.
    f.session().AddBookmark(v.FocusedContainer(), fields);
    QCOMPARE(ListTitles(v), (QStringList{"W0", "W1", "W2"}));
    QVERIFY(!status.isEmpty());
    // The second argument of StatusChanged carries the total text: 6 + 1 = 7.
    QCOMPARE(status.last().at(1).toString(), QStringLiteral("Total 7 bookmarks"));
    QCOMPARE(v.ListStatus(), QStringLiteral("3 bookmarks showing"));

    // The selection followed W1 down a row; selected bookmarks come in list order.
    v.BookmarkList()->selectionModel()->select(v.ListModel()->index(2, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // W1 moved from row 0 to row 1 and stayed selected, so selecting row 2 (W2) gives two selected
    // bookmarks.
    QCOMPARE(v.SelectedBookmarkCount(), 2);
    const auto selected = v.SelectedBookmarks();
    QCOMPARE(selected.front().Title(), std::string_view("W1"));
    QCOMPARE(selected.back().Title(), std::string_view("W2"));

    // An edit of the focused bookmark refreshes the panel.
    fields = {};
    // Fields are reset first, so the edit changes only the description.
    fields.desc = "now described";
    f.session().EditBookmark(v.FocusedBookmark(), fields);
    QCOMPARE(Field(v, "edtDescription"), QStringLiteral("now described"));

    // Another file: "All" again.
    f.OpenOther("<xbel version=\"1.0\"><bookmark href='http://z/'><title>Z</title></bookmark></xbel>");
    // Opening another file puts the focus back on "All".
    QCOMPARE(v.FocusedFolderKind(), TFolderNodeKind::All);
    QCOMPARE(ListTitles(v), (QStringList{"Z"}));
    QCOMPARE(v.TotalStatus(), QStringLiteral("Total 1 bookmarks"));
  }

  void keysMoveBetweenTheViews() {
    SessionFixture f("<xbel version=\"1.0\"><folder><title>News</title></folder><folder><title>Other</title>"
                     "<folder><title>Nested</title></folder></folder><folder><title>Notes</title></folder></xbel>");
    TXMLAppSettingType settings;
    TBookmarkViews v(f.session(), settings);
    v.resize(900, 500);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    // Focus must be in the folder tree for its key presses to count.
    v.FocusView(TViewFocus::FolderTree);
    v.FocusFolder(v.FolderModel()->FindPath("Other\\"));
    // Type-ahead: the next caption after the focused entry, not wrapping, not into collapsed folders.
    v.FolderTree()->collapse(v.FolderModel()->FindPath("Other\\"));
    // From Other, N skips the collapsed Nested and lands on Notes; a second N stays there because
    // nothing after it starts with N and News is never reached by wrapping.
    QTest::keyClick(v.FolderTree(), Qt::Key_N);
    QCOMPARE(v.FolderModel()->FolderPath(v.FocusedFolderEntry()), std::string("Notes\\"));
    QTest::keyClick(v.FolderTree(), Qt::Key_N);
    QCOMPARE(v.FolderModel()->FolderPath(v.FocusedFolderEntry()), std::string("Notes\\"));

    // Right moves focus from the tree to the list, and Left moves it back.
    QTest::keyClick(v.FolderTree(), Qt::Key_Right);
    QCOMPARE(v.FocusedView(), TViewFocus::BookmarkList);
    QTest::keyClick(v.BookmarkList(), Qt::Key_Left);
    QCOMPARE(v.FocusedView(), TViewFocus::FolderTree);
    QSignalSpy up(&v, &TBookmarkViews::QuickSearchFocusRequested);
    v.FocusFixedEntry(TFolderNodeKind::All);
    // Up on "All", the first entry, asks for the quick search exactly once.
    QTest::keyClick(v.FolderTree(), Qt::Key_Up);
    QCOMPARE(up.count(), 1);
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::BookmarkViewsTest)
#include "bookmark_views_test.moc"
