/*
 * Runs Xvfb as a child process and points this process's DISPLAY at it. start() forks the server,
 * then waits on a pipe for the display number; the environment changes only once that number has
 * arrived. stop() undoes this from the saved values, and serves the destructor, a restart and a
 * failed start alike.
 */
#include "platform/render/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace rut {

VirtualDisplay::~VirtualDisplay() { stop(); }

std::string VirtualDisplay::findServer() {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
        // Empty PATH entries are skipped: "/a::/b" tries only /a/Xvfb and /b/Xvfb.
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

bool VirtualDisplay::start(int width, int height, std::string& error) {
    stop();
    const std::string server = findServer();
    if (server.empty()) {
        error = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                     screen, "-nolisten",  "tcp", "-noreset"};
    // The pointers lead into the strings of args, which must stay unchanged until the exec.
    // Building them before the fork spares the child any allocation.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The server writes its display number to this end; it must survive the exec.
        fcntl(fds[1], F_SETFD, 0);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execv(server.c_str(), argv.data());
        // _exit skips the parent's exit handlers and buffered output, which the child inherited.
        _exit(127);
    }
    // With the parent's write end closed, a server that dies gives end of file at once instead of
    // a wait for the full deadline.
    close(fds[1]);
    pid_ = pid;

    // The number arrives once the server listens.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        // A timeout or an interrupting signal leads back to the deadline check. The number may
        // come in pieces, so only the newline ends it.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb did not start";
        stop();
        return false;
    }
    number.erase(number.find('\n'));
    name_ = ":" + number;
    const char* old = std::getenv("DISPLAY");
    hadDisplay_ = old != nullptr;
    previousDisplay_ = old ? old : "";
    setenv("DISPLAY", name_.c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    return true;
}

void VirtualDisplay::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting reaps the child, so no zombie is left.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // An empty name means start() failed before it touched DISPLAY, so there is nothing to put
    // back.
    if (!name_.empty()) {
        if (hadDisplay_)
            setenv("DISPLAY", previousDisplay_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    name_.clear();
}

}  // namespace rut
