// Reading each kind of field from its JSON.
#include <cmath>
#include <limits>
#include <mutex>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/JsonText.h"
#include "platform/data/LoaderInternal.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"

namespace rut {

using namespace loader;

// ---------------------------------------------------------------------------------------------
// Field kinds

static bool readNumber(const Json& j, double& out) {
    // On false, out is left unset, so callers may use it only after a true result. Integers pass
    // as well as floats.
    if (!j.is_number()) return false;
    out = j.get<double>();
    return true;
}

// A number a float holds: beyond its range it would turn into infinity, which the game's
// arithmetic (positions, casts to int) cannot take.
static bool fitsFloat(double d, LoadContext& ctx) {
    if (std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))
        return true;
    // A stream prints a huge value in short form, 1e39 as 1e+39, where std::to_string would write
    // out all of its digits.
    std::ostringstream text;
    text << d;
    ctx.error("the number " + text.str() + " is too large for a float");
    return false;
}

// Takes whole numbers in either JSON form, so 3 and 3.0 both give 3 while 3.5 is an error. On an
// error m keeps the value it had, which lets a component's default stand.
void FieldTraits<int32_t>::read(int32_t& m, const Json& j, LoadContext& ctx) {
    if (j.is_number_integer()) {
        // Read as 64 bits so that the range test sees the real value: 3000000000 is reported
        // instead of wrapping to a negative number.
        auto v = j.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX)
            ctx.error("integer out of range");
        else
            m = static_cast<int32_t>(v);
    } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>()) {
        // Checked before the cast: converting an out-of-range double is undefined.
        double d = j.get<double>();
        // Both bounds are exact in a double, so the comparison itself does not round.
        if (d < INT32_MIN || d > INT32_MAX)
            ctx.error("integer out of range");
        else
            m = static_cast<int32_t>(d);
    } else {
        ctx.error(std::string("expected an integer, got ") + jsonKindName(j));
    }
}

void FieldTraits<uint32_t>::read(uint32_t& m, const Json& j, LoadContext& ctx) {
    // The parser stores non-negative integers as unsigned, but a value built in code may be
    // signed, so both forms are let through. A float such as 3.0 is refused here, unlike for
    // int32_t.
    if (j.is_number_unsigned() || (j.is_number_integer() && j.get<int64_t>() >= 0)) {
        auto v = j.get<uint64_t>();
        if (v > UINT32_MAX)
            ctx.error("integer out of range");
        else
            m = static_cast<uint32_t>(v);
    } else {
        ctx.error(std::string("expected a non-negative integer, got ") + jsonKindName(j));
    }
}

void FieldTraits<double>::read(double& m, const Json& j, LoadContext& ctx) {
    double d;
    if (readNumber(j, d))
        m = d;
    else
        ctx.error(std::string("expected a number, got ") + jsonKindName(j));
}

// Reads through a double so that fitsFloat can test the range before the cast. If the number is
// too large, fitsFloat has already added the error and m stays as it was.
void FieldTraits<float>::read(float& m, const Json& j, LoadContext& ctx) {
    double d;
    if (readNumber(j, d)) {
        if (fitsFloat(d, ctx)) m = static_cast<float>(d);
    } else
        ctx.error(std::string("expected a number, got ") + jsonKindName(j));
}

