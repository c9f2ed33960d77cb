#pragma once
// Trigger pairs only ask whether two shapes overlap; see TriggerDispatcher.cpp. Game code never
// includes this.
#include <btBulletDynamicsCommon.h>

namespace rut::detail {

// Bullet's dispatcher, except that a trigger meeting a convex shape gets an overlap test (the
// distance between the shapes' cores against their margins) instead of full contact generation
// with its penetration search. The answer lands in the pair's manifold as one point, so sleeping,
// compound children and the contact notices work as for any other pair.
class TriggerDispatcher : public btCollisionDispatcher {
public:
    explicit TriggerDispatcher(btCollisionConfiguration* config);
    btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* body0Wrap,
                                        const btCollisionObjectWrapper* body1Wrap,
                                        btPersistentManifold* sharedManifold,
                                        ebtDispatcherQueryType queryType) override;
};

}  // namespace rut::detail
