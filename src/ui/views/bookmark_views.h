#pragma once
// TBookmarkViews: the central area of the main window. On the left the
// navigation tabs (JvPanel1): "Categories" with the folder tree (vstFolder),
// "Tag List" with the bundle list above the tag list (vstMainTag) and a
// movable divider, "Tag Cloud"; on the right the bookmark list (vstBmk) and
// under it the property panel (pnl3) with "Description:", "Tags:" and "Link:".
//
// It keeps the views in step: a folder entry, a tag, a bundle or a search
// decides the set the bookmark list shows, and the focused bookmark fills the
// property panel. The window asks it what its commands need (focus,
// selection, the focused folder) and hears of every change by its signals.
// Menus, actions and dialogs are the window's.

#include <QModelIndex>
#include <QWidget>

#include <string>
#include <vector>

#include "session/bookmark_session.h"
#include "session/view_rules.h"

class QLineEdit;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QTreeView;

namespace tessellink {

class TXMLAppSettingType;
class TBookmarkListModel;
class TBundleListModel;
class TFolderTreeModel;
class TTagListModel;

// The view that has (or last had) the keyboard focus among the views.
enum class TViewFocus { None, FolderTree, BookmarkList, TagList, BundleList, TagCloud };

class TBookmarkViews : public QWidget, public ISessionListener {
  Q_OBJECT
 public:
  // The settings give Recent and hold the sort state and the last folder.
  TBookmarkViews(TBookmarkSession& session, TXMLAppSettingType& settings, QWidget* parent = nullptr);
  ~TBookmarkViews() override;

  // ---- models and widgets (object names as the window knows them)
  TFolderTreeModel* FolderModel() const { return folderModel_; }
  TBookmarkListModel* ListModel() const { return listModel_; }
  TTagListModel* TagModel() const { return tagModel_; }
  TBundleListModel* BundleModel() const { return bundleModel_; }
  QTabWidget* NavigationBar() const { return navigation_; }  // JvPanel1
  QTreeView* FolderTree() const { return folderTree_; }      // vstFolder
  QTreeView* BookmarkList() const { return bookmarkList_; }  // vstBmk
  QTreeView* TagList() const { return tagList_; }            // vstMainTag
  QTreeView* BundleList() const { return bundleList_; }      // vstBundle
  QTextBrowser* TagCloud() const { return tagCloud_; }       // the "Tag Cloud" tab's page
  QWidget* PropertyPanel() const { return propertyPanel_; }  // pnl3
  QSplitter* TagSplitter() const { return tagSplitter_; }    // bundle list above tag list

  // ---- the operations of the views
  // Focuses "All" after the document was replaced (the models follow the
  // session's reset by themselves) and updates the status texts.
  void RebuildViews();
  // Makes the list show exactly these records, sorted by the saved sort state.
  void ShowBookmarks(TBmkRecRefs records, const TListSource& source = TListSource::ForSearch({}));
  // The set of a source (a folder, "All", a tag ...), sorted.
  void ShowSource(const TListSource& source);
  // The quick search box's text changed or was entered: search the record list
  // in `fields` (a TSearchField set) and show the result.
  void QuickSearch(const QString& text, uint8_t fields = sfAll);
  // Focuses and selects that folder tree entry; its bookmarks are shown.
  void FocusFolder(const QModelIndex& entry);
  void FocusFolder(TXMLContainerType container);
  void FocusFixedEntry(TFolderNodeKind kind);
  // Puts the keyboard focus into a view.
  void FocusView(TViewFocus view);

  // ---- what the commands need
  TViewFocus FocusedView() const { return focusedView_; }
  // The selected rows of the list, ascending.
  std::vector<int> SelectedRows() const;
  // The bookmarks of the selected rows, in list order.
  std::vector<TXMLBookmarkType> SelectedBookmarks() const;
  std::vector<TBmkRec*> SelectedRecords() const;
  TXMLBookmarkType FocusedBookmark() const;  // empty without a focused row
  TBmkRec* FocusedRecord() const;
  int SelectedBookmarkCount() const;
  // The focused folder tree entry.
  QModelIndex FocusedFolderEntry() const;
  bool HasFocusedFolder() const { return FocusedFolderEntry().isValid(); }
  TFolderNodeKind FocusedFolderKind() const;
  bool FocusedFolderIsTopLevel() const;
  bool FocusedFolderIsFixedEntry() const;
  // The element of the focused kind-0 entry (a folder or the document's
  // root); empty for the fixed entries and without focus.
  TXMLContainerType FocusedContainer() const;
  // The selected folder (a kind-0 entry below the library root), as the
  // folder commands take it; empty otherwise.
  TXMLFolderType SelectedFolder() const;
  TListKind CurrentListKind() const;
  const TListSource& CurrentSource() const;
  std::string FocusedTag() const;

