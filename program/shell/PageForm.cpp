/*
 * Keeps one function-local registry of page factories by name, and makes a page from it or, when
 * no factory yields one, an empty page under that name.
 */
#include "program/shell/PageForm.h"

namespace vantrell::shell {

std::map<std::string, PageFactory>& PageFactories() {
    static std::map<std::string, PageFactory> factories;
    return factories;
}

std::unique_ptr<PageForm> MakePage(const std::string& name) {
    const auto found = PageFactories().find(name);
    if (found != PageFactories().end() && found->second) {
        if (auto page = found->second()) return page;
    }
    return std::make_unique<EmptyPage>(name);
}

}  // namespace vantrell::shell
