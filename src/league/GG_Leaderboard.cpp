/*
 * Keeps a league table in which the player's row climbs among rivals with fixed scores. setUpBoard
 * turns the score table to ascending order and fills the rows. DetectMyCurrentNumber counts the
 * scores the player's cups have reached, and that number sets the row's place among its siblings,
 * its # label and the scroll height. RankUp stores the new cups, re-sorts, lifts the row's content
 * into TempParent while the list scrolls, then puts it back. It also leads to CheckLeagueUp, which
 * tells the UIManager what comes next. Cups, league, name and the first-rank flag live in the
 * stored preferences.
 */
#include "league/GG_Leaderboard.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "game/PrefManager.h"
#include "league/LeagueList.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/JsonText.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "ui/HapticMngr.h"
#include "ui/UIManager.h"

namespace {

// 0 until the first RankUp, which sets it to 1; ResetBoard puts it back to 0. While it is 0 the
// player's row content stays hidden.
constexpr const char* kFirstRankKey = "firstrankcalculated";
// One place in the table moves the scroll position by this much; see contentYFor.
constexpr float kRowPitch = 210.0f;
constexpr float kLowestContentY = -19820.0f;
// Leagues run from 0 to kLeagues - 1. leagueUpDue compares with the last league as a plain 2, so
// the two must change together.
constexpr int kLeagues = 3;

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which a plain char can hold for letters outside ASCII.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Null in gives null out, here and in componentOf and setTextOf, so lookups can be nested several
// levels deep without a check at each step.
rut::Transform* child(rut::Transform* t, int i) { return t ? t->getChild(i) : nullptr; }

template <class T>
T* componentOf(rut::Transform* t) {
    return t ? t->object().getComponent<T>() : nullptr;
}

void setTextOf(rut::Transform* t, const std::string& s) {
    if (auto* txt = componentOf<rut::Text>(t)) txt->setText(s);
}

// Deactivates every child of a group, then activates child `index` (if the group has it).
void showOnly(rut::Transform* group, int index) {
    // An index that matches no child, such as -1, just hides the whole group; OpenLeagueCups
    // relies on this.
    if (!group) return;
    for (int i = 0; i < group->childCount(); ++i) group->getChild(i)->object().setActive(false);
    if (rut::Transform* c = group->getChild(index)) c->object().setActive(true);
}

// UI objects place themselves by their rect transform: "where it is" is the canvas point of its
// pivot, and moving it means changing its anchored position.
rut::RectTransform* rectOf(rut::Transform* t) { return componentOf<rut::RectTransform>(t); }

// A rect at x 100 with width 200 and pivot 0.5 gives x 200.
rut::Vector2 canvasPivot(const rut::RectTransform& rt) {
    const rut::Rect r = rt.worldRect();
    return {r.x + r.width * rt.pivot.x, r.y + r.height * rt.pivot.y};
}

// The scale the ancestors apply to an object's anchored position.
rut::Vector2 ancestorScale(const rut::RectTransform& rt) {
    rut::Vector2 s{1, 1};
    for (rut::Transform* p = rt.transform().parent(); p; p = p->parent()) {
        // Stops below the canvas: its own scale is left out, and so is everything above an
        // ancestor without a rect transform.
        if (!p->object().getComponent<rut::RectTransform>() || p->object().getComponent<rut::Canvas>()) break;
        s.x *= p->localScale().x;
        s.y *= p->localScale().y;
    }
    return s;
}

void moveCanvasPivotTo(rut::RectTransform& rt, const rut::Vector2& target) {
    const rut::Vector2 now = canvasPivot(rt), s = ancestorScale(rt);
    // The distance is measured on the canvas, but anchored positions are scaled by the ancestors,
    // so it is divided by that scale: 30 units under a scale of 0.5 need a change of 60. An axis
    // with scale 0 is left alone, as no change could move it and the division would fail.
    rt.anchoredPosition.x += s.x != 0 ? (target.x - now.x) / s.x : 0;
    rt.anchoredPosition.y += s.y != 0 ? (target.y - now.y) / s.y : 0;
}

// Re-parents keeping the place on screen.
void reparentKeepingPlace(rut::SceneObject& o, rut::Transform& parent) {
    rut::RectTransform* rt = o.getComponent<rut::RectTransform>();
    // Must be read before setParent, which keeps the local values and so makes the object jump;
    // the last step moves it back by the difference. The local scale is not corrected, so under a
    // parent of another scale the object changes size.
    const rut::Vector2 at = rt ? canvasPivot(*rt) : rut::Vector2{};
    o.transform().setParent(&parent, false);
    if (rt) moveCanvasPivotTo(*rt, at);
}

rut::TweenHandle moveAnchored(rut::RectTransform& rt, const rut::Vector2& end, float duration) {
    // The tween's functions hold this plain pointer, so the tween must not run on after rt is
    // gone. The z of the Vector3 stays 0 and is dropped when written back.
    rut::RectTransform* p = &rt;
    return rut::Tween::to(
        rt, [p] { return rut::Vector3(p->anchoredPosition.x, p->anchoredPosition.y, 0); },
        [p](const rut::Vector3& v) {
            p->anchoredPosition = {v.x, v.y};
        },
        rut::Vector3(end.x, end.y, 0), duration);
}

rut::TweenHandle moveAnchoredY(rut::RectTransform& rt, float end, float duration) {
    rut::RectTransform* p = &rt;
    return rut::Tween::to(
        rt, [p] { return p->anchoredPosition.y; }, [p](float y) { p->anchoredPosition.y = y; }, end,
        duration);
}

}  // namespace

