#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

// The league board: a hundred or so made-up players with fixed cups, and the player's row placed
// among them by the player's own cups. Adding cups lifts the row out, scrolls the list to its new
// place and drops it back in; then the league check runs.
class GG_Leaderboard : public rut::Component {
    RUT_COMPONENT(GG_Leaderboard)
public:
    struct IsimlerData {
        RUT_RECORD(IsimlerData)
        std::vector<std::string> isimler;
    };

    int32_t AddedScore = 0;
    IsimlerData mydata{defaultNames()};
    rut::Ref<rut::Transform> TempParent;
    rut::Ref<rut::Transform> Content;
    rut::Ref<rut::InputField> nameField;
    rut::Ref<rut::Transform> cupIconsParent;
    std::vector<int32_t> aiScores;
    std::vector<int32_t> aiScores_;
    bool onceSortLeaderBoard = true;
    rut::Ref<rut::Transform> LeagueTitlePArent;
    std::vector<rut::Ref<rut::SceneObject>> aislots;
    rut::Ref<rut::SceneObject> myslot;
    std::vector<rut::Ref<rut::Text>> aiScoresText;
    rut::Ref<rut::Text> myScore;

    // Stored values, read and written at once.
    static int32_t MyScoreCup();
    static void setMyScoreCup(int32_t v);
    static int32_t MyLeague();
    static void setMyLeague(int32_t v);  // stored as given
    static std::string myName();
    static void setmyName(const std::string& v);

    // The built-in table, descending (1991 down to 109), and the 217 default names.
    static const std::vector<int32_t>& builtInScores();
    static const std::vector<std::string>& defaultNames();

    void SetLeaderBoard(int32_t added);
    void RankUp();
    void ResetBoard();
    void CheckLeagueUp();
    // The stored cups reach the next league and the stored league is below the top.
    static bool leagueUpDue();
    void GetNamesFromFile();
    void ValueChangeCheck();
    void ShowMyScore();
    void OpenLeagueCups();
    void OrderNames();
    void HideMySlot();
    int DetectMyCurrentNumber();
    void SortTheBoard();
    void SortTheNumbers();
    void SetContentAndNumberPOS();

    // Raises the stored league by one (never past 2) and shows its cup and title on every open
    // board; the screens call it when a league-up is due.
    static void LeagueUp();

    // Where the list's content sits for the player at child position n.
    static float contentYFor(int n);
    // How many simulated rows take part: the scene's rows, at most the score table's length.
    int rowCount() const;
    // True while a rank-up animates the player's row.
    bool animating() const { return animating_; }

    void onCreate() override;
    void onStart() override;
    void onFrame() override;

private:
    void setUpBoard();
    rut::SceneObject* myContent();
    void settleRow();
    void layoutList();
    std::string nameFor(int row) const;

    rut::Ref<rut::SceneObject> myContent_;
    rut::Ref<rut::Text> myPlace_;
    rut::Vector3 restScale_{1, 1, 1};
    bool animating_ = false;
    bool warnedRows_ = false;
    int valueChangedListener_ = -1;
};
