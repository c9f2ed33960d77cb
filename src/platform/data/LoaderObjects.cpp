// Building objects, templates and scenes from their JSON.
#include <algorithm>
#include <cmath>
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

// ---------------------------------------------------------------------------------------------
// Objects

namespace {

// The keys an object may have. Both plain objects and template instances are checked against this
// list, so a key that is read below but not listed here would be reported as unknown.
const std::vector<std::string> kNodeKeys = {"name",     "id",    "layer",      "active",   "position",
                                            "rotation", "scale", "components", "children", "template"};

// Adds the object to the list before looking at its id, so one with a bad id can still be found by
// name. With a duplicate id, emplace keeps the first object and the second is reported.
void registerInScope(LoadContext& ctx, SceneObject& o, const Json& node) {
    ctx.scope().all.push_back(&o);
    if (node.contains("id")) {
        if (!node["id"].is_string()) {
            auto g = ctx.push("id");
            ctx.error("an id is a string");
            return;
        }
        std::string id = node["id"].get<std::string>();
        if (!ctx.scope().ids.emplace(id, &o).second) {
            auto g = ctx.push("id");
            ctx.error("id '" + id + "' is used twice");
        }
    }
}

// Changes only what the JSON mentions. For a template instance this runs on an object the template
// has already placed, so keys that are left out keep the template's values.
void applyPlacement(SceneObject& o, const Json& node, LoadContext& ctx) {
    if (node.contains("layer")) {
        auto g = ctx.push("layer");
        // Starts from the current layer, so a value of the wrong kind gives one error from
        // readField and not a second one for the range.
        int32_t l = o.layer();
        readField(l, node["layer"], ctx);
        if (l < 0 || l > 31)
            ctx.error("layer must be 0 to 31");
        else
            o.setLayer(l);
    }
    if (node.contains("active")) {
        auto g = ctx.push("active");
        bool a = true;
        readField(a, node["active"], ctx);
        o.setActive(a);
    }
    if (node.contains("position")) {
        auto g = ctx.push("position");
        // Positions, rotations and scales are relative to the parent. Each starts from the current
        // value, so a failed read writes back what was there.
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

// Declared ahead because buildNode and buildTemplateInstance call each other. A null parent puts
// the object at the top of the scene, and a null result means that nothing could be built.
SceneObject* buildNode(const Json& node, Scene& scene, Transform* parent, LoadContext& ctx);

// The templates being built on this thread, outermost first: a template that holds an instance of
// itself (directly or through others) would otherwise recurse until the stack runs out.
std::vector<std::string>& templatesInProgress() {
    // One list for each thread, so a template being built on another thread is not mistaken for a
    // cycle and no lock is needed.
    thread_local std::vector<std::string> paths;
    return paths;
}
// Keeps the path on the list for as long as the guard lives, also when building throws. It cannot
// be copied, since each copy would remove an entry of its own.
struct TemplateInProgress {
    explicit TemplateInProgress(const std::string& path) { templatesInProgress().push_back(path); }
    ~TemplateInProgress() { templatesInProgress().pop_back(); }
    TemplateInProgress(const TemplateInProgress&) = delete;
    TemplateInProgress& operator=(const TemplateInProgress&) = delete;
};
bool templateInProgress(const std::string& path) {
    auto& p = templatesInProgress();
    return std::find(p.begin(), p.end(), path) != p.end();
}

// Builds the template's tree in a context of its own, then applies the instance's name and
// placement on top and makes the objects known to the outer file.
SceneObject* buildTemplateInstance(const Json& node, Scene& scene, Transform* parent, LoadContext& ctx) {
    std::string path;
    {
        // The block ends the guard, so "template" is off the JSON path before other fields of the
        // node report errors.
        auto g = ctx.push("template");
        if (!node["template"].is_string()) {
            ctx.error("a template instance names a template file");
            return nullptr;
        }
        path = node["template"].get<std::string>();
    }
    // If A holds B and B holds A, the list is [A, B] when A comes up again, and the inner instance
    // is refused. The same template used twice side by side is fine, as the first has left the
    // list by then.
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
    // The copy gets its own ids and references but shares the caller's error list. Two copies of
    // one template can therefore use the same ids without a clash.
    LoadContext sub(path, ctx.errors());
    SceneObject* root = nullptr;
    {
        TemplateInProgress building(path);
        root = buildNode(t.doc->root, scene, parent, sub);
    }
    // Must run while sub exists, because the deferred callbacks refer to it. It also comes before
    // the instance's name is applied, so paths inside the template still start from the template's
    // own names.
    sub.resolveDeferred();
    if (!root) return nullptr;
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string& k = it.key();
        // Both are known keys of an object, so without this test they would be ignored without a
        // word.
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
    // The root was added by registerInScope and is skipped here, or it would be listed twice and
    // its name would seem to belong to two objects. The template's ids are not passed on, as a
    // second copy would repeat them.
    for (SceneObject* o : sub.scope().all)
        if (o != root) ctx.scope().all.push_back(o);
    return root;
}

// Creates the object, registers it, places it, then adds its components and finally its children,
// depth first. Only a node that is not an object, or a template instance that cannot be built,
// gives null; other faults are reported and the rest of the node is still read.
SceneObject* buildNode(const Json& node, Scene& scene, Transform* parent, LoadContext& ctx) {
    if (!node.is_object()) {
        ctx.error(std::string("expected an object, got ") + jsonKindName(node));
        return nullptr;
    }
    if (node.contains("template")) {
        SceneObject* o = buildTemplateInstance(node, scene, parent, ctx);
        // Building the instance filled the roots of the template's own scope, so this file's list
        // gets the instance here.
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
    // The object stays dormant through the build; instantiate wakes the tree only once its
    // references are resolved.
    SceneObject& o = SceneObject::createDormant(scene, name, parent);
    // Whether this is a root was decided before registerInScope, which fills the list that the
    // test looks at.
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
                // A registered type has no createComponent if it is abstract or cannot be
                // constructed without arguments, so such a type cannot be placed in a file either.
                if (!info || !info->createComponent) {
                    auto gt = ctx.push("type");
                    ctx.error("unknown component type '" + type + "'");
                    continue;
                }
                // A component's constructor or a field reader may throw; that loses this
                // component, not the rest of the file.
                std::unique_ptr<Component> comp;
                // Guards opened inside the try block are undone while the exception unwinds, so
                // the error in the catch names the component's own path.
                try {
                    comp = info->createComponent();
                    if (c.contains("enabled")) {
                        auto ge = ctx.push("enabled");
                        bool en = true;
                        readField(en, c["enabled"], ctx);
                        comp->setEnabled(en);
                    }
                    // "type" and "enabled" are handled here and are not fields of the type, so
                    // readRecord is told to ignore them.
                    readRecord(comp.get(), *info, c, ctx, {"type", "enabled"});
                } catch (const std::exception& ex) {
                    ctx.error("reading a " + type + " threw: " + ex.what());
                    continue;
                }
                // Moving the pointer does not move the component, so addresses of its fields held
                // by deferred references remain valid.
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
                // The result is not needed: a child attaches through the parent passed in, and one
                // that cannot be built is reported while its siblings go on.
                buildNode(kids[i], scene, &o.transform(), ctx);
            }
        }
    }
    return &o;
}

// Carries the parsed text from parse to build, so that build does not read the scene file again.
struct JsonScene : ParsedScene {
    std::string path;
    Json doc;
};

// The data assets a scene's components name (clips, curves, catalogues), read into the cache on
// the loader's worker so the build on the main thread finds them there. Templates the scene uses
// are walked too; one that cannot be read is left for the build to report.
void preloadNode(const Json& node, std::vector<std::string>& templatesSeen) {
    // Wrong shapes are passed over in silence here and below; the build meets the same JSON and
    // reports them.
    if (!node.is_object()) return;
    if (auto t = node.find("template"); t != node.end()) {
        if (!t->is_string()) return;
        const std::string path = t->get<std::string>();
        // Stops at a template already walked, which saves repeated work and also ends cycles: with
        // A holding B and B holding A, the walk ends at the second A.
        if (std::find(templatesSeen.begin(), templatesSeen.end(), path) != templatesSeen.end()) return;
        templatesSeen.push_back(path);
        std::shared_ptr<const TemplateDoc> doc;
        {
            auto& c = caches();
            std::lock_guard lock(c.mutex);
            if (auto it = c.templates.find(path); it != c.templates.end()) doc = it->second;
        }
        if (!doc) {
            auto fresh = std::make_shared<TemplateDoc>();
            LoadError err;
            // The failure is not put in the cache, so the build still finds it as new and reports
            // it.
            if (!readJsonAsset(path, fresh->root, err) || !fresh->root.is_object()) return;
            auto& c = caches();
            std::lock_guard lock(c.mutex);
            // emplace keeps an entry that another thread stored while the file was being read.
            // That entry may be null, the mark of a failed template, hence the test before walking
            // on.
            doc = c.templates.emplace(path, fresh).first->second;
        }
        if (doc) preloadNode(doc->root, templatesSeen);
        // An instance may not add components or children, so there is nothing more to read ahead
        // in this node.
        return;
    }
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array()) {
        for (const Json& c : *comps) {
            if (!c.is_object()) continue;
            auto type = c.find("type");
            if (type == c.end() || !type->is_string()) continue;
            if (const TypeInfo* info = TypeRegistry::instance().find(type->get<std::string>()))
                preloadFields(*info, c);
        }
    }
    // Walks down the tree with the same list of seen templates, so it covers the whole scene and
    // not just this branch.
    if (auto kids = node.find("children"); kids != node.end() && kids->is_array())
        for (const Json& k : *kids) preloadNode(k, templatesSeen);
}

}  // namespace

