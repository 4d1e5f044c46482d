#pragma once
// The tools' ToolEngine through COM: it reaches the machine's registered Engine.
#include "program/engine/ToolEngine.h"

namespace vantrell::engine_client {

class ComToolEngine final : public ToolEngine {
public:
    long Backup(const std::vector<std::string>& sKeys, const std::vector<std::string>& sFiles,
                const std::string& sFolder, const std::string& sName) override;
    long Restore(const std::string& sFolder, const std::string& sName) override;
    bool RemoveFile(win::HWND hWnd, const std::string& sPath) override;
};

}  // namespace vantrell::engine_client
