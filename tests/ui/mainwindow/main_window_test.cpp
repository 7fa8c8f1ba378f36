// The main window over a session, offscreen.

#include <QtTest>

#include "app/user_questions.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "support/test_support.h"
#include "ui/mainwindow/main_window.h"

namespace tessellink {
namespace {

class NoQuestions : public IUserQuestions {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void Inform(const std::string&) override {}
  void ShowError(const std::string& message) override { errors.push_back(message); }
  int Choose(const TChoiceQuestion&) override { return -1; }
  std::vector<std::string> errors;
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void titleNamesTheOpenFile() {
    test::TempDir dir;
    test::WriteFile(dir / "a.xbel", "<xbel version=\"1.0\"/>");
    TXMLAppSettingType settings;
    TBookmarkSession session(dir.path(), &settings);
    NoQuestions questions;
    TBkMainForm window(session, settings, questions);
    window.OpenDocument(QString::fromStdString((dir / "a.xbel").string()));
    QCOMPARE(window.windowTitle(), QStringLiteral("a.xbel - Tessellink"));
    window.OpenDocument(QString::fromStdString((dir / "missing.xbel").string()));
    QCOMPARE(questions.errors.size(), std::size_t{1});
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::MainWindowTest)
#include "main_window_test.moc"
