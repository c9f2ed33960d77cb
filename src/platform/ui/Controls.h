#pragma once
#include <functional>
#include <string>

#include "platform/data/CallList.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/RectTransform.h"

namespace rut {

class Button : public Component, public PointerHandler {
    RUT_COMPONENT(Button)
public:
    bool interactable = true;
    CallList onClick;

    void onPointerClick(const PointerEvent&) override;
    void click();  // as a click would, when interactable

    // Told of every button's click before its calls run: the game's click sound.
    static inline std::function<void()> anyClick;
};

class Slider : public Component, public PointerHandler {
    RUT_COMPONENT(Slider)
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    bool interactable = true;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    CallList onValueChanged;

    void setValue(float v);
    float normalizedValue() const;
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;

private:
    void applyVisuals();
    void setFromPointer(const PointerEvent& e);
};

// A single-line text field. A click focuses it; typed text goes in, raising onValueChanged with the
// new text at every change; Return or a click elsewhere ends the edit and raises onEndEdit.
class InputField : public Component, public PointerHandler {
    RUT_COMPONENT(InputField)
public:
    std::string text;
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    int characterLimit = 0;
    bool interactable = true;
    CallList onEndEdit;
    CallList onValueChanged;

    void setText(const std::string& t);
    bool isFocused() const { return focused_; }
    void onPointerClick(const PointerEvent&) override;
    void focus();
    void typeText(const std::string& s);
    void backspace();
    void endEdit();

private:
    void refresh();
    bool focused_ = false;
};

// Marks a panel that, while open, takes every press in the window: what lies beneath it (earlier in
// the draw order) neither reacts nor counts as under the pointer. A press that falls outside the
// panel's own graphics finds nothing, so a world drag under a sheet-like panel (the showroom's)
// still sees an empty spot.
class ModalPanel : public Component {
    RUT_COMPONENT(ModalPanel)
public:
    // What Escape (a gamepad's B) presses while this is the top panel; none leaves it open.
    Ref<Button> closeButton;
};

// Shows, hides or toggles another object; screens bind their buttons to it.
class ObjectSwitch : public Component {
    RUT_COMPONENT(ObjectSwitch)
public:
    Ref<SceneObject> target;
    void Show();
    void Hide();
    void Toggle();
};

}  // namespace rut
