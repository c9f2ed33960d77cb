/*
 * Checks the league board from its tables to its animations: where a player's cups place their
 * row, how a rank-up moves it, when the league rises, and how names and cups from wins arrive. The
 * Leaderboard tests open the home scene's board and read it by control name, with frames() and
 * settle() letting the animations run. SmallBoard builds a board in code for row counts and names
 * files that the scene does not offer, and AreaOpener covers areas unlocked by league. Cups,
 * league, name and the first-placement flag live in stored preferences, so a test writes its
 * starting point there before the board reads it.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "league/GG_LeagueAreaOpener.h"
#include "league/LeagueFixture.h"
#include "league/LeagueScreen.h"
#include "platform/data/Assets.h"
#include "platform/input/Input.h"
#include "platform/ui/UISystem.h"

namespace {

std::string textOfChild(rut::Transform* t, std::initializer_list<int> path) {
    for (int i : path) t = t ? t->getChild(i) : nullptr;
    auto* txt = t ? t->object().getComponent<rut::Text>() : nullptr;
    return txt ? txt->text : "<none>";
}

TEST(LeagueTables, ScoresAndNamesAreTheBuiltInOnesAndTheShippedFileMatches) {
    const auto& s = GG_Leaderboard::builtInScores();
    ASSERT_EQ(s.size(), 200u);
    EXPECT_EQ(s.front(), 1991);
    EXPECT_EQ(s.back(), 109);
    // Read backwards the scores rise, so the table itself runs from highest to lowest.
    EXPECT_TRUE(std::is_sorted(s.rbegin(), s.rend()));
    // A set drops repeats, so 200 entries mean that no two rows share a score and a player can tie
    // with one row at most.
    EXPECT_EQ(std::set<int32_t>(s.begin(), s.end()).size(), 200u);

    const auto& n = GG_Leaderboard::defaultNames();
    ASSERT_EQ(n.size(), 217u);
    const std::vector<std::string> first{"John",  "Mary",    "Robert",   "Jennifer", "Michael",
                                         "Linda", "William", "Patricia", "David",    "Elizabeth"};
    EXPECT_EQ(std::vector<std::string>(n.begin(), n.begin() + 10), first);
    // The shipped file is compared whole with the built-in list, so changing one of them without
    // the other fails here.
    std::ifstream in(std::filesystem::path(RUT_ASSETS_DIR) / "isimler.json");
    const auto j = nlohmann::json::parse(in);
    EXPECT_EQ(j["isimler"].get<std::vector<std::string>>(), n);
}

// The content moves by 210 for each place: y = 840 - 210n. Place 4 gives 0 and place 98 gives 840
// - 20580 = -19740. Place 99 would give -19950, beyond the top of the list, so from there on it
// stays at -19820.
TEST(LeagueTables, ContentScrollStopsAtTheListTop) {
    struct Case {
        int n;
        float y;
    } cases[] = {{0, 840}, {4, 0}, {98, -19740}, {99, -19820}, {100, -19820}, {150, -19820}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(GG_Leaderboard::contentYFor(c.n), c.y) << "n = " << c.n;
}

class Leaderboard : public LeagueFixture {};

TEST_F(Leaderboard, FreshPlayerSeesTheBoardWithTheirRowHiddenAtTheBottom) {
    openBoard();
    GG_Leaderboard& b = *board();
    EXPECT_EQ(b.rowCount(), 100);
    // Position counts the rows below the player: 0 is under all 100 rows, which makes the label
    // #101.
    EXPECT_EQ(myPosition(), 0);
    EXPECT_FALSE(myContent().activeSelf());
    EXPECT_EQ(textOf("MyPlace"), "#101");
    EXPECT_EQ(textOf("MyCups"), "<missing>");  // inside the hidden row
    // Read through the board's own reference, which works although the row is hidden and textOf
    // finds nothing.
    EXPECT_EQ(b.myScore->text, "50");
    EXPECT_EQ(textOf("LeagueTitle"), "BRONZE LEAGUE");
    EXPECT_FLOAT_EQ(listContent().anchoredPosition.y, 840);
    // Row i shows the i-th lowest score and the i-th name; the place labels run up to #1.
    rut::Transform* row0 = &b.aislots[0]->transform();
    // In a row, {0, 0} is the name, {0, 1, 0} the score inside its box and {1} the place label.
    EXPECT_EQ(textOfChild(row0, {0, 0}), "JOHN");
    EXPECT_EQ(textOfChild(row0, {0, 1, 0}), "109");
    EXPECT_EQ(textOfChild(row0, {1}), "#100");
    EXPECT_EQ(textOfChild(&b.aislots[99]->transform(), {1}), "#1");
    // The 100 rows take the lowest 100 of the 200 scores, so the top row shows 1055 and not the
    // table's highest, 1991.
    EXPECT_EQ(textOfChild(&b.aislots[99]->transform(), {0, 1, 0}), "1055");
    // The name field shows the board's own name in capitals.
    EXPECT_EQ(b.nameField->text, "YOU");
    // Rows far off the window are switched off.
    EXPECT_TRUE(b.aislots[0]->activeSelf());
    EXPECT_FALSE(b.aislots[50]->activeSelf());
}

// The position is the number of rows whose score is at most the player's, and the label is 101
// less that. 108 cups beat nobody: position 0, #101. 109 ties with the lowest row and goes above
// it: position 1, #100. 1054 is one short of the top row: position 99, #2.
TEST_F(Leaderboard, PlacementPutsTheRowBelowTheFirstHigherScoreAndAboveATie) {
    openBoard();
    struct Case {
        int cups, position;
        const char* label;
    } cases[] = {
        {50, 0, "#101"}, {108, 0, "#101"}, {109, 1, "#100"},  {110, 1, "#100"},
        {115, 2, "#99"}, {1054, 99, "#2"}, {1055, 100, "#1"}, {5000, 100, "#1"},
    };
    for (const Case& c : cases) {
        GG_Leaderboard::setMyScoreCup(c.cups);
        // DetectMyCurrentNumber works the place out; SortTheBoard then moves the row and its label
        // there. Checking both tells a wrong sum from a wrong move.
        EXPECT_EQ(board()->DetectMyCurrentNumber(), c.position) << c.cups << " cups";
        board()->SortTheBoard();
        EXPECT_EQ(myPosition(), c.position) << c.cups << " cups";
        EXPECT_EQ(textOf("MyPlace"), c.label) << c.cups << " cups";
    }
}

TEST_F(Leaderboard, FirstRankUpPlacesAtFiftyWhateverIsPassedAndTheSecondAdds) {
    openBoard();
    // The first-placement flag is not set yet, so the 30 passed in is ignored and the player
    // starts at 50.
    board()->SetLeaderBoard(30);
    EXPECT_EQ(GG_Leaderboard::MyScoreCup(), 50);
    EXPECT_EQ(rut::Prefs::getInt("firstrankcalculated", 0), 1);
    // The row pops in when its bounce starts, 0.4 s on, with one pulse.
    frames(12);
    EXPECT_FALSE(myContent().activeSelf());
    EXPECT_EQ(rut::Haptics::playCount(), 0);
    settle();
    EXPECT_TRUE(myContent().activeSelf());
    EXPECT_EQ(rut::Haptics::playCount(), 1);
    // Expected although it is logged at error level: the line is how the test sees that this step
    // of the rank-up ran, and ran once.
    EXPECT_EQ(countLog("ShowButtonsNow", rut::LogLevel::Error), 1);
    EXPECT_EQ(textOf("MyPlace"), "#101");

    // The flag is set by now, so the same call adds: 50 + 30 = 80.
    board()->SetLeaderBoard(30);
    EXPECT_EQ(GG_Leaderboard::MyScoreCup(), 80);
    settle();
    EXPECT_EQ(textOf("MyCups"), "80");
}

TEST_F(Leaderboard, RankUpLiftsTheRowScrollsToItsPlaceAndDropsItBack) {
    // With the flag already set, SetLeaderBoard adds its cups instead of making a first placement.
    rut::Prefs::setInt("firstrankcalculated", 1);
    GG_Leaderboard::setMyScoreCup(300);
    openBoard();
    GG_Leaderboard& b = *board();
    const int before = myPosition();
    EXPECT_EQ(before, 23);  // 295 < 300 < 304
    rut::SceneObject* content = &myContent();
    const rut::Vector3 rest = content->transform().localScale();

    b.SetLeaderBoard(200);
    // Read before a single frame has run: the stored cups, the place and its label change at once
    // (300 + 200 = 500, and 101 - 39 = 62), and the animation follows after.
    EXPECT_EQ(textOf("MyCups"), "500");
    EXPECT_EQ(myPosition(), 39);  // 492 < 500 < 501
    EXPECT_EQ(textOf("MyPlace"), "#62");
    // Lifted out of the list while the list scrolls underneath.
    frames(24);
    // While lifted, the content hangs under TempParent, so the scrolling list does not carry it
    // along.
    EXPECT_EQ(content->transform().parent(), b.TempParent.get());
    EXPECT_GT(content->transform().localScale().x, rest.x);
    settle();
    frames(20);  // the bounce back outlasts the drop
    EXPECT_EQ(content->transform().parent(), &b.myslot->transform());
    // It has to come back as the first child of its slot, not merely into the slot.
    EXPECT_EQ(content->transform().siblingIndex(), 0);
    EXPECT_NEAR(content->getComponent<rut::RectTransform>()->anchoredPosition.y, 0, 1e-3);
    EXPECT_NEAR(content->transform().localScale().x, rest.x, 1e-3);
    // 840 - 210 x 39 = -7350.
    EXPECT_FLOAT_EQ(listContent().anchoredPosition.y, GG_Leaderboard::contentYFor(39));
    EXPECT_EQ(rut::Haptics::playCount(), 1);
    EXPECT_EQ(countLog("ShowButtonsNow", rut::LogLevel::Error), 1);
}

TEST_F(Leaderboard, RankUpsInQuickSuccessionEndWithTheRowInPlace) {
    rut::Prefs::setInt("firstrankcalculated", 1);
    GG_Leaderboard::setMyScoreCup(300);
    openBoard();
    // The amount that one press of the debug key adds.
    board()->AddedScore = 100;
    // Z is the board's debug key for a rank-up.
    for (int i = 0; i < 3; ++i) {
        // Each round lasts five frames, while the test above still finds the row lifted after 24,
        // so a new rank-up arrives before the previous one has finished.
        rut::Input::queueKeyDown(rut::Key::Z);
        frames(1);
        rut::Input::queueKeyUp(rut::Key::Z);
        frames(4);
    }
    settle();
    // Each press counts in full: 300 + 3 x 100.
    EXPECT_EQ(GG_Leaderboard::MyScoreCup(), 600);
    // The slot holds its own content again, so none of the interrupted animations left the row
    // lifted.
    EXPECT_EQ(myContent().name, "MyRowContent");
    EXPECT_EQ(myPosition(), board()->DetectMyCurrentNumber());
    EXPECT_FLOAT_EQ(listContent().anchoredPosition.y, GG_Leaderboard::contentYFor(myPosition()));
}

TEST_F(Leaderboard, LeagueUpIsDueFrom1500CupsBelowTheTopLeague) {
    openBoard();
    struct Case {
        int cups, league;
        bool due;
        const char* titleAfter;
    } cases[] = {
        {1500, 0, true, "SILVER LEAGUE"}, {1500, 1, true, "GOLD LEAGUE"}, {1499, 0, false, "BRONZE LEAGUE"},
        {1500, 2, false, "GOLD LEAGUE"},  {4000, 1, true, "GOLD LEAGUE"},
    };
    // The cases cover one cup below the limit, the limit itself in each league, and far more than
    // the limit. With 4000 cups league 1 rises to 2, one step and no further. In league 2, the top
    // one, 1500 cups change nothing.
    for (const Case& c : cases) {
        log.clear();
        GG_Leaderboard::setMyScoreCup(c.cups);
        GG_Leaderboard::setMyLeague(c.league);
        // Shows the stored starting league before the check, so that the title afterwards reflects
        // what CheckLeagueUp did.
        board()->OpenLeagueCups();
        board()->CheckLeagueUp();
        // Exactly one of the two lines appears: the promotion animation when a rise is due,
        // otherwise the step that shows the buttons.
        EXPECT_EQ(countLog("rankUpAnimPlay", rut::LogLevel::Error), c.due ? 1 : 0)
            << c.cups << "/" << c.league;
        EXPECT_EQ(countLog("ShowButtonsNow", rut::LogLevel::Error), c.due ? 0 : 1)
            << c.cups << "/" << c.league;
        EXPECT_EQ(GG_Leaderboard::MyLeague(), c.due ? c.league + 1 : c.league);
        EXPECT_EQ(textOf("LeagueTitle"), c.titleAfter);
        // The header cup, the player's cup and every row's cup show the same league.
        const int shown = GG_Leaderboard::MyLeague();
        EXPECT_TRUE(board()->cupIconsParent->getChild(shown)->object().activeSelf());
        EXPECT_TRUE(board()
                        ->aislots[0]
                        ->transform()
                        .getChild(0)
                        ->getChild(2)
                        ->getChild(shown)
                        ->object()
                        .activeSelf());
    }
}

TEST_F(Leaderboard, StoredLeagueOutsideTheThreeIsClampedWithOneLine) {
    struct Case {
        int stored;
        const char* title;
    } cases[] = {{7, "GOLD LEAGUE"}, {-1, "BRONZE LEAGUE"}};
    for (const Case& c : cases) {
        GG_Leaderboard::setMyLeague(c.stored);
        // The first round opens the board; the second goes on with the same one and relies on
        // OpenLeagueCups to show the new league.
        if (!board()) openBoard();
        // Opening the board may have logged the warning already; cleared here, the one line
        // counted comes from the call below.
        log.clear();
        board()->OpenLeagueCups();
        EXPECT_EQ(textOf("LeagueTitle"), c.title);
        EXPECT_EQ(countLog("outside 0 to 2", rut::LogLevel::Warning), 1) << c.stored;
        // The stored value is left as it is: only what is shown is clamped.
        EXPECT_EQ(GG_Leaderboard::MyLeague(), c.stored);
    }
}

TEST_F(Leaderboard, BeforeANameIsTypedTheBoardShowsTheNicknameTheWinScreenRanksUnder) {
    // Stored before the board opens and with no typed name, so the nickname is what the board
    // falls back to. Capitals belong to the field's display; myName() keeps the spelling.
    store->setString("nickname", "Ana");
    openBoard();
    EXPECT_EQ(GG_Leaderboard::myName(), "Ana");
    EXPECT_EQ(board()->nameField->text, "ANA");
}

TEST_F(Leaderboard, TypedNameIsStoredAsTypedAndShownInCapitalsNextTime) {
    openBoard();
    rut::InputField& f = *board()->nameField;
    // The field already shows a name, and typing would add to it.
    f.setText("");
    f.focus();
    rut::UISystem::focus(&f);
    f.typeText("Ana");
    // Stored as it is typed, with no confirming step, and the backspace below is stored the same
    // way.
    EXPECT_EQ(GG_Leaderboard::myName(), "Ana");
    f.backspace();
    EXPECT_EQ(GG_Leaderboard::myName(), "An");

    // Loading the scene again destroys the field that f refers to, so f is not used after this
    // line and the name can come from the store alone.
    engine->loadSceneNow(0);
    frames(2);
    ASSERT_TRUE(click("LeagueButton"));
    frames(2);
    EXPECT_EQ(board()->nameField->text, "AN");
    EXPECT_EQ(GG_Leaderboard::myName(), "An");
}

TEST_F(Leaderboard, PendingCupsFromWinsReachTheBoardOnceWhenItOpens) {
    // A level is worth 10 + 2 x level cups: 12 for level 1, 26 for level 8. Levels 3 and 4 below
    // give 16 + 18 = 34 pending.
    EXPECT_EQ(LeagueScreen::cupsForLevel(1), 12);
    EXPECT_EQ(LeagueScreen::cupsForLevel(8), 26);
    rut::Prefs::setInt("firstrankcalculated", 1);
    LeagueScreen::AddWinCups(3);
    LeagueScreen::AddWinCups(4);
    EXPECT_EQ(LeagueScreen::pendingCups(), 34);
    openBoard();
    // The pending 34 are added to the starting 50, and the pending count is emptied in the same
    // step.
    EXPECT_EQ(GG_Leaderboard::MyScoreCup(), 84);
    EXPECT_EQ(LeagueScreen::pendingCups(), 0);
    settle();
    // Closing and opening again hands over nothing more.
    ASSERT_TRUE(click("LeagueCloseButton"));
    frames(2);
    EXPECT_FALSE(board());
    ASSERT_TRUE(click("LeagueButton"));
    frames(3);
    EXPECT_EQ(GG_Leaderboard::MyScoreCup(), 84);
}

TEST_F(Leaderboard, ResetBoardPlacesThePlayerAgainAtFifty) {
    rut::Prefs::setInt("firstrankcalculated", 1);
    GG_Leaderboard::setMyScoreCup(900);
    openBoard();
    // A reset goes straight on to a first placement, so the cups are 50 and the flag is set again
    // by the time it returns.
    board()->ResetBoard();
    EXPECT_EQ(GG_Leaderboard::MyScoreCup(), 50);
    EXPECT_EQ(rut::Prefs::getInt("firstrankcalculated", 0), 1);
    settle();
    frames(40);
    EXPECT_EQ(myPosition(), 0);
    EXPECT_EQ(textOf("MyCups"), "50");
    EXPECT_TRUE(myContent().activeSelf());
    EXPECT_FLOAT_EQ(listContent().anchoredPosition.y, GG_Leaderboard::contentYFor(0));
}

TEST_F(Leaderboard, DraggingScrollsTheListWithinItsEnds) {
    openBoard();
    rut::SceneObject* viewport = nullptr;
    engine->forEachObject([&](rut::SceneObject& o) {
        if (o.name == "LeagueViewport") viewport = &o;
    });
    ASSERT_NE(viewport, nullptr);
    rut::Vector2 c;
    ASSERT_TRUE(rut::UISystem::screenCenterOf(*viewport, c));
    // A finger drawn down by 200 window pixels (a half-size window: 400 canvas units) brings the
    // higher places into view; drawn up past the bottom of the list, the list stops there.
    auto drag = [&](float dy) {
        // Press, move and release get a frame each, so that the list sees them as separate steps
        // of one drag.
        rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, c});
        frames(1);
        rut::Input::queuePointer({rut::PointerInput::Kind::Move, 0, {c.x, c.y + dy}});
        frames(1);
        rut::Input::queuePointer({rut::PointerInput::Kind::Up, 0, {c.x, c.y + dy}});
        frames(1);
    };
    EXPECT_FALSE(board()->aislots[4]->activeSelf());
    drag(200);
    EXPECT_NEAR(listContent().anchoredPosition.y, 840 - 400, 1);
    EXPECT_TRUE(board()->aislots[4]->activeSelf());  // a row that was off the window comes in
    // From 440, 400 pixels upward would be 800 units and lead to 1240; the list stops at its lower
    // end, 840.
    drag(-400);
    EXPECT_FLOAT_EQ(listContent().anchoredPosition.y, 840);
}

// A board made in code, to show what the scene's own rows cannot: more rows than the table, names
// that run short, a names file that is wrong.
class SmallBoard : public LeagueFixture {
protected:
    // Makes a board with the given number of rows and returns it before a frame has run on it, so
    // a caller can still change its data; the caller's frames(1) then lets it fill the rows. The
    // board reads its parts by child index, so the order in which the objects are created here is
    // part of the layout.
    GG_Leaderboard& build(int rows) {
        launch();
        frames(1);
        rut::Transform* canvas = &engine->findObject("HomeCanvas")->transform();
        auto& root = uiObject("SmallBoard", canvas);
        auto& list = uiObject("SmallList", &root.transform());
        auto& lift = uiObject("SmallLift", &root.transform());
        auto addCups = [](rut::Transform* parent) {
            auto& g = uiObject("Cups", parent);
            for (int l = 0; l < 3; ++l) uiObject("Cup" + std::to_string(l), &g.transform());
        };
        auto& me = uiObject("SmallMe", &list.transform());
        auto& mine = uiObject("SmallMeContent", &me.transform());
        // Four parts ahead of the cups make the cups child 4 of the player's content, while in the
        // other rows they are child 2, after name and score box.
        for (int k = 0; k < 4; ++k) uiObject("Part" + std::to_string(k), &mine.transform());
        addCups(&mine.transform());
        uiLabel("SmallMePlace", &me.transform());
        auto& myCups = uiLabel("SmallMyCups", &root.transform());
        std::vector<rut::Ref<rut::SceneObject>> slots;
        for (int i = 0; i < rows; ++i) {
            auto& row = uiObject("SmallRow" + std::to_string(i), &list.transform());
            auto& content = uiObject("Content", &row.transform());
            uiLabel("Name", &content.transform());
            // The score sits one level deeper than the name, which gives the path {0, 1, 0} used
            // by the checks.
            uiLabel("Score", &uiObject("ScoreBox", &content.transform()).transform());
            addCups(&content.transform());
            uiLabel("Place", &row.transform());
            slots.emplace_back(&row);
        }
        // Added once the objects exist; its references are filled in before the next frame.
        auto& b = root.addComponent<GG_Leaderboard>();
        b.Content = rut::Ref<rut::Transform>(&list.transform());
        b.TempParent = rut::Ref<rut::Transform>(&lift.transform());
        b.myslot = rut::Ref<rut::SceneObject>(&me);
        b.myScore = rut::Ref<rut::Text>(&myCups);
        b.aislots = slots;
        return b;
    }
    std::string rowName(GG_Leaderboard& b, int i) {
        return textOfChild(&b.aislots[static_cast<size_t>(i)]->transform(), {0, 0});
    }
};

TEST_F(SmallBoard, MoreRowsThanScoresKeepTheExtraRowsHiddenWithOneLine) {
    GG_Leaderboard& b = build(203);
    frames(1);
    // rowCount() is the number of rows in use, held to the 200 scores there are, and not the
    // number of slots.
    EXPECT_EQ(b.rowCount(), 200);
    EXPECT_EQ(countLog("203 rows but the score table 200", rut::LogLevel::Warning), 1);
    EXPECT_FALSE(b.aislots[201]->activeSelf());
    EXPECT_EQ(textOfChild(&b.aislots[199]->transform(), {0, 1, 0}), "1991");
    GG_Leaderboard::setMyScoreCup(3000);
    // 3000 is above the highest score, so the place is above all 200 rows in use and does not
    // reach into the three hidden ones.
    EXPECT_EQ(b.DetectMyCurrentNumber(), 200);
    std::string expected = GG_Leaderboard::defaultNames()[199];
    // toupper needs a value in the range of unsigned char; a plain char may be negative for
    // letters beyond ASCII.
    for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(rowName(b, 199), expected);
}

TEST_F(SmallBoard, ShortNamesListIsPaddedFromTheBuiltInNames) {
    GG_Leaderboard& b = build(5);
    // Set before the first frame, which is when the rows take their names.
    b.mydata.isimler = {"Ana", "Ben"};
    frames(1);
    EXPECT_EQ(rowName(b, 0), "ANA");
    EXPECT_EQ(rowName(b, 1), "BEN");
    // Padding goes on at the same index: row 2 gets the built-in name number 2, not the first one
    // again.
    EXPECT_EQ(rowName(b, 2), "ROBERT");
    EXPECT_EQ(rowName(b, 4), "MICHAEL");
    EXPECT_EQ(countLog("2 names for 5 rows", rut::LogLevel::Warning), 1);
}

TEST_F(SmallBoard, WrongNamesFileIsReportedAndTheNamesKept) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::path(::testing::TempDir()) / ("league-names-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Built while the assets root is still the real one, because launching the home scene needs
    // the real files.
    GG_Leaderboard& b = build(3);
    frames(1);
    rut::Assets::setRoot(dir);
    // The first three texts do not parse: one is cut short, one holds a number too large for a
    // double, one nests 300 lists. The other three are valid JSON of the wrong shape. reason is
    // the beginning of the expected line after the file's name.
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"{\"isimler\": [\"A\",", "not valid JSON at $.isimler[1]: "},
        {"{\"isimler\": [\"A\", 1e999]}", "not valid JSON at $.isimler[1]: "},
        {"{\"isimler\": " + std::string(300, '[') + std::string(300, ']') + "}",
         "not valid JSON at $.isimler"},
        {"[\"A\", \"B\"]", "expected an object with an \"isimler\" list"},
        {"{\"isimler\": \"A\"}", "\"isimler\" is not a list"},
        {"{\"isimler\": [\"A\", 3]}", "\"isimler\"[1] is not a string"},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the board reads it.
        std::ofstream(dir / "isimler.json") << c.text;
        // A marker put back for each case: if it survives, the failed read left the names alone
        // instead of emptying or half filling them.
        b.mydata.isimler = {"Kept"};
        log.clear();
        b.GetNamesFromFile();
        EXPECT_EQ(b.mydata.isimler, std::vector<std::string>{"Kept"}) << c.text;
        EXPECT_EQ(countLog(std::string("isimler.json: ") + c.reason, rut::LogLevel::Error), 1) << c.text;
    }
    std::ofstream(dir / "isimler.json") << R"({"isimler": ["Zed", "Yan"]})";
    b.GetNamesFromFile();
    EXPECT_EQ(b.mydata.isimler, (std::vector<std::string>{"Zed", "Yan"}));
    // A missing file counts as a failed read too, and the names from the last good one stay.
    fs::remove(dir / "isimler.json");
    b.GetNamesFromFile();
    EXPECT_EQ(b.mydata.isimler, (std::vector<std::string>{"Zed", "Yan"}));
    // The root is shared by the whole process, so it goes back to the real assets before the
    // folder is removed.
    rut::Assets::setRoot(RUT_ASSETS_DIR);
    fs::remove_all(dir);
}

class AreaOpener : public LeagueFixture {};

TEST_F(AreaOpener, OpensFromItsLeagueForGoodAndTellsTheScreens) {
    launch();
    frames(1);
    auto& o = rut::SceneObject::create("Area", &engine->findObject("HomeCanvas")->transform());
    // Kept inactive while the component is added and set up, because the league is checked on
    // enabling and id and requiredLeagueIndex have to be in place by then.
    o.setActive(false);
    auto& a = o.addComponent<GG_LeagueAreaOpener>();
    a.id = "area_test";
    a.requiredLeagueIndex = 1;
    o.setActive(true);
    EXPECT_FALSE(a.isOpened());
    EXPECT_EQ(countLog("AfterLeaderBoard", rut::LogLevel::Error), 0);
    // Changing the league alone does nothing to the area; switching it off and on runs the check
    // again.
    o.setActive(false);
    GG_Leaderboard::setMyLeague(1);
    o.setActive(true);
    EXPECT_TRUE(a.isOpened());
    EXPECT_EQ(countLog("AfterLeaderBoard", rut::LogLevel::Error), 1);
    // Back in a lower league it stays open; assigning false still opens.
    o.setActive(false);
    GG_Leaderboard::setMyLeague(0);
    o.setActive(true);
    EXPECT_TRUE(a.isOpened());
    // The id is the key under which the opening is stored, so a new one starts out closed.
    a.id = "area_other";
    a.setisOpened(false);
    EXPECT_EQ(rut::Prefs::getInt("area_other", 0), 1);
    // One that needs league 0 opens on its first enable.
    auto& o2 = rut::SceneObject::create("Area2", &engine->findObject("HomeCanvas")->transform());
    o2.setActive(false);
    auto& a2 = o2.addComponent<GG_LeagueAreaOpener>();
    a2.id = "area_zero";
    // requiredLeagueIndex keeps its default here, and the stored league is 0 since the step above.
    o2.setActive(true);
    EXPECT_TRUE(a2.isOpened());
}

}  // namespace
