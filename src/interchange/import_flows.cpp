/*
 * Runs one import or export between an outside format and a TXbelBuilder working document.
 * ReadImport wraps the caller's progress in a ProgressCounter and lends the caller's progress and
 * log to the builder through LentHooks. It then dispatches on the source kind in ReadSource, drops
 * broken bookmarks and tops the progress up to its total. MergeImported merges the builder's root
 * into the target and reports the gain by counting before and after, and ImportAndMerge chains the
 * two. ExportDocument and ImportFromDefaultBrowser borrow the hooks the same way, so the builder's
 * own pointers return on every exit, exceptions included.
 */
#include "interchange/import_flows.h"

#include <string>
#include <system_error>
#include <vector>

#include "common/errors.h"
#include "common/text.h"
#include "interchange/bookmark_html.h"
#include "interchange/chromium_bookmarks.h"
#include "interchange/favorites.h"
#include "interchange/merge.h"
#include "interchange/opera_hotlist.h"
#include "interchange/places_database.h"
#include "interchange/powermarks.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {

// Walks folders with an explicit stack and counts bookmark and folder nodes at every depth below
// the root, not the root itself; children that are neither are not entered.
TImportCounts CountContents(TXMLContainerType root) {
  TImportCounts counts;
  std::vector<pugi::xml_node> pending{root.Node()};
  while (!pending.empty()) {
    const pugi::xml_node node = pending.back();
    pending.pop_back();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (IsBookmarkNode(child)) {
        ++counts.bookmarks;
      } else if (IsFolderNode(child)) {
        ++counts.folders;
        pending.push_back(child);
      }
    }
  }
  return counts;
}

void SetTotal(const TInterchangeContext& context, int64_t total) {
  if (context.progress) context.progress->SetTotal(total);
}

// The progress maximum may have been a guess (anchors without an address);
// a finished run shows as finished.
class ProgressCounter : public IProgress {
 public:
  explicit ProgressCounter(IProgress* target) : target_(target) {}
  void SetTotal(int64_t total) override {
    total_ = total;
    if (target_) target_->SetTotal(total);
  }
  void Advance(int64_t steps) override {
    done_ += steps;
    if (target_) target_->Advance(steps);
  }
  // Tops the target up to the last total: with total 10 after 7 steps it advances by 3. If more
  // steps were done than the total, or no total was set, nothing is added.
  void Finish() {
    if (target_ && done_ < total_) target_->Advance(total_ - done_);
    done_ = total_;
  }

 private:
  IProgress* target_;
  int64_t total_ = 0, done_ = 0;
};

// Lends the caller's progress and log to a builder for one run.
class LentHooks {
 public:
  // The builder's own pointers are saved before they are replaced and are restored in the
  // destructor. Copying is deleted, so they are restored exactly once.
  LentHooks(TXbelBuilder& builder, const TInterchangeContext& context)
      : builder_(builder), progress_(builder.Progress), log_(builder.RunLog) {
    builder.Progress = context.progress;
    builder.RunLog = context.log;
  }
  ~LentHooks() {
    builder_.Progress = progress_;
    builder_.RunLog = log_;
  }
  LentHooks(const LentHooks&) = delete;
  LentHooks& operator=(const LentHooks&) = delete;

 private:
  TXbelBuilder& builder_;
  IProgress* progress_;
  TRunLog* log_;
};

bool IsDirectory(const fs::path& path) {
  std::error_code ec;
  // The error_code form turns a missing or unreadable path into false instead of an exception.
  return fs::is_directory(path, ec);
}

// Reads a places database the way a running Firefox leaves it: through a copy
// in the data folder, so that Firefox's lock and later writes do not matter.
void ReadPlacesInto(TXbelBuilder& builder, const fs::path& places, const TInterchangeContext& context,
                    IProgress* progress) {
  const fs::path copy = CopyPlacesDatabase(places, context.dataFolder);
  TFF3Converter converter;
  converter.SetProgress(progress);
  TXMLXbelType converted;
  // Only AppError is rewrapped; other exceptions pass through unchanged.
  try {
    converted = converter.Convert(copy);
  } catch (const AppError& e) {
    // The copy's name alone would not tell the user which file was wrong.
    throw AppError("\"" + places.string() + "\": " + e.what());
  }
  MergeDocument(builder.Root(), converted);
}

