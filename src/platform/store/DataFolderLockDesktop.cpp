// The desktop's lock: flock on a file in the folder. The kernel lets go of it when the process
// ends, however it ends, so a crash leaves nothing held.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/store/DataFolderLock.h"

namespace rut {

namespace {

class FlockLock : public DataFolderLock {
public:
    explicit FlockLock(int fd) : fd_(fd) {}
    ~FlockLock() override { ::close(fd_); }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<DataFolderLock> DataFolderLock::acquire(const std::string& dir, std::string& why) {
    const std::string file = (std::filesystem::path(dir) / "instance.lock").string();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        why = "cannot lock the data folder '" + dir + "': " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        why = err == EWOULDBLOCK ? "another instance of the game is using the data folder '" + dir + "'"
                                 : "cannot lock the data folder '" + dir + "': " + std::strerror(err);
        return nullptr;
    }
    return std::make_unique<FlockLock>(fd);
}

}  // namespace rut
