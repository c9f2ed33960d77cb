#include "app/WindowDriver.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include <SDL.h>
#include "app/Autopilot.h"
#include "app/DisplaySettings.h"
#include "app/GameApp.h"
#include "app/Trace.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/net/UrlOpener.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/store/Store.h"
#include "platform/video/VideoPlayer.h"
#if __has_include("platform/sdk/Haptics.h")
#include "platform/sdk/Haptics.h"
#define RUT_HAVE_HAPTICS 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_stop{false};
extern "C" void onWindowStopSignal(int) { g_stop = true; }

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

#ifdef RUT_HAVE_HAPTICS
// Each pattern as (low motor, high motor, milliseconds).
void playAsRumble(rut::Window& w, rut::Haptics::Pattern p) {
    using P = rut::Haptics::Pattern;
    switch (p) {
        case P::Selection:
            w.rumble(0.1f, 0.15f, 25);
            break;
        case P::LightImpact:
            w.rumble(0.25f, 0.1f, 40);
            break;
        case P::MediumImpact:
            w.rumble(0.5f, 0.25f, 60);
            break;
        case P::HeavyImpact:
            w.rumble(0.9f, 0.5f, 90);
            break;
        case P::Success:
            w.rumble(0.3f, 0.6f, 150);
            break;
        case P::Warning:
            w.rumble(0.6f, 0.3f, 150);
            break;
        case P::Failure:
            w.rumble(0.9f, 0.9f, 250);
            break;
    }
}
#endif

// A frame of a sequence: the file name with the frame number before its extension.
std::string sequenceFile(const std::string& file, long long frame) {
    char num[32];
    std::snprintf(num, sizeof num, "-%06lld", frame);
    const auto slash = file.find_last_of('/');
    const auto dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file + num;
    return file.substr(0, dot) + num + file.substr(dot);
}

}  // namespace

WindowDriver::WindowDriver() = default;

WindowDriver::~WindowDriver() {
    if (window_) rut::UrlOpener::setSystemOpener({});
#ifdef RUT_HAVE_HAPTICS
    if (window_) rut::Haptics::setPlayer({});
#endif
}

bool WindowDriver::open(const Options& options, std::string& error) {
    options_ = options;
    rut::WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    // Screenshots step as fast as they can; play waits for the display.
    wo.vsync = options.screenshotFile.empty();
    wo.allowOffscreen = !options.screenshotFile.empty();
    window_ = rut::Window::open(wo, error);
    // Screenshots are silent.
    if (window_ && options.screenshotFile.empty())
        soundOpening_ = std::async(std::launch::async, [] {
            OpenedSound s;
            s.device = rut::AudioDevice::open(s.why);
            return s;
        });
    return window_ != nullptr;
}

