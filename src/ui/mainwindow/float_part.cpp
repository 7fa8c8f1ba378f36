#include <QClipboard>
#include <QGuiApplication>
#include <memory>

#include "browser/clipboard_watcher.h"
#include "browser/float_button.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/window_parts.h"

namespace tessellink {

namespace {

// The float button with its settings menu (the tray's menu as well) and the
// clipboard watcher that takes the hand-over messages.
class TFloatPart : public TWindowPart {
 public:
  explicit TFloatPart(TBkMainForm& window)
      : watcher_(new TClipboardWatcher(window, QGuiApplication::clipboard())),
        button_(std::make_unique<TfrmDropBin>(window, window.TrayMenu())) {
    button_->setVisible(button_->Layout().shown);
  }
  ~TFloatPart() override {
    if (button_->isVisible()) button_->SavePlacement();
  }

 private:
  TClipboardWatcher* watcher_;  // owned by the window
  std::unique_ptr<TfrmDropBin> button_;
};

}  // namespace

void InstallFloatPart(TBkMainForm& window) { window.AddPart(std::make_unique<TFloatPart>(window)); }

}  // namespace tessellink
