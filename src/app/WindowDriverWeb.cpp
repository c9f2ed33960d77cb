#include <emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>

#include <SDL.h>
#include "app/Autopilot.h"
#include "app/GameApp.h"
#include "app/Trace.h"
#include "app/WindowDriver.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/net/UrlOpener.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/scene/AppLifecycle.h"
#include "platform/store/Store.h"
#include "platform/video/VideoPlayer.h"

// The browser's window: the page's canvas, frames on the browser's animation frames
// (emscripten_set_main_loop, so the page stays responsive without rewriting the stack), sound
// opened on the main thread (Web Audio lives there) and started by the first touch, trace lines
// handed to the page (window.ruttrackTrace).

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void pushTrace(const std::string& line) {
    EM_ASM(
        {
            if (Module.ruttrackTraceLine) Module.ruttrackTraceLine(UTF8ToString($0));
        },
        line.c_str());
}

// The page's safe-area insets (a notch, rounded corners, the home bar), in drawable pixels; only
// where the device has some, so a stored setting still holds on a plain screen.
void followSafeArea() {
    float v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        v[i] = static_cast<float>(
            EM_ASM_DOUBLE({ return Module.ruttrackSafeArea ? Module.ruttrackSafeArea($0) : 0; }, i));
    if (v[0] > 0 || v[1] > 0 || v[2] > 0 || v[3] > 0) rut::Screen::setSafeArea({v[0], v[1], v[2], v[3]});
}

// What one frame of the page needs; it lives as long as the page.
struct PageLoop {
    GameApp& app;
    std::shared_ptr<rut::Window> window;
    Options options;
    rut::GlRenderer* renderer = nullptr;
    ScriptRunner runner;
    std::unique_ptr<Autopilot> autopilot;
    TraceWriter tracer;
    rut::FrameStats stats;
    Clock::time_point last = Clock::now();
    long long frame = 0;
    double gameSeconds = 0;
    bool bounded = false;  // --frames: fixed steps, so the run repeats exactly as headless does

    PageLoop(GameApp& a, std::shared_ptr<rut::Window> w, const Options& o, std::vector<ScriptAction> script)
        : app(a), window(std::move(w)), options(o), runner(std::move(script)), tracer(a.store()) {}

    bool over() {
        rut::Engine& engine = app.engine();
        if (engine.quitRequested()) return true;
        if (options.frames && frame >= *options.frames) return true;
        return options.seconds && gameSeconds >= *options.seconds - 1e-9;
    }

    void finish() {
        emscripten_cancel_main_loop();
        app.engine().quit();
        app.store().commit();
        if (!options.traceFile.empty()) pushTrace(tracer.line(true));
        rut::Audio::setOutput(nullptr);
        // The last picture stays on the canvas; the page hears that the run is over.
        EM_ASM(
            {
                if (Module.ruttrackEnded) Module.ruttrackEnded($0);
            },
            static_cast<int>(frame));
    }

    void tick() {
        rut::Engine& engine = app.engine();
        if (over()) return finish();
        const auto start = Clock::now();
        window->pollEvents();
        if (engine.quitRequested()) return finish();
        ++frame;
        if (runner.apply(frame)) {
            engine.requestQuit();
            return finish();
        }
        if (frame % 30 == 1) followSafeArea();
        if (autopilot) autopilot->beforeFrame();
        const double fixedDt = 1.0 / options.fps;
        double dt = std::chrono::duration<double>(start - last).count();
        if (bounded || frame == 1) dt = fixedDt;
        last = start;
        gameSeconds += dt;
        renderer->setFrameStats(stats);
        // A bounded run draws as a screenshot does: full size unless a scale is stored, the shadow
        // map whatever this machine's speed, so its last frame is the same picture every run.
        renderer->setRenderScale(rut::Prefs::getFloat("renderScale", bounded ? 1.0f : 0.0f));
        if (bounded) renderer->setShadowMode(rut::ShadowMode::Map);
        const auto frameStart = Clock::now();
        engine.frame(dt);
        const double frameMs = msSince(frameStart);
        stats.renderMs = renderer->lastRenderSeconds() * 1000.0;
        stats.gameMs = frameMs - stats.renderMs;
        if (rut::Input::getKeyDown(rut::Key::F3)) renderer->setStatsVisible(!renderer->statsVisible());
        if (!options.traceFile.empty() && frame % options.traceEvery == 0) pushTrace(tracer.line(false));
        window->swap();
        stats.frameMs = msSince(start);
        EM_ASM(
            {
                if (Module.ruttrackFrame) Module.ruttrackFrame($0, $1, $2);
            },
            static_cast<int>(frame), stats.frameMs, stats.renderMs);
    }
};