void WindowDriver::attachSound() {
    if (!soundOpening_.valid() ||
        soundOpening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    OpenedSound s = soundOpening_.get();
    sound_ = std::move(s.device);
    // Play without a sound card says so once and goes on silent.
    if (sound_)
        rut::Audio::setOutput(sound_);
    else
        rut::Log::warning("No sound: " + s.why);
}

void WindowDriver::showError(const std::string& text) const {
    if (window_) window_->showError("Ruttrack", text);
}

int WindowDriver::run(GameApp& app, std::vector<ScriptAction> script) {
    rut::Engine& engine = app.engine();
    rut::Screen::setSize(window_->drawableWidth(), window_->drawableHeight());
    rut::GlRenderer* renderer = nullptr;
    try {
        renderer = &engine.addSystem<rut::GlRenderer>(window_);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ruttrack: the renderer cannot start: %s\n", e.what());
        return 1;
    }
    // A game without text cannot be played; the renderer has said why.
    if (!renderer->fonts().loaded()) return 1;
#ifdef RUT_HAVE_HAPTICS
    std::weak_ptr<rut::Window> weak = window_;
    rut::Haptics::setPlayer([weak](rut::Haptics::Pattern p) {
        if (auto w = weak.lock(); w && w->hasGamepad()) playAsRumble(*w, p);
    });
#endif

    ScriptRunner runner(std::move(script));
    std::unique_ptr<Autopilot> autopilot;
    if (options_.autopilot) autopilot = std::make_unique<Autopilot>();
    TraceOutput traceOut;
    if (!openTraceOutput(options_.traceFile, traceOut)) return 2;
    std::ostream* trace = traceOut.out;
    TraceWriter tracer(app.store());

    const bool screenshot = !options_.screenshotFile.empty();
    const long long lastShot = options_.atFrame + std::max(0ll, options_.sequence - 1);
    // A sound card still opening when play ends is waited for, and closes with the window.
    struct Unplug {
        WindowDriver& driver;
        ~Unplug() {
            if (driver.soundOpening_.valid()) driver.sound_ = driver.soundOpening_.get().device;
            rut::Audio::setOutput(nullptr);
        }
    } unplug{*this};
    long long limit = -1;
    if (options_.frames) limit = *options_.frames;
    if (screenshot && (limit < 0 || limit > lastShot)) limit = lastShot;
    // Videos show their pictures here; screenshots wait for each one so frame N is the same picture
    // every run, play never waits.
    rut::VideoPlayer::setDecodeFrames(true);
    rut::VideoPlayer::setWaitForWorker(screenshot);
    // Store pages open in the system's browser, started without a shell.
    rut::UrlOpener::setSystemOpener([](const std::string& url, std::string& why) {
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        why = SDL_GetError();
        return false;
    });
    const double fixedDt = 1.0 / options_.fps;
    double gameSeconds = 0;
    // A screenshot keeps the size it was asked for.
    if (!screenshot && DisplaySettings::fullscreen()) window_->setFullscreen(true);

    std::signal(SIGINT, onWindowStopSignal);
    std::signal(SIGTERM, onWindowStopSignal);
    int exitCode = 0;
    bool shot = false;
    long long frame = 0;
    int pacedRate = 0;  // the rate the loop waits for; 0 while the display's vsync paces it
    rut::FrameStats stats;
    auto last = Clock::now();
    while ((limit < 0 || frame < limit) && !g_stop && !engine.quitRequested()) {
        if (!screenshot && options_.seconds && gameSeconds >= *options_.seconds - 1e-9) break;
        const auto start = Clock::now();
        attachSound();
        window_->pollEvents();
        if (engine.quitRequested()) break;
        ++frame;
        if (runner.apply(frame)) {
            engine.requestQuit();
            break;
        }
        if (autopilot) autopilot->beforeFrame();
        // Real time between frames in play; the fixed step for screenshots, so frame N is the same
        // picture every run.
        const double dt = screenshot ? fixedDt : std::chrono::duration<double>(start - last).count();
        last = start;
        gameSeconds += dt;
        renderer->setFrameStats(stats);
        // The stored picture quality; screenshots draw at full size unless one is stored, so a
        // frame is the same picture every run.
        renderer->setRenderScale(rut::Prefs::getFloat("renderScale", screenshot ? 1.0f : 0.0f));
        // Nor does a screenshot's shadow depend on how fast this machine draws.
        if (screenshot) renderer->setShadowMode(rut::ShadowMode::Map);
        const auto frameStart = Clock::now();
        engine.frame(frame == 1 && !screenshot ? fixedDt : dt);
        const double frameMs = msSince(frameStart);
        stats.renderMs = renderer->lastRenderSeconds() * 1000.0;
        stats.gameMs = frameMs - stats.renderMs;
        if (rut::Input::getKeyDown(rut::Key::F3)) renderer->setStatsVisible(!renderer->statsVisible());
        if (!screenshot && DisplaySettings::fullscreenToggleAsked()) {
            const bool on = !window_->fullscreen();
            if (window_->setFullscreen(on)) DisplaySettings::setFullscreen(on);
        }
        if (screenshot && frame >= options_.atFrame && frame <= lastShot) {
            std::string why;
            if (!rut::savePng(options_.sequence > 0 ? sequenceFile(options_.screenshotFile, frame)
                                                    : options_.screenshotFile,
                              renderer->readFrame(), why)) {
                std::fprintf(stderr, "ruttrack: %s\n", why.c_str());
                exitCode = 1;
            }
            shot = true;
        }
        if (trace && frame % options_.traceEvery == 0) *trace << tracer.line(false) << '\n';
        window_->swap();
        stats.frameMs = msSince(start);

        if (screenshot) continue;
        // A target rate paces by sleeping; without one the display's vsync does, and if it cannot,
        // 60 per second.
        const int target = engine.targetFrameRate > 0 ? engine.targetFrameRate : 0;
        if (target != pacedRate || frame == 1) {
            pacedRate = target;
            if (!window_->setVsync(target == 0)) pacedRate = target > 0 ? target : 60;
        }
        if (pacedRate > 0)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(1.0 / pacedRate)));
    }
    engine.quit();
    app.store().commit();
    if (trace) {
        *trace << tracer.line(true) << '\n';
        trace->flush();
    }
    if (screenshot && (!shot || frame < lastShot)) {
        std::fprintf(stderr, "ruttrack: the run ended at frame %lld, before the screenshot's frame %lld\n",
                     frame, shot ? lastShot : options_.atFrame);
        return 1;
    }
    return exitCode;
}
