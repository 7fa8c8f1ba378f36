/*
 * Turns the tray icon while work runs. The first Start copies the icon now shown and draws kFrames
 * rotated copies of it, then the timer steps through those copies. Nested Start calls only raise
 * the runs_ count. Only the Stop that matches the last outstanding Start stops the timer and puts
 * the copied icon back.
 */
#include "ui/mainwindow/tray_animation.h"

#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTransform>

namespace tessellink {

namespace {
constexpr int kFrames = 8;
constexpr int kFrameMs = 120;
constexpr int kSize = 32;
}  // namespace

TTrayAnimation::TTrayAnimation(QSystemTrayIcon* tray, QObject* parent) : QObject(parent), tray_(tray) {
  timer_.setInterval(kFrameMs);
  connect(&timer_, &QTimer::timeout, this, &TTrayAnimation::Step);
}

void TTrayAnimation::Start() {
  // Every start is counted, even on a desktop without a tray, so each Stop has a start to undo.
  // Frames are built only when runs_ was 0.
  if (runs_++ > 0) return;
  if (!tray_) return;  // a desktop without a tray: nothing to turn
  {
    still_ = tray_->icon();
    // The frames are made from the icon the tray shows now.
    frames_.clear();
    const QPixmap base = still_.pixmap(kSize, kSize);
    for (int i = 0; i < kFrames; ++i) {
      QPixmap frame(kSize, kSize);
      frame.fill(Qt::transparent);
      QPainter p(&frame);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.translate(kSize / 2.0, kSize / 2.0);
      // Frame i is turned about the centre by 360*i/kFrames degrees. With 8 frames the step is
      // 45°, so frame 2 stands at 90°.
      p.rotate(360.0 * i / kFrames);
      p.translate(-kSize / 2.0, -kSize / 2.0);
      p.drawPixmap(0, 0, base);
      p.end();
      frames_.emplace_back(frame);
    }
  }
  frame_ = 0;
  timer_.start();
}

void TTrayAnimation::Stop() {
  if (runs_ == 0 || --runs_ > 0) return;
  timer_.stop();
  if (tray_ && !still_.isNull()) tray_->setIcon(still_);
}

void TTrayAnimation::Step() {
  frame_ = (frame_ + 1) % kFrames;
  if (tray_ && !frames_.empty()) tray_->setIcon(frames_[static_cast<std::size_t>(frame_)]);
}

}  // namespace tessellink
