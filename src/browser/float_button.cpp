/*
 * Implements the float button widget. The constructor reads the saved layout from the form file in
 * the data folder, creates the settings commands in the tray's or its own menu, and measures the
 * screen to size menu columns. A release that is not part of a drag starts clickTimer_, and
 * ClickTick pops up the bookmark menu unless a double click cancels it first; the double click
 * restores the main window. The bookmark menu is planned from the session on each popup, and each
 * submenu is filled only when it first shows. Bookmark actions carry raw document node pointers,
 * so the session listener hooks drop the menu before elements go. Drops and "New Bookmark" reach
 * the rest of the program as clipboard text.
 */
#include "browser/float_button.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

#include "app/run_log.h"
#include "browser/core/link_drop.h"
#include "settings/app_settings.h"
#include "ui/mainwindow/main_window.h"

namespace tessellink {

namespace {

// Tooltip used while the session has no file open.
constexpr const char* kFirstHint = "Double click it to open Tessellink";

// A submenu bound to a folder, a tag or one of the two lists: it holds one
// empty placeholder until it first opens.
class TXbelSubmenu : public QMenu {
 public:
  // The disabled blank action stays until FillSubmenu has added the real items and removes it.
  TXbelSubmenu(TFloatMenuItem item, QWidget* parent) : QMenu(parent), item_(std::move(item)) {
    setTitle(QString::fromStdString(item_.caption));
    addAction(QString())->setEnabled(false);
  }
  const TFloatMenuItem& Item() const { return item_; }
  // Set by FillSubmenu so that a second opening does not add the items again.
  bool filled = false;

 private:
  TFloatMenuItem item_;
};

// The button's picture: a bookmark ribbon on white.
QImage ButtonPicture() {
  // RGB32 has no alpha, so the square is fully opaque; paintEvent keeps one copy for the whole
  // process.
  QImage image(TfrmDropBin::kSize, TfrmDropBin::kSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  QPainterPath ribbon;
  const qreal s = TfrmDropBin::kSize;
  // With kSize 27 the top edge runs from x 5.4 to 21.6 at y 1, the sides reach y 25, and the notch
  // point is at (13.5, 18.36).
  ribbon.moveTo(s * 0.2, 1);
  ribbon.lineTo(s * 0.8, 1);
  ribbon.lineTo(s * 0.8, s - 2);
  ribbon.lineTo(s * 0.5, s * 0.68);
  ribbon.lineTo(s * 0.2, s - 2);
  ribbon.closeSubpath();
  p.fillPath(ribbon, QColor(0x1f, 0x5f, 0xbf));
  p.setPen(QPen(QColor(0xf0, 0xb0, 0x20), 2));
  // The stripe runs across the ribbon from x 9.45 to 17.55 at y 8.1.
  p.drawLine(QPointF(s * 0.35, s * 0.3), QPointF(s * 0.65, s * 0.3));
  return image;
}

int MenuRowHeight() {
  QMenu probe;
  QAction* row = probe.addAction("Xy");
  probe.ensurePolished();
  // The probe is polished first so that the style's row metrics apply; a zero height falls back to
  // the font's height plus 6.
  const int height = probe.actionGeometry(row).height();
  return height > 0 ? height : probe.fontMetrics().height() + 6;
}

// A column as wide as the longest caption makes it.
int MenuColumnWidth() {
  QMenu probe;
  // The width is estimated from kFloatCaptionLength copies of 'n'.
  probe.addAction(QString(static_cast<qsizetype>(kFloatCaptionLength), QLatin1Char('n')));
  probe.ensurePolished();
  return probe.sizeHint().width();
}

}  // namespace

TfrmDropBin::TfrmDropBin(TBkMainForm& window, QMenu* settingMenu)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      window_(window),
      formIni_(window.Session().DataFolder().empty() ? std::filesystem::path()
                                                     : window.Session().DataFolder() / kFormIniName) {
  setObjectName("frmDropBin");
  setWindowTitle("Tessellink float button");
  setAccessibleName("Float button");
  setFixedSize(kSize, kSize);
  setAcceptDrops(true);
  // The main window's title names the open file once there is one.
  setToolTip(window.Session().File().empty() ? QString(kFirstHint) : window.windowTitle());
  // Where no compositor runs the opacity is simply not applied.
  SetDimmed(true);

  if (!formIni_.Path().empty()) layout_ = ReadFloatLayout(formIni_.Ini());
  move(layout_.left, layout_.top);

  pmXbel_ = new QMenu(this);
  pmXbel_->setObjectName("pmXbel");
  pmXbel_->setAccessibleName("Bookmark menu");
  connect(pmXbel_, &QMenu::triggered, this, &TfrmDropBin::OpenBookmark);
  CreateCommands(settingMenu);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // The tessellink:: qualifier reaches the free functions. Unqualified, these names would find
    // the member accessors of the same name. Without a primary screen, the header's defaults of 30
    // and 120 remain.
    itemsPerColumn_ = tessellink::ItemsPerColumn(area.height(), MenuRowHeight());
    menuRowLimit_ = tessellink::MenuRowLimit(area.width(), MenuColumnWidth(), itemsPerColumn_);
  }

