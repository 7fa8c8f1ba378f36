/*
 * Builds and runs the Option dialog: five tabs of widgets with object names and spoken names for
 * the general, sync, browser, hot key and proxy settings. The constructor reads the values through
 * ReadOptionValues, shows them, and keeps that snapshot in shown_, so Values can start from it and
 * overwrite only what the widgets hold. accept writes the hidden options and the tray flag first,
 * then validates, writes the rest, updates the startup entry and saves, and stays open after any
 * error. The browser tab edits its own list from the data folder and saves it after each change,
 * whether or not OK is pressed.
 */
#include "ui/dialogs/options_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <type_traits>

#include "app/environment_services.h"
#include "app/user_questions.h"
#include "session/layout_files.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/dialogs/options_browser_form.h"
#include "ui/dialogs/options_hotkey_edit.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {

// Passes the string's size explicitly, so the UTF-8 bytes need no terminator.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string Std(const QString& text) { return text.toStdString(); }

// Returns the widget with its own type, so creating, naming and storing it fit in one expression.
template <class W>
W* Named(W* w, const char* name, const QString& spoken) {
  w->setObjectName(name);
  w->setAccessibleName(spoken);
  // A spin box's text field is a widget of its own for screen readers.
  if constexpr (std::is_base_of_v<QAbstractSpinBox, W>)
    if (auto* text = w->template findChild<QLineEdit*>()) text->setAccessibleName(spoken);
  return w;
}

QCheckBox* Check(const QString& caption, const char* name, QWidget* parent) {
  // Spoken names drop surrounding spaces, so "Make the new bookmark private " is read without its
  // trailing space.
  QString spoken = caption.trimmed();
  return Named(new QCheckBox(caption, parent), name, spoken);
}

QLineEdit* Edit(const char* name, const QString& spoken, QWidget* parent, bool masked = false) {
  auto* e = Named(new QLineEdit(parent), name, spoken);
  if (masked) e->setEchoMode(QLineEdit::Password);
  return e;
}

QPushButton* PushButton(const QString& caption, const char* name, QWidget* parent) {
  // The spoken name loses the ellipsis and the mnemonic '&', e.g. "Create Account..." is read as
  // "Create Account".
  auto* b = Named(new QPushButton(caption, parent), name, QString(caption).remove("...").remove('&'));
  // Focusing one of these buttons does not make it the dialog's default, so Enter does not press
  // it.
  b->setAutoDefault(false);
  return b;
}

QLabel* Link(const QString& caption, const char* name, QWidget* parent) {
  // The caption is HTML-escaped inside an anchor whose href "#" is never followed; callers act on
  // linkActivated instead.
  auto* l = Named(new QLabel("<a href=\"#\">" + caption.toHtmlEscaped() + "</a>", parent), name, caption);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  return l;
}

}  // namespace

