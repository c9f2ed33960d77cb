/*
 * Returns the text of the first active object of that name with a Text, or a fixed marker.
 */
#include "run/RunFixture.h"

std::string GameFixture::textOf(const std::string& name) {
    std::string out = "<missing>";
    engine->forEachObject([&](rut::SceneObject& o) {
        if (out == "<missing>" && o.name == name && o.activeInHierarchy())
            if (auto* t = o.getComponent<rut::Text>()) out = t->text;
    });
    return out;
}
