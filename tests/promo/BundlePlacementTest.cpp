// The remote show car: a bundle from a loopback server stands in the scene; every fault of the
// network or of the bundle is one error line naming the bundle and the reason, and nothing placed.
#include <chrono>
#include <thread>

#include "../platform/bundle/BundleMaker.h"
#include "../services/ServicesFixture.h"
#include "platform/data/AssetBundle.h"
#include "platform/data/Reflect.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/net/LoopbackHttps.h"
#include "ui/RemoteBundleInitializer.h"

namespace {

using namespace bundletest;

// Tests RemoteBundleInitializer by two routes: a scene object that downloads its bundle from a
// loopback HTTPS server, and the static TemplateFromBundle call, which takes archive bytes
// directly and needs no network. The runtime settings say which host to ask, so the download tests
// set them, by serve() or by hand, before start() adds the component. The outcome is read from
// placed() and from the log the fixture collects, where the error lines are counted.
const char* kCar = R"({"name": "RemoteShowCar", "position": [3, 0, -6], "children": [
  {"name": "Body", "components": [{"type": "MeshRenderer", "material": {"texture": "paint.png"}}]}]})";

// The order of the manifest names matters: ShowCar.json comes first and is the asset expected in
// the scene, while Spare.json shows that a second valid asset is left out. paint.png is the
// texture the car's Body refers to.
std::vector<Entry> goodBundle() {
    return {file("manifest.json", manifest({"ShowCar.json", "Spare.json"})), file("ShowCar.json", kCar),
            file("Spare.json", R"({"name": "Spare"})"), file("paint.png", png())};
}

class BundlePlacement : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        rut::registerFxTypes();
        TypeRegistryAdd();
    }
    static void TypeRegistryAdd() { rut::TypeRegistry::instance().add<RemoteBundleInitializer>(); }

    // find() must return 0, so a line counts when it begins with this exact prefix, bundle name
    // included. Tests compare this number with errors(): when both are 1, the bundle line was the
    // sole error.
    size_t bundleErrors() const {
        size_t n = 0;
        for (auto& l : log)
            if (l.level == rut::LogLevel::Error &&
                l.text.find("Remote car bundle 'ladav1_1.car' not placed: ") == 0)
                ++n;
        return n;
    }
    size_t errors() const {
        size_t n = 0;
        for (auto& l : log) n += l.level == rut::LogLevel::Error;
        return n;
    }
    // Starts the component in the scene and runs until the download has an answer.
    RemoteBundleInitializer* start() {
        auto& o = rut::SceneObject::create("RemoteBundle");
        auto* rb = &o.addComponent<RemoteBundleInitializer>();
        // Either outcome ends the wait: a placed car or a log line about the bundle. A line left
        // over from an earlier start would end it at once, so a test that starts several
        // components clears the log in between.
        waitFor([&] { return rb->placed() || loggedContaining("Remote car bundle"); }, 3000);
        // Two more frames give a late second error line the chance to appear before the callers
        // count.
        frames(2);
        return rb;
    }
    void serve(std::function<void(const httplib::Request&, httplib::Response&)> answer) {
        cert = testnet::makeCertificate(testnet::freshDir("promo-bundle"), "assets");
        server = std::make_unique<testnet::Server>(cert);
        // The route must match the path the component asks for, or the server answers 404 and the
        // test sees another reason than the one it set up.
        server->routes().Get("/AssetBundle/Ruttrack/ladav1_1.car", std::move(answer));
        server->start();
        Pelicorn::RuntimeSettings rs;
        // The port is read after start(), once the server is listening. The test certificate goes
        // in as the CA file so that the client can verify this server.
        rs.assetHost = "127.0.0.1:" + std::to_string(server->port());
        rs.caFile = cert.certFile;
        Pelicorn::RuntimeSettings::Set(rs);
    }
    testnet::Certificate cert;
    std::unique_ptr<testnet::Server> server;
};

TEST_F(BundlePlacement, AServedBundlePlacesItsFirstAssetOnlyAtItsOwnPlace) {
    const std::string bytes = makeArchive(goodBundle());
    serve([&](const httplib::Request&, httplib::Response& res) {
        res.set_content(bytes, "application/octet-stream");
    });
    RemoteBundleInitializer* rb = start();
    // An assertion rather than an expectation, because the next lines dereference placed().
    ASSERT_TRUE(rb->placed()) << bundleErrors();
    EXPECT_EQ(rb->placed()->name, "RemoteShowCar");
    // -6 is the z written in kCar, so the car keeps the position from its own template.
    EXPECT_NEAR(rb->placed()->transform().position().z, -6, 1e-5);
    EXPECT_EQ(engine->findObject("Spare"), nullptr) << "only the first named asset is placed";
    EXPECT_EQ(errors(), 0u);
}

