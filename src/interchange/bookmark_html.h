#pragma once
// Netscape/Firefox bookmark HTML: folders are H3 headings followed by nested
// DL lists, bookmarks are A anchors. The import fills a builder's working
// document; the export writes one.

#include <filesystem>
#include <string_view>

#include "common/errors.h"
#include "store/xbel_builder.h"

namespace tessellink {

// Folders nested deeper than this keep their contents in the deepest allowed
// folder, so that the document still saves to a file that loads again.
inline constexpr std::size_t kMaxHtmlFolderDepth = 256;

// A file given as bookmark HTML that is something else (a browser's JSON, plain
// text, a binary); nothing was changed.
class NotBookmarkHtmlError : public FileReadError {
 public:
  using FileReadError::FileReadError;
};

// True for the text of a Netscape bookmark file as Firefox, Chromium, Internet
// Explorer, Opera, buku and this program write one: after an optional UTF-8
// byte-order mark and blanks the text starts with "<", and either a tag is the
// document type NETSCAPE-Bookmark-file-1 (letter case ignored) or the tags
// include a list (DL, or its entries DT) and a folder heading H3 or an anchor
// A with an HREF. JSON, plain text, UTF-16 text, binaries and web pages that
// keep their links in other lists fail.
bool LooksLikeBookmarkHtml(std::string_view text);
// LooksLikeBookmarkHtml on the file's bytes. Throws FileReadError when the file
// cannot be read.
bool IsBookmarkHtmlFile(const std::filesystem::path& file);

// Appends the file's folders and bookmarks to the top level of the builder's
// working document. Throws FileReadError, before anything changes, when the file
// cannot be read, and NotBookmarkHtmlError when it is not a bookmark file; an
// entry that cannot be taken is logged through builder.RunLog and skipped.
// Advances builder.Progress once per bookmark.
void ImportBookmarkHtml(TXbelBuilder& builder, const std::filesystem::path& file);

// Writes the working document as bookmark HTML, after the lines of
// "firefoxheader.txt" in `dataFolder`. Throws FileReadError when the header
// cannot be read (nothing is written then) and FileWriteError when the file
// cannot be written (the old file stays whole).
void ExportBookmarkHtml(TXbelBuilder& builder, const std::filesystem::path& file,
                        const std::filesystem::path& dataFolder);

// Number of tags named "A" (with or without HREF): the progress total of an
// import. Throws FileReadError.
int CountAnchors(const std::filesystem::path& file);

}  // namespace tessellink
