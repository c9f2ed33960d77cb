// A damaged font file is one clear error: the other face draws all the text, and with neither the
// library says why instead of handing the bytes to the rasteriser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/data/Assets.h"
#include "platform/render/Font.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, which the size check in the test turns into
// a clear stop.
std::string systemFont(const char* file) {
    std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(fontFiles, ADamagedFaceFallsBackOrFailsWithItsReason) {
    const std::string good = systemFont("DejaVuSans.ttf");
    // Also keeps the cuts and the overwritten bytes below within the data.
    ASSERT_GT(good.size(), 1000u);
    std::string zeroedDirectory = good;
    // Skips the 12 byte header and overwrites the first four table records of 16 bytes each with
    // 0xff. The file still starts like a font, but its tables cannot be found.
    for (size_t i = 12; i < 12 + 16 * 4; ++i) zeroedDirectory[i] = '\xff';
    struct Case {
        const char* name;
        std::string regular, bold;
        bool loads;
        const char* said;  // in the error when nothing loads
    };
    // The first three cases leave the bold face whole, so loading succeeds. In the last three
    // neither face is usable, and the error has to contain the given words.
    const std::vector<Case> cases = {
        {"empty regular", "", good, true, ""},
        {"truncated regular", good.substr(0, good.size() / 3), good, true, ""},
        {"damaged directory, bold good", zeroedDirectory, good, true, ""},
        {"both empty", "", "", false, "it is empty"},
        {"both cut short", good.substr(0, 200), good.substr(0, 11), false, "DejaVuSans"},
        {"not a font", std::string(4096, 'x'), std::string(64, '\0'), false, "does not start like"},
    };
    const fs::path root = fs::temp_directory_path() / ("rut-fonts-" + std::to_string(getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is rebuilt for each case, so no font from the previous one remains.
        fs::remove_all(root);
        fs::create_directories(root / "fonts");
        // Both streams are temporaries and close at once, so the files are complete before the
        // library loads them.
        std::ofstream(root / "fonts/DejaVuSans.ttf", std::ios::binary) << c.regular;
        std::ofstream(root / "fonts/DejaVuSans-Bold.ttf", std::ios::binary) << c.bold;
        rut::Assets::setRoot(root);
        rut::FontLibrary fonts;
        std::string error;
        EXPECT_EQ(fonts.load(error), c.loads) << error;
        if (c.loads) {
            // Text lays out with whichever face survived.
            rut::TextLayoutSettings s;
            s.width = 400;
            s.height = 100;
            s.pixelSize = 20;
            EXPECT_FALSE(rut::layoutText("Level 1", s, fonts).glyphs.empty());
        } else {
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
        }
    }
    fs::remove_all(root);
}

}  // namespace
