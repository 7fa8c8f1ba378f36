/*
 * Builds and wires the main window's central area: navigation tabs on the left (folder tree,
 * bundle list over tag list, tag cloud) and the bookmark list over a read-only property panel on
 * the right. Focusing a folder entry, tag or bundle becomes a TListSource, and ShowSource loads
 * that source's set into the list model. The model's SetReplaced signal then drives ListReplaced,
 * which sets the sort indicator and focuses the first row, and that fills the panel. The object
 * listens to the session after its models and reports to the window only by signals. An event
 * filter on every view tracks which view has focus and handles arrows, Enter and type-ahead.
 */
#include "ui/views/bookmark_views.h"

#include <QEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

#include "settings/app_settings.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/models/bundle_list_model.h"
#include "ui/models/folder_tree_model.h"
#include "ui/models/tag_list_model.h"

namespace tessellink {

namespace {

// The length is passed explicitly, so a view that is not null-terminated converts correctly.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The object name is what the window looks the widget up by; the accessible name is what assistive
// tools read.
void Name(QWidget* w, const char* objectName, const QString& accessibleName) {
  w->setObjectName(QString::fromLatin1(objectName));
  w->setAccessibleName(accessibleName);
}

// A flat list built on QTreeView: no root decoration or expansion, uniform rows so long lists lay
// out quickly, focus drawn across the whole row, and context menus reported through
// customContextMenuRequested.
QTreeView* MakeList(QWidget* parent) {
  auto* v = new QTreeView(parent);
  v->setUniformRowHeights(true);
  v->setRootIsDecorated(false);
  v->setItemsExpandable(false);
  v->setAllColumnsShowFocus(true);
  v->setContextMenuPolicy(Qt::CustomContextMenu);
  return v;
}

}  // namespace

// Order matters: the models must exist before BuildWidgets hands them to the views, and Connect
// needs the selection models that the views create only once they have a model. RebuildViews comes
// last so the list starts on "All".
TBookmarkViews::TBookmarkViews(TBookmarkSession& session, TXMLAppSettingType& settings, QWidget* parent)
    : QWidget(parent), session_(session), settings_(settings) {
  Name(this, "BookmarkViews", QStringLiteral("Bookmark views"));
  folderModel_ = new TFolderTreeModel(session_, this);
  listModel_ = new TBookmarkListModel(session_, this);
  tagModel_ = new TTagListModel(session_, this);
  bundleModel_ = new TBundleListModel(session_, this);
  // The model starts with the stored sort state, so the first list shown is already sorted.
  listModel_->SetSortState(ReadSortState(settings_));
  BuildWidgets();
  Connect();
  session_.AddListener(this);  // after the models: they are in step when this hears of a change
  RebuildViews();
}

// Removes itself so the session holds no listener pointing to a destroyed object.
TBookmarkViews::~TBookmarkViews() { session_.RemoveListener(this); }

// ---------------------------------------------------------------- building

void TBookmarkViews::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);
  // With zero margins the splitter fills the whole widget.
  layout->setContentsMargins(0, 0, 0, 0);
  mainSplitter_ = new QSplitter(Qt::Horizontal, this);
  Name(mainSplitter_, "MainSplitter", QStringLiteral("Views"));
  layout->addWidget(mainSplitter_);

  navigation_ = new QTabWidget(mainSplitter_);
  Name(navigation_, "JvPanel1", QStringLiteral("Navigation bar"));

  folderTree_ = new QTreeView(navigation_);
  Name(folderTree_, "vstFolder", QStringLiteral("Folders"));
  folderTree_->setModel(folderModel_);
  folderTree_->setHeaderHidden(true);
  folderTree_->setUniformRowHeights(true);
  folderTree_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Renaming starts only by the edit key, not by clicks, so a click just focuses an entry.
  folderTree_->setEditTriggers(QAbstractItemView::EditKeyPressed);
  // Entries can be dragged within the tree and dropped onto it; a plain drop moves.
  folderTree_->setDragDropMode(QAbstractItemView::DragDrop);
  folderTree_->setDefaultDropAction(Qt::MoveAction);
  folderTree_->setDropIndicatorShown(true);
  folderTree_->setContextMenuPolicy(Qt::CustomContextMenu);
  navigation_->addTab(folderTree_, QStringLiteral("Categories"));

  tagSplitter_ = new QSplitter(Qt::Vertical, navigation_);
  Name(tagSplitter_, "TagSplitter", QStringLiteral("Bundles and tags"));
  // Added first, so the bundle list sits above the tag list.
  bundleList_ = MakeList(tagSplitter_);
  Name(bundleList_, "vstBundle", QStringLiteral("Bundles"));
  bundleList_->setModel(bundleModel_);
  bundleList_->setSelectionMode(QAbstractItemView::SingleSelection);
  bundleList_->setDragDropMode(QAbstractItemView::DragDrop);
  bundleList_->setDefaultDropAction(Qt::MoveAction);
  bundleList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tagList_ = MakeList(tagSplitter_);
  Name(tagList_, "vstMainTag", QStringLiteral("Tags"));
  tagList_->setModel(tagModel_);
  tagList_->setHeaderHidden(true);
  tagList_->setSelectionMode(QAbstractItemView::SingleSelection);
  tagList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tagList_->header()->setStretchLastSection(false);
  // The tag column takes the spare width, while the count column is only as wide as its numbers.
  tagList_->header()->setSectionResizeMode(TTagListModel::TagColumn, QHeaderView::Stretch);
  tagList_->header()->setSectionResizeMode(TTagListModel::CountColumn, QHeaderView::ResizeToContents);
  // Neither list can be dragged down to zero height.
  tagSplitter_->setChildrenCollapsible(false);
  navigation_->addTab(tagSplitter_, QStringLiteral("Tag List"));

  tagCloud_ = new QTextBrowser(navigation_);
  Name(tagCloud_, "TagCloud", QStringLiteral("Tag cloud"));
  // Clicking a link does not navigate the browser; anchorClicked is still emitted for the handler
  // to act on.
  tagCloud_->setOpenLinks(false);
  navigation_->addTab(tagCloud_, QStringLiteral("Tag Cloud"));
  navigation_->setCurrentIndex(0);

  rightSplitter_ = new QSplitter(Qt::Vertical, mainSplitter_);
  Name(rightSplitter_, "RightSplitter", QStringLiteral("Bookmarks"));
  bookmarkList_ = MakeList(rightSplitter_);
  Name(bookmarkList_, "vstBmk", QStringLiteral("Bookmark list"));
  bookmarkList_->setModel(listModel_);
  bookmarkList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  bookmarkList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  bookmarkList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list is only a drag source; bookmarks are dropped on the folder tree or the bundle list.
  bookmarkList_->setDragDropMode(QAbstractItemView::DragOnly);
  bookmarkList_->setDefaultDropAction(Qt::MoveAction);
  bookmarkList_->setSortingEnabled(false);  // the header click has its own rule
  // Header clicks still arrive as sectionClicked, and the indicator is set by hand in SetSortState
  // and ListReplaced.
  bookmarkList_->header()->setSectionsClickable(true);
  bookmarkList_->header()->setSortIndicatorShown(true);
  bookmarkList_->header()->setSectionsMovable(true);
  bookmarkList_->header()->setDefaultSectionSize(100);

  propertyPanel_ = new QWidget(rightSplitter_);
  Name(propertyPanel_, "pnl3", QStringLiteral("Property panel"));
  auto* form = new QFormLayout(propertyPanel_);
  form->setContentsMargins(6, 4, 6, 4);
  // Adds one row: a read-only edit whose accessible name is the label without its colon ("Tags:"
  // gives "Tags"), and a label that has the edit as its buddy.
  auto field = [&](const char* name, const QString& label, QLineEdit*& edit) {
    edit = new QLineEdit(propertyPanel_);
    edit->setReadOnly(true);
    Name(edit, name, label.chopped(1));
    auto* l = new QLabel(label, propertyPanel_);
    l->setBuddy(edit);
    form->addRow(l, edit);
  };
  field("edtDescription", QStringLiteral("Description:"), descField_);
  field("edtTags", QStringLiteral("Tags:"), tagsField_);
  field("edtLink", QStringLiteral("Link:"), linkField_);
  // Capped at the height of its three rows, so extra height always goes to the list.
  propertyPanel_->setMaximumHeight(propertyPanel_->sizeHint().height());

  rightSplitter_->setStretchFactor(0, 1);
  rightSplitter_->setStretchFactor(1, 0);
  rightSplitter_->setChildrenCollapsible(false);
  // On a window resize the navigation keeps its width and the right side takes the change; in the
  // right splitter only the list grows.
  mainSplitter_->setStretchFactor(0, 0);
  mainSplitter_->setStretchFactor(1, 1);
  // Wide enough for the three tab captions.
  mainSplitter_->setSizes({std::max(220, navigation_->tabBar()->sizeHint().width() + 8), 680});
  // Needs the header, so it runs after the list has its model.
  ImageColumnWidths();

  // The filter tracks which view gets focus and takes the keys that HandleKey handles.
  for (QWidget* w : std::initializer_list<QWidget*>{folderTree_, bookmarkList_, tagList_, bundleList_, tagCloud_}) {
    w->installEventFilter(this);
  }
  // Mouse presses are delivered to the viewport, not to the tree, so the viewport is watched for
  // the right-click focusing in eventFilter.
  folderTree_->viewport()->installEventFilter(this);
}

