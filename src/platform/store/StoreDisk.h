#pragma once
#include <string>

namespace rut {

// Where a committed store goes past its file: nowhere on the desktop (the file is on disk); in the
// browser the file lives in memory, mirrored to the site's IndexedDB after each frame that wrote.
class StoreDisk {
public:
    // Called after a commit reached the database file at `path`.
    static void committed(const std::string& path);
};

}  // namespace rut
