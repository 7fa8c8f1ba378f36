/*
 * Turns the window's sharing commands into TWebShareThread workers and handles their completion on
 * the owner's thread. Each command checks the account and builds the bookmark list, wires the
 * optional progress and mark callbacks through workers_, then calls Start. Start counts the worker
 * in running_ and installs OnComplete, which records LastError and LastSent and then runs
 * CompleteShare or CompleteDownload. Share marks reach the document through the session's
 * SetShareMark, and downloaded posts enter it through ChangeDocument and ImportPosts.
 */
#include "share/share_commands.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "common/errors.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "session/bookmark_session.h"
#include "store/xbel_builder.h"

namespace tessellink {

namespace {

TXMLAppSettingType& SettingsOf(TBookmarkSession& session) {
  // Checked before any member is bound, so a session without settings or a data folder makes the
  // constructor throw AppError. settings_ keeps the reference returned here.
  if (!session.Settings() || session.DataFolder().empty())
    throw AppError("Sharing needs the data folder and its settings.");
  return *session.Settings();
}

}  // namespace

TShareCommands::TShareCommands(TBookmarkSession& session, IUserQuestions& questions, IWorkerDispatcher& dispatcher,
                               TRunLog* log)
    : session_(session), settings_(SettingsOf(session)), questions_(questions), dispatcher_(dispatcher), log_(log) {}

// A finished worker may still be leaving the dispatcher's Post: the owner joins them all.
TShareCommands::~TShareCommands() = default;

void TShareCommands::JoinFinishedWorkers() {
  // Runs only when no worker is counted as running, so every handler has already run; the join
  // then waits for threads that may still be returning from Post.
  if (!Busy()) workers_.JoinAll();
}

void TShareCommands::RunUntilIdle(TQueueDispatcher& dispatcher) {
  if (Busy()) dispatcher.RunUntil([this] { return !Busy(); });
  JoinFinishedWorkers();
}

std::shared_ptr<TWebShareThread> TShareCommands::NewWorker(std::vector<TXMLBookmarkType> list, const char* command) {
  // The password is unscrambled only to hand it to the worker. Both ShareEndpointFromSettings and
  // the worker constructor may throw, and the callers show that as an error.
  return TWebShareThread::Create(settings_.Username(), Unscramble(settings_.Password()), std::move(list), command,
                                 ShareEndpointFromSettings(settings_, CaFile), dispatcher_, log_);
}

void TShareCommands::Start(const std::shared_ptr<TWebShareThread>& worker,
                           void (TShareCommands::*complete)(TWebShareThread&), bool fromEditor) {
  worker->OnComplete = workers_.Guard([this, complete, fromEditor](TWebShareThread& done) {
    // Counted down first, so Busy is already false inside the completion handler.
    --running_;
    lastError_ = done.ErrorText();
    lastSent_ = done.Sent();
    (this->*complete)(done);
    if (fromEditor && !done.ErrorText().empty())
      questions_.ShowError(kEditorShareErrorBegin + settings_.PostsApiUrl() + kEditorShareErrorEnd);
  });
  // The marks go into the open document through the session, saved when the run ends.
  worker->ApplyMark = [this, token = workers_.Token()](TXMLBookmarkType bookmark, std::string_view mark) {
    // Returns false once the commands object is gone or the session refuses the mark; the worker
    // then skips its Marked report.
    return token.Alive() && session_.SetShareMark(bookmark, mark, TSaveWhen::ByCaller);
  };
  // The join has to come before the count: after ++running_, Busy is true and JoinFinishedWorkers
  // would do nothing.
  JoinFinishedWorkers();
  ++running_;
  workers_.Track(worker);
  worker->Start();
}

void TShareCommands::NoAccount(bool error) {
  if (error)
    questions_.ShowError(kNoShareAccountMessage);
  else
    questions_.Inform(kNoShareAccountMessage);
  if (OpenOptionsDialog) OpenOptionsDialog();
}

bool TShareCommands::StartAdd(std::vector<TXMLBookmarkType> list, bool privateShare, bool fromEditor) {
  std::shared_ptr<TWebShareThread> worker;
  try {
    worker = NewWorker(std::move(list), "add");
  } catch (const std::exception& e) {
    // Construction errors end here, such as a non-https service address or a manual proxy port
    // that is not a number; no worker starts.
    questions_.ShowError(e.what());
    return false;
  }
  worker->PrivateShare = privateShare;
  if (ProgressStep) worker->ProgressStep = workers_.Guard(ProgressStep);
  if (Marked) worker->Marked = workers_.Guard(Marked);
  // The maximum is the list size, 3 for three bookmarks, and the worker posts one ProgressStep
  // before each request.
  if (ProgressMaximum) ProgressMaximum(static_cast<int64_t>(worker->List().size()));
  if (ProgressVisible) ProgressVisible(true);
  Start(worker, &TShareCommands::CompleteShare, fromEditor);
  return true;
}

bool TShareCommands::ShareBookmarks(const std::vector<TXMLBookmarkType>& selected) { return StartAdd(selected, false); }

bool TShareCommands::ShareBookmarks(const std::vector<TXMLBookmarkType>& selected, TShareMark mark) {
  if (settings_.Username().empty()) {
    NoAccount(false);
    return false;
  }
  if (ProgressPosition) ProgressPosition(0);
  return StartAdd(selected, mark == TShareMark::Private);
}

bool TShareCommands::ShareFolder(TXMLContainerType folder, TShareMark mark) {
  if (settings_.Username().empty()) {
    NoAccount(false);
    return false;
  }
  if (!folder) return false;
  // Yes sends every bookmark of the folder tree; No sends only those not yet shared. An empty
  // collection still starts a worker, which sends nothing and completes without an error.
  const bool overwrite = questions_.AskYesNo(kOverwriteSharesQuestion);
  std::vector<TXMLBookmarkType> list;
  session_.Builder().CollectBookmarks(folder, list, overwrite ? CollectMode::All : CollectMode::UnsharedOnly);
  if (ProgressPosition) ProgressPosition(0);
  return StartAdd(std::move(list), mark == TShareMark::Private);
}

bool TShareCommands::ShareFromEditor(TXMLBookmarkType bookmark, int shareIndex) {
  if (!bookmark || settings_.Username().empty() || Unscramble(settings_.Password()).empty()) return false;
  // Index 2 shares privately and any other non-zero index shares publicly; 0 unshares.
  if (shareIndex != 0) {
    if (ProgressPosition) ProgressPosition(0);
    return StartAdd({bookmark}, shareIndex == 2, true);
  }
  return StartDelete(bookmark, true);
}

bool TShareCommands::UnshareBookmark(TXMLBookmarkType focused) { return StartDelete(focused, false); }

bool TShareCommands::StartDelete(TXMLBookmarkType focused, bool fromEditor) {
  if (!focused) return false;
  std::shared_ptr<TWebShareThread> worker;
  try {
    worker = NewWorker({focused}, "delete");
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
    return false;
  }
  // An unshare shows no progress indicator; only the Marked report is wired.
  if (Marked) worker->Marked = workers_.Guard(Marked);
  Start(worker, &TShareCommands::CompleteShare, fromEditor);
  return true;
}

bool TShareCommands::DownloadPosts() {
  if (settings_.Username().empty()) {
    NoAccount(true);
    return false;
  }
  std::shared_ptr<TWebShareThread> worker;
  try {
    worker = NewWorker({}, "getall");
  } catch (const std::exception& e) {
    questions_.ShowError(e.what());
    return false;
  }
  if (TrayAnimation) TrayAnimation(true);
  // No maximum while the service is asked: the indicator only shows that it runs.
  if (ProgressMaximum) ProgressMaximum(0);
  if (ProgressPosition) ProgressPosition(0);
  if (ProgressVisible) ProgressVisible(true);
  Start(worker, &TShareCommands::CompleteDownload);
  if (TrayHint) TrayHint(kConnectingHint);
  return true;
}

void TShareCommands::CompleteShare(TWebShareThread& worker) {
  if (ProgressVisible) ProgressVisible(false);
  // The marks set before a failure are kept: those posts are on the service.
  if (session_.Modified()) session_.SetModified(true);
  // A failed share shows its error text in the status panel. A message box appears only when the
  // editor started the share.
  if (!worker.ErrorText().empty() && StatusPanel) StatusPanel(worker.ErrorText());
}

namespace {

// The posts entering the document step the window's indicator.
class TIndicatorProgress : public IProgress {
 public:
  explicit TIndicatorProgress(const TShareCommands& c) : c_(c) {}
  // A new total resets the position, so the import restarts the indicator that ran without a
  // maximum while the service was asked.
  void SetTotal(int64_t total) override {
    if (c_.ProgressMaximum) c_.ProgressMaximum(total);
    if (c_.ProgressPosition) c_.ProgressPosition(0);
  }
  void Advance(int64_t steps) override {
    for (int64_t i = 0; i < steps && c_.ProgressStep; ++i) c_.ProgressStep();
  }

