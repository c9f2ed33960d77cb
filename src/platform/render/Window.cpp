/*
 * Opens an SDL window with a GL context and turns SDL's events into the engine's input. Opening
 * starts the subsystems, then the window, then the context, then loads the GL functions, and gives
 * up with a one-line error at the first required step that fails. From then on the caller polls:
 * each pending event is handled in turn, a changed drawable size goes to Screen, and the gamepad's
 * axes are read last. Mouse, touches and gamepad all end as pointer inputs under separate ids, and
 * the flags kept between events stop the mouse and the gamepad from pressing twice or releasing
 * what they never pressed.
 */
#include "platform/render/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Gl.h"
#include "platform/render/GlPlatform.h"
#include "platform/scene/AppLifecycle.h"
#include "platform/scene/Engine.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

namespace rut {

namespace {

// unique_ptr calls these deleters only for a handle that is not null, so an open() that fails
// halfway destroys just what it had made.
struct SdlWindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
// SDL2's context handle is a plain void pointer, hence the unique_ptr<void> that uses this.
struct SdlContextDeleter {
    void operator()(void* c) const { SDL_GL_DeleteContext(c); }
};
struct SdlPadDeleter {
    void operator()(SDL_GameController* p) const { SDL_GameControllerClose(p); }
};

// SDL's subsystems for as long as a window lives.
class SdlSubsystems {
public:
    // SDL counts the initialisations of a subsystem, so the matching quit gives back only this
    // object's share.
    explicit SdlSubsystems(Uint32 flags) : flags_(flags), ok_(SDL_InitSubSystem(flags) == 0) {}
    ~SdlSubsystems() {
        if (ok_) SDL_QuitSubSystem(flags_);
    }
    // A copy would quit the same subsystems a second time.
    SdlSubsystems(const SdlSubsystems&) = delete;
    SdlSubsystems& operator=(const SdlSubsystems&) = delete;
    bool ok() const { return ok_; }

private:
    Uint32 flags_;
    bool ok_;
};

// SDL's key names with the spaces taken out are ours ("Left Shift" is "LeftShift"), but for Ctrl.
Key keyFromSdl(SDL_Keycode sym) {
    std::string name = SDL_GetKeyName(sym);
    std::erase(name, ' ');
    // "Left Ctrl" has become "LeftCtrl" by now and leaves here as "LeftControl".
    if (auto p = name.find("Ctrl"); p != std::string::npos) name.replace(p, 4, "Control");
    if (name == "Enter" || name == "KeypadEnter") name = "Return";
    return keyFromName(name);
}

// Buttons become keys a keyboard also sends, so the rest of the game needs no gamepad code for
// them. A button without a mapping gives Key::None, which handle() drops.
Key keyFromPadButton(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return Key::Space;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
            return Key::Escape;
        case SDL_CONTROLLER_BUTTON_START:
            return Key::Return;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return Key::LeftArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return Key::RightArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return Key::UpArrow;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return Key::DownArrow;
        default:
            return Key::None;
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Mesa unloads its driver when the display closes, so LeakSanitizer's report at exit would show what
// the driver still held as unknown addresses that no suppression can name. Sanitized builds keep the
// loaded drivers mapped until the process ends; the handles are never closed on purpose.
void pinGlDrivers() {
    std::vector<std::string> names;
    // The callback is a C function pointer and cannot capture, so the list travels through the
    // void pointer.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::string n = info->dlpi_name ? info->dlpi_name : "";
            for (const char* part : {"_dri.so", "libgallium", "_mesa.so", "libgbm", "libglapi"})
                if (n.find(part) != std::string::npos) {
                    static_cast<std::vector<std::string>*>(out)->push_back(n);
                    // One match is enough; a path that holds two of the parts is still listed
                    // once.
                    break;
                }
            // Zero tells dl_iterate_phdr to go on to the next library.
            return 0;
        },
        &names);
    // RTLD_NOLOAD only finds a library that is already loaded, and RTLD_NODELETE marks it to stay
    // mapped after its last close.
    for (const std::string& n : names) dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void pinGlDrivers() {}
#endif

}  // namespace

// The order of the members is the order of teardown reversed, so a new handle belongs below
// whatever it depends on.
struct Window::Sdl {
    std::unique_ptr<SdlSubsystems> video;
    // Stays null when the gamepad subsystem did not start.
    std::unique_ptr<SdlSubsystems> pads;
    std::unique_ptr<SDL_Window, SdlWindowDeleter> window;
    std::unique_ptr<void, SdlContextDeleter> context;
    std::unique_ptr<SDL_GameController, SdlPadDeleter> pad;
    // The instance id of the open pad, which is what removal events carry; -1 while there is none.
    SDL_JoystickID padId = -1;
    // The size last given to Screen; pollEvents() compares against it to notice a change.
    int drawableW = 0, drawableH = 0;
};

Window::Window() : sdl_(std::make_unique<Sdl>()) {}

Window::~Window() {
    // A trigger still held at this point would otherwise leave the virtual finger down with nobody
    // to lift it.
    if (padSteering_) Input::queuePointer({PointerInput::Kind::Up, kGamepadPointerId, padLast_});
    // Members go in reverse: pad, context, window, then the subsystems.
}

std::shared_ptr<Window> Window::open(const WindowOptions& o, std::string& error) {
    // The constructor is private, so make_shared cannot reach it. From here on each early return
    // drops this pointer, which takes down whatever has been built.
    std::shared_ptr<Window> w(new Window());
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the app has its own SIGINT handling
    // SDL settles on a video driver while its video subsystem starts, so the choice has to come
    // before that.
    if (!glplatform::chooseVideoDriver(o.allowOffscreen, error)) return nullptr;
    w->sdl_->video = std::make_unique<SdlSubsystems>(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!w->sdl_->video->ok()) {
        error = std::string("no display (") + SDL_GetError() + ")";
        return nullptr;
    }
    // Gamepads are a bonus: without them the window still works.
    auto pads = std::make_unique<SdlSubsystems>(SDL_INIT_GAMECONTROLLER);
    // A failed object is dropped here, and its destructor quits nothing because ok_ is false.
    if (pads->ok()) w->sdl_->pads = std::move(pads);

    // SDL reads the GL attributes when it creates the window and the context, so setting them
    // later would have no effect on this one.
    glplatform::setContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    // With high DPI allowed the drawable can have more pixels than the window has screen units,
    // which is why toDrawable() exists.
    const Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    w->sdl_->window.reset(SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           std::max(1, o.width), std::max(1, o.height), flags));
    if (!w->sdl_->window) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return nullptr;
    }
    w->sdl_->context.reset(SDL_GL_CreateContext(w->sdl_->window.get()));
    if (!w->sdl_->context) {
        error = std::string("no ") + glplatform::contextName() + " context (" + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->sdl_->window.get(), w->sdl_->context.get());
    // The driver libraries are loaded once a context exists; any earlier and there could be
    // nothing to pin.
    pinGlDrivers();
    std::string missing;
    if (!gl::load(SDL_GL_GetProcAddress, missing)) {
        error = "the OpenGL driver lacks " + missing;
        return nullptr;
    }
    // The result is not checked: a display that refuses the swap interval still gets its window.
    w->setVsync(o.vsync);
    // Text events, which feed UISystem::typeText(), arrive only while text input is on.
    SDL_StartTextInput();
    SDL_GL_GetDrawableSize(w->sdl_->window.get(), &w->sdl_->drawableW, &w->sdl_->drawableH);
    // Screen needs a size before the first poll, because pollEvents() reports only differences
    // from the one stored here.
    Screen::setSize(w->sdl_->drawableW, w->sdl_->drawableH);
    Log::diagnostic("window " + std::to_string(o.width) + "x" + std::to_string(o.height) + ", drawable " +
                    std::to_string(w->sdl_->drawableW) + "x" + std::to_string(w->sdl_->drawableH) + ", " +
                    w->glDescription());
    return w;
}

