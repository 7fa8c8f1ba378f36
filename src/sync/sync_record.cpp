/*
 * Reads and writes the synchronisation record as a FileInfo XML document whose Download and Local
 * elements each hold a version and a size. LoadFileInfo parses it through ReadValue, which reads a
 * missing or blank element as zero and throws FileReadError for any other text that ParseInteger
 * rejects. A record that is certainly absent is created on the spot, with HoldsBookmarks deciding
 * whether the default file already counts as changed. Both that path and MarkLocalChange persist
 * through SaveFileInfo.
 */
#include "sync/sync_record.h"

#include <pugixml.hpp>

#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "common/atomic_file.h"
#include "common/errors.h"
#include "common/file_paths.h"
#include "common/text.h"
#include "settings/xml_file.h"
#include "store/xbel_document.h"

namespace tessellink {
namespace {

[[noreturn]] void Malformed(const std::filesystem::path& file, const std::string& why) {
  throw FileReadError(file.string() + ": " + why);
}

// A missing element or blank text loads as 0, so a record with elements left out or empty still
// loads. Only non-blank text reaches ParseInteger, and the error names it as "parent/name".
int32_t ReadValue(const pugi::xml_node& parent, const char* name, const std::filesystem::path& file) {
  const pugi::xml_node child = parent.child(name);
  if (!child) return 0;
  const std::string text = child.text().as_string();
  // Trim serves only the blank test; the untrimmed text is what ParseInteger gets.
  if (Trim(text).empty()) return 0;
  const std::optional<int32_t> value = ParseInteger(text);
  if (!value) Malformed(file, std::string(parent.name()) + "/" + name + " is not an integer: \"" + text + "\"");
  return *value;
}

void AddValue(pugi::xml_node parent, const char* name, int32_t value) {
  parent.append_child(name).text().set(std::to_string(value).c_str());
}

// A file that cannot be read counts as holding bookmarks: nothing may replace it unasked.
bool HoldsBookmarks(const std::filesystem::path& file) {
  std::error_code ec;
  // Only a confirmed absence returns false. When existence cannot be checked (ec set), it falls
  // through to the load, and a failed load counts as holding bookmarks.
  if (!std::filesystem::exists(file, ec) && !ec) return false;
  try {
    const std::unique_ptr<TXbelDocument> document = TXbelDocument::Load(file);
    // A bookmark element at any depth counts, so a file holding only folders returns false.
    return static_cast<bool>(document->Dom().select_node("//bookmark"));
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace

TXMLFileInfoType LoadFileInfo(const std::filesystem::path& file, const std::filesystem::path& defaultFile) {
  TXMLFileInfoType record;
  record.File = file;
  std::error_code ec;
  // A record is created only when the file is certainly missing. If the check itself fails, it
  // goes on to read the file.
  if (!std::filesystem::exists(file, ec) && !ec) {
    // Example: a default file with one bookmark gives Download.version 0 and Local.version 1, so
    // the local copy reads as changed.
    if (!defaultFile.empty() && HoldsBookmarks(defaultFile)) record.Local.version = 1;
    SaveFileInfo(record);
    return record;
  }
  const std::string bytes = ReadFileBytes(file);
  pugi::xml_document dom;
  const pugi::xml_parse_result parsed = dom.load_buffer(bytes.data(), bytes.size());
  if (!parsed) Malformed(file, std::string("not a well-formed XML file: ") + parsed.description());
  const pugi::xml_node root = dom.document_element();
  // A well-formed XML file with any other root throws rather than loading as zeros.
  if (std::string(root.name()) != "FileInfo") Malformed(file, "the root element is not FileInfo");
  record.Download.version = ReadValue(root.child("Download"), "version", file);
  record.Download.size = ReadValue(root.child("Download"), "size", file);
  record.Local.version = ReadValue(root.child("Local"), "version", file);
  record.Local.size = ReadValue(root.child("Local"), "size", file);
  return record;
}

void SaveFileInfo(const TXMLFileInfoType& record) {
  pugi::xml_document dom;
  pugi::xml_node root = dom.append_child("FileInfo");
  pugi::xml_node download = root.append_child("Download");
  AddValue(download, "version", record.Download.version);
  AddValue(download, "size", record.Download.size);
  pugi::xml_node local = root.append_child("Local");
  AddValue(local, "version", record.Local.version);
  AddValue(local, "size", record.Local.size);
  SaveXmlFile(root, record.File);
}

bool MarkLocalChange(TXMLFileInfoType& record, const std::filesystem::path& openFile,
                     const std::filesystem::path& defaultFile) {
  // Returns false without touching or saving the record when nothing is open or the open file is
  // another file.
  if (openFile.empty() || !SameFilePath(openFile, defaultFile)) return false;
  // A record at the top of the range stays there rather than wrapping to a negative version.
  const int32_t download = record.Download.version;
  const int32_t before = record.Local.version;
  // Example: Download.version 7 gives Local.version 8, whatever Local held before.
  record.Local.version = download == std::numeric_limits<int32_t>::max() ? download : download + 1;
  try {
    SaveFileInfo(record);
  } catch (...) {
    record.Local.version = before;  // memory and file keep telling the same story
    throw;
  }
  return true;
}

}  // namespace tessellink
