/*
 * Checks how rut::layoutText turns marked-up text into placed glyphs, using real fonts loaded once
 * for the whole suite. Each test fills a TextLayoutSettings through box(), runs it through lay(),
 * and reads glyph edges, colours, atlases and line counts from the result. The expected numbers
 * all come from one box that spans x 100 to 500 and y 50 to 350, so changing box() means changing
 * the literals in the tests.
 */
#include <gtest/gtest.h>

#include "platform/data/Assets.h"
#include "platform/render/Font.h"

namespace {

using rut::TextAlign;
using rut::TextLayoutSettings;

class TextLayoutTest : public ::testing::Test {
protected:
    // The asset root has to be set before the fonts are loaded. A failed load reports the loader's
    // own error text.
    static void SetUpTestSuite() {
        rut::Assets::setRoot(RUT_ASSETS_DIR);
        fonts = std::make_unique<rut::FontLibrary>();
        std::string error;
        ASSERT_TRUE(fonts->load(error)) << error;
    }
    static void TearDownTestSuite() { fonts.reset(); }

    static TextLayoutSettings box(TextAlign a = TextAlign::Center, bool wrap = true) {
        TextLayoutSettings s;
        s.x = 100;
        s.y = 50;
        s.width = 400;
        s.height = 300;
        s.pixelSize = 40;
        s.unitScale = 2;
        s.alignment = a;
        s.wrap = wrap;
        return s;
    }
    static rut::TextLayout lay(const std::string& text, const TextLayoutSettings& s) {
        return rut::layoutText(text, s, *fonts);
    }
    static rut::TextLayout lay(const std::string& text) { return lay(text, box()); }
    static float height(const rut::LaidGlyph& g) { return g.y1 - g.y0; }
    // Shared by the suite and dereferenced by lay(), so it is valid only between SetUpTestSuite
    // and TearDownTestSuite.
    static inline std::unique_ptr<rut::FontLibrary> fonts;
};

TEST_F(TextLayoutTest, MarkupSetsColourSizeWeightAndBreaks) {
    auto coloured = lay("<color=#ff0000>A</color>B");
    ASSERT_EQ(coloured.glyphs.size(), 2u);
    EXPECT_EQ(coloured.glyphs[0].color, (rut::Color{1, 0, 0, 1}));
    EXPECT_EQ(coloured.glyphs[1].color, rut::Color::white());

    const float plain = height(lay("A").glyphs.at(0));
    EXPECT_NEAR(height(lay("<size=50%>A</size>").glyphs.at(0)), plain * 0.5f, plain * 0.08f);
    // <size=N> is in text units: 20 units at 2 pixels each is the plain 40 pixels.
    EXPECT_NEAR(height(lay("<size=20>A").glyphs.at(0)), plain, plain * 0.05f);
    // The closing tag must restore the earlier size: the third glyph is as tall as a plain one
    // again.
    auto mixed = lay("A<size=50%>A</size>A");
    ASSERT_EQ(mixed.glyphs.size(), 3u);
    EXPECT_NEAR(height(mixed.glyphs[2]), plain, 0.5f);

    // Bold glyphs come from a different atlas, which is how the weight shows in the result.
    EXPECT_NE(lay("<b>A</b>").glyphs.at(0).atlas, lay("A").glyphs.at(0).atlas);

    for (const char* broken : {"A<br>B", "A\nB"}) {
        SCOPED_TRACE(broken);
        auto two = lay(broken);
        ASSERT_EQ(two.glyphs.size(), 2u);
        EXPECT_EQ(two.lineCount, 2);
        // Y grows downwards. The second line may start at most 2 pixels above the bottom of the
        // first.
        EXPECT_GT(two.glyphs[1].y0, two.glyphs[0].y1 - 2);
    }

    EXPECT_EQ(lay("<i>A</i>").glyphs.size(), 1u);  // tags it does not know are dropped, as plainText does
    auto raw = TextLayoutSettings(box());
    raw.richText = false;
    EXPECT_EQ(lay("<b>", raw).glyphs.size(), 3u);
    // Seven characters, six glyphs: the space yields none, and each multi-byte letter counts as
    // one.
    EXPECT_EQ(lay("Ayşe Ğİ").glyphs.size(), 6u);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheBox) {
    struct Case {
        TextAlign align;
        int column, row;  // 0 left/top, 1 middle, 2 right/bottom
    };
    const Case cases[] = {{TextAlign::UpperLeft, 0, 0},  {TextAlign::Center, 1, 1},
                          {TextAlign::LowerRight, 2, 2}, {TextAlign::Upper, 1, 0},
                          {TextAlign::Left, 0, 1},       {TextAlign::Lower, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        auto l = lay("Hello", box(c.align));
        ASSERT_EQ(l.glyphs.size(), 5u);
        const float left = l.glyphs.front().x0, right = l.glyphs.back().x1;
        // The box centre is x 300 and its right edge 500, so a word 90 wide should start at 300 -
        // 45 = 255 when centred and at 410 when right-aligned.
        const float expectX = c.column == 0   ? 100
                              : c.column == 1 ? 300 - (right - left) / 2
                                              : 500 - (right - left);
        EXPECT_NEAR(left, expectX, 6);
        const float expectTop = c.row == 0 ? 50 : c.row == 1 ? 200 - l.height / 2 : 350 - l.height;
        EXPECT_NEAR(l.top, expectTop, 0.5f);
    }
}

TEST_F(TextLayoutTest, LongTextWrapsAtSpacesInsideTheBox) {
    const std::string text = "one two three four five six seven eight nine ten";
    auto wrapped = lay(text, box(TextAlign::UpperLeft, true));
    EXPECT_GE(wrapped.lineCount, 3);
    // The right edge is 100 + 400 = 500, with half a pixel of slack.
    for (const auto& g : wrapped.glyphs) EXPECT_LE(g.x1, 500.5f);
    auto single = lay(text, box(TextAlign::UpperLeft, false));
    EXPECT_EQ(single.lineCount, 1);
    EXPECT_GT(single.glyphs.back().x1, 500);
}

}  // namespace
