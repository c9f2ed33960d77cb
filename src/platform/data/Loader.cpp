/*
 * Turns JSON asset files into scenes, templates, records and curves, and collects load errors with
 * the file and the place in it. A path is resolved against mounts or the root folder, parsed by
 * readJsonAsset, and the resulting tree is walked with a LoadContext that holds the current place,
 * the error list and the objects of that file. References passed to deferRef wait until the whole
 * file is built, so they may point forward; instantiate awakens a copy only after that. Templates,
 * records and curves share one cache behind one mutex, which is never held while a file is read or
 * errors are reported.
 */
#include <cmath>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/JsonText.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"

namespace rut {

// The parsed JSON of one template. The cache shares it as const, and each copy is built afresh
// from this tree, so no copy can alter what the next one starts from.
struct TemplateDoc {
    Json root;
};

namespace {

std::filesystem::path& assetRoot() {
    // Runs once, on the first call: the environment variable is read then, and a later change to
    // it has no effect. Without it the root is the relative folder "assets", which follows the
    // working directory.
    static std::filesystem::path root = [] {
        if (const char* env = std::getenv("RUT_ASSETS_DIR")) return std::filesystem::path(env);
        return std::filesystem::path("assets");
    }();
    return root;
}

// Extra folders laid over the asset root, under a mutex of their own. Assets::resolve takes this
// lock on each lookup, so it must not be called by code that already holds it.
struct Mounts {
    std::mutex mutex;
    std::map<std::string, std::filesystem::path> dirs;  // prefix -> folder
};
Mounts& mounts() {
    static Mounts m;
    return m;
}

// What has been loaded so far, plus the latest errors, all guarded by the one mutex. Loaders lock
// it to look up, release it to read the file and lock it again to store, because reading one asset
// may load another and the mutex is not recursive. Two threads that miss together both parse the
// file, and the later store replaces the earlier one.
struct Caches {
    std::mutex mutex;
    // A null pointer under a path is an answer too: that template failed to load and is not tried
    // again until clearCache.
    std::map<std::string, std::shared_ptr<const TemplateDoc>> templates;
    std::map<std::string, std::shared_ptr<void>> records;
    std::map<std::string, AnimationCurve> curves;
    std::vector<LoadError> recent;
};
Caches& caches() {
    static Caches c;
    return c;
}

void report(const std::vector<LoadError>& errors) {
    auto& c = caches();
    {
        std::lock_guard lock(c.mutex);
        for (auto& e : errors) c.recent.push_back(e);
        // Drops the oldest 500 in one go rather than one at each call. With 998 kept and 3 new
        // errors the list reaches 1001 and shrinks to 501, the newest among them.
        if (c.recent.size() > 1000) c.recent.erase(c.recent.begin(), c.recent.begin() + 500);
    }
    // Logged outside the lock: a log listener may well ask for the recent errors.
    for (auto& e : errors) Log::error(e.text());
}

// A data file's JSON, or the error naming the file, where in it reading stopped and why.
bool readJsonAsset(const std::string& assetPath, Json& out, LoadError& err) {
    // File and place are set before anything can fail, so a failed read only has to supply the
    // reason; "$" stands unless the parser knows a closer place.
    err = {assetPath, "$", ""};
    std::string text;
    if (!Assets::readText(assetPath, text, err.reason)) return false;
    JsonTextError je;
    if (parseJsonText(text, out, je)) return true;
    err.jsonPath = je.jsonPath;
    // loadAssetRecord and the AnimationCurve reader look for "malformed" at the start of the
    // reason to tell a broken file from a missing one. Changing this wording means changing both
    // tests.
    err.reason = "malformed JSON: " + je.reason;
    return false;
}

Template loadTemplateOnce(const std::string& assetPath, bool& fresh);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Assets

void Assets::setRoot(const std::filesystem::path& root) {
    assetRoot() = root;
    // Cached entries are keyed by asset path, not by the file it led to, so after a change of root
    // they would still hand out content from the old folder.
    clearCache();
}
const std::filesystem::path& Assets::root() { return assetRoot(); }

// Maps an asset path to a file path without checking that the file exists. An empty result means
// refusal, with the cause in `why`; exists and readText both test for that.
std::filesystem::path Assets::resolve(const std::string& assetPath, std::string& why) {
    std::filesystem::path rel(assetPath);
    if (assetPath.empty()) {
        why = "empty asset path";
        return {};
    }
    if (rel.is_absolute()) {
        why = "asset path '" + assetPath + "' must be relative to the assets folder";
        return {};
    }
    // Normalised before the check so that inner dots cannot hide the way out: "a/../../x" becomes
    // "../x" and is refused, while "a/../x" becomes "x" and is accepted.
    std::filesystem::path norm = rel.lexically_normal();
    if (!norm.empty() && *norm.begin() == "..") {
        why = "asset path '" + assetPath + "' leaves the assets folder";
        return {};
    }
    {
        auto& m = mounts();
        std::lock_guard lock(m.mutex);
        const std::string g = norm.generic_string();
        // A prefix matches whole path parts only: "mod" takes "mod/a.json", giving dir/a.json, but
        // not "models/a.json", where the character after the prefix is not a slash. Prefixes are
        // tried in map order and the first match wins; with no match the path falls through to the
        // root.
        for (auto& [prefix, dir] : m.dirs)
            if (g.size() > prefix.size() && g.compare(0, prefix.size(), prefix) == 0 && g[prefix.size()] == '/')
                return dir / g.substr(prefix.size() + 1);
    }
    return assetRoot() / norm;
}

void Assets::mount(const std::string& prefix, const std::filesystem::path& dir) {
    auto& m = mounts();
    std::lock_guard lock(m.mutex);
    // Stored in the same normalised form that resolve compares with. Mounting a prefix again
    // replaces its folder, and unmount must normalise the same way to find the entry.
    m.dirs[std::filesystem::path(prefix).lexically_normal().generic_string()] = dir;
}

void Assets::unmount(const std::string& prefix) {
    auto& m = mounts();
    std::lock_guard lock(m.mutex);
    m.dirs.erase(std::filesystem::path(prefix).lexically_normal().generic_string());
}

bool Assets::exists(const std::string& assetPath) {
    std::string why;
    auto p = resolve(assetPath, why);
    // The error_code overload is used so that a file system error gives false instead of an
    // exception.
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

bool Assets::readText(const std::string& assetPath, std::string& out, std::string& why) {
    auto p = resolve(assetPath, why);
    if (p.empty()) return false;
    // Binary mode keeps the bytes as they are on every platform, with no line ending conversion.
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        why = "cannot read '" + p.string() + "'";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Forgets failed templates along with loaded ones, so they are tried again on next use. Records
// already handed out live on through their shared pointers, and the list of recent errors is kept.
void Assets::clearCache() {
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    c.templates.clear();
    c.records.clear();
    c.curves.clear();
}

bool Assets::readBuildList(const std::string& assetPath, std::vector<SceneInfo>& out, std::string& why) {
    Json j;
    LoadError err;
    if (!readJsonAsset(assetPath, j, err)) {
        why = err.text();
        return false;
    }
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        why = assetPath + ": expected {\"scenes\": [paths...]}";
        return false;
    }
    // Cleared only once the file has the right shape, so an unreadable or misshapen file leaves
    // `out` untouched. A bad entry further down returns false with the scenes before it already
    // added.
    out.clear();
    for (auto& s : j["scenes"]) {
        if (!s.is_string()) {
            why = assetPath + ": scene entries must be paths";
            return false;
        }
        std::string path = s.get<std::string>();
        // The scene's name is the file name without folder or extension: "levels/Intro.json" gives
        // "Intro".
        out.push_back({std::filesystem::path(path).stem().string(), path});
    }
    return true;
}

std::vector<LoadError> recentLoadErrors() {
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // reporting.
    return c.recent;
}

void clearRecentLoadErrors() {
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    c.recent.clear();
}

// ---------------------------------------------------------------------------------------------
// Context and records

std::string LoadContext::where() const {
    // Joins the pieces with nothing in between, so each piece in path_ must bring its own
    // punctuation.
    std::string s = "$";
    for (auto& p : path_) s += p;
    return s;
}

// Looks a reference up as an id first, then as a path if it holds a slash, then as a plain name.
// An id therefore wins over an object of the same name, and a name counts only when exactly one
// object in the scope has it. On failure the result is null and `why` says what went wrong.
SceneObject* LoadContext::findInScope(const std::string& ref, std::string& why) const {
    if (auto it = scope_.ids.find(ref); it != scope_.ids.end()) return it->second;
    if (ref.find('/') != std::string::npos) {
        std::string head = ref.substr(0, ref.find('/'));
        std::string rest = ref.substr(ref.find('/') + 1);
        // Splits at the first slash: "Crate/Lid" looks for a root named "Crate" and asks its
        // transform for "Lid". Several roots may share the name, so a root without the rest of the
        // path is passed over and the next is tried.
        for (SceneObject* r : scope_.roots) {
            if (r->name != head) continue;
            if (Transform* t = r->transform().find(rest)) return &t->object();
        }
        why = "no object at path '" + ref + "'";
        return nullptr;
    }
    SceneObject* found = nullptr;
    int count = 0;
    // Goes through all objects instead of stopping at the first hit, because a second one makes
    // the name ambiguous and the message gives the count.
    for (SceneObject* o : scope_.all) {
        if (o->name == ref) {
            found = o;
            ++count;
        }
    }
    if (count == 1) return found;
    why = count == 0 ? "no object with id or name '" + ref + "'"
                     : "'" + ref + "' names " + std::to_string(count) + " objects; give the target an id";
    return nullptr;
}

// Call this once the whole file is built and while the things that deferred a reference still
// exist: the callbacks write into them. A reference that cannot be found is reported at the place
// where it was written, and the others still go ahead.
void LoadContext::resolveDeferred() {
    // The list is taken out of the context first, so a callback that defers something more cannot
    // upset the loop. The clear makes the moved-from member definitely empty.
    auto list = std::move(deferred_);
    deferred_.clear();
    for (auto& d : list) {
        std::string why;
        SceneObject* o = findInScope(d.ref, why);
        if (!o) {
            errorAt(d.at, "dangling reference: " + why);
            continue;
        }
        // Errors raised while applying belong to the same place.
        size_t before = errors_->size();
        d.apply(*o);
        for (size_t i = before; i < errors_->size(); ++i) (*errors_)[i].jsonPath = d.at;
    }
}

const char* jsonKindName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "true/false";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "something else";
    }
}

// Fills an object field by field from JSON, using the type's reflected fields. Keys absent from
// the JSON leave their members as they were, so the defaults set by the constructor hold. An
// unknown key is an error but does not stop the rest. ignoredKeys names those the caller handles
// itself.
void readRecord(void* obj, const TypeInfo& info, const Json& j, LoadContext& ctx,
                const std::vector<std::string>& ignoredKeys) {
    if (!j.is_object()) {
        ctx.error("expected an object for " + info.name + ", got " + jsonKindName(j));
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(ignoredKeys.begin(), ignoredKeys.end(), key) != ignoredKeys.end()) continue;
        auto g = ctx.push(key);
        const FieldInfo* f = info.field(key);
        if (!f) {
            ctx.error("unknown field '" + key + "' of " + info.name);
            continue;
        }
        f->read(obj, it.value(), ctx);
    }
}