void TBookmarkViews::Connect() {
  connect(folderTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { FolderEntryFocused(current); });
  connect(bookmarkList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { BookmarkFocused(); });
  // Command states depend on the selection as well as on the focused row.
  connect(bookmarkList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { emit StateChanged(); });
  connect(tagList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { TagFocused(current); });
  connect(bundleList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { BundleFocused(current); });
  // Sorting is disabled on the view, so a header click changes the sort only through this
  // connection.
  connect(bookmarkList_->header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
  connect(bookmarkList_, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) emit OpenRequested();
  });
  connect(bundleList_, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) emit BundleEditRequested(i.row());
  });
  connect(listModel_, &TBookmarkListModel::SetReplaced, this, [this] { ListReplaced(); });
  // A row that changes (an edit) refreshes the panel when it is the focused one.
  connect(listModel_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
    const int row = bookmarkList_->currentIndex().row();
    if (row >= from.row() && row <= to.row()) FillPropertyPanel(FocusedRecord());
  });
  // For scroll areas the position comes in viewport coordinates, so it is mapped from the
  // viewport.
  const auto menu = [this](QTreeView* view, TViewFocus which) {
    connect(view, &QWidget::customContextMenuRequested, this, [this, view, which](const QPoint& pos) {
      emit ContextMenuRequested(which, view->viewport()->mapToGlobal(pos));
    });
  };
  menu(folderTree_, TViewFocus::FolderTree);
  menu(bookmarkList_, TViewFocus::BookmarkList);
  menu(tagList_, TViewFocus::TagList);
  menu(bundleList_, TViewFocus::BundleList);
}

