#include "interchange/bookmark_html.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/atomic_file.h"
#include "common/comma_text.h"
#include "common/errors.h"
#include "common/text.h"
#include "interchange/folder_tags.h"
#include "interchange/html_tokenizer.h"
#include "interchange/interchange_dates.h"
#include "interchange/interchange_log.h"

namespace tessellink {
namespace {

// StrToInt rules first; a plain decimal beyond 32 bits is still a moment
// (files written after 2038 carry such values).
int64_t SecondsOf(std::string_view value) {
  if (const auto small = ParseInteger(value)) return *small;
  std::string_view digits = value;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  int64_t seconds = 0;
  bool ok = !digits.empty() && digits.size() <= 18;
  for (std::size_t i = 0; ok && i < digits.size(); ++i) {
    ok = digits[i] >= '0' && digits[i] <= '9';
    seconds = seconds * 10 + (digits[i] - '0');
  }
  if (!ok) throw AppError("'" + RepairUtf8(value) + "' is not a valid integer value");
  return negative ? -seconds : seconds;
}

// A title as the importer takes it: markup and line breaks dropped, blanks
// collapsed and trimmed, and every character reference decoded in one pass (so
// "&amp;lt;" stays "&lt;" and a "%3D" stays as it is).
std::string TitleText(std::string_view raw, const char* what) {
  const std::string repaired = IsValidUtf8(raw) ? std::string(raw) : RepairUtf8(raw);
  return ImportedText(Trim(DecodeCharacterReferences(HtmlTextStripped(repaired))), what);
}

// A description keeps its line breaks, raw or as references (as LF, the form a
// saved document reads back); each line is plain text without the blanks that
// indent it.
std::string DescriptionText(std::string_view raw) {
  const std::string repaired = IsValidUtf8(raw) ? std::string(raw) : RepairUtf8(raw);
  std::string desc;
  bool first = true;
  for (const std::string& line : SplitLines(repaired)) {
    const std::string decoded = DecodeCharacterReferences(HtmlTextStripped(line));
    for (const std::string& part : SplitLines(decoded)) {
      if (!first) desc.push_back('\n');
      first = false;
      desc += Trim(part);
    }
    if (decoded.empty()) {
      if (!first) desc.push_back('\n');
      first = false;
    }
  }
  return ImportedText(Trim(desc), "description");
}

bool IsTagNamed(std::string_view tagName, std::string_view name) {
  if (tagName.ends_with('/')) tagName.remove_suffix(1);  // "<BR/>"
  return SameAsciiText(tagName, name);
}

bool EndsEntry(std::string_view tagName) {
  for (std::string_view name : {"DD", "DT", "DL", "/DL", "H3", "HR"})
    if (IsTagNamed(tagName, name)) return true;
  return false;
}

// The tags that end the text of a title or description; any other tag inside
// one is markup and dropped, as browsers show it.
bool EndsElementText(std::string_view tagName) {
  for (std::string_view name : {"A", "/A", "DD", "/DD", "DT", "DL", "/DL", "H3", "/H3", "HR"})
    if (IsTagNamed(tagName, name)) return true;
  return false;
}

std::string AttributeText(std::string_view raw, const char* what) {
  return ImportedText(DecodeCharacterReferences(raw), what);
}

// Each tag of a TAGS attribute (comma-separated), as a word of a tag text:
// "two words" becomes "two_words", as a Firefox tag does through places.sqlite.
template <class F>
void ForEachListedTag(std::string_view attribute, F&& tag) {
  std::size_t pos = 0;
  while (pos <= attribute.size()) {
    const std::size_t end = std::min(attribute.find(',', pos), attribute.size());
    const std::string item = ForeignTagWord(attribute.substr(pos, end - pos));
    if (!item.empty()) tag(item);
    pos = end + 1;
  }
}

bool HasListedTags(std::string_view attribute) {
  bool any = false;
  ForEachListedTag(attribute, [&](const std::string&) { any = true; });
  return any;
}

// Keywords that only repeat the anchor's tag list are that list again: our
// export writes the tags to both, and Firefox exports the copy back as a
// keyword in lower case. Read as keywords they would split a tag with blanks
// into words beside the tag itself, and take the tags' letter case.
bool KeywordsRepeatListedTags(std::string_view keywords, std::string_view attribute) {
  std::unordered_set<std::string> listed;  // upper-case forms
  ForEachListedTag(attribute, [&](const std::string& tag) { listed.insert(UpperCase(tag)); });
  bool repeats = true;
  ForEachCommaItem(keywords, [&](std::string_view word) {
    const std::string tag = ForeignTagWord(word);
    if (!tag.empty() && !listed.contains(UpperCase(tag))) repeats = false;
  });
  return repeats;
}

// Tags from a TAGS attribute join the tags value in the form it already has
// (one per line after keywords, blank-separated otherwise), skipping any it
// already holds, letter case ignored.
void MergeListedTags(std::string& tags, std::string_view attribute) {
  const bool asLines = tags.ends_with("\r\n");
  std::unordered_set<std::string> known;  // upper-case forms
  ForEachCommaItem(tags, [&](std::string_view item) {
    if (!item.empty()) known.insert(UpperCase(item));
  });
  ForEachListedTag(attribute, [&](const std::string& tag) {
    if (!known.insert(UpperCase(tag)).second) return;
    if (asLines)
      tags.append(tag).append("\r\n");
    else
      tags.append(" ").append(tag);
  });
}

// The raw text of one element: its text runs with the tags between them
// dropped. Most elements are one run, kept as a view into the parsed text.
class TElementText {
 public:
  void Clear() {
    first_ = {};
    joined_.clear();
    parts_ = 0;
    afterBreak_ = false;
  }
  void Add(std::string_view run) {
    if (afterBreak_) {
      // "<BR>" and the line break that follows it in the file are one break.
      afterBreak_ = false;
      std::size_t i = 0;
      while (i < run.size() && (run[i] == ' ' || run[i] == '\t')) ++i;
      if (run.substr(i).starts_with("\r\n")) run.remove_prefix(i + 2);
    }
    Append(run);
  }
  void AddBreak(std::string_view text) {
    Append(text);
    afterBreak_ = true;
  }
  std::string_view View() const { return parts_ <= 1 ? first_ : std::string_view(joined_); }

