/*
 * Builds one checkable tool bar button for each entry of the borrowed browser list and keeps the
 * list's default in step with the buttons. Rebuild drops every button and makes new ones from the
 * list, taking each icon from the icon theme by matching the program path against known browser
 * names. A click, or a toggle from assistive technology, goes to Choose. Choose marks that entry
 * as default in the shared list, saves the list to the file and emits DefaultBrowserChanged, after
 * SaveFailed if saving threw. Reload reads the file into the same list again and rebuilds.
 */
#include "ui/views/browser_toolbar.h"

#include <QIcon>
#include <QToolButton>

#include "common/text.h"

namespace tessellink {

// The first known name found in the lowercased path wins, so "/usr/lib/chromium/chrome" gets the
// chromium names. For "/usr/bin/firefox-esr" the result is firefox-esr, firefox, firefox-esr,
// org.mozilla.firefox, web-browser. A path that matches nothing yields only web-browser.
QStringList BrowserIconNames(const std::string& path) {
  const std::string lower = LowerCase(path);
  // The names distributions, snaps and flatpaks give the browsers' icons.
  const std::pair<const char*, QStringList> known[] = {
      {"firefox", {"firefox", "firefox-esr", "org.mozilla.firefox"}},
      {"chromium", {"chromium", "chromium-browser", "org.chromium.Chromium"}},
      {"chrome", {"google-chrome", "com.google.Chrome"}},
      {"opera", {"opera", "com.opera.Opera"}},
  };
  QStringList names;
  for (const auto& [part, icons] : known)
    if (lower.find(part) != std::string::npos) {
      names = icons;
      break;
    }
  if (lower.find("firefox-esr") != std::string::npos) names.prepend("firefox-esr");
  names << "web-browser";
  return names;
}

namespace {

QIcon BrowserIcon(const std::string& path) {
  for (const QString& name : BrowserIconNames(path))
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  return {};
}

}  // namespace

TBrowserToolBar::TBrowserToolBar(TXMLBrowserSettingType& list, std::filesystem::path file, QWidget* parent)
    : QToolBar(parent), list_(list), file_(std::move(file)), group_(new QActionGroup(this)) {
  setObjectName("TBXBrowserToolbar");
  setAccessibleName("Browsers");
  setWindowTitle("Browsers");
  // Qt's overflow button has no name a screen reader could speak.
  for (QToolButton* more : findChildren<QToolButton*>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly))
    more->setAccessibleName("More browsers");
  // Exclusive but optional: at most one button is checked, yet none need be when no entry is shown
  // as default. A click can also uncheck the checked button, which Choose then checks again.
  group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  Rebuild();
}

void TBrowserToolBar::Reload() {
  try {
    list_ = LoadBrowserList(file_);
  } catch (const std::exception&) {
    // An unreadable file leaves the list the window had.
  }
  Rebuild();
}

void TBrowserToolBar::Rebuild() {
  for (QAction* action : group_->actions()) {
    group_->removeAction(action);
    removeAction(action);
    delete action;
  }
  // A single browser without a theme icon switches the whole bar to text beside icon; an empty
  // list leaves it icon only.
  bool allHaveIcons = true;
  bool checkedOne = false;
  int index = 0;
  for (const TXMLBrowserType& entry : list_.Browsers()) {
    const QString name = QString::fromStdString(entry.BrowserName());
    const QIcon icon = BrowserIcon(entry.Path());
    allHaveIcons = allHaveIcons && !icon.isNull();
    auto* action = new QAction(icon, name, this);
    action->setObjectName(QStringLiteral("actBrowser%1").arg(index));
    action->setToolTip(name);
    action->setCheckable(true);
    // Only the exact "true" shows as default, and only one button is checked.
    action->setChecked(!checkedOne && entry.ShownAsDefault());
    checkedOne = checkedOne || action->isChecked();
    group_->addAction(action);
    addAction(action);
    // A click triggers; assistive technology only toggles the button.
    connect(action, &QAction::triggered, this, [this, index] { Choose(index); });
    connect(action, &QAction::toggled, this, [this, index](bool checked) {
      if (checked) Choose(index);
    });
    ++index;
  }
  setToolButtonStyle(allHaveIcons ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TBrowserToolBar::Choose(int index) {
  const QList<QAction*> actions = group_->actions();
  if (index < 0 || index >= actions.size()) return;
  actions[index]->setChecked(true);  // a click on the checked one keeps it
  // already stays true only if the entry at index has IsDefault exactly "true" and every other
  // entry has exactly "false". For example, index 1 with "false", "true", "false" returns here
  // without saving or signalling.
  bool already = true;
  std::size_t i = 0;
  for (const TXMLBrowserType& entry : list_.Browsers())
    already = already && entry.IsDefault() == (i++ == static_cast<std::size_t>(index) ? "true" : "false");
  if (already) return;
  SetDefaultBrowser(list_, static_cast<std::size_t>(index));
  try {
    SaveBrowserList(list_, file_);
  } catch (const std::exception& e) {
    // The list in memory stays changed after a failed save, and the change signal is still sent.
    emit SaveFailed(QString::fromStdString(e.what()));
  }
  emit DefaultBrowserChanged(index);
}

}  // namespace tessellink
