/*
 * TBkMainForm builds the main window around TBookmarkViews. The constructor makes, in order, the
 * actions from one table, the menus, tool bars, status bar and tray, the connections to the views,
 * then the columns and stored layout; each step uses what the earlier ones created. The window
 * listens to the session and works out which commands are enabled from CurrentViewState whenever
 * the views, the focus or the file state change. Two ini files in the data folder hold its state:
 * formIni_ the placement and view checks, bookmarkIni_ the column set and widths and the tray
 * icons check. Closing either hides the window to the tray or saves the layout, and the destructor
 * saves it if that has not happened yet and removes the parts newest first.
 */
#include "ui/mainwindow/main_window.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QProcess>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "app/user_questions.h"
#include "common/errors.h"
#include "settings/app_settings.h"
#include "store/xbel_builder.h"
#include "share/share_commands.h"
#include "ui/adapters/application_icon.h"
#include "ui/adapters/qt_dispatcher.h"
#include "ui/dialogs/bookmark_ex_form.h"
#include "ui/dialogs/search_form.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/views/bookmark_views.h"
#include "ui/mainwindow/window_parts.h"

namespace tessellink {

namespace {

// Section name under which the placement and the view checks are read from and written to the form
// ini.
constexpr const char* kSection = "BkMainForm";

// One row of the command table: an empty icon name means the style fallback alone, and a fallback
// of SP_CustomBase means no fallback icon.
struct TActionText {
  TAction action;
  const char* caption;
  const char* hint;
  std::vector<QKeySequence> keys;
  const char* icon;  // a theme icon name
  QStyle::StandardPixmap fallback;
};

// Captions, hints and keys of the commands; the menus and tool bars take them from here.
const std::vector<TActionText>& ActionTexts() {
  using A = TAction;
  // Built once on first use; the rows are created and added to the window in this order, but
  // actions_ is indexed by the TAction value, not by the row position.
  static const std::vector<TActionText> kTexts = {
      {A::FileNew, "New...", "Create a new bookmark file", {QKeySequence("Ctrl+N")}, "document-new", QStyle::SP_FileIcon},
      {A::FileOpen, "&Open...", "Open a bookmark file", {QKeySequence("Ctrl+O")}, "document-open",
       QStyle::SP_DialogOpenButton},
      {A::FileSaveAs, "Save &As...", "Save the bookmarks under another name", {}, "document-save-as",
       QStyle::SP_DialogSaveButton},
      {A::Save, "Save", "", {}, "document-save", QStyle::SP_DialogSaveButton},
      {A::Import, "Import ...", "", {}, "document-import", QStyle::SP_ArrowDown},
      {A::Export, "Export...", "", {}, "document-export", QStyle::SP_ArrowUp},
      {A::Exit, "Exit", "", {}, "application-exit", QStyle::SP_DialogCloseButton},
      {A::Cut, "Cut", "Cut", {QKeySequence("Ctrl+X")}, "edit-cut", QStyle::SP_CustomBase},
      {A::Copy, "Copy", "Copy", {QKeySequence("Ctrl+C")}, "edit-copy", QStyle::SP_CustomBase},
      {A::Paste, "Paste", "Paste", {QKeySequence("Ctrl+V")}, "edit-paste", QStyle::SP_CustomBase},
      {A::SearchEx, "&Search", "Search the bookmarks", {QKeySequence("F3"), QKeySequence("Ctrl+F")}, "edit-find",
       QStyle::SP_FileDialogContentsView},
      {A::Search, "&Search", "Search the bookmarks matching the word in edit box", {}, "edit-find",
       QStyle::SP_FileDialogContentsView},
      {A::OpenInBrowser, "Open In default Browser", "Open the bookmark in the browser", {QKeySequence("F5")},
       "internet-web-browser", QStyle::SP_DirLinkIcon},
      {A::NewBmk, "New Bookmark...", "Create a new bookmark", {QKeySequence(Qt::Key_Insert)}, "bookmark-new",
       QStyle::SP_FileDialogNewFolder},
      {A::OpenBmk, "Edit Bookmark...", "Edit Bookmark", {QKeySequence("F2")}, "document-properties",
       QStyle::SP_FileDialogDetailedView},
      {A::Delete, "Delete", "Delete the selected bookmarks", {}, "edit-delete", QStyle::SP_TrashIcon},
      {A::MailTo, "Mail to...", "Mail the selected bookmarks", {}, "mail-send", QStyle::SP_CustomBase},
      {A::SetHot, "Set as Hot bookmark", "", {QKeySequence("F9")}, "emblem-favorite", QStyle::SP_CustomBase},
      {A::ExportToHtml, "Export...", "", {}, "", QStyle::SP_CustomBase},
      {A::Share, "Share Bookmark", "", {}, "", QStyle::SP_CustomBase},
      {A::ShareAsPublic, "Share as public bookmark", "", {QKeySequence("F8")}, "", QStyle::SP_CustomBase},
      {A::ShareAsPrivate, "Share as private bookmark", "", {QKeySequence("Ctrl+F8")}, "", QStyle::SP_CustomBase},
      {A::DeleteShare, "Unshare the bookmark", "", {QKeySequence("Shift+F8")}, "", QStyle::SP_CustomBase},
      {A::ShareFolder, "Share folder as public", "", {}, "", QStyle::SP_CustomBase},
      {A::ShareFolderPrivate, "Share folder as private", "", {}, "", QStyle::SP_CustomBase},
      {A::AddFolder, "Add Folder", "", {}, "folder-new", QStyle::SP_FileDialogNewFolder},
      {A::DeleteFolder, "Delete Folder", "", {}, "edit-delete", QStyle::SP_TrashIcon},
      {A::RenameFolder, "Rename Folder", "", {}, "", QStyle::SP_CustomBase},
      {A::Sync, "Synchronize Tessellink", "Synchronize the bookmarks with the online copy", {}, "view-refresh",
       QStyle::SP_BrowserReload},
      {A::Upload, "Upload Favorites", "", {}, "", QStyle::SP_CustomBase},
      {A::Download, "Download Favorites", "", {}, "", QStyle::SP_CustomBase},
      {A::InstallFirefoxAddon, "Install Firefox Addon", "", {}, "", QStyle::SP_CustomBase},
      {A::InstallOperaAddon, "Install Opera Addon", "", {}, "", QStyle::SP_CustomBase},
      {A::CheckDuplicate, "Check Duplicate Bookmark...", "", {}, "", QStyle::SP_CustomBase},
      {A::DeadLink, "Check Dead Link...", "", {}, "", QStyle::SP_CustomBase},
      {A::Account, "Account Wizard...", "", {}, "", QStyle::SP_CustomBase},
      {A::ShowOption, "Options...", "", {}, "preferences-system", QStyle::SP_CustomBase},
      {A::Help, "Help", "", {QKeySequence("F1")}, "help-contents", QStyle::SP_DialogHelpButton},
      {A::About, "About", "", {}, "help-about", QStyle::SP_MessageBoxInformation},
      {A::NavigationBar, "&Navigation bar", "", {}, "", QStyle::SP_CustomBase},
      {A::PropertyWindow, "&Property panel", "", {}, "", QStyle::SP_CustomBase},
  };
  return kTexts;
}

// Example: "edit-cut" with SP_CustomBase gives the theme icon or an empty icon; "" with
// SP_TrashIcon gives the style's trash icon; a name with a real fallback uses the style icon when
// the theme lacks the name.
QIcon ActionIcon(QStyle* style, const char* name, QStyle::StandardPixmap fallback) {
  const QIcon fallbackIcon = fallback == QStyle::SP_CustomBase ? QIcon() : style->standardIcon(fallback);
  return *name ? QIcon::fromTheme(QString::fromLatin1(name), fallbackIcon) : fallbackIcon;
}

// The three checks that the View menu keeps in "form.ini" besides the two actions.
struct TStoredCheck {
  const char* key;
  QAction* TBkMainForm::*member;
};

}  // namespace

// With an empty data folder both ini paths stay empty, which SetUpColumns checks before it writes
// first-start columns.
TBkMainForm::TBkMainForm(TBookmarkSession& session, TXMLAppSettingType& settings, IUserQuestions& questions,
                         QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      settings_(settings),
      questions_(questions),
      commands_(session, questions),
      bookmarkIni_(session.DataFolder().empty() ? std::filesystem::path() : session.DataFolder() / kBookmarkIniName),
      formIni_(session.DataFolder().empty() ? std::filesystem::path() : session.DataFolder() / kFormIniName) {
  setObjectName("BkMainForm");
  setAccessibleName("Tessellink");
  setWindowIcon(ApplicationIcon());
  // Set before CreateActions so that the theme names in the table are looked up in a theme that
  // has them.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName("Adwaita");
  resize(1180, 720);

  // The views come first because CreateActions connects the view toggles to views_ and
  // UpdateActions returns early while views_ is null.
  views_ = new TBookmarkViews(session_, settings_, this);
  views_->setObjectName("BookmarkViews");
  setCentralWidget(views_);

  CreateActions();
  CreateMenus();
  CreateToolBars();
  CreateStatusBar();
  CreateTray();
  ConnectViews();
  SetUpColumns();
  RestoreLayout();
  // An empty launcher installs the default xdg-open launcher defined below.
  SetBrowserLauncher({});
  commands_.SetShellOpener([](const std::string& url) {
    return QProcess::startDetached("xdg-open", {QString::fromStdString(url)});
  });
  commands_.SetClipboardWriter(
      [](const std::string& text) { QApplication::clipboard()->setText(QString::fromStdString(text)); });
  // Registered as a listener before the first rebuild; the destructor removes it before the
  // children go.
  session_.AddListener(this);
  views_->RebuildViews();
  // The program opens its file after making the window: the last folder
  // then waits for that first document.
  if (!session_.File().empty()) {
    // Restored here only when a file is already open; otherwise AfterReset does it for the first
    // document, and viewStateRestored_ keeps it to once.
    views_->RestoreViewState();
    viewStateRestored_ = true;
  }
  UpdateTitle();
  // The parts are installed after all actions and menu items exist, since they look them up by
  // name; UpdateActions runs last to cover the commands the parts set.
  InstallWindowParts(*this);
  UpdateActions();
}

TBkMainForm::~TBkMainForm() {
  // Skipped when closeEvent already saved the layout, so the ini files are written once.
  if (!layoutSaved_) SaveLayout();
  while (!parts_.empty()) parts_.pop_back();  // the last added goes first
  delete addForm_;  // a window of its own, not a child
  addForm_ = nullptr;
  sharing_.reset();  // joins its workers before anything they report to goes
  session_.RemoveListener(this);
  // The children go after this body; the focus they give up must not reach a half-gone window.
  disconnect(qApp, nullptr, this, nullptr);
  // views_ set to null makes UpdateActions return early if a focus change still arrives while the
  // children are being destroyed.
  views_->disconnect(this);
  views_ = nullptr;
}

void TBkMainForm::SetBrowserLauncher(TUrlLauncher launcher) {
  // An empty launcher is replaced: the default refuses an empty address and any address starting
  // with "-", for example "-h", and reports whether xdg-open started.
  if (!launcher)
    launcher = [](const std::string& url) {
      // xdg-open would read an address beginning with "-" as an option of its own.
      return !url.empty() && url.front() != '-' && QProcess::startDetached("xdg-open", {QString::fromStdString(url)});
    };
  commands_.SetBrowserLauncher(std::move(launcher));
}

// ---------------------------------------------------------------- building

void TBkMainForm::CreateActions() {
  for (const TActionText& t : ActionTexts()) {
    auto* a = new QAction(QString::fromUtf8(t.caption), this);
    const QString name = QString::fromUtf8(ActionName(t.action).data(), ActionName(t.action).size());
    a->setObjectName(name);
    a->setStatusTip(QString::fromUtf8(t.hint));
    // Without a hint the tooltip is the caption without ampersands: "&Open..." becomes "Open...".
    a->setToolTip(*t.hint ? QString::fromUtf8(t.hint) : a->text().remove('&'));
    a->setShortcuts(QList<QKeySequence>(t.keys.begin(), t.keys.end()));
    a->setShortcutContext(Qt::WindowShortcut);
    a->setIcon(ActionIcon(style(), t.icon, t.fallback));
    a->setIconVisibleInMenu(true);
    const TAction action = t.action;
    connect(a, &QAction::triggered, this, [this, action] { Run(action); });
    // Commands without a table row stay null in actions_; UpdateActions skips null entries.
    actions_[static_cast<std::size_t>(t.action)] = a;
    addAction(a);
  }
  // Both panel checks start checked; RestoreLayout may override them from the form ini.
  Action(TAction::NavigationBar)->setCheckable(true);
  Action(TAction::NavigationBar)->setChecked(true);
  Action(TAction::PropertyWindow)->setCheckable(true);
  Action(TAction::PropertyWindow)->setChecked(true);

  // The Delete key: the list's rows or the tree's folder, by the focused view.
  deleteKey_ = new QAction("Delete key", this);
  deleteKey_->setObjectName("actDeleteKey");
  deleteKey_->setShortcut(QKeySequence::Delete);
  deleteKey_->setShortcutContext(Qt::WindowShortcut);
  connect(deleteKey_, &QAction::triggered, this, &TBkMainForm::DeleteKey);
  addAction(deleteKey_);
  auto* focusSearch = new QAction(this);
  focusSearch->setObjectName("actFocusSearch");
  focusSearch->setShortcut(QKeySequence("Alt+D"));
  connect(focusSearch, &QAction::triggered, this, [this] {
    searchBox_->setFocus(Qt::ShortcutFocusReason);
    searchBox_->selectAll();
  });
  addAction(focusSearch);
  auto* escape = new QAction(this);
  escape->setObjectName("actEscape");
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(escape, &QAction::triggered, this, &TBkMainForm::EscapeKey);
  addAction(escape);

  // Makes a checkable action that is not in the command table, so UpdateActions never changes its
  // enabled state.
  auto checkItem = [this](const char* caption, const char* name, bool on) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setCheckable(true);
    a->setChecked(on);
    return a;
  };
  bundleItem_ = checkItem("&Bundle", "TBXItemBundleList", true);
  tagItem_ = checkItem("&Tag", "TBXItemTagList", true);
  // The tray icons check alone is read from the bookmark ini (section bookmark, key ExTrayIcons,
  // default on), and the capture part finds it by this object name.
  trayIconsItem_ = checkItem("Tray icons", "TBXItem15", bookmarkIni_.Ini().ReadBool("bookmark", "ExTrayIcons", true));
  minimizeItem_ = checkItem("Minimize as opening link", "TBXMinimize", false);
  sortByCount_ = checkItem("Sort by count", "tbiSortByCount", false);
  sortByTitle_ = checkItem("Sort by title", "tbiSortByTitle", false);
  columns_ = new QAction("Columns...", this);
  columns_->setObjectName("actColumns");
  connect(columns_, &QAction::triggered, this, &TBkMainForm::ShowColumns);

  connect(Action(TAction::NavigationBar), &QAction::toggled, views_, &TBookmarkViews::SetNavigationBarVisible);
  connect(Action(TAction::PropertyWindow), &QAction::toggled, views_, &TBookmarkViews::SetPropertyPanelVisible);
  connect(bundleItem_, &QAction::toggled, views_, &TBookmarkViews::SetBundleListVisible);
  connect(tagItem_, &QAction::toggled, views_, &TBookmarkViews::SetTagListVisible);
  // Each toggle writes and saves the bookmark ini at once, not only when the layout is saved.
  connect(trayIconsItem_, &QAction::toggled, this, [this](bool on) {
    bookmarkIni_.Ini().WriteBool("bookmark", "ExTrayIcons", on);
    bookmarkIni_.Save();
  });
  // Title sort wins over count sort; with neither checked the tags sort alphabetically.
  auto tagSort = [this] {
    views_->SetTagSort(sortByTitle_->isChecked()   ? TTagSort::ByTitle
                       : sortByCount_->isChecked() ? TTagSort::ByCount
                                                   : TTagSort::Alphabetical);
  };
  // At most one of the two is checked; a click toggles its own check.
  connect(sortByCount_, &QAction::triggered, this, [this, tagSort](bool on) {
    if (on) sortByTitle_->setChecked(false);
    tagSort();
  });
  connect(sortByTitle_, &QAction::triggered, this, [this, tagSort](bool on) {
    if (on) sortByCount_->setChecked(false);
    tagSort();
  });
}

void TBkMainForm::CreateMenus() {
  auto act = [this](TAction a) { return Action(a); };
  using A = TAction;
  // The menu bar holds the same QAction objects as the tool bars and the context menus, so
  // enabling or disabling one changes all of its places.
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  file->addActions({act(A::FileNew), act(A::FileOpen), act(A::FileSaveAs)});
  file->addSeparator();
  file->addActions({act(A::Import), act(A::Export)});
  file->addSeparator();
  file->addAction(act(A::Exit));

  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->setObjectName("mnuEdit");
  edit->addActions({act(A::Cut), act(A::Copy), act(A::Paste)});
  edit->addSeparator();
  edit->addAction(act(A::SearchEx));

  QMenu* view = menuBar()->addMenu("&View");
  view->setObjectName("mnuView");
  view->addActions({act(A::NavigationBar), act(A::PropertyWindow), bundleItem_, tagItem_});
  view->addSeparator();
  view->addActions({trayIconsItem_, minimizeItem_});
  view->addSeparator();
  view->addAction(columns_);

  QMenu* bookmark = menuBar()->addMenu("&Bookmark");
  bookmark->setObjectName("mnuBookmark");
  bookmark->addActions({act(A::OpenInBrowser), act(A::NewBmk), act(A::OpenBmk)});
  // A separate menu-bar action with its own caption that forwards to Delete and copies Delete's
  // enabled state; the shortcut stays on Delete alone.
  QAction* deleteBookmark = bookmark->addAction(act(A::Delete)->icon(), "Delete Bookmark");
  deleteBookmark->setObjectName("mnuDeleteBookmark");
  connect(deleteBookmark, &QAction::triggered, act(A::Delete), &QAction::trigger);
  connect(act(A::Delete), &QAction::enabledChanged, deleteBookmark, &QAction::setEnabled);
  bookmark->addSeparator();
  bookmark->addActions({act(A::MailTo), act(A::Share), act(A::DeleteShare)});

  QMenu* tools = menuBar()->addMenu("&Tools");
  tools->setObjectName("mnuTools");
  tools->addActions({act(A::Sync), act(A::Upload), act(A::Download)});
  // Not from the command table, so UpdateActions never touches its enabled state.
  QAction* posts = tools->addAction("Download from Tagpost", this, &TBkMainForm::DownloadPosts);
  posts->setObjectName("actDownloadPosts");
  tools->addSeparator();
  tools->addActions({act(A::InstallFirefoxAddon), act(A::InstallOperaAddon)});
  tools->addSeparator();
  tools->addActions({act(A::CheckDuplicate), act(A::DeadLink), act(A::Account)});
  tools->addSeparator();
  tools->addAction(act(A::ShowOption));

  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuHelp");
  help->addAction(act(A::Help));
  QAction* feedback = help->addAction("Feedback...");
  feedback->setObjectName("mnuFeedback");
  // Disabled at creation and not enabled anywhere in this file.
  feedback->setEnabled(false);  // the feedback window is not part of this program yet
  help->addSeparator();
  help->addAction(act(A::About));

  // The list menu: its own texts where they differ from the menu bar's.
  listMenu_ = new QMenu(this);
  listMenu_->setObjectName("pmBookmark");
  // Same forwarding as Delete Bookmark above: its own caption, Open In default Browser's trigger
  // and enabled state.
  QAction* openHere = listMenu_->addAction(act(A::OpenInBrowser)->icon(), "Open in browser");
  openHere->setObjectName("mnuListOpenInBrowser");
  connect(openHere, &QAction::triggered, act(A::OpenInBrowser), &QAction::trigger);
  connect(act(A::OpenInBrowser), &QAction::enabledChanged, openHere, &QAction::setEnabled);
  listMenu_->addActions({act(A::NewBmk), act(A::OpenBmk), act(A::Delete)});
  listMenu_->addSeparator();
  listMenu_->addActions({act(A::Cut), act(A::Copy), act(A::Paste)});
  listMenu_->addSeparator();
  listMenu_->addActions({act(A::SetHot), act(A::MailTo), act(A::ExportToHtml)});
  QMenu* share = listMenu_->addMenu("Share");
  share->setObjectName("mnuListShare");
  share->addActions({act(A::ShareAsPublic), act(A::ShareAsPrivate)});
  QAction* unshare = listMenu_->addAction("Do not share the bookmark");
  unshare->setObjectName("mnuListDeleteShare");
  connect(unshare, &QAction::triggered, act(A::DeleteShare), &QAction::trigger);
  connect(act(A::DeleteShare), &QAction::enabledChanged, unshare, &QAction::setEnabled);
  // Each time the list menu opens, the hot item says what it will do.
  connect(listMenu_, &QMenu::aboutToShow, this, [this] {
    const TXMLBookmarkType b = views_->FocusedBookmark();
    Action(TAction::SetHot)->setText(b && TXbelBuilder::IsHot(b) ? "Remove from Hot List" : "Add to Hot List");
  });
  // Closing the menu puts back the table's caption for the hot command.
  connect(listMenu_, &QMenu::aboutToHide, this,
          [this] { Action(TAction::SetHot)->setText("Set as Hot bookmark"); });

  folderMenu_ = new QMenu(this);
  folderMenu_->setObjectName("pmFolder");
  folderMenu_->addActions({act(A::AddFolder), act(A::RenameFolder), act(A::DeleteFolder)});
  folderMenu_->addSeparator();
  folderMenu_->addActions({act(A::Cut), act(A::Copy), act(A::Paste)});
  folderMenu_->addSeparator();
  folderMenu_->addActions({act(A::ShareFolder), act(A::ShareFolderPrivate)});

  tagMenu_ = new QMenu(this);
  tagMenu_->setObjectName("pmTag");
  tagMenu_->addActions({sortByCount_, sortByTitle_});

  bundleMenu_ = new QMenu(this);
  bundleMenu_->setObjectName("pmBundle");
  bundleMenu_->addAction("New bundle", this, &TBkMainForm::NewBundle)->setObjectName("mnuNewBundle");
  bundleMenu_->addAction("Delete", this, &TBkMainForm::DeleteBundle)->setObjectName("mnuDeleteBundle");
  // Edits the bundle list's current row; ShowContextMenu disables this item when there is no such
  // row.
  bundleMenu_->addAction("Property", this, [this] {
    EditBundle(views_->BundleList()->currentIndex().row());
  })->setObjectName("mnuBundleProperty");
}

void TBkMainForm::CreateToolBars() {
  using A = TAction;
  mainBar_ = addToolBar("Tool bar");
  mainBar_->setObjectName("tbMain");
  mainBar_->setAccessibleName("Tool bar");
  mainBar_->setMovable(false);
  mainBar_->setIconSize(QSize(22, 22));
  mainBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  mainBar_->addActions({Action(A::FileNew), Action(A::FileOpen)});
  mainBar_->addSeparator();
  mainBar_->addActions({Action(A::Cut), Action(A::Copy), Action(A::Paste)});
  mainBar_->addSeparator();
  mainBar_->addActions({Action(A::NewBmk), Action(A::OpenBmk), Action(A::OpenInBrowser)});
  mainBar_->addSeparator();
  mainBar_->addAction(Action(A::Sync));
  // Tool bar texts stay short; the menus keep the long ones.
  const std::pair<TAction, const char*> kShort[] = {{A::FileNew, "New"},      {A::FileOpen, "Open"},
                                                    {A::NewBmk, "Add"},       {A::OpenBmk, "Edit"},
                                                    {A::OpenInBrowser, "Open link"}, {A::Sync, "Sync"}};
  // setIconText changes only the text under the tool bar icons; the menus keep the longer text().
  for (const auto& [a, text] : kShort) Action(a)->setIconText(text);

  auto* searchBar = addToolBar("Search");
  searchBar->setObjectName("tbSearch");
  searchBar->setAccessibleName("Search");
  searchBar->setMovable(false);
  searchBox_ = new QLineEdit(searchBar);
  searchBox_->setObjectName("cbSearch");
  searchBox_->setAccessibleName("Quick search");
  searchBox_->setPlaceholderText("Search bookmarks");
  searchBox_->setClearButtonEnabled(true);
  searchBox_->setMinimumWidth(220);
  searchBox_->setMaximumWidth(320);
  searchBar->addWidget(searchBox_);
  // The field menu of the search button: one check at most, "All" at start.
  auto* fields = new QMenu(this);
  fields->setObjectName("pmSearchFields");
  searchFields_ = new QActionGroup(this);
  // ExclusiveOptional allows at most one checked item, and clicking the checked one unchecks it,
  // so a search may run with no field checked.
  searchFields_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  const std::pair<const char*, int> kFields[] = {
      {"All", sfAll}, {"Title", sfTitle}, {"Tag", sfTags}, {"Link", sfLink}, {"Description", sfDesc}};
  for (const auto& [caption, bits] : kFields) {
    QAction* a = fields->addAction(caption);
    a->setObjectName(QStringLiteral("tbiSearch") + caption);
    a->setCheckable(true);
    a->setChecked(bits == sfAll);
    // Each item carries its field bits (sfAll, sfTitle and so on) as data; "All" is the only one
    // checked at start.
    a->setData(bits);
    searchFields_->addAction(a);
  }
  connect(searchFields_, &QActionGroup::triggered, this, [this] { QuickSearch(); });
  Action(A::Search)->setMenu(fields);
  searchBar->addAction(Action(A::Search));
  // The button opens the field menu from its arrow while its body triggers Search; it is adjusted
  // only if the bar made a QToolButton for the action.
  if (auto* b = qobject_cast<QToolButton*>(searchBar->widgetForAction(Action(A::Search)))) {
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
  connect(searchBox_, &QLineEdit::textChanged, this, [this] { QuickSearch(); });
  connect(searchBox_, &QLineEdit::returnPressed, this, [this] { QuickSearch(); });
  // Lets eventFilter take the Down key from the search box.
  searchBox_->installEventFilter(this);

  // The browser tool bar ("TBXBrowserToolbar", one button per browser) is
  // added by the start-up after these, so it stands at the right end.
  NameToolBarParts();
}

// Qt's own parts of the tool bars (the overflow button, the search box's
// clear button) come without a name a screen reader could speak.
void TBkMainForm::NameToolBarParts() {
  // Reaches only the tool bars that exist at the time of the call.
  for (QToolBar* bar : findChildren<QToolBar*>())
    for (QToolButton* more : bar->findChildren<QToolButton*>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly))
      more->setAccessibleName("More tools");
  for (QToolButton* clear : searchBox_->findChildren<QToolButton*>()) clear->setAccessibleName("Clear the search");
}

void TBkMainForm::CreateStatusBar() {
  // The status_ indices are fixed: 0 the list count, 1 messages (the only stretching label), 2 the
  // total.
  const char* names[] = {"pnlCount", "pnlMessage", "pnlTotal"};
  const char* spoken[] = {"Bookmarks in the list", "Message", "Total"};
  for (int i = 0; i < 3; ++i) {
    status_[i] = new QLabel(this);
    status_[i]->setObjectName(names[i]);
    status_[i]->setAccessibleName(spoken[i]);
    status_[i]->setContentsMargins(4, 0, 4, 0);
  }
  status_[0]->setFixedWidth(209);
  // Wider than 150 where the desktop's font would cut a large total short.
  status_[2]->setFixedWidth(
      std::max(150, status_[2]->fontMetrics().horizontalAdvance(QStringLiteral("Total 1000000 bookmarks")) + 12));
  statusBar()->setObjectName("StatusBar1");
  statusBar()->setAccessibleName("Status bar");
  statusBar()->addWidget(status_[0]);
  statusBar()->addWidget(status_[1], 1);
  statusBar()->addPermanentWidget(status_[2]);
  // The progress bar is a hidden child of the total label and covers it at 2,2 with size 146 by 16
  // when shown.
  progress_ = new QProgressBar(status_[2]);
  progress_->setObjectName("ProgressBar1");
  progress_->setAccessibleName("Progress");
  progress_->setGeometry(2, 2, 146, 16);
  progress_->setTextVisible(false);
  progress_->hide();
}

void TBkMainForm::CreateTray() {
  // Without a system tray, tray_ and trayMenu_ stay null; MinimiseApplication then minimises
  // instead of hiding, and UpdateTitle skips the tooltip.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setObjectName("TrayIcon1");
  trayMenu_ = new QMenu(this);
  trayMenu_->setObjectName("TrayMenu");
  trayMenu_->setAccessibleName("Tray menu");
  trayMenu_->addAction("Show Tessellink", this, &TBkMainForm::RestoreFromTray);
  trayMenu_->addAction(Action(TAction::Exit));
  tray_->setContextMenu(trayMenu_);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Both a single click and a double click bring the window back; the context menu comes from
    // trayMenu_.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) RestoreFromTray();
  });
  tray_->show();
}

