// Asset bundles: a good bundle's templates build with their references kept inside the bundle;
// every kind of bad bundle is refused whole with its reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../scene/SceneFixture.h"
#include "BundleMaker.h"
#include "platform/data/AssetBundle.h"
#include "platform/data/Assets.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/fx/SpriteRenderer.h"

namespace rut::test {
namespace {

using namespace bundletest;
namespace fs = std::filesystem;

// The tree makes five objects: the root plus Body, Wheel, Badge and Light. Between them they use
// each kind of reference a template can hold here: a material texture, a model, a sprite and a
// nested template. Body and Badge share one image, so replacing textures/paint.png in a case
// affects both.
const char* kCar = R"({"name": "ShowCar", "position": [4, 0, 2], "rotation": [0, 30, 0], "children": [
  {"name": "Body", "components": [{"type": "MeshRenderer", "primitive": "box",
                                   "material": {"color": [0.8, 0.2, 0.1], "texture": "textures/paint.png"}}]},
  {"name": "Wheel", "position": [1, 0, 0], "components": [{"type": "MeshRenderer", "model": "models/wheel.gltf"}]},
  {"name": "Badge", "components": [{"type": "SpriteRenderer", "sprite": "textures/paint.png"}]},
  {"template": "parts/Light.json", "name": "Light"}]})";
// Nested by kCar under another name: this root is called Lamp, the car renames it Light, and the
// good-bundle test finds it as Light.
const char* kLight = R"({"name": "Lamp", "components": [{"type": "MeshRenderer", "primitive": "sphere"}]})";

// Six entries, of which the manifest lists two. The light, the model and its buffer are reached
// through references alone, the buffer through the model's own text as a name relative to models/.
// ShowCar.json stands first in the manifest because tests load assetNames().front() as the
// template.
std::vector<Entry> goodEntries() {
    return {file("manifest.json", manifest({"ShowCar.json", "textures/paint.png"})),
            file("ShowCar.json", kCar),
            file("parts/Light.json", kLight),
            file("textures/paint.png", png()),
            file("models/wheel.gltf", gltf("wheel.bin")),
            file("models/wheel.bin", triangleBuffer())};
}

// The good bundle with one entry replaced (or added, when its path is new).
std::vector<Entry> with(Entry changed) {
    // A fresh set for each call, so changes made for one case never reach another.
    auto es = goodEntries();
    for (auto& e : es)
        if (e.path == changed.path) {
            // Replacing in place keeps the entry's position and the count of six. Paths are
            // compared as plain text, so another spelling of the same path would be appended
            // instead.
            e = changed;
            return es;
        }
    // A new path goes last, after the manifest and the good files, and makes seven entries.
    es.push_back(changed);
    return es;
}

class BundleTest : public EngineTest {
protected:
    // gtest builds a new fixture for each test, so the component types and the asset root are set
    // again before every test body loads a template.
    BundleTest() {
        registerFxTypes();
        Assets::setRoot(RUT_ASSETS_DIR);
    }
};

