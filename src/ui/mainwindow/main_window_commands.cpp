// The main window's commands: each turns the views' focus and selection into
// items of the document and runs the core's command on them.

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QLineEdit>
#include <QTreeView>

#include "app/user_questions.h"
#include "browser/core/desktop_windows.h"
#include "browser/core/page_capture_rules.h"
#include "common/version.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "share/share_commands.h"
#include "ui/adapters/qt_dispatcher.h"
#include "store/xbel_builder.h"
#include "ui/dialogs/bookmark_ex_form.h"
#include "ui/dialogs/bookmark_form.h"
#include "ui/dialogs/bundle_edit_form.h"
#include "ui/dialogs/header_set_form.h"
#include "ui/dialogs/search_form.h"
#include "ui/dialogs/tag_edit.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/tray_animation.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/models/bundle_list_model.h"
#include "ui/models/folder_tree_model.h"
#include "ui/views/bookmark_views.h"

namespace tessellink {

namespace {
constexpr const char* kXbelFilter = "Bookmark File(*.xbel)";

QString WithXbel(QString name) {
  // An empty name (a cancelled dialog) stays empty so the caller can stop; "notes" becomes
  // "notes.xbel", and "a.xbel" is left as it is.
  if (!name.isEmpty() && !name.endsWith(".xbel")) name += ".xbel";
  return name;
}
}  // namespace

// The slot is indexed by the action's enum value; a command set here takes precedence over Run's
// built-in switch for that action.
void TBkMainForm::SetCommand(TAction action, std::function<void()> work) {
  partCommands_[static_cast<std::size_t>(action)] = std::move(work);
}

// When a dialog runner is set it replaces exec(); otherwise the dialog runs modally.
int TBkMainForm::RunDialog(QDialog& dialog) { return runDialog_ ? runDialog_(dialog) : dialog.exec(); }

QString TBkMainForm::AskFile(TFileQuestion question) {
  // A file question handler, when set, answers instead of the file dialogs.
  if (askFile_) return askFile_(question);
  // Each dialog opens in the folder of the session's current file.
  const QString folder = QString::fromStdString(session_.File().parent_path().string());
  switch (question) {
    case TFileQuestion::NewFile:
      // Overwrite confirmation is turned off for new files and Save As.
      return WithXbel(QFileDialog::getSaveFileName(this, "Create new bookmark file", folder, kXbelFilter, nullptr,
                                                   QFileDialog::DontConfirmOverwrite));
    case TFileQuestion::OpenFile:
      return QFileDialog::getOpenFileName(this, "Open", folder, kXbelFilter);
    case TFileQuestion::SaveAs:
      return QFileDialog::getSaveFileName(this, "Save As", folder, kXbelFilter, nullptr,
                                          QFileDialog::DontConfirmOverwrite);
  }
  // An empty result means "cancelled" to every caller.
  return {};
}

// Every command goes through here: commands registered with SetCommand first, then the built-in
// switch; errors from either are shown as messages.
void TBkMainForm::Run(TAction action) {
  // A shortcut of a command that is off does nothing, even between two updates.
  UpdateActions();
  // Action(action) is checked after a fresh UpdateActions, so the enabled state reflects the
  // current focus and selection.
  if (!Action(action)->isEnabled()) return;
  try {
    if (const auto& work = partCommands_[static_cast<std::size_t>(action)]) {
      work();
      // The return skips the switch, so UpdateActions is called here for commands registered with
      // SetCommand.
      UpdateActions();
      return;
    }
    switch (action) {
      case TAction::FileNew: FileNew(); break;
      case TAction::FileOpen: FileOpen(); break;
      case TAction::FileSaveAs: FileSaveAs(); break;
      case TAction::Save: session_.SaveDocument(); break;
      case TAction::Exit:
        exiting_ = true;
        close();
        break;
      case TAction::Cut: CopyOrCut(true); break;
      case TAction::Copy: CopyOrCut(false); break;
      case TAction::Paste: Paste(); break;
      case TAction::SearchEx: SearchDialog(); break;
      case TAction::Search: QuickSearch(); break;
      case TAction::OpenInBrowser: OpenInBrowser(); break;
      case TAction::NewBmk: NewBookmark(); break;
      case TAction::OpenBmk: EditBookmark(); break;
      case TAction::Delete: DeleteBookmarks(); break;
      case TAction::MailTo: MailTo(); break;
      case TAction::SetHot: ToggleHot(); break;
      case TAction::AddFolder: AddFolder(); break;
      case TAction::DeleteFolder: DeleteFolder(); break;
      case TAction::RenameFolder: RenameFolder(); break;
      case TAction::Share:
      case TAction::ShareAsPublic:
      case TAction::ShareAsPrivate:
      case TAction::DeleteShare:
      case TAction::ShareFolder:
      case TAction::ShareFolderPrivate:
        Share(action);
        break;
      case TAction::About:
        questions_.Inform(std::string("Tessellink ") + kProgramVersion + "\nA bookmark manager over one XBEL file.");
        break;
      case TAction::NavigationBar:
      case TAction::PropertyWindow:
        break;  // their check drives the view
      default:
        // The work of this command belongs to another part of the program.
        status_[1]->setText(Action(action)->text().remove('&') + ": not available in this version");
        emit CommandRequested(action);
    }
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
  }
  // Also runs after an exception, so the enabled states follow whatever changes were made before
  // the failure.
  UpdateActions();
}

// ---------------------------------------------------------------- bookmarks

void TBkMainForm::NewBookmark() {
  TXMLContainerType target = views_->FocusedContainer();
  // When no container has focus, the new bookmark goes into the document's root.
  if (!target) target = session_.Root();
  TBookmarkForm form(session_, questions_, formIni_.Path(), this);
  form.SetNewIn(target);
  if (RunDialog(form) != QDialog::Accepted) return;
  // The list shows the target's bookmarks with the new one focused.
  views_->FocusFolder(target);
  // The record is looked up after the dialog, and the row is selected only when the list actually
  // contains it.
  if (TBmkRec* record = session_.FindRecord(form.Bookmark())) {
    const QModelIndex row = views_->ListModel()->IndexOf(record);
    if (row.isValid()) {
      views_->BookmarkList()->setCurrentIndex(row);
      views_->BookmarkList()->scrollTo(row);
    }
  }
  views_->FocusView(TViewFocus::BookmarkList);
}

void TBkMainForm::EditBookmark() {
  const TXMLBookmarkType bookmark = views_->FocusedBookmark();
  if (!bookmark) return;
  TBookmarkForm form(session_, questions_, formIni_.Path(), this);
  form.SetBookmark(bookmark);
  // Sharing is only attempted when the dialog was accepted and its share entry changed.
  if (RunDialog(form) == QDialog::Accepted && form.ShareChanged()) ShareFromEditor(bookmark, form.ShareIndex());
}

// The share commands are made on first use; the dispatcher is made first because TShareCommands is
// given a reference to it.
TShareCommands& TBkMainForm::Sharing() {
  if (!sharing_) {
    dispatcher_ = std::make_unique<TQtDispatcher>(this);
    sharing_ = std::make_unique<TShareCommands>(session_, questions_, *dispatcher_);
    sharing_->StatusPanel = [this](const std::string& text) { status_[1]->setText(QString::fromStdString(text)); };
    sharing_->ProgressVisible = [this](bool on) { progress_->setVisible(on); };
    // These progress callbacks convert int64_t to int with static_cast only.
    sharing_->ProgressMaximum = [this](int64_t max) { progress_->setRange(0, static_cast<int>(max)); };
    sharing_->ProgressPosition = [this](int64_t at) { progress_->setValue(static_cast<int>(at)); };
    sharing_->ProgressStep = [this] { progress_->setValue(progress_->value() + 1); };
    sharing_->OpenOptionsDialog = [this] { emit CommandRequested(TAction::ShowOption); };
    // The animation is parented to the window, so Qt deletes it with the window; the callback
    // holds only the raw pointer.
    auto* animation = new TTrayAnimation(tray_, this);
    animation->setObjectName("TrayAnimation");
    sharing_->TrayAnimation = [animation](bool on) { on ? animation->Start() : animation->Stop(); };
    // Without a tray the hint is still worth reading: the status bar has it.
    sharing_->TrayHint = [this](const std::string& hint) {
      const QString text = QString::fromStdString(hint);
      if (tray_) tray_->setToolTip(text);
      status_[1]->setText(text);
    };
  }
  return *sharing_;
}

void TBkMainForm::DownloadPosts() {
  // Errors are caught and shown here, since this call does not go through Run's catch.
  try {
    Sharing().DownloadPosts();
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
  }
}

void TBkMainForm::Share(TAction action) {
  TShareCommands& sharing = Sharing();
  switch (action) {
    // Plain Share passes no mark; the other two share commands pass Public or Private explicitly.
    case TAction::Share: sharing.ShareBookmarks(views_->SelectedBookmarks()); break;
    case TAction::ShareAsPublic: sharing.ShareBookmarks(views_->SelectedBookmarks(), TShareMark::Public); break;
    case TAction::ShareAsPrivate: sharing.ShareBookmarks(views_->SelectedBookmarks(), TShareMark::Private); break;
    // Unsharing and folder sharing act on the focused item only, not on the whole selection.
    case TAction::DeleteShare: sharing.UnshareBookmark(views_->FocusedBookmark()); break;
    case TAction::ShareFolder: sharing.ShareFolder(views_->FocusedContainer(), TShareMark::Public); break;
    case TAction::ShareFolderPrivate: sharing.ShareFolder(views_->FocusedContainer(), TShareMark::Private); break;
    default: break;
  }
}

void TBkMainForm::ShareFromEditor(TXMLBookmarkType bookmark, int shareIndex) {
  // Without an account the editor's share entry is only a wish: nothing is sent.
  if (settings_.Username().empty() || Unscramble(settings_.Password()).empty()) return;
  try {
    Sharing().ShareFromEditor(bookmark, shareIndex);
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
  }
}

void TBkMainForm::DeleteKey() {
  UpdateActions();
  const TViewFocus focus = views_->FocusedView();
  // Both the views' focus record and the widget's actual focus must agree; otherwise, for example
  // when the search box has focus, the key does nothing here.
  if (focus == TViewFocus::BookmarkList && views_->BookmarkList()->hasFocus())
    Run(TAction::Delete);
  else if (focus == TViewFocus::FolderTree && views_->FolderTree()->hasFocus())
    Run(TAction::DeleteFolder);
}

void TBkMainForm::DeleteBookmarks() {
  // When the search box has focus, Delete deletes text in the box instead of bookmarks.
  if (searchBox_->hasFocus()) {
    searchBox_->del();
    return;
  }
  const std::vector<TXMLBookmarkType> rows = views_->SelectedBookmarks();
  if (rows.empty()) return;
  // The row after the last selected one takes the focus afterwards.
  TBookmarkListModel* model = views_->ListModel();
  const std::vector<int> selected = views_->SelectedRows();
  // The last entry of SelectedRows marks the end of the selection; -1 when it is empty, so next
  // would be row 0.
  const int last = selected.empty() ? -1 : selected.back();
  // The record is kept rather than a row number, because rows shift after deletion: with rows 2
  // and 3 of 6 selected, row 4's record is kept and is then at row 2.
  TBmkRec* next = last + 1 < model->rowCount() ? model->Record(last + 1) : nullptr;
  // When DeleteBookmarks returns false, nothing was deleted and the selection is left as it was.
  if (!commands_.DeleteBookmarks(rows)) return;
  // When the last row was deleted, next is null and no row is selected afterwards.
  if (next) {
    const QModelIndex index = model->IndexOf(next);
    views_->BookmarkList()->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
}

void TBkMainForm::ToggleHot() {
  const std::vector<TXMLBookmarkType> rows = views_->SelectedBookmarks();
  // Acts on the whole selection; an empty selection is passed on unchanged.
  session_.ToggleHot(rows);
}

void TBkMainForm::OpenInBrowser() {
  const TXMLBookmarkType bookmark = views_->FocusedBookmark();
  if (!bookmark || !commands_.OpenInBrowser(bookmark)) return;
  // The application is minimised only after a successful open, and only when the menu item is
  // checked.
  if (minimizeItem_->isChecked()) MinimiseApplication();
}

void TBkMainForm::MailTo() { commands_.MailTo(views_->SelectedBookmarks()); }

// ---------------------------------------------------------------- folders and the clipboard

void TBkMainForm::AddFolder() {
  const TXMLContainerType parent = views_->FocusedContainer();
  if (!parent) return;
  // The folder is added to the session first; the tree's index is looked up afterwards and can be
  // invalid, in which case nothing more happens.
  const TXMLFolderType folder = session_.AddFolder(parent);
  const QModelIndex entry = views_->FolderModel()->IndexOf(folder);
  if (!entry.isValid()) return;
  // The parent is expanded so the new entry is visible before the in-place editor opens for
  // naming.
  views_->FolderTree()->expand(entry.parent());
  views_->FocusFolder(entry);
  views_->FolderTree()->setFocus();
  views_->FolderTree()->edit(entry);
}

void TBkMainForm::RenameFolder() {
  const QModelIndex entry = views_->FocusedFolderEntry();
  // Top-level folder entries are never renamed.
  if (!entry.isValid() || views_->FocusedFolderIsTopLevel()) return;
  views_->FolderTree()->setFocus();
  views_->FolderTree()->edit(entry);
}

void TBkMainForm::DeleteFolder() {
  const TXMLFolderType folder = views_->SelectedFolder();
  if (!folder) return;
  commands_.DeleteFolder(folder);
}

void TBkMainForm::CopyOrCut(bool cut) {
  TBookmarkClipboard& clipboard = commands_.Clipboard();
  // Whatever is taken is decided by the focused view; with any other focus nothing is taken, but
  // ClipboardChanged still refreshes the ghosting and actions.
  if (views_->FocusedView() == TViewFocus::FolderTree) {
    const TXMLFolderType folder = views_->SelectedFolder();
    if (folder) clipboard.TakeFolder(folder, cut);
  } else if (views_->FocusedView() == TViewFocus::BookmarkList) {
    clipboard.TakeBookmarks(views_->SelectedBookmarks(), cut);
  }
  ClipboardChanged();
}

void TBkMainForm::Paste() {
  const TXMLContainerType target = views_->FocusedContainer();
  if (!target) return;
  const auto placed = commands_.Clipboard().Paste(target);
  ClipboardChanged();
  // The target folder is shown only when at least one item was placed.
  if (!placed.empty()) views_->FocusFolder(target);
}

void TBkMainForm::ClipboardChanged() {
  std::vector<TXMLBookmarkType> ghosted;
  const TBookmarkClipboard& clipboard = commands_.Clipboard();
  // Only cut bookmarks are ghosted; after a copy or a folder cut, the list is given an empty set,
  // which clears earlier ghosting.
  if (clipboard.IsCut() && clipboard.Content() == TBookmarkClipboard::Kind::Bookmarks)
    for (const TXMLElement& e : clipboard.Items()) ghosted.emplace_back(e.Node());
  views_->SetGhostedBookmarks(ghosted);
  UpdateActions();
}

// ---------------------------------------------------------------- searches

uint8_t TBkMainForm::QuickSearchFields() const {
  const QAction* checked = searchFields_->checkedAction();
  // The checked field action's data is read as an int and narrowed to uint8_t; with no action
  // checked the result is 0.
  return checked ? static_cast<uint8_t>(checked->data().toInt()) : 0;
}

void TBkMainForm::QuickSearch() { views_->QuickSearch(searchBox_->text(), QuickSearchFields()); }

void TBkMainForm::EscapeKey() {
  searchBox_->setFocus(Qt::ShortcutFocusReason);
  // The blocker keeps clear() from emitting textChanged, so clearing the box does not start a
  // search of its own.
  const QSignalBlocker quiet(searchBox_);
  searchBox_->clear();
  // The list returns to the All entry; focus is then given back to the search box in case this
  // call moved it.
  views_->FocusFixedEntry(TFolderNodeKind::All);
  searchBox_->setFocus(Qt::ShortcutFocusReason);
}

void TBkMainForm::SearchDialog() {
  // The search form is made once and kept, so its conditions remain between searches.
  if (!searchForm_) searchForm_ = std::make_unique<TSearchForm>(this);
  // A cancelled dialog or empty search text leaves the list unchanged.
  if (RunDialog(*searchForm_) != QDialog::Accepted || searchForm_->Text().isEmpty()) return;
  const TSearchCondition condition = searchForm_->Condition();
  std::vector<TXMLBookmarkType> found;
  session_.Builder().SearchDocument(found, condition);
  TBmkRecRefs records;
  records.reserve(found.size());
  for (TXMLBookmarkType b : found)
    if (TBmkRec* r = session_.FindRecord(b)) records.push_back(r);
  views_->ShowBookmarks(std::move(records), TListSource::ForSearch(condition));
}

// ---------------------------------------------------------------- files

void TBkMainForm::FileNew() {
  const QString name = AskFile(TFileQuestion::NewFile);
  if (name.isEmpty()) return;
  // The views rebuild on the session's reset.
  if (commands_.NewFile(name.toStdString()) && afterNewFile_) afterNewFile_();
}

void TBkMainForm::FileOpen() {
  const QString name = AskFile(TFileQuestion::OpenFile);
  if (name.isEmpty()) return;
  commands_.OpenFile(name.toStdString());
}

void TBkMainForm::FileSaveAs() {
  const QString name = AskFile(TFileQuestion::SaveAs);
  if (!name.isEmpty()) commands_.SaveAs(name.toStdString());
}

void TBkMainForm::OpenDocument(const QString& file) {
  try {
    session_.Open(file.toStdString());
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
  }
  // The title and actions are updated even when opening failed, so they match whatever the session
  // now holds.
  UpdateTitle();
  UpdateActions();
}

// ---------------------------------------------------------------- dialogs

void TBkMainForm::ShowColumns() {
  THeaderSetForm form(bookmarkIni_.Ini(), this);
  if (RunDialog(form) != QDialog::Accepted) return;
  // The column settings are saved and the columns rebuilt only after the dialog is accepted.
  bookmarkIni_.Save();
  SetUpColumns();
}

void TBkMainForm::NewBundle() {
  // A new bundle starts with an empty title and empty tags.
  TBundleEditForm form(questions_, {}, {}, this);
  if (RunDialog(form) != QDialog::Accepted) return;
  views_->BundleModel()->AddBundle(form.Title().toStdString(), form.Tags().toStdString());
}

void TBkMainForm::EditBundle(int row) {
  const QModelIndex index = views_->BundleModel()->index(row, 0);
  if (!index.isValid()) return;
  // The form is filled with the row's display text and its TagsTextRole text.
  TBundleEditForm form(questions_, index.data().toString(), index.data(TBundleListModel::TagsTextRole).toString(),
                       this);
  if (RunDialog(form) != QDialog::Accepted) return;
  views_->BundleModel()->EditBundle(row, form.Title().toStdString(), form.Tags().toStdString());
}

void TBkMainForm::DeleteBundle() {
  const int row = views_->BundleList()->currentIndex().row();
  // currentIndex() gives row -1 when nothing is current, so nothing is removed then.
  if (row >= 0) views_->BundleModel()->RemoveBundle(row);
}

TBookmarkExForm* TBkMainForm::AddBookmarkForm() {
  // A window of its own on the desktop: a capture or drop must reach it while
  // the main window is minimised or in the tray. The window deletes it.
  if (!addForm_) addForm_ = new TBookmarkExForm(session_, questions_, formIni_.Path(), nullptr);
  return addForm_;
}

void TBkMainForm::ShowAddRequest(const std::vector<std::string>& lines) {
  TBookmarkExForm* form = AddBookmarkForm();
  // The title box's current text is passed to AddRequestFromLines as a fallback; any field the
  // request lacks keeps what the form already shows.
  const TAddRequest request = AddRequestFromLines(lines, form->TitleBox()->text().toStdString());
  ShowAddBookmark(request.link ? QString::fromStdString(*request.link) : form->LinkBox()->text(),
                  request.title ? QString::fromStdString(*request.title) : form->TitleBox()->text());
  // This runs after ShowAddBookmark, so tags from the request replace the tags ShowAddBookmark
  // derives automatically.
  if (request.tags) form->TagsBox()->setText(QString::fromStdString(*request.tags));
  // The form's own window is raised through the desktop service when one is available.
  if (desktop_) desktop_->Activate(static_cast<TWindowId>(form->winId()));
}

void TBkMainForm::ShowAddBookmark(const QString& address, const QString& title) {
  TXMLContainerType folder;
  // A fixed entry such as All is not a real folder, so the form then gets an empty container.
  if (views_->HasFocusedFolder() && !views_->FocusedFolderIsFixedEntry()) folder = views_->FocusedContainer();
  AddBookmarkForm()->ShowFor(address, title, folder);
  // Every add request (a second start, a drop, a capture) brings its page's own tags.
  if (!address.isEmpty())
    AddBookmarkForm()->TagsBox()->setText(
        QString::fromStdString(TXbelBuilder::AutoTags(title.toStdString(), address.toStdString())));
}

}  // namespace tessellink