void GG_Leaderboard::IsimlerData::reflect(rut::TypeBuilder<IsimlerData>& t) {
    t.field("isimler", &IsimlerData::isimler);
}

void GG_Leaderboard::reflect(rut::TypeBuilder<GG_Leaderboard>& t) {
    t.field("AddedScore", &GG_Leaderboard::AddedScore)
        .field("mydata", &GG_Leaderboard::mydata)
        .field("TempParent", &GG_Leaderboard::TempParent)
        .field("Content", &GG_Leaderboard::Content)
        .field("nameField", &GG_Leaderboard::nameField)
        .field("cupIconsParent", &GG_Leaderboard::cupIconsParent)
        .field("aiScores", &GG_Leaderboard::aiScores)
        .field("LeagueTitlePArent", &GG_Leaderboard::LeagueTitlePArent)
        .field("aislots", &GG_Leaderboard::aislots)
        .field("myslot", &GG_Leaderboard::myslot)
        .field("myScore", &GG_Leaderboard::myScore)
        .method("RankUp", &GG_Leaderboard::RankUp)
        .method("ResetBoard", &GG_Leaderboard::ResetBoard)
        .method("SetLeaderBoard", &GG_Leaderboard::SetLeaderBoard)
        .method("ValueChangeCheck", &GG_Leaderboard::ValueChangeCheck);
}

// The default of 50 equals what the first RankUp stores, so the board shows the same score before
// and after it.
int32_t GG_Leaderboard::MyScoreCup() { return rut::Prefs::getInt("myscorecup", 50); }
void GG_Leaderboard::setMyScoreCup(int32_t v) { rut::Prefs::setInt("myscorecup", v); }
int32_t GG_Leaderboard::MyLeague() { return rut::Prefs::getInt("MYLEAGUE", 0); }
void GG_Leaderboard::setMyLeague(int32_t v) { rut::Prefs::setInt("MYLEAGUE", v); }
// The name given on the board; before one is, the player's nickname, so the board and the win
// screen's ranking show the same player; "YOU" while neither is stored.
std::string GG_Leaderboard::myName() {
    if (rut::Prefs::hasKey("myname")) return rut::Prefs::getString("myname", "YOU");
    return rut::Prefs::getString("nickname", "YOU");
}
void GG_Leaderboard::setmyName(const std::string& v) { rut::Prefs::setString("myname", v); }

