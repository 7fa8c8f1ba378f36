#pragma once
// The main window: the views over the open document, its menus, tool bars
// and status bar. Everything it shows comes from the session and the models
// over it; the window wires them to widgets and actions, and runs the commands
// through the core's command logic (TMainCommands, ActionStates).

#include <QMainWindow>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/bookmark_session.h"
#include "session/command_states.h"
#include "session/layout_files.h"
#include "session/main_commands.h"

class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;

namespace tessellink {

class TXMLAppSettingType;
class IUserQuestions;
class TBookmarkViews;
class TBookmarkExForm;
class IDesktopWindows;
class TSearchForm;
class TShareCommands;
class TQtDispatcher;

// A part of the program that brings its own commands, dialogs or timers to
// the window (import and export, options, synchronisation, link check ...).
// The window owns it and destroys it first, so that a part's workers are
// stopped before anything they report to goes.
class TWindowPart {
 public:
  virtual ~TWindowPart() = default;
};

// The file dialogs the window asks for a name.
enum class TFileQuestion { NewFile, OpenFile, SaveAs };

class TBkMainForm : public QMainWindow, private ISessionListener {
  Q_OBJECT
 public:
  TBkMainForm(TBookmarkSession& session, TXMLAppSettingType& settings, IUserQuestions& questions,
              QWidget* parent = nullptr);
  ~TBkMainForm() override;

  // ---- hooks: the program's parts and the tests hand these in
  // Runs a modal dialog; QDialog::exec by default.
  void SetDialogRunner(std::function<int(QDialog&)> runner) { runDialog_ = std::move(runner); }
  // Asks for a file name; the file dialogs by default. Empty: cancelled.
  void SetFileAsker(std::function<QString(TFileQuestion)> asker) { askFile_ = std::move(asker); }
  // Opens a link in the chosen browser; xdg-open by default.
  void SetBrowserLauncher(TUrlLauncher launcher);
  // The tool bar at the right end with one button per browser, once the
  // start-up has added it; null before.
  QToolBar* BrowserToolBar() const;

  // ---- parts, for the program and the tests
  TBookmarkViews* Views() const { return views_; }
  TMainCommands& Commands() { return commands_; }
  QAction* Action(TAction action) const { return actions_[static_cast<std::size_t>(action)]; }
  QLineEdit* SearchBox() const { return searchBox_; }
  QLabel* StatusPanel(int index) const { return status_[index]; }
  QProgressBar* Progress() const { return progress_; }
  TBookmarkExForm* AddBookmarkForm();
  QMenu* ListMenu() const { return listMenu_; }
  QMenu* FolderMenu() const { return folderMenu_; }
  QMenu* BundleMenu() const { return bundleMenu_; }
  // The View menu's check items by their stored names ("TBXItem15", ...).
  QAction* ViewItem(const char* name) const;
  TLayoutFile& BookmarkIni() { return bookmarkIni_; }
  // Closing from the title bar hides to the tray where there is one and
  // minimises where there is none, unless "closetotray" is off.
  bool CloseToTray() const;

  // ---- for the parts of the program (window_parts.h)
  TBookmarkSession& Session() { return session_; }
  TXMLAppSettingType& Settings() { return settings_; }
  IUserQuestions& Questions() { return questions_; }
  // Runs `work` in place of the window's own handling of `action`; the
  // command's state still comes from the core table.
  void SetCommand(TAction action, std::function<void()> work);
  template <class Part>
  Part& AddPart(std::unique_ptr<Part> part) {
    Part& added = *part;
    parts_.push_back(std::move(part));
    return added;
  }
  // Through the dialog runner the tests hand in.
  int RunDialog(QDialog& dialog);
  // Runs after the New command has made and saved its empty document (the
  // import wizard's new-file mode).
  void SetAfterNewFile(std::function<void()> work) { afterNewFile_ = std::move(work); }
  // Null where the desktop has no tray.
  QSystemTrayIcon* Tray() const { return tray_; }
  // The tray's menu; parts add their items to it.
  QMenu* TrayMenu() const { return trayMenu_; }
  // The sharing commands, made at their first use (they need the data folder).
  TShareCommands& Sharing();
  // An add request's lines ("[Tessellink]", address, title), whichever way
  // it came: "Add new bookmark" filled from them and switched to. Fewer lines
  // fill less, and the title loses the browser's "- Mozilla Firefox".
  void ShowAddRequest(const std::vector<std::string>& lines);
  // Switches to the add window through the desktop when there is one (X11);
  // null: Qt's own activation.
  void SetDesktopWindows(IDesktopWindows* desktop) { desktop_ = desktop; }