void ReadSource(TXbelBuilder& builder, ImportSource kind, const fs::path& source, const TInterchangeContext& context,
                ProgressCounter& progress) {
  switch (kind) {
    case ImportSource::InternetExplorer:
      if (!IsDirectory(source)) throw AppError(std::string(kInvalidDirectoryText) + " (" + source.string() + ")");
      builder.FavoritesPath = source;
      // Any other folder would come in as a tree of empty folders.
      if (const int shortcuts = CountShortcutFiles(source); shortcuts > 0) {
        progress.SetTotal(shortcuts);
      } else {
        throw FileReadError("\"" + RepairUtf8(source.string()) +
                            "\" is not a favorites folder: it holds no internet shortcut (.url) file; nothing imported");
      }
      ImportFavorites(builder);
      return;
    // Resolves to Places or BookmarkHtml and recurses once, so both routes use the same reading
    // code.
    case ImportSource::Firefox:
      // Letter case counts: "places.SQLITE" is read as bookmark HTML.
      ReadSource(builder, source.extension() == ".sqlite" ? ImportSource::Places : ImportSource::BookmarkHtml, source,
                 context, progress);
      return;
    case ImportSource::BookmarkHtml:
      progress.SetTotal(CountAnchors(source));
      ImportBookmarkHtml(builder, source);
      return;
    case ImportSource::Places:
      ReadPlacesInto(builder, source, context, &progress);
      return;
    case ImportSource::XbelFile:
      builder.LoadDocument(source);
      // The total is known only after loading, so it is set afterwards from the loaded root.
      progress.SetTotal(TXbelBuilder::CountItems(builder.Root()));
      return;
    case ImportSource::Opera:
      ImportOperaViaTempFile(builder, source.string(), context.dataFolder, &progress, context.log);
      return;
    case ImportSource::Powermarks:
      progress.SetTotal(CountAnchors(source));
      ImportPowermarks(builder, source);
      return;
    // No total is set for this source, so Finish leaves the progress untouched.
    case ImportSource::Chromium:
      ImportChromiumBookmarks(builder, IsDirectory(source) ? source / "Bookmarks" : source);
      return;
  }
}

}  // namespace

void ReadImport(TXbelBuilder& builder, ImportSource kind, const fs::path& source,
                const TInterchangeContext& context) {
  ProgressCounter progress(context.progress);
  LentHooks hooks(builder, context);
  // This is set after LentHooks has saved the builder's own pointer, so the counter sees every
  // step and forwards it to the caller's progress. progress is declared before hooks, so the
  // builder is restored before the counter is destroyed.
  builder.Progress = &progress;
  ReadSource(builder, kind, source, context, progress);
  std::vector<TXMLBookmarkType> broken;
  builder.RemoveBrokenBookmarks(broken);
  // Reached only when reading succeeded, since any throw skips it.
  progress.Finish();
}

TImportCounts MergeImported(TXMLXbelType target, TXbelBuilder& builder) {
  // Counting before and after gives the net gain of the merge rather than the size of what was
  // read.
  const TImportCounts before = CountContents(target);
  MergeDocument(target, builder.Root());
  const TImportCounts after = CountContents(target);
  return {after.folders - before.folders, after.bookmarks - before.bookmarks};
}

TImportCounts ImportAndMerge(TXMLXbelType target, ImportSource kind, const fs::path& source,
                             const TInterchangeContext& context) {
  TXbelBuilder builder;
  try {
    // Merging happens only after reading succeeds, so any throw leaves the target untouched. Only
    // PlacesCopyError is rewrapped; other errors pass through as they are.
    ReadImport(builder, kind, source, context);
  } catch (const PlacesCopyError& e) {
    // The wizard's text first, then what went wrong where.
    throw AppError(std::string(e.what()) + " (" + e.Reason() + ")");
  }
  return MergeImported(target, builder);
}

void ExportDocument(TXbelBuilder& builder, ExportTarget kind, const fs::path& destination,
                    const TInterchangeContext& context) {
  // An empty destination returns before any hooks are lent or any total is set.
  if (destination.empty()) return;
  LentHooks hooks(builder, context);
  // The total counts bookmarks only, not folders.
  SetTotal(context, CountContents(builder.Root()).bookmarks);
  switch (kind) {
    case ExportTarget::InternetExplorer:
      ExportFavorites(builder, destination);
      return;
    case ExportTarget::Firefox:
      ExportBookmarkHtml(builder, destination, context.dataFolder);
      return;
    case ExportTarget::Opera:
      ExportOperaHotlist(builder, destination);
      return;
  }
}

void ImportFromDefaultBrowser(TXbelBuilder& builder, std::string_view browserKind, const TInterchangeContext& context) {
  LentHooks hooks(builder, context);
  // An unknown kind, a missing favorites folder or an empty path from FindPlacesFile or
  // FindOperaHotlistFile imports nothing and raises no error. Progress goes to the caller's object
  // directly, with no ProgressCounter in between.
  if (browserKind == "IE") {
    builder.FavoritesPath = FavoritesFolder(context.home);
    if (IsDirectory(builder.FavoritesPath)) ImportFavorites(builder);
  } else if (browserKind == "FF") {
    const fs::path places = FindPlacesFile(context.home);
    if (!places.empty()) ReadPlacesInto(builder, places, context, context.progress);
  } else if (browserKind == "OP") {
    const fs::path hotlist = FindOperaHotlistFile(context.home);
    if (!hotlist.empty()) ImportOperaViaTempFile(builder, hotlist.string(), context.dataFolder, context.progress, context.log);
  }
}

}  // namespace tessellink
