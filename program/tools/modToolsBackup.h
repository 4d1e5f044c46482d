#pragma once
// The tool backups under the program folder's "\Tools": one per kind of entry. Registry keys go
// into password-protected archives through the Engine's BackupEngine, the Startup folders and the
// hosts file into plain copies.
#include <string>

#include "program/engine/ToolEngine.h"
#include "program/tools/ToolRecords.h"

namespace modTools {

// The folder of the tool backups: the program folder's "\Tools".
std::string ToolsFolder();

// Archives the key into `sArchiveName` in `sBackupFolder`. True only when the engine reported the
// archive written and checked; a failure is reported under "SaveKey".
bool SaveKey(vantrell::engine_client::ToolEngine& engine, const std::string& sRegPath, const std::string& sBackupFolder, const std::string& sArchiveName);

// Restores the archive when `sBackupFolder` exists (the engine deletes the folder after a full
// restore). True when everything came back; false when the folder is missing or the restore
// failed (reported under "RestoreKey").
bool RestoreKey(vantrell::engine_client::ToolEngine& engine, const std::string& sBackupFolder, const std::string& sArchiveName);

// Saves the current state of kind `t`. The new backup is made beside the old one and takes its
// place only when all of it was written; otherwise the old one stays and the failure is raised.
void BackupTool(vantrell::engine_client::ToolEngine& engine, TOOL_TYPE t);

// Puts the saved state of kind `t` back. The backup is restored from a copy, so it stays as it was
// and can be restored again. Raises when there is no backup or something did not come back.
void RestoreTool(vantrell::engine_client::ToolEngine& engine, TOOL_TYPE t);

}  // namespace modTools
