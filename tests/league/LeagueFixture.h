#pragma once
#include <gtest/gtest.h>

#include <string>

#include "game/GameFixture.h"
#include "league/GG_Leaderboard.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdk/Haptics.h"
#include "platform/tween/Tween.h"
#include "ui/UIManager.h"

// The real home scene; the home screen waits for the play button.
class LeagueFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        rut::Haptics::reset();
        rut::Prefs::setInt("isMenuBtClicked", 1);
    }

    // Launches the home scene and opens the board through its button.
    void openBoard() {
        launch();
        frames(2);
        ASSERT_TRUE(click("LeagueButton"));
        frames(2);
        ASSERT_NE(board(), nullptr);
    }
    GG_Leaderboard* board() { return engine->findObjectOfType<GG_Leaderboard>(); }
    rut::RectTransform& listContent() {
        return *board()->Content->object().getComponent<rut::RectTransform>();
    }
    // The player row's content while it rests in the row.
    rut::SceneObject& myContent() { return board()->myslot->transform().getChild(0)->object(); }
    int myPosition() { return board()->myslot->transform().siblingIndex(); }
    // Frames until no rank-up animates, at most `limit`.
    void settle(int limit = 240) {
        for (int i = 0; i < limit && board() && board()->animating(); ++i) frames(1);
        frames(2);
    }
};

// A bare UI object under `parent`.
inline rut::SceneObject& uiObject(const std::string& name, rut::Transform* parent) {
    auto& o = rut::SceneObject::create(name, parent);
    o.addComponent<rut::RectTransform>();
    return o;
}
inline rut::Text& uiLabel(const std::string& name, rut::Transform* parent) {
    return uiObject(name, parent).addComponent<rut::Text>();
}
