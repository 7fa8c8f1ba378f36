/*
 * Builds the dead-link dialog around a TDeadLinkScan, which owns the rows, their verdicts and the
 * sort, and a TDeadLinkListModel that shows that scan in a tree view. Button clicks, header clicks
 * and the context menu are passed to the scan or the model. ShowState then copies the scan's
 * caption, progress and sort state onto the widgets. The model's dataChanged and modelReset also
 * call ShowState, so results posted by the checks through the dispatcher reach the window. OK and
 * Cancel both cancel the scan before the dialog closes.
 */
#include "ui/dialogs/dead_link_form.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "session/bookmark_session.h"
#include "ui/adapters/qt_dispatcher.h"
#include "ui/models/dead_link_list_model.h"

namespace tessellink {

namespace {

// These buttons are not auto-default, so focusing one does not take Enter away from OK, the
// dialog's default button.
QPushButton* Button(const char* caption, const char* name, const char* spoken, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAccessibleName(spoken);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TDeadLinkForm::TDeadLinkForm(TBookmarkSession& session, TOpenUrl openUrl, TDetectOptions options, QWidget* parent)
    : QDialog(parent), session_(session), openUrl_(std::move(openUrl)) {
  setObjectName("TDeadLinkForm");
  setAccessibleName("Scan for dead links");
  setWindowTitle("Scan for dead links");

  // The dispatcher is handed to the scan's constructor by reference, so it is made first.
  dispatcher_ = std::make_unique<TQtDispatcher>(this);
  // Deleted bookmarks leave the document through the session: their records,
  // the views and the file follow at once.
  scan_ = std::make_unique<TDeadLinkScan>(
      session_.Records().Items(),
      [this](const std::vector<TXMLBookmarkType>& bookmarks) { session_.Remove(bookmarks); }, *dispatcher_);
  // Set before any ScanClick, so the first scan already runs with these time-outs.
  scan_->Options = std::move(options);

  header_ = new QLabel("To check all the dead links in the bookmarks", this);
  header_->setObjectName("lblHeader");
  header_->setAccessibleName("To check all the dead links in the bookmarks");
  QFont bold = header_->font();
  bold.setBold(true);
  header_->setFont(bold);

  model_ = new TDeadLinkListModel(*scan_, this);
  list_ = new QTreeView(this);
  list_->setObjectName("vstScan");
  list_->setAccessibleName("Bookmarks");
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setModel(model_);
  list_->setSortingEnabled(false);  // the scan sorts, and only while idle
  QHeaderView* header = list_->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(true);
  // Fixed starting widths in pixels; the last column stretches to fill the rest of the view.
  header->resizeSection(0, 28);
  header->resizeSection(1, 260);
  header->resizeSection(2, 220);
  connect(header, &QHeaderView::sectionClicked, this, &TDeadLinkForm::HeaderClick);

  menu_ = new QMenu(this);
  menu_->setObjectName("pmScan");
  menu_->setAccessibleName("Bookmark menu");
  QAction* open = menu_->addAction("Open in browser...", this, &TDeadLinkForm::OpenInBrowser);
  open->setObjectName("mniOpeninbrowser1");
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // A right click on a row makes that row current first, so OpenInBrowser acts on the row under
  // the cursor. On empty space the menu still opens and acts on whichever row was current before.
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex row = list_->indexAt(at);
    if (row.isValid()) list_->setCurrentIndex(row);
    menu_->popup(list_->viewport()->mapToGlobal(at));
  });

  progress_ = new QProgressBar(this);
  progress_->setObjectName("pbScan");
  progress_->setAccessibleName("Scan progress");
  progress_->hide();

  scan_button_ = Button("Start Scan", "btnScan", "Start Scan", this);
  choose_ = Button("Auto Select", "btnChoose", "Auto Select", this);
  delete_ = Button("Delete", "btnDelete", "Delete", this);
  ok_ = Button("&OK", "btnOk", "OK", this);
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  close_ = Button("&Cancel", "btnClose", "Cancel", this);
  connect(scan_button_, &QPushButton::clicked, this, &TDeadLinkForm::ScanClick);
  connect(choose_, &QPushButton::clicked, this, &TDeadLinkForm::ChooseClick);
  connect(delete_, &QPushButton::clicked, this, &TDeadLinkForm::DeleteClick);
  connect(ok_, &QPushButton::clicked, this, &TDeadLinkForm::accept);
  connect(close_, &QPushButton::clicked, this, &TDeadLinkForm::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(scan_button_);
  buttons->addWidget(choose_);
  buttons->addWidget(delete_);
  buttons->addSpacing(12);
  buttons->addWidget(progress_, 1);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header_);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  resize(760, 480);

  // Every row's verdict and the progress follow the scan as it goes.
  connect(model_, &QAbstractItemModel::dataChanged, this, &TDeadLinkForm::ShowState);
  connect(model_, &QAbstractItemModel::modelReset, this, &TDeadLinkForm::ShowState);
  ShowState();
}

// Resetting scan_ here destroys it while dispatcher_, the model and the widgets still exist.
TDeadLinkForm::~TDeadLinkForm() {
  // Aborted checks end within moments; none may post to a half-gone window.
  scan_.reset();
}

void TDeadLinkForm::ShowState() {
  const QString caption = QString::fromLatin1(scan_->Caption());
  // The text is only rewritten when it changes, because ShowState runs on every dataChanged of the
  // model.
  if (scan_button_->text() != caption) {
    scan_button_->setText(caption);
    scan_button_->setAccessibleName(caption);
  }
  progress_->setVisible(scan_->ProgressVisible());
  if (scan_->ProgressVisible()) {
    // The maximum is at least 1, because a 0..0 range turns QProgressBar into a busy indicator
    // with no position.
    progress_->setRange(0, std::max(1, scan_->ProgressMaximum()));
    progress_->setValue(scan_->ProgressPosition());
  }
  // The indicator shows only while the scan is idle and a sort column is set; a column below 0
  // means no sort.
  list_->header()->setSortIndicatorShown(scan_->Idle() && scan_->SortColumn() >= 0);
}

void TDeadLinkForm::ScanClick() {
  scan_->ScanClick();
  ShowState();
}

void TDeadLinkForm::ChooseClick() { scan_->AutoSelect(); }

void TDeadLinkForm::DeleteClick() {
  model_->DeleteTicked();
  ShowState();
}

void TDeadLinkForm::OpenInBrowser() {
  const QModelIndex row = list_->currentIndex();
  if (!row.isValid() || !openUrl_) return;
  // The address comes from the row's HrefRole; the callback's bool result is not used.
  openUrl_(row.data(TDeadLinkListModel::HrefRole).toString().toStdString());
}

void TDeadLinkForm::HeaderClick(int column) {
  // When the model declines the click, the header indicator and the state stay as they were.
  if (!model_->HeaderClick(column)) return;
  list_->header()->setSortIndicator(scan_->SortColumn(),
                                    scan_->SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
  ShowState();
}

// Cancels the checks but leaves the window open; the caption and progress are updated at once.
void TDeadLinkForm::Abort() {
  scan_->Cancel();
  ShowState();
}

void TDeadLinkForm::accept() {
  // The deletions were saved as they were made; OK keeps them and ends the scan.
  Abort();
  QDialog::accept();
}

// Cancel does not undo deletions either, because they went through the session as they were made.
void TDeadLinkForm::reject() {
  Abort();
  QDialog::reject();
}

}  // namespace tessellink
