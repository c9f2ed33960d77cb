#pragma once
#include <string>

#include "platform/core/Color.h"

namespace rut {

// An image asset: a file under the assets folder, or a flat colour where no file is given.
struct Sprite {
    std::string path;
    std::string name;
    Color color = Color::white();

    explicit operator bool() const { return !path.empty() || !name.empty(); }
    bool operator==(const Sprite& o) const { return path == o.path && name == o.name && color == o.color; }
};

}  // namespace rut