TEST_F(BundleTest, GoodBundleListsItsAssetsAndItsTemplateBuildsFromItsOwnFiles) {
    std::string why;
    // The result is tested as a boolean before use, and the reason is streamed so that a failure
    // here explains itself.
    auto b = AssetBundle::fromMemory("ladav1_1.car", makeArchive(goodEntries()), why);
    ASSERT_TRUE(b) << why;
    // Compares the whole list, order included: files that are merely referred to, such as
    // parts/Light.json, must not show up as assets.
    EXPECT_EQ(b->assetNames(), (std::vector<std::string>{"ShowCar.json", "textures/paint.png"}));
    Template t = b->loadTemplate(b->assetNames().front(), why);
    ASSERT_TRUE(t) << why;
    // Unloading comes before instantiate on purpose: a template already loaded has to stay
    // buildable, and the files it refers to have to stay readable, after the bundle stops giving
    // out new ones.
    b->unload();
    EXPECT_FALSE(b->loadTemplate("ShowCar.json", why)) << "an unloaded bundle loads nothing more";

    SceneObject* car = instantiate(t);
    ASSERT_TRUE(car);
    EXPECT_EQ(car->name, "ShowCar");
    EXPECT_NEAR(car->transform().position().x, 4, 1e-5) << "the template's own position";
    auto* body = car->transform().find("Body")->object().getComponent<MeshRenderer>();
    auto* wheel = car->transform().find("Wheel")->object().getComponent<MeshRenderer>();
    auto* badge = car->transform().find("Badge")->object().getComponent<SpriteRenderer>();
    // Stops the test if a component is missing, since the pointers are dereferenced just below.
    ASSERT_TRUE(body && wheel && badge);
    ASSERT_TRUE(car->transform().find("Light"));
    // One reference of each file kind: texture, model and sprite. The template wrote them as
    // bundle-relative paths such as textures/paint.png, and loading must have turned them into
    // names under @bundles/.
    for (const std::string& ref : {body->material.texture, wheel->model, badge->sprite.path}) {
        // rfind with position 0 can match at index 0 or not at all, so a result of 0 means the
        // reference starts with the prefix.
        EXPECT_EQ(ref.rfind("@bundles/", 0), 0u) << ref;
        std::string w;
        EXPECT_TRUE(fs::is_regular_file(Assets::resolve(ref, w)))
            << ref << " is read from the bundle's files";
    }
    // Checked last, so that it covers loading, unloading, building and resolving together.
    EXPECT_EQ(log.errorCount(), 0u) << log.dump();
}

TEST_F(BundleTest, PlainTarAndAFolderEntryAreFine) {
    auto es = goodEntries();
    // The folder goes in front of everything, so the manifest is no longer the archive's first
    // entry and must still be found.
    es.insert(es.begin(), Entry{"textures", "", Entry::Kind::Dir});
    std::string why;
    // Passing false asks the maker for a bare tar; the same call has to accept it without being
    // told which form it gets.
    auto b = AssetBundle::fromMemory("plain.car", makeArchive(es, false), why);
    ASSERT_TRUE(b) << why;
    EXPECT_TRUE(b->loadTemplate("ShowCar.json", why)) << why;
}

// Holds finished bytes instead of entries, so that cut-off archives and plain noise fit the same
// table as well-formed archives with one bad entry.
struct BadCase {
    const char* what;
    std::string bytes;
    const char* reason;
};

