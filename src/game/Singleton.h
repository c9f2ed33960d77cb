#pragma once
#include <mutex>
#include <string>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

template <class T = void>
class Singleton;

// The shared single-instance base. Once the application quits, instances are no longer handed out.
template <>
class Singleton<void> : public rut::Component {
public:
    static inline bool Quitting = false;

    void onCreate() override { OnAwake(); }
    void onApplicationQuit() override { Quitting = true; }
    // Creation hook of the concrete type.
    virtual void OnAwake() {}
};

// The generic form: resolves the one live instance of T, creating it when none exists.
template <class T>
class Singleton : public Singleton<> {
public:
    static T* Instance() {
        if (Quitting) return nullptr;
        std::lock_guard lock(lock_);
        if (T* t = instance_.get()) return t;
        auto all = rut::Engine::current().findObjectsOfType<T>();
        const std::string type = T::kTypeName;
        if (all.size() == 1) {
            instance_ = rut::Ref<T>(all[0]);
        } else if (all.size() > 1) {
            rut::Log::warning(
                "[Singleton<" + type + ">] There should never be more than one Singleton of type " + type +
                " in the scene, but " + std::to_string(all.size()) +
                " were found. The first instance found will be used, and all others will be destroyed.");
            for (size_t i = 1; i < all.size(); ++i) rut::Engine::current().destroy(all[i]->object());
            instance_ = rut::Ref<T>(all[0]);
        } else {
            rut::Log::diagnostic(
                "[Singleton<" + type +
                ">] An instance is needed in the scene and no existing instances were found, so a "
                "new instance will be created.");
            auto& obj = rut::SceneObject::create("(Singleton)" + type);
            instance_ = rut::Ref<T>(&obj.addComponent<T>());
        }
        return instance_.get();
    }

protected:
    // Carried for data compatibility; nothing reads it.
    bool _persistent = false;

private:
    static inline rut::Ref<T> instance_;
    static inline std::recursive_mutex lock_;
};