TEST_F(BundlePlacement, NetworkFaultsAreOneLineAndNothingElse) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* reason;
    };
    // 1024 bytes above the archive limit, taken from BundleLimits so that the case still exceeds
    // the cap if the limit changes.
    const std::string big(rut::BundleLimits{}.maxArchiveBytes + 1024, 'x');
    const Case cases[] = {
        {"refused",
         [&] {
             Pelicorn::RuntimeSettings rs;
             rs.assetHost = "127.0.0.1:" + std::to_string(testnet::closedPort());
             Pelicorn::RuntimeSettings::Set(rs);
         },
         "Connect"},
        {"not found",
         [&] { serve([](const httplib::Request&, httplib::Response& res) { res.status = 404; }); },
         "HTTP 404 NotFound"},
        {"over the cap",
         [&] {
             serve([&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "x/y"); });
         },
         "TooLarge"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty log, otherwise the counts of 1 below would add up over
        // the cases and start() would stop on the previous case's line.
        log.clear();
        // Stops the previous case's server before the next setup; in the first case there is none
        // and this does nothing.
        server.reset();
        c.setUp();
        RemoteBundleInitializer* rb = start();
        EXPECT_FALSE(rb->placed()) << c.what;
        EXPECT_EQ(bundleErrors(), 1u) << c.what;
        EXPECT_EQ(errors(), 1u) << c.what;
        EXPECT_TRUE(loggedContaining(c.reason)) << c.what;
        // Removes this case's component and runs a frame, so that it is gone before the next case
        // starts its own.
        rut::destroy(rb->object());
        frames(1);
    }
}

TEST_F(BundlePlacement, WithoutAnAssetServerNothingIsAskedAndNothingIsWrong) {
    Pelicorn::RuntimeSettings::Set({});
    RemoteBundleInitializer* rb = start();
    EXPECT_FALSE(rb->placed());
    EXPECT_EQ(errors(), 0u);
    EXPECT_TRUE(loggedContaining("no asset server is set"));
}

TEST_F(BundlePlacement, EveryBadBundleIsOneLineNamingItAndNothingIsPlaced) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Adds one bad entry to an otherwise good bundle, so the refusal can come from that entry
    // alone.
    auto with = [](Entry e) {
        auto es = goodBundle();
        es.push_back(std::move(e));
        return makeArchive(es);
    };
    const std::string good = makeArchive(goodBundle());
    // Each case pairs the archive with a part of the reason its error line must contain. The
    // truncated case keeps the first half of a good archive, and the last one is 3000 copies of a
    // single byte.
    const Case cases[] = {
        {"a path leaving the bundle", with(file("../../evil.png", png())), "leaves the bundle"},
        {"an absolute path", with(file("/etc/cron.d/x", "x")), "absolute path"},
        {"a link", with(Entry{"l.png", "", Entry::Kind::Symlink, "/etc/shadow"}), "is a link"},
        {"a missing asset",
         makeArchive({file("manifest.json", manifest({"Gone.json"})), file("ShowCar.json", kCar)}),
         "which is not in the bundle"},
        {"not a template",
         makeArchive({file("manifest.json", manifest({"paint.png"})), file("paint.png", png())}),
         "is not a template"},
        {"game logic",
         makeArchive({file("manifest.json", manifest({"A.json"})),
                      file("A.json", R"({"components": [{"type": "MainManager"}]})")}),
         "not allowed in a bundle"},
        {"truncated", good.substr(0, good.size() / 2), "truncated"},
        {"random", std::string(3000, '\x5a'), "not a bundle archive"},
    };
    for (const Case& c : cases) {
        log.clear();
        // The name passed here is the one the error line must quote, since bundleErrors() matches
        // it in the prefix.
        rut::Template t = RemoteBundleInitializer::TemplateFromBundle("ladav1_1.car", c.bytes);
        EXPECT_FALSE(t) << c.what;
        EXPECT_EQ(bundleErrors(), 1u) << c.what;
        EXPECT_EQ(errors(), 1u) << c.what;
        EXPECT_TRUE(loggedContaining(c.reason)) << c.what;
    }
    // Several of these archives still hold the good car, so its absence from the scene shows that
    // a refused bundle is refused as a whole.
    size_t placed = 0;
    engine->forEachObject([&](rut::SceneObject& o) { placed += o.name == "RemoteShowCar"; });
    EXPECT_EQ(placed, 0u);
}

}  // namespace
