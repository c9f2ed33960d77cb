#pragma once
// Field reflection: each component or record type lists its fields once; the loader fills them from
// JSON by kind and reports what does not fit, naming the file and the JSON path.
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Color.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/data/CallList.h"
#include "platform/data/Sprite.h"
#include "platform/data/Template.h"
#include "platform/scene/Component.h"
#include "platform/scene/LayerMask.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace rut {

using Json = nlohmann::json;

struct LoadError {
    std::string file;
    std::string jsonPath;
    std::string reason;
    std::string text() const { return file + ": " + jsonPath + ": " + reason; }
};

class LoadContext;

struct FieldInfo {
    std::string name;
    std::function<void(void* obj, const Json& j, LoadContext& ctx)> read;
    // Reads the data assets the field's JSON names into the cache, off the main thread (null for
    // kinds that name none). Quiet: what fails is left for the main thread to read and report.
    void (*preload)(const Json& j) = nullptr;
    // Reading the field touches nothing but the value itself (no templates, no objects).
    bool pure = true;
};

struct TypeInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    bool pure = true;  // every field is
    std::vector<MethodInfo> methods;
    std::function<std::unique_ptr<Component>()> createComponent;  // components only
    // Reads a record asset's whole text straight into a fresh record, for large files of numbers;
    // false on anything it does not expect, and the general reader reads it (and says what is wrong).
    bool (*directRead)(void* obj, std::string_view text) = nullptr;

    // A linear search in which the first match wins, so a field taken over by base() hides one of
    // the same name listed after it. The pointer is good while the vector is not changed.
    const FieldInfo* field(const std::string& n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const MethodInfo* method(const std::string& n) const {
        for (auto& m : methods)
            if (m.name == n) return &m;
        return nullptr;
    }
};

// Where the loader is: file, JSON path, the objects of the file for references, the errors.
class LoadContext {
public:
    struct Scope {
        std::map<std::string, SceneObject*> ids;
        std::vector<SceneObject*> roots;
        std::vector<SceneObject*> all;
    };

    LoadContext(std::string file, std::vector<LoadError>& errors)
        : file_(std::move(file)), errors_(&errors) {}

    const std::string& file() const { return file_; }
    std::string where() const;
    void error(const std::string& reason) { errors_->push_back({file_, where(), reason}); }
    // For a path noted earlier, when the current one has moved on, as it has once a reference's
    // guards are gone.
    void errorAt(const std::string& jsonPath, const std::string& reason) {
        errors_->push_back({file_, jsonPath, reason});
    }
    std::vector<LoadError>& errors() { return *errors_; }

    // Takes the last step off the path when it goes out of scope. It pops whatever is at the back,
    // so guards must end in the reverse order of their pushes, and a copy would pop a second time.
    struct PathGuard {
        LoadContext* ctx;
        ~PathGuard() { ctx->path_.pop_back(); }
    };
    // Keep the guard in a named local while the nested value is read; a temporary would pop the
    // step at once. Pushing "items" and then 2 leaves the steps ".items" and "[2]".
    [[nodiscard]] PathGuard push(const std::string& key) {
        path_.push_back("." + key);
        return {this};
    }
    [[nodiscard]] PathGuard push(size_t index) {
        path_.push_back("[" + std::to_string(index) + "]");
        return {this};
    }

    Scope& scope() { return scope_; }
    // References resolve once every object of the file exists.
    void deferRef(const std::string& ref, std::function<void(SceneObject&)> apply) {
        // The path is stored as text now because the guards will have popped its steps by the time
        // the reference resolves.
        deferred_.push_back({ref, where(), std::move(apply)});
    }
    void resolveDeferred();
    SceneObject* findInScope(const std::string& ref, std::string& why) const;

private:
    struct Deferred {
        std::string ref;
        std::string at;
        std::function<void(SceneObject&)> apply;
    };
    std::string file_;
    std::vector<LoadError>* errors_;
    std::vector<std::string> path_;
    Scope scope_;
    std::vector<Deferred> deferred_;
};

const char* jsonKindName(const Json& j);

// Reflection entry points of a type: T::reflect fills them once.
template <class T>
concept Reflected = requires(TypeBuilder<T>& b) {
    T::reflect(b);
};

template <class T>
const TypeInfo& typeInfoOf();

// Reads a record's fields from a JSON object, strictly.
void readRecord(void* obj, const TypeInfo& info, const Json& j, LoadContext& ctx,
                const std::vector<std::string>& ignoredKeys = {});