TEST_F(BundleTest, EveryBadArchiveIsRefusedWhole) {
    // Kept whole so that the truncated case below can take its first half.
    const std::string good = makeArchive(goodEntries());
    std::string noise(4000, '\0');
    // A fixed formula instead of a random source gives the same bytes on every run. The low byte
    // of i * 7919 / 8 is kept: i = 1 gives 989, stored as 0xDD, and i = 2 gives 1979, stored as
    // 0xBB.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919u) >> 3);
    // Nearly every row spoils one thing, so the expected reason can be told from the others.
    // "textures/../../x.png" goes down one folder and up two, ending above the root although it
    // starts inside. "./ShowCar.json" differs from "ShowCar.json" as text, so duplicates have to
    // be found on the cleaned path. The plain tar is cut at 1500 bytes, which is two whole
    // 512-byte tar blocks and 476 bytes of a third.
    const BadCase cases[] = {
        {"an entry leaving the bundle", makeArchive(with(file("../escape.png", png()))), "leaves the bundle"},
        {"an entry deep and back out", makeArchive(with(file("textures/../../x.png", png()))),
         "leaves the bundle"},
        {"an absolute entry", makeArchive(with(file("/tmp/abs.png", png()))), "absolute path"},
        {"a symbolic link", makeArchive(with(Entry{"link.png", "", Entry::Kind::Symlink, "/etc/passwd"})),
         "is a link"},
        {"a hard link", makeArchive(with(Entry{"hard.png", "", Entry::Kind::Hardlink, "textures/paint.png"})),
         "is a link"},
        {"a device-like entry", makeArchive(with(Entry{"pipe", "", Entry::Kind::Fifo})), "not a plain file"},
        {"a backslash name", makeArchive(with(file("a\\..\\b.png", png()))), "may not use"},
        {"the same entry twice", makeArchive([] {
             // Appends a second entry for a path that is already there, with different content, so
             // neither copy may quietly win.
             auto es = goodEntries();
             es.push_back(file("./ShowCar.json", kLight));
             return es;
         }()),
         "appears twice"},
        {"no manifest", makeArchive({file("ShowCar.json", kCar)}), "no manifest.json"},
        {"a manifest that is not JSON", makeArchive(with(file("manifest.json", "assets: car"))), "not JSON"},
        {"a manifest listing nothing", makeArchive(with(file("manifest.json", manifest({})))),
         "lists no assets"},
        {"a manifest naming a missing asset",
         makeArchive(with(file("manifest.json", manifest({"Gone.json"})))),
         "'Gone.json', which is not in the bundle"},
        {"a manifest naming a path outside",
         makeArchive(with(file("manifest.json", manifest({"../x.json"})))), "names an asset it may not"},
        {"an empty archive", makeArchive({}), "an empty archive"},
        {"no bytes", "", "not a bundle archive"},
        {"random bytes", noise, "not a bundle archive"},
        {"a truncated archive", good.substr(0, good.size() / 2), "truncated"},
        {"a plain tar cut short", makeArchive(goodEntries(), false).substr(0, 1500), "truncated"},
    };
    for (const BadCase& c : cases) {
        // A new string for each row, so a reason left by an earlier row cannot satisfy this one.
        std::string why;
        EXPECT_FALSE(AssetBundle::fromMemory("bad.car", c.bytes, why)) << c.what;
        // Matches a part of the message, which leaves the wording around it free to change.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

TEST_F(BundleTest, SizeCapsHoldForTheArchiveEachEntryAndTheWhole) {
    const std::string zeros(20000, '\0');  // compresses to almost nothing
    // Each row pairs one lowered limit with the message that limit must give; the archive is the
    // same for all rows.
    struct Cap {
        const char* what;
        BundleLimits limits;
        const char* reason;
    };
    // Four sets that start from the defaults and lower one field each, so a refusal can be traced
    // to that field.
    BundleLimits archive, entry, whole, count;
    archive.maxArchiveBytes = 100;
    // The file of 20000 zeros is twice this cap, and the message must name it.
    entry.maxEntryBytes = 10000;
    // Below the 20000 bytes of zeros alone, while the entry cap stays at its default, so the
    // refusal has to come from the running total and not from a single entry.
    whole.maxUnpackedBytes = 15000;
    // The archive built below has seven entries, the six good ones and zeros.bin, so the fourth is
    // already too many.
    count.maxEntries = 3;
    const Cap caps[] = {{"the download", archive, "archive is over the size cap"},
                        {"one entry", entry, "entry 'zeros.bin' is over the size cap"},
                        {"all unpacked", whole, "unpacked size is over the cap"},
                        {"the number of entries", count, "more than 3 entries"}};
    const std::string bytes = makeArchive(with(file("zeros.bin", zeros)));
    for (const Cap& c : caps) {
        std::string why;
        EXPECT_FALSE(AssetBundle::fromMemory("big.car", bytes, why, c.limits)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

TEST_F(BundleTest, TemplatesHoldOnlyLooksAndReferToTheirOwnBundle) {
    // Replaces the car's text with a bare root whose children are the given JSON, so each case
    // writes just the child that matters. The argument is spliced in as it is and may hold several
    // objects separated by commas.
    const auto car = [](const std::string& inner) {
        return file("ShowCar.json", R"({"name": "ShowCar", "children": [)" + inner + "]}");
    };
    struct TemplateCase {
        const char* what;
        std::vector<Entry> entries;
        const char* reason;
    };
    // The archives themselves are well formed; what is wrong lies in the content that loading a
    // template reads. Some rows name files that are present but of the wrong kind, such as the
    // manifest as a sprite, so being in the bundle is not enough. The wheel rows leave the car
    // alone and spoil the model it uses, which shows that the check follows references into the
    // model's buffer names. In the self-holding row the car uses parts/Light.json, which then uses
    // itself.
    const TemplateCase cases[] = {
        {"an asset that is not a template", with(file("manifest.json", manifest({"textures/paint.png"}))),
         "'textures/paint.png' is not a template"},
        {"a template that is not JSON", with(file("ShowCar.json", "not json")), "not a template (not JSON)"},
        {"a template that is a list", with(file("ShowCar.json", "[1, 2]")), "is not a template"},
        {"a physics body", with(car(R"({"components": [{"type": "Rigidbody", "mass": 5}]})")),
         "a Rigidbody is not allowed in a bundle"},
        {"game logic", with(car(R"({"components": [{"type": "MainManager"}]})")),
         "a MainManager is not allowed"},
        {"a layer that reaches the game's physics", with(car(R"({"layer": 9})")), "'layer' is not allowed"},
        {"a texture outside the bundle",
         with(car(
             R"({"components": [{"type": "MeshRenderer", "material": {"texture": "textures/dirt.png"}}]})")),
         "refers to 'textures/dirt.png', which is not in the bundle"},
        {"a texture above the bundle",
         with(car(
             R"({"components": [{"type": "MeshRenderer", "material": {"texture": "../../etc/x.png"}}]})")),
         "which is not in the bundle"},
        {"an absolute model path",
         with(car(R"({"components": [{"type": "MeshRenderer", "model": "/etc/passwd"}]})")),
         "outside the bundle"},
        {"a game template", with(car(R"({"template": "templates/cars/Tire.json"})")),
         "template 'templates/cars/Tire.json', which is not in the bundle"},
        {"a model whose buffer leaves the bundle",
         with(file("models/wheel.gltf", gltf("../../../etc/passwd"))),
         "'models/wheel.gltf' refers to '../../../etc/passwd', outside the bundle"},
        {"a model buffer by URL", with(file("models/wheel.gltf", gltf("file:///etc/passwd"))),
         "outside the bundle"},
        {"a model that is not one", with(file("models/wheel.gltf", "{}")),
         "'models/wheel.gltf' is not a model"},
        {"a texture that is not an image", with(file("textures/paint.png", "GIF89a")),
         "as a texture, which is not an image"},
        {"a sprite naming the manifest",
         with(car(R"({"components": [{"type": "SpriteRenderer", "sprite": "manifest.json"}]})")),
         "'manifest.json' as a texture, which is not an image"},
        {"a model naming a texture",
         with(car(R"({"components": [{"type": "MeshRenderer", "model": "textures/paint.png"}]})")),
         "as a model, which it is not"},
        {"a template holding itself", with(file("parts/Light.json", R"({"template": "parts/Light.json"})")),
         "contains itself"},
        {"a field the component does not have",
         with(car(R"({"components": [{"type": "MeshRenderer", "script": "rm -rf"}]})")),
         "unknown field 'script'"},
    };
    for (const TemplateCase& c : cases) {
        std::string why;
        auto b = AssetBundle::fromMemory("bad.car", makeArchive(c.entries), why);
        // Opening must succeed, which pins the refusal to loadTemplate. ASSERT also ends the test
        // before a null bundle could be used.
        ASSERT_TRUE(b) << c.what << ": " << why;
        // The first listed asset is ShowCar.json except in the first row, whose manifest lists the
        // texture alone.
        EXPECT_FALSE(b->loadTemplate(b->assetNames().front(), why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

// A PNG's signature and header claiming `w` x `h`: the size check reads no further.
std::string pngClaiming(uint32_t w, uint32_t h) {
    // The first 16 bytes are the 8-byte PNG signature and the length and type of the IHDR chunk;
    // width and height follow as bytes 16 to 23.
    std::string s = png().substr(0, 16);
    // PNG stores numbers with the high byte first, hence shifts from 24 down to 0: 4096 becomes 00
    // 00 10 00.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
    // Continues after the original width and height, so the length is unchanged.
    return s + png().substr(24);
}

// What a looks-only bundle may ask of the game: objects, particles and pixels within the caps,
// checked before anything is built or decoded.
TEST_F(BundleTest, ContentStaysWithinTheLimits) {
    const auto car = [](const std::string& inner) {
        return file("ShowCar.json", R"({"name": "ShowCar", "children": [)" + inner + "]}");
    };
    // Makes n nameless objects joined by commas: n = 3 gives {},{},{}. No comma goes before the
    // first, which keeps the JSON valid.
    const auto empties = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += i ? ",{}" : "{}";
        return s;
    };
    // The fields follow a comma after the type, so the argument must hold at least one member and
    // no comma of its own at either end.
    const auto particles = [](const std::string& fields) {
        return R"({"components": [{"type": "ParticleSystem", )" + fields + "}]}";
    };
    // Five sprites on five separate files. One image has 4096 * 4096 = 16777216 pixels and is
    // within the cap for a single texture; four make exactly 67108864, the cap for all together,
    // and the fifth goes over it.
    std::vector<Entry> fiveBig = with(car(R"({"components": [{"type": "SpriteRenderer", "sprite": "t0.png"}]},
        {"components": [{"type": "SpriteRenderer", "sprite": "t1.png"}]},
        {"components": [{"type": "SpriteRenderer", "sprite": "t2.png"}]},
        {"components": [{"type": "SpriteRenderer", "sprite": "t3.png"}]},
        {"components": [{"type": "SpriteRenderer", "sprite": "t4.png"}]})"));
    for (int i = 0; i < 5; ++i)
        fiveBig.push_back(file("t" + std::to_string(i) + ".png", pngClaiming(4096, 4096)));
    struct LimitCase {
        const char* what;
        std::vector<Entry> entries;
        const char* reason;  // empty: within the limits
    };
    // Rows with an empty reason must load and the others must fail. With 10000 empty children the
    // root makes 10001 objects. Through the light, 9999 children and their parent make 10000, and
    // the car's other four objects bring it to 10004, so nested templates count toward the
    // template that uses them. The particle row sits exactly on its three caps, which shows that
    // the caps themselves are allowed.
    const LimitCase cases[] = {
        {"10,000 objects", with(car(empties(9998))), ""},
        {"10,001 objects", with(car(empties(10000))), "makes more than 10000 objects"},
        {"objects through a used template",
         with(file("parts/Light.json", R"({"name": "Lamp", "children": [)" + empties(9999) + "]}")),
         "'ShowCar.json' makes more than 10000 objects"},
        {"particles at the caps",
         with(car(particles(R"("maxParticles": 1000, "emissionRate": 1000, "startLifetime": 30)"))), ""},
        {"an emission rate of 1e9", with(car(particles(R"("emissionRate": 1e9)"))),
         "emissionRate: 1000000000.0 is over the bundle cap of 1000.0"},
        {"a million particles", with(car(particles(R"("maxParticles": 1000000)"))), "maxParticles"},
        {"a lifetime of a minute", with(car(particles(R"("startLifetime": 60)"))), "startLifetime"},
        {"a texture claiming 20000 x 20000", with(file("textures/paint.png", pngClaiming(20000, 20000))),
         "'textures/paint.png' is 20000 x 20000, over the cap of 4096 x 4096"},
        {"five textures of 4096 x 4096", fiveBig, "textures are over the cap of 67108864 pixels together"},
    };
    for (const LimitCase& c : cases) {
        std::string why;
        auto b = AssetBundle::fromMemory("limits.car", makeArchive(c.entries), why);
        ASSERT_TRUE(b) << c.what << ": " << why;
        const bool ok = static_cast<bool>(b->loadTemplate("ShowCar.json", why));
        // Reports a load that went the wrong way in either direction: a good row refused or a bad
        // row accepted.
        EXPECT_EQ(ok, std::string(c.reason).empty()) << c.what << ": " << why;
        if (!ok) {
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        }
    }
    // Folders count toward the entry cap as files do.
    auto es = goodEntries();
    // Six files and three folders make nine entries against a cap of eight; counting files alone
    // would give six and let the archive through.
    for (int i = 0; i < 3; ++i) es.push_back(Entry{"d" + std::to_string(i), "", Entry::Kind::Dir});
    BundleLimits limits;
    limits.maxEntries = 8;
    std::string why;
    EXPECT_FALSE(AssetBundle::fromMemory("dirs.car", makeArchive(es), why, limits));
    EXPECT_NE(why.find("more than 8 entries"), std::string::npos) << why;
}

// A bundle unpacks into a folder made fresh and private under the cache root, never through a
// link planted there; what an earlier run left is cleared without following its links.
TEST_F(BundleTest, UnpacksIntoAPrivateFolderAndClearsLeftovers) {
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path top = fs::path(testing::TempDir()) / ("rut-bundle-cache-" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left; a missing folder is no error
    // here.
    fs::remove_all(top);
    fs::create_directories(top / "outside");
    // The temporary stream closes at the end of this statement, so the file is on disk before
    // anything is cleared.
    std::ofstream(top / "outside" / "keep.txt") << "not the game's";
    const fs::path root = top / "bundles";
    fs::create_directories(root / "ruttrack-bundles-old");
    // The link inside the old folder leads to a real directory: a removal that followed it would
    // delete keep.txt.
    fs::create_directory_symlink(top / "outside", root / "ruttrack-bundles-old" / "link");
    // The root is shared by all bundles, so it has to be set before the clearing and the
    // unpacking, and set back at the end.
    AssetBundle::setCacheRoot(root);
    AssetBundle::clearLeftovers();
    EXPECT_FALSE(fs::exists(root / "ruttrack-bundles-old"));
    EXPECT_TRUE(fs::exists(top / "outside" / "keep.txt"));
    std::string why;
    {
        auto b = AssetBundle::fromMemory("private.car", makeArchive(goodEntries()), why);
        ASSERT_TRUE(b) << why;
        ASSERT_TRUE(b->loadTemplate("ShowCar.json", why)) << why;
        int runs = 0;
        // The root must hold exactly one folder while the bundle is alive, with the expected name
        // prefix and access for its owner alone.
        for (const auto& e : fs::directory_iterator(root)) {
            ++runs;
            EXPECT_EQ(e.path().filename().string().rfind("ruttrack-bundles-", 0), 0u) << e.path();
            // The mask drops the set-id and sticky bits and leaves the nine access bits, which
            // must be 0700.
            EXPECT_EQ(fs::status(e.path()).permissions() & fs::perms::all, fs::perms::owner_all) << e.path();
        }
        EXPECT_EQ(runs, 1);
    }
    // A root that is a link to somewhere else is not unpacked into.
    fs::create_directory_symlink(top / "outside", top / "planted");
    AssetBundle::setCacheRoot(top / "planted");
    EXPECT_FALSE(AssetBundle::fromMemory("planted.car", makeArchive(goodEntries()), why));
    EXPECT_NE(why.find("private folder"), std::string::npos) << why;
    // Still one entry, keep.txt: the refusal has to come before anything is written through the
    // link.
    EXPECT_EQ(std::distance(fs::directory_iterator(top / "outside"), fs::directory_iterator()), 1);
    // Points the shared root away from the test's folder before that is deleted, so later tests do
    // not unpack into it.
    AssetBundle::setCacheRoot(fs::temp_directory_path());
    fs::remove_all(top);
}

}  // namespace
}  // namespace rut::test