 public slots:
  // What a hand-over from a second start asks for.
  void OpenDocument(const QString& file);
  void ShowAddBookmark(const QString& address, const QString& title);
  // The command states from the focus, the selection and the clipboard.
  void UpdateActions();
  // Shows the window again from the tray or the task bar.
  void RestoreFromTray();

 signals:
  // A command whose work belongs to another part of the program (import,
  // synchronisation, sharing, options ...): that part connects here.
  void CommandRequested(tessellink::TAction action);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- building (main_window.cpp)
  void CreateActions();
  void CreateMenus();
  void CreateToolBars();
  void CreateStatusBar();
  void NameToolBarParts();
  void CreateTray();
  void ConnectViews();
  void SetUpColumns();
  void RestoreLayout();
  void SaveLayout();
  void UpdateTitle();
  void ShowContextMenu(int view, const QPoint& globalPos);
  TViewState CurrentViewState() const;
  void MinimiseApplication();

  // ---- commands (main_window_commands.cpp)
  void Run(TAction action);
  void NewBookmark();
  void EditBookmark();
  void DeleteBookmarks();
  void DeleteKey();
  void DeleteFolder();
  void AddFolder();
  void RenameFolder();
  void CopyOrCut(bool cut);
  void Paste();
  void ToggleHot();
  void OpenInBrowser();
  void MailTo();
  void SearchDialog();
  void QuickSearch();
  void FileNew();
  void FileOpen();
  void FileSaveAs();
  void ShowColumns();
  void Share(TAction action);
  // "Download from Tagpost": the service's collection into the open document.
  void DownloadPosts();
  // After the editor's OK: a changed share entry goes to the service when an account is set.
  void ShareFromEditor(TXMLBookmarkType bookmark, int shareIndex);
  // The bundle list's commands: "New bundle", "Delete", "Property".
  void NewBundle();
  void EditBundle(int row);
  void DeleteBundle();
  void EscapeKey();
  void ClipboardChanged();
  uint8_t QuickSearchFields() const;
  QString AskFile(TFileQuestion question);

  // ISessionListener
  void AfterReset() override;
  void FileStateChanged() override;
  void SaveFailed(const std::string& message) override;

  TBookmarkSession& session_;
  TXMLAppSettingType& settings_;
  IUserQuestions& questions_;
  TMainCommands commands_;
  TLayoutFile bookmarkIni_;
  TLayoutFile formIni_;
  std::function<int(QDialog&)> runDialog_;
  std::function<QString(TFileQuestion)> askFile_;

  TBookmarkViews* views_ = nullptr;
  std::array<QAction*, kActionCount> actions_{};
  QAction* deleteKey_ = nullptr;
  QAction* columns_ = nullptr;
  QAction* bundleItem_ = nullptr;     // TBXItemBundleList
  QAction* tagItem_ = nullptr;        // TBXItemTagList
  QAction* trayIconsItem_ = nullptr;  // TBXItem15
  QAction* minimizeItem_ = nullptr;   // TBXMinimize
  QAction* sortByCount_ = nullptr;    // tbiSortByCount
  QAction* sortByTitle_ = nullptr;    // tbiSortByTitle
  QActionGroup* searchFields_ = nullptr;
  QMenu* listMenu_ = nullptr;
  QMenu* folderMenu_ = nullptr;
  QMenu* tagMenu_ = nullptr;
  QMenu* bundleMenu_ = nullptr;
  QToolBar* mainBar_ = nullptr;
  QLineEdit* searchBox_ = nullptr;
  std::array<QLabel*, 3> status_{};
  QProgressBar* progress_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  std::unique_ptr<TSearchForm> searchForm_;
  std::unique_ptr<TQtDispatcher> dispatcher_;
  std::unique_ptr<TShareCommands> sharing_;
  std::array<std::function<void()>, kActionCount> partCommands_{};
  std::vector<std::unique_ptr<TWindowPart>> parts_;
  std::function<void()> afterNewFile_;
  QMenu* trayMenu_ = nullptr;
  TBookmarkExForm* addForm_ = nullptr;
  IDesktopWindows* desktop_ = nullptr;
  bool exiting_ = false;
  bool layoutSaved_ = false;
  bool viewStateRestored_ = false;  // the last folder and sort, once, with the first file
};

}  // namespace tessellink
