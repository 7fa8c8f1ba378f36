#pragma once
// The sharing commands of the main window without the window: which bookmarks
// go to the service, the account check, and what the completion handlers do
// with the result. Everything here runs on the owner's thread; the workers
// report through the owner's dispatcher.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/user_questions.h"
#include "app/worker_owner.h"
#include "share/posts_import.h"
#include "share/web_share_thread.h"

namespace tessellink {

class TBookmarkSession;
class TRunLog;
class TXMLAppSettingType;

enum class TShareMark { Public, Private };

inline constexpr const char* kNoShareAccountMessage =
    "Account for Tagpost is not set. Please configure the account first.";
inline constexpr const char* kOverwriteSharesQuestion = "Do you want to overwrite all exist bookmarks on Tagpost?";
inline constexpr const char* kDownloadErrorFormat = "An error occurred while getting bookmarks from Tagpost. Detail:%s";
inline constexpr const char* kDownloadDoneHint = "Synchronizing completed.";
inline constexpr const char* kConnectingHint = "Connecting with the server...";
// The editor's share change failed: the service's address goes between the two.
inline constexpr const char* kEditorShareErrorBegin = "An error occurred while connecting to ";
inline constexpr const char* kEditorShareErrorEnd = ". Please check the network.";

class TShareCommands {
 public:
  // Works on the session's open document, settings and data folder ("tmp.dat"
  // of a download goes there); the session must know both. The marks a run
  // sets are saved once when it ends; a download that changes the document
  // reaches the session's listeners as a reset.
  TShareCommands(TBookmarkSession& session, IUserQuestions& questions, IWorkerDispatcher& dispatcher,
                 TRunLog* log = nullptr);
  ~TShareCommands();
  TShareCommands(const TShareCommands&) = delete;
  TShareCommands& operator=(const TShareCommands&) = delete;

  // Optional window targets.
  std::function<void(bool)> ProgressVisible;
  std::function<void(int64_t)> ProgressMaximum;  // the minimum is always 0
  std::function<void(int64_t)> ProgressPosition;
  std::function<void()> ProgressStep;
  std::function<void(const std::string&)> StatusPanel;  // panel 1
  std::function<void(bool)> TrayAnimation;
  std::function<void(const std::string&)> TrayHint;
  // After the message that no account is set.
  std::function<void()> OpenOptionsDialog;
  // After each share mark a worker set.
  std::function<void(TXMLBookmarkType bookmark, std::string_view mark)> Marked;
  std::string CaFile;  // trust anchors in place of the system's (tests)

  // Each command returns whether a worker started. Failures before that (a
  // proxy port that is not a number, say) are shown through ShowError.
  // "Share": no account check, public.
  bool ShareBookmarks(const std::vector<TXMLBookmarkType>& selected);
  bool ShareBookmarks(const std::vector<TXMLBookmarkType>& selected, TShareMark mark);
  // The folder and its subfolders; an empty handle does nothing.
  bool ShareFolder(TXMLContainerType folder, TShareMark mark);
  bool UnshareBookmark(TXMLBookmarkType focused);
  // The download shows the indicator without a maximum while it waits for
  // the service, then one step per post while they enter the document.
  bool DownloadPosts();
  // The bookmark editor's OK with a changed share entry (0 "Do not share",
  // 1 public, 2 private): nothing without an account name and a password;
  // a failure is told in a message box naming the service's address, as the
  // editor may be gone by then.
  bool ShareFromEditor(TXMLBookmarkType bookmark, int shareIndex);

  bool Busy() const { return running_ > 0; }
  // With a TQueueDispatcher: runs the workers' reports until all have finished.
  void RunUntilIdle(TQueueDispatcher& dispatcher);

  // The outcome of the last finished worker: its error text (or the load error
  // of a download), empty on success.
  const std::string& LastError() const { return lastError_; }
  int LastSent() const { return lastSent_; }
  const TPostsImportResult& LastImport() const { return lastImport_; }

 private:
  bool StartAdd(std::vector<TXMLBookmarkType> list, bool privateShare, bool fromEditor = false);
  bool StartDelete(TXMLBookmarkType focused, bool fromEditor);
  std::shared_ptr<TWebShareThread> NewWorker(std::vector<TXMLBookmarkType> list, const char* command);
  void Start(const std::shared_ptr<TWebShareThread>& worker, void (TShareCommands::*complete)(TWebShareThread&),
             bool fromEditor = false);
  void CompleteShare(TWebShareThread& worker);
  void CompleteDownload(TWebShareThread& worker);
  void NoAccount(bool error);
  void JoinFinishedWorkers();

  TBookmarkSession& session_;
  TXMLAppSettingType& settings_;
  IUserQuestions& questions_;
  IWorkerDispatcher& dispatcher_;
  TRunLog* log_;

  int running_ = 0;
  std::string lastError_;
  int lastSent_ = 0;
  TPostsImportResult lastImport_;
  // Reports of workers that outlive the commands object find it gone.
  TWorkerOwner workers_;
};

}  // namespace tessellink
