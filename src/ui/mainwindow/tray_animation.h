#pragma once
// The tray icon turning while a job talks to a service: the icon steps
// through frames of itself rotated, and comes back unchanged when stopped.
// Starts and stops may nest (two jobs at once); the last stop ends it.

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

class QSystemTrayIcon;

namespace tessellink {

class TTrayAnimation : public QObject {
  Q_OBJECT
 public:
  TTrayAnimation(QSystemTrayIcon* tray, QObject* parent);
  void Start();
  void Stop();
  bool Running() const { return runs_ > 0; }
  int Frame() const { return frame_; }

 private:
  void Step();

  QPointer<QSystemTrayIcon> tray_;
  QIcon still_;
  std::vector<QIcon> frames_;
  QTimer timer_;
  int runs_ = 0;
  int frame_ = 0;
};

}  // namespace tessellink
