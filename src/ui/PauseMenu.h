#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Controls.h"

// The pause: game time stops (time scale 0: the truck, the rival, the fuel clock and every timed
// routine hold), the loops fall silent and `PausePanel` opens with `ResumeButton` and, in a level,
// `PauseHomeButton`. The application's pause (focus lost, minimised, the page hidden) opens it, as
// do the game's own `PauseButton` in play and Escape. Escape also resumes from the panel and closes
// the open modal panel that has a close button (never a test ad); on a bare home screen it does
// nothing. Lives on a surviving object of its own, made by the app.
class PauseMenu : public rut::Component {
    RUT_COMPONENT(PauseMenu)
public:
    static PauseMenu& create();
    static PauseMenu* current() { return instance_.get(); }
    // Whether the game is paused now, by either kind of pause.
    static bool paused();

    void Pause();
    void Resume();
    void GoHome();

    void onApplicationPause(bool paused) override;
    void onFrame() override;
    void onDestroy() override;

private:
    void build();
    void escape();

    static inline rut::Ref<PauseMenu> instance_;
    rut::Ref<rut::SceneObject> panel_, home_;
    bool paused_ = false;
    float timeScale_ = 1;
};

// The `PauseButton` of the play screen: its click pauses the game.
class PauseOpener : public rut::Component {
    RUT_COMPONENT(PauseOpener)
public:
    void Pause();
};