TOptionForm::TOptionForm(TXMLAppSettingType& settings, fs::path dataFolder, const IEnvironmentServices& env,
                         TLayoutFile& bookmarkIni, IUserQuestions& questions, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      dataFolder_(std::move(dataFolder)),
      env_(env),
      bookmarkIni_(bookmarkIni),
      questions_(questions) {
  setObjectName("TOptionForm");
  setAccessibleName("Option");
  setWindowTitle("Option");

  // Tabs are added in this order, and index 0, General, opens first.
  pages_ = Named(new QTabWidget(this), "PageControl1", "Pages");
  pages_->addTab(BuildGeneralPage(), "General");
  pages_->addTab(BuildSyncPage(), "Synchronize");
  pages_->addTab(BuildBrowserPage(), "Browser");
  pages_->addTab(BuildHotKeyPage(), "Hot Key");
  pages_->addTab(BuildProxyPage(), "Proxy");
  pages_->setCurrentIndex(0);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addWidget(OkCancelButtons(this));

  // AutoSych, PrivateBookmark and OpenLinkInNewWindow as the file has them.
  std::optional<TXMLAppSettingType> fileCopy;
  // A missing or unreadable file leaves fileCopy empty, and the in-memory settings then serve as
  // both sources below.
  try {
    fileCopy = LoadAppSettingStrict(dataFolder_ / kAppSettingFileName);
  } catch (const std::exception&) {
  }
  // shown_ keeps every value read, including those without a visible widget, as the base that
  // Values copies.
  shown_ = ReadOptionValues(settings_, fileCopy ? *fileCopy : settings_);
  Show(shown_);
  // Run-at-startup and close-to-tray come from the environment and the layout file's "App"
  // section, not from TOptionValues; close-to-tray is checked when the key is absent.
  runAtStartup_->setChecked(env_.IsRunAtStartup());
  closeToTray_->setChecked(bookmarkIni_.Ini().ReadBool("App", "closetotray", true));
  // Must follow the tab building, because LoadBrowsers resets browserModel_, which
  // BuildBrowserPage creates.
  LoadBrowsers();
  // Keeps at least 520 by 430 pixels, or the layout's size hint when that is larger.
  resize(std::max(520, sizeHint().width()), std::max(430, sizeHint().height()));
}

TOptionForm::~TOptionForm() = default;

QPushButton* TOptionForm::Button(const char* objectName) const {
  // Looks up a push button by object name, e.g. "btnCreateAccount"; it returns null when no child
  // has that name.
  return findChild<QPushButton*>(QString::fromLatin1(objectName));
}

// ---------------------------------------------------------------- pages

QWidget* TOptionForm::BuildGeneralPage() {
  auto* page = Named(new QWidget, "tsGeneral", "General");
  auto* behavior = Named(new QGroupBox("Behavior", page), "gbBehavior", "Behavior");
  runAtStartup_ = Check("Run program at start up", "chkRunAtStartup", behavior);
  newWindow_ = Check("Open the link in new window or new tab", "chkNewWindow", behavior);
  closeToTray_ = Check("Close to the system tray", "chkCloseToTray", behavior);
  recent_ = Named(new QSpinBox(behavior), "seRecent", "Recently added bookmark list entries");
  // QSpinBox::setValue clamps to this range, so a stored value outside it is shown, and later
  // written back, at the nearest bound.
  recent_->setRange(kRecentMin, kRecentMax);
  auto* recentRow = new QHBoxLayout;
  auto* recentLabel = new QLabel("Recently added bookmark list:", behavior);
  recentLabel->setBuddy(recent_);
  recentRow->addWidget(recentLabel);
  recentRow->addWidget(recent_);
  recentRow->addWidget(new QLabel("entries", behavior));
  recentRow->addStretch();
  auto* b = new QVBoxLayout(behavior);
  b->addWidget(runAtStartup_);
  b->addWidget(newWindow_);
  b->addWidget(closeToTray_);
  b->addLayout(recentRow);
  // The entry changes at each click, whatever the dialog's result.
  connect(runAtStartup_, &QCheckBox::clicked, this, [this](bool on) { env_.SetRunAtStartup(on); });

  auto* tagpost = Named(new QGroupBox("Tagpost Setting", page), "gbTagpost", "Tagpost Setting");
  auto* hint = new QLabel("If you have not an account yet, please ", tagpost);
  auto* clickHere = Link("click here", "lblClickHere", tagpost);
  // Goes through Open, so an OpenUrl hook, when set, replaces the desktop service.
  connect(clickHere, &QLabel::linkActivated, this, [this] { Open(kTagpostRegisterUrl); });
  tagpostUser_ = Edit("edtAccount", "Account", tagpost);
  tagpostPassword_ = Edit("edtPassword", "Password", tagpost, true);
  autoDownload_ = Check("Auto download bookmarks from Tagpost when program starts up", "chkAutoDownload", tagpost);
  privateBookmark_ = Check("Make the new bookmark private ", "chkPrivate", tagpost);
  // Both boxes stay hidden, but Show and Values still set and read them, so their stored values
  // pass through OK unchanged.
  autoDownload_->hide();
  privateBookmark_->hide();
  auto* hintRow = new QHBoxLayout;
  hintRow->setSpacing(0);
  hintRow->addWidget(hint);
  hintRow->addWidget(clickHere);
  hintRow->addStretch();
  auto* form = new QFormLayout;
  form->addRow("Account", tagpostUser_);
  form->addRow("Password", tagpostPassword_);
  auto* t = new QVBoxLayout(tagpost);
  t->addLayout(hintRow);
  t->addLayout(form);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(behavior);
  layout->addWidget(tagpost);
  layout->addStretch();
  return page;
}

QWidget* TOptionForm::BuildSyncPage() {
  auto* page = Named(new QWidget, "tsSynchronize", "Synchronize");
  auto* account = Named(new QGroupBox("Account", page), "gbAccount", "Account");
  syncUser_ = Edit("edtUserName", "User Name", account);
  syncPassword_ = Edit("edtSyncPassword", "Password", account, true);
  email_ = Edit("edtEmail", "EMail", account);
  auto* form = new QFormLayout(account);
  form->addRow("User Name", syncUser_);
  form->addRow("Password", syncPassword_);
  form->addRow("EMail", email_);

  localFile_ = Edit("edtLocalFile", "Local file", page);
  auto* browse = Named(new QToolButton(page), "btnLocalFile", "Browse for the local file");
  browse->setText("...");
  connect(browse, &QToolButton::clicked, this, [this] {
    // The ChooseLocalFile hook, when set, replaces the file dialog; an empty result leaves the
    // field as it was.
    const QString file = ChooseLocalFile ? ChooseLocalFile()
                                         : QFileDialog::getOpenFileName(this, "Local file", localFile_->text(),
                                                                        "Bookmark file(*.xbel *.xml)");
    if (!file.isEmpty()) localFile_->setText(file);
  });
  autoSync_ = Check("Auto sync on startup", "chkAutoSync", page);
  useSsl_ = Check("Use SSL", "chkUseSsl", page);
  savedInLocal_ = Check("Save password in local", "chkSavePassword", page);
  savedInLocal_->hide();
  // clicked fires only on user interaction, not on the setChecked in Show, so loading the values
  // never clears the password.
  connect(savedInLocal_, &QCheckBox::clicked, this, [this](bool on) {
    if (!on) syncPassword_->clear();
  });
  interval_ = Named(new QSpinBox(page), "seInterval", "Sync Interval in minutes");
  interval_->setRange(kIntervalMin, kIntervalMax);
  // The arrows move by kIntervalStep within kIntervalMin to kIntervalMax; a stored value is
  // clamped into that range by setValue.
  interval_->setSingleStep(kIntervalStep);
  interval_->findChild<QLineEdit*>()->setReadOnly(true);  // the arrows only

  auto* create = PushButton("Create Account...", "btnCreateAccount", page);
  auto* change = PushButton("Change Password...", "btnChangePassword", page);
  auto* forget = Link("Forget password?", "lblForgetPassword", page);
  connect(create, &QPushButton::clicked, this, [this] {
    // A missing CreateAccount hook or a false result leaves the fields alone; on success they are
    // refilled from settings_.
    if (!CreateAccount || !CreateAccount()) return;
    const TXMLTesselsyncType sync = settings_.Tesselsync();
    syncUser_->setText(Text(sync.Username()));
    // Passing settings_ as both sources reads the password the same way the constructor does.
    syncPassword_->setText(Text(ReadOptionValues(settings_, settings_).syncPassword));
    email_->setText(Text(sync.Email()));
  });
  connect(change, &QPushButton::clicked, this, [this] {
    if (!ChangePassword) return;
    // An empty result leaves the password field unchanged; otherwise the new password replaces it.
    if (const auto changed = ChangePassword(Std(syncUser_->text()))) syncPassword_->setText(Text(*changed));
  });
  connect(forget, &QLabel::linkActivated, this,
          [this] { Open(settings_.Tesselsync().BaseUrl() + "forgetpassword.php"); });

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel("Local file", page));
  fileRow->addWidget(localFile_, 1);
  fileRow->addWidget(browse);
  auto* intervalRow = new QHBoxLayout;
  auto* intervalLabel = new QLabel("Sync Interval", page);
  intervalLabel->setBuddy(interval_);
  intervalRow->addWidget(intervalLabel);
  intervalRow->addWidget(interval_);
  intervalRow->addWidget(new QLabel("Min", page));
  intervalRow->addStretch();
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(create);
  buttonRow->addWidget(change);
  buttonRow->addWidget(forget);
  buttonRow->addStretch();

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(account);
  layout->addLayout(fileRow);
  layout->addWidget(autoSync_);
  layout->addWidget(useSsl_);
  layout->addWidget(savedInLocal_);
  layout->addLayout(intervalRow);
  layout->addLayout(buttonRow);
  layout->addStretch();
  return page;
}

