#pragma once
#include <memory>
#include <string>

namespace rut {

// Keeps a second instance of the game off a data folder while one runs: two stores written at
// once over the same file lose each other's updates. Held until destroyed (or the process ends).
class DataFolderLock {
public:
    virtual ~DataFolderLock() = default;
    // The lock on `dir`; null with `why` (naming the folder) when another instance holds it or it
    // cannot be taken.
    static std::unique_ptr<DataFolderLock> acquire(const std::string& dir, std::string& why);
};

}  // namespace rut