// Fills out from a list of minCount to N numbers. Elements past the end of the list are not
// touched, so a caller that allows a shorter list sets its defaults beforehand. After a false
// result the array may be half written and must not be used; the error is already recorded.
template <size_t N>
static bool readFloats(const Json& j, float (&out)[N], size_t minCount, LoadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > N) {
        // The length is added only for a list, since for a wrong-sized one the kind alone would
        // not show what is wrong.
        ctx.error(std::string("expected ") + what + ", got " + jsonKindName(j) +
                  (j.is_array() ? " of " + std::to_string(j.size()) : ""));
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        double d;
        if (!readNumber(j[i], d)) {
            ctx.error(std::string("expected ") + what + " of numbers");
            return false;
        }
        if (!fitsFloat(d, ctx)) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

void FieldTraits<Vector2>::read(Vector2& m, const Json& j, LoadContext& ctx) {
    float v[2];
    // The minimum equals the array's size, so exactly two numbers are accepted. m is assigned only
    // after both were read, so it never ends up with one new and one old coordinate.
    if (readFloats(j, v, 2, ctx, "[x, y]")) m = {v[0], v[1]};
}

void FieldTraits<Vector3>::read(Vector3& m, const Json& j, LoadContext& ctx) {
    float v[3];
    if (readFloats(j, v, 3, ctx, "[x, y, z]")) m = {v[0], v[1], v[2]};
}

void FieldTraits<Quaternion>::read(Quaternion& m, const Json& j, LoadContext& ctx) {
    float v[3];
    // The three angles are turned into a quaternion once, at load. A list of four raw quaternion
    // components is refused as too long.
    if (readFloats(j, v, 3, ctx, "Euler angles [x, y, z]")) m = Quaternion::euler(v[0], v[1], v[2]);
}

void FieldTraits<Color>::read(Color& m, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // The length is tested first, which also keeps s[0] and the search from index 1 within the
        // string.
        bool ok = s.size() == 7 || s.size() == 9;
        ok = ok && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok) {
            ctx.error("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got '" + s + "'");
            return;
        }
        // Turns the two hex digits at i into 0..1. std::stoi throws on text that is no number, so
        // this relies on the digit check above. "#ff8000" gives 255/255 = 1, 128/255 = about 0.502
        // and 0, with alpha 1 because the string has seven characters.
        auto ch = [&](size_t i) {
            return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        m = {ch(1), ch(3), ch(5), s.size() == 9 ? ch(7) : 1.0f};
        return;
    }
    // Alpha starts at 1 and the minimum count is 3, so [r, g, b] gives an opaque colour.
    float v[4] = {0, 0, 0, 1};
    if (readFloats(j, v, 3, ctx, "a colour [r, g, b, a]")) m = {v[0], v[1], v[2], v[3]};
}

void FieldTraits<LayerMask>::read(LayerMask& m, const Json& j, LoadContext& ctx) {
    if (j.is_number_unsigned() || j.is_number_integer()) {
        m.value = static_cast<uint32_t>(j.get<int64_t>());
        return;
    }
    if (!j.is_array()) {
        ctx.error(std::string("expected a list of layers, got ") + jsonKindName(j));
        return;
    }
    // Built apart from m, so a bad entry halfway through the list leaves the old mask whole.
    LayerMask out;
    for (auto& l : j) {
        if (!l.is_number_integer() || l.get<int>() < 0 || l.get<int>() > 31) {
            ctx.error("layers are numbers from 0 to 31");
            return;
        }
        // Sets one bit for each layer, so [0, 3] gives 1 | 8 = 9 and a layer listed twice changes
        // nothing. The limit of 31 keeps the shift inside the 32 bits.
        out.value |= 1u << l.get<int>();
    }
    m = out;
}

static CurveWrap readWrap(const Json& j, LoadContext& ctx) {
    // A value that is not a string matches none of the names below and ends in the same error as
    // an unknown name.
    std::string s = j.is_string() ? j.get<std::string>() : "";
    if (s == "clamp") return CurveWrap::Clamp;
    if (s == "loop") return CurveWrap::Loop;
    if (s == "pingPong") return CurveWrap::PingPong;
    ctx.error("wrap mode is one of clamp, loop, pingPong");
    return CurveWrap::Clamp;
}

static bool readCurveKeys(const Json& keys, std::vector<Keyframe>& ks, LoadContext& ctx) {
    if (!keys.is_array()) {
        ctx.error(std::string("expected curve keys [[time, value, inTangent, outTangent], ...], got ") +
                  jsonKindName(keys));
        return false;
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        // The guard needs a name: its destructor takes the index off the JSON path again, so an
        // unnamed one would be gone before the key is read.
        auto g = ctx.push(i);
        float v[4] = {0, 0, 0, 0};
        // Two to four numbers are accepted, and [0, 1] gives both tangents 0. On a bad key the
        // function stops with ks partly filled, and the callers then drop the list.
        if (!readFloats(keys[i], v, 2, ctx, "a key [time, value, inTangent, outTangent]")) return false;
        ks.push_back({v[0], v[1], v[2], v[3]});
    }
    return true;
}