namespace loader {
// Returns the cached entry, even a null one left by an earlier failure, with fresh false.
// Otherwise it reads the file outside the lock, logs a failure itself and stores the result either
// way.
Template loadTemplateOnce(const std::string& assetPath, bool& fresh) {
    fresh = false;
    {
        auto& c = caches();
        std::lock_guard lock(c.mutex);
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
        // A null document marks the failure. Stored below, it makes later calls return an empty
        // template without touching the file.
        doc.reset();
        fresh = true;
        report({err});
    }
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    c.templates[assetPath] = doc;
    return {assetPath, doc};
}
}  // namespace loader

Template loadTemplate(const std::string& assetPath) {
    bool fresh = false;
    // Callers from code have no JSON field to blame, so fresh is dropped; the failure itself was
    // already reported.
    return loadTemplateOnce(assetPath, fresh);
}

namespace {
// Builds a copy of the template, dormant, with its references resolved and its errors reported.
SceneObject* buildCopy(const Template& t, Scene& scene, Transform* parent) {
    std::vector<LoadError> errors;
    LoadContext ctx(t.path, errors);
    SceneObject* root = nullptr;
    {
        // Puts the outermost template on the list too, so an instance of it anywhere inside is
        // recognised as a cycle.
        TemplateInProgress building(t.path);
        root = buildNode(t.doc->root, scene, parent, ctx);
    }
    // Comes before the report because resolving can add errors, such as a referenced object
    // without the wanted component.
    ctx.resolveDeferred();
    report(errors);
    return root;
}
}  // namespace