// The scores must stay in descending order: setUpBoard only reverses them, it does not sort, and
// DetectMyCurrentNumber stops at the first score above the player's.
const std::vector<int32_t>& GG_Leaderboard::builtInScores() {
    static const std::vector<int32_t> scores{
        1991, 1962, 1951, 1943, 1939, 1936, 1934, 1925, 1919, 1917, 1901, 1896, 1891, 1882, 1879, 1861, 1845,
        1841, 1827, 1826, 1810, 1796, 1794, 1792, 1771, 1762, 1759, 1758, 1745, 1734, 1718, 1713, 1686, 1680,
        1656, 1648, 1640, 1636, 1629, 1578, 1577, 1575, 1566, 1565, 1563, 1558, 1556, 1540, 1535, 1530, 1514,
        1497, 1494, 1481, 1478, 1469, 1468, 1466, 1462, 1461, 1460, 1458, 1455, 1444, 1443, 1425, 1424, 1418,
        1397, 1376, 1340, 1339, 1329, 1323, 1308, 1307, 1304, 1276, 1271, 1268, 1267, 1248, 1221, 1208, 1205,
        1179, 1157, 1152, 1145, 1141, 1129, 1121, 1115, 1108, 1094, 1093, 1092, 1080, 1075, 1062, 1055, 1048,
        1038, 1031, 1027, 1024, 997,  995,  979,  976,  973,  970,  968,  953,  951,  943,  939,  926,  908,
        903,  884,  883,  871,  839,  835,  781,  780,  778,  765,  760,  757,  731,  726,  724,  722,  690,
        688,  674,  667,  665,  651,  640,  635,  631,  630,  624,  621,  616,  610,  608,  598,  585,  583,
        573,  563,  541,  526,  522,  518,  505,  501,  492,  491,  474,  464,  420,  415,  401,  384,  380,
        363,  362,  359,  339,  314,  307,  304,  295,  294,  289,  286,  281,  273,  270,  264,  251,  193,
        189,  186,  178,  163,  160,  152,  147,  144,  135,  132,  128,  115,  109,
    };
    return scores;
}

const std::vector<std::string>& GG_Leaderboard::defaultNames() {
    static const std::vector<std::string> names{
        "John",      "Mary",      "Robert",     "Jennifer", "Michael",     "Linda",    "William",
        "Patricia",  "David",     "Elizabeth",  "Richard",  "Barbara",     "Joseph",   "Susan",
        "Thomas",    "Jessica",   "Charles",    "Sarah",    "Christopher", "Karen",    "Daniel",
        "Lisa",      "Matthew",   "Nancy",      "Anthony",  "Betty",       "Mark",     "Margaret",
        "Donald",    "Sandra",    "Steven",     "Ashley",   "Paul",        "Kimberly", "Andrew",
        "Emily",     "Joshua",    "Donna",      "Kenneth",  "Michelle",    "Kevin",    "Carol",
        "Brian",     "Amanda",    "George",     "Dorothy",  "Timothy",     "Melissa",  "Ronald",
        "Deborah",   "Edward",    "Stephanie",  "Jason",    "Rebecca",     "Jeffrey",  "Sharon",
        "Ryan",      "Laura",     "Jacob",      "Cynthia",  "Gary",        "Kathleen", "Nicholas",
        "Amy",       "Eric",      "Angela",     "Jonathan", "Shirley",     "Stephen",  "Anna",
        "Larry",     "Brenda",    "Justin",     "Pamela",   "Scott",       "Emma",     "Brandon",
        "Nicole",    "Benjamin",  "Helen",      "Samuel",   "Samantha",    "Gregory",  "Katherine",
        "Alexander", "Christine", "Frank",      "Debra",    "Patrick",     "Rachel",   "Raymond",
        "Carolyn",   "Jack",      "Janet",      "Dennis",   "Catherine",   "Jerry",    "Maria",
        "Tyler",     "Heather",   "Aaron",      "Diane",    "Jose",        "Ruth",     "Adam",
        "Julie",     "Nathan",    "Olivia",     "Henry",    "Joyce",       "Douglas",  "Virginia",
        "Zachary",   "Victoria",  "Peter",      "Kelly",    "Kyle",        "Lauren",   "Ethan",
        "Christina", "Walter",    "Joan",       "Noah",     "Evelyn",      "Jeremy",   "Judith",
        "Christian", "Megan",     "Keith",      "Andrea",   "Roger",       "Cheryl",   "Terry",
        "Hannah",    "Gerald",    "Jacqueline", "Harold",   "Martha",      "Sean",     "Gloria",
        "Austin",    "Teresa",    "Carl",       "Ann",      "Arthur",      "Sara",     "Lawrence",
        "Madison",   "Dylan",     "Frances",    "Jesse",    "Kathryn",     "Jordan",   "Janice",
        "Bryan",     "Jean",      "Billy",      "Abigail",  "Joe",         "Alice",    "Bruce",
        "Julia",     "Gabriel",   "Judy",       "Logan",    "Sophia",      "Albert",   "Grace",
        "Willie",    "Denise",    "Alan",       "Amber",    "Juan",        "Doris",    "Wayne",
        "Marilyn",   "Elijah",    "Danielle",   "Randy",    "Beverly",     "Roy",      "Isabella",
        "Vincent",   "Theresa",   "Ralph",      "Diana",    "Eugene",      "Natalie",  "Russell",
        "Brittany",  "Bobby",     "Charlotte",  "Mason",    "Marie",       "Philip",   "Kayla",
        "Louis",     "Alexis",    "Harry",      "Lori",     "John",        "Mary",     "Michael",
        "Emma",      "Noah",      "Olivia",     "James",    "Liam",        "Ava",      "Lucas",
        "Mia",       "Oliver",    "Amelia",     "Jack",     "Ella",        "Leo",      "Ruby",
    };
    return names;
}

