#pragma once
#include <string>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/input/Input.h"

// A timed input action of a headless run.
struct ScriptAction {
    enum class Kind { Key, KeyDown, KeyUp, Click, PointerDown, PointerMove, PointerUp, Text, Focus, Quit };
    Kind kind = Kind::Quit;
    long long frame = 0;
    rut::Key key = rut::Key::None;
    std::string target;  // object name, for clicks and pointer actions given a name
    bool hasPoint = false;
    rut::Vector2 point;  // window pixels
    std::string text;
    bool focused = true;  // for focus actions
    size_t index = 0;     // position in the file, for messages
};

// A script longer than this is not a hand-written one; reading stops there.
constexpr size_t kMaxScriptBytes = 16u * 1024 * 1024;
// The last frame an action may name: well past any run, far from overflowing a frame count.
constexpr long long kMaxScriptFrame = 1'000'000'000'000LL;

// Reads a script file: a JSON list of actions. False with `error` naming the entry and the problem.
bool loadScript(const std::string& path, int fps, std::vector<ScriptAction>& out, std::string& error);
bool parseScript(const std::string& text, int fps, std::vector<ScriptAction>& out, std::string& error);

// Queues the actions of one frame into the input system; a "key" action also leaves its release
// for the next frame. Returns true when a quit action ran.
class ScriptRunner {
public:
    explicit ScriptRunner(std::vector<ScriptAction> actions);
    bool apply(long long frame);
    bool finished() const { return next_ >= actions_.size() && releases_.empty(); }

private:
    std::vector<ScriptAction> actions_;
    size_t next_ = 0;
    std::vector<std::pair<long long, rut::Key>> releases_;
};
