/*
 * Shows the player climbing a ranking and keeps the rank in Prefs. show() works out and saves the
 * new rank first, then starts animate(), which calls layout() once a frame with a fractional rank
 * between the old and new values. layout() builds its rows on first use and afterwards only
 * repositions and relabels them. The neighbours are invented from their rank number; the player's
 * rank and nickname are what comes from the store.
 */
#include "platform/ui/RankPopup.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/Random.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"

namespace rut {

namespace {
// Names for the other rows, picked by rank so a rank always shows the same neighbour.
const char* kNames[] = {"Ayla", "Baran", "Cem",  "Deniz", "Ece",   "Emre", "Kaan",  "Mert", "Selin", "Zeynep",
                        "Lina", "Omar",  "Noah", "Mia",   "Ivan",  "Yuki", "Paulo", "Sara", "Tariq", "Hana",
                        "Leo",  "Nora",  "Ravi", "Elif",  "Oskar", "Maya", "Jonas", "Aiko", "Diego", "Ines"};
// Multiplying by 7, which shares no factor with the 30 names, gives 30 ranks in a row different
// names: rank 1 picks index 10 (Lina), rank 2 index 17 (Sara), and rank 31 is Lina again. The
// 64-bit product cannot overflow for any int rank.
std::string nameFor(int rank) {
    return kNames[static_cast<size_t>(std::abs(int64_t{rank} * 7 + 3)) % std::size(kNames)];
}
}  // namespace

void RankPopup::reflect(TypeBuilder<RankPopup>& t) {
    t.field("content", &RankPopup::content)
        .field("rowCount", &RankPopup::rowCount)
        .field("rowHeight", &RankPopup::rowHeight)
        .field("rankKey", &RankPopup::rankKey)
        .field("nicknameKey", &RankPopup::nicknameKey)
        .field("defaultNickname", &RankPopup::defaultNickname)
        .field("startRank", &RankPopup::startRank)
        .field("startRankMax", &RankPopup::startRankMax)
        .field("duration", &RankPopup::duration)
        .field("hold", &RankPopup::hold)
        .field("rowColor", &RankPopup::rowColor)
        .field("playerColor", &RankPopup::playerColor);
}

void RankPopup::onCreate() {
    instance = Ref<RankPopup>(this);
    // A player new to the board starts somewhere in the crowd, and stays there between shows.
    if (!Prefs::hasKey(rankKey)) {
        // The max keeps the range valid when startRankMax is below startRank: 1000 and 500 give
        // range(1000, 1001).
        Prefs::setInt(rankKey, Random::range(startRank, std::max(startRank, startRankMax) + 1));
        Prefs::save();
    }
}

void RankPopup::onDestroy() {
    // A popup created later may have taken over `instance`, and that one must stay registered.
    if (instance.get() == this) instance.reset();
}

int RankPopup::storedRank() const { return std::max(1, Prefs::getInt(rankKey, startRank)); }

void RankPopup::show(int pointGain, std::function<void()> onDone) {
    int from = storedRank();
    // A negative gain counts as zero and first place is the floor: rank 1200 with gain 50 goes to
    // 1150, rank 3 with gain 10 to 1. Saving before the animation keeps the new rank even if the
    // animation is cut short.
    int to = std::max(1, from - std::max(0, pointGain));
    Prefs::setInt(rankKey, to);
    Prefs::save();
    if (!object().activeInHierarchy()) {
        // Nowhere to animate: the rank still moves and the caller still hears back, once.
        Log::warning("RankPopup: shown while inactive; skipping the animation");
        shownRank_ = to;
        if (onDone) onDone();
        return;
    }
    startRoutine(animate(from, to, std::move(onDone)));
}

void RankPopup::layout(float rank) {
    Transform* parent = content ? &content->transform() : &transform();
    // Row height and font size are fixed when a row is created, so a later change to rowHeight
    // affects only the spacing of existing rows.
    while (static_cast<int>(rows_.size()) < rowCount) {
        Row r;
        auto& o = SceneObject::create("RankRow" + std::to_string(rows_.size()), parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchorMin = {0, 1};
        rt.anchorMax = {1, 1};
        rt.sizeDelta = {0, rowHeight * 0.9f};
        r.root = Ref<SceneObject>(&o);
        r.back = Ref<Image>(&o.addComponent<Image>());
        auto label = [&](const char* n, Vector2 amin, Vector2 amax, TextAlign a) {
            auto& t = SceneObject::create(n, &o.transform());
            auto& trt = t.addComponent<RectTransform>();
            trt.anchorMin = amin;
            trt.anchorMax = amax;
            trt.sizeDelta = {-40, 0};
            auto& txt = t.addComponent<Text>();
            txt.fontSize = rowHeight * 0.4f;
            txt.alignment = a;
            return Ref<Text>(&txt);
        };
        r.rank = label("Rank", {0, 0}, {0.3f, 1}, TextAlign::Left);
        r.name = label("Name", {0.3f, 0}, {1, 1}, TextAlign::Left);
        rows_.push_back(r);
    }
    // The player's row stays in the middle while the ranks around it scroll by.
    int shown = static_cast<int>(std::round(rank));
    int middle = rowCount / 2;
    float frac = rank - std::floor(rank);
    std::string me = Prefs::getString(nicknameKey, defaultNickname);
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        Row& r = rows_[static_cast<size_t>(i)];
        if (!r.root) continue;
        int rowRank = shown + (i - middle);
        bool player = i == middle;
        // Near the top, slots above first place are hidden rather than closed up: with five rows
        // and rank 1, the first two would show -1 and 0.
        bool visible = rowRank >= 1;
        r.root->setActive(visible);
        if (!visible) continue;
        auto* rt = r.root->getComponent<RectTransform>();
        // Rows hang from the top edge by their centres, hence the half row: at height 150, row 0
        // sits at -75 and row 2 at -375. A fraction of 0.5 lifts the neighbours by 22.5 units.
        rt->anchoredPosition = {
            0, -rowHeight * (static_cast<float>(i) + 0.5f) + (player ? 0 : frac * rowHeight * 0.3f)};
        if (r.back) r.back->color = player ? playerColor : rowColor;
        if (r.rank) r.rank->text = std::to_string(rowRank);
        if (r.name) r.name->text = player ? me : nameFor(rowRank);
    }
    shownRank_ = shown;
}

Routine RankPopup::animate(int from, int to, std::function<void()> onDone) {
    showing_ = true;
    float t = 0;
    layout(static_cast<float>(from));
    while (t < duration) {
        co_await nextFrame();
        t += Time::deltaTime();
        float k = Mathf::clamp01(duration > 0 ? t / duration : 1.0f);
        // Quadratic ease-out, quick at first and slowing towards the end: halfway through the
        // time, 0.75 of the climb is done, so 1200 to 1150 stands at 1162.5.
        float eased = 1 - (1 - k) * (1 - k);
        layout(static_cast<float>(from) + static_cast<float>(to - from) * eased);
    }
    // Lands exactly on the final rank, also when a duration of zero skips the loop.
    layout(static_cast<float>(to));
    co_await seconds(hold);
    // Cleared before the callback, so onDone already sees isShowing() as false and can call show()
    // again.
    showing_ = false;
    if (onDone) onDone();
}

}  // namespace rut
