// The browser tool bar over a browser list, offscreen.

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "settings/browser_list.h"
#include "support/test_support.h"
#include "ui/views/browser_toolbar.h"

namespace tessellink {

class BrowserToolBarTest : public QObject {
  Q_OBJECT
 private slots:
  void oneButtonPerBrowserAndAClickMakesItTheDefault() {
    test::TempDir dir;
    auto list = TXMLBrowserSettingType::Parse(
        "<BrowserSetting>"
        "<Browser isDefault=\"TRUE\"><BrowserName>Chromium</BrowserName><Path>/usr/bin/chromium</Path></Browser>"
        "<Browser isDefault=\"true\"><BrowserName>Mozilla Firefox</BrowserName><Path>/usr/bin/firefox</Path></Browser>"
        "<Browser isDefault=\"true\"><BrowserName>Opera</BrowserName><Path>/snap/bin/opera</Path></Browser>"
        "</BrowserSetting>",
        "Browser.xml");
    TBrowserToolBar bar(list, dir / "Browser.xml");
    const QList<QAction*> actions = bar.actions();
    QCOMPARE(actions.size(), 3);
    QStringList hints;
    for (QAction* a : actions) hints << a->toolTip();
    QCOMPARE(hints, (QStringList{"Chromium", "Mozilla Firefox", "Opera"}));
    // Only the exact "true" shows, and only one button is checked.
    QCOMPARE(actions[0]->isChecked(), false);
    QCOMPARE(actions[1]->isChecked(), true);
    QCOMPARE(actions[2]->isChecked(), false);

    QSignalSpy changed(&bar, &TBrowserToolBar::DefaultBrowserChanged);
    actions[0]->trigger();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(actions[0]->isChecked(), true);
    QCOMPARE(actions[1]->isChecked(), false);
    const auto saved = LoadBrowserList(dir / "Browser.xml");
    QCOMPARE(saved.Browser(0).IsDefault(), std::string("true"));
    QCOMPARE(saved.Browser(1).IsDefault(), std::string("false"));
    QCOMPARE(saved.Browser(2).IsDefault(), std::string("false"));
    // A click on the checked button leaves it the default.
    actions[0]->trigger();
    QCOMPARE(actions[0]->isChecked(), true);
    QCOMPARE(changed.size(), 1);
    // Assistive technology toggles the button instead of clicking it.
    actions[2]->setChecked(true);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(LoadBrowserList(dir / "Browser.xml").Browser(2).IsDefault(), std::string("true"));
    QCOMPARE(actions[0]->isChecked(), false);

    // After the options dialog the list is read again.
    list.Remove(1);
    bar.Rebuild();
    QCOMPARE(bar.actions().size(), 2);
    QCOMPARE(bar.actions()[1]->toolTip(), QStringLiteral("Opera"));
  }

  void aFailedSaveIsReported() {
    test::TempDir dir;
    TXMLBrowserSettingType list;
    list.Add().SetBrowserName("Chromium");
    TBrowserToolBar bar(list, dir / "no such folder" / "Browser.xml");
    QSignalSpy failed(&bar, &TBrowserToolBar::SaveFailed);
    bar.actions()[0]->trigger();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(list.Browser(0).IsDefault(), std::string("true"));  // the choice holds for this run
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::BrowserToolBarTest)
#include "browser_toolbar_test.moc"
