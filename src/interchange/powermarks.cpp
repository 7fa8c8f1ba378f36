/*
 * Imports a Powermarks bookmark export into the builder's document. ImportPowermarks first scans
 * the whole text for a Powermarks comment marker and refuses a file without one. It then runs a
 * second HTML parse whose tag and text callbacks feed TPowermarksImport. That class keeps a stack
 * of list nodes and a few flags: an anchor creates a bookmark under the outermost list, the
 * comments after it arm flags, and the next text run fills whichever field a flag is waiting for.
 * An error in one tag or text run is logged and parsing goes on.
 */
#include "interchange/powermarks.h"

#include <pugixml.hpp>

#include "common/comma_text.h"
#include "common/errors.h"
#include "common/text.h"
#include "interchange/html_tokenizer.h"
#include "interchange/interchange_dates.h"
#include "interchange/interchange_log.h"

namespace tessellink {
namespace {

// The "$" prefix makes ParseInteger read the text as the hexadecimal form the metadata record
// uses. Text it rejects becomes an AppError; when raised inside Tag it is caught and logged
// together with the tag.
uint32_t HexNumber(std::string_view hex) {
  const auto value = ParseInteger("$" + std::string(hex));
  if (!value) throw AppError("'" + RepairUtf8(hex) + "' is not a valid integer value");
  // A count, never negative: the top bit is part of the number.
  return static_cast<uint32_t>(*value);
}

// Text that is not valid UTF-8 is repaired before HtmlTextToPlain sees it. The result then passes
// through ImportedText under the label `what`.
std::string PlainText(std::string_view run, const char* what) {
  return ImportedText(HtmlTextToPlain(IsValidUtf8(run) ? std::string(run) : RepairUtf8(run)), what);
}

// Receives parser events in document order. The bookmark made by the latest anchor stays in
// current_, so the comments and text runs that follow it can fill its fields.
class TPowermarksImport {
 public:
  // The stack starts with the root node, so the first <DL> can recognise itself as the outer list.
  explicit TPowermarksImport(TXbelBuilder& builder) : builder_(builder) { stack_.push_back(builder.Root().Node()); }

  void Tag(std::string_view tag) {
    try {
      const std::string_view name = TagNameOf(tag);
      if (SameText(name, "DL")) {
        // The outer list holds the entries; lists inside it hold nothing we take.
        const bool onlyRoot = stack_.size() == 1 && stack_.front() == builder_.Root().Node();
        // For <DL><DL><A href="http...">, the stack becomes root, root, empty node, and the anchor
        // is then refused with "no list for the entry".
        stack_.push_back(onlyRoot ? builder_.Root().Node() : pugi::xml_node());
      }
      // Closing pops whatever the matching opening pushed. A stray close with nothing left on the
      // stack is logged, not fatal.
      if (SameText(tag, "</DL>")) {
        if (stack_.empty()) throw AppError("no open list to close");
        stack_.pop_back();
      }
      if (SameText(name, "A")) ReadAnchor(tag);
      // A comment is recognised by "!-" anywhere in the tag name; ReadComment then compares the
      // whole tag text.
      if (name.find("!-") != std::string_view::npos) ReadComment(tag);
    } catch (const AppError& e) {
      LogFormatted(builder_.RunLog, "import powermarks: geth error:%s %s", e.what(), RepairUtf8(tag).c_str());
    }
  }

  void Text(std::string_view run) {
    try {
      // Each flag is consumed by the first text run after it was set. One run fills several fields
      // if several flags are waiting.
      if (titleExpected_) {
        titleExpected_ = false;
        std::string title = PlainText(run, "title");
        // A title that comes out empty as plain text falls back to the raw run, passed through
        // ImportedText alone.
        if (title.empty()) title = ImportedText(run, "title");
        current_.SetTitle(title);
      }
      if (descExpected_) {
        descExpected_ = false;
        current_.SetDesc(PlainText(run, "description"));
      }
      // Unlike the other flags, this one is cleared only once a bookmark exists, because
      // ReadComment arms it without checking openForMetadata_.
      if (keywordsExpected_ && current_) {
        keywordsExpected_ = false;
        TXbelBuilder::SetMetadata(current_, TagsOwnerUri, PlainText(run, "keywords"));
      }
    } catch (const AppError& e) {
      LogFormatted(builder_.RunLog, "import powermarks: gettext error:%s %s", e.what(), RepairUtf8(run).c_str());
    }
  }

