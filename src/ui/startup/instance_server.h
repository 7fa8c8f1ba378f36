#pragma once
// The running instance's end of the instance channel: takes each frame a
// second start sends, acknowledges it and hands the text on.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace tessellink {

class TInstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit TInstanceServer(QObject* parent = nullptr);
  // Takes over a listening socket (ListenOnInstanceChannel). False when Qt refuses it.
  bool Adopt(int listeningSocket);
  // A connection that has not sent its whole frame by then is dropped.
  static constexpr int kConnectionTimeoutMs = 5000;

 signals:
  // The text of one frame, already acknowledged.
  void MessageReceived(const QString& text);

 private:
  void TakeConnection();
  QLocalServer server_;
};

}  // namespace tessellink