float GG_Leaderboard::contentYFor(int n) {
    // The scroll position falls by 210 for each place: place 0 gives 840, place 4 gives 0 and
    // place 98 gives -19740. Place 99 would give -19950, so from there on the result is held at
    // -19820.
    return std::max(-kRowPitch * static_cast<float>(n) + 840.0f, kLowestContentY);
}

// Rows and scores are paired by index, so only the shorter of the two lists counts. Loops over the
// board must use this number, not aislots.size().
int GG_Leaderboard::rowCount() const { return static_cast<int>(std::min(aislots.size(), aiScores_.size())); }

void GG_Leaderboard::onCreate() {
    if (aiScores.empty()) aiScores = builtInScores();
    // Loaded here so that the names are in place when onStart fills the rows.
    GetNamesFromFile();
}

void GG_Leaderboard::onStart() {
    if (rut::InputField* f = nameField.get()) {
        // The text is set before the listener is added. In the other order, filling the field
        // could store the nickname under "myname", and myName would no longer follow later changes
        // of the nickname.
        f->setText(upper(myName()));
        if (valueChangedListener_ < 0) {
            rut::Ref<GG_Leaderboard> self(this);
            valueChangedListener_ = f->onValueChanged.addListener([self](const std::string&) {
                if (GG_Leaderboard* b = self.get()) b->ValueChangeCheck();
            });
        }
    }
    onceSortLeaderBoard = false;
    // The built-in table replaces whatever the field held, so the board set up below always starts
    // from these scores.
    aiScores = builtInScores();
    setUpBoard();
}

void GG_Leaderboard::onFrame() {
    // Repeats the rank-up with the last AddedScore, so each press adds the same cups again.
    if (rut::Input::debugKeys() && rut::Input::getKeyDown(rut::Key::Z)) RankUp();
}

void GG_Leaderboard::setUpBoard() {
    // Reversed to ascending order, so that a higher index means a higher score, as the sibling
    // order and the place labels expect.
    aiScores_.assign(aiScores.rbegin(), aiScores.rend());
    if (!myContent_ && myslot) {
        // Looked up once and kept, because RankUp moves this child out to TempParent; a later
        // lookup of child 0 during the lift would find the place label. The scale is kept as the
        // rest size that settleRow returns to.
        if (rut::Transform* c = myslot->transform().getChild(0)) {
            myContent_ = rut::Ref<rut::SceneObject>(&c->object());
            restScale_ = c->localScale();
        }
        // Kept for the same reason: while the content is lifted out, the label is no longer child
        // 1.
        myPlace_ = rut::Ref<rut::Text>(componentOf<rut::Text>(myslot->transform().getChild(1)));
    }
    if (aislots.size() > aiScores_.size() && !warnedRows_) {
        warnedRows_ = true;
        rut::Log::warning("GG_Leaderboard: the board has " + std::to_string(aislots.size()) +
                          " rows but the score table " + std::to_string(aiScores_.size()) +
                          " scores; the rows past them stay hidden");
    }
    for (size_t i = aiScores_.size(); i < aislots.size(); ++i)
        if (aislots[i]) aislots[i]->setActive(false);
    aiScoresText.clear();
    for (int i = 0; i < rowCount(); ++i) {
        rut::SceneObject* row = aislots[static_cast<size_t>(i)].get();
        rut::Transform* label = row ? child(child(child(&row->transform(), 0), 1), 0) : nullptr;
        rut::Text* t = componentOf<rut::Text>(label);
        // Added even when it is null, so that the entries keep the same index as the rows.
        aiScoresText.emplace_back(t);
        if (t) t->setText(std::to_string(aiScores_[static_cast<size_t>(i)]));
    }
    OpenLeagueCups();
    ShowMyScore();
    OrderNames();
    // Before the first rank-up the player has no place yet; RankUp brings the content into view.
    if (rut::Prefs::getInt(kFirstRankKey, 0) == 0) HideMySlot();
    // Sorting comes before the layout, which has to see the final sibling order.
    SortTheBoard();
    SetContentAndNumberPOS();
    layoutList();
}

