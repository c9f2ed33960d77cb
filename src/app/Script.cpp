/*
 * Turns a JSON list of timed input actions into ScriptAction records and replays them frame by
 * frame. loadScript reads the file and passes its text to parseScript, which validates the
 * entries, converts times to frame numbers and sorts by frame. ScriptRunner takes that sorted
 * list, and its apply hands the due actions to the input, UI and lifecycle services. Object names
 * stay unresolved until apply, so a script may name objects that do not exist when it is read.
 * Parsing stops at the first bad entry, while a missing object at run time costs a warning and
 * that one action.
 */
#include "app/Script.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/data/JsonText.h"
#include "platform/scene/AppLifecycle.h"
#include "platform/scene/Engine.h"
#include "platform/ui/UISystem.h"

using nlohmann::json;

namespace {

// Fills either target or point, with hasPoint telling the runner which one counts. "Play" leaves
// hasPoint false and is looked up when the action runs; [120, 300] sets hasPoint and needs no
// lookup. On false, why holds the reason without the entry number, which the caller puts in front.
bool parsePoint(const json& v, ScriptAction& a, std::string& why) {
    if (v.is_string()) {
        a.target = v.get<std::string>();
        if (a.target.empty()) {
            why = "an object name cannot be empty";
            return false;
        }
        return true;
    }
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
        a.hasPoint = true;
        a.point = {v[0].get<float>(), v[1].get<float>()};
        return true;
    }
    why = "a pointer position is \"NAME\" or [x, y]";
    return false;
}

}  // namespace