// ---------------------------------------------------------------- the operations

void TBookmarkViews::RebuildViews() {
  // Expanded so the top-level folders are visible.
  folderTree_->expand(folderModel_->LibraryRoot());
  // Focusing "All" again must show it again, also when it was focused before.
  const QModelIndex all = folderModel_->FixedEntry(TFolderNodeKind::All);
  // setCurrentIndex with the index already current emits no currentChanged, so the handler is
  // called directly in that case.
  if (folderTree_->currentIndex() == all)
    FolderEntryFocused(all);
  else
    FocusFolder(all);
  UpdateStatus();
  // UpdateStatus wrote the "showing" text; when a folder entry supplied the list, it is replaced
  // by the folder text before the emit.
  if (folderListStatus_) listStatus_ = QString::fromStdString(FolderStatusText(listModel_->rowCount()));
  emit StatusChanged(listStatus_, TotalStatus());
}

void TBookmarkViews::ShowBookmarks(TBmkRecRefs records, const TListSource& source) {
  // Cleared for every source; FolderEntryFocused sets it again after calling this.
  folderListStatus_ = false;
  const TSortState saved = ReadSortState(settings_);
  // The model's state is reset only when it differs from the stored one, so the list always
  // follows the settings.
  if (!(saved == listModel_->SortState())) listModel_->SetSortState(saved);
  listModel_->ShowRecords(std::move(records), source);
}

