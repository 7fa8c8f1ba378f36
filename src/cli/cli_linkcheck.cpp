#include "cli/cli_linkcheck.h"

#include <array>
#include <filesystem>
#include <ostream>

#include "app/worker_dispatcher.h"
#include "cli/cli_progress.h"
#include "cli/cli_text.h"
#include "common/errors.h"
#include "linkcheck/dead_link_scan.h"
#include "store/xbel_builder.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {

constexpr std::array<LinkStatus, 5> kVerdicts = {LinkStatus::Ok, LinkStatus::Redirected, LinkStatus::Error,
                                                 LinkStatus::PossibleError, LinkStatus::UnknownError};

const char* SummaryName(LinkStatus status) {
  switch (status) {
    case LinkStatus::Ok: return "ok";
    case LinkStatus::Redirected: return "redirected";
    case LinkStatus::Error: return "error";
    case LinkStatus::PossibleError: return "possible error";
    case LinkStatus::UnknownError: return "unknown error";
    default: return "not checked";
  }
}

void JsonField(std::string& text, const char* key, std::string_view value) {
  AppendJsonString(text, key);
  text += ':';
  AppendJsonString(text, value);
}

// The line of one verdict: the status as the checker's list shows it, the
// folder path, the title and the address, separated by tabs; in JSON an object.
std::string VerdictLine(const TScanRow& row, bool json) {
  if (!json)
    return OneLine(row.StatusText()) + '\t' + OneLine(row.path) + '\t' + OneLine(row.record.Title()) + '\t' +
           OneLine(row.record.Link()) + '\n';
  std::string text = "{";
  JsonField(text, "verdict", LinkStatusName(row.status));
  text += ",\"code\":" + std::to_string(row.code) + ',';
  JsonField(text, "status", row.StatusText());
  text += ',';
  JsonField(text, "folder", row.path);
  text += ',';
  JsonField(text, "title", row.record.Title());
  text += ',';
  JsonField(text, "href", row.record.Link());
  text += '}';
  return text;
}

}  // namespace

// Prints each verdict as it arrives (answers come in any order), so a run cut
// short has shown what it found, then a summary. With --delete-dead only the
// bookmarks answered 404 or 410 are deleted: nobody reviews the choice, and a
// time-out or a busy server says nothing about the page. Exits with 0 whatever
// the scan found.
void RunCheckLinks(Session& s, std::string& text) {
  TBookmarkSession& session = s.Document(s.Args().deleteDead ? Session::TUse::Change : Session::TUse::Read);
  const fs::path file = session.File();

  TQueueDispatcher dispatcher;
  TDeadLinkScan scan(
      session.Records(),
      [&session](const std::vector<TXMLBookmarkType>& dead) { session.Remove(std::span<const TXMLBookmarkType>(dead)); },
      dispatcher);
  scan.Options.caFile = s.CaFile();
  if (s.LinkCheckTimeoutMs() > 0) scan.Options.connectTimeoutMs = scan.Options.timeoutMs = s.LinkCheckTimeoutMs();
  // Many servers refuse HEAD on pages that exist; their GET answer counts.
  scan.Options.getWhenHeadRefused = true;

  const bool json = s.Args().json;
  std::ostream& out = s.Out();
  if (json) out << "{\"links\":[" << std::flush;
  std::size_t printed = 0;
  {
    const auto progress = ProgressFor(s, "Checking");
    scan.OnVerdict = [&](const TScanRow& row) {
      if (progress) progress->Clear();
      if (json) out << (printed ? ",\n" : "\n");
      out << VerdictLine(row, json) << std::flush;
      ++printed;
    };
    if (progress) scan.OnChanged = [&] { progress->Show(scan.ProgressPosition(), scan.ProgressMaximum()); };
    scan.Start();
    dispatcher.RunUntil([&] { return !scan.Scanning(); });
    scan.OnChanged = nullptr;
    scan.OnVerdict = nullptr;
  }

  std::array<int, kVerdicts.size()> counts{};
  for (std::size_t i = 0; i < scan.RowCount(); ++i)
    for (std::size_t v = 0; v < kVerdicts.size(); ++v)
      if (scan.Row(i).status == kVerdicts[v]) ++counts[v];

  if (json) {
    text += printed ? "\n]," : "],";
    text += "\"summary\":{";
    for (std::size_t v = 0; v < kVerdicts.size(); ++v) {
      if (v) text += ',';
      AppendJsonString(text, LinkStatusName(kVerdicts[v]));
      text += ':' + std::to_string(counts[v]);
    }
    text += '}';
  } else {
    text += "Checked " + std::to_string(scan.RowCount()) + " bookmarks:";
    for (std::size_t v = 0; v < kVerdicts.size(); ++v)
      text += std::string(v ? ", " : " ") + std::to_string(counts[v]) + " " + SummaryName(kVerdicts[v]);
    text += '\n';
  }

  if (s.Args().deleteDead) {
    scan.SelectDead();
    std::size_t ticked = 0, bad = 0;
    for (std::size_t i = 0; i < scan.RowCount(); ++i) {
      ticked += scan.Row(i).ticked ? 1 : 0;
      bad += IsBadLink(scan.Row(i).status) ? 1 : 0;
    }
    std::size_t deleted = 0;
    if (ticked > 0) {
      deleted = scan.Delete();
      s.CheckSaved();
    }
    if (json) {
      text += ",\"deleted\":" + std::to_string(deleted);
    } else {
      text += "Deleted " + std::to_string(deleted) + " bookmarks from " + OneLine(file.string()) +
              " (answered 404 or 410)\n";
      if (bad > ticked) text += "Kept " + std::to_string(bad - ticked) + " other bookmarks with a bad verdict\n";
    }
  }
  if (json) text += "}\n";
}

}  // namespace tessellink