  clickTimer_.setInterval(kClickTickMs);
  connect(&clickTimer_, &QTimer::timeout, this, &TfrmDropBin::ClickTick);
  // The hint follows the main window's title, which names the open file.
  connect(&window_, &QWidget::windowTitleChanged, this, [this](const QString& title) { setToolTip(title); });
  // Registers for BeforeReset and BeforeRemove; the destructor removes the registration first.
  window_.Session().AddListener(this);
}

TfrmDropBin::~TfrmDropBin() {
  window_.Session().RemoveListener(this);
  // The tray's menu outlives the button: take the commands out of it.
  if (pmSetting_ != ownSettingMenu_)
    for (QAction* a : actions()) pmSetting_->removeAction(a);
  // QPointer is null for menus already deleted with their parent, and deleting null does nothing.
  for (const QPointer<QMenu>& m : submenus_) delete m.data();
}

// Finds the command by the object name CreateCommands gave it; an unknown name gives null.
QAction* TfrmDropBin::Command(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

void TfrmDropBin::CreateCommands(QMenu* settingMenu) {
  // Each command is a child of the button and also one of its actions, which lets the destructor
  // take them out of a tray menu.
  auto command = [this](const char* name, const QString& text) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    addAction(a);
    return a;
  };
  QAction* newBookmark = command("actNewBookmark", "New Bookmark...");
  connect(newBookmark, &QAction::triggered, this, &TfrmDropBin::NewBookmark);
  QAction* openManager = command("actOpenManger", "Open Manager");
  connect(openManager, &QAction::triggered, this, &TfrmDropBin::OpenManager);

  views_ = new QActionGroup(this);
  views_->setExclusive(true);
  const std::pair<const char*, std::pair<const char*, TFloatView>> viewCommands[] = {
      {"actHotList", {"Hot List", TFloatView::HotList}},
      {"actRecentList", {"Recent List", TFloatView::RecentList}},
      {"actDefaultView", {"View by default", TFloatView::Default}},
      {"actViewByTags", {"View by Tags", TFloatView::Tags}},
  };
  std::vector<QAction*> viewActions;
  for (const auto& [name, textAndView] : viewCommands) {
    QAction* a = command(name, textAndView.first);
    a->setCheckable(true);
    // The saved view's command starts checked; the exclusive group keeps only one checked
    // afterwards.
    a->setChecked(layout_.view == textAndView.second);
    views_->addAction(a);
    const TFloatView view = textAndView.second;
    // The two lists are saved with the next placement; the two views at once.
    const bool save = view == TFloatView::Default || view == TFloatView::Tags;
    connect(a, &QAction::triggered, this, [this, view, save] { ChooseView(view, save); });
    viewActions.push_back(a);
  }
  QAction* floatButton = command("actFloatButton", "Float Button");
  floatButton->setCheckable(true);
  floatButton->setChecked(layout_.shown);
  connect(floatButton, &QAction::triggered, this, &TfrmDropBin::ToggleFloatButton);
  QAction* exitCommand = command("actExit", "Exit");
  connect(exitCommand, &QAction::triggered, this, [this] {
    // The placement is written before the main window's Exit action runs.
    SavePlacement();
    window_.Action(TAction::Exit)->trigger();
  });
  QAction* closeCommand = command("actClose", "Close");
  connect(closeCommand, &QAction::triggered, this, &QWidget::close);

  if (settingMenu == nullptr) {
    ownSettingMenu_ = new QMenu(this);
    settingMenu = ownSettingMenu_;
  }
  pmSetting_ = settingMenu;
  // The tray's own items (show the window, exit) are what these commands do.
  for (QAction* a : pmSetting_->actions())
    if (a == window_.Action(TAction::Exit) || a->text().remove('&') == "Show Tessellink") pmSetting_->removeAction(a);
  // Every command is inserted above the first remaining tray item, in this order. When the menu is
  // empty, first is null and insertAction appends instead.
  QAction* first = pmSetting_->actions().isEmpty() ? nullptr : pmSetting_->actions().first();
  QMenu* m = pmSetting_;
  m->setObjectName("pmSetting");
  m->insertAction(first, newBookmark);
  m->insertSeparator(first);
  m->insertAction(first, openManager);
  m->insertSeparator(first);
  for (QAction* a : viewActions) m->insertAction(first, a);
  m->insertSeparator(first);
  m->insertAction(first, floatButton);
  m->insertSeparator(first);
  m->insertAction(first, exitCommand);
  // Items other parts added to the tray menu stay below.
  if (first != nullptr) m->insertSeparator(first);
}

TFloatView TfrmDropBin::View() const { return layout_.view; }

int TfrmDropBin::RecentCount() const { return window_.Settings().Recent(); }

void TfrmDropBin::ChooseView(TFloatView view, bool save) {
  layout_.view = view;
  if (save) SavePlacement();
}

void TfrmDropBin::SavePlacement() {
  // The position is kept in layout_ even when there is no file to write it to.
  layout_.left = x();
  layout_.top = y();
  if (formIni_.Path().empty()) return;
  formIni_.Reload();  // the other windows write their own sections meanwhile
  WriteFloatLayout(formIni_.Ini(), layout_);
  formIni_.Save();
}

// ---------------------------------------------------------------- settings commands

void TfrmDropBin::NewBookmark() {
  // Only text is put back afterwards. When the clipboard held no text, the hand-over text stays on
  // it.
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* mime = clipboard->mimeData();
  std::optional<std::string> old;
  if (mime != nullptr && mime->hasText()) old = mime->text().toStdString();
  // The watcher reacts to this change and opens "Add new bookmark".
  clipboard->setText(QString::fromStdString(NewBookmarkHandOverText(old)));
  if (old) clipboard->setText(QString::fromStdString(*old));
}

void TfrmDropBin::OpenManager() { window_.RestoreFromTray(); }

void TfrmDropBin::ToggleFloatButton() {
  // Qt has already toggled the checkable action when triggered arrives, so its state is the new
  // one.
  layout_.shown = Command("actFloatButton")->isChecked();
  SavePlacement();
  setVisible(layout_.shown);
}

// ---------------------------------------------------------------- the bookmark menu

void TfrmDropBin::BuildBookmarkMenu() {
  // Deleted at once here, unlike DropBookmarkMenu, which may be running from a menu's own signal.
  for (const QPointer<QMenu>& m : submenus_) delete m.data();
  submenus_.clear();
  pmXbel_->clear();
  AddItems(pmXbel_, PlanBookmarkMenu(window_.Session(), layout_.view, RecentCount(), itemsPerColumn_, menuRowLimit_));
}

void TfrmDropBin::DropBookmarkMenu() {
  // Nothing built means nothing to drop.
  if (submenus_.empty() && pmXbel_->isEmpty()) return;
  pmXbel_->hide();
  // A menu's own signal may be running: they go once it has returned.
  for (const QPointer<QMenu>& m : submenus_)
    if (m) m->deleteLater();
  submenus_.clear();
  for (QAction* a : pmXbel_->actions()) {
    pmXbel_->removeAction(a);
    // Only actions owned by pmXbel_ are deleted. A submenu's own action goes with that submenu's
    // deleteLater.
    if (a->parent() == pmXbel_) a->deleteLater();
  }
}

void TfrmDropBin::AddItems(QMenu* menu, const TFloatMenu& items) {
  // The static icons come from the style of the first call and are kept for the whole process.
  static const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  static const QIcon bookmarkIcon = style()->standardIcon(QStyle::SP_FileLinkIcon);
  for (const TFloatMenuItem& item : items) {
    QAction* action = nullptr;
    if (item.kind == TFloatMenuItem::Kind::Separator) {
      action = menu->addSeparator();
    } else if (item.opensSubmenu()) {
      auto* sub = new TXbelSubmenu(item, menu);
      sub->setIcon(folderIcon);
      connect(sub, &QMenu::aboutToShow, this, [this, sub] { FillSubmenu(sub); });
      connect(sub, &QMenu::triggered, this, &TfrmDropBin::OpenBookmark);
      // Recorded so that the next build or drop deletes it.
      submenus_.emplace_back(sub);
      action = menu->addMenu(sub);
    } else {
      action = menu->addAction(bookmarkIcon, QString::fromStdString(item.caption));
      // The action stores the node's raw pointer as an integer, and OpenBookmark turns it back. It
      // stays valid only while the element exists, which is why the menu is dropped before a reset
      // or removal.
      action->setData(QVariant::fromValue(reinterpret_cast<quintptr>(item.element.Node().internal_object())));
    }
    // Qt lays out columns by itself where a menu outgrows the screen; the
    // break is kept on the item for whoever draws it.
    if (item.columnBreak) action->setProperty("columnBreak", true);
  }
}

void TfrmDropBin::FillSubmenu(QMenu* submenu) {
  auto* sub = dynamic_cast<TXbelSubmenu*>(submenu);
  // Menus of another type, and those already filled, are left alone.
  if (sub == nullptr || sub->filled) return;
  sub->filled = true;
  // value(0) gives null for an empty action list rather than failing.
  QAction* placeholder = sub->actions().value(0);
  AddItems(sub, PlanSubmenu(window_.Session(), sub->Item(), RecentCount(), itemsPerColumn_, menuRowLimit_));
  if (placeholder != nullptr) {
    sub->removeAction(placeholder);
    delete placeholder;
  }
}

void TfrmDropBin::OpenBookmark(QAction* action) {
  // Submenu entries, and items carrying no data such as separators and placeholders, do nothing.
  if (action == nullptr || action->menu() != nullptr) return;
  const QVariant data = action->data();
  if (!data.isValid()) return;
  // Only the innermost menu's own items: the parents see the same trigger.
  if (sender() != action->parent()) return;
  const auto node = pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(data.value<quintptr>()));
  // Nodes that do not pass as a bookmark are not opened.
  if (!IsBookmarkNode(node)) return;
  // Only opened: a visit counts from the main window's lists.
  const std::string href(TXMLBookmarkType(node).Href());
  const TUrlLauncher& open = window_.Commands().BrowserLauncher();
  // A missing launcher counts as a failure, and the failure is logged only when a run log exists.
  if ((!open || !open(href)) && window_.Session().Builder().RunLog)
    window_.Session().Builder().RunLog->Log("could not open " + href);
}