 private:
  void Append(std::string_view part) {
    if (part.empty()) return;
    if (parts_ == 0) {
      first_ = part;
    } else {
      if (parts_ == 1) joined_.assign(first_);
      joined_.append(part);
    }
    ++parts_;
  }

  std::string_view first_;
  std::string joined_;
  int parts_ = 0;
  bool afterBreak_ = false;
};

class THtmlImport {
 public:
  explicit THtmlImport(TXbelBuilder& builder) : builder_(builder) { stack_.push_back(builder.Root()); }

  void Tag(std::string_view tag) {
    const std::string_view name = TagNameOf(tag);
    if (collecting_ != Collecting::Nothing) {
      if (!EndsElementText(name)) {
        if (IsTagNamed(name, "BR")) text_.AddBreak(collecting_ == Collecting::Description ? "\n" : " ");
        return;
      }
      Finish();
    }
    try {
      // A description is the text of a DD that follows the anchor within its entry.
      const bool description = descAllowed_ && IsTagNamed(name, "DD");
      if (EndsEntry(name)) descAllowed_ = false;
      if (description) Collect(Collecting::Description);

      if (IsTagNamed(name, "H3")) OpenFolder();
      if (SameAsciiText(tag, "</DL>")) {
        if (stack_.empty()) throw AppError("no open folder to close");
        stack_.pop_back();
      }
      if (IsTagNamed(name, "A")) ReadAnchor(tag);
    } catch (const AppError& e) {
      LogFormatted(builder_.RunLog, "import geth error:%s %s", e.what(), RepairUtf8(tag).c_str());
    }
  }

  void Text(std::string_view run) {
    if (collecting_ != Collecting::Nothing) text_.Add(run);
  }

