#pragma once
// Windows functions the engine declares for itself. Each is bound by name when it is called, not
// when the engine loads, so the engine loads on a system that lacks some of them (Windows 95
// without psapi.dll or OpenThread); calling a missing one raises a run-time error at that call,
// which the caller's error trap handles: 53 when the library is missing, 453 when the library
// lacks the entry point.
#include <string>

namespace DeclaredFunctions {

// Whether the system has the library at all; library names ignore case.
bool IsLibraryPresent(const std::string& library);
// Whether the library exports the function; function names keep their case, as on Windows.
bool IsExported(const std::string& library, const std::string& function);

// Raises the run-time error of a call of `function` of `library` when the system lacks it.
void Bind(const std::string& library, const std::string& function);

// One declared function: calling it binds it by name first.
template <class Signature>
class Declared;

template <class R, class... Args>
class Declared<R(Args...)> {
public:
    constexpr Declared(const char* library, const char* name, R (*target)(Args...))
        : library_(library), name_(name), target_(target) {}

    R operator()(Args... args) const {
        Bind(library_, name_);
        return target_(args...);
    }

private:
    const char* library_;
    const char* name_;
    R (*target_)(Args...);
};

// Tests: makes the system lack `function` of `library`, or, with an empty function name, the
// whole library; `missing` false gives it back.
void SetMissingForTesting(const std::string& library, const std::string& function, bool missing);
void ClearMissingForTesting();

}  // namespace DeclaredFunctions