TypeRegistry& TypeRegistry::instance() {
    // Created on the first call, so it is ready for use even during static initialisation,
    // whatever the order of the source files.
    static TypeRegistry r;
    return r;
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [n, _] : types_) out.push_back(n);
    return out;
}

// Loads a file as one record and shares it among all who ask for the same path and type. Mistakes
// inside the file are reported under the file's own path; the caller's context gets an error only
// when no record comes back. Failures are not cached, so each later request reads the file again.
std::shared_ptr<void> loadAssetRecord(const std::string& path, const TypeInfo& info,
                                      const std::function<std::shared_ptr<void>()>& make, LoadContext& ctx) {
    // Records are untyped in the cache, so the key carries the type: a file read as two types must
    // never hand one type's record to a reader of the other.
    const std::string key = info.name + "\n" + path;
    {
        auto& c = caches();
        std::lock_guard lock(c.mutex);
        if (auto it = c.records.find(key); it != c.records.end()) return it->second;
    }
    Json j;
    LoadError err;
    if (!readJsonAsset(path, j, err)) {
        // The asset's own error says where in it; the field that names it says what it lost.
        if (err.reason.rfind("malformed", 0) == 0) {
            report({err});
            ctx.error("asset '" + path + "' cannot be read: it is malformed");
        } else {
            ctx.error("missing or unreadable asset: " + err.reason);
        }
        return nullptr;
    }
    std::vector<LoadError> errors;
    // A context of its own gives the record file its own paths and its own scope, so ids and names
    // there never mix with those of the file that refers to it.
    LoadContext sub(path, errors);
    // "type" is optional in a record file, but when present it must equal the expected name; a
    // value that is not a string counts as a mismatch too.
    if (j.is_object() && j.contains("type") && j["type"] != info.name) {
        auto g = sub.push("type");
        sub.error("asset holds a " + dumpJson(j["type"]) + ", expected " + info.name);
        report(errors);
        ctx.error("asset '" + path + "' is not a " + info.name);
        return nullptr;
    }
    auto rec = make();
    readRecord(rec.get(), info, j, sub, {"type"});
    sub.resolveDeferred();
    // report locks the cache mutex itself, so it has to run before the lock below is taken.
    report(errors);
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    c.records[key] = rec;
    return rec;
}