  // The element whose text was being gathered ends here.
  void Finish() {
    const Collecting what = collecting_;
    collecting_ = Collecting::Nothing;
    const std::string_view raw = text_.View();
    try {
      switch (what) {
        case Collecting::Nothing: break;
        case Collecting::FolderTitle:
          Top().SetTitle(TitleText(raw, "folder title"));
          folderTagsOf_ = pugi::xml_node();  // folder-name tags may read it now
          break;
        case Collecting::BookmarkTitle:
          if (builder_.Progress) builder_.Progress->Advance(1);
          current_.SetTitle(TitleText(raw, "title"));
          break;
        case Collecting::Description:
          if (const std::string desc = DescriptionText(raw); !desc.empty()) current_.SetDesc(desc);
          break;
      }
    } catch (const AppError& e) {
      LogFormatted(builder_.RunLog, "import gettext error:%s %s", e.what(), RepairUtf8(raw).c_str());
    }
    text_.Clear();
  }

 private:
  enum class Collecting { Nothing, FolderTitle, BookmarkTitle, Description };

  void Collect(Collecting what) {
    collecting_ = what;
    text_.Clear();
  }

  TXMLContainerType Top() const {
    if (stack_.empty()) throw AppError("no open folder");
    return stack_.back();
  }

  void OpenFolder() {
    const TXMLContainerType parent = Top();
    if (stack_.size() > kMaxHtmlFolderDepth) {
      // Its "</DL>" still has to find something to close.
      stack_.push_back(parent);
      throw AppError("folders nested too deeply; the contents stay in the folder above");
    }
    stack_.push_back(TXbelBuilder::AppendFolder(parent));
    Collect(Collecting::FolderTitle);
  }

  // The first anchor with a tag list shows that the file's program keeps tags:
  // the folder-name tags given so far are taken back, and no more are made.
  void FileHasTags() {
    fileHasTags_ = true;
    for (const pugi::xml_node node : folderTagged_) TXbelBuilder::SetMetadata(TXMLBookmarkType(node), TagsOwnerUri, "");
    folderTagged_.clear();
    folderTagged_.shrink_to_fit();
  }

  void ReadAnchor(std::string_view tag) {
    const std::string_view hrefChunk = AttributeChunk(tag, "HREF");
    const std::string_view addedChunk = AttributeChunk(tag, "ADD_DATE");
    const std::string_view modifiedChunk = AttributeChunk(tag, "LAST_MODIFIED");
    const std::string_view shortcut = AttributeValue(AttributeChunk(tag, "SHORTCUTURL"));
    if (Trim(hrefChunk).empty()) return;
    // Everything that can refuse the entry is read before it is added.
    const std::string href = AttributeText(AttributeValue(hrefChunk), "address");
    std::string keywords = AttributeText(shortcut, "keywords");
    const std::string tagList = AttributeText(AttributeValueByName(tag, "TAGS"), "tags");
    const TXMLContainerType parent = Top();

    TXMLBookmarkType bookmark = TXbelBuilder::AppendBookmark(parent);
    current_ = bookmark;
    // A date that is not a whole number costs the date only, not the entry.
    std::string dateError;
    auto day = [&](std::string_view chunk) -> std::string {
      if (chunk.empty()) return {};
      try {
        return UnixSecondsToDayText(SecondsOf(AttributeValue(chunk)));
      } catch (const AppError& e) {
        if (dateError.empty()) dateError = e.what();
        return {};
      }
    };
    if (std::string added = day(addedChunk); !added.empty()) bookmark.SetAdded(added);
    if (std::string modified = day(modifiedChunk); !modified.empty()) bookmark.SetModified(modified);

    // Keywords, then the file's own tag list; folder names only stand in for
    // tags in files that carry none.
    const bool listed = HasListedTags(tagList);
    if (listed && !fileHasTags_) FileHasTags();
    if (listed && KeywordsRepeatListedTags(keywords, tagList)) keywords.clear();
    std::string tags;
    if (!keywords.empty()) {
      tags = KeywordsToTags(keywords);
    } else if (!fileHasTags_) {
      // Every bookmark of a folder gets the same folder-name tags: work them
      // out once per folder.
      if (folderTagsOf_ != parent.Node()) {
        folderTagsOf_ = parent.Node();
        folderTags_ = FolderNameTags(bookmark);
      }
      tags = folderTags_;
      if (!tags.empty()) folderTagged_.push_back(bookmark.Node());
    }
    if (listed) MergeListedTags(tags, tagList);
    TXbelBuilder::SetMetadata(bookmark, TagsOwnerUri, tags);
    bookmark.SetHref(href);
    Collect(Collecting::BookmarkTitle);
    descAllowed_ = true;
    if (!dateError.empty())
      LogFormatted(builder_.RunLog, "import geth error:%s %s", dateError.c_str(), RepairUtf8(tag).c_str());
  }

