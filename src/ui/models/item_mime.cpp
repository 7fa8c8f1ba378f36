/*
 * Packs dragged bookmarks and folders into drag data and reads them back. MakeItemsMime writes a
 * header of the process id, a session tag and the item count, then one kind byte and one node
 * address per item; a bookmark's href also goes out as a URL and a line of text. ReadItemsMime
 * returns items only when the header matches this process and session and every record reads
 * whole.
 */
#include "ui/models/item_mime.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QUrl>

namespace tessellink {

namespace {

quint64 Tag(const TBookmarkSession& session) {
  // XOR with the same process id maps distinct session addresses to distinct tags, so two sessions
  // in one process never share a tag.
  return static_cast<quint64>(reinterpret_cast<quintptr>(&session)) ^ static_cast<quint64>(QCoreApplication::applicationPid());
}

}  // namespace

QMimeData* MakeItemsMime(const TBookmarkSession& session, const std::vector<TXMLElement>& items) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << static_cast<qint64>(QCoreApplication::applicationPid()) << Tag(session)
      << static_cast<quint32>(items.size());
  QList<QUrl> urls;
  QStringList lines;
  for (const TXMLElement& item : items) {
    const bool folder = IsFolderNode(item.Node());
    out << static_cast<quint8>(folder ? 1 : 0)
        << static_cast<quint64>(reinterpret_cast<quintptr>(item.Node().internal_object()));
    if (!folder) {
      const QString href = QString::fromStdString(std::string(TXMLBookmarkType(item.Node()).Href()));
      urls << QUrl(href);
      lines << href;
    }
  }
  auto* data = new QMimeData;
  data->setData(kItemsMimeFormat, bytes);
  // Folders give no URL, so a drag of folders alone carries only the custom format.
  if (!urls.isEmpty()) {
    data->setUrls(urls);
    data->setText(lines.join('\n'));
  }
  return data;
}

std::vector<TDraggedItem> ReadItemsMime(const QMimeData* data, const TBookmarkSession& session) {
  std::vector<TDraggedItem> items;
  if (!data || !data->hasFormat(kItemsMimeFormat)) return items;
  QDataStream in(data->data(kItemsMimeFormat));
  qint64 pid = 0;
  quint64 tag = 0;
  quint32 count = 0;
  in >> pid >> tag >> count;
  // Data from another process or another session yields an empty list, so no foreign address
  // becomes a node pointer.
  if (in.status() != QDataStream::Ok || pid != QCoreApplication::applicationPid() || tag != Tag(session))
    return items;
  for (quint32 i = 0; i < count; ++i) {
    quint8 kind = 0;
    quint64 node = 0;
    in >> kind >> node;
    // A stream that ends early drops every item read so far, not just the last one.
    if (in.status() != QDataStream::Ok) return {};
    items.push_back({kind ? TItemKind::Folder : TItemKind::Bookmark,
                     reinterpret_cast<pugi::xml_node_struct*>(static_cast<quintptr>(node))});
  }
  return items;
}

}  // namespace tessellink
