#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/data/JsonText.h"
#include "platform/data/Reflect.h"

namespace rut {

// One key of a position or scale curve: [time, x, y, z].
struct VectorKey {
    float time = 0;
    Vector3 value;
};

// One key of a rotation curve: [time, x, y, z] in Euler degrees, or [time, x, y, z, w] as a
// quaternion (what a recorder writes, since it never goes through Euler angles).
struct RotationKey {
    float time = 0;
    Quaternion value;
};

template <>
struct FieldTraits<VectorKey> {
    static void read(VectorKey& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<RotationKey> {
    static void read(RotationKey& m, const Json& j, LoadContext& ctx);
};

// The keys of one object of the animated tree, named by its path of names below the animator's
// object ("" for that object itself). Channels without keys leave the object's value alone.
struct TransformTrack {
    RUT_RECORD(TransformTrack)
    std::string path;
    std::vector<VectorKey> position;
    std::vector<RotationKey> rotation;
    std::vector<VectorKey> scale;
};

// Keyed local placements of an object tree over time, sampled linearly (rotations by slerp).
// Keys are in seconds and must rise in time within each channel.
struct AnimationClip {
    RUT_RECORD(AnimationClip)
    float frameRate = 30;  // the rate it was recorded or generated at
    float length = 0;      // seconds; 0 means up to the last key
    std::vector<TransformTrack> tracks;

    float duration() const;
    static Vector3 sample(const std::vector<VectorKey>& keys, float time);
    static Quaternion sample(const std::vector<RotationKey>& keys, float time);
};

// Clips and override sets are data assets: a field of this kind takes an asset path (shared by
// every reader) or the record itself inline.
template <class T>
void readInlineOrPath(std::shared_ptr<T>& m, const Json& j, LoadContext& ctx) {
    if (j.is_object()) {
        auto rec = std::make_shared<T>();
        if (j.contains("type") && j["type"] != T::kTypeName) {
            auto g = ctx.push("type");
            ctx.error("holds a " + dumpJson(j["type"]) + ", expected " + T::kTypeName);
            return;
        }
        readRecord(rec.get(), typeInfoOf<T>(), j, ctx, {"type"});
        m = std::move(rec);
        return;
    }
    if (j.is_null()) {
        m.reset();
        return;
    }
    if (!j.is_string()) {
        ctx.error(std::string("expected an asset path or an inline ") + T::kTypeName + ", got " +
                  jsonKindName(j));
        return;
    }
    auto p = loadAssetRecord(
        j.get<std::string>(), typeInfoOf<T>(),
        [] { return std::static_pointer_cast<void>(std::make_shared<T>()); }, ctx);
    m = std::static_pointer_cast<T>(p);
}

template <>
struct FieldTraits<std::shared_ptr<AnimationClip>> {
    static void read(std::shared_ptr<AnimationClip>& m, const Json& j, LoadContext& ctx) {
        readInlineOrPath(m, j, ctx);
    }
};

}  // namespace rut