  TXbelBuilder& builder_;
  std::vector<TXMLContainerType> stack_;
  TXMLBookmarkType current_;
  pugi::xml_node folderTagsOf_;
  std::string folderTags_;
  bool fileHasTags_ = false;
  std::vector<pugi::xml_node> folderTagged_;  // bookmarks given folder-name tags
  Collecting collecting_ = Collecting::Nothing;
  TElementText text_;
  bool descAllowed_ = false;  // still inside the entry of the current bookmark's anchor
};

std::string SecondsAttribute(const char* name, std::string_view dateText) {
  if (dateText.empty()) return {};
  const auto seconds = DateTextToSeconds(dateText);
  if (!seconds) return {};  // no day in the text: the attribute is left out
  return std::string(" ") + name + "=\"" + std::to_string(*seconds) + "\"";
}

// An exported title stays on its line: Chromium drops an anchor whose text
// holds a line break.
std::string EscapedTitle(std::string_view title) {
  if (title.find_first_of("\r\n") == std::string_view::npos) return EscapeHtmlText(title);
  std::string line;
  line.reserve(title.size());
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (title[i] == '\r' && i + 1 < title.size() && title[i + 1] == '\n') continue;
    line.push_back(title[i] == '\r' || title[i] == '\n' ? ' ' : title[i]);
  }
  return EscapeHtmlText(line);
}

// A description on the one line of its DD, its line breaks as "&#10;": the
// character stays a line break in the DD's text, where "<BR>" would split it
// into separate texts, and buku, which reads descriptions, keeps only the
// first of those.
void AppendDescription(std::string& out, std::string_view desc) {
  out += "<DD>";
  for (std::size_t i = 0; i < desc.size(); ++i) {
    switch (const char c = desc[i]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r':
        if (i + 1 < desc.size() && desc[i + 1] == '\n') ++i;
        out += "&#10;";
        break;
      case '\n': out += "&#10;"; break;
      default: out.push_back(c);
    }
  }
  out += "\r\n";
}

// A value inside double quotes, escaped as EscapeHtmlAttribute does it.
void AppendAttributeText(std::string& out, std::string_view text) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '&' && c != '"' && c != '<' && c != '>' && c != '\r' && c != '\n') continue;
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      default: out += "&#10;"; break;
    }
  }
  out.append(text.substr(plain));
}

// The tags as browsers and other tools read them: comma-separated.
void AppendTagsAttribute(std::string& out, std::string_view tags) {
  const std::size_t start = out.size();
  out += " TAGS=\"";
  bool any = false;
  ForEachCommaItem(tags, [&](std::string_view tag) {
    if (tag.empty()) return;
    if (any) out.push_back(',');
    any = true;
    AppendAttributeText(out, tag);
  });
  if (any)
    out.push_back('"');
  else
    out.resize(start);
}

bool IsNetscapeDocumentType(std::string_view tag) {
  static constexpr std::string_view kOpen = "<!DOCTYPE";
  if (tag.size() < kOpen.size() || !SameAsciiText(tag.substr(0, kOpen.size()), kOpen)) return false;
  return AsciiUpperCase(tag).find("NETSCAPE-BOOKMARK-FILE-1") != std::string::npos;
}

}  // namespace

