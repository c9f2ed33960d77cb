#pragma once
#include <cstdint>

#include "course/WaterReceiver.h"
#include "platform/core/Vector3.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class TireSmoke;

// Tyre effects of one wheel: smoke while it spins or slides on the ground, a splash in water.
class WheelSkid : public rut::Component, public WaterReceiver {
    RUT_COMPONENT(WheelSkid)
public:
    rut::Ref<rut::Rigidbody> rb;  // the car body: its forward is the car's heading
    rut::Ref<rut::SphereCollider> sphereCollider;
    rut::Ref<TireSmoke> smoke;
    rut::Ref<rut::Rigidbody> wheel;
    static constexpr float MaxSkidIntensity = 4;
    int32_t lastSkid = -1;

    enum class Skid { None, Spin, Slide };
    // surfaceSpeed is ω×r, `along` the wheel's speed along the car's heading.
    static Skid judge(float surfaceSpeed, float along);
    static float intensity(float surfaceSpeed, float speed);
    // Half the size of the sphere collider's world bounding box.
    float radius() const;

    void WaterEffect(const rut::Vector3& position) override;

    void onCreate() override;
    void onContactStay(const rut::Contact& c) override;
    void onContactEnd(const rut::Contact& c) override;

private:
    void smokeFor(Skid skid, float skidIntensity, const rut::Contact& c);
};