QWidget* TOptionForm::BuildBrowserPage() {
  auto* page = Named(new QWidget, "tsBrowser", "Browser");
  // The model wraps browsers_, the dialog's own copy, which stays empty until LoadBrowsers runs at
  // the end of the constructor.
  browserModel_ = new TBrowserListModel(browsers_, this);
  browserList_ = Named(new QListView(page), "vstBrowser", "Browser List");
  browserList_->setModel(browserModel_);
  browserList_->setUniformItemSizes(true);
  browserList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  browserList_->setIconSize(QSize(16, 16));
  connect(browserList_, &QListView::doubleClicked, this, [this](const QModelIndex& i) {
    // ModifyBrowser works on the list's current index, not on i, which only gates the call.
    if (i.isValid()) ModifyBrowser();
  });
  auto* add = PushButton("Add New...", "btn3", page);
  auto* modify = PushButton("Modify...", "BitBtn2", page);
  auto* remove = PushButton("Delete", "BitBtn3", page);
  auto* makeDefault = PushButton("Set as default", "BitBtn1", page);
  connect(add, &QPushButton::clicked, this, &TOptionForm::AddBrowser);
  connect(modify, &QPushButton::clicked, this, &TOptionForm::ModifyBrowser);
  connect(remove, &QPushButton::clicked, this, &TOptionForm::DeleteBrowser);
  connect(makeDefault, &QPushButton::clicked, this, &TOptionForm::SetDefaultBrowser);
  monitorIE_ = Check("Auto import new IE favorites", "chkMonitorIE", page);
  // Hidden, yet Show and Values still carry its checked state through.
  monitorIE_->hide();

  auto* side = new QVBoxLayout;
  for (QPushButton* b : {add, modify, remove, makeDefault}) side->addWidget(b);
  side->addStretch();
  auto* row = new QHBoxLayout;
  row->addWidget(browserList_, 1);
  row->addLayout(side);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel("Browser List", page));
  layout->addLayout(row, 1);
  layout->addWidget(monitorIE_);
  return page;
}

