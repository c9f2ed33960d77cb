/*
 * Reads animation clips into per-object tracks of timed keys and works out a track's value at a
 * given moment. Clip text goes first through one forward pass that fills the clip directly; when
 * that pass refuses the text, the field readers build the same keys from parsed JSON. The two
 * routes must therefore agree on key lengths and on how rotations are turned into quaternions.
 * Sampling finds its keys by binary search, so keys must stand in rising time order; both readers
 * keep the order of the file.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include "platform/core/Compat.h"

namespace rut {

namespace {

// [time, then `min` to `max` numbers]: the numbers after the time, or empty with an error.
std::vector<float> readKeyNumbers(const Json& j, LoadContext& ctx, size_t min, size_t max, const char* form) {
    // The bounds exclude the time, hence the added 1: with min 3 and max 4, arrays of 4 or 5
    // numbers pass. Since min is at least 3 for both callers, an empty result can only mean an
    // error.
    if (!j.is_array() || j.size() < 1 + min || j.size() > 1 + max) {
        ctx.error(std::string("expected a key ") + form + ", got " + jsonKindName(j) +
                  (j.is_array() ? " of " + std::to_string(j.size()) + " numbers" : ""));
        return {};
    }
    std::vector<float> out;
    for (auto& n : j) {
        if (!n.is_number()) {
            ctx.error(std::string("key numbers must be numbers, got ") + jsonKindName(n));
            return {};
        }
        out.push_back(n.get<float>());
    }
    return out;
}

// Finds the first key strictly later than `time`, or the end if there is none. Keys must be sorted
// by time. With keys at 0, 1, 1 and 2, time 1 gives the key at 2, so the later of two keys sharing
// a time is the one in force.
template <class K>
auto keyAfter(const std::vector<K>& keys, float time) {
    return std::upper_bound(keys.begin(), keys.end(), time, [](float t, const K& k) { return t < k.time; });
}

// A clip file's text read straight into the clip: a recorded clip is hundreds of kilobytes of key
// numbers, and building a JSON document of them first costs several times the read. Only the form
// the writers produce is taken (the known fields once each, plain strings, JSON numbers, keys of the
// right length); anything else returns false and the general reader reads the file and reports.
class ClipText {
public:
    explicit ClipText(std::string_view t) : t_(t) {}

    bool clip(AnimationClip& c) {
        bool seenType = false, seenRate = false, seenLength = false, seenTracks = false;
        if (!object([&](std::string_view key) {
                // The flag is tested before the value is read, so a repeated field ends the read.
                // A field that is absent is not an error and leaves its member as it was.
                if (key == "type") {
                    std::string_view v;
                    return once(seenType) && string(v) && v == AnimationClip::kTypeName;
                }
                if (key == "frameRate") return once(seenRate) && number(c.frameRate);
                if (key == "length") return once(seenLength) && number(c.length);
                if (key == "tracks")
                    return once(seenTracks) && array([&] { return track(c.tracks.emplace_back()); });
                return false;
            }))
            return false;
        space();
        // Only white space may follow the closing brace; any other trailing text refuses the whole
        // read.
        return p_ == t_.size();
    }

private:
    // Returns true on the first call for a flag and sets it; later calls return false.
    static bool once(bool& seen) { return !std::exchange(seen, true); }

    bool track(TransformTrack& tr) {
        bool seenPath = false, seenPos = false, seenRot = false, seenScale = false;
        return object([&](std::string_view key) {
            if (key == "path") {
                std::string_view v;
                if (!once(seenPath) || !string(v)) return false;
                tr.path = v;
                return true;
            }
            if (key == "position") return once(seenPos) && vectorKeys(tr.position);
            if (key == "scale") return once(seenScale) && vectorKeys(tr.scale);
            if (key == "rotation")
                return once(seenRot) && array([&] {
                           // Room for the longest form, time plus quaternion. Five numbers are a
                           // quaternion, scaled to unit length; four are a time and Euler angles
                           // in degrees. The JSON reader for RotationKey makes the same choice.
                           float v[5];
                           size_t n = 0;
                           if (!numbers(v, 5, n) || n < 4) return false;
                           RotationKey& k = tr.rotation.emplace_back();
                           k.time = v[0];
                           k.value = n == 5 ? Quaternion{v[1], v[2], v[3], v[4]}.normalized()
                                            : Quaternion::euler(v[1], v[2], v[3]);
                           return true;
                       });
            return false;
        });
    }

    bool vectorKeys(std::vector<VectorKey>& keys) {
        return array([&] {
            float v[4];
            size_t n = 0;
            if (!numbers(v, 4, n) || n != 4) return false;
            keys.push_back({v[0], {v[1], v[2], v[3]}});
            return true;
        });
    }

    // [n, n, ...] of at most `max` numbers.
    bool numbers(float* out, size_t max, size_t& n) {
        n = 0;
        // The count is checked before the slot is written, so one number too many fails instead of
        // running past `out`.
        return array([&] { return n < max && number(out[n++]); });
    }

    void space() {
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\n' || t_[p_] == '\r' || t_[p_] == '\t')) ++p_;
    }
    bool take(char ch) {
        // White space is skipped even when the character does not match, which is harmless because
        // it carries no meaning between tokens.
        space();
        if (p_ >= t_.size() || t_[p_] != ch) return false;
        ++p_;
        return true;
    }
    bool peek(char ch) {
        space();
        return p_ < t_.size() && t_[p_] == ch;
    }

    template <class F>
    bool array(F&& item) {
        if (!take('[')) return false;
        // The empty array is settled here, because the loop below requires an item after each
        // comma; a trailing comma as in [1,] therefore fails.
        if (take(']')) return true;
        do {
            if (!item()) return false;
        } while (take(','));
        return take(']');
    }

    template <class F>
    bool object(F&& member) {
        if (!take('{')) return false;
        if (take('}')) return true;
        do {
            std::string_view key;
            if (!string(key) || !take(':') || !member(key)) return false;
        } while (take(','));
        return take('}');
    }

    // Plain strings only: escapes, control characters and non-ASCII text go to the general reader.
    bool string(std::string_view& out) {
        if (!take('"')) return false;
        const size_t start = p_;
        while (p_ < t_.size() && t_[p_] != '"') {
            // Taken as unsigned so that bytes from 0x80 up compare correctly where char is signed.
            const auto ch = static_cast<unsigned char>(t_[p_]);
            if (ch == '\\' || ch < 0x20 || ch >= 0x80) return false;
            ++p_;
        }
        if (p_ >= t_.size()) return false;
        // A view into the clip text without its quotes, not a copy; it holds only as long as that
        // text does.
        out = t_.substr(start, p_ - start);
        ++p_;
        return true;
    }

    // A JSON number, converted as the general reader does: to the nearest double, then to float.
    // Integers long enough to be read differently by it are left to it.
    bool number(float& out) {
        space();
        const char* const text = t_.data();
        const char* const end = text + t_.size();
        const char* q = text + p_;
        const size_t start = p_;
        uint64_t mantissa = 0;
        int figures = 0, fraction = 0;
        // A character below '0' wraps to a large unsigned value, so one comparison rejects both
        // sides of the digit range.
        const auto isDigit = [&] { return q < end && static_cast<unsigned>(*q - '0') < 10u; };
        // Digits into the mantissa; `figures` counts them from the first that is not zero.
        const auto digits = [&](bool counted) {
            const char* const from = q;
            for (; isDigit(); ++q) {
                // Nineteen decimal digits still fit in 64 bits. Later digits are dropped from the
                // mantissa but still counted, and a count above 15 sends the number to the full
                // conversion.
                if (figures < 19) mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
                if (mantissa > 0 || figures > 0) ++figures;
            }
            if (counted) fraction += static_cast<int>(q - from);
            return q > from;
        };
        const bool negative = q < end && *q == '-';
        if (negative) ++q;
        // A leading zero stands alone, as JSON demands: for 012 the number ends after the 0, and
        // the caller then fails on the 1.
        if (q < end && *q == '0')
            ++q;
        else if (!digits(false))
            return false;
        bool integer = true, exponent = false;
        if (q < end && *q == '.') {
            ++q;
            integer = false;
            if (!digits(true)) return false;
        }
        if (q < end && (*q == 'e' || *q == 'E')) {
            ++q;
            integer = false;
            exponent = true;
            if (q < end && (*q == '+' || *q == '-')) ++q;
            const char* const from = q;
            while (isDigit()) ++q;
            if (q == from) return false;
        }
        p_ = static_cast<size_t>(q - text);
        // The length includes a minus sign, so a negative integer may have at most 14 digits here.
        if (integer && p_ - start > 15) return false;
        // Both the digits and the power of ten exact in a double: one division rounds correctly,
        // which is what a full conversion gives (the key numbers the writers produce are all so).
        static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // The limit of 22 is also the last index of the table. For -0.050 the mantissa is 50, with
        // 2 figures and 3 fraction digits: 50 / 1000 gives 0.05, then the sign is applied.
        if (!exponent && figures <= 15 && fraction <= 22) {
            const double d = static_cast<double>(mantissa) / kTens[fraction];
            out = static_cast<float>(negative ? -d : d);
            return true;
        }
        double d = 0;
        const auto [stop, ec] = rut::doubleFromChars(text + start, q, d);
        // The conversion must use up exactly the characters scanned above and give a finite value.
        if (ec != std::errc() || stop != q || !std::isfinite(d)) return false;
        out = static_cast<float>(d);
        return true;
    }

    std::string_view t_;
    size_t p_ = 0;
};

bool readClipText(AnimationClip& c, std::string_view text) { return ClipText(text).clip(c); }

}  // namespace

void FieldTraits<VectorKey>::read(VectorKey& m, const Json& j, LoadContext& ctx) {
    auto v = readKeyNumbers(j, ctx, 3, 3, "[time, x, y, z]");
    // After an error the key keeps the values it had.
    if (v.empty()) return;
    m.time = v[0];
    m.value = {v[1], v[2], v[3]};
}

void FieldTraits<RotationKey>::read(RotationKey& m, const Json& j, LoadContext& ctx) {
    auto v = readKeyNumbers(j, ctx, 3, 4, "[time, x, y, z] in degrees or [time, x, y, z, w]");
    if (v.empty()) return;
    m.time = v[0];
    m.value =
        v.size() == 5 ? Quaternion{v[1], v[2], v[3], v[4]}.normalized() : Quaternion::euler(v[1], v[2], v[3]);
}

void TransformTrack::reflect(TypeBuilder<TransformTrack>& t) {
    t.field("path", &TransformTrack::path)
        .field("position", &TransformTrack::position)
        .field("rotation", &TransformTrack::rotation)
        .field("scale", &TransformTrack::scale);
}

// The field names are repeated in ClipText::clip. A field added only here would make files that
// contain it fall back to the general reader.
void AnimationClip::reflect(TypeBuilder<AnimationClip>& t) {
    t.field("frameRate", &AnimationClip::frameRate)
        .field("length", &AnimationClip::length)
        .field("tracks", &AnimationClip::tracks)
        .directRead<readClipText>();
}

// A positive `length` wins; otherwise the latest final key of all tracks counts, which relies on
// sorted keys. With length 0, positions ending at 1.5 and rotations at 2, the result is 2; with no
// keys it is 0.
float AnimationClip::duration() const {
    if (length > 0) return length;
    float last = 0;
    for (auto& tr : tracks) {
        if (!tr.position.empty()) last = std::max(last, tr.position.back().time);
        if (!tr.rotation.empty()) last = std::max(last, tr.rotation.back().time);
        if (!tr.scale.empty()) last = std::max(last, tr.scale.back().time);
    }
    return last;
}

Vector3 AnimationClip::sample(const std::vector<VectorKey>& keys, float time) {
    if (keys.empty()) return {};
    auto hi = keyAfter(keys, time);
    // Times outside the keys hold the first or last value; nothing is extrapolated.
    if (hi == keys.begin()) return keys.front().value;
    if (hi == keys.end()) return keys.back().value;
    const auto& a = *(hi - 1);
    const auto& b = *hi;
    // The divisor cannot be zero: `a` is at or before `time` and `b` strictly after it. For keys
    // at 1 and 3, time 1.5 gives 0.25, so a value going from 10 to 20 reads 12.5.
    const float t = (time - a.time) / (b.time - a.time);
    return a.value + (b.value - a.value) * t;
}

Quaternion AnimationClip::sample(const std::vector<RotationKey>& keys, float time) {
    if (keys.empty()) return Quaternion::identity();
    auto hi = keyAfter(keys, time);
    if (hi == keys.begin()) return keys.front().value;
    if (hi == keys.end()) return keys.back().value;
    const auto& a = *(hi - 1);
    const auto& b = *hi;
    // Spherical interpolation keeps the result a rotation between the two keys, with the same time
    // fraction as for vectors.
    return Quaternion::slerp(a.value, b.value, (time - a.time) / (b.time - a.time));
}

}  // namespace rut
