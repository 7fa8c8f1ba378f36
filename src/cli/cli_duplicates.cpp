#include "cli/cli_duplicates.h"

#include "cli/cli_text.h"
#include "store/duplicate_scan.h"

namespace tessellink {

namespace {

void JsonField(std::string& text, const char* key, std::string_view value) {
  AppendJsonString(text, key);
  text += ':';
  AppendJsonString(text, value);
}

}  // namespace

// Lists the groups of bookmarks that share an address exactly, as the
// desktop's duplicate scan shows them. With --delete-auto every bookmark of a
// group but its last (in document order) is deleted, as "Auto Select" and
// "Delete" do there; the listing marks them.
void RunDuplicates(Session& s, std::string& text) {
  const bool remove = s.Args().deleteAuto;
  TBookmarkSession& session = s.Document(remove ? Session::TUse::Change : Session::TUse::Read);
  TDuplicateScan scan;
  scan.Scan(session.Records());
  if (remove) scan.AutoSelect();

  const bool json = s.Args().json;
  if (json) text += "{\"groups\":[";
  for (std::size_t g = 0; g < scan.Groups().size(); ++g) {
    const TDuplicateGroup& group = scan.Groups()[g];
    if (json) {
      text += g ? ",\n{" : "\n{";
      JsonField(text, "href", group.rows.front().link);
      text += ",\"bookmarks\":[";
      for (std::size_t i = 0; i < group.rows.size(); ++i) {
        const TDuplicateRow& r = group.rows[i];
        text += i ? ",{" : "{";
        JsonField(text, "title", r.title);
        text += ',';
        JsonField(text, "folder", r.path);
        text += ",\"deleted\":";
        text += r.ticked ? "true" : "false";
        text += '}';
      }
      text += "]}";
      continue;
    }
    text += OneLine(group.rows.front().link) + " (" + std::to_string(group.rows.size()) + ")\n";
    for (const TDuplicateRow& r : group.rows)
      text += (r.ticked ? "  deleted\t" : "  \t") + OneLine(r.title) + '\t' + OneLine(r.path) + '\n';
  }

  std::size_t deleted = 0;
  if (remove && scan.TickedCount() > 0) {
    const std::vector<TXMLBookmarkType> doomed = scan.TickedBookmarks();
    session.Remove(std::span<const TXMLBookmarkType>(doomed));
    s.CheckSaved();
    deleted = scan.DropTicked();
  }
  if (json) {
    text += scan.Empty() ? "]" : "\n]";
    if (remove) text += ",\"deleted\":" + std::to_string(deleted);
    text += "}\n";
    return;
  }
  if (scan.Empty()) {
    text += kNoDuplicatesMessage;
    text += '\n';
  } else {
    text += std::to_string(scan.Groups().size()) + " addresses with duplicates\n";
  }
  if (remove) text += "Deleted " + std::to_string(deleted) + " bookmarks from " + OneLine(session.File().string()) + '\n';
}

}  // namespace tessellink
