#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Pointer.h"

namespace rut {

// The UI as a press would find it now: for many look-ups against one frame's screen.
class HitTester {
public:
    HitTester();
    ~HitTester();
    Graphic* hit(const Vector2& screenPixel) const;
    Component* handler(const Vector2& screenPixel) const;
    ModalPanel* modal() const;

private:
    struct Order;
    std::unique_ptr<Order> order_;
};

// Routes the frame's pointer events to UI elements and keeps the focused input field. Runs in
// the input phase, after InputSystem.
class UISystem : public EngineSystem {
public:
    void beginFrame() override;

    // Every graphic on screen, back to front (later ones are drawn over earlier ones).
    static std::vector<Graphic*> drawOrder();
    // The topmost raycast target under a window pixel, or null: nothing outside the window, and
    // nothing beneath an open modal panel.
    static Graphic* hitTest(const Vector2& screenPixel);
    // The component a press at a window pixel would go to, or null.
    static Component* handlerAt(const Vector2& screenPixel);
    // The topmost open modal panel, or null.
    static ModalPanel* openModal();
    // An element's centre in window pixels, for scripts and tools.
    static bool screenCenterOf(const SceneObject& o, Vector2& out);
    // Whether an object is on screen as UI: active, under a canvas, not faded out.
    static bool isVisibleUI(const SceneObject& o);

    // Typed text for the focused field (the window forwards text input).
    static void typeText(const std::string& s);
    static void focus(InputField* f);
    static InputField* focused();

private:
    struct Press {
        Ref<Component> handler;
        Vector2 pressPosition;
        Vector2 last;
    };
    void route(const PointerInput& p);
    std::map<int, Press> presses_;
};

// Registers the UI component types for data files.
void registerUITypes();

}  // namespace rut
