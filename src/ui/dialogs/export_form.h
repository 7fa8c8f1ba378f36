#pragma once
// The export wizard (caption "ExportForm"): writes the open document for
// Internet Explorer, Firefox or Opera. The export runs on a thread of its own
// over a copy of the document taken when it starts, so the window keeps
// answering and later changes cannot reach a half-written export.

#include <QWizard>
#include <filesystem>
#include <memory>

#include "interchange/interchange_job.h"
#include "store/xbel_builder.h"

class QLabel;
class QProgressBar;
class QRadioButton;
class QTimer;

namespace tessellink {

class IUserQuestions;
class TBookmarkSession;
class TFileField;
class TRunLog;
class TWizardPage;

inline constexpr const char* kExportProcessText = "Click Next to export the bookmarks. This process may take several minutes.";
inline constexpr const char* kFirefox3Note =
    "Note: For Firefox 3, you need to import the below html by Bookmark Manager with FF3 after exporting.";

struct TExportPlaces {
  std::filesystem::path dataFolder;  // "firefoxheader.txt"
  std::filesystem::path home;        // the browsers' own files lie under it
  TRunLog* log = nullptr;
};

class TExportForm : public QWizard {
  Q_OBJECT
 public:
  enum TPageId { jwiOption, jwiIE, jwiFirefox, jwiOpera, jwiProcess, jwiFinish };
  enum class TTarget { InternetExplorer = 0, Firefox, Opera };

  TExportForm(TBookmarkSession& session, IUserQuestions& questions, TExportPlaces places, QWidget* parent = nullptr);
  ~TExportForm() override;

  TTarget Target() const { return target_; }
  bool ProcessDone() const { return processDone_; }
  bool Busy() const { return running_; }

  void reject() override;

 private:
  void BuildPages();
  bool NextOnProcess();
  // Next follows the run; Back stays off while it goes.
  void UpdateButtons();
  void Poll();
  void Finished();

  TBookmarkSession& session_;
  IUserQuestions& questions_;
  TExportPlaces places_;
  TTarget target_ = TTarget::InternetExplorer;
  bool processDone_ = false;
  bool running_ = false;

  std::unique_ptr<TXbelBuilder> copy_;
  TInterchangeJob job_;
  QTimer* poll_;

  QRadioButton* targets_[3] = {};
  TFileField* edtDir_ = nullptr;
  TFileField* edt1_ = nullptr;
  TFileField* edt2_ = nullptr;
  TWizardPage* process_ = nullptr;
  QLabel* lblProcess_ = nullptr;
  QProgressBar* pb1_ = nullptr;
};

}  // namespace tessellink
