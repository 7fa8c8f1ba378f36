/*
 * Add-bookmark dialog with a folder tree over the session's document. Each tree item stores its
 * folder's raw pugixml node pointer, and NodeOf turns that pointer back into a node. As a session
 * listener the form rebuilds the tree on folder events. It keeps the chosen folder on inserts,
 * moves and changes, and falls back to the root on removals and resets. The building_ flag mutes
 * the rename handler while the tree is being filled and while a rename is written back. Window
 * placement and the last share choice are read from formIni_ at construction and saved on OK.
 */
#include "ui/dialogs/bookmark_ex_form.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/user_questions.h"
#include "common/text.h"
#include "session/editor_rules.h"
#include "session/layout_files.h"
#include "store/date_text.h"
#include "ui/dialogs/bookmark_form.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/dialogs/tag_edit.h"

namespace tessellink {

namespace {
// One ini section holds both the placement and ShareIndex.
constexpr const char* kSection = "BookmarkExForm";
// Item data role that holds the folder's xml_node_struct pointer as a void*.
constexpr int kNodeRole = Qt::UserRole + 1;

// Converts with an explicit length, because a string_view need not be null-terminated.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A null item gives an empty node. A stored pointer is only meaningful while its node is still in
// the document, which is why removals rebuild the tree instead of reusing items.
pugi::xml_node NodeOf(const QTreeWidgetItem* item) {
  return item ? pugi::xml_node(static_cast<pugi::xml_node_struct*>(item->data(0, kNodeRole).value<void*>()))
              : pugi::xml_node();
}
}  // namespace

TBookmarkExForm::TBookmarkExForm(TBookmarkSession& session, IUserQuestions& questions, std::filesystem::path formIni,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), session_(session), questions_(questions),
      formIni_(std::move(formIni)) {
  setObjectName("BookmarkExForm");
  setAccessibleName("Add new bookmark");
  setWindowTitle("Add new bookmark");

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
  desc_->setAccessibleName("Desc");
  desc_->setTabChangesFocus(true);
  desc_->setMaximumHeight(80);
  share_ = new QComboBox(this);
  share_->setObjectName("cbShare");
  share_->setAccessibleName("Share");
  share_->view()->setAccessibleName("Share choices");
  share_->addItems(ShareEntries());
  folders_ = new QTreeWidget(this);
  folders_->setObjectName("vstFolder");
  folders_->setAccessibleName("Folder");
  folders_->setHeaderHidden(true);
  folders_->setUniformRowHeights(true);
  // Captions are edited with the edit key or by clicking an already selected item; the finished
  // edit arrives through itemChanged at ItemRenamed.
  folders_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  connect(folders_, &QTreeWidget::itemChanged, this, &TBookmarkExForm::ItemRenamed);
  createFolder_ = new QPushButton("Create f&older...", this);
  createFolder_->setObjectName("btnCreateFolder");
  createFolder_->setAccessibleName("Create folder");
  // Not auto-default: giving this button focus does not make Enter press it instead of OK.
  createFolder_->setAutoDefault(false);
  connect(createFolder_, &QPushButton::clicked, this, &TBookmarkExForm::CreateFolder);

  auto* form = new QFormLayout;
  auto row = [&](const char* caption, QWidget* field) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    form->addRow(label, field);
  };
  row("&Title", title_);
  row("&Link", link_);
  row("T&ags", tags_);
  row("Desc", desc_);
  row("&Share", share_);
  row("&Folder", folders_);
  form->addRow(QString(), createFolder_);

  auto* buttons = OkCancelButtons(this);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  resize(520, 520);

  // An empty path turns layout persistence off. The stored share index is clamped to the three
  // ShareEntries, e.g. 5 becomes 2 and -1 becomes 0.
  if (!formIni_.empty()) {
    const TLayoutFile file(formIni_);
    const TWindowPlacement p = ReadPlacement(file.Ini(), kSection);
    if (p.valid()) setGeometry(p.left, p.top, p.width, p.height);
    rememberedShare_ = std::clamp(file.Ini().ReadInteger(kSection, "ShareIndex", 0), 0, 2);
  }
  // Registers for session events; the destructor removes the listener again.
  session_.AddListener(this);
}

