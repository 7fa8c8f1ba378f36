/*
 * Runs a wizard that imports bookmarks from one chosen source into the session's open document.
 * The source page sets source_, and each source page's Next leads to jwiProcess. On that page, the
 * first Next starts the work and returns false. File sources are read by a TInterchangeJob into a
 * separate TXbelBuilder, which a 50 ms timer polls. Once the job finishes, the builder is merged
 * into the document through session_.ChangeDocument. The web source runs a TWebShareThread, whose
 * completion callback imports the reply. running_ and processDone_ gate Next and Back, and both
 * reject and the destructor stop the timer and the workers before anything they use is released.
 */
#include "ui/dialogs/import_form.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <system_error>

#include "app/user_questions.h"
#include "interchange/favorites.h"
#include "interchange/import_flows.h"
#include "interchange/opera_hotlist.h"
#include "interchange/places_database.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "share/posts_import.h"
#include "share/web_share_thread.h"
#include "ui/adapters/qt_dispatcher.h"
#include "ui/dialogs/import_wizard_parts.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
fs::path PathOf(const QString& text) { return fs::path(text.toStdString()); }

// Uses the error_code overload, so a missing or unreadable path yields false instead of throwing;
// an empty path is false without a lookup.
bool IsDirectory(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

QLabel* Note(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

QVBoxLayout* Column(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setSpacing(8);
  return column;
}

// A file field with its caption above it.
void AddField(QVBoxLayout* column, const QString& caption, TFileField* field) {
  auto* label = new QLabel(caption, field->parentWidget());
  label->setBuddy(field->Edit());
  column->addWidget(label);
  column->addWidget(field);
  column->addStretch();
}
}  // namespace

TImportForm::TImportForm(TBookmarkSession& session, TXMLAppSettingType& settings, IUserQuestions& questions,
                         TImportPlaces places, bool newFileMode, QWidget* parent)
    : QWizard(parent),
      session_(session),
      settings_(settings),
      questions_(questions),
      places_(std::move(places)),
      newFileMode_(newFileMode),
      dispatcher_(std::make_unique<TQtDispatcher>(this)),
      poll_(new QTimer(this)) {
  SetUpWizard(*this, "TImportForm", "Import Wizard");
  poll_->setInterval(50);
  connect(poll_, &QTimer::timeout, this, &TImportForm::Poll);
  BuildPages();
  // jwiCreateNew exists only in new-file mode, which BuildPages also checks, so the start page
  // always names a page that was set.
  setStartId(newFileMode_ ? jwiCreateNew : jwi1);
}

TImportForm::~TImportForm() {
  poll_->stop();
  StopWorkers();
}

bool TImportForm::Busy() const { return running_; }

// The button at index i stands for TSource value i, the same mapping the jwi1 page's OnNext uses
// when it casts the index.
QRadioButton* TImportForm::SourceButton(TSource source) const { return sources_[static_cast<int>(source)]; }

TFileField* TImportForm::FieldOf(TSource source) const {
  switch (source) {
    case TSource::InternetExplorer: return dirIE_;
    case TSource::Firefox: return firefox_;
    case TSource::XbelFile: return xbel_;
    case TSource::Opera: return opera_;
    case TSource::Powermarks: return powermarks_;
    // The web source has no file field; StartImport returns before calling FieldOf for it, so its
    // result is not null there.
    case TSource::Tagpost: break;
  }
  return nullptr;
}

void TImportForm::BuildPages() {
  // ---- jwiCreateNew
  if (newFileMode_) {
    auto* page = new TWizardPage("jwiCreateNew", "Create new bookmark file",
                                 "Select the way you want to create new bookmark file", this);
    rbImport_ = new QRadioButton("Import from other sources", page);
    rbImport_->setObjectName("rbImport");
    rbImport_->setAccessibleName("Import from other sources");
    rbImport_->setChecked(true);
    rbBlank_ = new QRadioButton("Create a blank bookmark file", page);
    rbBlank_->setObjectName("rbBlank");
    rbBlank_->setAccessibleName("Create a blank bookmark file");
    QVBoxLayout* column = Column(page);
    column->addWidget(rbImport_);
    column->addWidget(rbBlank_);
    column->addStretch();
    // With "Import" chosen the wizard simply moves on to jwi1; only the blank choice closes it
    // here.
    page->OnNext = [this] {
      // The caller has made the new empty document the target already.
      if (!rbBlank_->isChecked()) return true;
      imported_ = true;
      // QWizard's own accept would ask this page again.
      QDialog::done(QDialog::Accepted);
      // Returning false keeps the wizard from advancing, since done() has already closed the
      // dialog.
      return false;
    };
    page->Next = [] { return int(jwi1); };
    setPage(jwiCreateNew, page);
  }

  // ---- jwi1
  {
    auto* page = new TWizardPage("jwi1", "Select source", "Which source do you want to import from?", this);
    QVBoxLayout* column = Column(page);
    column->addWidget(Note("Please select the source you want to import from, then click Next.", page));
    const std::pair<const char*, QString> buttons[] = {
        {"rbIE", "Internet Explorer"},
        {"rbFirefox", "Mozilla Firefox"},
        // Without a service address there is nothing to put in parentheses.
        {"rbWeb", settings_.PostsApiUrl().empty() ? QStringLiteral("Web") : "Web (" + Q(settings_.PostsApiUrl()) + ")"},
        {"rbXbel", "XBEL bookmark file"},
        {"rbOpera", "Opera"},
        {"rbPowermarks", "Powermarks"}};
    for (int i = 0; i < 6; ++i) {
      sources_[i] = new QRadioButton(buttons[i].second, page);
      sources_[i]->setObjectName(buttons[i].first);
      sources_[i]->setAccessibleName(buttons[i].second);
      column->addWidget(sources_[i]);
    }
    // Internet Explorer is preselected, so exactly one source is always checked.
    sources_[0]->setChecked(true);
    column->addStretch();
    page->OnNext = [this] {
      for (int i = 0; i < 6; ++i)
        if (sources_[i]->isChecked()) source_ = static_cast<TSource>(i);
      return true;
    };
    page->Next = [this] {
      switch (source_) {
        case TSource::InternetExplorer: return int(jwiIE);
        case TSource::Firefox: return int(jwiFirefox);
        case TSource::Tagpost: return int(jwiWeb);
        case TSource::XbelFile: return int(jwiXbel);
        case TSource::Opera: return int(jwiOpera);
        case TSource::Powermarks: return int(jwiPowermarks);
      }
      // Reached only for a value outside the enum.
      return int(jwiIE);
    };
    setPage(jwi1, page);
  }

  const auto toProcess = [] { return int(jwiProcess); };

  // ---- jwiIE
  {
    auto* page = new TWizardPage("jwiIE", "Select the directory", "which diretory do you want to select?", this);
    dirIE_ = TFileField::Folder("DirectoryEdit1", "Favorites directory", page);
    AddField(Column(page), "Directory:", dirIE_);
    // Unlike the Firefox and Opera pages, this resets the field on every entry, so returning to
    // the page replaces a directory typed earlier.
    page->OnEnter = [this] { dirIE_->SetText(Q(FavoritesFolder(places_.home).string())); };
    page->OnNext = [this] {
      // Next is allowed only when the text names an existing directory.
      if (IsDirectory(PathOf(dirIE_->Text()))) return true;
      questions_.ShowError(std::string(kInvalidDirectoryText));
      return false;
    };
    page->Next = toProcess;
    setPage(jwiIE, page);
  }

  // ---- jwiFirefox
  {
    auto* page = new TWizardPage("jwiFirefox", "Select bookmark file", "Select bookmark file for Mozilla Firefox", this);
    firefox_ = new TFileField("fedt1", "Firefox bookmark file", "Firefox bookmark (*.sqlite *.html *.htm)", false, page);
    AddField(Column(page), "Bookmark file:", firefox_);
    page->OnEnter = [this] {
      // Filled only when empty, so a chosen file survives going Back and returning.
      if (firefox_->Text().isEmpty()) firefox_->SetText(Q(FindPlacesFile(places_.home).string()));
    };
    page->Next = toProcess;
    setPage(jwiFirefox, page);
  }

  // ---- jwiWeb
  {
    auto* page = new TWizardPage("jwiWeb", "Web Account", "Please input your Tagpost login information", this);
    user_ = new QLineEdit(page);
    user_->setObjectName("edtUsername");
    user_->setAccessibleName("Username");
    password_ = new QLineEdit(page);
    password_->setObjectName("edtPassword");
    password_->setAccessibleName("Password");
    password_->setEchoMode(QLineEdit::Password);
    auto* link = new QLabel("<a href=\"register\">click here</a>", page);
    link->setObjectName("lblRegister");
    link->setAccessibleName("click here");
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link, &QLabel::linkActivated, this, [this] {
      // An injected opener takes precedence; otherwise the system's default URL handler is used.
      if (places_.openUrl)
        places_.openUrl(kTagpostRegistrationPage);
      else
        QDesktopServices::openUrl(QUrl(kTagpostRegistrationPage));
    });
    savePassword_ = new QCheckBox("Save password in local computer", page);
    savePassword_->setObjectName("cbSavePassword");
    savePassword_->setAccessibleName("Save password in local computer");
    savePassword_->setChecked(true);
    auto* form = new QFormLayout;
    form->addRow("Username", user_);
    form->addRow("Password", password_);
    QVBoxLayout* column = Column(page);
    column->addLayout(form);
    auto* noAccount = new QHBoxLayout;
    noAccount->addWidget(new QLabel("No account yet? To register,", page));
    noAccount->addWidget(link);
    noAccount->addStretch();
    column->addLayout(noAccount);
    column->addWidget(savePassword_);
    column->addStretch();
    page->OnEnter = [this] {
      if (user_->text().isEmpty()) user_->setText(Q(settings_.Username()));
      // The stored password is kept scrambled and is only unscrambled for display.
      if (password_->text().isEmpty()) password_->setText(Q(Unscramble(settings_.Password())));
    };
    page->OnNext = [this] {
      // The credentials are written to settings before the check, so even input that is then
      // refused is stored; trimmed() makes whitespace-only count as empty.
      settings_.SetUsername(user_->text().toStdString());
      settings_.SetPassword(Scramble(password_->text().toStdString()));
      if (!user_->text().trimmed().isEmpty() && !password_->text().trimmed().isEmpty()) return true;
      questions_.ShowError(kUserOrPasswordEmpty);
      return false;
    };
    page->Next = toProcess;
    setPage(jwiWeb, page);
  }

  // ---- jwiXbel, jwiOpera, jwiPowermarks
  {
    auto* page = new TWizardPage("jwiXbel", "Select bookmark file", "Select a bookmark file to import", this);
    xbel_ = new TFileField("fedtXbel", "XBEL bookmark file", "Default bookmark (*.xbel)", false, page);
    AddField(Column(page), "Bookmark file:", xbel_);
    page->Next = toProcess;
    setPage(jwiXbel, page);
  }
  {
    auto* page = new TWizardPage("jwiOpera", "Select bookmark file", "Select an Opera bookmark file to import", this);
    opera_ = new TFileField("FilenameEdit1", "Opera bookmark file", "Opera Bookmark (*.adr)", false, page);
    AddField(Column(page), "Bookmark file:", opera_);
    page->OnEnter = [this] {
      if (opera_->Text().isEmpty()) opera_->SetText(Q(FindOperaHotlistFile(places_.home).string()));
    };
    page->Next = toProcess;
    setPage(jwiOpera, page);
  }
  {
    auto* page = new TWizardPage("jwiPowermarks", "Import Powermarks Bookmarks",
                                 "Select a Powermarks bookmark file to import", this);
    powermarks_ = new TFileField("edtPowermarks", "Powermarks bookmark file", "Powermarks bookmark (*.htm)", false, page);
    AddField(Column(page), "Bookmark file:", powermarks_);
    page->Next = toProcess;
    setPage(jwiPowermarks, page);
  }

  // ---- jwiProcess
  {
    process_ = new TWizardPage("jwiProcess", "Processing", "Process the bookmarks and import them into current open file",
                               this);
    processLabel_ = Note(kImportProcessText, process_);
    processLabel_->setObjectName("lblProcess");
    pb2_ = new QProgressBar(process_);
    pb2_->setObjectName("pb2");
    pb2_->setAccessibleName("Import progress");
    QVBoxLayout* column = Column(process_);
    column->addWidget(processLabel_);
    column->addWidget(pb2_);
    column->addStretch();
    process_->OnEnter = [this] { EnterProcess(); };
    process_->OnNext = [this] { return NextOnProcess(); };
    // Keeps Next disabled while a run is in progress.
    process_->CanGoOn = [this] { return !running_; };
    process_->Next = [] { return int(jwiFinish); };
    setPage(jwiProcess, process_);
  }

  // ---- jwiFinish
  {
    finish_ = new TWizardPage("jwiFinish", "Import complete ", "", this);
    QVBoxLayout* column = Column(finish_);
    column->addWidget(Note("To close this wizard, click Finish", finish_));
    column->addStretch();
    finish_->OnEnter = [this] { finish_->setSubTitle("You have successfully completed the bookmark import wizard"); };
    // -1 marks this as the last page.
    finish_->Next = [] { return -1; };
    setPage(jwiFinish, finish_);
  }
}

