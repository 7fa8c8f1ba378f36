/*
 * Edits one bookmark, or creates one in a folder. SetBookmark or SetNewIn picks the mode; with
 * neither, OK adds to the library root. As a session listener the form sets gone_ when a removal
 * holds the edited bookmark or the target folder, and OK then reports this and closes without
 * saving. On OK the fields are checked and turned into TBookmarkFields, then passed to
 * EditBookmark or AddBookmark, and the placement is saved to formIni_. DocumentTags and
 * ShareEntries are also defined here for use by other dialogs.
 */
#include "ui/dialogs/bookmark_form.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/user_questions.h"
#include "common/text.h"
#include "session/bookmark_session.h"
#include "session/editor_rules.h"
#include "session/layout_files.h"
#include "store/date_text.h"
#include "store/xbel_builder.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/dialogs/tag_edit.h"

namespace tessellink {

namespace {
constexpr const char* kSection = "BookmarkForm";

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// Tag names come from the counts that TagCounts computes over all session records, in the order of
// that list, for tag completion.
QStringList DocumentTags(const TBookmarkSession& session) {
  TTagExList counts;
  TXbelBuilder::TagCounts(session.Records(), counts);
  QStringList out;
  out.reserve(static_cast<qsizetype>(counts.size()));
  for (const TTagEx& t : counts) out << QString::fromStdString(t.Tag);
  return out;
}

// Index order matters: 0 is no share, 1 public, 2 private, matching SetBookmark's mapping and the
// 0..2 clamp elsewhere.
QStringList ShareEntries() {
  return {QStringLiteral("Do not share"), QStringLiteral("Share as public bookmark"),
          QStringLiteral("Share as private bookmark")};
}

TBookmarkForm::TBookmarkForm(TBookmarkSession& session, IUserQuestions& questions, std::filesystem::path formIni,
                             QWidget* parent)
    : QDialog(parent), session_(session), questions_(questions), formIni_(std::move(formIni)) {
  setObjectName("BookmarkForm");
  setAccessibleName("Bookmark");
  setWindowTitle("Bookmark");
  setSizeGripEnabled(true);

  title_ = new QLineEdit(this);
  title_->setObjectName("edtTitle");
  title_->setAccessibleName("Title");
  link_ = new QLineEdit(this);
  link_->setObjectName("edtLink");
  link_->setAccessibleName("Link");
  tags_ = new TTagEdit(this);
  tags_->setObjectName("edtTags");
  tags_->setAccessibleName("Tags");
  tags_->setPlaceholderText("Words separated by blanks");
  desc_ = new QPlainTextEdit(this);
  desc_->setObjectName("memDesc");
  desc_->setAccessibleName("Description");
  desc_->setTabChangesFocus(true);
  share_ = new QComboBox(this);
  share_->setObjectName("cbShare");
  share_->setAccessibleName("Share");
  share_->view()->setAccessibleName("Share choices");
  share_->addItems(ShareEntries());

  auto* form = new QFormLayout;
  auto row = [&](const char* caption, QWidget* field) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    form->addRow(label, field);
  };
  row("&Title", title_);
  row("&Link", link_);
  row("T&ags", tags_);
  row("&Description", desc_);
  row("&Share", share_);

  buttons_ = OkCancelButtons(this);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons_);
  resize(540, 330);
  // The tag list is loaded once here, not on each SetBookmark.
  tags_->SetTags(DocumentTags(session_));
  RestorePosition();
  session_.AddListener(this);
}

TBookmarkForm::~TBookmarkForm() { session_.RemoveListener(this); }

// Only marks the form; the check happens in accept, so an open edit is not torn down mid-typing.
void TBookmarkForm::BeforeRemove(const TItemEvent& e) {
  if ((bookmark_ && TBookmarkSession::Holds(e.item, bookmark_)) || (newIn_ && TBookmarkSession::Holds(e.item, newIn_)))
    gone_ = true;
}

