#include "browser/core/favorite_adder.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "common/errors.h"
#include "interchange/interchange_log.h"
#include "interchange/internet_shortcut.h"
#include "session/bookmark_session.h"
#include "store/date_text.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {

// A folder's XML in the run log, cut so that a big folder does not flood it.
constexpr std::size_t kLoggedXmlBytes = 2000;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t FindIgnoringCase(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < part.size() && AsciiLower(text[i + k]) == AsciiLower(part[k])) ++k;
    if (k == part.size()) return i;
  }
  return std::string_view::npos;
}

std::string XmlText(pugi::xml_node node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  std::string text = out.str();
  if (text.size() > kLoggedXmlBytes) text.resize(kLoggedXmlBytes);
  return text;
}

// Refuses what cannot be read as a shortcut before the document is touched:
// the shortcut reader would take a missing file as an empty one.
void CheckReadable(const fs::path& file) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (!fs::exists(status)) throw AppError("\"" + file.string() + "\" does not exist");
  if (!fs::is_regular_file(status)) throw AppError("\"" + file.string() + "\" is not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw AppError("\"" + file.string() + "\" cannot be read");
}

TXMLFolderType FindFolder(TXMLContainerType parent, std::string_view title) {
  for (pugi::xml_node c = parent.Node().first_child(); c; c = c.next_sibling())
    if (IsFolderNode(c) && TXMLFolderType(c).Title() == title) return TXMLFolderType(c);
  return TXMLFolderType();
}

}  // namespace

std::vector<std::string> FavoriteFolderTitles(std::string_view fileFolder, std::string_view favoritesPath) {
  std::string folder(fileFolder);
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  // The favorites path is taken without its trailing slash, so that what
  // remains of a subfolder starts with one.
  while (favoritesPath.size() > 1 && favoritesPath.back() == '/') favoritesPath.remove_suffix(1);
  if (const std::size_t at = FindIgnoringCase(folder, favoritesPath); at != std::string::npos)
    folder.erase(at, favoritesPath.size());
  std::vector<std::string> titles;
  if (folder.size() <= 1) return titles;
  std::size_t start = folder.front() == '/' ? 1 : 0;
  for (std::size_t slash = folder.find('/', start); slash != std::string::npos; slash = folder.find('/', start)) {
    titles.push_back(folder.substr(start, slash - start));
    start = slash + 1;
  }
  return titles;
}

std::optional<TXMLBookmarkType> AddFavorite(TBookmarkSession& session, const fs::path& favoritesPath,
                                            const fs::path& file, TRunLog* log) {
  try {
    CheckReadable(file);
    const std::vector<std::string> titles =
        FavoriteFolderTitles(file.parent_path().string(), favoritesPath.string());

    // Read into a copy of the folder chain first: the tags come from the
    // titles above the bookmark, and nothing in the document changes yet.
    pugi::xml_document mirror;
    pugi::xml_node chain = mirror.append_child("xbel");
    for (const std::string& title : titles) {
      chain = chain.append_child("folder");
      TXMLFolderType(chain).SetTitle(title);
    }
    const TXMLBookmarkType read(chain.append_child("bookmark"));
    ReadShortcutFile(read, file, log);

    TXMLContainerType current = session.Root();
    for (const std::string& title : titles) {
      LogLine(log, "enter loop");
      if (const TXMLFolderType found = FindFolder(current, title)) {
        current = found;
        continue;
      }
      LogLine(log, "folder does not exists");
      if (current.Node() != session.Root().Node())
        LogFormatted(log, "parent xml is %s", XmlText(current.Node()).c_str());
      // One save for the folders and the bookmark: the bookmark's, below.
      TXMLFolderType made = session.AddFolder(current, title, TSaveWhen::ByCaller);
      made.SetAdded(DateText(NowLocal()));
      LogFormatted(log, "new folder xml is %s", XmlText(made.Node()).c_str());
      current = made;
    }

    return session.AddBookmark(current, [&](TXMLBookmarkType bookmark) {
      for (pugi::xml_attribute a = read.Node().first_attribute(); a; a = a.next_attribute())
        bookmark.Node().append_copy(a);
      for (pugi::xml_node c = read.Node().first_child(); c; c = c.next_sibling()) bookmark.Node().append_copy(c);
    });
  } catch (const std::exception& e) {
    LogFormatted(log, "err:when a ie favorites created:%s", e.what());
    return std::nullopt;
  }
}

}  // namespace tessellink