// Runs on every entry, so going Back to pick another source and returning starts from a clean,
// hidden bar and an unfinished state.
void TImportForm::EnterProcess() {
  process_->setTitle("Process");
  process_->setSubTitle("Start importing the bookmarks");
  processLabel_->setText(kImportProcessText);
  pb2_->hide();
  pb2_->setRange(0, 1);
  pb2_->setValue(0);
  processDone_ = false;
}

void TImportForm::UpdateButtons() {
  process_->Recheck();
  // After the wizard's own update, which the line above runs.
  button(QWizard::BackButton)->setEnabled(!running_);
}

bool TImportForm::NextOnProcess() {
  // The second Next after a completed run advances to jwiFinish.
  if (processDone_) return true;
  // Clicks during a run are ignored.
  if (running_) return false;
  process_->setTitle("Processing");
  pb2_->show();
  running_ = true;
  UpdateButtons();
  imported_ = true;
  if (source_ == TSource::Tagpost)
    StartWebImport();
  else
    StartImport();
  // The first press never advances; Completed sets processDone_ and the user presses Next again.
  return false;
}

void TImportForm::StartImport() {
  ImportSource kind = ImportSource::InternetExplorer;
  switch (source_) {
    case TSource::InternetExplorer: kind = ImportSource::InternetExplorer; break;
    case TSource::Firefox: kind = ImportSource::Firefox; break;
    case TSource::XbelFile: kind = ImportSource::XbelFile; break;
    case TSource::Opera: kind = ImportSource::Opera; break;
    case TSource::Powermarks: kind = ImportSource::Powermarks; break;
    case TSource::Tagpost: return;
  }
  const fs::path source = PathOf(FieldOf(source_)->Text());
  // A favorites folder that vanished since its page imports nothing.
  if (kind == ImportSource::InternetExplorer && !IsDirectory(source)) {
    builder_.reset();
    Completed("Process completed");
    return;
  }
  builder_ = std::make_unique<TXbelBuilder>();
  // A 0..0 range makes QProgressBar show a busy indicator until Poll learns a total.
  pb2_->setRange(0, 0);
  TInterchangeContext context{places_.dataFolder, places_.home, nullptr, places_.log};
  // The job holds a raw pointer to builder_, so builder_ may be reset only after the job has been
  // waited on, as ReadFinished and reject both do.
  job_.Start([builder = builder_.get(), kind, source, context](IProgress& progress) mutable {
    context.progress = &progress;
    ReadImport(*builder, kind, source, context);
  });
  poll_->start();
}

