/*
 * Starts programs as child processes for tests and collects their exit codes and output. The
 * argument and environment arrays are built before fork, so the child only calls exec and _exit;
 * their pointers point into strings that stay alive until the call returns. RunProgram and
 * StartProgram exec a path directly with the test's own streams, RunBuiltCommand and
 * RunShellCommand go through popen and a shell, and RunBuiltProgram sends both streams to files
 * that it reads back after reaping the child.
 */
#include "tests/support/ChildProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/TestMachine.h"

extern char** environ;

namespace vantrell::test {

namespace fs = std::filesystem;

namespace {

// A normal exit yields its own code; a child ended by a signal yields -1.
int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Built before the fork: the child of a threaded process must not allocate before its exec.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

pid_t StartProgram(std::vector<std::string> args) {
    std::vector<char*> argv = Argv(args);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        // Reached only if execv failed: _exit skips the atexit handlers and stdio buffers copied
        // from the parent, and 127 marks the failed start.
        _exit(127);
    }
    return pid;
}

int RunProgram(std::vector<std::string> args) {
    const pid_t pid = StartProgram(std::move(args));
    int status = 0;
    waitpid(pid, &status, 0);
    return ExitCode(status);
}

ProgramRun RunBuiltCommand(std::string_view name, const std::string& args, bool withStderr) {
    return RunShellCommand("'" + BuiltProgram(name).string() + "' " + args + (withStderr ? " 2>&1" : " 2>/dev/null") +
                           " </dev/null");
}

ProgramRun RunShellCommand(const std::string& command) {
    ProgramRun r;
    FILE* pipe = popen(command.c_str(), "r");
    // When popen fails, the result keeps code -1 and empty output.
    if (pipe == nullptr) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    // pclose waits for the shell and returns its wait status, which ExitCode decodes.
    r.code = ExitCode(pclose(pipe));
    return r;
}

ProgramRun RunBuiltProgram(const fs::path& folder, std::string_view name, std::vector<std::string> args,
                           const std::vector<ChildVariable>& variables) {
    const fs::path out = folder / (std::string(name) + ".out");
    const fs::path err = folder / (std::string(name) + ".err");
    args.insert(args.begin(), BuiltProgram(name).string());
    std::vector<char*> argv = Argv(args);
    // The child's environment, also made before the fork.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string variable = entry.substr(0, entry.find('='));
        bool replaced = false;
        // An inherited entry is dropped when its name appears in variables, whether it is to be
        // replaced or removed; an entry without '=' is compared whole.
        for (const auto& v : variables) replaced = replaced || v.first == variable;
        if (!replaced) environment.push_back(entry);
    }
    // Example: with PATH=/bin inherited and variables {PATH, "/x"}, {HOME, none}, the child gets
    // PATH=/x and no HOME at all.
    for (const auto& [variable, value] : variables)
        if (value) environment.push_back(variable + "=" + *value);
    std::vector<char*> envp = Argv(environment);
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = ExitCode(status);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
}

}  // namespace vantrell::test
