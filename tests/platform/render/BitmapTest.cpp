#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/render/Bitmap.h"

namespace {

rut::Bitmap grey(int w, int h, std::initializer_list<int> values) {
    rut::Bitmap b;
    b.width = w;
    b.height = h;
    for (int v : values)
        for (int k = 0; k < 4; ++k) b.rgba.push_back(static_cast<uint8_t>(k == 3 ? 255 : v));
    return b;
}

// The chain the texture upload walks: GL's level sizes (halved, rounded down, never below 1),
// each pixel the mean of the 2 x 2 it covers (a side one pixel wide counts twice).
TEST(BitmapTest, HalvingFollowsGlLevelSizesAndAveragesWhatEachPixelCovers) {
    struct Case {
        const char* name;
        rut::Bitmap in;
        int w, h;
        std::vector<int> out;
    };
    const Case cases[] = {
        {"square", grey(2, 2, {0, 10, 20, 31}), 1, 1, {15}},
        {"odd width", grey(3, 2, {0, 100, 200, 0, 100, 200}), 1, 1, {50}},
        {"one row", grey(4, 1, {0, 8, 100, 200}), 2, 1, {4, 150}},
        {"one column", grey(1, 3, {10, 20, 250}), 1, 1, {15}},
        {"a pixel", grey(1, 1, {77}), 1, 1, {77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rut::Bitmap out = rut::halved(c.in);
        ASSERT_EQ(out.width, c.w);
        ASSERT_EQ(out.height, c.h);
        ASSERT_EQ(out.rgba.size(), c.out.size() * 4);
        for (size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(out.rgba[i * 4], c.out[i]) << "pixel " << i;
            EXPECT_EQ(out.rgba[i * 4 + 3], 255) << "alpha of pixel " << i;
        }
    }
    EXPECT_TRUE(rut::halved(rut::Bitmap{}).empty());
}

TEST(BitmapTest, AChainFromAWideImageEndsAtOnePixelInGlsNumberOfLevels) {
    rut::Bitmap b;
    b.width = 96;
    b.height = 5;
    b.rgba.assign(96 * 5 * 4, 9);
    int levels = 1;
    while (b.width > 1 || b.height > 1) {
        b = rut::halved(b);
        ++levels;
    }
    EXPECT_EQ(levels, 7);  // 96x5, 48x2, 24x1, 12x1, 6x1, 3x1, 1x1
    EXPECT_EQ(b.rgba, std::vector<uint8_t>(4, 9));
}

}  // namespace