// ---------------------------------------------------------------------------------------------
// Field kinds

static bool readNumber(const Json& j, double& out) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    return true;
}

// Takes whole numbers written either way: 3 and 3.0 both give 3, while 3.5 is refused. On an error
// m keeps its value, which is how a field falls back to its default.
void FieldTraits<int32_t>::read(int32_t& m, const Json& j, LoadContext& ctx) {
    if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) ctx.error("integer out of range");
        else m = static_cast<int32_t>(v);
    } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>()) {
        // Checked before the cast: converting an out-of-range double is undefined.
        double d = j.get<double>();
        if (d < INT32_MIN || d > INT32_MAX)
            ctx.error("integer out of range");
        else
            m = static_cast<int32_t>(d);
    } else {
        ctx.error(std::string("expected an integer, got ") + jsonKindName(j));
    }
}

void FieldTraits<uint32_t>::read(uint32_t& m, const Json& j, LoadContext& ctx) {
    // A signed integer passes only when it is not negative, so the conversion to unsigned below
    // cannot turn -1 into a huge number.
    if (j.is_number_unsigned() || (j.is_number_integer() && j.get<int64_t>() >= 0)) {
        auto v = j.get<uint64_t>();
        if (v > UINT32_MAX) ctx.error("integer out of range");
        else m = static_cast<uint32_t>(v);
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

void FieldTraits<float>::read(float& m, const Json& j, LoadContext& ctx) {
    double d;
    if (readNumber(j, d)) m = static_cast<float>(d);
    else ctx.error(std::string("expected a number, got ") + jsonKindName(j));
}

// Reads a list of minCount to N numbers into `out`. Elements the list does not supply are not
// written, so a caller that allows fewer than N must fill in the defaults beforehand. After a
// false result `out` may be partly overwritten and must not be used.
template <size_t N>
static bool readFloats(const Json& j, float (&out)[N], size_t minCount, LoadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > N) {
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
        out[i] = static_cast<float>(d);
    }
    return true;
}

void FieldTraits<Vector2>::read(Vector2& m, const Json& j, LoadContext& ctx) {
    float v[2];
    if (readFloats(j, v, 2, ctx, "[x, y]")) m = {v[0], v[1]};
}

void FieldTraits<Vector3>::read(Vector3& m, const Json& j, LoadContext& ctx) {
    float v[3];
    if (readFloats(j, v, 3, ctx, "[x, y, z]")) m = {v[0], v[1], v[2]};
}

void FieldTraits<Quaternion>::read(Quaternion& m, const Json& j, LoadContext& ctx) {
    // Three angles, not four components: the file holds x, y, z and Quaternion::euler makes the
    // rotation from them.
    float v[3];
    if (readFloats(j, v, 3, ctx, "Euler angles [x, y, z]")) m = Quaternion::euler(v[0], v[1], v[2]);
}

void FieldTraits<Color>::read(Color& m, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        bool ok = s.size() == 7 || s.size() == 9;
        // The length is tested first, so s[0] is never read from an empty string, and the digits
        // are tested before std::stoi, which would throw on anything else.
        ok = ok && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok) {
            ctx.error("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got '" + s + "'");
            return;
        }
        // Turns two hex digits into 0 to 1. "#ff8000" gives 255/255 = 1, 128/255 = about 0.5 and
        // 0, with alpha 1 because there is no fourth pair.
        auto ch = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
        m = {ch(1), ch(3), ch(5), s.size() == 9 ? ch(7) : 1.0f};
        return;
    }
    // Alpha starts at 1, so the list [r, g, b] gives an opaque colour and a fourth number
    // overrides it.
    float v[4] = {0, 0, 0, 1};
    if (readFloats(j, v, 3, ctx, "a colour [r, g, b, a]")) m = {v[0], v[1], v[2], v[3]};
}

