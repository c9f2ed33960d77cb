/*
 * Finds asset files under the assets root or a mounted folder, reads them, and turns their JSON
 * into typed records kept in a shared cache. An asset path passes through Assets::resolve and
 * Assets::readText, then the parser, then readRecord, which lets the type's own field readers fill
 * the object. References between objects are set aside meanwhile and bound by resolveDeferred once
 * everything has been read. Errors collect in a list per asset and go to report, which remembers
 * and logs them, or only notes the failure while the thread is preloading. The cache, the mounts
 * and the read log each have their own mutex.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/JsonText.h"
#include "platform/data/LoaderInternal.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"

namespace rut {

using namespace loader;

namespace {

// The environment is looked at once, on first use; without RUT_ASSETS_DIR the root is "assets" in
// the working directory. The reference is writable so that setRoot can replace it. No lock covers
// it, so the root has to be set before other threads read assets.
std::filesystem::path& assetRoot() {
    static std::filesystem::path root = [] {
        if (const char* env = std::getenv("RUT_ASSETS_DIR")) return std::filesystem::path(env);
        return std::filesystem::path("assets");
    }();
    return root;
}

// Keys are kept in normalized "/" form, because resolve compares them as text with a path it has
// normalized the same way.
struct Mounts {
    std::mutex mutex;
    std::map<std::string, std::filesystem::path> dirs;  // prefix -> folder
};
Mounts& mounts() {
    static Mounts m;
    return m;
}

}  // namespace

namespace loader {

Caches& caches() {
    static Caches c;
    return c;
}

// One per thread, so a preload on a worker silences only that worker's reports while other threads
// go on logging theirs.
QuietReads& quiet() {
    thread_local QuietReads q;
    return q;
}

// On a quiet thread nothing is stored or logged. The failed flag is then the only trace, and
// preloadAssetRecord reads it to learn that an asset loaded along the way had errors.
void report(const std::vector<LoadError>& errors) {
    if (quiet().active) {
        quiet().failed = quiet().failed || !errors.empty();
        return;
    }
    auto& c = caches();
    std::vector<std::string> lines;
    {
        std::lock_guard lock(c.mutex);
        for (auto& e : errors) {
            c.recent.push_back(e);
            std::string text = e.text();
            // Each text is logged only the first time it is seen, though `recent` gets every
            // occurrence. Clearing the set, here or in clearCache, lets an old message be logged
            // again.
            if (c.logged.insert(text).second) lines.push_back(std::move(text));
        }
        // Trimmed after the whole batch is in: one error on top of 1000 makes 1001, the oldest 500
        // go and 501 stay.
        if (c.recent.size() > 1000) c.recent.erase(c.recent.begin(), c.recent.begin() + 500);
        if (c.logged.size() > 10000) c.logged.clear();
    }
    // Logged outside the lock: a log listener may well ask for the recent errors.
    for (auto& line : lines) Log::error(line);
}

// A data file's JSON, or the error naming the file, where in it reading stopped and why.
bool parseJsonAsset(const std::string& assetPath, const std::string& text, Json& out, LoadError& err) {
    err = {assetPath, "$", ""};
    JsonTextError je;
    if (parseJsonText(text, out, je)) return true;
    err.jsonPath = je.jsonPath;
    // loadAssetRecord recognises a syntax error by this text starting with "malformed", so the
    // wording must change in both places together.
    err.reason = "malformed JSON: " + je.reason;
    return false;
}

bool readJsonAsset(const std::string& assetPath, Json& out, LoadError& err) {
    err = {assetPath, "$", ""};
    std::string text;
    if (!Assets::readText(assetPath, text, err.reason)) return false;
    return parseJsonAsset(assetPath, text, out, err);
}

}  // namespace loader

// ---------------------------------------------------------------------------------------------
// Assets

void Assets::setRoot(const std::filesystem::path& root) {
    assetRoot() = root;
    // Cached records are keyed by asset path, not by file, so without this the old root's contents
    // would be served for the same paths.
    clearCache();
}
const std::filesystem::path& Assets::root() { return assetRoot(); }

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
    // Normalizing folds inner ".." parts away, so on a relative path any that remain stand at the
    // front and checking the first part is enough. "ui/../a.json" becomes "a.json" and passes;
    // "ui/../../a.json" becomes "../a.json" and is refused.
    std::filesystem::path norm = rel.lexically_normal();
    if (!norm.empty() && *norm.begin() == "..") {
        why = "asset path '" + assetPath + "' leaves the assets folder";
        return {};
    }
    {
        auto& m = mounts();
        std::lock_guard lock(m.mutex);
        const std::string g = norm.generic_string();
        // The character after the prefix must be "/": with "packs/a" mounted, "packs/a/car.json"
        // reads "car.json" in its folder, while "packs/ab/car.json" goes to the assets root, as
        // does "packs/a" itself. The map is sorted, so where one mounted prefix lies inside
        // another, the shorter one wins.
        for (auto& [prefix, dir] : m.dirs)
            if (g.size() > prefix.size() && g.compare(0, prefix.size(), prefix) == 0 &&
                g[prefix.size()] == '/')
                return dir / g.substr(prefix.size() + 1);
    }
    return assetRoot() / norm;
}

// Mounting a prefix again replaces its folder. Neither this nor unmount touches the cache, so
// records already read under the prefix stay until clearCache.
void Assets::mount(const std::string& prefix, const std::filesystem::path& dir) {
    auto& m = mounts();
    std::lock_guard lock(m.mutex);
    m.dirs[std::filesystem::path(prefix).lexically_normal().generic_string()] = dir;
}

void Assets::unmount(const std::string& prefix) {
    auto& m = mounts();
    std::lock_guard lock(m.mutex);
    m.dirs.erase(std::filesystem::path(prefix).lexically_normal().generic_string());
}

std::vector<std::string> Assets::list(const std::string& folder, const std::string& extension) {
    std::vector<std::string> out;
    std::string why;
    const std::filesystem::path dir = resolve(folder, why);
    if (dir.empty()) return out;
    // A folder given as "scenes/" keeps its slash when normalized; it is stripped so that results
    // read "scenes/a.json", without a doubled slash.
    std::string base = std::filesystem::path(folder).lexically_normal().generic_string();
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Kept apart from `ec`, which ends the walk: trouble with one file's status only skips
        // that file, while a failed step through the folders ends the list with what was found so
        // far.
        std::error_code fileEc;
        // extension() starts at the last dot and includes it, so callers pass ".json"; something
        // like ".scene.json" would never match.
        if (!it->is_regular_file(fileEc) || it->path().extension() != extension) continue;
        out.push_back(base + "/" + std::filesystem::relative(it->path(), dir, fileEc).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool Assets::exists(const std::string& assetPath) {
    std::string why;
    auto p = resolve(assetPath, why);
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

namespace {
// The list belongs to the caller and must live until recordReads is called with another pointer or
// null. Appending happens under the same mutex, so once that call returns no reader touches the
// old list.
struct ReadLog {
    std::mutex mutex;
    std::vector<std::string>* into = nullptr;
};
ReadLog& readLog() {
    static ReadLog log;
    return log;
}
}  // namespace

void Assets::recordReads(std::vector<std::string>* into) {
    std::lock_guard lock(readLog().mutex);
    readLog().into = into;
}

bool Assets::readText(const std::string& assetPath, std::string& out, std::string& why) {
    auto p = resolve(assetPath, why);
    if (p.empty()) return false;
    {
        ReadLog& log = readLog();
        std::lock_guard lock(log.mutex);
        // Noted before the file is opened, so a missing file is recorded too; a path that resolve
        // refused is not.
        if (log.into) log.into->push_back(assetPath);
    }
    // A folder or a device opens like a file, and a folder's end can read as the largest size there is.
    std::error_code ec;
    if (const auto st = std::filesystem::status(p, ec);
        std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
        why = "'" + p.string() + "' is not a file";
        return false;
    }
    // Opened at the end so that tellg gives the size.
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    if (!in) {
        why = "cannot read '" + p.string() + "'";
        return false;
    }
    // Read in one go where the size is known (a 400 KB clip was copied twice through a string stream).
    if (const std::streamoff size = in.tellg(); size >= 0 && in.seekg(0)) {
        out.resize(static_cast<size_t>(size));
        // The peek proves that the file ended where its size said. If it grew or shrank in
        // between, the code below reads it again from the start.
        if (in.read(out.data(), size) && in.peek() == std::ifstream::traits_type::eof()) return true;
        // A short read leaves the stream in a failed state, in which seekg would do nothing.
        in.clear();
        in.seekg(0);
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// The recent errors are kept, but the set of logged texts is emptied, so a file that is still
// wrong is logged again when it is next loaded.
void Assets::clearCache() {
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    c.templates.clear();
    c.records.clear();
    c.curves.clear();
    c.logged.clear();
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
    // Until here a failure leaves `out` as it was; a non-string entry further down leaves the
    // paths read before it.
    out.clear();
    for (auto& s : j["scenes"]) {
        if (!s.is_string()) {
            why = assetPath + ": scene entries must be paths";
            return false;
        }
        std::string path = s.get<std::string>();
        // The scene is named after its file: "scenes/Garage.json" is listed as "Garage".
        out.push_back({std::filesystem::path(path).stem().string(), path});
    }
    return true;
}

std::vector<LoadError> recentLoadErrors() {
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    return c.recent;
}

void clearRecentLoadErrors() {
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    // The logged texts stay, so an error that was already logged is stored again when it recurs
    // but not logged again.
    c.recent.clear();
}

// ---------------------------------------------------------------------------------------------
// Context and records

std::string LoadContext::where() const {
    std::string s = "$";
    for (auto& p : path_) s += p;
    return s;
}

// Tries an id first, then a path if there is a "/", then a plain name. For "Car/Wheel/Hub", each
// root named "Car" is asked for "Wheel/Hub" until one has it; a path that fails is not tried as a
// name. A name shared by several objects is an error rather than a pick of the first.
SceneObject* LoadContext::findInScope(const std::string& ref, std::string& why) const {
    if (auto it = scope_.ids.find(ref); it != scope_.ids.end()) return it->second;
    if (ref.find('/') != std::string::npos) {
        std::string head = ref.substr(0, ref.find('/'));
        std::string rest = ref.substr(ref.find('/') + 1);
        for (SceneObject* r : scope_.roots) {
            if (r->name != head) continue;
            if (Transform* t = r->transform().find(rest)) return &t->object();
        }
        why = "no object at path '" + ref + "'";
        return nullptr;
    }
    SceneObject* found = nullptr;
    int count = 0;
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

void LoadContext::resolveDeferred() {
    // Moved out before the loop because apply may defer more references: those land in the emptied
    // member instead of the list being walked, and wait for another call.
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
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "true/false";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

// Goes by the keys present in the JSON, so a field the file leaves out keeps the value the object
// was made with. An unknown key is an error, but the remaining keys are still read.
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
    static TypeRegistry r;
    return r;
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [n, _] : types_) out.push_back(n);
    return out;
}

namespace {
// Null means that the type has no direct reader or that it refused the text; callers then take the
// JSON route with a new object, so a half-filled one is never used.
std::shared_ptr<void> readDirect(const TypeInfo& info, const std::function<std::shared_ptr<void>()>& make,
                                 std::string_view text) {
    if (!info.directRead) return nullptr;
    auto rec = make();
    return info.directRead(rec.get(), text) ? rec : nullptr;
}
}  // namespace

std::shared_ptr<void> loadAssetRecord(const std::string& path, const TypeInfo& info,
                                      const std::function<std::shared_ptr<void>()>& make, LoadContext& ctx) {
    // Records are untyped in the cache, so the key carries the type: a file read as two types must
    // never hand one type's record to a reader of the other.
    const std::string key = info.name + "\n" + path;
    {
        // Held only for the lookup, and again for the store: reading in between can call report,
        // which takes this same mutex.
        auto& c = caches();
        std::lock_guard lock(c.mutex);
        if (auto it = c.records.find(key); it != c.records.end()) return it->second;
    }
    Json j;
    LoadError err;
    std::string text;
    err = {path, "$", ""};
    if (Assets::readText(path, text, err.reason)) {
        if (auto rec = readDirect(info, make, text)) {
            auto& c = caches();
            std::lock_guard lock(c.mutex);
            c.records[key] = rec;
            return rec;
        }
    }
    // A reason already set means the file could not be read, so parsing is skipped; an empty one
    // means `text` is good to parse.
    if (!err.reason.empty() || !parseJsonAsset(path, text, j, err)) {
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
    // The asset gets its own path and error list, so its errors point into this file and not into
    // the one that refers to it.
    LoadContext sub(path, errors);
    // "type" is optional: a file without it is read as whatever type the caller asked for.
    if (j.is_object() && j.contains("type") && j["type"] != info.name) {
        auto g = sub.push("type");
        sub.error("asset holds a " + dumpJson(j["type"]) + ", expected " + info.name);
        report(errors);
        ctx.error("asset '" + path + "' is not a " + info.name);
        return nullptr;
    }
    auto rec = make();
    readRecord(rec.get(), info, j, sub, {"type"});
    // Has to come before report, since dangling references are added to `errors` here.
    sub.resolveDeferred();
    report(errors);
    // While preloading, a faulty record is not cached, so the later normal load reads it again and
    // reports its errors. In a normal load it is cached despite them, and later callers get the
    // same record.
    if (quiet().active && !errors.empty()) return rec;
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    c.records[key] = rec;
    return rec;
}

// Fills the cache ahead of use and says nothing on failure: whatever goes wrong, the record is
// left out, and loadAssetRecord repeats the work and reports the error.
void preloadAssetRecord(const std::string& path, const TypeInfo& info,
                        const std::function<std::shared_ptr<void>()>& make) {
    const std::string key = info.name + "\n" + path;
    {
        auto& c = caches();
        std::lock_guard lock(c.mutex);
        if (c.records.count(key)) return;
    }
    std::string text;
    std::string why;
    if (!Assets::readText(path, text, why)) return;
    if (auto rec = readDirect(info, make, text)) {
        auto& c = caches();
        std::lock_guard lock(c.mutex);
        c.records.emplace(key, rec);
        return;
    }
    Json j;
    LoadError err;
    if (!parseJsonAsset(path, text, j, err)) return;
    if (j.is_object() && j.contains("type") && j["type"] != info.name) return;
    QuietReads& q = quiet();
    // Saved and put back because the thread may already be quiet; an outer preload then keeps its
    // own failed flag.
    const QuietReads saved = q;
    q = {true, false};
    std::vector<LoadError> errors;
    LoadContext sub(path, errors);
    auto rec = make();
    readRecord(rec.get(), info, j, sub, {"type"});
    sub.resolveDeferred();
    // `errors` holds this record's own faults, q.failed those that nested loads passed to report.
    // It must be read before the next line, as `q` refers to the thread's live state.
    const bool clean = errors.empty() && !q.failed;
    q = saved;
    if (!clean) return;
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    c.records.emplace(key, rec);  // a read by the main thread meanwhile stands
}

// Keys that the type does not know are passed over in silence; readRecord reports them when the
// object is really read.
void preloadFields(const TypeInfo& info, const Json& j) {
    if (!j.is_object()) return;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (const FieldInfo* f = info.field(it.key()); f && f->preload) f->preload(it.value());
}

}  // namespace rut