void TBookmarkViews::ShowSource(const TListSource& source) { ShowBookmarks(BookmarkSet(session_, source), source); }

void TBookmarkViews::QuickSearch(const QString& text, uint8_t fields) {
  ShowSource(TListSource::ForSearch(QuickSearchCondition(text.toStdString(), fields)));
}

void TBookmarkViews::FocusFolder(const QModelIndex& entry) {
  if (!entry.isValid()) return;
  // Selecting the entry as current emits currentChanged, which runs FolderEntryFocused and fills
  // the list.
  folderTree_->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
  folderTree_->scrollTo(entry);
}

void TBookmarkViews::FocusFolder(TXMLContainerType container) { FocusFolder(folderModel_->IndexOf(container)); }

void TBookmarkViews::FocusFixedEntry(TFolderNodeKind kind) { FocusFolder(folderModel_->FixedEntry(kind)); }

void TBookmarkViews::FocusView(TViewFocus view) {
  // Switching the tab first matters because a widget on a hidden tab cannot take the focus.
  switch (view) {
    case TViewFocus::FolderTree:
      navigation_->setCurrentWidget(folderTree_);
      folderTree_->setFocus();
      break;
    case TViewFocus::BookmarkList: bookmarkList_->setFocus(); break;
    case TViewFocus::TagList:
      navigation_->setCurrentWidget(tagSplitter_);
      tagList_->setFocus();
      break;
    case TViewFocus::BundleList:
      navigation_->setCurrentWidget(tagSplitter_);
      bundleList_->setFocus();
      break;
    case TViewFocus::TagCloud:
      navigation_->setCurrentWidget(tagCloud_);
      tagCloud_->setFocus();
      break;
    case TViewFocus::None: break;
  }
  // Also recorded here because FocusIn comes only when a widget actually takes focus, and None has
  // no widget.
  SetFocusedView(view);
}

void TBookmarkViews::FolderEntryFocused(const QModelIndex& entry) {
  // Without an entry the list stays as it is, but the window still recomputes its command states.
  if (!entry.isValid()) {
    emit StateChanged();
    return;
  }
  const int recent = settings_.Recent();
  // The entry's kind and container, together with the settings' Recent value, decide the source.
  const TListSource source = TListSource::OfKind(folderModel_->Kind(entry), folderModel_->Container(entry), recent);
  ShowSource(source);
  // Set after ShowSource, which clears it, so the folder wording is used for this list.
  folderListStatus_ = true;
  listStatus_ = QString::fromStdString(FolderStatusText(listModel_->rowCount()));
  emit StatusChanged(listStatus_, TotalStatus());
  emit StateChanged();
}

void TBookmarkViews::TagFocused(const QModelIndex& index) {
  if (!index.isValid()) return;
  ShowSource(TListSource::ForTag(tagModel_->Tag(index)));
  emit StateChanged();
}

void TBookmarkViews::BundleFocused(const QModelIndex& index) {
  const TBundle* bundle = bundleModel_->Bundle(index);
  // A null result means the index names no bundle; the list is then left unchanged.
  if (!bundle) return;
  ShowSource(TListSource::ForBundle(*bundle));
  emit StateChanged();
}

