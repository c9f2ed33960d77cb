#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

// The built game binary, run as a user would run it from a shell.
namespace e2etest {

struct RunResult {
    int code = -1;    // exit code; -1 when it could not run or did not exit normally
    std::string out;  // standard output and error together
};

// Runs `ruttrack args`; `prefix` goes before the command (an `env ...` to change its environment).
inline RunResult runGame(const std::string& args, const std::string& prefix = "") {
    const std::string cmd = prefix + std::string(RUT_BINARY_DIR) + "/src/app/ruttrack " + args + " 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace e2etest
