/*
 * Feeds made-up SDL events and a virtual gamepad through the window and checks what arrives at
 * buttons, text fields and Input. A pushed event waits in SDL's queue until frames() or
 * pollEvents() takes it, so the placing of those calls decides which events share a frame. Pointer
 * tests run a frame after building their controls, then ask UISystem for the point to hit.
 * PointerLog keeps what a control received, in order, for the tests that hold and drag.
 */
#include <SDL.h>

#include "RenderFixture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/RectTransform.h"

namespace {

using rut::SceneObject;

// Each call makes a canvas of its own and returns the child, not the canvas. Two buttons in one
// test therefore sit on separate canvases, and their positions must be far enough apart for 400 by
// 160 units.
SceneObject& button(const char* name, rut::Vector2 pos) {
    auto& ui = SceneObject::create("Canvas");
    ui.addComponent<rut::Canvas>();
    ui.addComponent<rut::RectTransform>();
    auto& b = SceneObject::create(name, &ui.transform());
    auto& rt = b.addComponent<rut::RectTransform>();
    rt.anchoredPosition = pos;
    rt.sizeDelta = {400, 160};
    b.addComponent<rut::Image>();
    b.addComponent<rut::Button>();
    return b;
}

// Notes what the UI routes to it.
class PointerLog : public rut::Component, public rut::PointerHandler {
public:
    struct Entry {
        // 'd' for down, 'm' for a drag and 'u' for up.
        char kind;
        rut::Vector2 at;
        int pointer;
    };
    std::vector<Entry> events;
    void onPointerDown(const rut::PointerEvent& e) override {
        events.push_back({'d', e.position, e.pointerId});
    }
    void onDrag(const rut::PointerEvent& e) override { events.push_back({'m', e.position, e.pointerId}); }
    void onPointerUp(const rut::PointerEvent& e) override {
        events.push_back({'u', e.position, e.pointerId});
    }
};

void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // Zero marks a real mouse. SDL uses a special id for mouse events it makes out of touches, and
    // this one must not look like that.
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    // SDL_PushEvent returns 1 only when the event was queued, 0 when a filter dropped it and a
    // negative value on error. A failed ASSERT leaves just this helper, and the calling test
    // carries on.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// A finger at a point of the window given in drawable pixels.
void pushFinger(Uint32 type, SDL_FingerID finger, rut::Vector2 at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    // SDL gives finger positions as fractions of the window, so pixels are divided by the screen
    // size: x = 270 on a 540 wide screen becomes 0.5.
    e.tfinger.x = at.x / static_cast<float>(rut::Screen::width());
    e.tfinger.y = at.y / static_cast<float>(rut::Screen::height());
    e.tfinger.pressure = 1;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void pushKey(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    // The scancode is looked up from the key symbol, so both fields describe the same key
    // whichever of them the window reads.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

}  // namespace

TEST_F(RenderTest, MouseClickOnAButtonThroughTheWindowRunsItsOnClick) {
    auto& play = button("PlayButton", {0, -200});
    int clicks = 0;
    play.getComponent<rut::Button>()->onClick.addListener([&](const std::string&) { ++clicks; });
    frames();

    rut::Vector2 c;
    ASSERT_TRUE(rut::UISystem::screenCenterOf(play, c));
    // Press and release are queued together and handled by a single frames() call, so a click that
    // quick must still count.
    pushMouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(c.x), static_cast<int>(c.y));
    pushMouse(SDL_MOUSEBUTTONUP, static_cast<int>(c.x), static_cast<int>(c.y));
    frames();
    EXPECT_EQ(clicks, 1);

    // A press that ends off the button is no click.
    pushMouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(c.x), static_cast<int>(c.y));
    // The release is near the window's corner, well away from the button, so the count must stay
    // at 1.
    pushMouse(SDL_MOUSEBUTTONUP, 10, 10);
    frames();
    EXPECT_EQ(clicks, 1);
}

