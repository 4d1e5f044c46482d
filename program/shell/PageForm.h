#pragma once
// A page form: a hidden form that owns one page of the main movie while it is the active page.
// It is made when it becomes the active page (Load) and unloaded when the active page moves on
// (Unload) by the page switcher, which hands it the program's PageHost; the router hands it every main-movie command it does not handle itself.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "program/shell/PageNames.h"

namespace vantrell::shell {

class PageForm {
public:
    virtual ~PageForm() = default;
    // One of the names of program/shell/PageNames.h.
    virtual std::string Name() const = 0;
    virtual void Load() {}
    virtual void Unload() {}
    virtual void ParseFSCommand(const std::string& sCommand, const std::string& sArg) = 0;
    // True while the page runs work that must not be interrupted by another of its kind (a scan).
    virtual bool Busy() const { return false; }
};

class PageHost;

// Makes a page form over the host that the page switcher hands it.
using PageFactory = std::function<std::unique_ptr<PageForm>(PageHost& host)>;
// The program's pages by name (program/app/ProgramPages.h lists them).
using PageTable = std::map<std::string, PageFactory>;

}  // namespace vantrell::shell
