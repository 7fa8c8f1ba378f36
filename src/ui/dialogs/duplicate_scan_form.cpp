/*
 * Builds the duplicate window around a TDuplicateScan member, which holds the groups and ticks,
 * and a TDuplicateModel that shows them in a tree. Each action changes the scan first and then
 * tells the model. A new scan or a delete reloads the model, while a change of ticks only repaints
 * the check boxes. The window listens to the session from construction until destruction, so
 * loading another document triggers a rescan.
 */
#include "ui/dialogs/duplicate_scan_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/user_questions.h"
#include "ui/dialogs/duplicate_scan_model.h"

namespace tessellink {

namespace {

// These buttons are not auto-default, so none of them takes Enter when it has the focus.
QPushButton* Button(const QString& text, const char* name, const QString& spoken, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAccessibleName(spoken);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TFrmScan::TFrmScan(TBookmarkSession& session, IUserQuestions& questions, QWidget* parent)
    : QDialog(parent), session_(session), questions_(questions) {
  setObjectName("TFrmScan");
  setAccessibleName("Scan for duplicates");
  setWindowTitle("Scan for duplicates");

  auto* title = new QLabel("Scan for duplicates", this);
  title->setObjectName("lblHeader");
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  title->setFont(bold);
  auto* hint = new QLabel("Select the duplicates and click Delete to remove them", this);
  hint->setObjectName("lblHint");
  auto* header = new QWidget(this);
  header->setObjectName("pnlHeader");
  QPalette headerColours = header->palette();
  headerColours.setColor(QPalette::Window, headerColours.color(QPalette::Base));
  header->setPalette(headerColours);
  header->setAutoFillBackground(true);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->addWidget(title);
  headerLayout->addWidget(hint);

  model_ = new TDuplicateModel(scan_, this);
  list_ = new QTreeView(this);
  list_->setObjectName("vstScan");
  list_->setAccessibleName("Duplicates");
  list_->setModel(model_);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->header()->setStretchLastSection(true);
  list_->header()->resizeSection(TDuplicateModel::DuplicatesColumn, 260);
  list_->header()->resizeSection(TDuplicateModel::PathColumn, 160);

  selectAll_ = new QCheckBox("Select all duplicates", this);
  selectAll_->setObjectName("chkSelect");
  selectAll_->setAccessibleName("Select all duplicates");
  scanButton_ = Button("Scan again", "btnScan", "Scan again", this);
  chooseButton_ = Button("Auto Select", "btnChoose", "Auto Select", this);
  deleteButton_ = Button("Delete", "btnDelete", "Delete", this);
  closeButton_ = Button("&Close", "btnClose", "Close", this);
  // Connected to clicked rather than toggled, so only the user's own click applies ticks;
  // SelectAll reads the box's state after that click.
  connect(selectAll_, &QCheckBox::clicked, this, &TFrmScan::SelectAll);
  connect(scanButton_, &QPushButton::clicked, this, &TFrmScan::Rescan);
  connect(chooseButton_, &QPushButton::clicked, this, &TFrmScan::AutoSelect);
  connect(deleteButton_, &QPushButton::clicked, this, &TFrmScan::DeleteTicked);
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(selectAll_);
  bottom->addStretch();
  for (QPushButton* b : {scanButton_, chooseButton_, deleteButton_, closeButton_}) bottom->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(header);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 0, 8, 0);
  body->addWidget(list_, 1);
  body->addLayout(bottom);
  layout->addLayout(body, 1);
  resize(720, 460);
  // The window registers last, once every widget exists; the destructor unregisters it.
  session_.AddListener(this);
}

TFrmScan::~TFrmScan() { session_.RemoveListener(this); }

void TFrmScan::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show scans. Later shows keep the list until "Scan again" or a document reset.
  if (scanned_) return;
  ScanRecords();
  // Said once the window stands on the screen, not before it appears.
  if (scan_.Empty())
    QTimer::singleShot(0, this, [this] {
      // Both are checked again when the timer fires, since the window may have closed or been
      // rescanned in the meantime.
      if (isVisible() && scan_.Empty()) questions_.Inform(kNoDuplicatesMessage);
    });
}

void TFrmScan::Rescan() {
  ScanRecords();
  // Unlike on the first show, the message comes at once here, because the window is already on
  // screen.
  if (scan_.Empty()) questions_.Inform(kNoDuplicatesMessage);
}

void TFrmScan::ScanRecords() {
  scanned_ = true;
  scan_.Scan(session_.Records());
  model_->Reload();
  list_->expandAll();
}

void TFrmScan::SelectAll() {
  if (scan_.Empty()) return;
  // Ticks every copy or none, following the box as it stands after the click.
  scan_.SelectAll(selectAll_->isChecked());
  model_->TicksChanged();
}

void TFrmScan::AutoSelect() {
  if (scan_.Empty()) return;
  scan_.AutoSelect();
  model_->TicksChanged();
}

void TFrmScan::DeleteTicked() {
  if (scan_.Empty()) return;
  // The question comes before the ticks are read, so it is asked even when nothing is ticked.
  // Answering No leaves everything as it was.
  if (!questions_.AskYesNo(kDeleteDuplicatesQuestion)) return;
  const std::vector<TXMLBookmarkType> doomed = scan_.TickedBookmarks();
  if (doomed.empty()) return;
  // The session removes the bookmarks first. DropTicked then takes the same rows out of the scan,
  // so the reload shows only what is left.
  session_.Remove(std::span<const TXMLBookmarkType>(doomed));
  scan_.DropTicked();
  model_->Reload();
  list_->expandAll();
  // An optional hook; when it is unset, nothing more happens.
  if (AfterDelete) AfterDelete();
}

}  // namespace tessellink