 private:
  const TShareCommands& c_;
};

}  // namespace

void TShareCommands::CompleteDownload(TWebShareThread& worker) {
  // Cleared first, so a failed download leaves LastImport empty instead of showing the previous
  // run's result.
  lastImport_ = {};
  struct THide {
    const TShareCommands& c;
    // Hides the indicator on every way out of the function, including an exception.
    ~THide() {
      if (c.ProgressVisible) c.ProgressVisible(false);
    }
  } hide{*this};
  if (!worker.ErrorText().empty()) {
    std::string message(kDownloadErrorFormat);
    // The format holds one "%s", which is replaced by the worker's error text.
    message.replace(message.find("%s"), 2, worker.ErrorText());
    questions_.ShowError(message);
    if (TrayAnimation) TrayAnimation(false);
    return;
  }
  try {
    // A collection that changes nothing writes nothing.
    session_.ChangeDocument([&](TXbelBuilder& builder) {
      TIndicatorProgress progress(*this);
      // The builder's own progress target is swapped for the indicator and restored on both paths,
      // so the builder never keeps a pointer to this local object.
      IProgress* const before = builder.Progress;
      builder.Progress = &progress;
      try {
        lastImport_ = ImportPosts(builder, worker.Reply(), session_.DataFolder());
      } catch (...) {
        builder.Progress = before;
        throw;
      }
      builder.Progress = before;
      return lastImport_.changed;
    });
  } catch (const std::exception& e) {
    // Nothing was changed: the reply was refused before the document was touched.
    lastError_ = e.what();
    questions_.ShowError(e.what());
    if (TrayAnimation) TrayAnimation(false);
    return;
  }
  if (TrayAnimation) TrayAnimation(false);
  if (TrayHint) TrayHint(kDownloadDoneHint);
}

}  // namespace tessellink
