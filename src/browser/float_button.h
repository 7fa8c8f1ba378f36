#pragma once
// The float button TfrmDropBin: a small always-on-top window on the desktop.
// A click pops up the bookmark menu, a double click opens the main window, a
// right click the settings menu (also the tray icon's menu), and a link dropped
// on it opens "Add new bookmark" through the clipboard watcher.

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "browser/core/float_layout.h"
#include "browser/core/float_menus.h"
#include "session/bookmark_session.h"
#include "session/layout_files.h"

class QAction;
class QActionGroup;
class QMenu;
class QMimeData;

namespace tessellink {

class TBkMainForm;

class TfrmDropBin : public QWidget, private ISessionListener {
  Q_OBJECT
 public:
  // `settingMenu`: the menu to fill with the settings commands (the tray's);
  // null makes one of the button's own.
  TfrmDropBin(TBkMainForm& window, QMenu* settingMenu = nullptr);
  ~TfrmDropBin() override;

  static constexpr int kSize = 27;
  static constexpr int kDimmedOpacity = 180;  // of 255, while the mouse is elsewhere
  static constexpr int kClickTickMs = 10;
  static constexpr int kClickTicks = 10;  // the menu pops up on the tick that finds more

  QMenu* SettingMenu() const { return pmSetting_; }  // pmSetting
  QMenu* BookmarkMenu() const { return pmXbel_; }    // pmXbel
  // By object name: actNewBookmark, actOpenManger, actHotList, actRecentList,
  // actDefaultView, actViewByTags, actFloatButton, actExit, actClose.
  QAction* Command(const char* name) const;
  TFloatView View() const;
  const TFloatLayout& Layout() const { return layout_; }
  int ItemsPerColumn() const { return itemsPerColumn_; }
  void SetItemsPerColumn(int n) { itemsPerColumn_ = n; }
  // Longer menus are cut into ranges; set from the screen's width.
  std::size_t MenuRowLimit() const { return menuRowLimit_; }
  void SetMenuRowLimit(std::size_t rows) { menuRowLimit_ = rows; }
  bool ClickPending() const { return clickTimer_.isActive(); }

  // Fills the bookmark menu from the document under the chosen view; a
  // popup does this first.
  void BuildBookmarkMenu();
  // Fills a submenu made by the last build, once (what opening it does).
  void FillSubmenu(QMenu* submenu);
  // What a drop would carry, or false when it is refused. Puts the hand-over
  // on the clipboard when it is taken.
  bool TakeDrop(const QMimeData& data);
  void SavePlacement();

 signals:
  // The bookmark menu is about to pop up at this point.
  void BookmarkMenuPopup(const QPoint& at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateCommands(QMenu* settingMenu);
  void ChooseView(TFloatView view, bool save);
  void NewBookmark();
  void OpenManager();
  void ToggleFloatButton();
  void ClickTick();
  void PopupBookmarkMenu();
  void AddItems(QMenu* menu, const TFloatMenu& items);
  // The menus hold the document's elements: they go with the elements.
  void BeforeReset() override { DropBookmarkMenu(); }
  void BeforeRemove(const TItemEvent&) override { DropBookmarkMenu(); }
  void DropBookmarkMenu();
  void OpenBookmark(QAction* action);
  int RecentCount() const;
  void SetDimmed(bool dimmed);

  TBkMainForm& window_;
  TLayoutFile formIni_;
  TFloatLayout layout_;
  QMenu* pmSetting_ = nullptr;
  QMenu* ownSettingMenu_ = nullptr;
  QMenu* pmXbel_ = nullptr;
  QActionGroup* views_ = nullptr;
  std::vector<QPointer<QMenu>> submenus_;  // of the last build
  int itemsPerColumn_ = 30;
  std::size_t menuRowLimit_ = 120;
  QTimer clickTimer_;
  int clickCount_ = 0;
  bool afterDoubleClick_ = false;
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint pressAt_;        // global
  QPoint pressOffset_;    // within the button
};

}  // namespace tessellink