TBookmarkExForm::~TBookmarkExForm() { session_.RemoveListener(this); }

// Tag completion is refilled from the document on every showing, and the share choice starts at
// the value remembered from the last OK.
void TBookmarkExForm::ShowFor(const QString& address, const QString& title, TXMLContainerType focusFolder) {
  title_->setText(title);
  link_->setText(address);
  tags_->clear();
  tags_->SetTags(DocumentTags(session_));
  tags_->HideCompletion();
  share_->setCurrentIndex(rememberedShare_);
  RebuildFolders(focusFolder);
  show();
  raise();
  activateWindow();
  title_->setFocus();
}

// A null parent puts the item at the tree's top level. Every item is editable, but ItemRenamed
// ignores the top one.
QTreeWidgetItem* TBookmarkExForm::AddNode(QTreeWidgetItem* parent, TXMLContainerType folder, const QString& caption) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(folders_);
  item->setText(0, caption);
  item->setData(0, kNodeRole, QVariant::fromValue<void*>(folder.Node().internal_object()));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  return item;
}

void TBookmarkExForm::RebuildFolders(TXMLContainerType focus) {
  // Filling the tree fires itemChanged; building_ makes ItemRenamed ignore those signals.
  building_ = true;
  folders_->clear();
  const TXMLXbelType root = session_.Root();
  const QString rootCaption = root.Title().empty() ? QStringLiteral("Bookmark Libary") : Q(root.Title());
  QTreeWidgetItem* top = AddNode(nullptr, root, rootCaption);
  // The lambda is held in a std::function so it can call itself for each nested folder; it visits
  // folders depth-first.
  std::function<void(QTreeWidgetItem*, TXMLContainerType)> add = [&](QTreeWidgetItem* parent, TXMLContainerType c) {
    c.Folder().ForEach([&](TXMLFolderType f) { add(AddNode(parent, f, Q(f.Title())), f); });
  };
  add(top, root);
  top->setExpanded(true);
  folders_->setCurrentItem(top);
  building_ = false;
  // The focus folder is applied after building_ is cleared; if it is not in the tree, the root
  // stays chosen.
  if (focus) ChooseFolder(focus);
}

// Linear walk over all items, comparing stored nodes. On a match, every ancestor is expanded so
// the chosen item is visible; false leaves the current item unchanged.
bool TBookmarkExForm::ChooseFolder(TXMLContainerType folder) {
  for (QTreeWidgetItemIterator it(folders_); *it; ++it) {
    if (NodeOf(*it) == folder.Node()) {
      for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) p->setExpanded(true);
      folders_->setCurrentItem(*it);
      return true;
    }
  }
  return false;
}

TXMLContainerType TBookmarkExForm::ChosenFolder() const { return TXMLContainerType(NodeOf(folders_->currentItem())); }

// Without a current item there is no parent to create the folder in.
void TBookmarkExForm::CreateFolder() {
  QTreeWidgetItem* current = folders_->currentItem();
  if (!current) return;
  try {
    const TXMLFolderType made = session_.AddFolder(TXMLContainerType(NodeOf(current)));
    // The session's event rebuilt the tree; the new folder is chosen there.
    ChooseFolder(made);
    // Starts caption editing on the new folder; the typed name is written back through
    // ItemRenamed.
    if (QTreeWidgetItem* item = folders_->currentItem()) folders_->editItem(item);
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
  }
}

void TBookmarkExForm::ItemRenamed(QTreeWidgetItem* item, int) {
  if (building_ || !item || !item->parent()) return;  // the top node's caption lives only here
  const pugi::xml_node node = NodeOf(item);
  const std::string title = item->text(0).toStdString();
  // Other itemChanged signals, or an edit that keeps the name, leave the document untouched.
  if (TXMLFolderType(node).Title() == title) return;
  building_ = true;  // the change event must not rebuild the tree under this item
  try {
    session_.RenameFolder(TXMLFolderType(node), title);
    // Shows the title as the session stored it; building_ is still set, so this setText does not
    // come back here.
    item->setText(0, Q(TXMLFolderType(node).Title()));
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
  }
  building_ = false;
}

