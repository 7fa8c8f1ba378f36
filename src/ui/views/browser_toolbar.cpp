#include "ui/views/browser_toolbar.h"

#include <QIcon>

#include "common/text.h"

namespace tessellink {

QString BrowserIconName(const std::string& path) {
  const std::string lower = LowerCase(path);
  const std::pair<const char*, const char*> known[] = {
      {"firefox-esr", "firefox-esr"}, {"firefox", "firefox"}, {"chromium", "chromium"},
      {"chrome", "google-chrome"},    {"opera", "opera"},
  };
  for (const auto& [part, icon] : known)
    if (lower.find(part) != std::string::npos) return QString::fromLatin1(icon);
  return QStringLiteral("web-browser");
}

TBrowserToolBar::TBrowserToolBar(TXMLBrowserSettingType& list, std::filesystem::path file, QWidget* parent)
    : QToolBar(parent), list_(list), file_(std::move(file)), group_(new QActionGroup(this)) {
  setObjectName("TBXBrowserToolbar");
  setAccessibleName("Browsers");
  setWindowTitle("Browsers");
  group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  Rebuild();
}

void TBrowserToolBar::Rebuild() {
  for (QAction* action : group_->actions()) {
    group_->removeAction(action);
    removeAction(action);
    delete action;
  }
  bool allHaveIcons = true;
  bool checkedOne = false;
  int index = 0;
  for (const TXMLBrowserType& entry : list_.Browsers()) {
    const QString name = QString::fromStdString(entry.BrowserName());
    const QIcon icon = QIcon::fromTheme(BrowserIconName(entry.Path()));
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
    connect(action, &QAction::triggered, this, [this, index] { Choose(index); });
    ++index;
  }
  setToolButtonStyle(allHaveIcons ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TBrowserToolBar::Choose(int index) {
  const QList<QAction*> actions = group_->actions();
  if (index < 0 || index >= actions.size()) return;
  actions[index]->setChecked(true);  // a click on the checked one keeps it
  SetDefaultBrowser(list_, static_cast<std::size_t>(index));
  try {
    SaveBrowserList(list_, file_);
  } catch (const std::exception& e) {
    emit SaveFailed(QString::fromStdString(e.what()));
  }
  emit DefaultBrowserChanged(index);
}

}  // namespace tessellink
