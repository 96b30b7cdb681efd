// The entity's physics object; objects are created and destroyed by the physics binding.
#include "server/entity/baseentity.h"

void CBaseEntity::VPhysicsDestroyObject() { m_pPhysicsObject = nullptr; }
