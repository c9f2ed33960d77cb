/*
 * Replaces a wheel's placeholder with a tyre built from the game manager's template and keeps one
 * wheel model visible. onStart creates the tyre and copies its joints, centre and meshes into this
 * component, whose lists then describe the live tyre. The visible model comes from the saved wheel
 * index, or from the index sent by MarketController::wheelclicked while this component is enabled.
 */
#include "vehicle/JointedWheel.h"

#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "garage/CarContainer.h"
#include "garage/MarketController.h"
#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "platform/data/Template.h"

void JointedWheel::reflect(rut::TypeBuilder<JointedWheel>& t) {
    t.field("Joints", &JointedWheel::Joints)
        .field("center", &JointedWheel::center)
        .field("wheelList", &JointedWheel::wheelList)
        .field("DeformSpeed", &JointedWheel::DeformSpeed)
        .field("distancetoray", &JointedWheel::distancetoray)
        .field("timer", &JointedWheel::timer)
        .field("maxtime", &JointedWheel::maxtime)
        .field("WheelCollidebleLayersmask", &JointedWheel::WheelCollidebleLayersmask)
        .field("finalDeformedAddingScale", &JointedWheel::finalDeformedAddingScale)
        .field("finalDeformDistanceClose", &JointedWheel::finalDeformDistanceClose)
        .field("candeform", &JointedWheel::candeform)
        .method("UpdateWheels", &JointedWheel::UpdateWheels)
        .method("OverrideWheelsForMenu", &JointedWheel::OverrideWheelsForMenu)
        .method("Smash", &JointedWheel::Smash);
}

void JointedWheel::UpdateWheels() { OverrideWheelsForMenu(Gprefs::UsingWheelIndex()); }

// Hiding every model first means the previous choice need not be remembered. The index is only
// shown, not saved, so UpdateWheels can return to the wheel in use after a preview.
void JointedWheel::OverrideWheelsForMenu(int32_t index) {
    for (auto& r : wheelList)
        if (r) r->setEnabled(false);
    // An index outside the models leaves them all hidden rather than reading past the list.
    if (index >= 0 && static_cast<size_t>(index) < wheelList.size())
        if (rut::MeshRenderer* r = wheelList[static_cast<size_t>(index)].get()) r->setEnabled(true);
}

void JointedWheel::onEnable() {
    UpdateWheels();
    MarketController::wheelclicked.add(this, &JointedWheel::OverrideWheelsForMenu);
}

void JointedWheel::onDisable() {
    MarketController::wheelclicked.remove(this, &JointedWheel::OverrideWheelsForMenu);
}

void JointedWheel::onStart() {
    MainManager* mm = MainManager::instance.get();
    if (!mm || !mm->tireTemplate) {
        // Better the template's own tyre than a bare axle.
        rut::Log::error("JointedWheel: no tyre template on the game manager; '" + object().name +
                        "' keeps its placeholder tyre");
        // The placeholder may carry its own TireItem, in which case the setup below works on it
        // just as on a new tyre.
        if (transform().childCount() > 0)
            tireItem = rut::Ref<TireItem>(transform().getChild(0)->object().getComponent<TireItem>());
    } else {
        if (transform().childCount() > 0) {
            rut::SceneObject& placeholder = transform().getChild(0)->object();
            // Destruction waits for the frame's end; hidden now, it is not drawn beside the new tyre.
            placeholder.setActive(false);
            rut::destroy(placeholder);
        }
        if (rut::SceneObject* tire = rut::instantiate(mm->tireTemplate, &transform())) {
            tire->transform().setLocalPosition(rut::Vector3::zero());
            tire->transform().setLocalRotation(rut::Quaternion::identity());
            tire->transform().setLocalScale(rut::Vector3::one());
            tireItem = rut::Ref<TireItem>(tire->getComponent<TireItem>());
            if (!tireItem)
                rut::Log::error("JointedWheel: the tyre template '" + mm->tireTemplate.path +
                                "' has no TireItem");
        }
    }
    TireItem* tire = tireItem.get();
    // Without a TireItem the lists keep the values they had before, and the visible model stays as
    // UpdateWheels last left it.
    if (!tire) return;
    Joints = tire->joints;
    center = tire->center;
    wheelList.clear();
    // Null entries are kept so that positions in wheelList still match the wheel index.
    for (auto& o : tire->meshList) wheelList.emplace_back(o ? o->getComponent<rut::MeshRenderer>() : nullptr);
    offsets.clear();
    const rut::Vector3 c = center ? center->localPosition() : rut::Vector3::zero();
    // Each offset runs from joint to centre: a centre at y 0 and a joint at y -0.4 give 0.4. A
    // null joint gets zero, which keeps offsets parallel to Joints, as are the two arrays below.
    for (auto& j : Joints) offsets.push_back(j ? c - j->localPosition() : rut::Vector3::zero());
    distance.assign(Joints.size(), 0.0f);
    addingScale.assign(Joints.size(), 0.0f);
    // The new tyre shows its models as the template left them; only the wheel in use may show.
    UpdateWheels();
}
