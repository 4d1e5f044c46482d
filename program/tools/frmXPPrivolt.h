#pragma once
// The XP privacy page: each group's command writes its tweaks, tells the user how it went and
// reads every box back from the registry.
#include <string>

#include "program/shell/PageForm.h"
#include "program/shell/PageHost.h"

namespace vantrell::tools {

class frmXPPrivolt : public shell::PageForm {
public:
    explicit frmXPPrivolt(shell::PageHost& host) : host_(host) {}
    std::string Name() const override { return shell::page::Privacy; }
    // The boxes show the registry as it is when the page opens.
    void Load() override;
    void ParseFSCommand(const std::string& sCommand, const std::string& sArg) override;

private:
    // The read-back of every box into the main movie.
    void LoadPrivacySettings();
    long Show(long iNumberOfButtons, long miTYpe, const std::string& text, const std::string& left,
              const std::string& middle, const std::string& right);

    shell::PageHost& host_;
};


}  // namespace vantrell::tools
