// Models, images and fonts made to hurt the game, read through its own loaders: each is refused
// with its reason (one line), and the good files beside them still load. The files are also
// replayed by the fuzz targets (tests/fuzz/crashes/).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/render/Bitmap.h"
#include "platform/render/Font.h"
#include "platform/render/GltfLoader.h"

namespace {

// The assets folder sits in the source tree.
const std::string kCrashes = std::string(RUT_ASSETS_DIR) + "/../tests/fuzz/crashes/";
const std::string kCorpus = std::string(RUT_ASSETS_DIR) + "/../tests/fuzz/corpus/";

struct Case {
    const char* file;
    const char* said;
};

TEST(HostileFiles, ModelsAreRefusedWithTheirReason) {
    const Case cases[] = {
        {"model/own_child.gltf", "node 0 appears twice"},
        {"model/index_view_missing_buffer.gltf", "no triangles"},
        {"model/count_2_62.gltf", "no triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        rut::MeshData mesh;
        std::string why;
        EXPECT_FALSE(rut::loadGltf(kCrashes + c.file, mesh, why));
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
    rut::MeshData mesh;
    std::string why;
    ASSERT_TRUE(rut::loadGltf(kCorpus + "model/triangle.gltf", mesh, why)) << why;
    EXPECT_EQ(mesh.indices.size(), 3u);
}

TEST(HostileFiles, ImagesOverTheCapAreRefusedFromTheirHeader) {
    rut::Bitmap image;
    std::string why;
    EXPECT_FALSE(rut::loadBitmap(kCrashes + "image/claims_20000x20000.png", image, why));
    EXPECT_NE(why.find("20000 x 20000 is over the cap of 4096 x 4096"), std::string::npos) << why;
    EXPECT_TRUE(image.rgba.empty());
    EXPECT_TRUE(rut::loadBitmap(kCorpus + "image/ar.png", image, why)) << why;
}

TEST(HostileFiles, FontsWithBadGlyphsAreRefused) {
    const Case cases[] = {
        {"font/composite_names_itself.ttf", "a composite glyph contains itself"},
        {"font/contours_32767.ttf", "32767 contours"},
        {"font/end_point_65534.ttf", "65535 points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string why;
        EXPECT_EQ(rut::FontFace::load(kCrashes + c.file, why), nullptr);
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
    }
    std::string why;
    auto good = rut::FontFace::load(kCorpus + "font/box.ttf", why);
    ASSERT_NE(good, nullptr) << why;
    EXPECT_TRUE(good->hasGlyph('A'));
    // A face file over 16 MB is refused before it is read.
    const std::string big = testing::TempDir() + "/rut-big-font.ttf";
    {
        std::ofstream out(big, std::ios::binary);
        out.seekp((16 << 20) + 1);
        out.put('\0');
    }
    EXPECT_EQ(rut::FontFace::load(big, why), nullptr);
    EXPECT_NE(why.find("over 16 MB"), std::string::npos) << why;
    std::remove(big.c_str());
}

}  // namespace