void TImportForm::Poll() {
  // Until the source is counted the bar only shows that the run goes.
  if (const int64_t total = job_.Total(); total > 0) {
    pb2_->setRange(0, static_cast<int>(total));
    // Done is clamped to Total so the bar never overflows, e.g. 120 done of 100 shows 100.
    pb2_->setValue(static_cast<int>(std::min(job_.Done(), total)));
  }
  if (job_.Finished()) ReadFinished();
}

void TImportForm::ReadFinished() {
  poll_->stop();
  // Joins the worker before builder_ is read or released.
  job_.Wait();
  pb2_->setRange(0, 1);
  pb2_->setValue(0);
  // A cancelled or failed read leaves the document untouched and processDone_ false, so the next
  // Next starts a new run.
  if (job_.Cancelled()) {
    builder_.reset();
    running_ = false;
    UpdateButtons();
    return;
  }
  if (!job_.Error().empty()) {
    builder_.reset();
    running_ = false;
    UpdateButtons();
    questions_.ShowError(job_.Error());
    return;
  }
  try {
    int added = 0;
    session_.ChangeDocument([&](TXbelBuilder& target) {
      // The whole copy is merged under the document's root; this callback always returns true,
      // whereas the web import returns whether anything changed.
      added = MergeImported(target.Root(), *builder_).bookmarks;
      return true;
    });
    // Stored only after ChangeDocument returned without throwing.
    addedBookmarks_ = added;
  } catch (const std::exception& e) {
    builder_.reset();
    running_ = false;
    UpdateButtons();
    questions_.ShowError(e.what());
    return;
  }
  builder_.reset();
  Completed("Process completed");
}

