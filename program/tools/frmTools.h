#pragma once
// The tools page: the five managers' lists in the main movie, the removal of an item, and the
// backup and restore of the kind shown.
#include <string>

#include "common/ShieldRecords.h"
#include "program/engine/ToolEngine.h"
#include "program/shell/PageForm.h"
#include "program/shell/PageHost.h"
#include "program/tools/ToolRecords.h"

namespace vantrell::tools {

class frmTools : public shell::PageForm {
public:
    frmTools(shell::PageHost& host, engine_client::ToolEngine& engine) : host_(host), engine_(engine) {}
    std::string Name() const override { return shell::page::Tools; }
    // A new visit always lists, even when its first command repeats the last one of a visit before.
    void Load() override;
    void Unload() override;
    void ParseFSCommand(const std::string& sCommand, const std::string& sArg) override;

    void SetToolIntoList();
    void DelCurrTooItem(long index);

    const modTools::TOOL_LIST& ToolList() const { return ToolList_; }
    modTools::TOOL_TYPE CurrentTool = modTools::TOOL_BHO;
    std::string LastCommand;

private:
    void RunCommand(const std::string& sCommand, const std::string& sArg);
    // The item index the movie sent, checked against the list shown.
    long ItemIndex(const std::string& sArg) const;
    void Backup();
    void Restore();

    shell::PageHost& host_;
    engine_client::ToolEngine& engine_;
    modTools::TOOL_LIST ToolList_;
};

// The shield that watches the locations of a kind of entries.
vantrell::SHEILD_TYPE ShieldOfTool(modTools::TOOL_TYPE t);

}  // namespace vantrell::tools
