#pragma once
#include <optional>
#include <string>
#include <vector>

struct PrefArg {
    std::string key;
    enum class Kind { Int, Float, Str } kind = Kind::Int;
    int intValue = 0;
    float floatValue = 0;
    std::string strValue;
};

struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool verbose = false;
    bool autopilot = false;
    bool demo = false;        // with no display: the autopilot plays the play order once, then the game quits
    bool debugKeys = false;   // in a window; headless runs always have them
    std::string recordRival;  // the rival clip to write from an autopilot drive (headless)
    std::string dataDir;
    int fps = 60;
    std::optional<long long> frames;
    std::optional<double> seconds;
    std::string scriptFile;
    std::string traceFile;
    int traceEvery = 1;
    std::vector<PrefArg> prefs;
    unsigned long long seed = 1;
    int width = 540;  // window size; headless runs lay the UI out for it too
    int height = 960;
    // Window pixels kept clear at the top, right, bottom and left (a notch, a home bar); stored.
    std::optional<std::string> safeArea;
    bool fullscreen = false;  // start fullscreen (and store it)
    std::string screenshotFile;
    long long atFrame = 1;
    long long sequence = 0;  // frames written from atFrame on; 0: the one screenshot
};

// "TOP,RIGHT,BOTTOM,LEFT" in window pixels, each from 0 to 4096; false for anything else.
bool parseSafeArea(const std::string& text, float out[4]);

// Parses the command line; false with `error` naming the bad argument.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
std::string usageText();
// "ruttrack 1.2.3": the build's version.
std::string versionText();
// The default data directory: $XDG_DATA_HOME/ruttrack, else ~/.local/share/ruttrack.
std::string defaultDataDir();