// Fills the bar and sets processDone_, so the next Next moves on to jwiFinish.
void TImportForm::Completed(const QString& title) {
  pb2_->setRange(0, 1);
  pb2_->setValue(1);
  process_->setTitle(title);
  processDone_ = true;
  running_ = false;
  UpdateButtons();
}

void TImportForm::StartWebImport() {
  const std::string address = settings_.PostsApiUrl();
  // Captures the address by value, before any setting can change.
  const auto failed = [this, address](const std::string& detail) {
    questions_.ShowError("An error occurred while connecting to " + address + ".\nDetail:" + detail);
  };
  try {
    web_ = TWebShareThread::Create(settings_.Username(), Unscramble(settings_.Password()), {}, "getall",
                                   ShareEndpointFromSettings(settings_, places_.caFile), *dispatcher_, places_.log);
  } catch (const std::exception& e) {
    // A failure to create the thread is shown, and the page is still marked done.
    failed(e.what());
    processLabel_->setText(kWebImportDoneText);
    Completed("Process completed.");
    return;
  }
  pb2_->setRange(0, 0);  // no steps to count while the collection downloads
  web_->OnComplete = [this](TWebShareThread&) { WebFinished(); };
  web_->Start();
}

void TImportForm::WebFinished() {
  // web_ is already empty after StopWorkers has taken it, so a late callback does nothing.
  if (!web_) return;
  // Taking web_ into a local first keeps the thread alive for this call and makes a second call
  // return at the guard.
  const std::shared_ptr<TWebShareThread> worker = std::move(web_);
  worker->Wait();
  if (!worker->ErrorText().empty()) {
    questions_.ShowError("An error occurred while connecting to " + settings_.PostsApiUrl() + ".\nDetail:" +
                         worker->ErrorText());
  } else {
    try {
      int added = 0;
      session_.ChangeDocument([&](TXbelBuilder& target) {
        const TPostsImportResult result = ImportPosts(target, worker->Reply(), places_.dataFolder);
        added = result.added;
        return result.changed;
      });
      addedBookmarks_ = added;
    } catch (const std::exception& e) {
      // Errors while importing the reply are shown, yet the run is still marked completed below.
      questions_.ShowError(e.what());
    }
  }
  processLabel_->setText(kWebImportDoneText);
  Completed("Process completed.");
}

void TImportForm::StopWorkers() {
  // Cancels only a running job but always waits, so no job thread outlives the form.
  if (job_.Running()) job_.Cancel();
  job_.Wait();
  if (web_) {
    const std::shared_ptr<TWebShareThread> worker = std::move(web_);
    // The callback is cleared before Abort so WebFinished cannot run for a worker being torn down.
    worker->OnComplete = nullptr;
    worker->Abort();
    worker->Wait();
  }
}

void TImportForm::reject() {
  poll_->stop();
  StopWorkers();
  // A read that was cancelled never reaches the document.
  builder_.reset();
  running_ = false;
  QWizard::reject();
}

}  // namespace tessellink
