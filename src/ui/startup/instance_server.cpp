/*
 * Receives the length-prefixed text frames that a second start writes to a local socket. Each
 * connection gets its own buffer and done flag, shared by its read handler across readyRead calls.
 * Once the 4-byte length and that many bytes have arrived, the handler writes one acknowledgement
 * byte, closes its side and emits MessageReceived. An oversized length or the timeout aborts the
 * connection instead.
 */
#include "ui/startup/instance_server.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "app/instance_channel.h"

namespace tessellink {

TInstanceServer::TInstanceServer(QObject* parent) : QObject(parent) {
  // One newConnection can stand for several queued clients, so every pending one is taken.
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (server_.hasPendingConnections()) TakeConnection();
  });
}

bool TInstanceServer::Adopt(int listeningSocket) { return server_.listen(listeningSocket); }

void TInstanceServer::TakeConnection() {
  QLocalSocket* socket = server_.nextPendingConnection();
  if (socket == nullptr) return;
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  // The socket is the timer's context object, so the abort is never called after the socket has
  // been deleted.
  QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
  auto buffer = std::make_shared<QByteArray>();
  auto done = std::make_shared<bool>(false);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, done] {
    if (*done) return;
    buffer->append(socket->readAll());
    if (buffer->size() < 4) return;
    const std::uint32_t length = ChannelFrameLength(std::string_view(buffer->constData(), 4));
    if (length > kChannelMaxTextBytes) {  // not a hand-over; nothing of it is read
      *done = true;
      socket->abort();
      return;
    }
    // Example: a length of 5 waits until 9 bytes are buffered; bytes beyond the frame are ignored.
    if (static_cast<std::uint32_t>(buffer->size()) < 4 + length) return;
    *done = true;
    const QString text = QString::fromUtf8(buffer->constData() + 4, static_cast<qsizetype>(length));
    socket->write(QByteArray(1, kChannelAck));
    socket->flush();
    socket->disconnectFromServer();
    emit MessageReceived(text);
  });
}

}  // namespace tessellink