SceneObject* instantiate(const Template& t, Transform* parent) {
    if (!t) {
        // A template that failed to load has said why already; one line per caller's path is enough.
        static std::mutex m;
        // insert tells whether the path is new, so code that instantiates the same failed template
        // every frame logs one line. The set is shared by all callers, hence the lock.
        static std::set<std::string> told;
        std::lock_guard lock(m);
        if (told.insert(t.path).second)
            Log::error("instantiate: empty template" +
                       (t.path.empty() ? std::string() : " '" + t.path + "'"));
        return nullptr;
    }
    Engine& e = Engine::current();
    // A copy under a parent belongs to the parent's scene, which need not be the active one.
    Scene& scene = parent ? *parent->object().scene() : e.activeScene();
    SceneObject* root = buildCopy(t, scene, parent);
    if (root) e.awaken({root});
    return root;
}

SceneObject* instantiate(const Template& t, const Vector3& position, const Quaternion& rotation,
                         Transform* parent) {
    // Leaves the empty template to the other overload, so both share the same message and the same
    // once-only rule.
    if (!t) return instantiate(t, parent);
    Engine& e = Engine::current();
    Scene& scene = parent ? *parent->object().scene() : e.activeScene();
    SceneObject* root = buildCopy(t, scene, parent);
    if (!root) return nullptr;
    // Set before waking, so components already find the object at its final place. It replaces the
    // position and rotation the template gave its top object; the scale is kept.
    root->transform().setPositionAndRotation(position, rotation);
    e.awaken({root});
    return root;
}

// Reads the scene file, checks its outline and loads the assets it names into the caches, without
// creating any object. On failure it returns null with the reason in error.
std::shared_ptr<ParsedScene> JsonSceneSource::parse(const std::string& path, std::string& error) {
    auto s = std::make_shared<JsonScene>();
    s->path = path;
    LoadError err;
    if (!readJsonAsset(path, s->doc, err)) {
        error = err.text();
        return nullptr;
    }
    // build relies on this check: it indexes "objects" on a const document, which is only allowed
    // if the key exists.
    if (!s->doc.is_object() || !s->doc.contains("objects") || !s->doc["objects"].is_array()) {
        error = path + ": a scene file is {\"objects\": [...]}";
        return nullptr;
    }
    // One list for the whole scene, so a template used by many objects is walked once.
    std::vector<std::string> templatesSeen;
    for (const Json& o : s->doc["objects"]) preloadNode(o, templatesSeen);
    return s;
}

void JsonSceneSource::build(const ParsedScene& parsed, Scene& scene) {
    // The cast is unchecked, so parsed must come from this class's parse.
    const auto& s = static_cast<const JsonScene&>(parsed);
    std::vector<LoadError> errors;
    LoadContext ctx(s.path, errors);
    for (auto it = s.doc.begin(); it != s.doc.end(); ++it) {
        if (it.key() != "objects") {
            auto g = ctx.push(it.key());
            ctx.error("unknown field '" + it.key() + "' of a scene");
        }
    }
    // Stays open to the end of the function, so each object's errors start with ".objects" and its
    // index.
    auto g = ctx.push("objects");
    const Json& objs = s.doc["objects"];
    for (size_t i = 0; i < objs.size(); ++i) {
        auto gi = ctx.push(i);
        buildNode(objs[i], scene, nullptr, ctx);
    }
    // Waits until all objects are built, so an object can refer to one that comes later in the
    // file. The report follows, with the errors of building and of resolving together.
    ctx.resolveDeferred();
    report(errors);
}

}  // namespace rut