// Reads either a bare list of keys or an object with keys and wrap modes. m is replaced only at
// the end, so missing or bad keys leave it alone, while an unknown field or wrap mode is reported
// and the curve is still taken.
static void readCurveInline(AnimationCurve& m, const Json& j, LoadContext& ctx) {
    AnimationCurve c;
    std::vector<Keyframe> ks;
    if (j.is_object()) {
        bool haveKeys = false;
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto g = ctx.push(it.key());
            if (it.key() == "keys") {
                haveKeys = true;
                if (!readCurveKeys(it.value(), ks, ctx)) return;
            } else if (it.key() == "preWrap") {
                c.preWrap = readWrap(it.value(), ctx);
            } else if (it.key() == "postWrap") {
                c.postWrap = readWrap(it.value(), ctx);
            } else {
                ctx.error("unknown field '" + it.key() + "' of a curve");
            }
        }
        if (!haveKeys) {
            ctx.error("a curve needs \"keys\"");
            return;
        }
    } else if (!readCurveKeys(j, ks, ctx)) {
        return;
    }
    // The wrap modes may have been read before the keys, and building the curve from its keys
    // makes a new object, so they are kept aside and set on it afterwards.
    auto pre = c.preWrap, post = c.postWrap;
    m = AnimationCurve(std::move(ks));
    m.preWrap = pre;
    m.postWrap = post;
}

// Inline JSON is read in place; a string names a curve file, which is looked up in the shared
// cache before it is read from disk. The file's content goes to readCurveInline, so a curve file
// cannot in turn name another one.
void FieldTraits<AnimationCurve>::read(AnimationCurve& m, const Json& j, LoadContext& ctx) {
    if (!j.is_string()) {
        readCurveInline(m, j, ctx);
        return;
    }
    std::string path = j.get<std::string>();
    {
        // The lock covers only the lookup and is released before the file is read, so other
        // threads can use the caches meanwhile. Two threads may then read the same file, and the
        // later one overwrites the entry.
        auto& c = caches();
        std::lock_guard lock(c.mutex);
        if (auto it = c.curves.find(path); it != c.curves.end()) {
            m = it->second;
            return;
        }
    }
    Json doc;
    LoadError err;
    if (!readJsonAsset(path, doc, err)) {
        if (err.reason.rfind("malformed", 0) == 0) {
            // A malformed file gets its own report with the place in that file where reading
            // stopped. The field's error then only has to say which curve was lost.
            report({err});
            ctx.error("curve '" + path + "' cannot be read: it is malformed");
        } else {
            ctx.error("missing or unreadable curve: " + err.reason);
        }
        return;
    }
    std::vector<LoadError> errors;
    // Errors inside the curve file carry that file's name and JSON paths, not those of the file
    // that refers to it.
    LoadContext sub(path, errors);
    readCurveInline(m, doc, sub);
    report(errors);
    // A quiet read with errors leaves the cache without an entry, so the later read on the main
    // thread goes through the file again and can report them.
    if (quiet().active && !errors.empty()) return;
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    c.curves[path] = m;
}

void preloadCurve(const std::string& path) {
    {
        // The lock must end before the read below, which takes the same mutex; std::mutex cannot
        // be locked twice by one thread.
        auto& c = caches();
        std::lock_guard lock(c.mutex);
        if (c.curves.count(path)) return;
    }
    QuietReads& q = quiet();
    // The caller may itself be in a quiet read, so its flags are put back afterwards instead of
    // being cleared.
    const QuietReads saved = q;
    q = {true, false};
    std::vector<LoadError> errors;
    LoadContext ctx(path, errors);
    AnimationCurve curve;
    // Runs the ordinary reader for its effect on the cache. The curve and the errors held here are
    // dropped.
    FieldTraits<AnimationCurve>::read(curve, Json(path), ctx);
    q = saved;
}

void FieldTraits<Sprite>::read(Sprite& m, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        m = {};
        return;
    }
    if (j.is_string()) {
        std::string path = j.get<std::string>();
        if (!Assets::exists(path)) {
            ctx.error("missing image file '" + path + "'");
            return;
        }
        // The name defaults to the file name without folder and extension, so "ui/crate.png" is
        // named "crate".
        m = Sprite{path, std::filesystem::path(path).stem().string(), Color::white()};
        return;
    }
    if (j.is_object()) {
        Sprite s;
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto g = ctx.push(it.key());
            if (it.key() == "name")
                FieldTraits<std::string>::read(s.name, it.value(), ctx);
            else if (it.key() == "color")
                FieldTraits<Color>::read(s.color, it.value(), ctx);
            else if (it.key() == "path")
                FieldTraits<Sprite>::read(s, it.value(), ctx);
            else
                ctx.error("unknown field '" + it.key() + "' of an image");
        }
        // Starts from a fresh Sprite, so nothing of m's earlier value remains. A bad or unknown
        // field is reported, but the rest is still assigned.
        m = s;
        return;
    }
    ctx.error(std::string("expected an image path or {\"name\", \"color\"}, got ") + jsonKindName(j));
}