// One finger holds a control while a second taps a button: each finger is its own press.
TEST_F(RenderTest, ASecondFingerTapsAButtonWhileTheFirstHoldsAnother) {
    auto& wheel = button("SteeringWheel", {-100, -300});
    // With the Button switched off, the log added next takes its place as the control that is
    // held.
    wheel.getComponent<rut::Button>()->setEnabled(false);
    auto& log = wheel.addComponent<PointerLog>();
    auto& gear = button("GearButton", {0, 200});
    int clicks = 0;
    gear.getComponent<rut::Button>()->onClick.addListener([&](const std::string&) { ++clicks; });
    frames();
    rut::Vector2 held, tapped;
    ASSERT_TRUE(rut::UISystem::screenCenterOf(wheel, held));
    ASSERT_TRUE(rut::UISystem::screenCenterOf(gear, tapped));

    pushFinger(SDL_FINGERDOWN, 7, held);
    frames();
    pushFinger(SDL_FINGERDOWN, 8, tapped);
    // The first finger's move shares a frame with the second finger's press, so mixing up their
    // ids would show in the log or in the click count.
    pushFinger(SDL_FINGERMOTION, 7, held + rut::Vector2{30, 0});
    frames();
    pushFinger(SDL_FINGERUP, 8, tapped);
    frames();
    EXPECT_EQ(clicks, 1) << "the second finger's tap clicks while the first is down";
    ASSERT_EQ(log.events.size(), 2u) << "the held control sees only its own finger";
    EXPECT_EQ(log.events[0].kind, 'd');
    EXPECT_EQ(log.events[1].kind, 'm');
    // The two ids are compared with each other and not with 7, since the window may number its
    // pointers differently from SDL's fingers.
    EXPECT_EQ(log.events[0].pointer, log.events[1].pointer);
    // The position went to a fraction and back to pixels, hence the tolerance of one pixel.
    EXPECT_NEAR(log.events[1].at.x, held.x + 30, 1);

    pushFinger(SDL_FINGERUP, 7, held);
    frames();
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[2].kind, 'u');
    EXPECT_EQ(clicks, 1);
}

TEST_F(RenderTest, KeysAndTypedTextReachInputAndTheFocusedField) {
    struct Case {
        SDL_Keycode sym;
        rut::Key key;
    };
    // A sample from each group of keys: letter, digit, space, function key, arrow, left and right
    // modifiers, and Return.
    const Case keys[] = {{SDLK_p, rut::Key::P},
                         {SDLK_2, rut::Key::Alpha2},
                         {SDLK_SPACE, rut::Key::Space},
                         {SDLK_F3, rut::Key::F3},
                         {SDLK_LEFT, rut::Key::LeftArrow},
                         {SDLK_LSHIFT, rut::Key::LeftShift},
                         {SDLK_RCTRL, rut::Key::RightControl},
                         {SDLK_RETURN, rut::Key::Return}};
    for (const Case& k : keys) {
        SCOPED_TRACE(rut::keyName(k.key));
        pushKey(SDL_KEYDOWN, k.sym);
        // Press and release get a frame each, so the down and up states can be read one at a time.
        frames();
        EXPECT_TRUE(rut::Input::getKeyDown(k.key));
        pushKey(SDL_KEYUP, k.sym);
        frames();
        EXPECT_TRUE(rut::Input::getKeyUp(k.key));
    }

    auto& field = button("NicknameField", {0, 0});
    auto& f = field.addComponent<rut::InputField>();
    // Typed text carries no target of its own, so the field must have focus before the event is
    // handled.
    f.focus();
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // SDL's text buffer has a fixed size, so the copy is bounded by it. The ş takes two bytes in
    // UTF-8, so four letters travel as five bytes and must come out whole.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "Ayşe");
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    frames();
    EXPECT_EQ(f.text, "Ayşe");
}

TEST_F(RenderTest, CloseButtonAsksTheEngineToQuit) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    // Polls the window directly instead of running a frame: both flags must be set by the polling
    // alone.
    window->pollEvents();
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_TRUE(window->closeRequested());
}

TEST_F(RenderTest, GamepadTriggerHoldsTheSteeringWheelAndTheStickTurnsIt) {
    auto& wheel = button("SteeringWheel", {-100, -300});
    wheel.getComponent<rut::Button>()->setEnabled(false);
    auto& log = wheel.addComponent<PointerLog>();
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    // SDL returns a negative index where virtual joysticks are not supported, which says nothing
    // about the window, so the test is skipped instead of failed.
    if (device < 0) GTEST_SKIP() << "no virtual gamepads here: " << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(device);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    // Gives the window a frame to notice the new device before it is asked about it.
    frames();
    ASSERT_TRUE(window->hasGamepad());

    rut::Vector2 centre;
    ASSERT_TRUE(rut::UISystem::screenCenterOf(wheel, centre));
    // Each change of an axis gets its own frame, so pull, steer and release arrive as three
    // separate entries in that order.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    frames();
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frames();
    // A virtual pad's trigger spans the whole axis: released is its minimum.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    frames();

    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[0].kind, 'd');
    EXPECT_EQ(log.events[0].at, centre);
    EXPECT_EQ(log.events[0].pointer, rut::Window::kGamepadPointerId);
    EXPECT_EQ(log.events[1].kind, 'm');
    // Full stick moves the pointer half the wheel's width, 200 canvas units, times the canvas
    // scale: at a scale of 0.5 that is 100 pixels. Only the x axis was moved, so y stays exactly
    // at the centre.
    EXPECT_NEAR(log.events[1].at.x, centre.x + 200 * rut::canvasOf(wheel)->scaleFactor(),
                1);  // half its width
    EXPECT_EQ(log.events[1].at.y, centre.y);
    EXPECT_EQ(log.events[2].kind, 'u');
    // The handle is closed before its device is detached, and removing the device keeps the pad
    // from showing up in later tests.
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(device);
}
