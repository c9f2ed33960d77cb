#pragma once
// Taking many objects out of Bullet's world at once. Game code never includes this.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace rut::detail {

// Removes `objects` (rigid bodies and plain collision objects, all in `world`) in one pass over
// the world's body list and one over the broadphase's pairs. Bullet's own removal walks every
// pair of the world twice per object, so a scene of many objects took the square of their count.
void removeAtOnce(btDiscreteDynamicsWorld& world, btDbvtBroadphase& broadphase,
                  const std::vector<btCollisionObject*>& objects);

}  // namespace rut::detail