QWidget* TOptionForm::BuildHotKeyPage() {
  auto* page = Named(new QWidget, "tsHotKey", "Hot Key");
  auto* frame = Named(new QGroupBox("Hot key", page), "gbHotKey", "Hot key");
  auto* form = new QFormLayout(frame);
  const char* names[] = {"hkOpenMainWindow", "hkAddBookmark", "hkAddBookmarkSilently"};
  const QString captions[] = {"Open main window", "Add bookmark", "Add bookmark silencely"};
  for (int i = 0; i < 3; ++i) {
    // Slots 0, 1 and 2 map to hotKey, addBookmarkHotKey and addBookmarkHotKey2 in both Show and
    // Values.
    hotKeys_[i] = Named(new THotKeyEdit(frame), names[i], captions[i]);
    form->addRow(captions[i], hotKeys_[i]);
  }
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(frame);
  layout->addStretch();
  return page;
}

QWidget* TOptionForm::BuildProxyPage() {
  auto* page = Named(new QWidget, "tsProxy", "Proxy");
  const char* names[] = {"rbNoProxy", "rbSameAsIE", "rbManual"};
  const QString captions[] = {"Do not use proxy", "Use same Setting as Internet Explorer", "Manual setting"};
  auto* group = new QButtonGroup(page);
  auto* layout = new QVBoxLayout(page);
  for (int i = 0; i < 3; ++i) {
    proxyChoice_[i] = Named(new QRadioButton(captions[i], page), names[i], captions[i]);
    // Slot i must match TProxyChoice's integer value, because Show indexes proxyChoice_ with the
    // cast enum, so that value must be 0, 1 or 2.
    group->addButton(proxyChoice_[i], i);
    layout->addWidget(proxyChoice_[i]);
    // Runs on every toggle, on or off; ProxyChosen checks the edits for null, because they are
    // created only after this loop.
    connect(proxyChoice_[i], &QRadioButton::toggled, this, [this] { ProxyChosen(); });
  }
  proxyServer_ = Edit("edtServerName", "Server name", page);
  proxyPort_ = Edit("edtPort", "Port", page);
  proxyUser_ = Edit("edtProxyUser", "User name", page);
  proxyPassword_ = Edit("edtProxyPassword", "Password", page, true);
  auto* form = new QFormLayout;
  // The left indent of 24 sets the fields under the "Manual setting" choice.
  form->setContentsMargins(24, 4, 0, 0);
  form->addRow("Server name", proxyServer_);
  form->addRow("Port", proxyPort_);
  form->addRow("User name", proxyUser_);
  form->addRow("Password", proxyPassword_);
  layout->addLayout(form);
  layout->addStretch();
  return page;
}

