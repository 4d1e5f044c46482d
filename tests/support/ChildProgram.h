#pragma once
// Programs run as real child processes of a test: the built tools, helpers and the shell.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrell::test {

struct ProgramRun {
    int code = -1;  // the exit code, -1 when the program did not exit
    std::string out;
    std::string err;
};

// Runs args[0] (a path, no search) with the rest as its arguments and the test's own standard
// streams; the exit code, -1 when it did not exit.
int RunProgram(std::vector<std::string> args);

// Starts args[0] as RunProgram does, without waiting: its process id (to kill and reap), or -1.
pid_t StartProgram(std::vector<std::string> args);

// Runs a built program through the shell with `args` as written (the caller quotes them) and no
// input; `out` holds its standard output, with its standard error when `withStderr` (else it is
// dropped).
ProgramRun RunBuiltCommand(std::string_view name, const std::string& args, bool withStderr = false);
// Runs a command line through the shell as written; `out` holds its standard output.
ProgramRun RunShellCommand(const std::string& command);

// A variable of the child only: set to the value, or removed when there is none.
using ChildVariable = std::pair<std::string, std::optional<std::string>>;

// Runs a built program directly (no shell, no quoting); its standard output and error go to
// NAME.out and NAME.err in `folder` and are read back.
ProgramRun RunBuiltProgram(const std::filesystem::path& folder, std::string_view name, std::vector<std::string> args,
                           const std::vector<ChildVariable>& variables = {});

}  // namespace vantrell::test
