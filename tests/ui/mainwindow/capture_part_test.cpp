// The capture part in the main window, offscreen, over a desktop of made-up
// windows whose browsers copy their address when they get Ctrl+C.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest>

#include <map>

#include "app/run_log.h"
#include "browser/core/page_capture_rules.h"
#include "browser/page_capture.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/bookmark_ex_form.h"
#include "ui/dialogs/tag_edit.h"
#include "ui/mainwindow/capture_part.h"
#include "ui/mainwindow/main_window.h"

namespace tessellink {

namespace {

struct TFakeWindow {
  TWindowClass windowClass;
  std::string caption;
  std::string address;  // what Ctrl+C copies; empty: the copy gives nothing
};

// A desktop of made-up windows. Lookups by id read the map, and sent keys are recorded and acted
// on like a browser's copy.
class TFakeDesktop : public IDesktopWindows {
 public:
  // Keyed by window id. No test puts id 0 in the map, so 0 acts as no window.
  std::map<TWindowId, TFakeWindow> windows;
  TWindowId front = 0;
  // Returned by WindowInFrontOfOthers whatever argument it is given.
  TWindowId inFrontOfOthers = 0;
  // Every stroke sent, in order, for comparison with the expected sequence.
  TKeyStrokes keys;

  TWindowId ActiveWindow() override { return front; }
  TWindowId WindowInFrontOfOthers(uint32_t) override { return inFrontOfOthers; }
  // count() is checked before operator[], so asking about an unknown id does not add an empty
  // entry to the map.
  TWindowClass ClassOf(TWindowId w) override { return windows.count(w) ? windows[w].windowClass : TWindowClass{}; }
  std::string CaptionOf(TWindowId w) override { return windows.count(w) ? windows[w].caption : std::string(); }
  // An unknown id leaves the front window as it was.
  void Activate(TWindowId w) override {
    if (windows.count(w)) front = w;
  }
  // Tracks whether Control_L is held and, on a press of 'c' with it, puts the front window's
  // address on the clipboard. An empty address leaves the clipboard as it was, which the
  // stale-text test relies on.
  void SendKeys(const TKeyStrokes& sent) override {
    bool ctrl = false;
    for (const TKeyStroke& k : sent) {
      keys.push_back(k);
      if (k.keysym == kXkControlL) ctrl = k.press;
      if (ctrl && k.press && k.keysym == 'c' && windows.count(front) && !windows[front].address.empty())
        QGuiApplication::clipboard()->setText(QString::fromStdString(windows[front].address));
    }
  }
  // Always reports that no modifier is held.
  bool ModifiersDown() override { return false; }
};

// Distinct nonzero ids, leaving 0 for no window in front.
constexpr TWindowId kFirefox = 11, kOpera = 12, kChromium = 13, kEditor = 14, kOwn = 15, kUntitled = 16;

}  // namespace

class CapturePartTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<TXMLAppSettingType> settings_;
  std::unique_ptr<TBookmarkSession> session_;
  test::TableQuestions questions_;
  std::unique_ptr<TBkMainForm> window_;
  TFakeDesktop desktop_;
  TCapturePart* part_ = nullptr;

 private slots:
  // Runs before each test, so every test starts from a new folder, session, window and desktop.
  void init() {
    dir_ = std::make_unique<test::TempDir>();
    // One folder and one bookmark, so quiet adds land after both at the top level.
    test::WriteFile(*dir_ / "default.xbel",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"><folder><title>Work</title>"
                    "</folder><bookmark href='http://old.example/'><title>Old</title></bookmark></xbel>");
    settings_ = std::make_unique<TXMLAppSettingType>();
    session_ = std::make_unique<TBookmarkSession>(dir_->path(), settings_.get());
    session_->Open(*dir_ / "default.xbel");
    window_ = std::make_unique<TBkMainForm>(*session_, *settings_, questions_);
    // Resetting also clears the key record and the front window left by the last test.
    desktop_ = TFakeDesktop{};
    desktop_.windows = {
        {kFirefox, {{"Navigator", "firefox-esr"}, "News \u2014 Mozilla Firefox", "http://news.example.org/today"}},
        {kOpera, {{"opera", "Opera"}, "Start - Opera", "http://opera.example/"}},
        {kChromium, {{"chromium", "Chromium"}, "Shop - Chromium", "  http://shop.example/\n"}},
        {kEditor, {{"gedit", "Gedit"}, "notes.txt - gedit", "notes"}},
        {kOwn, {{"tessellink", "Tessellink"}, "Tessellink", ""}},
        {kUntitled, {{"chromium", "Chromium"}, "", "http://untitled.example/"}},
    };
    // The part is added to the window, and a pointer is kept to drive it directly.
    part_ = &window_->AddPart(std::make_unique<TCapturePart>(*window_, &desktop_, nullptr));
    // Each browser helper's Wait is replaced with one pass of the event loop, ignoring the time
    // and the condition, so a capture finishes at once.
    part_->PrepareHelper = [](TBrowserHelper& helper) {
      helper.Wait = [](int, const std::function<bool()>&) { QCoreApplication::processEvents(); };
    };
    // Known stale text on the clipboard, so a test can tell whether the address really came from
    // the copy.
    QGuiApplication::clipboard()->setText("stale text from before");
  }