rut::SceneObject* GG_Leaderboard::myContent() { return myContent_.get(); }

void GG_Leaderboard::layoutList() {
    if (!Content) return;
    // Without a LeagueList on Content or above it, the rows are left where they are.
    if (auto* list = Content->object().getComponentInParent<LeagueList>()) list->layout();
}

void GG_Leaderboard::SetLeaderBoard(int32_t added) {
    if (onceSortLeaderBoard) {
        onceSortLeaderBoard = false;
        setUpBoard();
    }
    // Set before the call because RankUp reads the gain from this field. A negative value counts
    // as 0 there.
    AddedScore = added;
    RankUp();
}

void GG_Leaderboard::ShowMyScore() {
    if (myScore) myScore->setText(std::to_string(MyScoreCup()));
}

void GG_Leaderboard::OpenLeagueCups() {
    int L = MyLeague();
    if (L < 0 || L >= kLeagues) {
        // Only the display is corrected: a stored league of 5 shows league 2, and the stored value
        // stays 5 until LeagueUp runs.
        const int shown = std::clamp(L, 0, kLeagues - 1);
        rut::Log::warning("GG_Leaderboard: the stored league " + std::to_string(L) + " is outside 0 to " +
                          std::to_string(kLeagues - 1) + "; showing league " + std::to_string(shown));
        L = shown;
    }
    for (int i = 0; i < rowCount(); ++i)
        if (rut::SceneObject* row = aislots[static_cast<size_t>(i)].get())
            showOnly(child(child(&row->transform(), 0), 2), L);
    // The player's cup icons are found through the kept content and not through the slot, so they
    // are reached even while the content is lifted out.
    rut::Transform* myCups = myContent() ? child(&myContent()->transform(), 4) : nullptr;
    showOnly(LeagueTitlePArent.get(), -1);
    showOnly(myCups, -1);
    showOnly(cupIconsParent.get(), L);
    if (rut::Transform* c = child(myCups, L)) c->object().setActive(true);
    if (rut::Transform* c = child(LeagueTitlePArent.get(), L)) c->object().setActive(true);
}

std::string GG_Leaderboard::nameFor(int row) const {
    const auto& names = mydata.isimler;
    // The row's own index is used in both lists. With three names loaded, row 3 takes entry 3 of
    // the built-in list, "Jennifer", and not its first. The remainder wraps round when there are
    // more rows than built-in names.
    if (row < static_cast<int>(names.size())) return names[static_cast<size_t>(row)];
    const auto& defaults = defaultNames();
    return defaults[static_cast<size_t>(row) % defaults.size()];
}

void GG_Leaderboard::OrderNames() {
    if (mydata.isimler.size() < static_cast<size_t>(rowCount()))
        rut::Log::warning("GG_Leaderboard: " + std::to_string(mydata.isimler.size()) + " names for " +
                          std::to_string(rowCount()) + " rows; the rest come from the built-in names");
    for (int i = 0; i < rowCount(); ++i)
        if (rut::SceneObject* row = aislots[static_cast<size_t>(i)].get())
            setTextOf(child(child(&row->transform(), 0), 0), upper(nameFor(i)));
}

void GG_Leaderboard::HideMySlot() {
    if (rut::SceneObject* c = myContent()) c->setActive(false);
}

int GG_Leaderboard::DetectMyCurrentNumber() {
    const int32_t cups = MyScoreCup();
    // Walks up the ascending scores and returns the index of the first one above the player's,
    // which is also the number of rivals at or below. With scores 109, 115, 128 and 115 cups the
    // result is 2: a tie puts the player above that rival. With 50 cups it is 0, the bottom.
    for (int i = 0; i < rowCount(); ++i)
        if (cups < aiScores_[static_cast<size_t>(i)]) return i;
    // Above every shown score: the top of the list.
    return rowCount();
}

