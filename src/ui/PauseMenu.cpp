/*
 * Builds the pause panel in code and stops and restarts the game's time and sound around it. The
 * buttons, the Escape key and the application's own pause all lead to Pause, Resume or GoHome, and
 * `paused_` makes repeated calls harmless to the saved time scale. create must run first: it sets
 * `instance_`, through which paused and PauseOpener reach the menu.
 */
#include "ui/PauseMenu.h"

#include "platform/audio/Audio.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"
#include "ui/UIManager.h"

using rut::Vector2;

namespace {

// Over the game's screens, under the test ad.
constexpr int kSortingOrder = 900;

// Equal anchors fix the node at a point of its parent with `size` as its size; anchors {0, 0} and
// {1, 1} with a zero size stretch it over the whole parent.
rut::SceneObject& uiNode(const char* name, rut::SceneObject& parent, Vector2 anchorMin, Vector2 anchorMax,
                         Vector2 pos, Vector2 size) {
    auto& o = rut::SceneObject::create(name, &parent.transform());
    auto& rt = o.addComponent<rut::RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return o;
}

rut::Text& label(rut::SceneObject& parent, const char* name, const char* text, float size) {
    auto& t = uiNode(name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0}).addComponent<rut::Text>();
    t.text = text;
    t.fontSize = size;
    return t;
}

rut::Button& button(rut::SceneObject& parent, const char* name, const char* text, float y, rut::Color color) {
    auto& o = uiNode(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, y}, {560, 160});
    o.addComponent<rut::Image>().color = color;
    auto& b = o.addComponent<rut::Button>();
    label(o, (std::string(name) + "Label").c_str(), text, 64);
    return b;
}

}  // namespace

void PauseMenu::reflect(rut::TypeBuilder<PauseMenu>& t) {
    t.method("Pause", &PauseMenu::Pause)
        .method("Resume", &PauseMenu::Resume)
        .method("GoHome", &PauseMenu::GoHome);
}

void PauseOpener::reflect(rut::TypeBuilder<PauseOpener>& t) { t.method("Pause", &PauseOpener::Pause); }

void PauseOpener::Pause() {
    // Does nothing while no menu exists.
    if (PauseMenu* m = PauseMenu::current()) m->Pause();
}

PauseMenu& PauseMenu::create() {
    auto& root = rut::SceneObject::create("PauseCanvas");
    root.markSurviveLoads();
    root.addComponent<rut::Canvas>().sortingOrder = kSortingOrder;
    root.addComponent<rut::RectTransform>();
    auto& menu = root.addComponent<PauseMenu>();
    // The panel is built and hidden before `instance_` is set, so whoever gets the menu from
    // current can pause at once.
    menu.build();
    instance_ = rut::Ref<PauseMenu>(&menu);
    return menu;
}

// False when there is no menu, so callers need no check of their own.
bool PauseMenu::paused() {
    PauseMenu* m = instance_.get();
    return m && m->paused_;
}

void PauseMenu::build() {
    auto& panel = uiNode("PausePanel", object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    panel.addComponent<rut::Image>().color = rut::Color(0, 0, 0, 0.6f);
    auto& modal = panel.addComponent<rut::ModalPanel>();
    auto& card = uiNode("PauseCard", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, 760});
    card.addComponent<rut::Image>().color = rut::Color(0.11f, 0.15f, 0.12f, 0.96f);
    auto& title = uiNode("PauseTitle", card, {0.5f, 1}, {0.5f, 1}, {0, -110}, {640, 140});
    auto& t = title.addComponent<rut::Text>();
    t.text = "PAUSED";
    t.fontSize = 100;
    // The listeners hold a checked reference, not `this`, so a click after the menu is gone does
    // nothing.
    rut::Ref<PauseMenu> self(this);
    auto& resume = button(card, "ResumeButton", "RESUME", -30, rut::Color(0.25f, 0.64f, 0.3f, 1));
    resume.onClick.addListener([self](const std::string&) {
        if (PauseMenu* m = self.get()) m->Resume();
    });
    // The two buttons are 210 apart and 160 high, which leaves a gap of 50.
    auto& home = button(card, "PauseHomeButton", "HOME", -240, rut::Color(0.25f, 0.37f, 0.64f, 1));
    home.onClick.addListener([self](const std::string&) {
        if (PauseMenu* m = self.get()) m->GoHome();
    });
    // escape clicks the close button of the open modal, so this is what makes Escape resume, by
    // the same path as a click.
    modal.closeButton = rut::Ref<rut::Button>(&resume);
    panel_ = rut::Ref<rut::SceneObject>(&panel);
    home_ = rut::Ref<rut::SceneObject>(&home.object());
    // Only the panel is hidden: this component sits on the root above it and must go on receiving
    // frames to see Escape.
    panel.setActive(false);
}

namespace {
// The play screen's manager while a level runs; none on the home screen.
UIManager* levelScreen() {
    rut::SceneObject* o = rut::Engine::current().findObject("GameplayScreen");
    return o && o->activeInHierarchy() ? o->getComponent<UIManager>() : nullptr;
}
}  // namespace

void PauseMenu::Pause() {
    // A second pause, such as the application's over the player's, must stop here: it would save a
    // time scale of 0, and Resume would then leave time stopped. Without a panel there would be no
    // button to resume with.
    if (paused_ || !panel_) return;
    paused_ = true;
    // Saved before it is zeroed, so a game that ran at 0.5 goes back to 0.5 and not to 1.
    timeScale_ = rut::Time::timeScale();
    rut::Time::setTimeScale(0);
    rut::Audio::setPaused(true);
    // Decided at each pause, since the one menu serves both the levels and the home screen.
    if (home_) home_->setActive(levelScreen() != nullptr);
    panel_->setActive(true);
}

void PauseMenu::Resume() {
    if (!paused_) return;
    paused_ = false;
    rut::Time::setTimeScale(timeScale_);
    rut::Audio::setPaused(false);
    // Checked last, after time and sound are back, as the panel may already be gone when onDestroy
    // calls this.
    if (panel_) panel_->setActive(false);
}

// Home from a paused level: time runs again first, as the way home waits on it.
void PauseMenu::GoHome() {
    Resume();
    // Outside a level this is a plain resume.
    if (UIManager* ui = levelScreen()) ui->GoMainMenuBT();
}

void PauseMenu::onApplicationPause(bool paused) {
    // The return of the application is ignored: the game stays paused until the player resumes.
    if (paused) Pause();
}

void PauseMenu::onFrame() {
    if (rut::Input::getKeyDown(rut::Key::Escape)) escape();
}

void PauseMenu::escape() {
    // An open modal takes the key even if it has no active close button; the return keeps Escape
    // from pausing the game behind it.
    rut::ModalPanel* top = rut::UISystem::openModal();
    if (top) {
        // The test ad has no close button: Escape never ends it.
        if (rut::Button* close = top->closeButton.get(); close && close->object().activeInHierarchy())
            close->click();
        return;
    }
    // The game's own pause, where the play screen offers it.
    rut::SceneObject* button = rut::Engine::current().findObject("PauseButton");
    // Visibility is tested, not just existence, so Escape pauses only where the player could press
    // the button.
    if (button && rut::UISystem::isVisibleUI(*button)) Pause();
}

void PauseMenu::onDestroy() {
    // A menu that has been replaced by a newer one must not clear the newer one's reference. The
    // current one resumes first, or time and sound would stay stopped with nothing left to restart
    // them.
    if (instance_.get() == this) {
        Resume();
        instance_.reset();
    }
}