bool LooksLikeBookmarkHtml(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  if (start >= text.size() || text[start] != '<') return false;
  bool list = false, entry = false;
  return FindTag(text.substr(start), [&](std::string_view tag) {
    const std::string_view name = TagNameOf(tag);
    if (name.starts_with('!')) return IsNetscapeDocumentType(tag);
    list = list || SameAsciiText(name, "DL") || SameAsciiText(name, "DT");
    entry = entry || SameAsciiText(name, "H3") ||
            (SameAsciiText(name, "A") && !Trim(AttributeChunk(tag, "HREF")).empty());
    return list && entry;
  });
}

bool IsBookmarkHtmlFile(const std::filesystem::path& file) { return LooksLikeBookmarkHtml(ReadFileBytes(file)); }

void ImportBookmarkHtml(TXbelBuilder& builder, const std::filesystem::path& file) {
  std::string text = ReadHtmlText(file);
  if (!LooksLikeBookmarkHtml(text))
    throw NotBookmarkHtmlError("\"" + file.string() +
                               "\" is not a bookmark HTML file: it has neither the document type "
                               "NETSCAPE-Bookmark-file-1 nor a list of bookmarks");
  TjsFastHTMLParser parser(std::move(text));
  THtmlImport import(builder);
  parser.OnTag = [&](std::string_view tag) { import.Tag(tag); };
  parser.OnText = [&](std::string_view run) { import.Text(run); };
  parser.Parse();
  import.Finish();
}

void ExportBookmarkHtml(TXbelBuilder& builder, const std::filesystem::path& file,
                        const std::filesystem::path& dataFolder) {
  std::string out = ReadHtmlText(dataFolder / "firefoxheader.txt");

  struct RestoreHandlers {
    TXbelBuilder& b;
    ~RestoreHandlers() {
      b.OnBookmark = nullptr;
      b.OnFolderEntered = nullptr;
      b.OnFolderLeft = nullptr;
    }
  } restore{builder};

  builder.OnFolderEntered = [&](TXMLFolderType folder, void*&) {
    try {
      std::string lines = "<DT><H3" + SecondsAttribute("ADD_DATE", folder.Added()) + ">" +
                          EscapedTitle(folder.Title()) + "</H3>\r\n<DL>\r\n<P>\r\n";
      out += lines;
    } catch (const AppError&) {
      LogLine(builder.RunLog, "Error when export to Firefox:ConvertFoldertoHTML");
    }
  };
  builder.OnBookmark = [&](TXMLBookmarkType bookmark, void*&) {
    // Values inside double quotes are escaped: an address with "&" or a quote
    // would otherwise end the attribute or read back as a reference.
    out += "<DT><A HREF=\"";
    AppendAttributeText(out, bookmark.Href());
    out += '"';
    try {
      out += SecondsAttribute("ADD_DATE", bookmark.Added());
      out += SecondsAttribute("LAST_MODIFIED", bookmark.Modified());
      if (const std::string_view tags = TXbelBuilder::GetMetadata(bookmark, TagsOwnerUri); !tags.empty()) {
        out += " SHORTCUTURL=\"";
        AppendAttributeText(out, tags);
        out += '"';
        AppendTagsAttribute(out, tags);
      }
    } catch (const AppError&) {
      LogFormatted(builder.RunLog, "export to html error:%s", std::string(bookmark.Modified()).c_str());
    }
    out += '>';
    out += EscapedTitle(bookmark.Title());
    out += "</A>\r\n";
    if (const std::string_view desc = bookmark.Desc(); !desc.empty()) AppendDescription(out, desc);
    if (builder.Progress) builder.Progress->Advance(1);
  };
  builder.OnFolderLeft = [&](TXMLFolderType, void*&) { out += "</DL>\r\n"; };

  void* context = nullptr;
  builder.Walk(builder.Root(), context);
  out += "</DL></P>\r\n";
  WriteFileAtomically(file, out);
}

int CountAnchors(const std::filesystem::path& file) {
  TjsFastHTMLParser parser(ReadHtmlText(file));
  int count = 0;
  parser.OnTag = [&](std::string_view tag) {
    if (SameText(TagNameOf(tag), "A")) ++count;
  };
  parser.Parse();
  return count;
}

}  // namespace tessellink