void GG_Leaderboard::SortTheBoard() {
    // Works while the rival rows stand among the siblings in the same ascending order as aislots;
    // the slot is then pushed in between them.
    if (myslot) myslot->transform().setSiblingIndex(DetectMyCurrentNumber());
    SortTheNumbers();
}

void GG_Leaderboard::SortTheNumbers() {
    // The last sibling is first place. With 3 rivals top is 4, so sibling 3 reads #1 and sibling 0
    // reads #4. This holds only while the rows and the player's slot are the only children at that
    // level.
    const int top = rowCount() + 1;
    auto label = [&](rut::SceneObject& row, rut::Transform* placeLabel) {
        setTextOf(placeLabel, "#" + std::to_string(top - row.transform().siblingIndex()));
    };
    for (int i = 0; i < rowCount(); ++i)
        if (rut::SceneObject* row = aislots[static_cast<size_t>(i)].get())
            label(*row, child(&row->transform(), 1));
    // The player's label goes through the kept reference, since its child index changes while the
    // content is lifted.
    if (rut::SceneObject* me = myslot.get())
        if (rut::Text* t = myPlace_.get())
            t->setText("#" + std::to_string(top - me->transform().siblingIndex()));
}

void GG_Leaderboard::SetContentAndNumberPOS() {
    if (rut::RectTransform* rt = rectOf(Content.get()))
        rt->anchoredPosition = {0, contentYFor(DetectMyCurrentNumber())};
}

// Puts the player's content back at rest in its slot, from whatever point an animation had
// reached. RankUp calls it before starting over, and ResetBoard before clearing the cups.
void GG_Leaderboard::settleRow() {
    rut::SceneObject* content = myContent();
    if (!content || !myslot) return;
    // The tweens are stopped first, or they would go on writing over the position and scale set
    // below.
    rut::Tween::killTweensOf(*content);
    if (Content) rut::Tween::killTweensOf(Content->object());
    if (content->transform().parent() != &myslot->transform())
        content->transform().setParent(&myslot->transform(), false);
    // The content has to be the first child again, in front of the place label, as the slot was
    // built.
    content->transform().setSiblingIndex(0);
    if (auto* rt = content->getComponent<rut::RectTransform>()) rt->anchoredPosition = {0, 0};
    // The kept rest scale is used because the current one may be partly enlarged; RankUp would
    // take that as its starting size.
    content->transform().setLocalScale(restScale_);
    // The first rank-up shows the content only when its tween starts to update. If that tween is
    // stopped earlier, the content would stay hidden without this.
    if (rut::Prefs::getInt(kFirstRankKey, 0) == 1) content->setActive(true);
    SetContentAndNumberPOS();
    animating_ = false;
}