void TfrmDropBin::PopupBookmarkMenu() {
  BuildBookmarkMenu();
  // The point is the button's bottom-right corner on screen, and listeners get it before the menu
  // shows.
  const QPoint at = mapToGlobal(QPoint(width(), height()));
  emit BookmarkMenuPopup(at);
  pmXbel_->popup(at);
}

// ---------------------------------------------------------------- mouse

void TfrmDropBin::ClickTick() {
  // The timer ticks every 10 ms. The first 11 ticks raise the count from 0 to 11, and the 12th
  // finds 11 > 10 and pops up the menu, about 120 ms after the release.
  if (clickCount_ > kClickTicks) {
    clickTimer_.stop();
    clickCount_ = 0;
    PopupBookmarkMenu();
    return;
  }
  ++clickCount_;
}

void TfrmDropBin::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = true;
    dragging_ = false;
    // The global point decides whether a drag begins; the local offset keeps the same spot of the
    // button under the pointer while it moves.
    pressAt_ = event->globalPosition().toPoint();
    pressOffset_ = event->position().toPoint();
  }
  QWidget::mousePressEvent(event);
}

void TfrmDropBin::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_ && (event->buttons() & Qt::LeftButton)) {
    const QPoint now = event->globalPosition().toPoint();
    // A drag starts only when both x and y differ from the press point. For example, a press at
    // (100,100) moving to (150,100) does not drag, while a move to (101,101) does.
    if (!dragging_ && now.x() != pressAt_.x() && now.y() != pressAt_.y()) dragging_ = true;
    if (dragging_) move(now - pressOffset_);
  }
  QWidget::mouseMoveEvent(event);
}

