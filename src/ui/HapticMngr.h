#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// Hosts routines that are not tied to a screen.
class MyStaticMB : public rut::Component {
    RUT_COMPONENT(MyStaticMB)
};

// Vibration feedback for the game's physical moments, played only while the stored haptics
// setting is on.
class HapticMngr {
public:
    static inline rut::RoutineId hptcrtn;
    static inline rut::Ref<MyStaticMB> _myStaticObjectForHaptic;

    static void HapticLight();
    static void HapticMedium();
    static void HapticHeavy();
    // A pulse every `time` seconds until stopped.
    static void RegularHaptic(float time);
    static void StopRegularHaptic();

private:
    static rut::Routine recursiveHaptic(float time);
};

// The settings panel's haptics toggle: the button's first child is the off look, the second the on look.
class SettingsUI : public rut::Component {
    RUT_COMPONENT(SettingsUI)
public:
    rut::Ref<rut::SceneObject> hapticButton;

    void HapticButtonClicked();
    void onEnable() override;

private:
    void refresh();
};
