// The game binary's home screen with the cross-promotion button and the remote
// show car: what a headless run shows in its trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/GameBinary.h"
#include "platform/net/LoopbackHttps.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the game as a separate process and judges it by its exit code, its output and the trace it
// writes, one JSON object per line. Each test works in a fresh directory that holds the game's
// data, the script and the traces, and TearDown deletes it. home() puts the command together, and
// trace() reads the file back after the process has ended.
class PromoRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testnet::freshDir("ruttrack-promo");
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // A line that is not valid JSON throws and fails the test, while a missing file gives an empty
    // list. Callers that index into the result check its size or the exit code first.
    std::vector<json> trace(const std::string& name) const {
        std::vector<json> out;
        std::ifstream in(dir / name);
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }
    // A run on the home screen (the home button has been used before).
    e2etest::RunResult home(const std::string& extra, const std::string& env = "") {
        // The application identifier the promotion list's own entry names.
        return e2etest::runGame(
            "--headless --data-dir " + path("data") + " --pref isMenuBtClicked=int:1 " + extra,
            "env RUTTRACK_APP_ID=com.pelicorn.ruttrack " + env);
    }
    // Needs a "log" array in the trace line: the line is const, so operator[] cannot add a missing
    // key.
    static size_t errorsWith(const json& line, const std::string& part) {
        size_t n = 0;
        for (auto& l : line["log"])
            if (l["level"] == "error" && l["text"].get<std::string>().find(part) != std::string::npos) ++n;
        return n;
    }
    fs::path dir;
};

TEST_F(PromoRun, TheButtonPlaysAClipAndATapRecordsTheStoreLink) {
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the game reads it.
    std::ofstream(dir / "s.json")
        << R"([{"frame": 100, "click": "CrossPromoButton"}, {"frame": 130, "quit": true}])";
    auto r = home("--script " + path("s.json") + " --trace " + path("t.jsonl") + " --trace-every 10");
    ASSERT_EQ(r.code, 0) << r.out;
    auto t = trace("t.jsonl");
    // Guards the fixed indexes below. With a line every 10 frames and the quit at frame 130 there
    // are about 13 lines; t[2] and t[8] both come before the click at frame 100, and the last line
    // comes after it.
    ASSERT_GE(t.size(), 10u);
    EXPECT_TRUE(t[2]["ui"].contains("CrossPromoButton"));
    EXPECT_TRUE(t[2]["ui"].contains("CrossPromoVideo"));
    const json& early = t[2]["crossPromo"];
    const json& later = t[8]["crossPromo"];
    EXPECT_TRUE(later["playing"].get<bool>());
    EXPECT_NE(later["entry"], "Ruttrack") << "the entry pointing back at this game is filtered out";
    EXPECT_GT(later["frame"].get<int>(), early["frame"].get<int>()) << "the clip's frame rises";
    EXPECT_FALSE(t[8].contains("openUrl"));
    const json& after = t.back();
    ASSERT_TRUE(after.contains("openUrl")) << after.dump();
    // rfind with position 0 tests for a prefix. The end of the link is left open because it
    // depends on which entry was picked.
    EXPECT_EQ(after["openUrl"]["url"].get<std::string>().rfind(
                  "https://store.pelicorn.example/app?id=com.pelicorn.", 0),
              0u);
    EXPECT_FALSE(after["openUrl"]["refused"].get<bool>());

    // The same run again shows the same frames: the clip's frame follows game
    // time.
    auto again = home("--script " + path("s.json") + " --trace " + path("t2.jsonl") + " --trace-every 10");
    ASSERT_EQ(again.code, 0) << again.out;
    auto t2 = trace("t2.jsonl");
    ASSERT_EQ(t2.size(), t.size());
    // The whole crossPromo object is compared, so the picked entry has to repeat as well as the
    // clip's frame. The second run uses the data directory the first one left behind.
    for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t2[i]["crossPromo"], t[i]["crossPromo"]) << "line " << i;
}

TEST_F(PromoRun, ALoopbackServerBundleStandsTheShowCarInTheHomeScene) {
    const std::string car = path("ladav1_1.car");
    // The bundle is packed from the repository's own asset by the project's tool. Its normal
    // output is discarded, its errors stay visible, and any exit code but 0 ends the test here.
    ASSERT_EQ(std::system(("python3 " + std::string(RUT_SOURCE_DIR) + "/tools/make_bundle " + RUT_ASSETS_DIR +
                           "/bundles/ladav1_1/ShowCar.json -o " + car + " >/dev/null")
                              .c_str()),
              0);
    std::ifstream in(car, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The certificate is written to the test's directory, so it is removed along with the rest.
    auto cert = testnet::makeCertificate(dir, "assets");
    testnet::Server server(cert);
    int asked = 0;
    server.routes().Get("/AssetBundle/Ruttrack/ladav1_1.car",
                        [&](const httplib::Request&, httplib::Response& res) {
                            ++asked;
                            res.set_content(bytes, "application/octet-stream");
                        });
    server.start();
    const std::string env = "RUTTRACK_ASSET_HOST=127.0.0.1:" + std::to_string(server.port()) +
                            " RUTTRACK_CA_FILE=" + cert.certFile + " ";
    // Frames are fast headless while the download takes real time, so the run is long enough
    // to see it land on a busy machine too.
    auto r = home("--frames 3000 --trace " + path("t.jsonl") + " --trace-every 300", env);
    ASSERT_EQ(r.code, 0) << r.out;
    auto t = trace("t.jsonl");
    // Exactly one request: the game neither repeats the download nor leaves it out.
    EXPECT_EQ(asked, 1);
    // The last trace line is used because the frame at which the download lands differs from run
    // to run.
    ASSERT_TRUE(t.back().contains("remoteBundle")) << t.back().dump();
    EXPECT_EQ(t.back()["remoteBundle"]["placed"], "RemoteShowCar");
    EXPECT_EQ(t.back()["scene"], "Home");
    for (auto& line : t) EXPECT_EQ(errorsWith(line, "Remote car bundle"), 0u);
}

TEST_F(PromoRun, OfflineTheBundleIsOneErrorLineAndNothingElse) {
    // Nothing listens on this port, so the connection fails before a certificate matters and no CA
    // file is passed.
    const int port = testnet::closedPort();
    const std::string env = "RUTTRACK_ASSET_HOST=127.0.0.1:" + std::to_string(port) + " ";
    auto r = home("--frames 300 --trace " + path("t.jsonl") + " --trace-every 30", env);
    ASSERT_EQ(r.code, 0) << r.out;
    // Added up over the whole trace, so the total of 1 also means that the error is not repeated
    // in a later trace line.
    size_t lines = 0;
    for (auto& line : trace("t.jsonl")) {
        lines += errorsWith(line, "Remote car bundle 'ladav1_1.car' not placed");
        EXPECT_FALSE(line.contains("remoteBundle"));
    }
    EXPECT_EQ(lines, 1u);
    // The port number stands for the address here: if its digits are absent, the host and port
    // were not printed.
    EXPECT_EQ(r.out.find(std::to_string(port)), std::string::npos) << "the host stays out of the output";
}

}  // namespace