int Window::width() const {
    int x = 0, y = 0;
    SDL_GetWindowSize(sdl_->window.get(), &x, &y);
    return x;
}
int Window::height() const {
    int x = 0, y = 0;
    SDL_GetWindowSize(sdl_->window.get(), &x, &y);
    return y;
}
// These two return the size as of the last poll, while width() and height() ask SDL each time.
int Window::drawableWidth() const { return sdl_->drawableW; }
int Window::drawableHeight() const { return sdl_->drawableH; }

bool Window::setVsync(bool on) { return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0; }

void Window::showError(const std::string& title, const std::string& text) const {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), sdl_->window.get());
}

bool Window::setFullscreen(bool on) {
    // The new drawable size reaches Screen at the next pollEvents(), not here.
    if (SDL_SetWindowFullscreen(sdl_->window.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::warning(std::string("fullscreen: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(sdl_->window.get()) &
            (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

std::string Window::glDescription() const {
    const auto str = [](GLenum e) {
        // The driver may return null, from which a std::string must not be built.
        const GLubyte* s = gl::GetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_RENDERER) + ", OpenGL " + str(GL_VERSION);
}

void Window::swap() { SDL_GL_SwapWindow(sdl_->window.get()); }

bool Window::hasGamepad() const { return sdl_->pad != nullptr; }

void Window::rumble(float low, float high, int milliseconds) {
    if (!sdl_->pad) return;
    // Clamping first keeps the result within 16 bits: 0.5 gives 32768, and 1 or more gives 65535.
    const auto level = [](float v) { return static_cast<Uint16>(std::lround(Mathf::clamp01(v) * 65535.0f)); };
    // A negative duration would turn into a huge unsigned one.
    SDL_GameControllerRumble(sdl_->pad.get(), level(low), level(high),
                             static_cast<Uint32>(std::max(0, milliseconds)));
}

Vector2 Window::toDrawable(float x, float y) const {
    // Events come in screen coordinates; Screen and the UI measure drawable pixels.
    const int w = std::max(1, width()), h = std::max(1, height());
    // In a window 540 wide with a drawable of 1080, x = 270 becomes 540. The lower bound of 1 on
    // the window size avoids a division by zero.
    return {x * static_cast<float>(sdl_->drawableW) / static_cast<float>(w),
            y * static_cast<float>(sdl_->drawableH) / static_cast<float>(h)};
}

void Window::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    // Checked once the queue is empty, so several resizes in one poll reach Screen as one final
    // size.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(sdl_->window.get(), &dw, &dh);
    if (dw != sdl_->drawableW || dh != sdl_->drawableH) {
        sdl_->drawableW = dw;
        sdl_->drawableH = dh;
        Screen::setSize(dw, dh);
    }
    // Comes after the events, so a pad unplugged in this poll is already gone.
    updateGamepadSteering();
}

void Window::handle(const SDL_Event& e) {
    Engine* engine = Engine::currentOrNull();
    switch (e.type) {
        case SDL_QUIT:
            // Set with or without an engine, so the owner of the window can still see the request.
            closeRequested_ = true;
            if (engine) engine->requestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (!engine) break;
            // Losing focus pauses the game as a phone's home button would; minimising while
            // unfocused is the same pause, not a second one.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                AppLifecycle::setFocused(true);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                AppLifecycle::setFocused(false);
            else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                AppLifecycle::setMinimized(true);
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                     e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                AppLifecycle::setMinimized(false);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive once as touches; SDL's mouse copies of them are dropped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // Drops a press while already pressed and a release without a press, so Down and Up
            // alternate for the mouse.
            if ((e.type == SDL_MOUSEBUTTONDOWN) == mouseDown_) break;
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            Input::queuePointer({mouseDown_ ? PointerInput::Kind::Down : PointerInput::Kind::Up,
                                 kMousePointerId,
                                 toDrawable(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
            break;
        case SDL_MOUSEMOTION:
            // A finger off the glass has no position: moves count only while the button is held.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            Input::queuePointer({PointerInput::Kind::Move, kMousePointerId,
                                 toDrawable(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // These are touches that SDL makes up from the mouse, which has its own cases above.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            const PointerInput::Kind kind = e.type == SDL_FINGERDOWN ? PointerInput::Kind::Down
                                            : e.type == SDL_FINGERUP ? PointerInput::Kind::Up
                                                                     : PointerInput::Kind::Move;
            // Adding 1 keeps finger 0 apart from the mouse's id 0. Touch positions run from 0 to
            // 1, so they scale by the drawable directly: 0.5 of 1080 is 540.
            Input::queuePointer({kind,
                                 static_cast<int>(e.tfinger.fingerId + 1),
                                 {e.tfinger.x * static_cast<float>(sdl_->drawableW),
                                  e.tfinger.y * static_cast<float>(sdl_->drawableH)}});
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Only the first press counts; the system's auto-repeat of a held key is ignored.
            if (e.key.repeat) break;
            const Key k = keyFromSdl(e.key.keysym.sym);
            if (k == Key::None) break;
            if (e.type == SDL_KEYDOWN)
                Input::queueKeyDown(k);
            else
                Input::queueKeyUp(k);
            break;
        }
        case SDL_TEXTINPUT:
            UISystem::typeText(e.text.text);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // Here `which` is a device index, but on removal it is an instance id, so the id is
            // looked up below. While one pad is open, others are ignored.
            if (!sdl_->pad && SDL_IsGameController(e.cdevice.which)) {
                sdl_->pad.reset(SDL_GameControllerOpen(e.cdevice.which));
                if (sdl_->pad) {
                    sdl_->padId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(sdl_->pad.get()));
                    const char* name = SDL_GameControllerName(sdl_->pad.get());
                    Log::diagnostic(std::string("gamepad attached: ") + (name ? name : "unnamed"));
                }
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (sdl_->pad && e.cdevice.which == sdl_->padId) {
                // The Up has to go out now: without a pad updateGamepadSteering() returns at once
                // and would never send it.
                if (padSteering_) Input::queuePointer({PointerInput::Kind::Up, kGamepadPointerId, padLast_});
                padSteering_ = false;
                sdl_->pad.reset();
                sdl_->padId = -1;
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const Key k = keyFromPadButton(e.cbutton.button);
            if (k == Key::None) break;
            if (e.type == SDL_CONTROLLERBUTTONDOWN)
                Input::queueKeyDown(k);
            else
                Input::queueKeyUp(k);
            break;
        }
        default:
            break;
    }
}

// A small state machine driven by levels, not events: the trigger presses above 0.35 and releases
// below 0.2, and between the two the current state holds. One call can queue a Down and then a
// Move, since a fresh press falls through to the stick.
void Window::updateGamepadSteering() {
    if (!sdl_->pad) return;
    const float trigger =
        static_cast<float>(SDL_GameControllerGetAxis(sdl_->pad.get(), SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) /
        32767.0f;
    float stick =
        static_cast<float>(SDL_GameControllerGetAxis(sdl_->pad.get(), SDL_CONTROLLER_AXIS_LEFTX)) / 32767.0f;
    // Values inside the dead zone become 0 and the rest pass unscaled, so 0.10 gives 0 and 0.12
    // stays 0.12. The axis reaches -32768, slightly past -1 after the division, hence the clamp.
    stick = std::abs(stick) < 0.12f ? 0.0f : std::clamp(stick, -1.0f, 1.0f);  // the stick's rest wobble
    // Apart press and release levels, so a trigger resting near one level does not chatter.
    if (!padSteering_ && trigger > 0.35f) {
        Engine* engine = Engine::currentOrNull();
        SceneObject* wheel = engine ? engine->findObject("SteeringWheel") : nullptr;
        Vector2 centre;
        // No press is recorded without a visible wheel, so a trigger kept down tries again at each
        // poll.
        if (!wheel || !UISystem::isVisibleUI(*wheel) || !UISystem::screenCenterOf(*wheel, centre)) return;
        // Stays 0 without a RectTransform or a canvas; the finger then holds the centre and the
        // stick has no effect.
        padReach_ = 0;
        if (auto* rt = wheel->getComponent<RectTransform>())
            if (Canvas* c = canvasOf(*wheel)) padReach_ = rt->worldRect().width * 0.5f * c->scaleFactor();
        padSteering_ = true;
        // The centre is kept for the whole hold, so the finger's path does not follow a wheel that
        // moves meanwhile.
        padCentre_ = padLast_ = centre;
        Input::queuePointer({PointerInput::Kind::Down, kGamepadPointerId, centre});
    }
    if (!padSteering_) return;
    if (trigger < 0.2f) {
        padSteering_ = false;
        Input::queuePointer({PointerInput::Kind::Up, kGamepadPointerId, padLast_});
        return;
    }
    // With the centre at x = 540, a reach of 300 and the stick at 0.5, the finger goes to x = 690.
    const Vector2 p{padCentre_.x + stick * padReach_, padCentre_.y};
    // A stick at rest queues no moves.
    if (p == padLast_) return;
    padLast_ = p;
    Input::queuePointer({PointerInput::Kind::Move, kGamepadPointerId, p});
}

}  // namespace rut