void TfrmDropBin::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const bool moved = dragging_;
  pressed_ = false;
  dragging_ = false;
  // A drag only saves the new place, and no click follows it.
  if (moved) {
    SavePlacement();
  } else if (afterDoubleClick_) {
    afterDoubleClick_ = false;  // the second release of a double click is no click
  } else {
    clickCount_ = 0;
    // The count restarts so that ClickTick waits its full number of ticks from this release.
    clickTimer_.start();
  }
}

void TfrmDropBin::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  // Stopping the timer keeps the first click's menu from popping up.
  clickCount_ = 0;
  clickTimer_.stop();
  afterDoubleClick_ = true;
  // With pressed_ cleared, motion before the release cannot start a drag.
  pressed_ = false;
  OpenManager();
  // A menu that a slow first click opened goes away with the double click.
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

void TfrmDropBin::contextMenuEvent(QContextMenuEvent* event) { pmSetting_->popup(event->globalPos()); }

// 180 / 255 gives an opacity of about 0.71.
void TfrmDropBin::SetDimmed(bool dimmed) { setWindowOpacity(dimmed ? kDimmedOpacity / 255.0 : 1.0); }

void TfrmDropBin::enterEvent(QEnterEvent* event) {
  SetDimmed(false);
  QWidget::enterEvent(event);
}