// Example for the share mark: "private" shows index 2, "public" shows 1, anything else, including
// none, shows 0. shownShare_ keeps that start value for ShareChanged.
void TBookmarkForm::SetBookmark(TXMLBookmarkType bookmark) {
  bookmark_ = bookmark;
  newIn_ = {};
  gone_ = false;
  title_->setText(Q(bookmark.Title()));
  link_->setText(Q(bookmark.Href()));
  desc_->setPlainText(QString::fromStdString(DescriptionToText(bookmark.Desc())));
  tags_->setText(Q(TXbelBuilder::GetMetadata(bookmark, TagsOwnerUri)));
  const std::string_view mark = TXbelBuilder::ShareMark(bookmark);
  shownShare_ = mark == "private" ? 2 : mark == "public" ? 1 : 0;
  share_->setCurrentIndex(shownShare_);
  tags_->HideCompletion();
}

void TBookmarkForm::SetNewIn(TXMLContainerType folder) {
  bookmark_ = {};
  newIn_ = folder;
  gone_ = false;
  shownShare_ = 0;
  share_->setCurrentIndex(0);
  tags_->HideCompletion();
}

// True when the user picked a share option other than the one shown at SetBookmark or SetNewIn.
bool TBookmarkForm::ShareChanged() const { return share_->currentIndex() != shownShare_; }
int TBookmarkForm::ShareIndex() const { return share_->currentIndex(); }

void TBookmarkForm::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape belong to the completion list while it is shown.
  if (tags_->CompletionShown() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                                   event->key() == Qt::Key_Escape)) {
    tags_->HideCompletion();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TBookmarkForm::accept() {
  if (tags_->CompletionShown()) return;
  // Field checks come before the gone_ test, so invalid input is reported even when the bookmark
  // has been removed.
  const TEditorCheck check = CheckBookmarkFields(title_->text().toStdString(), link_->text().toStdString());
  if (!check.error.empty()) {
    questions_.ShowError(check.error);
    return;
  }
  if (gone_) {
    questions_.ShowError(kBookmarkGone);
    QDialog::reject();
    return;
  }
  // The placement is saved before the write, so it is kept even if the session then throws.
  SavePosition();
  TBookmarkFields f;
  f.title = title_->text().toStdString();
  f.href = check.href;
  f.desc = DescriptionFromText(desc_->toPlainText().toStdString());
  f.tags = std::string(Trim(tags_->text().toStdString()));
  // Dates here are UTC day texts. An existing bookmark gets `added` only when it had none.
  const std::string today = DayText(NowUtc());
  f.modified = today;
  try {
    if (bookmark_) {
      if (bookmark_.Added().empty()) f.added = today;
      session_.EditBookmark(bookmark_, f);
    } else {
      f.added = today;
      // An empty target folder means the document root; bookmark_ then points at the new bookmark.
      bookmark_ = session_.AddBookmark(newIn_ ? newIn_ : TXMLContainerType(session_.Root()), f);
    }
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
    return;
  }
  QDialog::accept();
}

void TBookmarkForm::reject() {
  if (tags_->CompletionShown()) {
    tags_->HideCompletion();
    return;
  }
  QDialog::reject();
}

// Without a layout path or an existing file, the size set in the constructor stays.
void TBookmarkForm::RestorePosition() {
  if (formIni_.empty()) return;
  const TLayoutFile file(formIni_);
  if (!file.Exists()) return;
  const TWindowPlacement p = ReadPlacement(file.Ini(), kSection);
  if (p.valid()) setGeometry(p.left, p.top, p.width, p.height);
}

void TBookmarkForm::SavePosition() {
  if (formIni_.empty()) return;
  TLayoutFile file(formIni_);
  const QRect g = geometry();
  WritePlacement(file.Ini(), kSection, {g.x(), g.y(), g.width(), g.height(), false});
  file.Save();
}

}  // namespace tessellink
