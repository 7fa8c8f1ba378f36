/*
 * Runs the export wizard. A choice page picks one of three targets, and that target's destination
 * page fills its field on entry when it is empty. Then comes the process page, then the finish
 * page. On the process page the first Next starts ExportDocument as a background job and stays on
 * the page. A 50 ms timer polls the job for progress and for its end, and a successful end lets
 * the next Next move on. The job works on its own builder, copy_. Closing or destroying the wizard
 * cancels the job and waits for it.
 */
#include "ui/dialogs/export_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/user_questions.h"
#include "interchange/favorites.h"
#include "interchange/import_flows.h"
#include "interchange/opera_hotlist.h"
#include "interchange/places_database.h"
#include "session/bookmark_session.h"
#include "store/xbel_document.h"
#include "ui/dialogs/import_wizard_parts.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {
// The length is passed explicitly, so a string_view without a terminating zero converts correctly.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QLabel* Note(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

void AddField(QVBoxLayout* column, const QString& caption, TFileField* field) {
  auto* label = new QLabel(caption, field->parentWidget());
  // The label is the field's buddy, so its mnemonic moves the focus to the edit.
  label->setBuddy(field->Edit());
  column->addWidget(label);
  column->addWidget(field);
}

// The bookmark HTML file in the Firefox profile folder: its first
// "places.sqlite" (letter case as written) becomes "bookmark.htm".
QString FirefoxExportFile(const fs::path& home) {
  // For example, "<profile>/places.sqlite" becomes "<profile>/bookmark.htm". Only the first match
  // is replaced, and a path without that name comes back unchanged.
  std::string path = FindPlacesFile(home).string();
  if (const std::size_t at = path.find("places.sqlite"); at != std::string::npos)
    path.replace(at, std::string_view("places.sqlite").size(), "bookmark.htm");
  return Q(path);
}
}  // namespace

TExportForm::TExportForm(TBookmarkSession& session, IUserQuestions& questions, TExportPlaces places, QWidget* parent)
    : QWizard(parent), session_(session), questions_(questions), places_(std::move(places)), poll_(new QTimer(this)) {
  SetUpWizard(*this, "TExportForm", "ExportForm");
  poll_->setInterval(50);
  connect(poll_, &QTimer::timeout, this, &TExportForm::Poll);
  BuildPages();
  setStartId(jwiOption);
}

// Cancel comes before Wait, so the job has ended before copy_, the builder it works on, is
// destroyed.
TExportForm::~TExportForm() {
  poll_->stop();
  job_.Cancel();
  job_.Wait();
}

void TExportForm::BuildPages() {
  {
    auto* page = new TWizardPage("jwiOption", "Export", "Export XBEL bookmark file to another bookmark format", this);
    auto* column = new QVBoxLayout(page);
    column->addWidget(Note("Select bookmark type you wish to export to", page));
    const std::pair<const char*, const char*> buttons[] = {{"rbIE", "Export to Internet Explorer"},
                                                           {"rbFirefox", "Export to Mozilla Firefox"},
                                                           {"rbOpera", "Export to Opera"}};
    for (int i = 0; i < 3; ++i) {
      targets_[i] = new QRadioButton(buttons[i].second, page);
      targets_[i]->setObjectName(buttons[i].first);
      targets_[i]->setAccessibleName(buttons[i].second);
      column->addWidget(targets_[i]);
    }
    targets_[0]->setChecked(true);
    column->addStretch();
    // The target is read only when leaving this page with Next, so target_ holds the choice made
    // at that moment.
    page->OnNext = [this] {
      for (int i = 0; i < 3; ++i)
        if (targets_[i]->isChecked()) target_ = static_cast<TTarget>(i);
      return true;
    };
    page->Next = [this] {
      switch (target_) {
        case TTarget::InternetExplorer: return int(jwiIE);
        case TTarget::Firefox: return int(jwiFirefox);
        case TTarget::Opera: return int(jwiOpera);
      }
      // Reached only when target_ holds a value outside the enum; the first destination page is
      // then used.
      return int(jwiIE);
    };
    setPage(jwiOption, page);
  }
  const auto toProcess = [] { return int(jwiProcess); };
  {
    auto* page = new TWizardPage("jwiIE", "Destination", "Select the output directory", this);
    edtDir_ = TFileField::Folder("edtDir", "Output directory", page);
    auto* column = new QVBoxLayout(page);
    AddField(column, "Directory:", edtDir_);
    column->addStretch();
    // The field is filled only when empty, so a folder typed earlier survives going Back and Next
    // again.
    page->OnEnter = [this] {
      if (edtDir_->Text().isEmpty()) edtDir_->SetText(Q(FavoritesFolder(places_.home).string()));
    };
    page->Next = toProcess;
    setPage(jwiIE, page);
  }
  {
    auto* page = new TWizardPage("jwiFirefox", "Select destination", "Select the bookmark file you want to export to",
                                 this);
    edt1_ = new TFileField("edt1", "Firefox bookmark file", "Firefox Bookmark File (*.htm *.html)", true, page);
    auto* column = new QVBoxLayout(page);
    AddField(column, "Bookmark file:", edt1_);
    QLabel* note = Note(kFirefox3Note, page);
    note->setObjectName("lblFirefox3");
    column->addWidget(note);
    column->addStretch();
    page->OnEnter = [this] {
      if (edt1_->Text().isEmpty()) edt1_->SetText(FirefoxExportFile(places_.home));
    };
    page->Next = toProcess;
    setPage(jwiFirefox, page);
  }
  {
    auto* page = new TWizardPage("jwiOpera", "Select destination", "Select the bookmark file you want to export to",
                                 this);
    edt2_ = new TFileField("edt2", "Opera bookmark file", "Opera bookmark file (*.adr)", true, page);
    auto* column = new QVBoxLayout(page);
    AddField(column, "Bookmark file:", edt2_);
    column->addStretch();
    // By default the export replaces Opera's own hotlist.
    page->OnEnter = [this] {
      if (edt2_->Text().isEmpty()) edt2_->SetText(Q(FindOperaHotlistFile(places_.home).string()));
    };
    page->Next = toProcess;
    setPage(jwiOpera, page);
  }
  {
    process_ = new TWizardPage("jwiProcess", "Process", "Export wizard is processing bookmark", this);
    lblProcess_ = Note(kExportProcessText, process_);
    lblProcess_->setObjectName("lblProcess");
    pb1_ = new QProgressBar(process_);
    pb1_->setObjectName("pb1");
    pb1_->setAccessibleName("Export progress");
    auto* column = new QVBoxLayout(process_);
    column->addWidget(lblProcess_);
    column->addWidget(pb1_);
    column->addStretch();
    // Every entry resets the page, so coming back to it after a finished export means exporting
    // again.
    process_->OnEnter = [this] {
      process_->setTitle("Process");
      process_->setSubTitle("Start exporting the bookmarks");
      lblProcess_->setText(kExportProcessText);
      pb1_->hide();
      processDone_ = false;
    };
    process_->OnNext = [this] { return NextOnProcess(); };
    // Next stays disabled while the job runs.
    process_->CanGoOn = [this] { return !running_; };
    process_->Next = [] { return int(jwiFinish); };
    setPage(jwiProcess, process_);
  }
  {
    auto* page = new TWizardPage("jwiFinish", "Finish", "Export completed", this);
    auto* column = new QVBoxLayout(page);
    column->addWidget(Note("The export process completed. Click Finish to close window.", page));
    column->addStretch();
    page->Next = [] { return -1; };
    setPage(jwiFinish, page);
  }
}