void FieldTraits<Template>::read(Template& m, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        m = {};
        return;
    }
    if (!j.is_string()) {
        ctx.error(std::string("expected a template path, got ") + jsonKindName(j));
        return;
    }
    std::string path = j.get<std::string>();
    bool fresh = false;
    Template t = loadTemplateOnce(path, fresh);
    // Only the call that found the failure adds an error here; later fields naming the same
    // template stay silent.
    if (fresh) ctx.error("missing or unreadable template '" + path + "'");
    // Assigned even if loading failed: the Template then has its path but no document, and
    // instantiate can name that path in its message.
    m = t;
}

void FieldTraits<CallList>::read(CallList& m, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) {
        ctx.error(std::string("expected a list of calls, got ") + jsonKindName(j));
        return;
    }
    m.bound.clear();
    // Sized once before the loop because the deferred references below keep pointers to the
    // elements; growing the list later would leave them dangling. A rejected call keeps its
    // default entry, so entry i still belongs to call i.
    m.bound.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        auto g = ctx.push(i);
        const Json& c = j[i];
        if (!c.is_object() || !c.contains("target") || !c.contains("method") || !c["target"].is_string() ||
            !c["method"].is_string()) {
            ctx.error("a call is {\"target\": object, \"method\": \"Type.Method\"} with an optional \"arg\"");
            continue;
        }
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key() != "target" && it.key() != "method" && it.key() != "arg" && it.key() != "dynamic")
                ctx.error("unknown field '" + it.key() + "' of a call");
        std::string method = c["method"].get<std::string>();
        // Splits at the first dot: "Door.open" gives the type "Door" and the method "open". Only
        // methods that the type listed in its reflection can be found.
        auto dot = method.find('.');
        if (dot == std::string::npos) {
            ctx.error("method '" + method + "' must be written Type.Method");
            continue;
        }
        std::string typeName = method.substr(0, dot), methodName = method.substr(dot + 1);
        const TypeInfo* type = TypeRegistry::instance().find(typeName);
        const MethodInfo* mi = type ? type->method(methodName) : nullptr;
        if (!mi) {
            ctx.error("no method '" + method + "' that controls can call");
            continue;
        }
        CallList::Bound& b = m.bound[i];
        b.method = mi;
        if (c.contains("dynamic")) {
            auto gd = ctx.push("dynamic");
            readField(b.dynamic, c["dynamic"], ctx);
        }
        if (c.contains("arg")) {
            const Json& a = c["arg"];
            // The value is stored in exactly the type the method declares, because the caller
            // built by TypeBuilder looks for that type and passes a default value when it finds
            // another.
            switch (mi->arg) {
                case MethodInfo::Arg::Bool:
                    if (a.is_boolean())
                        b.arg = a.get<bool>();
                    else
                        ctx.error("argument of " + method + " must be true or false");
                    break;
                case MethodInfo::Arg::Int:
                    if (a.is_number_integer())
                        b.arg = a.get<int32_t>();
                    else
                        ctx.error("argument of " + method + " must be an integer");
                    break;
                case MethodInfo::Arg::Float:
                    // Integers are accepted too, so 2 becomes 2.0f; the cast makes sure that a
                    // float is stored.
                    if (a.is_number()) {
                        if (fitsFloat(a.get<double>(), ctx)) b.arg = static_cast<float>(a.get<double>());
                    } else
                        ctx.error("argument of " + method + " must be a number");
                    break;
                case MethodInfo::Arg::String:
                    if (a.is_string())
                        b.arg = a.get<std::string>();
                    else
                        ctx.error("argument of " + method + " must be a string");
                    break;
                case MethodInfo::Arg::None:
                    ctx.error(method + " takes no argument");
                    break;
            }
        }
        CallList::Bound* target = &b;
        std::string ref = c["target"].get<std::string>();
        // The target may be an object that is not built yet, so the lookup waits for
        // resolveDeferred. Until then m.bound must not move or change size, and ctx must stay
        // alive, as the callback refers to both.
        ctx.deferRef(ref, [target, typeName, ref, &ctx](SceneObject& o) {
            for (auto& comp : o.components())
                if (typeName == comp->typeName()) {
                    // Takes the first component whose type name is exactly the one written before
                    // the dot; a component of a derived type has another name and does not match.
                    target->target = Ref<Component>(comp.get());
                    return;
                }
            ctx.error("object '" + ref + "' has no " + typeName);
        });
    }
}

}  // namespace rut
