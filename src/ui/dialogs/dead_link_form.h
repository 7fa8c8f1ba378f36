#pragma once
// The dead-link checker ("Scan for dead links"): every bookmark of the open
// document with the verdict of a HEAD request to its address, checked at most
// five at a time on worker threads; the bad ones can be ticked and deleted.
// Deletions go through the session at once (saved, views told); closing the
// window by any way stops the scan, and destroying it joins the checks.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "linkcheck/dead_link_scan.h"

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace tessellink {

class TBookmarkSession;
class TDeadLinkListModel;
class TQtDispatcher;

class TDeadLinkForm : public QDialog {
  Q_OBJECT
 public:
  using TOpenUrl = std::function<bool(const std::string& url)>;

  // Rows of the session's record list, in its order. `openUrl` opens
  // "Open in browser..."; `options` the checks' time-outs (tests shorten them).
  TDeadLinkForm(TBookmarkSession& session, TOpenUrl openUrl, TDetectOptions options = {},
                QWidget* parent = nullptr);
  ~TDeadLinkForm() override;

  TDeadLinkScan& Scan() { return *scan_; }
  TDeadLinkListModel* Model() const { return model_; }
  QTreeView* List() const { return list_; }
  QPushButton* ScanButton() const { return scan_button_; }
  QPushButton* ChooseButton() const { return choose_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CloseButton() const { return close_; }
  QProgressBar* Progress() const { return progress_; }
  QMenu* ListMenu() const { return menu_; }
  // Aborts the running checks without closing (the window going away).
  void Abort();

 public slots:
  void accept() override;
  void reject() override;

 private:
  void ScanClick();
  void ChooseClick();
  void DeleteClick();
  void OpenInBrowser();
  void HeaderClick(int column);
  void ShowState();

  TBookmarkSession& session_;
  TOpenUrl openUrl_;
  // The scan's checks post through the dispatcher: it goes after the scan.
  std::unique_ptr<TQtDispatcher> dispatcher_;
  std::unique_ptr<TDeadLinkScan> scan_;
  TDeadLinkListModel* model_ = nullptr;
  QLabel* header_ = nullptr;
  QTreeView* list_ = nullptr;
  QPushButton* scan_button_ = nullptr;
  QPushButton* choose_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* close_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QMenu* menu_ = nullptr;
};

}  // namespace tessellink