 private:
  void ReadAnchor(std::string_view tag) {
    // Advances the progress in its destructor, so the count moves whether the method returns
    // early, throws or succeeds.
    struct AdvanceProgress {
      IProgress* progress;
      ~AdvanceProgress() {
        if (progress) progress->Advance(1);
      }
    } advance{builder_.Progress};
    const std::string_view href = AttributeValue(AttributeChunk(tag, "HREF"));
    if (href.size() < 4 || !SameAsciiText(href.substr(0, 4), "http")) return;
    const std::string address = ImportedText(href, "address");
    // An http anchor inside a nested list ends here as a logged error.
    if (stack_.empty() || !stack_.back()) throw AppError("no list for the entry");
    current_ = TXbelBuilder::AppendBookmark(TXMLContainerType(stack_.back()));
    current_.SetHref(address);
    // Every following marker applies to this new bookmark until its metadata comment is read.
    titleExpected_ = true;
    openForMetadata_ = true;
  }

  void ReadComment(std::string_view tag) {
    // desc is accepted only between an anchor and its metadata record; keywords is armed at any
    // time.
    if (tag == "<!--desc-->" && openForMetadata_) descExpected_ = true;
    if (tag == "<!--keywords-->") keywordsExpected_ = true;
    // Any comment containing "mdata" counts here, a looser test than the "<!--mdata=" prefix that
    // HasPowermarksComments looks for.
    if (tag.find("mdata") != std::string_view::npos && openForMetadata_) {
      const std::vector<std::string> entries = SplitMetadata(tag);
      // Missing entries read as empty views instead of indexing past the end of the vector.
      auto entry = [&](std::size_t i) {
        return i < entries.size() ? std::string_view(entries[i]) : std::string_view();
      };
      // Entries 1 and 5 are always converted; entries 2 and 10 only when they are present.
      current_.SetAdded(UnixSecondsToDateText(HexSecondsToDate(entry(1))));
      if (!entry(2).empty()) current_.SetVisited(UnixSecondsToDateText(HexSecondsToDate(entry(2))));
      current_.SetModified(UnixSecondsToDateText(HexSecondsToDate(entry(5))));
      if (!entry(10).empty())
        TXbelBuilder::SetMetadata(current_, VisitCountOwner, std::to_string(HexNumber(entry(10))));
      // A second metadata comment before the next anchor is ignored.
      openForMetadata_ = false;
    }
  }

  TXbelBuilder& builder_;
  std::vector<pugi::xml_node> stack_;  // an empty node: a nested list, which holds no entries
  TXMLBookmarkType current_;
  bool titleExpected_ = false;
  bool descExpected_ = false;
  bool keywordsExpected_ = false;
  // True from an anchor until its metadata record has been read.
  bool openForMetadata_ = false;
};

// Powermarks follows every entry with comments of its own. A file without any
// is another kind of HTML, or no HTML at all: read as Powermarks it would give
// nothing, or a flat list that lost its folders.
bool HasPowermarksComments(const std::string& text) {
  bool found = false;
  TjsFastHTMLParser scan(text);
  scan.OnTag = [&found](std::string_view tag) {
    // Once one marker is found, the rest of the scan does nothing.
    if (found || TagNameOf(tag).find("!-") == std::string_view::npos) return;
    found = tag == "<!--desc-->" || tag == "<!--keywords-->" || tag.starts_with("<!--mdata=");
  };
  scan.Parse();
  return found;
}

}  // namespace

// Brackets only group: "[" is dropped and "]" becomes a comma. So "<!--mdata=[a,b][c]-->" turns
// into "a,b,c," and entry 2 is c.
std::vector<std::string> SplitMetadata(std::string_view comment) {
  std::string text = ReplaceAll(comment, "<!--mdata=", "");
  text = ReplaceAll(text, "[", "");
  text = ReplaceAll(text, "]", ",");
  text = ReplaceAll(text, "-->", "");
  return SplitCommaText(text);
}

// The 32-bit value widens without a sign, so "FFFFFFFF" gives 4294967295, never a negative time.
int64_t HexSecondsToDate(std::string_view hex) { return HexNumber(hex); }

void ImportPowermarks(TXbelBuilder& builder, const std::filesystem::path& file) {
  std::string text = ReadHtmlText(file);
  // The check parses the text on its own, so nothing in the builder has changed when it throws.
  if (!HasPowermarksComments(text)) {
    throw FileReadError("\"" + RepairUtf8(file.string()) +
                        "\" is not a Powermarks export: it has no <!--desc-->, <!--keywords--> or <!--mdata=...--> "
                        "comment; nothing imported");
  }
  // The text moves into the second parser, the only one whose events reach the builder.
  TjsFastHTMLParser parser(std::move(text));
  TPowermarksImport import(builder);
  parser.OnTag = [&](std::string_view tag) { import.Tag(tag); };
  parser.OnText = [&](std::string_view run) { import.Text(run); };
  parser.Parse();
}

}  // namespace tessellink