// ---------------------------------------------------------------------------------------------
// Field kinds

template <class M, class Enable = void>
struct FieldTraits;  // no kind for this member type: a compile error names it

template <class M>
void readField(M& m, const Json& j, LoadContext& ctx) {
    FieldTraits<M>::read(m, j, ctx);
}

template <>
struct FieldTraits<bool> {
    static void read(bool& m, const Json& j, LoadContext& ctx) {
        if (j.is_boolean())
            m = j.get<bool>();
        else
            ctx.error(std::string("expected true or false, got ") + jsonKindName(j));
    }
};
template <>
struct FieldTraits<int32_t> {
    static void read(int32_t& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<uint32_t> {
    static void read(uint32_t& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<float> {
    static void read(float& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<double> {
    static void read(double& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<std::string> {
    static void read(std::string& m, const Json& j, LoadContext& ctx) {
        if (j.is_string())
            m = j.get<std::string>();
        else
            ctx.error(std::string("expected a string, got ") + jsonKindName(j));
    }
};
template <>
struct FieldTraits<Vector2> {
    static void read(Vector2& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<Vector3> {
    static void read(Vector3& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<Quaternion> {  // Euler angles in degrees, [x, y, z]
    static void read(Quaternion& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<Color> {  // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa"
    static void read(Color& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<LayerMask> {  // a list of layer numbers, or the raw bits as a number
    static void read(LayerMask& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<AnimationCurve> {  // [[time, value, in, out], ...], {"keys": ..., wraps}, or a file
    static void read(AnimationCurve& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<Sprite> {  // a file under the assets folder, or {"name": ..., "color": ...}
    static void read(Sprite& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<Template> {  // a template file under the assets folder
    static void read(Template& m, const Json& j, LoadContext& ctx);
};
template <>
struct FieldTraits<CallList> {  // [{"target": obj, "method": "Type.Method", "arg": value}, ...]
    static void read(CallList& m, const Json& j, LoadContext& ctx);
};

// Enums name their values: provide `std::span<const std::pair<E, const char*>> enumNames(E)`.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(E& m, const Json& j, LoadContext& ctx) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            std::string known;
            // E{} serves only to choose the enumNames overload. The match is exact, upper and
            // lower case included, and the names passed over are gathered for the error text.
            for (auto& [v, n] : enumNames(E{})) {
                if (s == n) {
                    m = v;
                    return;
                }
                known += (known.empty() ? "" : ", ") + std::string(n);
            }
            ctx.error("unknown value '" + s + "' (one of: " + known + ")");
        } else if (j.is_number_integer()) {
            m = static_cast<E>(j.get<int>());
        } else {
            ctx.error(std::string("expected a name, got ") + jsonKindName(j));
        }
    }
};

template <class M>
struct FieldTraits<std::vector<M>> {
    static void read(std::vector<M>& m, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.error(std::string("expected a list, got ") + jsonKindName(j));
            return;
        }
        // Sized first: deferred references keep the addresses of the elements.
        m.clear();
        // After clear() the elements are all new, so an entry that its reader refuses keeps the
        // default and not a value from an earlier read. Resizing again before the references
        // resolve would leave their targets dangling.
        m.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            auto g = ctx.push(i);
            readField(m[i], j[i], ctx);
        }
    }
};

template <class M, size_t N>
struct FieldTraits<std::array<M, N>> {
    static void read(std::array<M, N>& m, const Json& j, LoadContext& ctx) {
        // A list longer than N is refused whole, before an entry is written. A shorter one sets
        // the front and leaves the rest: with N = 3, two entries leave m[2] as it was.
        if (!j.is_array() || j.size() > N) {
            ctx.error("expected a list of at most " + std::to_string(N) + " entries");
            return;
        }
        for (size_t i = 0; i < j.size(); ++i) {
            auto g = ctx.push(i);
            readField(m[i], j[i], ctx);
        }
    }
};

// References to objects of the same file: an object's id, a path of names from a root of the
// file ("Canvas/MainPanel"), or a name that only one object of the file has.
template <class T>
struct FieldTraits<Ref<T>> {
    static void read(Ref<T>& m, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            m.reset();
            return;
        }
        if (!j.is_string()) {
            ctx.error(std::string("expected an object reference (a string), got ") + jsonKindName(j));
            return;
        }
        Ref<T>* target = &m;
        std::string ref = j.get<std::string>();
        // The lambda keeps the field's address and a reference to the context, so neither may move
        // or be destroyed before resolveDeferred(). Until then the field has its previous value.
        ctx.deferRef(ref, [target, &ctx, ref](SceneObject& o) {
            if constexpr (std::is_same_v<T, SceneObject>) {
                *target = Ref<T>(&o);
            } else if constexpr (std::is_same_v<T, Transform>) {
                *target = Ref<T>(&o.transform());
            } else {
                T* c = o.getComponent<T>();
                // The object was found but carries no T: the error is recorded and the field keeps
                // the value it had.
                if (!c) {
                    ctx.error("object '" + ref + "' has no component of the referenced type");
                    return;
                }
                *target = Ref<T>(c);
            }
        });
    }
};

// Data assets (catalogues, settings): a file holding one record, shared by every reader.
std::shared_ptr<void> loadAssetRecord(const std::string& path, const TypeInfo& info,
                                      const std::function<std::shared_ptr<void>()>& make, LoadContext& ctx);

template <class T>
struct FieldTraits<std::shared_ptr<T>, std::enable_if_t<Reflected<T>>> {
    static void read(std::shared_ptr<T>& m, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            m.reset();
            return;
        }
        if (!j.is_string()) {
            ctx.error(std::string("expected an asset path, got ") + jsonKindName(j));
            return;
        }
        auto p = loadAssetRecord(
            j.get<std::string>(), typeInfoOf<T>(),
            [] { return std::static_pointer_cast<void>(std::make_shared<T>()); }, ctx);
        m = std::static_pointer_cast<T>(p);
    }
};

// Nested records.
template <class R>
struct FieldTraits<R, std::enable_if_t<Reflected<R> && !std::is_base_of_v<Component, R>>> {
    // The record is filled in place inside its owner. Components are kept out of this
    // specialization, as they are referred to through Ref and not nested by value.
    static void read(R& m, const Json& j, LoadContext& ctx) { readRecord(&m, typeInfoOf<R>(), j, ctx); }
};

// ---------------------------------------------------------------------------------------------
// Reading data assets ahead, on the loader's worker

// Reads a record asset into the cache unless it is there; a record that fails to read, or reads
// with errors, is left out so the main thread's read reports them as ever.
void preloadAssetRecord(const std::string& path, const TypeInfo& info,
                        const std::function<std::shared_ptr<void>()>& make);
void preloadCurve(const std::string& path);
// The fields of one record or component in its JSON.
void preloadFields(const TypeInfo& info, const Json& j);

template <class M>
struct FieldNature {
    static bool pure() { return true; }
    static constexpr bool reads = false;
    static constexpr void (*preload)(const Json&) = nullptr;
};
template <>
struct FieldNature<Template> {
    static bool pure() { return false; }
    static constexpr bool reads = false;
    static constexpr void (*preload)(const Json&) = nullptr;
};
template <>
struct FieldNature<CallList> {
    static bool pure() { return false; }
    static constexpr bool reads = false;
    static constexpr void (*preload)(const Json&) = nullptr;
};
template <class T>
struct FieldNature<Ref<T>> {
    static bool pure() { return false; }
    static constexpr bool reads = false;
    static constexpr void (*preload)(const Json&) = nullptr;
};
template <>
struct FieldNature<AnimationCurve> {
    static bool pure() { return true; }
    static void load(const Json& j) {
        if (j.is_string()) preloadCurve(j.get<std::string>());
    }
    static constexpr bool reads = true;
    static constexpr void (*preload)(const Json&) = &load;
};
template <class M>
struct FieldNature<std::vector<M>> {
    static bool pure() { return FieldNature<M>::pure(); }
    static void load(const Json& j) {
        if (j.is_array())
            for (const Json& e : j) FieldNature<M>::preload(e);
    }
    static constexpr bool reads = FieldNature<M>::reads;
    static constexpr void (*preload)(const Json&) = reads ? &load : nullptr;
};
template <class M, size_t N>
struct FieldNature<std::array<M, N>> : FieldNature<std::vector<M>> {};
template <class T>
requires Reflected<T>
struct FieldNature<std::shared_ptr<T>> {
    static bool pure() { return true; }  // what it reads is its own file
    static void load(const Json& j);
    static constexpr bool reads = true;
    static constexpr void (*preload)(const Json&) = &load;
};
template <class R>
requires(Reflected<R> && !std::is_base_of_v<Component, R>) struct FieldNature<R> {
    static bool pure() { return typeInfoOf<R>().pure; }
    static void load(const Json& j) { preloadFields(typeInfoOf<R>(), j); }
    static constexpr bool reads = true;
    static constexpr void (*preload)(const Json&) = &load;
};

template <class T>
requires Reflected<T>
void FieldNature<std::shared_ptr<T>>::load(const Json& j) {
    // Only records whose reading has no side effects are read ahead; the rest wait for the build.
    if (j.is_string() && typeInfoOf<T>().pure)
        preloadAssetRecord(j.get<std::string>(), typeInfoOf<T>(),
                           [] { return std::static_pointer_cast<void>(std::make_shared<T>()); });
}

// ---------------------------------------------------------------------------------------------
// Building type descriptions

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M, class C>
    requires std::is_base_of_v<C, T> TypeBuilder& field(const char* name, M C::*member) {
        info_.fields.push_back({name,
                                [member](void* obj, const Json& j, LoadContext& ctx) {
                                    readField(static_cast<T*>(obj)->*member, j, ctx);
                                },
                                FieldNature<M>::preload, FieldNature<M>::pure()});
        info_.pure = info_.pure && FieldNature<M>::pure();
        return *this;
    }

    // See TypeInfo::directRead. The function must read exactly what the general reader would.
    template <bool (*Fn)(T&, std::string_view)>
    TypeBuilder& directRead() {
        info_.directRead = [](void* obj, std::string_view text) { return Fn(*static_cast<T*>(obj), text); };
        return *this;
    }

    // Methods that controls can call from data.
    template <class R, class C>
    requires std::is_base_of_v<C, T> TypeBuilder& method(const char* name, R (C::*fn)()) {
        info_.methods.push_back({name, MethodInfo::Arg::None,
                                 [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class R, class C, class A>
    requires std::is_base_of_v<C, T> TypeBuilder& method(const char* name, R (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        MethodInfo::Arg kind;
        if constexpr (std::is_same_v<Arg, bool>)
            kind = MethodInfo::Arg::Bool;
        else if constexpr (std::is_same_v<Arg, int32_t>)
            kind = MethodInfo::Arg::Int;
        else if constexpr (std::is_same_v<Arg, float>)
            kind = MethodInfo::Arg::Float;
        else
            kind = MethodInfo::Arg::String;
        info_.methods.push_back({name, kind, [fn](Component& c, const MethodArg& a) {
                                     if (auto* v = std::get_if<Arg>(&a))
                                         (static_cast<T&>(c).*fn)(*v);
                                     else
                                         (static_cast<T&>(c).*fn)(Arg{});
                                 }});
        return *this;
    }

    // Takes over a base type's fields and methods.
    template <class B>
    requires std::is_base_of_v<B, T> && Reflected<B> TypeBuilder& base() {
        const TypeInfo& b = typeInfoOf<B>();
        for (auto& f : b.fields) {
            auto read = f.read;
            info_.fields.push_back({f.name,
                                    [read](void* obj, const Json& j, LoadContext& ctx) {
                                        read(static_cast<B*>(static_cast<T*>(obj)), j, ctx);
                                    },
                                    f.preload, f.pure});
        }
        info_.pure = info_.pure && b.pure;
        for (auto& m : b.methods) info_.methods.push_back(m);
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T>
const TypeInfo& typeInfoOf() {
    // A static local is built on the first call, once even with several threads, and keeps a fixed
    // address. A record may hold a list of its own type, since that nested call comes while
    // reading, after this initialization has finished.
    static const TypeInfo info = [] {
        TypeInfo i;
        i.name = T::kTypeName;
        TypeBuilder<T> b(i);
        T::reflect(b);
        // Decided at compile time, so make_unique<T>() is not instantiated for a type it could not
        // build.
        if constexpr (std::is_base_of_v<Component, T> && std::is_default_constructible_v<T> &&
                      !std::is_abstract_v<T>) {
            i.createComponent = [] {
                auto c = std::make_unique<T>();
                detail::describeComponent<T>(*c);
                return std::unique_ptr<Component>(std::move(c));
            };
        }
        return i;
    }();
    return info;
}

// Component types by name, for scene files.
class TypeRegistry {
public:
    static TypeRegistry& instance();

    template <class T>
    void add() {
        const TypeInfo& info = typeInfoOf<T>();
        // A later type with the same name replaces the earlier one. Storing the address is sound
        // because typeInfoOf() returns a static.
        types_[info.name] = &info;
    }
    const TypeInfo* find(const std::string& name) const {
        auto it = types_.find(name);
        return it == types_.end() ? nullptr : it->second;
    }
    std::vector<std::string> names() const;

private:
    std::map<std::string, const TypeInfo*> types_;
};

}  // namespace rut
