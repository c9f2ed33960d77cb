// The desktop window's basics: SDL's own focus-lost event, pushed into a window's queue, is the
// application's pause (game time, the rival and the fuel clock stand still behind the pause panel,
// and Resume goes on from there); F11 and Alt+Enter toggle fullscreen, which is stored.
#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "app/Script.h"
#include "game/Level.h"
#include "game/MainManager.h"
#include "platform/scene/AppLifecycle.h"
#include "platform/ui/Graphic.h"
#include "ui/PauseMenu.h"

namespace {

namespace fs = std::filesystem;

class FocusPauseTest : public VirtualDisplayTest {
protected:
    // Closes the window, then removes the folder if the test got as far as naming one.
    // AppLifecycle is reset through a static call, so the focus changes of one test don't reach
    // the next.
    void TearDown() override {
        window.reset();
        if (!dir.empty()) fs::remove_all(dir);
        rut::AppLifecycle::reset();
    }
    fs::path dir;
    std::shared_ptr<rut::Window> window;
};

// SDL_PushEvent returns 1 when the event was queued, and 0 or a negative number otherwise. The
// event waits in the queue until the window's next pollEvents().
void pushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// One reading of everything that must stand still during the pause.
struct Held {
    double time;
    rut::Vector3 rival;
    float fuel;
};

}  // namespace

TEST_F(FocusPauseTest, FocusLostInTheWindowFreezesGameTimeTheRivalAndTheFuelClock) {
    dir = fs::path(::testing::TempDir()) / ("ruttrack-focus-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string error;
    rut::WindowOptions wo;
    wo.vsync = false;
    window = rut::Window::open(wo, error);
    ASSERT_TRUE(window) << error;

    Options o;
    // The app runs headless while a real window beside it supplies the events, so the focus change
    // takes the path through SDL's queue.
    o.headless = true;
    o.dataDir = (dir / "data").string();
    GameApp app(o);
    ASSERT_TRUE(app.start(error)) << error;
    std::vector<ScriptAction> actions;
    // The click at frame 12 starts the run. Up is pressed at frame 20 and never released, so the
    // car is still burning fuel when the focus goes.
    ASSERT_TRUE(parseScript(R"([{"frame": 12, "click": "TapToStartButton"}, {"frame": 20, "keyDown": "Up"}])",
                            o.fps, actions, error))
        << error;
    ScriptRunner runner(std::move(actions));
    long long frame = 0;
    // Events are polled before the frame, so one pushed just ahead of step() acts in its first
    // frame. The frame counter lives outside and keeps counting, so no script action is played
    // twice.
    const auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            window->pollEvents();
            runner.apply(++frame);
            app.engine().frame(1.0 / o.fps);
        }
    };
    const auto now = [&] {
        // Fuel starts at -1, so a missing gauge fails the check for a value above zero instead of
        // passing as an empty tank.
        Held h{app.engine().time().time, {}, -1};
        if (MainManager* mm = MainManager::instance.get();
            mm && mm->currentLevel && mm->currentLevel->enemyCar)
            h.rival = mm->currentLevel->enemyCar->transform().position();
        if (rut::SceneObject* g = app.engine().findObject("FuelGauge"))
            if (auto* img = g->getComponent<rut::Image>()) h.fuel = img->fillAmount;
        return h;
    };
    step(400);
    const Held before = now();
    ASSERT_GT(before.fuel, 0.0f);
    // The fuel must have begun to fall. With a gauge that never moved, the equality during the
    // pause would prove nothing.
    ASSERT_LT(before.fuel, 1.0f) << "the gas was burning fuel";

    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    step(1);
    // Read after the frame that takes in the event, so the comparison covers the 120 frames after
    // it.
    const Held paused = now();
    step(120);
    const Held later = now();
    EXPECT_TRUE(PauseMenu::paused());
    rut::SceneObject* panel = app.engine().findObject("PausePanel");
    EXPECT_TRUE(panel && rut::UISystem::isVisibleUI(*panel));
    // Exact equality on purpose: even a tiny step of the clock counts as running.
    EXPECT_EQ(later.time, paused.time);
    EXPECT_EQ(later.rival, paused.rival);
    EXPECT_EQ(later.fuel, paused.fuel);

    // The focus back leaves the panel up until the player resumes; then the game goes on.
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    step(10);
    EXPECT_TRUE(PauseMenu::paused());
    PauseMenu::current()->Resume();
    step(60);
    const Held resumed = now();
    // Sixty frames add exactly their own length. Time that had piled up during the pause would
    // make the difference larger.
    EXPECT_NEAR(resumed.time, paused.time + 60.0 / o.fps, 1e-6) << "from the same frame on";
    EXPECT_LT(resumed.fuel, paused.fuel);
    EXPECT_NE(resumed.rival, paused.rival);
    app.engine().quit();
}

TEST_F(FocusPauseTest, F11AndAltEnterToggleFullscreenAndTheChoiceIsKept) {
    dir = fs::path(::testing::TempDir()) / ("ruttrack-fullscreen-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // F11 at frame 10 switches fullscreen on. Alt is held from 30 to 33 with Return at 31 in
    // between, which switches it off again.
    std::ofstream(dir / "s.json") << R"([{"frame": 10, "key": "F11"}, {"frame": 30, "keyDown": "LeftAlt"},
        {"frame": 31, "key": "Return"}, {"frame": 33, "keyUp": "LeftAlt"}])";
    // Runs the real binary and returns its trace, one string per line. The dummy audio driver
    // spares it a sound card, and 2>&1 brings its error output into the failure message.
    const auto play = [&](const std::string& extra) {
        const std::string trace = (dir / "t.jsonl").string();
        const std::string cmd = std::string("SDL_AUDIODRIVER=dummy ") + RUT_BINARY_DIR +
                                "/src/app/ruttrack --data-dir " + (dir / "data").string() + " --trace " +
                                trace + " " + extra + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        // Reads to the end of the output before pclose(), so the program can't stall on a full
        // pipe.
        for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        EXPECT_TRUE(p && pclose(p) == 0) << out;
        std::vector<std::string> lines;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    // The searched text, with its quotes and colon, is 13 characters long, so at + 13 is the digit
    // after it: '1' gives 1. The result is -1 where the line has no such key.
    const auto stored = [](const std::string& line) {
        const auto at = line.find("\"fullscreen\":");
        return at == std::string::npos ? -1 : line[at + 13] - '0';
    };
    auto t = play("--frames 40 --script " + (dir / "s.json").string());
    ASSERT_EQ(t.size(), 41u);
    // Before the first toggle the trace carries no stored choice at all, which is different from a
    // stored 0.
    EXPECT_EQ(stored(t[5]), -1);
    EXPECT_EQ(stored(t[20]), 1) << "F11";
    EXPECT_EQ(stored(t[38]), 0) << "Alt+Enter";
    EXPECT_NE(t[20].find("\"size\":[1280,1024]"), std::string::npos) << "the display's size";
    // Started with --fullscreen, the window fills the display from the first frame and says so.
    t = play("--frames 5 --fullscreen");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(stored(t.back()), 1);
    EXPECT_NE(t.back().find("\"size\":[1280,1024]"), std::string::npos);
}
