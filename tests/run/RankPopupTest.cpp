// The leaderboard popup of the win panel: the rank it keeps, the row it labels, the call back.
#include "platform/ui/RankPopup.h"
#include "platform/ui/RectTransform.h"
#include "run/RunFixture.h"

namespace {

class runRankPopup : public RunFixture {
protected:
    // Makes a popup by itself, apart from the win panel's, so that show can be called straight
    // from a test.
    rut::RankPopup& makePopup() {
        auto& o = rut::SceneObject::create("Popup");
        o.addComponent<rut::RectTransform>();
        return o.addComponent<rut::RankPopup>();
    }
    // The rank shown in the row labelled `name`, or -1.
    int rowRankOf(const std::string& name) {
        int rank = -1;
        engine->forEachObject([&](rut::SceneObject& o) {
            // Takes the first match and skips the rest. rfind at position 0 tests for a prefix, so
            // a row's name may go on after RankRow; rows that are switched off are passed over.
            if (rank >= 0 || o.name.rfind("RankRow", 0) != 0 || !o.activeInHierarchy()) return;
            rut::Text *r = nullptr, *n = nullptr;
            for (rut::Transform* c : o.transform().children()) {
                if (c->object().name == "Rank") r = c->object().getComponent<rut::Text>();
                if (c->object().name == "Name") n = c->object().getComponent<rut::Text>();
            }
            if (r && n && n->text == name) rank = std::stoi(r->text);
        });
        return rank;
    }
};

struct GainCase {
    int stored;
    int gain;
    int after;
};

void PrintTo(const GainCase& c, std::ostream* os) { *os << "rank " << c.stored << " up " << c.gain; }

class runRankGain : public runRankPopup, public ::testing::WithParamInterface<GainCase> {};

TEST_P(runRankGain, MovesTheStoredRankUpByTheGainNeverPastFirstAndCallsBackOnce) {
    const GainCase& c = GetParam();
    store->setInt("rankpopup_rank", c.stored);
    store->setString("nickname", "Ana");
    launch();
    frames(10);
    rut::RankPopup& popup = makePopup();
    EXPECT_EQ(popup.storedRank(), c.stored);
    int calls = 0;
    popup.show(c.gain, [&] { ++calls; });
    const int expected = c.after;
    // The new rank is stored by show itself, before the callback comes, so it is kept even if the
    // popup does not run to its end.
    EXPECT_EQ(store->getInt("rankpopup_rank", 0), expected);
    EXPECT_TRUE(popup.isShowing());
    EXPECT_EQ(calls, 0);
    ASSERT_GE(framesUntil([&] { return calls > 0; }, 300), 0);
    // Two more seconds, in which a second callback would show up.
    frames(120);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(popup.isShowing());
    EXPECT_EQ(popup.shownRank(), expected);
    EXPECT_EQ(rowRankOf("Ana"), expected);
}

// A rise lowers the number: 900 - 37 = 863. 30 - 37 would be -7 and is held at 1, and a gain of -4
// counts as none, so 100 stays.
INSTANTIATE_TEST_SUITE_P(run, runRankGain,
                         ::testing::Values(GainCase{900, 37, 863}, GainCase{40, 2, 38}, GainCase{30, 37, 1},
                                           GainCase{1, 5, 1}, GainCase{100, 0, 100}, GainCase{100, -4, 100}));

TEST_F(runRankPopup, ANewPlayerStartsInTheConfiguredRangeAndKeepsTheRankBetweenShows) {
    launch();
    frames(10);
    rut::RankPopup& popup = makePopup();
    // The rank is drawn and stored when the popup is created, before the first show.
    const int drawn = store->getInt("rankpopup_rank", 0);
    EXPECT_GE(drawn, popup.startRank);
    EXPECT_LE(drawn, popup.startRankMax);
    EXPECT_EQ(popup.storedRank(), drawn);
    // An empty callback is allowed.
    popup.show(12, {});
    const int first = store->getInt("rankpopup_rank", 0);
    EXPECT_EQ(first, drawn - 12);
    makePopup();  // a later win screen's popup keeps the rank
    EXPECT_EQ(store->getInt("rankpopup_rank", 0), first);
    // Gives the first show time to end before the second begins on the same popup.
    frames(200);
    int calls = 0;
    popup.show(5, [&] { ++calls; });
    EXPECT_EQ(store->getInt("rankpopup_rank", 0), first - 5);
    ASSERT_GE(framesUntil([&] { return calls == 1; }, 300), 0);
    EXPECT_EQ(rowRankOf("Player"), first - 5);  // no nickname stored: the default one
}

TEST_F(runRankPopup, ShownWhileHiddenStillMovesTheRankAndCallsBackOnce) {
    store->setInt("rankpopup_rank", 50);
    launch();
    frames(10);
    rut::RankPopup& popup = makePopup();
    // Hidden before show is called, so neither the new rank, 50 - 7 = 43, nor the callback may
    // depend on the popup being on screen.
    popup.object().setActive(false);
    int calls = 0;
    popup.show(7, [&] { ++calls; });
    frames(200);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(store->getInt("rankpopup_rank", 0), 43);
}

}  // namespace