void FieldTraits<LayerMask>::read(LayerMask& m, const Json& j, LoadContext& ctx) {
    if (j.is_number_unsigned() || j.is_number_integer()) {
        // A plain number is taken as the bit mask itself, so -1 sets all 32 bits.
        m.value = static_cast<uint32_t>(j.get<int64_t>());
        return;
    }
    if (!j.is_array()) {
        ctx.error(std::string("expected a list of layers, got ") + jsonKindName(j));
        return;
    }
    // Built aside and assigned only when every entry is valid, so a bad list leaves m alone. [0,
    // 3] gives 1 | 8 = 9.
    LayerMask out;
    for (auto& l : j) {
        if (!l.is_number_integer() || l.get<int>() < 0 || l.get<int>() > 31) {
            ctx.error("layers are numbers from 0 to 31");
            return;
        }
        out.value |= 1u << l.get<int>();
    }
    m = out;
}

static CurveWrap readWrap(const Json& j, LoadContext& ctx) {
    std::string s = j.is_string() ? j.get<std::string>() : "";
    if (s == "clamp") return CurveWrap::Clamp;
    if (s == "loop") return CurveWrap::Loop;
    if (s == "pingPong") return CurveWrap::PingPong;
    // Anything that is not a string ends up here as well. Clamp is returned so that the curve can
    // still be read after the error.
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
        auto g = ctx.push(i);
        // Tangents start at 0, so the key [0.5, 1] is the same as [0.5, 1, 0, 0].
        float v[4] = {0, 0, 0, 0};
        if (!readFloats(keys[i], v, 2, ctx, "a key [time, value, inTangent, outTangent]")) return false;
        ks.push_back({v[0], v[1], v[2], v[3]});
    }
    return true;
}

// Accepts a bare list of keys or an object with "keys" and optional wrap modes. m is written only
// at the end, so a bad key or missing "keys" leaves it as it was, whereas an unknown field or wrap
// mode is reported and the curve is still used.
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
    // The curve built from the keys is a new object with its own wrap modes, so the ones read
    // above, or the defaults of c, are carried over afterwards.
    auto pre = c.preWrap, post = c.postWrap;
    m = AnimationCurve(std::move(ks));
    m.preWrap = pre;
    m.postWrap = post;
}

