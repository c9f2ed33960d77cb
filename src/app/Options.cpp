#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Succeeds only when the whole string is one decimal number that fits a long long: "12" passes,
// while "", " 12", "+12" and "12x" fail. Callers test the result before they read `out`, which a
// failed parse may leave unset.
bool toInt(const std::string& s, long long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool toDouble(const std::string& s, double& out) {
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so "1.5s" leaves `end` at the "s" and
    // fails. An empty string would pass that test, hence the separate check. "inf" and "nan" do
    // parse, so a caller with a range has to refuse them itself.
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size();
}

bool parsePref(const std::string& v, PrefArg& p, std::string& error) {
    size_t eq = v.find('=');
    // The colon is looked for from the equals sign on, so a key may hold colons and a text may
    // hold both signs: "a:b=str:x=y:z" gives key "a:b", kind "str" and value "x=y:z".
    size_t colon = eq == std::string::npos ? std::string::npos : v.find(':', eq);
    if (eq == std::string::npos || eq == 0 || colon == std::string::npos) {
        error = "--pref takes KEY=int:N, KEY=float:X or KEY=str:TEXT, got '" + v + "'";
        return false;
    }
    p.key = v.substr(0, eq);
    std::string kind = v.substr(eq + 1, colon - eq - 1);
    std::string value = v.substr(colon + 1);
    if (kind == "int") {
        long long n;
        if (!toInt(value, n) || n < INT32_MIN || n > INT32_MAX) {
            error = "--pref " + p.key + ": '" + value + "' is not a 32-bit integer";
            return false;
        }
        p.kind = PrefArg::Kind::Int;
        p.intValue = static_cast<int>(n);
    } else if (kind == "float") {
        double d;
        // A finite double beyond the float range, such as 1e39, is refused because the cast below
        // would be undefined for it. Infinity and NaN have float forms and pass.
        if (!toDouble(value, d) || (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())) {
            error = "--pref " + p.key + ": '" + value + "' is not a number";
            return false;
        }
        p.kind = PrefArg::Kind::Float;
        p.floatValue = static_cast<float>(d);
    } else if (kind == "str") {
        p.kind = PrefArg::Kind::Str;
        p.strValue = value;
    } else {
        error = "--pref " + p.key + ": kind '" + kind + "' is not int, float or str";
        return false;
    }
    return true;
}

}  // namespace

std::string defaultDataDir() {
    // A variable that is set but empty counts as unset; otherwise the result would be "/ruttrack"
    // at the file system root.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/ruttrack";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/ruttrack";
    // With neither variable the directory is relative, so it depends on where the program is
    // started.
    return ".ruttrack";
}

std::string versionText() { return std::string("ruttrack ") + RUT_VERSION; }

std::string usageText() {
    // The raw string is printed as laid out, line breaks and indentation included. The defaults it
    // quotes repeat the initial values in Options, so change both together.
    return R"(Usage: ruttrack [options]

  --headless           run without a window
  --data-dir DIR       where the store and event logs live (default $XDG_DATA_HOME/ruttrack)
  --fps N              frames per second of game time in a headless or screenshot run (default 60)
  --frames N           quit after N frames
  --seconds S          quit after S seconds of game time
  --script FILE        a JSON list of timed input actions
  --trace FILE|-       write the game state as JSON Lines (- for standard output)
  --trace-every N      one trace line every N frames (default 1)
  --autopilot          a built-in driver plays: taps to start, holds and turns the wheel, takes the
                       end-screen buttons; one progress line per run on standard output
  --record-rival FILE  with --headless: the autopilot drives the level at the play position (set it
                       with --pref scene=int:N) and its drive is written to FILE as the rival's
                       clip; exits 0 once written, 1 with no file when the run is lost
  --pref KEY=int:N     store a value before the run (also KEY=float:X, KEY=str:TEXT); repeatable
  --seed N             seed of the random source (default 1)
  --size WxH           window size (default 540x960)
  --safe-area T,R,B,L  window pixels kept clear at the top, right, bottom and left (a notch, a
                       home bar); stored, 0,0,0,0 clears it
  --fullscreen         start fullscreen (stored; F11 or Alt+Enter toggles it)
  --screenshot FILE    draw in the window with fixed frame steps, write frame --at-frame as PNG, quit
  --at-frame N         the frame the screenshot shows (default 1)
  --sequence N         with --screenshot: N frames from --at-frame on, each written as FILE with
                       its frame number before the extension (shot.png: shot-000120.png, ...)
  --debug-keys         in a window, the debug keys act as they do headless (P wins, 1 2 4 5 coins
                       and levels, R reloads, Space claims every coin)
  --verbose            echo every log line, not only warnings and errors
  --version            the version of this build
  --help               this text

Script actions, each with "frame": N or "at": SECONDS and one of:
  {"key": "P"}  {"keyDown": "Space"}  {"keyUp": "Space"}  {"click": "NAME"}
  {"pointerDown": P}  {"pointerMove": P}  {"pointerUp": P}   (P is "NAME" or [x, y] window pixels)
  {"text": "typed text"}  {"focus": false}  {"focus": true}  {"quit": true}
)";
}

