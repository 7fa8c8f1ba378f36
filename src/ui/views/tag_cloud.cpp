/*
 * Keeps the tag cloud page of the navigation bar up to date lazily. A session reset only marks the
 * page stale. TabChanged builds the page when it is the current tab, and the context menu's
 * Refresh builds it at any time. Build turns the session's records into alphabetical tag rows and
 * HTML headed by the header file's content, and a link click goes through Navigate to the bookmark
 * views.
 */
#include "ui/views/tag_cloud.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTextBrowser>

#include "app/run_log.h"
#include "app/user_questions.h"
#include "session/view_rules.h"
#include "store/tag_cloud.h"
#include "ui/views/bookmark_views.h"

namespace tessellink {

TTagCloud::TTagCloud(TBookmarkViews& views, TBookmarkSession& session, std::filesystem::path headerFile,
                     IUserQuestions& questions, TRunLog* log, QObject* parent)
    : QObject(parent),
      views_(views),
      session_(session),
      headerFile_(std::move(headerFile)),
      questions_(questions),
      log_(log) {
  QTextBrowser* page = views_.TagCloud();
  // The browser follows no link itself; every click arrives through anchorClicked and goes to
  // Navigate.
  page->setOpenLinks(false);
  page->setOpenExternalLinks(false);
  page->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll bar that comes and goes would make a large page lay out twice.
  page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  menu_ = new QMenu(page);
  menu_->setObjectName("mnuTagCloud");
  menu_->setAccessibleName("Tag cloud menu");
  QAction* refresh = menu_->addAction(QStringLiteral("Refresh "));
  refresh->setObjectName("mnuCloudRefresh");
  connect(refresh, &QAction::triggered, this, [this] { Build(); });
  connect(page, &QWidget::customContextMenuRequested, this,
          [this, page](const QPoint& pos) { menu_->popup(page->viewport()->mapToGlobal(pos)); });
  connect(page, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { Navigate(url); });
  connect(views_.NavigationBar(), &QTabWidget::currentChanged, this, [this] { TabChanged(); });
  session_.AddListener(this);
  // stale_ starts true, so the page is built right away if its tab is already showing.
  TabChanged();
}

TTagCloud::~TTagCloud() { session_.RemoveListener(this); }

void TTagCloud::AfterReset() {
  stale_ = true;
  TabChanged();
}

// The page is built when it is looked at: a large document opens without
// paying for a cloud nobody sees.
void TTagCloud::TabChanged() {
  if (stale_ && views_.NavigationBar()->currentWidget() == views_.TagCloud()) Build();
}

void TTagCloud::Build() {
  QTextBrowser* page = views_.TagCloud();
  page->clear();
  // The flag drops before the work, so after an error the page stays empty until a Refresh or the
  // next reset.
  stale_ = false;
  // builds_ counts attempts, failed ones included.
  ++builds_;
  if (log_) log_->Log("begin to get tag list");
  const TTagExList tags = TagListRows(session_.Records(), TTagSort::Alphabetical);
  if (log_) log_->Log("end to get tag list");
  std::string html;
  // With no tags the header file is not read and the page gets empty HTML.
  if (!tags.empty()) {
    try {
      html = BuildTagCloudHtml(tags, ReadTagCloudHeader(headerFile_));
    } catch (const std::exception& e) {
      questions_.ShowError(e.what());
      return;
    }
  }
  page->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
  if (log_) log_->Log("end to build cloud");
}

void TTagCloud::Navigate(const QUrl& address) {
  const QByteArray encoded = address.toEncoded();
  // TagFromCloudAddress reads the percent-encoded form of the address; an address it does not
  // recognise does nothing.
  const std::optional<std::string> tag = TagFromCloudAddress(std::string_view(encoded.constData(), encoded.size()));
  if (!tag) return;  // the page holds no other links
  const TListSource source = TListSource::ForTag(*tag);
  views_.ShowBookmarks(BookmarkSet(session_, source), source);
}

}  // namespace tessellink
