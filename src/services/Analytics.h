#pragma once
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// Analytics progression and ad events for the game. The progression name is "level" and the
// attempt counter in at least four digits.
class Analytics : public rut::Component {
    RUT_COMPONENT(Analytics)
public:
    static inline rut::Ref<Analytics> instance;

    static void LevelStart(bool _restart, bool first);
    static void LevelComplete();
    static void LevelFail();
    static void RwClicked(const std::string& nereden);
    static void RwGained(const std::string& nereden);
    static void InterShown();
    static void BannerShown();
    static std::string progressionName();

    void GAMESTART_();
    void onCreate() override;
    void onApplicationQuit() override;
};

// Starts the analytics SDK when its object is created.
class EInitialize : public rut::Component {
    RUT_COMPONENT(EInitialize)
public:
    void onCreate() override;
};
