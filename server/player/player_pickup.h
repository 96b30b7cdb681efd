#pragma once
// How the pickup code talks to whatever object it handles without knowing its
// class: an object that implements IPlayerPickupVPhysics answers for itself,
// anything else gets the defaults.
#include "brodel1/math/vector.h"

class CBaseEntity;
class CBasePlayer;
struct Matrix3x4;

bool PlayerPickupCanBePickedUp(CBaseEntity* entity, CBasePlayer* player, int reason);
void PlayerPickupNotifyPickedUp(CBaseEntity* entity, CBasePlayer* player, int reason);
void PlayerPickupNotifyDropped(CBaseEntity* entity, CBasePlayer* player, int reason);
bool PlayerPickupForcesGrabberOpen(CBaseEntity* entity, CBasePlayer* player);
bool PlayerPickupUsesLaunchForces(CBaseEntity* entity);
// The object's preferred angles relative to the player, turned into world space
// by the player's frame; false (angles untouched) when it has none.
bool PlayerPickupGetCarryAngles(CBaseEntity* entity, CBasePlayer* player, const Matrix3x4& playerFrame,
								QAngle& angles);
Vector PlayerPickupGetLaunchSpin(CBaseEntity* entity);
// The local player lets go of the entity when it is carrying it.
void PlayerPickupForceDropIfHeld(CBaseEntity* entity);