// A string names a curve file; anything else is the curve itself. Curves from files are cached by
// path and copied into m, so changing one member later does not affect another that names the same
// file.
void FieldTraits<AnimationCurve>::read(AnimationCurve& m, const Json& j, LoadContext& ctx) {
    if (!j.is_string()) {
        readCurveInline(m, j, ctx);
        return;
    }
    std::string path = j.get<std::string>();
    {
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
            report({err});
            ctx.error("curve '" + path + "' cannot be read: it is malformed");
        } else {
            ctx.error("missing or unreadable curve: " + err.reason);
        }
        return;
    }
    std::vector<LoadError> errors;
    LoadContext sub(path, errors);
    // Calls the inline reader instead of coming back here, so a curve file cannot in turn name
    // another file and no chain or loop of files can arise.
    readCurveInline(m, doc, sub);
    report(errors);
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    c.curves[path] = m;
}

void FieldTraits<Sprite>::read(Sprite& m, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        m = {};
        return;
    }
    if (j.is_string()) {
        std::string path = j.get<std::string>();
        // Checks only that the file is there; the image is not opened, so a damaged one goes
        // unnoticed at this point.
        if (!Assets::exists(path)) {
            ctx.error("missing image file '" + path + "'");
            return;
        }
        m = Sprite{path, std::filesystem::path(path).stem().string(), Color::white()};
        return;
    }
    if (j.is_object()) {
        Sprite s;
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto g = ctx.push(it.key());
            if (it.key() == "name") FieldTraits<std::string>::read(s.name, it.value(), ctx);
            else if (it.key() == "color") FieldTraits<Color>::read(s.color, it.value(), ctx);
            else if (it.key() == "path") FieldTraits<Sprite>::read(s, it.value(), ctx);
            else ctx.error("unknown field '" + it.key() + "' of an image");
        }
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
    // Only parses the file and builds nothing, so a template may hold a field that names its own
    // file without recursing.
    Template t = loadTemplateOnce(path, fresh);
    if (fresh) ctx.error("missing or unreadable template '" + path + "'");
    // Assigned even when loading failed: the result keeps its path, which lets instantiate name
    // the template in its message.
    m = t;
}

