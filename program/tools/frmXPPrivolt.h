#pragma once
// The XP privacy page: each group's command writes its tweaks, tells the user how it went and
// reads every box back from the registry.
#include <string>

#include "program/shell/PageForm.h"

namespace vantrell::tools {

class frmXPPrivolt : public shell::PageForm {
public:
    std::string Name() const override { return "frmXPPrivolt"; }
    // The boxes show the registry as it is when the page opens.
    void Load() override;
    void ParseFSCommand(const std::string& sCommand, const std::string& sArg) override;
};

// The read-back into the main movie (the start-up and the router call it too).
void LoadPrivacySettings();

}  // namespace vantrell::tools
