#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Color.h"
#include "platform/data/Sprite.h"
#include "platform/scene/Component.h"

namespace rut {

// Something drawn on a canvas. Raycast targets take pointer input.
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    const Color& getColor() const { return color; }
    void setColor(const Color& c) { color = c; }
};

// Pixels that change while the game runs (video frames), written on the main thread. The renderer
// uploads them again whenever `version` moves.
struct LiveTexture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, top row first
    uint64_t version = 0;
};

enum class ImageType { Simple, Filled, Sliced };
// How an image without a picture of its own is drawn: Auto gives a button the rounded button frame
// and any other box short of the whole screen a rounded card; Flat is a plain rectangle.
enum class ImageLook { Auto, Flat, Rounded };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
    RUT_COMPONENT(Image)
public:
    Sprite sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;  // 0 to 1, for filled images
    bool preserveAspect = false;
    // Shown instead of the sprite while set and holding pixels (not read from data).
    std::shared_ptr<const LiveTexture> liveTexture;
    float sliceBorder = 0;  // sliced images: pixels of the picture kept whole at each edge
    ImageLook look = ImageLook::Auto;

    void setFillAmount(float f);
};

// Auto takes the title face with an outline for big text, numbers and button labels.
enum class TextStyle { Auto, Plain, Title };

enum class TextAlign { UpperLeft, Upper, UpperRight, Left, Center, Right, LowerLeft, Lower, LowerRight };

// A label. Markup: <size=80%>, <size=40>, <br>, <b>, <color=#rrggbb>.
class Text : public Graphic {
    RUT_COMPONENT(Text)
public:
    std::string text;
    float fontSize = 48;
    TextAlign alignment = TextAlign::Center;
    TextStyle style = TextStyle::Auto;
    bool richText = true;
    bool wrap = true;

    Text() { raycastTarget = false; }
    void setText(const std::string& t) { text = t; }
    // The text without markup, line breaks as '\n'.
    std::string plainText() const;
};

std::span<const std::pair<ImageType, const char*>> enumNames(ImageType);
std::span<const std::pair<FillMethod, const char*>> enumNames(FillMethod);
std::span<const std::pair<TextAlign, const char*>> enumNames(TextAlign);
std::span<const std::pair<ImageLook, const char*>> enumNames(ImageLook);
std::span<const std::pair<TextStyle, const char*>> enumNames(TextStyle);

}  // namespace rut