// ---------------------------------------------------------------- values

void TOptionForm::Show(const TOptionValues& v) {
  // Fills the tab widgets from v; run-at-startup, close-to-tray and the browser list are set by
  // the constructor instead.
  newWindow_->setChecked(v.openLinkInNewWindow);
  recent_->setValue(v.recent);
  tagpostUser_->setText(Text(v.tagpostUser));
  tagpostPassword_->setText(Text(v.tagpostPassword));
  autoDownload_->setChecked(v.autoDownload);
  privateBookmark_->setChecked(v.privateBookmark);
  syncUser_->setText(Text(v.syncUser));
  syncPassword_->setText(Text(v.syncPassword));
  email_->setText(Text(v.email));
  localFile_->setText(Text(v.localFile));
  autoSync_->setChecked(v.autoSync);
  useSsl_->setChecked(v.useSsl);
  savedInLocal_->setChecked(v.savedInLocal);
  interval_->setValue(v.interval);
  monitorIE_->setChecked(v.monitorIE);
  hotKeys_[0]->SetValue(v.hotKey);
  hotKeys_[1]->SetValue(v.addBookmarkHotKey);
  hotKeys_[2]->SetValue(v.addBookmarkHotKey2);
  proxyChoice_[static_cast<int>(v.proxy)]->setChecked(true);
  proxyServer_->setText(Text(v.proxyServer));
  proxyPort_->setText(Text(v.proxyPort));
  proxyUser_->setText(Text(v.proxyUser));
  proxyPassword_->setText(Text(v.proxyPassword));
  // Called explicitly, because setChecked on a button that is already checked emits no toggled,
  // which would leave the edits' enabled state stale.
  ProxyChosen();
}

TOptionValues TOptionForm::Values() const {
  // Starting from shown_ keeps the fields that have no widget at the values read in the
  // constructor.
  TOptionValues v = shown_;
  v.openLinkInNewWindow = newWindow_->isChecked();
  v.recent = recent_->value();
  v.tagpostUser = Std(tagpostUser_->text());
  v.tagpostPassword = Std(tagpostPassword_->text());
  v.autoDownload = autoDownload_->isChecked();
  v.privateBookmark = privateBookmark_->isChecked();
  v.syncUser = Std(syncUser_->text());
  v.syncPassword = Std(syncPassword_->text());
  v.email = Std(email_->text());
  v.localFile = Std(localFile_->text());
  v.autoSync = autoSync_->isChecked();
  v.useSsl = useSsl_->isChecked();
  v.savedInLocal = savedInLocal_->isChecked();
  v.interval = interval_->value();
  v.monitorIE = monitorIE_->isChecked();
  v.hotKey = hotKeys_[0]->Value();
  v.addBookmarkHotKey = hotKeys_[1]->Value();
  v.addBookmarkHotKey2 = hotKeys_[2]->Value();
  // Checked from Manual down; if no button is checked, the result falls through to None.
  v.proxy = proxyChoice_[2]->isChecked()   ? TProxyChoice::Manual
            : proxyChoice_[1]->isChecked() ? TProxyChoice::SameAsIE
                                           : TProxyChoice::None;
  v.proxyServer = Std(proxyServer_->text());
  v.proxyPort = Std(proxyPort_->text());
  v.proxyUser = Std(proxyUser_->text());
  v.proxyPassword = Std(proxyPassword_->text());
  return v;
}

void TOptionForm::ProxyChosen() {
  // The null check covers calls made while the proxy page is still being built.
  const bool manual = proxyChoice_[2] && proxyChoice_[2]->isChecked();
  for (QLineEdit* e : {proxyServer_, proxyPort_, proxyUser_, proxyPassword_})
    if (e) e->setEnabled(manual);
}

// ---------------------------------------------------------------- OK

