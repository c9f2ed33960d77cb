/*
 * Picks a text's face, decides whether it labels a button, and lays it out in a pixel box. fitText
 * asks isButtonLabel first, because the answer sets the padding, turns wrapping off and feeds
 * titleStyle. A label that comes out too big is laid out a second time at a reduced size.
 */
#include "platform/render/TextFit.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"
#include "platform/ui/Controls.h"

namespace rut {

bool titleStyle(const Text& t, bool buttonLabel) {
    if (t.style != TextStyle::Auto) return t.style == TextStyle::Title;
    if (buttonLabel || t.fontSize >= 60) return true;
    const std::string plain = t.plainText();
    int digits = 0, letters = 0;
    for (const char ch : plain) {
        digits += ch >= '0' && ch <= '9';
        letters += (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    }
    // Short figures count as titles: "120 km/h" has three digits and three letters and passes,
    // while "Level 12" has five letters and does not.
    return digits > 0 && letters <= 4;
}

bool isButtonLabel(const Text& t) {
    if (t.getComponent<Button>()) return true;
    const Transform* parent = t.transform().parent();
    return parent && parent->object().getComponent<Button>() && !t.getComponent<InputField>();
}

FittedText fitText(const Text& t, float x0, float y0, float x1, float y1, float unitScale, FontLibrary& fonts,
                   bool measureOnly) {
    const bool label = isButtonLabel(t);
    if (label) {
        const float padX = std::max(0.08f * (x1 - x0), 0.22f * (y1 - y0)), padY = 0.1f * (y1 - y0);
        // A 200 x 60 button gives padX 16 and padY 6; a direction is padded only if more than 4
        // pixels remain.
        if (x1 - x0 > 2 * padX + 4) x0 += padX, x1 -= padX;
        if (y1 - y0 > 2 * padY + 4) y0 += padY, y1 -= padY;
    }
    FittedText f;
    TextLayoutSettings& ls = f.settings;
    ls.x = x0;
    ls.y = y0;
    ls.width = x1 - x0;
    ls.height = y1 - y0;
    ls.pixelSize = t.fontSize * unitScale;
    ls.unitScale = unitScale;
    ls.alignment = t.alignment;
    ls.wrap = t.wrap && !label;
    ls.richText = t.richText;
    ls.color = t.color;
    ls.title = titleStyle(t, label);
    ls.measureOnly = measureOnly;
    f.layout = layoutText(t.text, ls, fonts);
    if (label && f.layout.width > 0 && f.layout.height > 0) {
        // A label too long for its button shrinks to fit rather than running over the edge.
        const float k = std::min({1.0f, ls.width / f.layout.width, ls.height / f.layout.height});
        if (k < 0.999f) {
            // A label 125 wide in a 100 wide box has k = 0.8 and is set again at 0.784 of its
            // size, a little under the exact fit.
            ls.pixelSize *= k * 0.98f;
            ls.unitScale *= k * 0.98f;
            f.layout = layoutText(t.text, ls, fonts);
        }
    }
    // A pixel and a little of the line's own leading are allowed: text set exactly to its box
    // counts as fitting.
    const float slackX = 1.0f + 0.02f * ls.pixelSize, slackY = 1.0f + 0.2f * ls.pixelSize;
    // Text of nothing but spaces and line breaks does not count as overflowing.
    f.overflow = t.plainText().find_first_not_of(" \n") != std::string::npos &&
                 (f.layout.width > ls.width + slackX || f.layout.height > ls.height + slackY);
    return f;
}

}  // namespace rut
