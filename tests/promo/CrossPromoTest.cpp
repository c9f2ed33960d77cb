// The cross-promotion button: its list filtered and ordered once, weighted
// picks, a clip that cannot play dropped for another, a tap opening the store
// link.
#include <map>

#include "../services/ServicesFixture.h"
#include "platform/core/Random.h"
#include "platform/net/UrlOpener.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/video/VideoPlayer.h"
#include "services/CPButton.h"

namespace {

using Pelicorn::CPButton;
using Pelicorn::CPVideoList;
using Pelicorn::VideoAndUrl;

// Builds a CPButton with a given list of videos and store links, lets the engine run, and looks at
// the list, the player, the log and the last link opened. The button edits the shared list in
// place, so names() shows what its filtering and sorting left. Filtering compares links with the
// application identifier in the runtime settings, which SetUp fills with kSelf before a button is
// made. Picks are random, and SetUp seeds the generator so that a run can be repeated.
constexpr const char* kSelf = "com.pelicorn.ruttrack";

// With no url given the link is built from the name, so "a" gets an https link ending in
// com.pelicorn.a. An empty url therefore does not make an entry without a link; a test that needs
// one clears androidUrl afterwards.
VideoAndUrl entry(const std::string& name, float weight, const std::string& clip = "videos/MudRun.webm",
                  const std::string& url = "") {
    VideoAndUrl e;
    e.name = name;
    e.weight = weight;
    e.videoClip = rut::VideoClip{clip};
    e.androidUrl = url.empty() ? "https://store.pelicorn.example/app?id=com.pelicorn." + name : url;
    return e;
}

class CrossPromoTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        rut::registerVideoTypes();
        Pelicorn::RuntimeSettings s;
        s.appId = kSelf;
        Pelicorn::RuntimeSettings::Set(s);
        rut::UrlOpener::reset();
        rut::Random::initState(11);
    }
    // The opener's last link is static state and would outlive the test, so it is cleared here as
    // well as in SetUp.
    void TearDown() override {
        rut::UrlOpener::reset();
        ServicesFixture::TearDown();
    }
    // A button on a screen: the image, the player and the button on one object,
    // made with `list`.
    CPButton* make(std::vector<VideoAndUrl> list) {
        videoList = std::make_shared<CPVideoList>();
        videoList->list = std::move(list);
        auto& o = rut::SceneObject::create("CrossPromoButton");
        // The object stays inactive until the player, the image and the list are in place;
        // activating it last means the button does not start with a missing list.
        o.setActive(false);
        o.addComponent<rut::RectTransform>();
        o.addComponent<rut::Image>();
        // The button and player pointers follow the latest make() call, so a second call in one
        // test redirects them to the new object.
        button = &o.addComponent<rut::Button>();
        player = &o.addComponent<rut::VideoPlayer>();
        auto& cp = o.addComponent<CPButton>();
        cp._videoList = videoList;
        o.setActive(true);
        return &cp;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (auto& e : videoList->list) n.push_back(e.name);
        return n;
    }
    std::shared_ptr<CPVideoList> videoList;
    rut::Button* button = nullptr;
    rut::VideoPlayer* player = nullptr;
};

TEST_F(CrossPromoTest, SetUpDropsBadEntriesFromTheEndAndOrdersHeaviestFirstStably) {
    auto noUrl = entry("nourl", 1);
    noUrl.androidUrl.clear();
    auto noVideo = entry("novideo", 1, "");
    // Seven entries go in and four stay. "self" weighs 9 and would lead the list if it were kept.
    // heavyA and heavyB tie at 2.5 and keep their order, and mid at 2.1 must follow them: a
    // comparison that cut the difference of 0.4 to a whole number would treat all three as equal.
    make({entry("light", 1),
          entry("self", 9, "videos/MudRun.webm", std::string("https://s.example/a?id=") + kSelf),
          entry("heavyA", 2.5f), noUrl, entry("heavyB", 2.5f), noVideo, entry("mid", 2.1f)});
    EXPECT_EQ(names(), (std::vector<std::string>{"heavyA", "heavyB", "mid", "light"}))
        << "weights 0.4 apart are still ordered, equal ones keep their order";
    // The order of the warnings shows the direction of the walk: novideo, nourl and self are
    // reported from the back of the list to the front.
    std::vector<std::string> removals;
    for (auto& l : log)
        if (l.text.find("Removing") != std::string::npos) removals.push_back(l.text);
    EXPECT_EQ(removals,
              (std::vector<std::string>{"[TALLOWIN][WARN] Removing novideo because it does not contain store "
                                        "url or video",
                                        "[TALLOWIN][WARN] Removing nourl because it does not contain store "
                                        "url or video",
                                        "[TALLOWIN][WARN] Removing self because it is targeting this game"}));
}

TEST_F(CrossPromoTest, AListOfOnlyThisGameRemovesTheButton) {
    make({entry("self", 1, "videos/MudRun.webm", std::string("https://s.example/x?id=") + kSelf)});
    EXPECT_TRUE(logged("[TALLOWIN][WARN] Removing self because it is targeting this game"));
    EXPECT_TRUE(logged("[TALLOWIN][ERROR] No CP video and url found!"));
    // Checked before the next frame, because the frame removes the object and the player with it.
    EXPECT_FALSE(player->isPlaying()) << "nothing plays";
    frames(1);
    EXPECT_EQ(engine->findObject("CrossPromoButton"), nullptr);
}