void TExportForm::UpdateButtons() {
  process_->Recheck();
  // After the wizard's own update, which the line above runs.
  button(QWizard::BackButton)->setEnabled(!running_);
}

bool TExportForm::NextOnProcess() {
  // After a successful export, the next Next moves on. While the job runs, Next does nothing.
  if (processDone_) return true;
  if (running_) return false;
  process_->setTitle("Processing");
  // A 0..0 range shows a busy bar until Poll learns the job's total.
  pb1_->setRange(0, 0);
  pb1_->show();
  running_ = true;
  UpdateButtons();

  ExportTarget kind = ExportTarget::InternetExplorer;
  fs::path destination;
  switch (target_) {
    case TTarget::InternetExplorer:
      kind = ExportTarget::InternetExplorer;
      destination = edtDir_->Text().toStdString();
      break;
    case TTarget::Firefox:
      kind = ExportTarget::Firefox;
      destination = edt1_->Text().toStdString();
      break;
    case TTarget::Opera:
      kind = ExportTarget::Opera;
      destination = edt2_->Text().toStdString();
      break;
  }
  auto document = std::make_unique<TXbelDocument>();
  document->Dom().reset(session_.Builder().Document().Dom());
  // copy_ keeps the builder alive while the job uses it. The lambda holds only a raw pointer, so
  // copy_ is reset only after Wait.
  copy_ = std::make_unique<TXbelBuilder>();
  copy_->AdoptDocument(std::move(document));
  TInterchangeContext context{places_.dataFolder, places_.home, nullptr, places_.log};
  // The context's progress starts empty and is set inside the job to the job's own IProgress,
  // which is why the lambda is mutable.
  job_.Start([builder = copy_.get(), kind, destination, context](IProgress& progress) mutable {
    context.progress = &progress;
    ExportDocument(*builder, kind, destination, context);
  });
  poll_->start();
  // Returning false keeps the wizard on this page; Finished lets it move on.
  return false;
}

void TExportForm::Poll() {
  if (const int64_t total = job_.Total(); total > 0) {
    pb1_->setRange(0, static_cast<int>(total));
    // Done is clamped to the total, so the value stays within the range.
    pb1_->setValue(static_cast<int>(std::min(job_.Done(), total)));
  }
  if (job_.Finished()) Finished();
}

void TExportForm::Finished() {
  poll_->stop();
  job_.Wait();
  copy_.reset();
  running_ = false;
  // A 0..1 range with value 0 stops the busy animation. A cancelled or failed export leaves the
  // bar empty and processDone_ false, so the next Next starts the export again.
  pb1_->setRange(0, 1);
  pb1_->setValue(0);
  if (!job_.Cancelled() && job_.Error().empty()) {
    pb1_->setValue(1);
    process_->setTitle("Process completed");
    processDone_ = true;
  }
  UpdateButtons();
  // The error is shown after the buttons are updated, so the wizard is usable again behind the
  // message.
  if (!job_.Error().empty()) questions_.ShowError(job_.Error());
}

void TExportForm::reject() {
  // The job is stopped and waited for before the wizard closes, the same teardown the destructor
  // does.
  poll_->stop();
  job_.Cancel();
  job_.Wait();
  copy_.reset();
  running_ = false;
  QWizard::reject();
}

}  // namespace tessellink