// Use out only after a true result. Malformed text or a non-list leaves it as it was, but a bad
// entry leaves the entries parsed before it, not yet sorted.
bool parseScript(const std::string& text, int fps, std::vector<ScriptAction>& out, std::string& error) {
    json doc;
    rut::JsonTextError je;
    if (!rut::parseJsonText(text, doc, je)) {
        error = "malformed JSON at " + je.jsonPath + ": " + je.reason;
        return false;
    }
    if (!doc.is_array()) {
        error = "a script is a JSON list of actions";
        return false;
    }
    out.clear();
    // These names must match the branches below. The last branch takes whatever the others did
    // not, so a name added here without a branch of its own would be handled as "quit".
    static const std::vector<std::string> kActions = {"key",         "keyDown",     "keyUp",     "click",
                                                      "pointerDown", "pointerMove", "pointerUp", "text",
                                                      "focus",       "quit"};
    for (size_t i = 0; i < doc.size(); ++i) {
        const json& e = doc[i];
        std::string at = "action " + std::to_string(i) + ": ";
        if (!e.is_object()) {
            error = at + "expected an object";
            return false;
        }
        ScriptAction a;
        a.index = i;
        bool hasFrame = e.contains("frame"), hasAt = e.contains("at");
        // Equal flags mean both keys or neither, so one test refuses both cases.
        if (hasFrame == hasAt) {
            error = at + "give exactly one of \"frame\" or \"at\"";
            return false;
        }
        if (hasFrame) {
            // The stored type decides, so a floating-point value is refused even when it is whole.
            // An unsigned value too big for long long turns negative in the conversion and fails
            // the lower bound.
            if (!e["frame"].is_number_integer() || e["frame"].get<long long>() < 0 ||
                e["frame"].get<long long>() > kMaxScriptFrame) {
                error = at + "\"frame\" is a whole number from 0 to " + std::to_string(kMaxScriptFrame);
                return false;
            }
            a.frame = e["frame"].get<long long>();
        } else {
            // Past the limit the frame number would not fit; no run is that long anyway.
            if (!e["at"].is_number() || !(e["at"].get<double>() >= 0) ||
                e["at"].get<double>() * fps > static_cast<double>(kMaxScriptFrame)) {
                // The limit is worded in seconds for this frame rate: at 60 fps it is 16666666666.
                // The max keeps a frame rate of 0 from dividing by zero.
                error = at + "\"at\" is a number of seconds from 0 to " +
                        std::to_string(kMaxScriptFrame / std::max(fps, 1));
                return false;
            }
            // Rounds to the nearest frame, halves upward: at 30 fps, 0.25 s is 7.5 frames and
            // becomes frame 8.
            a.frame = std::llround(e["at"].get<double>() * fps);
        }
        std::string actionKey;
        // Finds the one key that is not a time. Unknown keys are refused instead of ignored, so a
        // misspelt action cannot vanish silently from a run.
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& k = it.key();
            if (k == "frame" || k == "at") continue;
            if (std::find(kActions.begin(), kActions.end(), k) == kActions.end()) {
                error = at + "unknown action '" + k + "'";
                return false;
            }
            if (!actionKey.empty()) {
                error = at + "one action per entry ('" + actionKey + "' and '" + k + "')";
                return false;
            }
            actionKey = k;
        }
        if (actionKey.empty()) {
            error = at + "no action";
            return false;
        }
        const json& v = e[actionKey];
        std::string why;
        if (actionKey == "key" || actionKey == "keyDown" || actionKey == "keyUp") {
            a.kind = actionKey == "key"       ? ScriptAction::Kind::Key
                     : actionKey == "keyDown" ? ScriptAction::Kind::KeyDown
                                              : ScriptAction::Kind::KeyUp;
            // The assignment inside the condition stores the key and tests it at once. Key::None
            // is the answer for an unknown name, and the message then lists the valid ones.
            if (!v.is_string() || (a.key = rut::keyFromName(v.get<std::string>())) == rut::Key::None) {
                std::string names;
                for (auto& n : rut::allKeyNames()) names += (names.empty() ? "" : " ") + n;
                error = at + "unknown key " + rut::dumpJson(v) + " (keys: " + names + ")";
                return false;
            }
        } else if (actionKey == "click") {
            a.kind = ScriptAction::Kind::Click;
            if (!v.is_string() || v.get<std::string>().empty()) {
                error = at + "\"click\" names a UI object";
                return false;
            }
            a.target = v.get<std::string>();
        } else if (actionKey == "pointerDown" || actionKey == "pointerMove" || actionKey == "pointerUp") {
            a.kind = actionKey == "pointerDown"   ? ScriptAction::Kind::PointerDown
                     : actionKey == "pointerMove" ? ScriptAction::Kind::PointerMove
                                                  : ScriptAction::Kind::PointerUp;
            if (!parsePoint(v, a, why)) {
                error = at + why;
                return false;
            }
        } else if (actionKey == "text") {
            a.kind = ScriptAction::Kind::Text;
            if (!v.is_string()) {
                error = at + "\"text\" is a string";
                return false;
            }
            a.text = v.get<std::string>();
        } else if (actionKey == "focus") {
            a.kind = ScriptAction::Kind::Focus;
            if (!v.is_boolean()) {
                error = at + "\"focus\" takes true or false";
                return false;
            }
            a.focused = v.get<bool>();
        } else {
            a.kind = ScriptAction::Kind::Quit;
            // False is refused as well, because the runner quits on the action's kind and has no
            // value to consult.
            if (!v.is_boolean() || !v.get<bool>()) {
                error = at + "\"quit\" takes true";
                return false;
            }
        }
        out.push_back(a);
    }
    // The runner stops at the first action that lies ahead, so the list must ascend by frame.
    // Stability keeps file order within a frame: entries 0, 1, 2 at frames 5, 2, 5 run as 1, 0, 2.
    // Messages still name the file position through index.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptAction& x, const ScriptAction& y) { return x.frame < y.frame; });
    return true;
}