void TBookmarkExForm::keyPressEvent(QKeyEvent* event) {
  if (tags_->CompletionShown() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                                   event->key() == Qt::Key_Escape)) {
    tags_->HideCompletion();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// OK is ignored while the tag completion list is open. With no folder chosen, nothing is created,
// made_ stays empty, and the dialog still closes and saves its layout.
void TBookmarkExForm::accept() {
  if (tags_->CompletionShown()) return;
  made_ = {};
  const TXMLContainerType folder = ChosenFolder();
  if (folder) {
    // A captured page may come without a title: the address stands in for it.
    const std::string link = link_->text().toStdString();
    // Example: title "   " with link "example.org" gives the title "example.org". A non-blank
    // title is kept untrimmed.
    const std::string title = Trim(title_->text().toStdString()).empty() ? link : title_->text().toStdString();
    const TEditorCheck check = CheckBookmarkFields(title, link);
    if (!check.error.empty()) {
      questions_.ShowError(check.error);
      return;
    }
    TBookmarkFields f;
    f.title = title;
    f.href = check.href;
    f.desc = DescriptionFromText(desc_->toPlainText().toStdString());
    f.tags = tags_->text().toStdString();
    const std::string now = DateText(NowLocal());
    // Added, modified and visited all get the same local timestamp.
    f.added = f.modified = f.visited = now;
    try {
      made_ = session_.AddBookmark(folder, f);
    } catch (const std::exception& e) {
      questions_.ShowError(e.what());
      return;
    }
  }
  // Remembered for the next ShowFor and written by SaveLayout.
  rememberedShare_ = share_->currentIndex();
  SaveLayout();
  QDialog::accept();
}

void TBookmarkExForm::reject() {
  if (tags_->CompletionShown()) {
    tags_->HideCompletion();
    return;
  }
  QDialog::reject();
}

void TBookmarkExForm::SaveLayout() {
  if (formIni_.empty()) return;
  TLayoutFile file(formIni_);
  const QRect g = geometry();
  // The placement is written with the current geometry and false as its last field.
  WritePlacement(file.Ini(), kSection, {g.x(), g.y(), g.width(), g.height(), false});
  file.Ini().WriteInteger(kSection, "ShareIndex", rememberedShare_);
  file.Save();
}

// The chooser always shows the document as it is; the chosen folder stays chosen.
void TBookmarkExForm::FoldersChanged(const TItemEvent& e) {
  if (e.kind != TItemKind::Folder) return;
  const TXMLContainerType chosen = ChosenFolder();
  // The chosen folder is kept only if its node still belongs to the session's current document;
  // otherwise the root is chosen.
  RebuildFolders(chosen && chosen.Node().root() == session_.Root().Node().root() ? chosen
                                                                                  : TXMLContainerType());
}
// After a reset the whole document may be different, so no old handle is reused.
void TBookmarkExForm::AfterReset() { RebuildFolders(); }
void TBookmarkExForm::AfterInsert(const TItemEvent& e) { FoldersChanged(e); }
void TBookmarkExForm::AfterRemove(const TItemEvent& e) {
  if (e.kind != TItemKind::Folder) return;
  // The chosen folder may be gone: its handle is not looked at again.
  RebuildFolders();
}
void TBookmarkExForm::AfterMove(const TItemEvent& e) { FoldersChanged(e); }
void TBookmarkExForm::AfterChange(const TItemEvent& e) {
  // Skipped while building_ is set, i.e. during this form's own rename, so the edited item is not
  // destroyed under ItemRenamed.
  if (e.kind == TItemKind::Folder && !building_) FoldersChanged(e);
}

}  // namespace tessellink
