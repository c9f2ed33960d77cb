/*
 * Reads keyframes from JSON arrays and samples them at a given time. Loading checks the shape of
 * each key first and reports errors to the load context. Sampling finds the two keys around the
 * time and blends between them, holding the first or last value outside the keyed range.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>

namespace rut {

namespace {

// [time, then `min` to `max` numbers]: the numbers after the time, or empty with an error.
std::vector<float> readKeyNumbers(const Json& j, LoadContext& ctx, size_t min, size_t max, const char* form) {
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

template <class K>
auto keyAfter(const std::vector<K>& keys, float time) {
    // Gives the first key strictly later than the time. With keys at 0, 1 and 2, time 1 gives the
    // key at 2, so the pair to blend is 1 and 2 with a blend of 0.
    return std::upper_bound(keys.begin(), keys.end(), time, [](float t, const K& k) { return t < k.time; });
}

}  // namespace

void FieldTraits<VectorKey>::read(VectorKey& m, const Json& j, LoadContext& ctx) {
    auto v = readKeyNumbers(j, ctx, 3, 3, "[time, x, y, z]");
    // A malformed key has already been reported; the target keeps the values it had.
    if (v.empty()) return;
    m.time = v[0];
    m.value = {v[1], v[2], v[3]};
}

void FieldTraits<RotationKey>::read(RotationKey& m, const Json& j, LoadContext& ctx) {
    auto v = readKeyNumbers(j, ctx, 3, 4, "[time, x, y, z] in degrees or [time, x, y, z, w]");
    if (v.empty()) return;
    m.time = v[0];
    // The count includes the time, so five numbers mean a quaternion and four mean Euler angles.
    // The quaternion is normalized because rounded numbers in the file need not have unit length,
    // which slerp relies on.
    m.value =
        v.size() == 5 ? Quaternion{v[1], v[2], v[3], v[4]}.normalized() : Quaternion::euler(v[1], v[2], v[3]);
}

void TransformTrack::reflect(TypeBuilder<TransformTrack>& t) {
    t.field("path", &TransformTrack::path)
        .field("position", &TransformTrack::position)
        .field("rotation", &TransformTrack::rotation)
        .field("scale", &TransformTrack::scale);
}

void AnimationClip::reflect(TypeBuilder<AnimationClip>& t) {
    t.field("frameRate", &AnimationClip::frameRate)
        .field("length", &AnimationClip::length)
        .field("tracks", &AnimationClip::tracks);
}

float AnimationClip::duration() const {
    // An explicit length wins even when keys lie beyond it.
    if (length > 0) return length;
    float last = 0;
    for (auto& tr : tracks) {
        // The last key stands for the whole channel, which holds only while keys rise in time.
        if (!tr.position.empty()) last = std::max(last, tr.position.back().time);
        if (!tr.rotation.empty()) last = std::max(last, tr.rotation.back().time);
        if (!tr.scale.empty()) last = std::max(last, tr.scale.back().time);
    }
    return last;
}

Vector3 AnimationClip::sample(const std::vector<VectorKey>& keys, float time) {
    // Animator::applyPose skips empty channels, so this fallback does not overwrite an object's
    // placement there.
    if (keys.empty()) return {};
    auto hi = keyAfter(keys, time);
    if (hi == keys.begin()) return keys.front().value;
    if (hi == keys.end()) return keys.back().value;
    const auto& a = *(hi - 1);
    const auto& b = *hi;
    // The search guarantees a.time <= time < b.time, so the divisor is above zero and t stays
    // below 1. Keys at 1 and 3 sampled at 1.5 give t = 0.25.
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
    return Quaternion::slerp(a.value, b.value, (time - a.time) / (b.time - a.time));
}

}  // namespace rut
