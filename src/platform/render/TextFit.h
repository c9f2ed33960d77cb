#pragma once
#include "platform/render/Font.h"
#include "platform/ui/Graphic.h"

namespace rut {

// How a label is set in its box, shared by the renderer and the trace so both agree on what fits.
struct FittedText {
    TextLayoutSettings settings;
    TextLayout layout;
    // The lines reach past the box: a label that could not shrink enough, or running text too long
    // for its box.
    bool overflow = false;
};

// Button labels keep clear of the button's rounded edge and shrink to fit; other text is laid out
// as written. The box is in pixels, y down; unitScale is pixels per canvas unit.
// measureOnly lays out the extents alone (no glyphs), enough to tell an overflow.
FittedText fitText(const Text& t, float x0, float y0, float x1, float y1, float unitScale, FontLibrary& fonts,
                   bool measureOnly = false);

// Whether a text is set in the title face (with its outline).
bool titleStyle(const Text& t, bool buttonLabel);
// A button's own text, or the text of a button's direct child.
bool isButtonLabel(const Text& t);

}  // namespace rut
