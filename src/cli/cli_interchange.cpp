/*
 * Carries out the import, export and export-template commands. The format names map to import and
 * export kinds through small tables, matched without regard to letter case.
 * CheckInterchangeOperands runs the same lookup on its own, so a bad format name is a usage error.
 * Import and export run with a progress line from ProgressFor and a SkippedEntries collector. The
 * collector passes the run log to the interchange code and prints the warnings once the progress
 * object is gone. The results are printed as text or as JSON.
 */
#include "cli/cli_interchange.h"

#include <cstdlib>
#include <memory>
#include <ostream>
#include <system_error>

#include "app/run_log.h"
#include "cli/cli_progress.h"
#include "cli/cli_text.h"
#include "common/comma_text.h"
#include "common/errors.h"
#include "common/text.h"
#include "interchange/export_formatter.h"
#include "interchange/import_flows.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {

// The kind is an int so that one table type serves both the import and the export enumerations.
struct FormatName {
  const char* name;
  int kind;
};

constexpr FormatName kImportFormats[] = {
    {"ie", static_cast<int>(ImportSource::InternetExplorer)}, {"html", static_cast<int>(ImportSource::BookmarkHtml)},
    {"places", static_cast<int>(ImportSource::Places)},      {"opera", static_cast<int>(ImportSource::Opera)},
    {"powermarks", static_cast<int>(ImportSource::Powermarks)}, {"xbel", static_cast<int>(ImportSource::XbelFile)},
    {"chromium", static_cast<int>(ImportSource::Chromium)},
};
constexpr FormatName kExportFormats[] = {
    {"ie", static_cast<int>(ExportTarget::InternetExplorer)},
    {"html", static_cast<int>(ExportTarget::Firefox)},
    {"opera", static_cast<int>(ExportTarget::Opera)},
};

// The list of known names is built up while searching and is used only when nothing matches.
// "HTML" finds "html", while an unknown export name fails with a message that lists ie, html and
// opera.
template <std::size_t N>
int FindFormat(const FormatName (&table)[N], std::string_view name, std::string_view what) {
  std::string known;
  for (const FormatName& f : table) {
    if (SameText(name, f.name)) return f.kind;
    known += known.empty() ? "" : ", ";
    known += f.name;
  }
  throw UsageError("unknown " + std::string(what) + " format " + Quoted(name) + " (use " + known + ")");
}

// When HOME is not set, this gives an empty path.
fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  return home ? fs::path(home) : fs::path();
}

// Entries an importer skipped go to the program's log, as in the main window,
// and to standard error, where a command-line user looks.
class SkippedEntries {
 public:
  // Each message the run log reports is kept on one line with "warning: " in front, and Count is
  // the number kept.
  explicit SkippedEntries(Session& s) : log_(s.DataFolder()) {
    log_.OnMessage = [this](std::string_view message) { messages_.push_back("warning: " + OneLine(message) + "\n"); };
  }
  TRunLog* Log() { return &log_; }
  std::size_t Count() const { return messages_.size(); }
  // After the progress line is finished, so the two do not mix.
  void Report(Session& s) const {
    for (const std::string& m : messages_) s.Err() << m;
  }

 private:
  TRunLog log_;
  std::vector<std::string> messages_;
};

TInterchangeContext ContextFor(Session& s, IProgress* progress, TRunLog* log) {
  TInterchangeContext context;
  context.dataFolder = s.DataFolder();
  context.home = HomeFolder();
  context.progress = progress;
  context.log = log;
  return context;
}

}  // namespace

// The result is discarded: only the throw on an unknown name matters here.
void CheckInterchangeOperands(std::string_view command, const Invocation& inv) {
  if (command == "import") FindFormat(kImportFormats, inv.operands[0], "import");
  if (command == "export") FindFormat(kExportFormats, inv.operands[0], "export");
}

// The target is the bookmark file (TARGET, --file or the default file); a new
// one is written only once something was imported into it.
void RunImport(Session& s, std::string& text) {
  const auto kind = static_cast<ImportSource>(FindFormat(kImportFormats, s.Args().operands[0], "import"));
  const fs::path source = s.Args().operands[1];
  const fs::path targetFile = s.BookmarkFile(Session::TUse::Change);

  TBookmarkSession& target = s.Bookmarks(Session::TUse::Change);
  std::error_code ec;
  // An error from exists is treated as a missing file, so a new document is started.
  if (fs::exists(targetFile, ec))
    target.Open(targetFile);
  else
    target.StartNew(targetFile);

  SkippedEntries skipped(s);
  TImportCounts counts;
  {
    // The inner block ends the progress object before the skipped entries are printed.
    const auto progress = ProgressFor(s, "Importing");
    counts = target.Import(kind, source, ContextFor(s, progress.get(), skipped.Log()));
  }
  skipped.Report(s);
  s.CheckSaved();

  if (s.Args().json) {
    text += "{\"folders\":" + std::to_string(counts.folders) + ",\"bookmarks\":" + std::to_string(counts.bookmarks) +
            ",\"skipped\":" + std::to_string(skipped.Count()) + "}\n";
  } else {
    text += "Added " + std::to_string(counts.folders) + " folders and " + std::to_string(counts.bookmarks) +
            " bookmarks to " + OneLine(targetFile.string()) + "\n";
  }
}

void RunExport(Session& s, std::string& text) {
  const auto kind = static_cast<ExportTarget>(FindFormat(kExportFormats, s.Args().operands[0], "export"));
  const fs::path destination = s.Args().operands[1];

  TBookmarkSession& source = s.Document();
  SkippedEntries skipped(s);
  {
    const auto progress = ProgressFor(s, "Exporting");
    ExportDocument(source.Builder(), kind, destination, ContextFor(s, progress.get(), skipped.Log()));
  }
  skipped.Report(s);
  // The count is of every bookmark in the source document, not of what the exporter wrote.
  const TBmkRecList& records = source.Records();
  if (s.Args().json)
    text += "{\"bookmarks\":" + std::to_string(records.size()) + ",\"skipped\":" + std::to_string(skipped.Count()) + "}\n";
  else
    text += "Exported " + std::to_string(records.size()) + " bookmarks to " + OneLine(destination.string()) + "\n";
}

void RunExportTemplate(Session& s, std::string& text) {
  const std::string style = s.Args().operands[0];
  const fs::path output = s.Args().operands[1];

  TExportFormatter formatter(s.DataFolder());
  bool known = false;
  // The style name is matched without regard to case and then loaded in lower case. The fields
  // come from --fields when it is given, otherwise from the formatter's checked fields.
  for (const std::string& name : formatter.Styles()) known = known || SameText(name, style);
  if (!known) {
    throw AppError("no style " + Quoted(style) + " in " + OneLine((s.DataFolder() / "export.ini").string()) +
                   " (styles: " + OneLine(JoinCommaText(formatter.Styles())) + ")");
  }
  formatter.LoadStyle(LowerCase(style));
  formatter.SetFields(s.Args().fieldsText ? *s.Args().fieldsText : JoinCommaText(formatter.Checked()));

  const TBmkRecList& records = s.Document().Records();
  WriteExport(output, formatter.FormatAll(records));
  if (s.Args().json)
    text += "{\"bookmarks\":" + std::to_string(records.size()) + "}\n";
  else
    text += "Exported " + std::to_string(records.size()) + " bookmarks to " + OneLine(output.string()) + "\n";
}

}  // namespace tessellink