TEST_F(CrossPromoTest, BundleIdIsWhatFollowsTheFirstIdMark) {
    // The mark is the exact text "?id=". Nothing after it gives an empty string, a second mark
    // belongs to the result, and "&id=" does not count, so that link has no bundle id at all.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://s.example/app?id=com.a.b", "com.a.b"},
        {"https://s.example/app?id=", ""},
        {"https://s.example/app?id=x?id=y", "x?id=y"},
        {"https://s.example/app?ref=1&id=z", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& [url, id] : cases) {
        VideoAndUrl e;
        e.androidUrl = url;
        EXPECT_EQ(e.bundleID(), id) << url;
    }
}

// Pick takes the list, a roll and the previous index. The weights 3 and 1 divide the rolls into 0
// up to 3 for the first entry and 3 up to 4 for the second.
TEST_F(CrossPromoTest, PicksFollowTheWeightsAndTheTotalPicksNothingNew) {
    const std::vector<VideoAndUrl> list = {entry("three", 3), entry("one", 1)};
    int counts[2] = {0, 0};
    // About 6000 of 8000 rolls should fall to the first entry and 2000 to the second, a ratio of
    // 3. The band of 0.3 on either side is roughly four standard deviations wide.
    for (int i = 0; i < 8000; ++i) ++counts[CPButton::Pick(list, rut::Random::range(0.0f, 4.0f), 0)];
    const double ratio = static_cast<double>(counts[0]) / counts[1];
    EXPECT_GT(ratio, 2.7);
    EXPECT_LT(ratio, 3.3);
    // The previous index differs from the expected one in this call and the next, so the result
    // must come from the weights. A roll equal to the running sum 3 already belongs to the second
    // entry.
    EXPECT_EQ(CPButton::Pick(list, 2.999f, 1), 0);
    EXPECT_EQ(CPButton::Pick(list, 3.0f, 0), 1);
    EXPECT_EQ(CPButton::Pick(list, 4.0f, 1), 1) << "the total keeps the previous entry";
    EXPECT_EQ(CPButton::Pick(list, 4.0f, 0), 0);
}

TEST_F(CrossPromoTest, TheButtonPlaysItsPickAndTheFrameRises) {
    CPButton* cp = make({entry("a", 1)});
    frames(1);
    ASSERT_TRUE(player->isPlaying());
    EXPECT_EQ(player->clip.path, cp->current()->videoClip.path);
    // The frame number is compared with itself twenty engine frames later, so the test does not
    // depend on the clip's frame rate.
    const int64_t first = player->frame();
    frames(20);
    EXPECT_GT(player->frame(), first);

    // Leaving the application stops the preview; coming back picks and plays
    // again.
    engine->applicationFocus(false);
    EXPECT_FALSE(player->isPlaying());
    engine->applicationFocus(true);
    EXPECT_TRUE(player->isPlaying());
    // Hiding the object must stop the player too, not just losing the application's focus.
    cp->object().setActive(false);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(CrossPromoTest, AClipThatCannotPlayDropsItsEntryAndAnotherPlays) {
    // Both bad entries have a link and a clip path, so no field is empty: one path names no file
    // and the other a file that is not a video. "good" is the lightest and must be the one left.
    make({entry("broken", 5, "videos/none-such.webm"), entry("cut", 4, "scenes/build.json"),
          entry("good", 1)});
    frames(5);
    EXPECT_EQ(names(), std::vector<std::string>{"good"});
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->clip.path, "videos/MudRun.webm");
    // An entry dropped for its clip is reported in the same words as one with an empty field.
    EXPECT_TRUE(
        logged("[TALLOWIN][WARN] Removing broken because it does not "
               "contain store url or video"));
    EXPECT_TRUE(
        logged("[TALLOWIN][WARN] Removing cut because it does not "
               "contain store url or video"));
}

TEST_F(CrossPromoTest, NoClipThatPlaysRemovesTheButton) {
    // Once the single entry is dropped the list is empty, which ends like a list that was empty
    // after filtering: one error and no button.
    make({entry("broken", 1, "videos/none-such.webm")});
    frames(3);
    EXPECT_TRUE(logged("[TALLOWIN][ERROR] No CP video and url found!"));
    EXPECT_EQ(engine->findObject("CrossPromoButton"), nullptr);
}

TEST_F(CrossPromoTest, ATapOpensTheShownEntrysStoreLinkHttpsOnly) {
    make({entry("a", 1)});
    frames(1);
    button->click();
    EXPECT_EQ(rut::UrlOpener::last().url, "https://store.pelicorn.example/app?id=com.pelicorn.a");
    EXPECT_FALSE(rut::UrlOpener::last().refused);

    // This entry passes the list's filter because it has a link and a clip; the plain http scheme
    // is refused at the tap.
    make({entry("plain", 1, "videos/MudRun.webm", "http://store.example/app?id=com.pelicorn.plain")});
    frames(1);
    button->click();
    EXPECT_TRUE(rut::UrlOpener::last().refused);
    EXPECT_TRUE(
        loggedContaining("Not opening 'http://store.example/app?id=com.pelicorn.plain': only "
                         "https: links open"));
}

}  // namespace
