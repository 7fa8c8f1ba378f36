#pragma once
// The "Tag Cloud" tab of the navigation bar: every tag of the document as a
// link, the more used ones larger; a click lists the tag's bookmarks. The
// page is built only when it is stale and the tab is shown, or on "Refresh ";
// edits of bookmarks leave it as it is until then.

#include <QObject>
#include <QUrl>

#include <filesystem>

#include "session/bookmark_session.h"

class QMenu;

namespace tessellink {

class IUserQuestions;
class TBookmarkViews;
class TRunLog;

class TTagCloud : public QObject, private ISessionListener {
  Q_OBJECT
 public:
  // `headerFile` is "tagcloudheader.htm" of the data folder; `log` may be null.
  TTagCloud(TBookmarkViews& views, TBookmarkSession& session, std::filesystem::path headerFile,
            IUserQuestions& questions, TRunLog* log = nullptr, QObject* parent = nullptr);
  ~TTagCloud() override;

  // Builds the page anew and shows it; clears the stale flag.
  void Build();
  bool Stale() const { return stale_; }
  int BuildCount() const { return builds_; }
  // What a click on a link does: a tag link lists its bookmarks.
  void Navigate(const QUrl& address);
  QMenu* Menu() const { return menu_; }

 private:
  // ISessionListener: another document makes the page stale.
  void AfterReset() override;
  void TabChanged();

  TBookmarkViews& views_;
  TBookmarkSession& session_;
  std::filesystem::path headerFile_;
  IUserQuestions& questions_;
  TRunLog* log_;
  QMenu* menu_ = nullptr;
  bool stale_ = true;
  int builds_ = 0;
};

}  // namespace tessellink
