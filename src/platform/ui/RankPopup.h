#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace rut {

// A leaderboard popup: shown with a point gain, it moves the player's rank up by the gain (never
// past first place), keeps the rank in the store (a newcomer's drawn from startRank to startRankMax),
// animates its list with the player's row labelled by the stored nickname, and calls back once when
// done.
class RankPopup : public Component {
    RUT_COMPONENT(RankPopup)
public:
    static inline Ref<RankPopup> instance;

    Ref<RectTransform> content;  // rows are laid out in here, top to bottom
    int rowCount = 5;
    float rowHeight = 150;
    std::string rankKey = "rankpopup_rank";
    std::string nicknameKey = "nickname";
    std::string defaultNickname = "Player";
    int startRank = 1000;
    int startRankMax = 1500;
    float duration = 1.4f;
    float hold = 0.5f;
    Color rowColor{0.12f, 0.16f, 0.13f, 0.9f};
    Color playerColor{0.96f, 0.77f, 0.26f, 1};

    void show(int pointGain, std::function<void()> onDone);
    int storedRank() const;
    int shownRank() const { return shownRank_; }
    bool isShowing() const { return showing_; }

    void onCreate() override;
    void onDestroy() override;

private:
    Routine animate(int from, int to, std::function<void()> onDone);
    void layout(float rank);
    struct Row {
        Ref<SceneObject> root;
        Ref<Image> back;
        Ref<Text> rank, name;
    };
    std::vector<Row> rows_;
    int shownRank_ = 0;
    bool showing_ = false;
};

}  // namespace rut