void TfrmDropBin::leaveEvent(QEvent* event) {
  SetDimmed(true);
  QWidget::leaveEvent(event);
}

void TfrmDropBin::changeEvent(QEvent* event) {
  // Losing activation dims the button just as leaving it does.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) SetDimmed(true);
  QWidget::changeEvent(event);
}

void TfrmDropBin::paintEvent(QPaintEvent*) {
  static const QImage picture = ButtonPicture();
  QPainter(this).drawImage(0, 0, picture);
}

void TfrmDropBin::closeEvent(QCloseEvent* event) {
  SavePlacement();
  QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- drops

void TfrmDropBin::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

// Every drag is accepted so that the drop arrives; whether it is refused is decided in dropEvent.
void TfrmDropBin::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void TfrmDropBin::dropEvent(QDropEvent* event) {
  if (event->mimeData() != nullptr && TakeDrop(*event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

bool TfrmDropBin::TakeDrop(const QMimeData& data) {
  std::vector<TDropFormat> formats;
  bool uriList = false;
  // Every format is passed on as its name and raw bytes; ReadLinkDrop decides what counts.
  for (const QString& name : data.formats()) {
    const QByteArray bytes = data.data(name);
    formats.push_back({name.toStdString(), bytes.toStdString()});
    uriList = uriList || name == "text/uri-list";
  }
  // Some sources give their links only through Qt's own conversion.
  if (!uriList && data.hasUrls()) {
    std::string list;
    // Each URL is fully encoded and ended with CRLF, giving one uri-list line per link.
    for (const QUrl& url : data.urls()) list += url.toString(QUrl::FullyEncoded).toStdString() + "\r\n";
    formats.push_back({"text/uri-list", list});
  }
  const std::optional<TLinkDrop> drop = ReadLinkDrop(formats);
  if (!drop) return false;
  // The clipboard carries the drop to the watcher, which opens "Add new bookmark".
  QGuiApplication::clipboard()->setText(QString::fromStdString(DropHandOverText(*drop)));
  return true;
}

}  // namespace tessellink
