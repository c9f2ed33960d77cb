#pragma once
#include <functional>
#include <string>

// The game's door to advertisements. Every request to show an ad also logs an analytics ad event.
class EAdManager {
public:
    // onComplete(true) runs once the viewer has earned the reward; never with false.
    static void ShowRw(std::function<void(bool)> onComplete, const std::string& when);
    static void ShowInter();
    static void ShowBanner();
    static void HideBanner();
};
