#pragma once
// The commands of tessellink-cli that change a bookmark file: add, edit,
// delete, move, mkdir, rename-folder and move-folder. Each change goes through
// the open-document session, which saves the file at once and keeps the
// synchronisation record in step when it is the default file.

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_session.h"

namespace tessellink {

// Folder paths as the program prints them: the titles from the top, each
// followed by a backslash ("Work\Projects\"), and "\" alone for the top level.
// When typed, the last backslash and a first one may be left out, and a
// backslash inside a title is typed twice ("C:\\dir" is the folder "C:\dir").
// Returns the titles; none for the top level.
std::vector<std::string> SplitFolderPath(std::string_view path);

// The path of a folder (or "\" for the root) as the program prints it.
std::string FolderPathText(TXMLContainerType folder);

// Checks the edit options and texts before any file is read; throws UsageError.
void CheckEditOperands(std::string_view command, const Invocation& inv);

void RunAdd(Session& session, std::string& text);
void RunEdit(Session& session, std::string& text);
void RunDelete(Session& session, std::string& text);
void RunMove(Session& session, std::string& text);
void RunMkdir(Session& session, std::string& text);
void RunRenameFolder(Session& session, std::string& text);
void RunMoveFolder(Session& session, std::string& text);

}  // namespace tessellink
