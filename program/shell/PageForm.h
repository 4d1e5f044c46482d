#pragma once
// A page form: a hidden form that owns one page of the main movie while it is the active page.
// It is made when it becomes the active page (Load) and unloaded when the active page moves on
// (Unload); the router hands it every main-movie command it does not handle itself.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vantrell::shell {

class PageForm {
public:
    virtual ~PageForm() = default;
    // "frmScan", "frmResults", "frmSettings", "frmTools", "frmXPPrivolt".
    virtual std::string Name() const = 0;
    virtual void Load() {}
    virtual void Unload() {}
    virtual void ParseFSCommand(const std::string& sCommand, const std::string& sArg) = 0;
    // True while the page runs work that must not be interrupted by another of its kind (a scan).
    virtual bool Busy() const { return false; }
};

// A page whose form is not built yet: it takes every command and does nothing.
class EmptyPage : public PageForm {
public:
    explicit EmptyPage(std::string name) : name_(std::move(name)) {}
    std::string Name() const override { return name_; }
    void ParseFSCommand(const std::string&, const std::string&) override {}

private:
    std::string name_;
};

using PageFactory = std::function<std::unique_ptr<PageForm>()>;

// The page forms the program knows, by name. A page's issue registers its factory here:
//   static vantrell::shell::PageRegistration page("frmScan", [] { return std::make_unique<frmScan>(); });
std::map<std::string, PageFactory>& PageFactories();

struct PageRegistration {
    PageRegistration(const std::string& name, PageFactory factory) { PageFactories()[name] = std::move(factory); }
};

// A new form of that name: the registered one, else an empty page.
std::unique_ptr<PageForm> MakePage(const std::string& name);

}  // namespace vantrell::shell