// Takes one of three ways: without the needed objects it only stores the cups, the first time it
// reveals the row, and after that it moves the row up to its new place.
void GG_Leaderboard::RankUp() {
    rut::SceneObject* content = myContent();
    if (!content || !myslot || !TempParent) {
        rut::Log::warning(
            "GG_Leaderboard: the board has no player row or lift holder; the cups are stored only");
        if (rut::Prefs::getInt(kFirstRankKey, 0) == 0) {
            setMyScoreCup(50);
            rut::Prefs::setInt(kFirstRankKey, 1);
        } else {
            setMyScoreCup(rut::Mathf::addSat(MyScoreCup(), std::max(0, AddedScore)));
        }
        // The check still runs without an animation, because the UIManager learns from it whether
        // to play the league-up or to show its buttons.
        CheckLeagueUp();
        return;
    }
    // A rank-up that comes while the last one still animates finishes that one at once.
    if (animating_) settleRow();
    rut::RectTransform* contentRt = content->getComponent<rut::RectTransform>();
    rut::RectTransform* tempRt = rectOf(TempParent.get());
    rut::RectTransform* slotRt = myslot->getComponent<rut::RectTransform>();
    rut::RectTransform* listRt = rectOf(Content.get());
    // The lift holder goes to the height the row shows at now; the list lays its rows out at the
    // end of the frame, so a row moved this frame still shows at its old place.
    auto liftHolderToRow = [&] {
        if (tempRt && slotRt) moveCanvasPivotTo(*tempRt, {canvasPivot(*tempRt).x, canvasPivot(*slotRt).y});
    };
    rut::Ref<GG_Leaderboard> self(this);
    rut::Ref<rut::SceneObject> contentRef(content);

    if (rut::Prefs::getInt(kFirstRankKey, 0) == 0) {
        // The first rank-up always starts at 50 cups and ignores AddedScore.
        setMyScoreCup(50);
        rut::Prefs::setInt(kFirstRankKey, 1);
        HideMySlot();
        // Taken before the scale is raised, as this is the size the bounce ends at. The content
        // starts 1.2 times as large and shrinks to it.
        const rut::Vector3 target = content->transform().localScale();
        liftHolderToRow();
        content->transform().setLocalScale(target * 1.2f);
        reparentKeepingPlace(*content, *TempParent);
        reparentKeepingPlace(*content, myslot->transform());
        content->transform().setSiblingIndex(0);
        animating_ = true;
        auto started = std::make_shared<bool>(false);
        rut::Tween::scale(content->transform(), target, 0.3f)
            .setDelay(0.4f)
            .setEase(rut::Ease::OutBounce)
            .onUpdate([contentRef, started] {
                // The update callback runs again and again during the tween; the shared flag lets
                // the reveal and the haptic happen once. Waiting for the first update keeps the
                // row hidden until the tween begins.
                if (*started) return;
                *started = true;
                if (rut::SceneObject* c = contentRef.get()) c->setActive(true);
                HapticMngr::HapticMedium();
            })
            .onComplete([self] {
                if (GG_Leaderboard* b = self.get()) b->animating_ = false;
            });
        // Called at once and not after the bounce: 50 cups are below the 1500 a league-up needs,
        // so the UIManager is told to show its buttons.
        CheckLeagueUp();
        return;
    }

    // Stored before SortTheBoard, which works out the new place from the stored cups.
    setMyScoreCup(rut::Mathf::addSat(MyScoreCup(), std::max(0, AddedScore)));
    ShowMyScore();
    const rut::Vector3 initial = content->transform().localScale();
    // The height is read before the sort changes the slot's place, so that the content lifts off
    // from where the player last saw it.
    const float rowY = slotRt ? canvasPivot(*slotRt).y : 0;
    SortTheBoard();
    if (tempRt) moveCanvasPivotTo(*tempRt, {canvasPivot(*tempRt).x, rowY});
    animating_ = true;
    // Timing from here: the slide to the holder ends at 0.4 s, the growth at 0.5 s and the list
    // scroll at 0.6 s. The scroll must end last, because its completion puts the content back and
    // starts new tweens on it.
    rut::Tween::scale(content->transform(), initial * 1.2f, 0.3f).setDelay(0.2f);
    reparentKeepingPlace(*content, *TempParent);
    if (contentRt) moveAnchored(*contentRt, {0, 0}, 0.2f).setDelay(0.2f);
    // The rest of the animation hangs on the end of the scroll. Without a list to scroll that end
    // would never come, so the row is settled and the league checked right away.
    if (!listRt) {
        settleRow();
        CheckLeagueUp();
        return;
    }
    moveAnchoredY(*listRt, contentYFor(DetectMyCurrentNumber()), 0.3f)
        .setDelay(0.3f)
        .setEase(rut::Ease::Linear)
        .onComplete([self, contentRef, initial] {
            GG_Leaderboard* b = self.get();
            rut::SceneObject* c = contentRef.get();
            if (!b || !c || !b->myslot) return;
            // The slot has reached its new place under the holder by now. The content keeps its
            // spot on screen as it changes parent, and the slide below closes the gap that is
            // left.
            reparentKeepingPlace(*c, b->myslot->transform());
            c->transform().setSiblingIndex(0);
            HapticMngr::HapticMedium();
            rut::Tween::scale(c->transform(), initial, 0.3f).setEase(rut::Ease::OutBounce);
            auto* rt = c->getComponent<rut::RectTransform>();
            // With no rect transform there is nothing to slide, so the steps that follow the slide
            // are done here.
            if (!rt) {
                b->animating_ = false;
                b->CheckLeagueUp();
                return;
            }
            // The league check waits for this slide, so the UIManager does not act while the row
            // is still on its way.
            moveAnchored(*rt, {0, 0}, 0.2f).onComplete([self] {
                if (GG_Leaderboard* bb = self.get()) {
                    bb->animating_ = false;
                    bb->CheckLeagueUp();
                }
            });
        });
}