bool loadScript(const std::string& path, int fps, std::vector<ScriptAction>& out, std::string& error) {
    // Only a plain file: opening a pipe waits for a writer, and a folder or a device is no script.
    std::error_code ec;
    // status follows symbolic links, so a link to a regular file is accepted.
    const auto kind = std::filesystem::status(path, ec).type();
    if (kind == std::filesystem::file_type::directory) {
        error = "the script '" + path + "' is a folder, not a file";
        return false;
    }
    // If the status query itself failed, this check is passed over and the open below decides,
    // giving the "cannot read" message.
    if (!ec && kind != std::filesystem::file_type::regular) {
        error = "the script '" + path + "' is not a plain file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read script '" + path + "'";
        return false;
    }
    // Read in pieces up to the cap, whatever size the file claims.
    std::string text;
    char buf[65536];
    // The last piece is usually shorter than the buffer, which makes read fail although bytes
    // arrived; gcount keeps those bytes. The next round gets none and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        // Tested after the append, so text can pass the cap by at most one 64 KiB piece. A script
        // of exactly the cap is accepted.
        if (text.size() > kMaxScriptBytes) {
            error =
                path + ": a script is at most " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MiB";
            return false;
        }
    }
    if (!parseScript(text, fps, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Expects actions in ascending frame order, as parseScript leaves them; an early action placed
// behind a later one would wait for it.
ScriptRunner::ScriptRunner(std::vector<ScriptAction> actions) : actions_(std::move(actions)) {}

// Call it with rising frame numbers. Releases left by earlier "key" actions go out before this
// frame's actions, so a key pressed on frames 10 and 11 gets down, then up and down again, instead
// of a second down while still held.
bool ScriptRunner::apply(long long frame) {
    using rut::Input;
    using rut::PointerInput;
    for (auto it = releases_.begin(); it != releases_.end();) {
        if (it->first <= frame) {
            Input::queueKeyUp(it->second);
            // erase invalidates the iterator and returns the next one, so this path must not
            // advance it again.
            it = releases_.erase(it);
        } else {
            ++it;
        }
    }
    bool quit = false;
    // Actions scheduled for frames that have passed still run, in order.
    while (next_ < actions_.size() && actions_[next_].frame <= frame) {
        // The position moves on before the action runs, so a skipped action is not tried again on
        // a later frame.
        const ScriptAction& a = actions_[next_++];
        // Finds the window position for pointer actions: the given point, or the centre of the
        // named object as it stands now. On false the caller must queue nothing, since p may not
        // hold a position.
        auto where = [&](rut::Vector2& p) {
            if (a.hasPoint) {
                p = a.point;
                return true;
            }
            rut::SceneObject* o = nullptr;
            rut::Engine::current().forEachObject([&](rut::SceneObject& c) {
                // The visit goes through the objects without stopping, so the test on o keeps the
                // first visible match when several share the name.
                if (!o && c.name == a.target && rut::UISystem::isVisibleUI(c)) o = &c;
            });
            if (!o || !rut::UISystem::screenCenterOf(*o, p)) {
                rut::Log::warning("script action " + std::to_string(a.index) + ": no visible UI object '" +
                                  a.target + "' at frame " + std::to_string(frame) + "; skipped");
                return false;
            }
            return true;
        };
        rut::Vector2 p;
        switch (a.kind) {
            case ScriptAction::Kind::Key:
                Input::queueKeyDown(a.key);
                // Counted from the frame actually applied, not the scheduled one: a press due at
                // 10 but run at 12 is released at 13, so it stays down for a frame even when late.
                releases_.push_back({frame + 1, a.key});
                break;
            case ScriptAction::Kind::KeyDown:
                Input::queueKeyDown(a.key);
                break;
            case ScriptAction::Kind::KeyUp:
                Input::queueKeyUp(a.key);
                break;
            case ScriptAction::Kind::Click:
                if (where(p)) {
                    // Down and up use the one position looked up above, so both halves of the
                    // click land on the same spot.
                    Input::queuePointer({PointerInput::Kind::Down, 0, p});
                    Input::queuePointer({PointerInput::Kind::Up, 0, p});
                }
                break;
            case ScriptAction::Kind::PointerDown:
                if (where(p)) Input::queuePointer({PointerInput::Kind::Down, 0, p});
                break;
            case ScriptAction::Kind::PointerMove:
                if (where(p)) Input::queuePointer({PointerInput::Kind::Move, 0, p});
                break;
            case ScriptAction::Kind::PointerUp:
                if (where(p)) Input::queuePointer({PointerInput::Kind::Up, 0, p});
                break;
            case ScriptAction::Kind::Text:
                rut::UISystem::typeText(a.text);
                break;
            case ScriptAction::Kind::Focus:
                // As the window's focus events do: the platform's notice, not the game's own pause.
                rut::AppLifecycle::setFocused(a.focused);
                break;
            case ScriptAction::Kind::Quit:
                // Only noted here: the loop goes on, so other actions due by this frame still run
                // before the caller hears of the quit.
                quit = true;
                break;
        }
    }
    return quit;
}
