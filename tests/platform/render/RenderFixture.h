/*
 * Gives render tests a screen to draw on and helpers to judge the result. One fixture starts a
 * virtual display, and the other opens a window on it and joins an engine and a GL renderer to
 * that window. The base set-up has to come first, because the window needs the display. Tests
 * build a scene, call frames() for a picture and check its pixels.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Bitmap.h"
#include "platform/render/Renderer.h"
#include "platform/render/VirtualDisplay.h"
#include "platform/render/Window.h"
#include "platform/scene/Engine.h"
#include "platform/ui/UISystem.h"

// A private Xvfb with Mesa's software GL for one test: skipped only where Xvfb is not installed.
class VirtualDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (rut::VirtualDisplay::findServer().empty()) GTEST_SKIP() << "Xvfb is not installed";
        // Has to be set before a GL context is made; child processes inherit it too.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        std::string error;
        ASSERT_TRUE(display.start(1280, 1024, error)) << error;
    }
    rut::VirtualDisplay display;
};

// An engine drawing into a 540 x 960 window on the virtual display.
class RenderTest : public VirtualDisplayTest {
protected:
    void SetUp() override {
        VirtualDisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        rut::Log::setEcho(true, rut::LogLevel::Warning);
        engine = std::make_unique<rut::Engine>();
        engine->addSystem<rut::InputSystem>();
        engine->addSystem<rut::UISystem>();
        std::string error;
        rut::WindowOptions wo;
        wo.vsync = false;
        window = rut::Window::open(wo, error);
        ASSERT_TRUE(window) << error;
        renderer = &engine->addSystem<rut::GlRenderer>(window);
    }
    void TearDown() override {
        // The engine goes first, as it owns the renderer, which draws through the window.
        engine.reset();
        window.reset();
    }
    // Runs frames (input, logic, drawing) and reads the last one back.
    rut::Bitmap frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            window->pollEvents();
            engine->frame(1.0 / 60.0);
        }
        // Read before the swap, after which the back buffer's contents are undefined.
        rut::Bitmap b = renderer->readFrame();
        window->swap();
        return b;
    }

    std::unique_ptr<rut::Engine> engine;
    std::shared_ptr<rut::Window> window;
    rut::GlRenderer* renderer = nullptr;
};

// Pixel tests.
inline bool near(const uint8_t* p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
           std::abs(p[2] - b) <= tolerance;
}
// x1 and y1 are exclusive, and the rectangle is clipped to the picture; an empty or inverted one
// gives 0.
inline int countPixels(const rut::Bitmap& b, int x0, int y0, int x1, int y1,
                       const std::function<bool(const uint8_t*)>& match) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(b.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(b.width, x1); ++x)
            if (match(b.pixel(x, y))) ++n;
    return n;
}