PageLoop* g_loop = nullptr;

// A hidden page (another tab, the phone's home screen) pauses the game as a minimised window does.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    rut::AppLifecycle::setHidden(e->hidden != 0);
    return EM_FALSE;
}

}  // namespace

WindowDriver::WindowDriver() = default;

WindowDriver::~WindowDriver() {
    if (window_) rut::UrlOpener::setSystemOpener({});
}

bool WindowDriver::open(const Options& options, std::string& error) {
    options_ = options;
    // Under node there is no page: the game says so and plays headless, as a desktop without a
    // display does.
    if (EM_ASM_INT({ return typeof window == 'undefined' ? 1 : 0; })) {
        error = "no page to draw in (running under node)";
        return false;
    }
    rut::WindowOptions wo;
    // The page gives the canvas its size; the window follows it (and the pixel ratio).
    wo.width = EM_ASM_INT({ return Math.max(1, Math.round(window.innerWidth)); });
    wo.height = EM_ASM_INT({ return Math.max(1, Math.round(window.innerHeight)); });
    wo.vsync = true;
    window_ = rut::Window::open(wo, error);
    if (!window_) return false;
    // On the main thread: the browser's audio context lives there. It starts suspended and the
    // first touch resumes it (browsers hold sound until a gesture).
    std::string why;
    sound_ = rut::AudioDevice::open(why);
    if (sound_)
        rut::Audio::setOutput(sound_);
    else
        rut::Log::warning("No sound: " + why);
    return true;
}

void WindowDriver::attachSound() {}

// Over the canvas, on the page's loading screen.
void WindowDriver::showError(const std::string& text) const {
    EM_ASM(
        {
            if (Module.onAbort) Module.onAbort(UTF8ToString($0));
        },
        text.c_str());
}

int WindowDriver::run(GameApp& app, std::vector<ScriptAction> script) {
    rut::Engine& engine = app.engine();
    rut::Screen::setSize(window_->drawableWidth(), window_->drawableHeight());
    auto* loop = new PageLoop(app, window_, options_, std::move(script));
    try {
        loop->renderer = &engine.addSystem<rut::GlRenderer>(window_);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ruttrack: the renderer cannot start: %s\n", e.what());
        return 1;
    }
    if (!loop->renderer->fonts().loaded()) return 1;
    if (options_.autopilot) loop->autopilot = std::make_unique<Autopilot>();
    loop->bounded = options_.frames.has_value();
    rut::VideoPlayer::setDecodeFrames(true);
    rut::VideoPlayer::setWaitForWorker(loop->bounded);
    // A new tab that cannot reach back into the game's page.
    rut::UrlOpener::setSystemOpener([](const std::string& url, std::string& why) {
        const int ok = EM_ASM_INT(
            { return window.open(UTF8ToString($0), "_blank", "noopener,noreferrer") == null ? 1 : 0; },
            url.c_str());
        // With noopener the browser hands back no window either way: a blocked pop-up is not told
        // apart, and is not an error of the game's.
        (void)ok;
        (void)why;
        return true;
    });
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    g_loop = loop;
    // The browser calls the frame; the stack of main() stays as it is (the app lives on it).
    emscripten_set_main_loop([] { g_loop->tick(); }, 0, 1);
    return 0;
}