void TBkMainForm::ConnectViews() {
  connect(views_, &TBookmarkViews::StateChanged, this, &TBkMainForm::UpdateActions);
  connect(views_, &TBookmarkViews::StatusChanged, this, [this](const QString& list, const QString& total) {
    status_[0]->setText(list);
    status_[2]->setText(total);
  });
  connect(views_, &TBookmarkViews::OpenRequested, this, [this] { Run(TAction::OpenInBrowser); });
  connect(views_, &TBookmarkViews::ContextMenuRequested, this,
          [this](TViewFocus view, const QPoint& pos) { ShowContextMenu(static_cast<int>(view), pos); });
  connect(views_, &TBookmarkViews::BundleEditRequested, this, &TBkMainForm::EditBundle);
  connect(views_, &TBookmarkViews::QuickSearchFocusRequested, this,
          [this] { searchBox_->setFocus(Qt::OtherFocusReason); });
  // Any focus change in the application recomputes the command states; the destructor disconnects
  // this before the children go.
  connect(qApp, &QApplication::focusChanged, this, [this] { UpdateActions(); });
  // Fills the two labels once now, before any StatusChanged arrives.
  status_[0]->setText(views_->ListStatus());
  status_[2]->setText(views_->TotalStatus());
}

void TBkMainForm::ShowContextMenu(int view, const QPoint& globalPos) {
  // Recomputes the enabled states first, so the menu matches the view that was just right-clicked.
  UpdateActions();
  switch (static_cast<TViewFocus>(view)) {
    case TViewFocus::BookmarkList:
      listMenu_->popup(globalPos);
      break;
    case TViewFocus::FolderTree:
      folderMenu_->popup(globalPos);
      break;
    case TViewFocus::TagList:
      tagMenu_->popup(globalPos);
      break;
    case TViewFocus::BundleList: {
      // In the bundle menu every item except New bundle depends on a current row.
      const bool row = views_->BundleList()->currentIndex().isValid();
      for (QAction* a : bundleMenu_->actions())
        if (a->objectName() != "mnuNewBundle") a->setEnabled(row);
      bundleMenu_->popup(globalPos);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- columns and layout files

void TBkMainForm::SetUpColumns() {
  // A first start means the bookmark ini is absent but has a path; with an empty data folder
  // nothing is written.
  if (!bookmarkIni_.Exists() && !bookmarkIni_.Path().empty()) {
    // A first start: the ten captions on offer and the usual six shown.
    WriteHeaderSet(bookmarkIni_.Ini(),
                   {KnownColumnCaptions(), {"Hot", "Title", "Link", "Tags", "Created", "Visited"}});
    bookmarkIni_.Save();
  }
  // Section i of the list's header takes the stored width of the i-th shown caption.
  const THeaderSet headers = ReadHeaderSet(bookmarkIni_.Ini());
  views_->SetColumns(headers.checked);
  QHeaderView* header = views_->BookmarkList()->header();
  for (int i = 0; i < static_cast<int>(headers.checked.size()); ++i)
    header->resizeSection(i, ReadColumnWidth(bookmarkIni_.Ini(), headers.checked[static_cast<std::size_t>(i)]));
}

// Searches the whole child tree by object name; null until that tool bar has been added.
QToolBar* TBkMainForm::BrowserToolBar() const { return findChild<QToolBar*>("TBXBrowserToolbar"); }

QAction* TBkMainForm::ViewItem(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

void TBkMainForm::RestoreLayout() {
  const TIniFile& ini = formIni_.Ini();
  const TWindowPlacement p = ReadPlacement(ini, kSection);
  // A placement that is not valid leaves the size set in the constructor.
  if (p.valid()) {
    // A place on a screen that is gone keeps the size only.
    const QRect stored(p.left, p.top, p.width, p.height);
    bool seen = false;
    // The stored position is kept only if some screen's available area overlaps it. Example: a
    // window stored at x=3000 after a second monitor was removed keeps only its size.
    for (const QScreen* screen : QGuiApplication::screens()) seen = seen || screen->availableGeometry().intersects(stored);
    if (seen)
      setGeometry(stored);
    else
      resize(stored.size());
    if (p.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  }
  // The tray icons check is not read here; CreateActions took it from the bookmark ini.
  const std::pair<const char*, QAction*> checks[] = {
      {"actNavigationBar.Checked", Action(TAction::NavigationBar)},
      {"actPropertyWindow.Checked", Action(TAction::PropertyWindow)},
      {"tbiSortByCount.Checked", sortByCount_},
      {"tbiSortByTitle.Checked", sortByTitle_},
      {"TBXItemBundleList.Checked", bundleItem_},
      {"TBXItemTagList.Checked", tagItem_},
      {"TBXMinimize.Checked", minimizeItem_},
  };
  for (const auto& [key, action] : checks) {
    // The current check is the default, so a missing key keeps the state set at creation.
    const bool on = ini.ReadBool(kSection, key, action->isChecked());
    action->setChecked(on);
  }
  // If both sort checks were stored as on, the title sort wins, the same rule tagSort applies.
  if (sortByTitle_->isChecked()) sortByCount_->setChecked(false);
  // Applied explicitly because setChecked emits toggled only on a change, and the views must
  // follow even when the stored check equals the default.
  views_->SetNavigationBarVisible(Action(TAction::NavigationBar)->isChecked());
  views_->SetPropertyPanelVisible(Action(TAction::PropertyWindow)->isChecked());
  views_->SetBundleListVisible(bundleItem_->isChecked());
  views_->SetTagListVisible(tagItem_->isChecked());
  views_->SetTagSort(sortByTitle_->isChecked()   ? TTagSort::ByTitle
                     : sortByCount_->isChecked() ? TTagSort::ByCount
                                                 : TTagSort::Alphabetical);
  // The tab is stored, but every start shows "Categories" first.
  views_->NavigationBar()->setCurrentIndex(0);
}

void TBkMainForm::SaveLayout() {
  // Set first so the destructor does not save a second time after closeEvent.
  layoutSaved_ = true;
  if (viewStateRestored_) views_->SaveViewState();  // no document shown: the stored folder stays
  TIniFile& ini = formIni_.Ini();
  formIni_.Reload();  // the dialogs write their own sections meanwhile
  // While maximised the normal geometry is stored, so a later start restores the unmaximised size
  // along with the maximised flag.
  const QRect g = isMaximized() ? normalGeometry() : geometry();
  WritePlacement(ini, kSection, {g.x(), g.y(), g.width(), g.height(), isMaximized()});
  const std::pair<const char*, QAction*> checks[] = {
      {"actNavigationBar.Checked", Action(TAction::NavigationBar)},
      {"actPropertyWindow.Checked", Action(TAction::PropertyWindow)},
      {"tbiSortByCount.Checked", sortByCount_},
      {"tbiSortByTitle.Checked", sortByTitle_},
      {"TBXItem15.Checked", trayIconsItem_},
      {"TBXItemBundleList.Checked", bundleItem_},
      {"TBXItemTagList.Checked", tagItem_},
      {"TBXMinimize.Checked", minimizeItem_},
  };
  // Unlike RestoreLayout, this list also writes the tray icons check into the form ini.
  for (const auto& [key, action] : checks) ini.WriteBool(kSection, key, action->isChecked());
  ini.WriteInteger(kSection, "JvPageControl1.ActivePage", views_->NavigationBar()->currentIndex());
  formIni_.Save();

  const THeaderSet headers = ReadHeaderSet(bookmarkIni_.Ini());
  const QHeaderView* header = views_->BookmarkList()->header();
  // Bounded by both the stored caption count and the header's section count, so a mismatch writes
  // only the widths both have.
  for (int i = 0; i < static_cast<int>(headers.checked.size()) && i < header->count(); ++i)
    WriteColumnWidth(bookmarkIni_.Ini(), headers.checked[static_cast<std::size_t>(i)], header->sectionSize(i));
  bookmarkIni_.Save();
  try {
    // The settings are saved only when there is a data folder.
    if (!session_.DataFolder().empty()) SaveSettings(settings_, session_.DataFolder());
  } catch (const std::exception&) {
    // The settings are not worth a message while the window closes.
  }
}

// ---------------------------------------------------------------- title, states, close

void TBkMainForm::UpdateTitle() {
  // Before any file is open the title names the program only.
  const QString title = session_.File().empty() ? QStringLiteral("Tessellink") : TBookmarkViews::WindowTitle(session_.File());
  setWindowTitle(title);
  if (tray_) tray_->setToolTip(title);
}

// Turns the widget focus into the state the command table reads. The search box takes precedence
// over the views, and the tag and bundle lists both count as TagList.
TViewState TBkMainForm::CurrentViewState() const {
  TViewState s;
  if (searchBox_->hasFocus()) {
    s.focus = TFocusView::SearchBox;
  } else {
    switch (views_->FocusedView()) {
      case TViewFocus::FolderTree: s.focus = TFocusView::FolderTree; break;
      case TViewFocus::BookmarkList: s.focus = TFocusView::BookmarkList; break;
      case TViewFocus::TagList:
      case TViewFocus::BundleList: s.focus = TFocusView::TagList; break;
      default: s.focus = TFocusView::Other;
    }
  }
  if (!views_->HasFocusedFolder())
    s.folder = TFolderFocus::None;
  else if (views_->FocusedFolderIsFixedEntry())
    s.folder = TFolderFocus::Fixed;
  else if (views_->FocusedFolderIsTopLevel())
    s.folder = TFolderFocus::LibraryRoot;
  else
    s.folder = TFolderFocus::Folder;
  s.rowFocused = static_cast<bool>(views_->FocusedBookmark());
  s.selectedRows = views_->SelectedBookmarkCount();
  s.clipboardHolds = commands_.Clipboard().Holds();
  const TXMLContainerType target = views_->FocusedContainer();
  // Paste fits when there is no target or nothing is held; Fits is asked only when both exist.
  s.pasteFits = !target || !s.clipboardHolds || commands_.Clipboard().Fits(target);
  return s;
}

void TBkMainForm::UpdateActions() {
  // Returns early while the window is still being built, before the search box exists, and after
  // the destructor has cleared views_.
  if (!views_ || !searchBox_) return;
  const TActionStates st = ActionStates(CurrentViewState());
  for (std::size_t i = 0; i < kActionCount; ++i)
    if (actions_[i]) actions_[i]->setEnabled(st.Enabled(static_cast<TAction>(i)));
  // Save ignores the table and follows only whether the session has unsaved changes.
  Action(TAction::Save)->setEnabled(session_.Modified());
}

// The "closetotray" key in the App section of the bookmark ini; when it is missing, closing goes
// to the tray.
bool TBkMainForm::CloseToTray() const { return bookmarkIni_.Ini().ReadBool("App", "closetotray", true); }

void TBkMainForm::MinimiseApplication() {
  // Hides only when a visible tray icon is left to bring the window back; otherwise it minimises.
  if (tray_ && tray_->isVisible())
    hide();
  else
    showMinimized();
}

void TBkMainForm::RestoreFromTray() {
  show();
  // Clears the minimised bit while keeping maximised, then raises; an open add form is raised
  // above the window.
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  raise();
  activateWindow();
  if (addForm_ && addForm_->isVisible()) addForm_->raise();
}

void TBkMainForm::closeEvent(QCloseEvent* event) {
  // Unless exiting_ is set, a close with close-to-tray on is ignored and the window is hidden or
  // minimised, keeping the program running.
  if (!exiting_ && CloseToTray()) {
    event->ignore();
    MinimiseApplication();
    return;
  }
  // Saved before the close is accepted; the destructor then skips its own save.
  SaveLayout();
  if (addForm_) addForm_->close();
  if (tray_) tray_->hide();
  event->accept();
}

bool TBkMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Down in the quick search box goes on to the list of what it found.
  if (watched == searchBox_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
    // Consumes the key so the search box does not handle Down itself.
    views_->FocusView(TViewFocus::BookmarkList);
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- session events

void TBkMainForm::AfterReset() {
  // The first reset that brings a file restores the stored view state, once per window.
  if (!viewStateRestored_ && !session_.File().empty()) {
    views_->RestoreViewState();
    viewStateRestored_ = true;
  }
  ClipboardChanged();
}

void TBkMainForm::FileStateChanged() {
  UpdateTitle();
  UpdateActions();
}

// Shows the error both in the message label and in a dialog; the session keeps the document
// unchanged in memory.
void TBkMainForm::SaveFailed(const std::string& message) {
  // The change stays in memory; the next change tries the file again.
  const std::string text = "The bookmark file could not be saved: " + message +
                           "\nYour changes are kept in the window. Use \"Save As...\" to write them elsewhere.";
  status_[1]->setText(QString::fromStdString("Not saved: " + message));
  questions_.ShowError(text);
}

}  // namespace tessellink