  // The window is dropped before the session it was built over.
  void cleanup() {
    window_.reset();
    session_.reset();
  }

  void hotkeyOpensTheAddWindowFilledWithThePage_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("f8First");
    // Rows give the front window, the expected title, the link, and whether F8 comes before the
    // address-bar keys. "News — Mozilla Firefox" gives the title "News".
    QTest::newRow("Firefox ESR") << int(kFirefox) << "News" << "http://news.example.org/today" << false;
    QTest::newRow("Opera gets F8 first") << int(kOpera) << "Start" << "http://opera.example/" << true;
    // The copied text has leading blanks and a trailing newline; the link must be trimmed.
    QTest::newRow("Chromium, blanks trimmed") << int(kChromium) << "Shop" << "http://shop.example/" << false;
  }
  void hotkeyOpensTheAddWindowFilledWithThePage() {
    QFETCH(int, window);
    QFETCH(QString, title);
    QFETCH(QString, link);
    QFETCH(bool, f8First);
    desktop_.front = static_cast<TWindowId>(window);
    part_->AddFromHotkey();
    TBookmarkExForm* form = window_->AddBookmarkForm();
    QVERIFY(form->isVisible());
    QCOMPARE(form->TitleBox()->text(), title);
    QCOMPARE(form->LinkBox()->text(), link);
    // The tags must equal what AutoTags builds from the same title and link.
    QCOMPARE(form->TagsBox()->text(),
             QString::fromStdString(TXbelBuilder::AutoTags(title.toStdString(), link.toStdString())));
    QVERIFY(part_->LastBalloonText.isEmpty());
    // Alt+D reaches the address bar (after F8 for Opera); Ctrl+C copies it.
    TKeyStrokes expected = f8First ? PressKey(kXkF8) : TKeyStrokes{};
    // Worked order for Opera: F8, then Alt+D, then Ctrl+C. The other browsers start at Alt+D.
    for (const TKeyStrokes& k : {AltKey('d'), CtrlText("c")}) expected.insert(expected.end(), k.begin(), k.end());
    QCOMPARE(desktop_.keys.size(), expected.size());
    // Both the count and the exact strokes are compared, so an extra or reordered key fails.
    QVERIFY(desktop_.keys == expected);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(desktop_.windows[window].address));
  }

  void captureThatFindsNoPageFailsWithItsBalloon_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("keysSent");
    QTest::newRow("an editor: no keys at all") << int(kEditor) << false;
    QTest::newRow("no window in front") << 0 << false;
    QTest::newRow("the program's own window") << int(kOwn) << false;
    // The untitled browser gets the keys and yields an address, but without a caption the capture
    // still fails.
    QTest::newRow("a browser without a caption: the address is read, and still it fails") << int(kUntitled) << true;
  }
  void captureThatFindsNoPageFailsWithItsBalloon() {
    QFETCH(int, window);
    QFETCH(bool, keysSent);
    desktop_.front = static_cast<TWindowId>(window);
    part_->AddFromHotkey();
    QVERIFY(!window_->AddBookmarkForm()->isVisible());
    QCOMPARE(part_->LastBalloonTitle, QString(kCaptureFailedTitle));
    QCOMPARE(part_->LastBalloonText, QString(kCaptureFailedText));
    // Keys are sent only in the untitled browser row; the other windows are turned away before any
    // key.
    QCOMPARE(!desktop_.keys.empty(), keysSent);
  }

  void staleClipboardTextIsNeverTakenForTheAddress() {
    // With the address cleared, Ctrl+C leaves "stale text from before" on the clipboard. The quiet
    // add must not take that text, and no record may be added.
    desktop_.windows[kFirefox].address.clear();  // this browser's copy gives nothing
    desktop_.front = kFirefox;
    const std::size_t before = session_->Records().size();
    part_->AddQuietlyFromHotkey();
    QCOMPARE(session_->Records().size(), before);
    QCOMPARE(part_->LastBalloonText, QString(kQuietAddFailedText));
  }

  void silentHotkeyAppendsThePageAtTheTopLevel() {
    desktop_.front = kChromium;
    part_->AddQuietlyFromHotkey();
    QCOMPARE(part_->LastBalloonText, QString(kQuietAddedText));
    QVERIFY(part_->LastBalloonTitle.isEmpty());
    // The quiet add appends the page as the last child of the root, after Work and Old.
    const TXMLBookmarkType last(session_->Root().Node().last_child());
    QCOMPARE(QString::fromStdString(std::string(last.Title())), QString("Shop"));
    QCOMPARE(QString::fromStdString(std::string(last.Href())), QString("http://shop.example/"));
    // The new node has a session record, and the document has been saved to the file.
    QVERIFY(session_->FindRecord(last));
    QVERIFY(test::ReadFile(*dir_ / "default.xbel").find("http://shop.example/") != std::string::npos);
  }

  void silentCaptureWithoutATitleAddsNothing() {
    // An empty caption gives no title, so nothing is added even though the address can be read.
    desktop_.windows[kChromium].caption = "";
    desktop_.front = kChromium;
    const std::size_t before = session_->Records().size();
    part_->AddQuietlyFromHotkey();
    QCOMPARE(session_->Records().size(), before);
    QCOMPARE(part_->LastBalloonText, QString(kQuietAddFailedText));
  }

  void trayIconsCaptureTheWindowInFrontOfOthers() {
    // The click leaves the program's own window in front.
    desktop_.front = kOwn;
    // The tray path ignores the front window, which is the program's own, and captures the window
    // in front of others.
    desktop_.inFrontOfOthers = kFirefox;
    part_->AddFromTray();
    QCOMPARE(window_->AddBookmarkForm()->LinkBox()->text(), QString("http://news.example.org/today"));
    desktop_.front = kOwn;
    desktop_.inFrontOfOthers = kOpera;
    part_->AddQuietlyFromTray();
    QCOMPARE(part_->LastBalloonText, QString(kQuietAddedText));
    QCOMPARE(QString::fromStdString(std::string(TXMLBookmarkType(session_->Root().Node().last_child()).Href())),
             QString("http://opera.example/"));
  }

  void withoutAnX11DisplayCaptureIsOffWithOneLogLine() {
    // The window made in init() already has the program's own capture part:
    // offscreen, it found no X11 display.
    TRunLog log(dir_->path());
    // The log is attached only while the second window is built and is detached before it goes out
    // of scope, so the builder is not left pointing at it.
    session_->Builder().RunLog = &log;
    TBkMainForm second(*session_, *settings_, questions_);
    session_->Builder().RunLog = nullptr;
    int lines = 0;
    for (const std::string& line : log.Lines())
      if (line.find("capture and hotkeys are off: no X11 display (offscreen)") != std::string::npos) ++lines;
    // Building the second window writes the line exactly once.
    QCOMPARE(lines, 1);
  }

  void addRequestLinesFillTheAddWindow() {
    // The request lines are a marker, a link and a caption. The " - Mozilla Firefox" suffix is
    // cut, leaving the space before it at the end of the title.
    window_->ShowAddRequest({"[Tessellink]", "http://www.example.com/", "Welcome to the Example Shop - Mozilla Firefox"});
    TBookmarkExForm* form = window_->AddBookmarkForm();
    QCOMPARE(form->TitleBox()->text(), QString("Welcome to the Example Shop "));
    QCOMPARE(form->TagsBox()->text(), QString("Example Shop"));
    // Two lines: the link and the tags change, the title stays.
    window_->ShowAddRequest({"[Tessellink]", "http://other.example/"});
    QCOMPARE(form->TitleBox()->text(), QString("Welcome to the Example Shop "));
    QCOMPARE(form->LinkBox()->text(), QString("http://other.example/"));
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::CapturePartTest)
#include "capture_part_test.moc"
