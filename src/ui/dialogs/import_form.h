#pragma once
// The import wizard ("Import Wizard"): brings the bookmarks of a browser, the
// sharing service or another file into the open document. The source is read
// into a fresh builder on a thread of its own (the window keeps answering and
// Cancel stops it), then merged into the session's document on this thread, so
// that the views follow and the file is saved at once. A merge that happened
// stays, whatever button closes the wizard afterwards.

#include <QWizard>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "interchange/interchange_job.h"
#include "store/xbel_builder.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTimer;

namespace tessellink {

class IUserQuestions;
class TBookmarkSession;
class TQtDispatcher;
class TRunLog;
class TWebShareThread;
class TWizardPage;
class TFileField;
class TXMLAppSettingType;

inline constexpr const char* kUserOrPasswordEmpty = "User name or password can not be empty!";
inline constexpr const char* kImportProcessText = "Click Next to import the bookmarks. This process may take several minutes.";
inline constexpr const char* kWebImportDoneText = "Process completed. New bookmarks are saved in WebShare folder";
inline constexpr const char* kTagpostRegistrationPage = "https://www.tagpost.com/register";

// Where the wizard finds what it needs besides the session.
struct TImportPlaces {
  std::filesystem::path dataFolder;  // "ff3.sqlite", "temp.xbel", "tmp.dat"
  std::filesystem::path home;        // the browsers' own files lie under it
  TRunLog* log = nullptr;
  std::string caFile;  // trust anchors for the sharing service in place of the system's (tests)
  // "click here": opens the service's registration page.
  std::function<void(const std::string& url)> openUrl;
};

class TImportForm : public QWizard {
  Q_OBJECT
 public:
  enum TPageId { jwiCreateNew, jwi1, jwiIE, jwiFirefox, jwiWeb, jwiXbel, jwiOpera, jwiPowermarks, jwiProcess, jwiFinish };
  enum class TSource { InternetExplorer = 0, Firefox, Tagpost, XbelFile, Opera, Powermarks };

  // `newFileMode`: opened by the New command on the new, saved, empty
  // document; the first page then offers a blank file.
  TImportForm(TBookmarkSession& session, TXMLAppSettingType& settings, IUserQuestions& questions,
              TImportPlaces places, bool newFileMode, QWidget* parent = nullptr);
  ~TImportForm() override;

  // Set once an import has run, whatever its outcome (and by a blank new file).
  bool Imported() const { return imported_; }
  bool ProcessDone() const { return processDone_; }
  bool Busy() const;
  TSource Source() const { return source_; }
  // Folders and bookmarks the last merge added.
  int AddedBookmarks() const { return addedBookmarks_; }

  void reject() override;

 private:
  void BuildPages();
  QRadioButton* SourceButton(TSource source) const;
  void EnterProcess();
  bool NextOnProcess();
  // Next follows the run; Back stays off while it goes.
  void UpdateButtons();
  void StartImport();
  void StartWebImport();
  void Poll();
  void ReadFinished();
  void WebFinished();
  void Completed(const QString& title);
  void StopWorkers();
  TFileField* FieldOf(TSource source) const;

  TBookmarkSession& session_;
  TXMLAppSettingType& settings_;
  IUserQuestions& questions_;
  TImportPlaces places_;
  bool newFileMode_;

  TSource source_ = TSource::InternetExplorer;
  bool imported_ = false;
  bool processDone_ = false;
  bool running_ = false;
  int addedBookmarks_ = 0;

  std::unique_ptr<TXbelBuilder> builder_;
  TInterchangeJob job_;
  std::unique_ptr<TQtDispatcher> dispatcher_;
  std::shared_ptr<TWebShareThread> web_;
  QTimer* poll_;

  QRadioButton* rbImport_ = nullptr;
  QRadioButton* rbBlank_ = nullptr;
  QRadioButton* sources_[6] = {};
  TFileField* dirIE_ = nullptr;    // DirectoryEdit1
  TFileField* firefox_ = nullptr;  // fedt1
  TFileField* xbel_ = nullptr;     // fedtXbel
  TFileField* opera_ = nullptr;    // FilenameEdit1
  TFileField* powermarks_ = nullptr;  // edtPowermarks
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QCheckBox* savePassword_ = nullptr;
  TWizardPage* process_ = nullptr;
  QLabel* processLabel_ = nullptr;
  QProgressBar* pb2_ = nullptr;
  TWizardPage* finish_ = nullptr;
};

}  // namespace tessellink
