#pragma once
// The main window's commands as data: their names, and which of them are
// enabled for a given focus and selection. The window asks this after every
// focus or selection change and sets its actions from the answer, so the rules
// are tested without a window.

#include <array>
#include <cstddef>
#include <string_view>

namespace tessellink {

enum class TAction : int {
  FileNew, FileOpen, FileSaveAs, Save, Import, Export, Exit,
  Cut, Copy, Paste, SearchEx, Search,
  OpenInBrowser, NewBmk, OpenBmk, Delete, MailTo, SetHot, ExportToHtml,
  Share, ShareAsPublic, ShareAsPrivate, DeleteShare, ShareFolder, ShareFolderPrivate,
  AddFolder, DeleteFolder, RenameFolder,
  Sync, Upload, Download, InstallFirefoxAddon, InstallOperaAddon, CheckDuplicate, DeadLink, Account,
  ShowOption, Help, About, NavigationBar, PropertyWindow,
  Count
};
inline constexpr std::size_t kActionCount = static_cast<std::size_t>(TAction::Count);

// The action's object name ("actNewBmk", "FileOpen1", ...).
std::string_view ActionName(TAction action);

// Which view has the keyboard.
enum class TFocusView { FolderTree, BookmarkList, TagList, SearchBox, Other };

// The focused node of the folder tree.
enum class TFolderFocus {
  None,         // no node focused
  Fixed,        // "All", "Hot" or "Recent"
  LibraryRoot,  // the document's root
  Folder,       // a folder of the document
};

struct TViewState {
  TFocusView focus = TFocusView::Other;
  TFolderFocus folder = TFolderFocus::None;
  bool rowFocused = false;  // the bookmark list has a focused row
  int selectedRows = 0;
  bool clipboardHolds = false;
  // What the clipboard holds may go into the focused folder (a cut folder
  // never into itself or its own subfolders).
  bool pasteFits = true;
};

class TActionStates {
 public:
  bool Enabled(TAction a) const { return on_[static_cast<std::size_t>(a)]; }
  void Set(TAction a, bool on) { on_[static_cast<std::size_t>(a)] = on; }
  friend bool operator==(const TActionStates&, const TActionStates&) = default;

 private:
  std::array<bool, kActionCount> on_{};
};

TActionStates ActionStates(const TViewState& state);

}  // namespace tessellink