  // ---- status texts and the title
  // Panel 0: "%d bookmarks in folder" after a folder entry was focused,
  // "%d bookmarks showing" otherwise.
  QString ListStatus() const { return listStatus_; }
  QString TotalStatus() const;  // panel 2: "Total %d bookmarks"
  static QString WindowTitle(const std::filesystem::path& file);  // "Tessellink-%s"

  // ---- view state
  // The sort state in the settings; a header click changes it.
  TSortState SortState() const;
  void SetSortState(const TSortState& state);
  // A left click on a list header: sort by it, direction flipped, stored.
  void HeaderClicked(int column);
  // At start: focus the folder whose path is LastFolderPath (else "All"
  // stays), then sort by the stored state.
  void RestoreViewState();
  // When the window closes: LastFolderPath from the focused entry.
  void SaveViewState();
  // The list's columns (captions in display order, from "bookmark.ini").
  void SetColumns(const std::vector<std::string>& captions);

  // ---- the View menu's switches
  void SetNavigationBarVisible(bool visible);
  void SetPropertyPanelVisible(bool visible);
  void SetBundleListVisible(bool visible);
  // Hidden: the bundle list fills the tab; shown: the bundle list takes the
  // upper half of the tab.
  void SetTagListVisible(bool visible);
  void SetTagSort(TTagSort sort);
  TTagSort TagSort() const;

  // Rows of bookmarks held by a cut are drawn ghosted.
  void SetGhostedBookmarks(const std::vector<TXMLBookmarkType>& bookmarks);

 signals:
  // The focused view, the focused folder or bookmark, or the selection changed:
  // the window computes its command states again.
  void StateChanged();
  // Panel 0's and panel 2's texts changed.
  void StatusChanged(const QString& listStatus, const QString& totalStatus);
  // Double-click or Enter on a bookmark row.
  void OpenRequested();
  // The context menu of a view was asked for (global position).
  void ContextMenuRequested(tessellink::TViewFocus view, const QPoint& globalPos);
  // Up from the first row of the list or the first folder entry: the quick
  // search box should take the focus.
  void QuickSearchFocusRequested();
  // Double-click on a bundle row ("Property").
  void BundleEditRequested(int row);

 protected:
  // ISessionListener: a new document focuses "All"; inserts and removes
  // change the counts.
  void AfterReset() override;
  void AfterInsert(const TItemEvent& e) override;
  void AfterRemove(const TItemEvent& e) override;
  void BeforeBulk() override { bulk_ = true; }
  void AfterBulk() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void Connect();
  void FolderEntryFocused(const QModelIndex& entry);
  void TagFocused(const QModelIndex& index);
  void BundleFocused(const QModelIndex& index);
  void BookmarkFocused();
  void ListReplaced();
  void UpdateStatus();
  void FillPropertyPanel(const TBmkRec* record);
  void SetFocusedView(TViewFocus view);
  bool HandleKey(QObject* watched, int key, const QString& text);
  void TypeAhead(QTreeView* view, const QString& text, bool wrap);
  void ImageColumnWidths();

  TBookmarkSession& session_;
  TXMLAppSettingType& settings_;
  TFolderTreeModel* folderModel_ = nullptr;
  TBookmarkListModel* listModel_ = nullptr;
  TTagListModel* tagModel_ = nullptr;
  TBundleListModel* bundleModel_ = nullptr;

  QSplitter* mainSplitter_ = nullptr;
  QTabWidget* navigation_ = nullptr;
  QTreeView* folderTree_ = nullptr;
  QSplitter* tagSplitter_ = nullptr;
  QTreeView* bundleList_ = nullptr;
  QTreeView* tagList_ = nullptr;
  QTextBrowser* tagCloud_ = nullptr;
  QSplitter* rightSplitter_ = nullptr;
  QTreeView* bookmarkList_ = nullptr;
  QWidget* propertyPanel_ = nullptr;
  QLineEdit* descField_ = nullptr;
  QLineEdit* tagsField_ = nullptr;
  QLineEdit* linkField_ = nullptr;

  TViewFocus focusedView_ = TViewFocus::None;
  QString listStatus_;
  bool folderListStatus_ = false;  // the list shows a folder entry's set
  bool tagListVisible_ = true;
  bool bulk_ = false;  // counts are shown once the bulk has ended
};

}  // namespace tessellink