bool parseSafeArea(const std::string& text, float out[4]) {
    size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        const size_t comma = text.find(',', start);
        // The first three parts must end at a comma and the fourth must not: "0,44,0" fails at k =
        // 2, and "0,44,0,34,5" fails at k = 3.
        if ((k < 3) == (comma == std::string::npos)) return false;
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double d = 0;
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too. Parts stored before a bad one stay in `out`, so its content counts only
        // when the result is true.
        if (!toDouble(part, d) || !(d >= 0 && d <= 4096)) return false;
        out[k] = static_cast<float>(d);
        start = comma + 1;
    }
    return true;
}

bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    // Fetches the word after a flag. `i` is the loop's own counter, taken by reference, so moving
    // it on keeps the value from being read as the next flag. The word is taken whatever it looks
    // like: in "--trace --headless" the second word becomes the trace file.
    auto need = [&](size_t& i, const std::string& flag, std::string& value) {
        if (i + 1 >= args.size()) {
            error = flag + " needs a value";
            return false;
        }
        value = args[++i];
        return true;
    };
    // atFrame starts at 1, which is also a valid argument, so the field alone cannot tell whether
    // the flag was given.
    bool atFrameGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        long long n;
        double d;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--debug-keys")
            o.debugKeys = true;
        else if (a == "--autopilot")
            o.autopilot = true;
        else if (a == "--record-rival") {
            if (!need(i, a, v)) return false;
            if (v.empty()) {
                error = "--record-rival needs a file name";
                return false;
            }
            o.recordRival = v;
            // The recorded drive is the autopilot's, so --autopilot need not be given as well.
            o.autopilot = true;
        } else if (a == "--data-dir") {
            if (!need(i, a, v)) return false;
            if (v.empty()) {
                error = "--data-dir needs a directory";
                return false;
            }
            o.dataDir = v;
        } else if (a == "--fps") {
            if (!need(i, a, v)) return false;
            if (!toInt(v, n) || n < 1 || n > 1000) {
                error = "--fps takes a whole number from 1 to 1000, got '" + v + "'";
                return false;
            }
            o.fps = static_cast<int>(n);
        } else if (a == "--frames") {
            if (!need(i, a, v)) return false;
            if (!toInt(v, n) || n < 0) {
                error = "--frames takes a whole number of frames, got '" + v + "'";
                return false;
            }
            // A stored 0 still counts as given: the conflict test after the loop asks whether the
            // optional holds a value, not what the value is.
            o.frames = n;
        } else if (a == "--seconds") {
            if (!need(i, a, v)) return false;
            if (!toDouble(v, d) || !(d >= 0 && d <= 1e7)) {
                error = "--seconds takes a number of seconds, got '" + v + "'";
                return false;
            }
            o.seconds = d;
        } else if (a == "--script") {
            if (!need(i, a, v)) return false;
            o.scriptFile = v;
        } else if (a == "--trace") {
            if (!need(i, a, v)) return false;
            o.traceFile = v;
        } else if (a == "--trace-every") {
            if (!need(i, a, v)) return false;
            if (!toInt(v, n) || n < 1 || n > INT32_MAX) {
                error = "--trace-every takes a whole number of frames (1 or more), got '" + v + "'";
                return false;
            }
            o.traceEvery = static_cast<int>(n);
        } else if (a == "--pref") {
            if (!need(i, a, v)) return false;
            PrefArg p;
            if (!parsePref(v, p, error)) return false;
            // Repeated --pref flags add up in command-line order, even for the same key, while a
            // repeated --fps replaces the earlier value.
            o.prefs.push_back(p);
        } else if (a == "--seed") {
            if (!need(i, a, v)) return false;
            if (!toInt(v, n) || n < 0) {
                error = "--seed takes a whole number, got '" + v + "'";
                return false;
            }
            o.seed = static_cast<unsigned long long>(n);
        } else if (a == "--size") {
            if (!need(i, a, v)) return false;
            const size_t x = v.find('x');
            long long w = 0, h = 0;
            // The split is at the first "x", so "540x960x2" fails because "960x2" is not a number.
            // The limits are compared only after both conversions succeed.
            if (x == std::string::npos || !toInt(v.substr(0, x), w) || !toInt(v.substr(x + 1), h) || w < 64 ||
                h < 64 || w > 8192 || h > 8192) {
                error = "--size takes WIDTHxHEIGHT in pixels (64 to 8192 each), got '" + v + "'";
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--safe-area") {
            if (!need(i, a, v)) return false;
            float insets[4];
            // The parsed insets are dropped; the call only checks the text, and the text itself is
            // what Options keeps.
            if (!parseSafeArea(v, insets)) {
                error = "--safe-area takes TOP,RIGHT,BOTTOM,LEFT in pixels (0 to 4096 each), got '" + v + "'";
                return false;
            }
            o.safeArea = v;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--screenshot") {
            if (!need(i, a, v)) return false;
            if (v.empty()) {
                error = "--screenshot needs a file name";
                return false;
            }
            o.screenshotFile = v;
        } else if (a == "--at-frame") {
            if (!need(i, a, v)) return false;
            if (!toInt(v, n) || n < 1) {
                error = "--at-frame takes a frame number from 1, got '" + v + "'";
                return false;
            }
            o.atFrame = n;
            atFrameGiven = true;
        } else if (a == "--sequence") {
            if (!need(i, a, v)) return false;
            if (!toInt(v, n) || n < 1 || n > 100000) {
                error = "--sequence takes a number of frames from 1, got '" + v + "'";
                return false;
            }
            o.sequence = n;
        } else {
            error = "unknown argument '" + a + "' (see --help)";
            return false;
        }
    }
    if (o.frames && o.seconds) {
        error = "give --frames or --seconds, not both";
        return false;
    }
    if (atFrameGiven && o.screenshotFile.empty()) {
        error = "--at-frame goes with --screenshot";
        return false;
    }
    // 0 stands for "not given", since the flag accepts only 1 and up.
    if (o.sequence > 0 && o.screenshotFile.empty()) {
        error = "--sequence goes with --screenshot";
        return false;
    }
    if (!o.screenshotFile.empty() && o.headless) {
        error = "--screenshot draws the window; it does not go with --headless";
        return false;
    }
    // Tested here because --headless and --fps may follow --record-rival on the command line. At
    // 60 frames a second a key falls on every sixth frame; at 25 it would need 2.5 frames, so that
    // rate is refused.
    if (!o.recordRival.empty()) {
        if (!o.headless) {
            error = "--record-rival runs headless; add --headless";
            return false;
        }
        // The clip's keys fall on frames only when a tenth of a second is a whole number of them.
        if (o.fps % 10 != 0) {
            error = "--record-rival samples ten times a second; --fps must be a multiple of 10";
            return false;
        }
    }
    return true;
}