// Reads a list of method calls on other objects. The method is looked up at once in the type
// registry, but the target object may come later in the file, so finding it is left to
// resolveDeferred.
void FieldTraits<CallList>::read(CallList& m, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) {
        ctx.error(std::string("expected a list of calls, got ") + jsonKindName(j));
        return;
    }
    m.bound.clear();
    // Sized once, before the loop, because the deferred callbacks keep pointers to these elements.
    // Growing or replacing the vector before resolveDeferred would leave them dangling. An entry
    // that cannot be read leaves its slot in its default state, so positions still match the JSON
    // list.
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
        auto dot = method.find('.');
        if (dot == std::string::npos) {
            ctx.error("method '" + method + "' must be written Type.Method");
            continue;
        }
        // Splits at the first dot: "Door.Open" gives type "Door" and method "Open". The type also
        // decides which component of the target object is bound.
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
            // The argument must fit the kind the method declares. A mismatch is reported and b.arg
            // keeps its default, but the call stays in the list.
            switch (mi->arg) {
                case MethodInfo::Arg::Bool:
                    if (a.is_boolean()) b.arg = a.get<bool>();
                    else ctx.error("argument of " + method + " must be true or false");
                    break;
                case MethodInfo::Arg::Int:
                    if (a.is_number_integer()) b.arg = a.get<int32_t>();
                    else ctx.error("argument of " + method + " must be an integer");
                    break;
                case MethodInfo::Arg::Float:
                    if (a.is_number()) b.arg = a.get<float>();
                    else ctx.error("argument of " + method + " must be a number");
                    break;
                case MethodInfo::Arg::String:
                    if (a.is_string()) b.arg = a.get<std::string>();
                    else ctx.error("argument of " + method + " must be a string");
                    break;
                case MethodInfo::Arg::None: ctx.error(method + " takes no argument"); break;
            }
        }
        CallList::Bound* target = &b;
        std::string ref = c["target"].get<std::string>();
        // The names are captured by value because they are gone when this runs; ctx by reference,
        // because the same context runs it from resolveDeferred. The first component whose type
        // name matches exactly is bound.
        ctx.deferRef(ref, [target, typeName, ref, &ctx](SceneObject& o) {
            for (auto& comp : o.components())
                if (typeName == comp->typeName()) {
                    target->target = Ref<Component>(comp.get());
                    return;
                }
            ctx.error("object '" + ref + "' has no " + typeName);
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Objects

namespace {

// The keys known on an object node, checked by both buildNode and buildTemplateInstance. A new
// node field has to be added here, or each file that uses it reports an unknown field.
const std::vector<std::string> kNodeKeys = {"name", "id", "layer", "active", "position", "rotation",
                                            "scale", "components", "children", "template"};

void registerInScope(LoadContext& ctx, SceneObject& o, const Json& node) {
    // Added before the id is looked at, so an object with a bad or repeated id can still be found
    // by name.
    ctx.scope().all.push_back(&o);
    if (node.contains("id")) {
        if (!node["id"].is_string()) {
            auto g = ctx.push("id");
            ctx.error("an id is a string");
            return;
        }
        std::string id = node["id"].get<std::string>();
        // emplace does not overwrite, so the first object keeps the id and references to it go on
        // meaning that one.
        if (!ctx.scope().ids.emplace(id, &o).second) {
            auto g = ctx.push("id");
            ctx.error("id '" + id + "' is used twice");
        }
    }
}

// Sets only what the node mentions. On a template instance it runs after the template's own values
// are in place, so it overrides just those given and the others remain.
void applyPlacement(SceneObject& o, const Json& node, LoadContext& ctx) {
    if (node.contains("layer")) {
        auto g = ctx.push("layer");
        int32_t l = o.layer();
        readField(l, node["layer"], ctx);
        if (l < 0 || l > 31) ctx.error("layer must be 0 to 31");
        else o.setLayer(l);
    }
    if (node.contains("active")) {
        auto g = ctx.push("active");
        bool a = true;
        readField(a, node["active"], ctx);
        o.setActive(a);
    }
    if (node.contains("position")) {
        auto g = ctx.push("position");
        // Starts from the current value, so if the read fails and leaves p alone, the same
        // position is set again. Rotation and scale below work the same way.
        Vector3 p = o.transform().localPosition();
        readField(p, node["position"], ctx);
        o.transform().setLocalPosition(p);
    }
    if (node.contains("rotation")) {
        auto g = ctx.push("rotation");
        Quaternion q = o.transform().localRotation();
        readField(q, node["rotation"], ctx);
        o.transform().setLocalRotation(q);
    }
    if (node.contains("scale")) {
        auto g = ctx.push("scale");
        Vector3 s = o.transform().localScale();
        readField(s, node["scale"], ctx);
        o.transform().setLocalScale(s);
    }
}

SceneObject* buildNode(const Json& node, Scene& scene, Transform* parent, LoadContext& ctx);

// The templates being built on this thread, outermost first: a template that holds an instance of
// itself (directly or through others) would otherwise recurse until the stack runs out.
std::vector<std::string>& templatesInProgress() {
    // One list per thread, so two threads building the same template at once do not look like a
    // template inside itself.
    thread_local std::vector<std::string> paths;
    return paths;
}
// Marks a template as being built for as long as this object lives, also when an exception leaves
// the block. It cannot be copied, since a copy would pop a second entry.
struct TemplateInProgress {
    explicit TemplateInProgress(const std::string& path) { templatesInProgress().push_back(path); }
    ~TemplateInProgress() { templatesInProgress().pop_back(); }
    TemplateInProgress(const TemplateInProgress&) = delete;
    TemplateInProgress& operator=(const TemplateInProgress&) = delete;
};
// If A holds B and B holds A, the list is [A, B] when the inner A is reached, so it is found and
// refused before it is built.
bool templateInProgress(const std::string& path) {
    auto& p = templatesInProgress();
    return std::find(p.begin(), p.end(), path) != p.end();
}

// Builds a template's objects in place of a node, then applies the node's name, id and placement
// to the top one. Returns null if the template cannot be used; the caller goes on with the rest of
// its file.
SceneObject* buildTemplateInstance(const Json& node, Scene& scene, Transform* parent, LoadContext& ctx) {
    std::string path;
    {
        auto g = ctx.push("template");
        if (!node["template"].is_string()) {
            ctx.error("a template instance names a template file");
            return nullptr;
        }
        path = node["template"].get<std::string>();
    }
    if (templateInProgress(path)) {
        auto g = ctx.push("template");
        ctx.error("template '" + path + "' contains itself");
        return nullptr;
    }
    bool fresh = false;
    Template t = loadTemplateOnce(path, fresh);
    if (!t) {
        auto g = ctx.push("template");
        if (fresh) ctx.error("missing or unreadable template '" + path + "'");
        return nullptr;
    }
    // A scope of its own lets several copies use the same ids without clashing, while the shared
    // error list still brings the template's mistakes to whoever started the load.
    LoadContext sub(path, ctx.errors());
    SceneObject* root = nullptr;
    {
        TemplateInProgress building(path);
        root = buildNode(t.doc->root, scene, parent, sub);
    }
    // Done before the instance's name is applied below, so paths inside the template that begin
    // with its top object's name still resolve in a renamed copy.
    sub.resolveDeferred();
    if (!root) return nullptr;
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string& k = it.key();
        if (k == "components" || k == "children") {
            auto g = ctx.push(k);
            ctx.error("a template instance cannot add " + k + "; edit the template instead");
        } else if (std::find(kNodeKeys.begin(), kNodeKeys.end(), k) == kNodeKeys.end()) {
            auto g = ctx.push(k);
            ctx.error("unknown field '" + k + "' of an object");
        }
    }
    if (node.contains("name")) {
        auto g = ctx.push("name");
        readField(root->name, node["name"], ctx);
    }
    applyPlacement(*root, node, ctx);
    // The outer file can refer to the instance and, by path, into it.
    registerInScope(ctx, *root, node);
    // Inner objects join the outer scope by name but not by id. With two crates, each holding a
    // "Lid", the plain name "Lid" is ambiguous in the outer file. The top object is skipped
    // because registerInScope has just added it.
    for (SceneObject* o : sub.scope().all)
        if (o != root) ctx.scope().all.push_back(o);
    return root;
}

// Builds one object with its components and children and returns it still dormant. Mistakes go to
// ctx and cost only the part they are in; null comes back when the node is no object or its
// template fails.
SceneObject* buildNode(const Json& node, Scene& scene, Transform* parent, LoadContext& ctx) {
    if (!node.is_object()) {
        ctx.error(std::string("expected an object, got ") + jsonKindName(node));
        return nullptr;
    }
    if (node.contains("template")) {
        SceneObject* o = buildTemplateInstance(node, scene, parent, ctx);
        if (o && !parent) ctx.scope().roots.push_back(o);
        return o;
    }
    std::string name = "Object";
    if (node.contains("name")) {
        auto g = ctx.push("name");
        readField(name, node["name"], ctx);
    }
    // A template's top object is a root of its file wherever the copy goes, so the template's own
    // paths ("Crate/Lid") resolve the same under a parent as at the top of a scene.
    const bool fileRoot = !parent || ctx.scope().all.empty();
    SceneObject& o = SceneObject::createDormant(scene, name, parent);
    if (fileRoot) ctx.scope().roots.push_back(&o);
    registerInScope(ctx, o, node);
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (std::find(kNodeKeys.begin(), kNodeKeys.end(), it.key()) == kNodeKeys.end()) {
            auto g = ctx.push(it.key());
            ctx.error("unknown field '" + it.key() + "' of an object");
        }
    }
    applyPlacement(o, node, ctx);
    if (node.contains("components")) {
        auto g = ctx.push("components");
        const Json& comps = node["components"];
        if (!comps.is_array()) {
            ctx.error("components are a list");
        } else {
            for (size_t i = 0; i < comps.size(); ++i) {
                auto gi = ctx.push(i);
                const Json& c = comps[i];
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                    ctx.error("a component is an object with a \"type\"");
                    continue;
                }
                std::string type = c["type"].get<std::string>();
                const TypeInfo* info = TypeRegistry::instance().find(type);
                // Types without createComponent may be registered too; they cannot stand in a
                // component list, so they count as unknown here.
                if (!info || !info->createComponent) {
                    auto gt = ctx.push("type");
                    ctx.error("unknown component type '" + type + "'");
                    continue;
                }
                // A component's constructor or a field reader may throw; that loses this
                // component, not the rest of the file.
                std::unique_ptr<Component> comp;
                try {
                    comp = info->createComponent();
                    if (c.contains("enabled")) {
                        auto ge = ctx.push("enabled");
                        bool en = true;
                        readField(en, c["enabled"], ctx);
                        comp->setEnabled(en);
                    }
                    // "type" and "enabled" belong to the list entry, not to the component's
                    // reflected fields, and would be reported as unknown if they were not skipped.
                    readRecord(comp.get(), *info, c, ctx, {"type", "enabled"});
                } catch (const std::exception& ex) {
                    ctx.error("reading a " + type + " threw: " + ex.what());
                    continue;
                }
                // Attached only after all its fields are read, so the object never receives a
                // half-filled component. Moving the pointer leaves the component at the same
                // address, which deferred references rely on.
                o.addComponent(std::move(comp));
            }
        }
    }
    if (node.contains("children")) {
        auto g = ctx.push("children");
        const Json& kids = node["children"];
        if (!kids.is_array()) {
            ctx.error("children are a list");
        } else {
            for (size_t i = 0; i < kids.size(); ++i) {
                auto gi = ctx.push(i);
                // The same context is passed down, so the whole file shares one scope. The result
                // is not needed: a child that fails has reported why, and its siblings are still
                // built.
                buildNode(kids[i], scene, &o.transform(), ctx);
            }
        }
    }
    return &o;
}