void TOptionForm::accept() {
  const TOptionValues v = Values();
  // The hidden options, the tray flag and the layout file's save all happen before validation, so
  // they persist even when validation fails and the dialog stays open.
  WriteHiddenOptions(settings_, v);
  bookmarkIni_.Ini().WriteBool("App", "closetotray", closeToTray_->isChecked());
  bookmarkIni_.Save();

  // A non-empty message is shown, and the dialog stays open with the user's input intact.
  if (const std::string message = CheckOptionValues(v); !message.empty()) {
    questions_.ShowError(message);
    return;
  }
  WriteOptionValues(settings_, v);
  // Writes only on a difference, since the checkbox's click handler may already have applied the
  // new state.
  if (runAtStartup_->isChecked() != env_.IsRunAtStartup()) env_.SetRunAtStartup(runAtStartup_->isChecked());
  try {
    // If saving fails, the error is shown and the dialog stays open, but WriteOptionValues has
    // already changed settings_ in memory.
    SaveSettings(settings_, dataFolder_);
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
    return;
  }
  QDialog::accept();
}

void TOptionForm::Open(const std::string& url) {
  if (OpenUrl)
    OpenUrl(url);
  else
    QDesktopServices::openUrl(QUrl(Text(url)));
}

// ---------------------------------------------------------------- browsers

void TOptionForm::LoadBrowsers() {
  try {
    // A missing or unreadable list falls back to NewBrowserList, and the model is reset in either
    // case.
    browsers_ = LoadBrowserList(dataFolder_ / kBrowserListFileName);
  } catch (const std::exception&) {
    browsers_ = NewBrowserList();
  }
  browserModel_->Reload();
}

void TOptionForm::SaveBrowsers() {
  try {
    // A failed save is only reported; the callers then reload from the file, so the list shows the
    // file's content rather than the edit.
    SaveBrowserList(browsers_, dataFolder_ / kBrowserListFileName);
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
  }
}

int TOptionForm::FocusedBrowser() const {
  const QModelIndex current = browserList_->currentIndex();
  // -1 means nothing is selected, and every caller then returns without acting.
  return current.isValid() ? current.row() : -1;
}

bool TOptionForm::EditBrowser(QString& name, QString& path, QString& para) {
  TBrowserForm form(this);
  form.ChooseFile = ChooseBrowserFile;
  form.NameEdit()->setText(name);
  form.PathEdit()->setText(path);
  form.ParaEdit()->setText(para);
  // The RunDialog hook, when set, replaces exec; only an Accepted result copies the fields back.
  const int result = RunDialog ? RunDialog(form) : form.exec();
  if (result != QDialog::Accepted) return false;
  name = form.NameEdit()->text();
  // Double quotes are stripped from the path, so a quoted program path is stored bare.
  path = form.PathEdit()->text().remove('"');
  para = form.ParaEdit()->text();
  return true;
}

void TOptionForm::AddBrowser() {
  QString name, path, para;
  if (!EditBrowser(name, path, para)) return;
  StoreBrowser(browsers_.Add(), name, path, para);
}

void TOptionForm::ModifyBrowser() {
  const int row = FocusedBrowser();
  if (row < 0) return;
  TXMLBrowserType entry = browsers_.Browser(static_cast<std::size_t>(row));
  QString name = Text(entry.BrowserName()), path = Text(entry.Path()), para = Text(entry.Para());
  if (!EditBrowser(name, path, para)) return;
  StoreBrowser(entry, name, path, para);
}

// After saving and reloading, the first row is selected, not the edited one; on an empty list
// index(0) is invalid and nothing is selected.
void TOptionForm::StoreBrowser(TXMLBrowserType entry, const QString& name, const QString& path, const QString& para) {
  entry.SetBrowserName(Std(name));
  entry.SetPath(Std(path));
  entry.SetPara(Std(para));
  SaveBrowsers();
  LoadBrowsers();
  browserList_->setCurrentIndex(browserModel_->index(0));
}

void TOptionForm::DeleteBrowser() {
  const int row = FocusedBrowser();
  if (row < 0) return;
  // The entry is removed at the focused row's position; the save and reload that follow refresh
  // the view from the file.
  browsers_.Remove(static_cast<std::size_t>(row));
  SaveBrowsers();
  LoadBrowsers();
}

void TOptionForm::SetDefaultBrowser() {
  const int row = FocusedBrowser();
  if (row < 0) return;
  // The qualified name calls the free function rather than this member of the same name.
  tessellink::SetDefaultBrowser(browsers_, static_cast<std::size_t>(row));
  SaveBrowsers();
  // Only the model is reset, not reloaded from the file; the same row is then selected again,
  // because resetting the model drops the current index.
  browserModel_->Reload();
  browserList_->setCurrentIndex(browserModel_->index(row));
}

}  // namespace tessellink
