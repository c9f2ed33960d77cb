/*
 * Holds the process-wide input and screen state behind one function-local State. Drivers append
 * key and pointer events to queues under the mutex; beginFrame takes both queues and turns them
 * into held, down and up flags and the frame's pointer list, which the getters then read until the
 * next frame. The Screen functions keep the window size and insets in the same State and raise
 * layoutVersion on a real change, so a layout can compare one number to know whether to run again.
 */
#include "platform/input/Input.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <mutex>

namespace rut {
namespace {

struct KeyEvent {
    Key key;
    bool down;
};

struct State {
    std::mutex mutex;  // the window may queue from its own event thread
    std::vector<KeyEvent> queuedKeys;
    std::vector<PointerInput> queuedPointers;
    std::array<bool, static_cast<size_t>(Key::Count)> held{};
    std::array<bool, static_cast<size_t>(Key::Count)> down{};
    std::array<bool, static_cast<size_t>(Key::Count)> up{};
    std::vector<PointerInput> framePointers;
    std::vector<int> pointersHeld;
    int width = 540, height = 960;
    ScreenInsets safeArea;
    bool stripTop = false;
    float strip = 0;
    uint64_t layoutVersion = 1;
};
State& st() {
    static State s;
    return s;
}
size_t idx(Key k) { return static_cast<size_t>(k); }

// Indexed by the numeric value of Key, so the order must match the enum exactly. A key added to
// the enum without a name here would leave a null pointer at the end, which keyFromName would then
// read as a string.
const std::array<const char*, static_cast<size_t>(Key::Count)>& names() {
    static const std::array<const char*, static_cast<size_t>(Key::Count)> n = {
        "None",       "A",           "B",
        "C",          "D",           "E",
        "F",          "G",           "H",
        "I",          "J",           "K",
        "L",          "M",           "N",
        "O",          "P",           "Q",
        "R",          "S",           "T",
        "U",          "V",           "W",
        "X",          "Y",           "Z",
        "0",          "1",           "2",
        "3",          "4",           "5",
        "6",          "7",           "8",
        "9",          "Space",       "Return",
        "Escape",     "Tab",         "Backspace",
        "Delete",     "Left",        "Right",
        "Up",         "Down",        "LeftShift",
        "RightShift", "LeftControl", "RightControl",
        "LeftAlt",    "RightAlt",    "F1",
        "F2",         "F3",          "F4",
        "F5",         "F6",          "F7",
        "F8",         "F9",          "F10",
        "F11",        "F12"};
    return n;
}

}  // namespace

// Ignores case, so "space" and "SPACE" both give Key::Space. The search starts at 1 because index
// 0 is None, which is also the answer for no match.
Key keyFromName(std::string_view name) {
    auto& n = names();
    for (size_t i = 1; i < n.size(); ++i) {
        std::string_view k = n[i];
        if (k.size() != name.size()) continue;
        bool same = true;
        // tolower is undefined for negative values, which a plain char can hold, hence the casts
        // to unsigned char.
        for (size_t c = 0; c < k.size() && same; ++c)
            same = std::tolower(static_cast<unsigned char>(k[c])) ==
                   std::tolower(static_cast<unsigned char>(name[c]));
        if (same) return static_cast<Key>(i);
    }
    return Key::None;
}

// Key::Count and anything beyond the table give "None" instead of reading past its end.
std::string keyName(Key k) {
    size_t i = idx(k);
    return i < names().size() ? names()[i] : "None";
}

std::vector<std::string> allKeyNames() {
    std::vector<std::string> out;
    for (size_t i = 1; i < names().size(); ++i) out.emplace_back(names()[i]);
    return out;
}

int Screen::width() { return st().width; }
int Screen::height() { return st().height; }
void Screen::setSize(int w, int h) {
    // At least one pixel each way, so 0 by -5 is stored as 1 by 1 and code dividing by the size
    // never meets a zero.
    w = w > 0 ? w : 1;
    h = h > 0 ? h : 1;
    if (w == st().width && h == st().height) return;
    st().width = w;
    st().height = h;
    ++st().layoutVersion;
}

void Screen::setSafeArea(const ScreenInsets& insets) {
    // Negative and non-finite insets count as 0. A stored NaN would never compare equal to itself,
    // and so would raise layoutVersion on every call.
    const auto clean = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    ScreenInsets s{clean(insets.top), clean(insets.right), clean(insets.bottom), clean(insets.left)};
    if (s == st().safeArea) return;
    st().safeArea = s;
    ++st().layoutVersion;
}
ScreenInsets Screen::safeArea() { return st().safeArea; }

void Screen::setReservedStrip(bool top, float heightPixels) {
    const float h = std::isfinite(heightPixels) && heightPixels > 0 ? heightPixels : 0.0f;
    // With no height the side does not matter, so moving an empty strip from top to bottom is not
    // a layout change.
    if (h == st().strip && (h == 0 || top == st().stripTop)) return;
    st().strip = h;
    st().stripTop = top;
    ++st().layoutVersion;
}
float Screen::reservedStrip(bool& top) {
    top = st().stripTop;
    return st().strip;
}

ScreenInsets Screen::contentInsets() {
    const State& s = st();
    // Works on a copy; the stored safe area stays as it was set, without the strip.
    ScreenInsets in = s.safeArea;
    (s.stripTop ? in.top : in.bottom) += s.strip;
    // Whatever the insets say, a third of each side stays for the screen itself.
    const auto clampPair = [](float& a, float& b, float size) {
        const float most = size * (2.0f / 3.0f);
        if (a + b > most) {
            // Both insets shrink by the same factor, keeping their proportion. At height 960 the
            // most is 640, so 500 and 300 are scaled by 0.8 to 400 and 240, leaving 320.
            const float k = most / (a + b);
            a *= k;
            b *= k;
        }
    };
    clampPair(in.top, in.bottom, static_cast<float>(s.height));
    clampPair(in.left, in.right, static_cast<float>(s.width));
    return in;
}
uint64_t Screen::layoutVersion() { return st().layoutVersion; }

// Count is the length of the flag arrays, so it has to be turned away before indexing.
bool Input::getKey(Key k) { return k != Key::None && k != Key::Count && st().held[idx(k)]; }
bool Input::getKeyDown(Key k) { return k != Key::None && k != Key::Count && st().down[idx(k)]; }
bool Input::getKeyUp(Key k) { return k != Key::None && k != Key::Count && st().up[idx(k)]; }

// Opposite keys cancel out: Left and D together give 0. Two keys for the same direction still give
// 1, and an unknown name gives 0.
float Input::getAxis(std::string_view name) {
    if (name == "Jump") return getKey(Key::Space) ? 1.0f : 0.0f;
    if (name == "Horizontal")
        return (getKey(Key::RightArrow) || getKey(Key::D) ? 1.0f : 0.0f) -
               (getKey(Key::LeftArrow) || getKey(Key::A) ? 1.0f : 0.0f);
    if (name == "Vertical")
        return (getKey(Key::UpArrow) || getKey(Key::W) ? 1.0f : 0.0f) -
               (getKey(Key::DownArrow) || getKey(Key::S) ? 1.0f : 0.0f);
    return 0.0f;
}

void Input::queueKeyDown(Key k) {
    std::lock_guard lock(st().mutex);
    st().queuedKeys.push_back({k, true});
}
void Input::queueKeyUp(Key k) {
    std::lock_guard lock(st().mutex);
    st().queuedKeys.push_back({k, false});
}
void Input::queuePointer(const PointerInput& p) {
    std::lock_guard lock(st().mutex);
    st().queuedPointers.push_back(p);
}

// Must run once per frame before the getters are read: each call wipes the previous down and up
// flags and replaces the pointer list.
void Input::beginFrame() {
    auto& s = st();
    std::vector<KeyEvent> keys;
    {
        // The lock covers only the exchange of the queues, so a driver thread is not held up while
        // the events are applied.
        std::lock_guard lock(s.mutex);
        keys.swap(s.queuedKeys);
        s.framePointers.clear();
        s.framePointers.swap(s.queuedPointers);
    }
    s.down.fill(false);
    s.up.fill(false);
    for (auto& e : keys) {
        if (e.key == Key::None || e.key == Key::Count) continue;
        size_t i = idx(e.key);
        // Only a change of the held state sets a flag, so key repeat from the window does not
        // count as a new press. A press and release queued within one frame set both down and up
        // and leave held false, so a quick tap is still seen.
        if (e.down && !s.held[i]) {
            s.held[i] = true;
            s.down[i] = true;
        } else if (!e.down && s.held[i]) {
            s.held[i] = false;
            s.up[i] = true;
        }
    }
    // A repeated Down adds the id twice, but one Up erases every copy, so anyPointerHeld does not
    // stick.
    for (auto& p : s.framePointers) {
        if (p.kind == PointerInput::Kind::Down)
            s.pointersHeld.push_back(p.id);
        else if (p.kind == PointerInput::Kind::Up)
            std::erase(s.pointersHeld, p.id);
    }
}

const std::vector<PointerInput>& Input::framePointers() { return st().framePointers; }
bool Input::anyPointerHeld() { return !st().pointersHeld.empty(); }

// Clears events and flags but leaves the window size, insets and debug key setting alone.
void Input::reset() {
    auto& s = st();
    std::lock_guard lock(s.mutex);
    s.queuedKeys.clear();
    s.queuedPointers.clear();
    s.framePointers.clear();
    s.pointersHeld.clear();
    s.held.fill(false);
    s.down.fill(false);
    s.up.fill(false);
}

namespace {
std::atomic<bool> g_debugKeys{true};
}  // namespace

void Input::setDebugKeys(bool on) { g_debugKeys = on; }
bool Input::debugKeys() { return g_debugKeys; }

// A new system starts with no keys or pointers left over from an earlier one, since the state
// outlives it.
InputSystem::InputSystem() { Input::reset(); }

}  // namespace rut
