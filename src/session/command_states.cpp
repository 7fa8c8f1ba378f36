#include "session/command_states.h"

namespace tessellink {

std::string_view ActionName(TAction action) {
  static constexpr std::string_view kNames[kActionCount] = {
      "actFileNew", "FileOpen1", "FileSaveAs1", "actSave", "actImport", "actExport", "actExit",
      "actCut", "actCopy", "actPaste", "actSearchEx", "actSearch",
      "actOpenInBrowser", "actNewBmk", "actOpenBmk", "actDelete", "actMailTo", "actSetHot", "actExportToHtml",
      "actShare", "actShareAsPublic", "actShareAsPrivate", "actDeleteShare", "actShareFolder",
      "actShareFolderPrivate",
      "actAddFolder", "actDeleteFolder", "actRenameFolder",
      "actSync", "actUpload", "actDownload", "actInstallFirefoxAddon", "actInstallOperaAddon", "actCheckDuplicate",
      "actDeadLink", "actAccount",
      "actShowOption", "actHelp", "actAbout", "actNavigationBar", "actPropertyWindow",
  };
  return kNames[static_cast<std::size_t>(action)];
}

TActionStates ActionStates(const TViewState& s) {
  TActionStates st;
  for (std::size_t i = 0; i < kActionCount; ++i) st.Set(static_cast<TAction>(i), true);
  auto off = [&](std::initializer_list<TAction> actions) {
    for (TAction a : actions) st.Set(a, false);
  };
  using A = TAction;

  if (!s.rowFocused)
    off({A::OpenBmk, A::Copy, A::Cut, A::OpenInBrowser, A::Share, A::DeleteShare, A::Delete, A::SetHot,
         A::ShareAsPublic, A::ShareAsPrivate});
  if (s.selectedRows == 0) off({A::MailTo, A::ExportToHtml});
  if (s.selectedRows > 1) off({A::OpenBmk, A::OpenInBrowser});
  if (s.folder == TFolderFocus::None) off({A::ShareFolder, A::ShareFolderPrivate, A::AddFolder, A::Paste});
  if (s.folder == TFolderFocus::Fixed || s.folder == TFolderFocus::LibraryRoot)
    off({A::DeleteFolder, A::RenameFolder});
  if (s.folder == TFolderFocus::Fixed)
    off({A::Copy, A::Cut, A::ShareFolder, A::ShareFolderPrivate, A::AddFolder, A::Paste});
  // A new bookmark goes to the library root while a fixed entry is focused,
  // so that Insert works from the first moment on ("All" is focused at start).
  if (!s.clipboardHolds || !s.pasteFits) off({A::Paste});

  // Copy and cut take what the focused view shows: the selected rows of the
  // list, or the focused folder of the tree (never the library root). In any
  // other view they would do nothing, so they are off there.
  switch (s.focus) {
    case TFocusView::BookmarkList:
      if (s.selectedRows == 0) off({A::Copy, A::Cut});
      break;
    case TFocusView::FolderTree: {
      const bool folder = s.folder == TFolderFocus::Folder;
      st.Set(A::Copy, folder);
      st.Set(A::Cut, folder);
      break;
    }
    default:
      off({A::Copy, A::Cut});
  }
  // Delete acts on the list's rows, or on the selected text of the quick search box.
  if (s.focus == TFocusView::SearchBox)
    st.Set(A::Delete, true);
  else if (s.focus != TFocusView::BookmarkList)
    off({A::Delete});
  if (s.folder == TFolderFocus::None || s.folder == TFolderFocus::Fixed) off({A::DeleteFolder, A::RenameFolder});
  return st;
}

}  // namespace tessellink