void GG_Leaderboard::CheckLeagueUp() {
    UIManager* ui = UIManager::Instance.get();
    if (!ui) {
        rut::Log::diagnostic("GG_Leaderboard: no screen controller to hear the league check");
        return;
    }
    // One of the two calls is made each time; which one depends on the cups and league already
    // stored, so RankUp stores the cups first.
    if (leagueUpDue())
        ui->rankUpAnimPlay();
    else
        ui->ShowButtonsNow();
}

// 1499 cups are not enough and 1500 are. In league 2, the last, it is false for any number of
// cups.
bool GG_Leaderboard::leagueUpDue() { return MyScoreCup() >= 1500 && MyLeague() < 2; }

void GG_Leaderboard::ResetBoard() {
    // Any running animation is ended first, while the flag still says that the row is visible.
    settleRow();
    setMyScoreCup(50);
    // Cleared so that RankUp takes its first-time way and reveals the row again at 50 cups.
    rut::Prefs::setInt(kFirstRankKey, 0);
    RankUp();
    // The first-time way of RankUp does not sort, so the slot would otherwise keep its old place
    // and number.
    SortTheBoard();
    ShowMyScore();
    // Back to where the scroll formula keeps the row in view (the bottom of the list).
    if (rut::RectTransform* rt = rectOf(Content.get()))
        moveAnchoredY(*rt, contentYFor(DetectMyCurrentNumber()), 0.5f);
}

void GG_Leaderboard::GetNamesFromFile() {
    const std::string file = "isimler.json";
    // A missing file is no error: the names already in mydata stay, and nameFor fills up the rest.
    if (!rut::Assets::exists(file)) return;
    std::string text, why;
    if (!rut::Assets::readText(file, text, why)) {
        rut::Log::error(file + ": " + why + "; the names in place are kept");
        return;
    }
    nlohmann::json j;
    rut::JsonTextError je;
    std::string reason;
    if (!rut::parseJsonText(text, j, je))
        reason = "not valid JSON at " + je.jsonPath + ": " + je.reason;
    else if (!j.is_object() || !j.contains("isimler"))
        reason = "expected an object with an \"isimler\" list";
    else if (!j["isimler"].is_array())
        reason = "\"isimler\" is not a list";
    else {
        // The list is built aside and moved into mydata only when each entry is a string. One bad
        // entry, say the third of ten, therefore leaves the old names whole instead of a
        // half-filled list. An empty list is accepted, and the rows then use the built-in names.
        IsimlerData data;
        for (size_t i = 0; i < j["isimler"].size(); ++i) {
            const auto& n = j["isimler"][i];
            if (!n.is_string()) {
                reason = "\"isimler\"[" + std::to_string(i) + "] is not a string";
                break;
            }
            data.isimler.push_back(n.get<std::string>());
        }
        if (reason.empty()) {
            mydata = std::move(data);
            return;
        }
    }
    rut::Log::error(file + ": " + reason + "; the names in place are kept");
}

void GG_Leaderboard::ValueChangeCheck() {
    // Runs on each edit and stores the text as typed; the capitals are added only when the field
    // is filled in onStart.
    if (nameField) setmyName(nameField->text);
}

void GG_Leaderboard::LeagueUp() {
    // The stored league is first brought into range, then raised and held at the last one: 0
    // becomes 1, 2 stays 2, and a stray -4 counts as 0 and becomes 1. The cups are not touched, so
    // with 1600 cups leagueUpDue still holds in league 1 until something such as ResetBoard lowers
    // them.
    const int32_t next = std::min(std::clamp(MyLeague(), 0, kLeagues - 1) + 1, kLeagues - 1);
    setMyLeague(next);
    rut::Log::diagnostic("GG_Leaderboard: league up to " + std::to_string(next));
    // The league is stored once for all boards, so each board found redraws its cups and title.
    for (GG_Leaderboard* b : rut::Engine::current().findObjectsOfType<GG_Leaderboard>(true))
        b->OpenLeagueCups();
}