void TBookmarkViews::ListReplaced() {
  const QHeaderView* header = bookmarkList_->header();
  const TSortState s = listModel_->SortState();
  // Column -1 hides the indicator while keeping the header's last order.
  if (listModel_->IsSorted())
    bookmarkList_->header()->setSortIndicator(
        s.Column, s.Direction == TSortDirection::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  else
    bookmarkList_->header()->setSortIndicator(-1, header->sortIndicatorOrder());
  UpdateStatus();
  // Making row 0 current emits currentChanged and so fills the panel; an empty list emits nothing,
  // so the panel is cleared here.
  if (listModel_->rowCount() > 0) {
    bookmarkList_->selectionModel()->setCurrentIndex(listModel_->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    bookmarkList_->scrollToTop();
  } else {
    FillPropertyPanel(nullptr);
  }
}

void TBookmarkViews::BookmarkFocused() {
  FillPropertyPanel(FocusedRecord());
  emit StateChanged();
}

void TBookmarkViews::FillPropertyPanel(const TBmkRec* r) {
  if (!r) {
    descField_->clear();
    tagsField_->clear();
    linkField_->clear();
    return;
  }
  // The bookmark element's description when the record has one, otherwise the record's own.
  descField_->setText(Text(r->Bookmark ? r->Bookmark.Desc() : r->Desc()));
  tagsField_->setText(r->Tags().empty() ? QStringLiteral("None") : Text(r->Tags()));
  linkField_->setText(Text(r->Link()));
  // Cursor at 0 so long texts show their start rather than their end.
  for (QLineEdit* e : {descField_, tagsField_, linkField_}) e->setCursorPosition(0);
}

void TBookmarkViews::UpdateStatus() {
  listStatus_ = QString::fromStdString(ListStatusText(listModel_->rowCount()));
  emit StatusChanged(listStatus_, TotalStatus());
}

QString TBookmarkViews::TotalStatus() const {
  // The total counts every record in the session, not just the rows in the list.
  return QString::fromStdString(TotalStatusText(static_cast<int>(session_.Records().size())));
}

QString TBookmarkViews::WindowTitle(const std::filesystem::path& file) {
  return QString::fromStdString(WindowTitleText(file));
}

// ---------------------------------------------------------------- what the commands need

// QItemSelectionModel::selectedRows asks isRowSelected of every row, which
// copies and walks every range: quadratic in a selection of many separate
// rows. Ranges that span all columns (the list selects whole rows) are taken
// as they are; only a partial one is asked about.
std::vector<int> TBookmarkViews::SelectedRows() const {
  const QItemSelectionModel* model = bookmarkList_->selectionModel();
  const int lastColumn = listModel_->columnCount() - 1;
  std::vector<int> rows;
  for (const QItemSelectionRange& range : model->selection()) {
    if (!range.isValid() || range.model() != listModel_ || range.parent().isValid()) continue;
    // A range counts as whole when it covers columns 0 to the last one; with 5 columns that is
    // left 0 and right 4.
    const bool whole = range.left() == 0 && range.right() == lastColumn;
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (whole || model->isRowSelected(row)) rows.push_back(row);
  }
  // Overlapping ranges repeat rows: rows 3–5 and 5–6 give 3,4,5,5,6, which becomes 3,4,5,6 here.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

std::vector<TBmkRec*> TBookmarkViews::SelectedRecords() const {
  const std::vector<int> rows = SelectedRows();
  std::vector<TBmkRec*> out;
  for (int row : rows)
    if (TBmkRec* r = listModel_->Record(row)) out.push_back(r);
  return out;
}

std::vector<TXMLBookmarkType> TBookmarkViews::SelectedBookmarks() const {
  std::vector<TXMLBookmarkType> out;
  for (TBmkRec* r : SelectedRecords()) out.push_back(r->Bookmark);
  return out;
}

int TBookmarkViews::SelectedBookmarkCount() const {
  // Counts rows, not records, so rows without a record are included.
  return static_cast<int>(SelectedRows().size());
}

TBmkRec* TBookmarkViews::FocusedRecord() const { return listModel_->Record(bookmarkList_->currentIndex()); }

TXMLBookmarkType TBookmarkViews::FocusedBookmark() const {
  const TBmkRec* r = FocusedRecord();
  // A default-constructed bookmark when no row is focused.
  return r ? r->Bookmark : TXMLBookmarkType();
}

QModelIndex TBookmarkViews::FocusedFolderEntry() const { return folderTree_->currentIndex(); }

TFolderNodeKind TBookmarkViews::FocusedFolderKind() const { return folderModel_->Kind(FocusedFolderEntry()); }

bool TBookmarkViews::FocusedFolderIsTopLevel() const { return folderModel_->IsTopLevel(FocusedFolderEntry()); }

bool TBookmarkViews::FocusedFolderIsFixedEntry() const { return folderModel_->IsFixedEntry(FocusedFolderEntry()); }

TXMLContainerType TBookmarkViews::FocusedContainer() const { return folderModel_->Container(FocusedFolderEntry()); }

TXMLFolderType TBookmarkViews::SelectedFolder() const {
  const QModelIndex entry = FocusedFolderEntry();
  // Top-level entries and an absent focus both give an empty folder.
  if (!entry.isValid() || folderModel_->IsTopLevel(entry)) return {};
  return TXMLFolderType(folderModel_->Container(entry).Node());
}

TListKind TBookmarkViews::CurrentListKind() const { return listModel_->Source().Kind; }

const TListSource& TBookmarkViews::CurrentSource() const { return listModel_->Source(); }

std::string TBookmarkViews::FocusedTag() const { return tagModel_->Tag(tagList_->currentIndex()); }

// ---------------------------------------------------------------- view state

TSortState TBookmarkViews::SortState() const { return ReadSortState(settings_); }

void TBookmarkViews::SetSortState(const TSortState& state) {
  // Written first, because SortState() reads the settings and must agree with the model.
  WriteSortState(settings_, state);
  listModel_->SetSortState(state);
  if (listModel_->IsSorted())
    bookmarkList_->header()->setSortIndicator(
        state.Column, state.Direction == TSortDirection::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  else
    bookmarkList_->header()->setSortIndicator(-1, Qt::AscendingOrder);
}

// The qualified name reaches the free function, which this member of the same name would otherwise
// hide; it derives the next state from the current one and the column.
void TBookmarkViews::HeaderClicked(int column) { SetSortState(tessellink::HeaderClicked(SortState(), column)); }

void TBookmarkViews::RestoreViewState() {
  const QModelIndex entry = folderModel_->FindPath(ReadLastFolderPath(settings_));
  if (entry.isValid()) {
    // Every ancestor is expanded so the entry is visible when FocusFolder scrolls to it.
    for (QModelIndex p = entry.parent(); p.isValid(); p = p.parent()) folderTree_->expand(p);
    FocusFolder(entry);
  }
  SetSortState(ReadSortState(settings_));
}

// Stores the path of whatever entry is focused.
void TBookmarkViews::SaveViewState() { WriteLastFolderPath(settings_, folderModel_->FolderPath(FocusedFolderEntry())); }

void TBookmarkViews::SetColumns(const std::vector<std::string>& captions) {
  listModel_->SetColumns(captions);
  ImageColumnWidths();
  // Reapplies the stored state so the model and header indicator match the new column layout.
  SetSortState(SortState());
}

// Columns that show only an image start narrow; the window may set any width.
void TBookmarkViews::ImageColumnWidths() {
  for (int c = 0; c < listModel_->columnCount(); ++c) {
    const TBmkColumn column = listModel_->ColumnAt(c);
    // Hot and Share columns start 32 pixels wide.
    if (column == TBmkColumn::Hot || column == TBmkColumn::Share) bookmarkList_->header()->resizeSection(c, 32);
  }
}

// ---------------------------------------------------------------- the View menu's switches

void TBookmarkViews::SetNavigationBarVisible(bool visible) { navigation_->setVisible(visible); }

void TBookmarkViews::SetPropertyPanelVisible(bool visible) { propertyPanel_->setVisible(visible); }

void TBookmarkViews::SetBundleListVisible(bool visible) { bundleList_->setVisible(visible); }

void TBookmarkViews::SetTagListVisible(bool visible) {
  tagListVisible_ = visible;
  tagList_->setVisible(visible);
  if (visible) {
    const int h = tagSplitter_->height();
    // Using h - h / 2 keeps the sum equal to the height: h = 301 gives 150 and 151.
    tagSplitter_->setSizes({h / 2, h - h / 2});
  }
}

void TBookmarkViews::SetTagSort(TTagSort sort) { tagModel_->SetSort(sort); }

TTagSort TBookmarkViews::TagSort() const { return tagModel_->Sort(); }

void TBookmarkViews::SetGhostedBookmarks(const std::vector<TXMLBookmarkType>& bookmarks) {
  listModel_->SetGhosted(bookmarks);
}

// ---------------------------------------------------------------- session events

void TBookmarkViews::AfterReset() { RebuildViews(); }

void TBookmarkViews::AfterInsert(const TItemEvent&) {
  // During a bulk change the counts are left until AfterBulk, so they are updated once.
  if (!bulk_) UpdateStatus();
}

void TBookmarkViews::AfterRemove(const TItemEvent&) {
  if (bulk_) return;
  UpdateStatus();
  // With no rows left nothing can be focused, so the panel is cleared here.
  if (listModel_->rowCount() == 0) FillPropertyPanel(nullptr);
}

void TBookmarkViews::AfterBulk() {
  // Cleared first so later inserts and removes update the counts again.
  bulk_ = false;
  UpdateStatus();
  if (listModel_->rowCount() == 0) FillPropertyPanel(nullptr);
}

// ---------------------------------------------------------------- focus and keys

void TBookmarkViews::SetFocusedView(TViewFocus view) {
  // Both FocusView and the FocusIn filter call this, so StateChanged fires only on a real change.
  if (focusedView_ == view) return;
  focusedView_ = view;
  emit StateChanged();
}

// Lists every entry in tree order with a flag saying whether it can be reached. TypeAheadMatch
// then picks an index from the current position, or -1 for no match. A found entry becomes current
// and selected.
void TBookmarkViews::TypeAhead(QTreeView* view, const QString& text, bool wrap) {
  QAbstractItemModel* model = view->model();
  std::vector<std::string> captions;
  std::vector<QModelIndex> entries;
  // Kept as char because std::vector<bool> has no contiguous bool storage for a span; it is copied
  // into a plain bool array below.
  std::vector<char> open;
  // Tree order: each entry before its children; children of a collapsed entry cannot be reached.
  std::function<void(const QModelIndex&, bool)> walk = [&](const QModelIndex& parent, bool reachable) {
    for (int r = 0; r < model->rowCount(parent); ++r) {
      const QModelIndex i = model->index(r, 0, parent);
      entries.push_back(i);
      captions.push_back(i.data().toString().toStdString());
      open.push_back(reachable ? 1 : 0);
      if (model->hasChildren(i)) walk(i, reachable && view->isExpanded(i));
    }
  };
  walk({}, true);
  const auto reachable = std::make_unique<bool[]>(open.size());
  for (std::size_t i = 0; i < open.size(); ++i) reachable[i] = open[i] != 0;
  // Entries hold column-0 indices, so the current index is compared in column 0.
  const auto it = std::find(entries.begin(), entries.end(), view->currentIndex().siblingAtColumn(0));
  // -1 when nothing is current or the current entry is not in the walk.
  const int from = it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
  const int found = TypeAheadMatch(captions, std::span<const bool>(reachable.get(), open.size()), from,
                                   text.toStdString(), wrap);
  if (found >= 0)
    view->selectionModel()->setCurrentIndex(entries[static_cast<std::size_t>(found)],
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Returns true when it consumed the key, which keeps it from the view.
bool TBookmarkViews::HandleKey(QObject* watched, int key, const QString& text) {
  const bool navigationShown = navigation_->isVisible();
  if (watched == bookmarkList_) {
    // Left moves into the view shown on the current tab; on the tag tab it goes to the bundle list
    // only if that list is visible.
    if (key == Qt::Key_Left && navigationShown) {
      if (navigation_->currentWidget() == folderTree_) {
        FocusView(TViewFocus::FolderTree);
        return true;
      }
      if (navigation_->currentWidget() == tagSplitter_ && bundleList_->isVisible()) {
        FocusView(TViewFocus::BundleList);
        return true;
      }
      return false;
    }
    // The row is -1 without a current index, so Up then stays with the list.
    if (key == Qt::Key_Up && bookmarkList_->currentIndex().row() == 0) {
      emit QuickSearchFocusRequested();
      return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && bookmarkList_->currentIndex().isValid()) {
      emit OpenRequested();
      return true;
    }
    return false;
  }
  if (watched == folderTree_) {
    const QModelIndex current = folderTree_->currentIndex();
    // Only the first top-level entry hands focus up to the search box.
    if (key == Qt::Key_Up && current.isValid() && !current.parent().isValid() && current.row() == 0) {
      emit QuickSearchFocusRequested();
      return true;
    }
    if (key == Qt::Key_Right) {
      FocusView(TViewFocus::BookmarkList);
      return true;
    }
    // A printable, non-space character starts type-ahead; the folder tree stops at its end, while
    // the tag list wraps around.
    if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace()) {
      TypeAhead(folderTree_, text, false);
      return true;
    }
    return false;
  }
  if (watched == tagList_) {
    if (key == Qt::Key_Right) {
      FocusView(TViewFocus::BookmarkList);
      return true;
    }
    if (key == Qt::Key_Up && tagList_->currentIndex().row() == 0 && bundleList_->isVisible()) {
      FocusView(TViewFocus::BundleList);
      return true;
    }
    if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace()) {
      TypeAhead(tagList_, text, true);
      return true;
    }
    return false;
  }
  if (watched == bundleList_) {
    if (key == Qt::Key_Right) {
      FocusView(TViewFocus::BookmarkList);
      return true;
    }
    // Down from the last bundle row moves to the tag list below it, if that list is shown.
    if (key == Qt::Key_Down && bundleList_->currentIndex().isValid() &&
        bundleList_->currentIndex().row() == bundleModel_->rowCount() - 1 && tagList_->isVisible()) {
      FocusView(TViewFocus::TagList);
      return true;
    }
  }
  return false;
}

bool TBookmarkViews::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      if (watched == folderTree_) SetFocusedView(TViewFocus::FolderTree);
      else if (watched == bookmarkList_) SetFocusedView(TViewFocus::BookmarkList);
      else if (watched == tagList_) SetFocusedView(TViewFocus::TagList);
      else if (watched == bundleList_) SetFocusedView(TViewFocus::BundleList);
      else if (watched == tagCloud_) SetFocusedView(TViewFocus::TagCloud);
      break;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Combinations with Ctrl or Alt are left to shortcuts and menus.
      if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) break;
      if (HandleKey(watched, key->key(), key->text())) return true;
      break;
    }
    case QEvent::MouseButtonPress:
      // Any button focuses the folder under the pointer, so a right click acts on it.
      if (watched == folderTree_->viewport()) {
        const QModelIndex at = folderTree_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Only a different entry is focused, so clicking the current one does not reload the list.
        if (at.isValid() && at != folderTree_->currentIndex()) FocusFolder(at);
      }
      break;
    default: break;
  }
  // The event goes on to the watched widget unless a key was consumed above.
  return QWidget::eventFilter(watched, event);
}

}  // namespace tessellink