// Carries the parsed file from parse to build, with its path so that errors found while building
// can name it.
struct JsonScene : ParsedScene {
    std::string path;
    Json doc;
};

}  // namespace

namespace {
// A template that failed to load stays failed until the cache is cleared: reading it again would
// give the same error once for every copy a level makes. `fresh` says whether this call found out.
Template loadTemplateOnce(const std::string& assetPath, bool& fresh) {
    fresh = false;
    {
        auto& c = caches();
        std::lock_guard lock(c.mutex);
        // A failed template is found here too: it comes back with its path and a null document,
        // and `fresh` stays false, so callers add no second error.
        if (auto it = c.templates.find(assetPath); it != c.templates.end()) return {assetPath, it->second};
    }
    auto doc = std::make_shared<TemplateDoc>();
    LoadError err;
    bool ok = readJsonAsset(assetPath, doc->root, err);
    if (ok && !doc->root.is_object()) {
        err = {assetPath, "$", "a template is one object"};
        ok = false;
    }
    if (!ok) {
        // The null pointer is what gets cached below and marks the failure. The report comes
        // before the lock, because report takes the same mutex.
        doc.reset();
        fresh = true;
        report({err});
    }
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    c.templates[assetPath] = doc;
    return {assetPath, doc};
}
}  // namespace

