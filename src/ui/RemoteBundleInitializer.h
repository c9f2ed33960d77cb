#pragma once
#include <string>
#include <string_view>

#include "platform/data/Template.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneObject.h"

// Fetches the show car's asset bundle from the asset server when its scene
// starts and places the bundle's first asset, a looks-only template, at the
// template's own place (beside the showroom). Any fault, of the network or of
// the bundle, is one error line and nothing placed.
class RemoteBundleInitializer : public rut::Component {
    RUT_COMPONENT(RemoteBundleInitializer)
public:
    static constexpr const char* kBundlePath = "/AssetBundle/Ruttrack/ladav1_1.car";
    static constexpr const char* kBundleName = "ladav1_1.car";

    void onStart() override;
    rut::Routine DownloadAssetBundleFromServer();

    // Reads a downloaded bundle and makes its first asset's template; empty with
    // the one error line written when the bundle cannot be used.
    static rut::Template TemplateFromBundle(const std::string& name, std::string_view bytes);
    // The object placed, once placed.
    rut::SceneObject* placed() const { return placed_.get(); }

private:
    rut::Ref<rut::SceneObject> placed_;
};
