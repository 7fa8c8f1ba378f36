#include <QPointer>

#include "session/bookmark_session.h"
#include "ui/dialogs/dead_link_form.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/window_parts.h"

namespace tessellink {

namespace {

// "Check Dead Link...": the checker over the open document, modal. Its rows
// are removed from the document through the session, so the views need no
// reload afterwards.
class TLinkCheckPart : public TWindowPart {
 public:
  explicit TLinkCheckPart(TBkMainForm& window) : window_(window) {}
  // The window goes while the checker is open (the program ends): its checks
  // stop now; the form joins them when it goes.
  ~TLinkCheckPart() override {
    if (open_) open_->Abort();
  }

  void DeadLink() {
    TDeadLinkForm form(window_.Session(), window_.Commands().BrowserLauncher(), Options, &window_);
    open_ = &form;
    window_.RunDialog(form);
    open_ = nullptr;
  }

  TDetectOptions Options;

 private:
  TBkMainForm& window_;
  QPointer<TDeadLinkForm> open_;
};

}  // namespace

void InstallLinkCheckPart(TBkMainForm& window) {
  TLinkCheckPart& part = window.AddPart(std::make_unique<TLinkCheckPart>(window));
  window.SetCommand(TAction::DeadLink, [&part] { part.DeadLink(); });
}

}  // namespace tessellink