Template loadTemplate(const std::string& assetPath) {
    bool fresh = false;
    return loadTemplateOnce(assetPath, fresh);
}

namespace {
// Builds a copy of the template, dormant, with its references resolved and its errors reported.
SceneObject* buildCopy(const Template& t, Scene& scene, Transform* parent) {
    // The copy starts an error list of its own, and templates nested in it add to the same list,
    // so one report covers them all.
    std::vector<LoadError> errors;
    LoadContext ctx(t.path, errors);
    SceneObject* root = nullptr;
    {
        TemplateInProgress building(t.path);
        root = buildNode(t.doc->root, scene, parent, ctx);
    }
    ctx.resolveDeferred();
    report(errors);
    return root;
}
}  // namespace

SceneObject* instantiate(const Template& t, Transform* parent) {
    if (!t) {
        // A template that failed to load has said why already; one line per caller's path is enough.
        static std::mutex m;
        // Kept for the life of the process and not reset by clearCache, so a path is mentioned
        // once however often it is tried.
        static std::set<std::string> told;
        std::lock_guard lock(m);
        if (told.insert(t.path).second)
            Log::error("instantiate: empty template" + (t.path.empty() ? std::string() : " '" + t.path + "'"));
        return nullptr;
    }
    Engine& e = Engine::current();
    // Under a parent the copy joins the parent's scene, which need not be the active one.
    Scene& scene = parent ? *parent->object().scene() : e.activeScene();
    SceneObject* root = buildCopy(t, scene, parent);
    // Comes last on purpose: the objects are awakened only when the whole copy exists and its
    // references are resolved.
    if (root) e.awaken({root});
    return root;
}

SceneObject* instantiate(const Template& t, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    // The other overload returns null for an empty template and logs it once per path, so the
    // message is kept in one place.
    if (!t) return instantiate(t, parent);
    Engine& e = Engine::current();
    Scene& scene = parent ? *parent->object().scene() : e.activeScene();
    SceneObject* root = buildCopy(t, scene, parent);
    if (!root) return nullptr;
    // Set after building, so it replaces the position and rotation the template gives its top
    // object, and before awaken, so the object already stands in its place when it wakes.
    root->transform().setPositionAndRotation(position, rotation);
    e.awaken({root});
    return root;
}

// Reads the file and checks only its outer shape, without touching any scene. On failure it
// returns null and puts the text in `error` instead of reporting it.
std::shared_ptr<ParsedScene> JsonSceneSource::parse(const std::string& path, std::string& error) {
    auto s = std::make_shared<JsonScene>();
    s->path = path;
    LoadError err;
    if (!readJsonAsset(path, s->doc, err)) {
        error = err.text();
        return nullptr;
    }
    if (!s->doc.is_object() || !s->doc.contains("objects") || !s->doc["objects"].is_array()) {
        error = path + ": a scene file is {\"objects\": [...]}";
        return nullptr;
    }
    return s;
}

void JsonSceneSource::build(const ParsedScene& parsed, Scene& scene) {
    // Unchecked cast: `parsed` must have come from JsonSceneSource::parse, which also guarantees
    // that "objects" exists and is a list.
    const auto& s = static_cast<const JsonScene&>(parsed);
    std::vector<LoadError> errors;
    LoadContext ctx(s.path, errors);
    for (auto it = s.doc.begin(); it != s.doc.end(); ++it) {
        if (it.key() != "objects") {
            auto g = ctx.push(it.key());
            ctx.error("unknown field '" + it.key() + "' of a scene");
        }
    }
    auto g = ctx.push("objects");
    const Json& objs = s.doc["objects"];
    for (size_t i = 0; i < objs.size(); ++i) {
        auto gi = ctx.push(i);
        // No parent is given, so each entry becomes a root of the scene. One that fails is
        // reported and the next is still built.
        buildNode(objs[i], scene, nullptr, ctx);
    }
    // Only after all entries are built, so an object can refer to one further down the list or
    // under another root. The objects are not awakened here.
    ctx.resolveDeferred();
    report(errors);
}

}  // namespace rut
