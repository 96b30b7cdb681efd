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

class IPhysicsObject;
// Starts the use-key carry of the object (nothing without a physics object).
void PlayerPickupObject(CBasePlayer* player, CBaseEntity* object);
// Whether the use entity is a use-key carry.
bool IsPlayerPickupController(CBaseEntity* useEntity);
// Whether the use entity is a use-key carry holding exactly that entity.
bool PlayerPickupControllerHolds(CBaseEntity* useEntity, CBaseEntity* entity);
// The mass the use-key carry saved for the object at pickup; 0 for anything else.
float PlayerPickupControllerSavedMass(CBaseEntity* useEntity, IPhysicsObject* object);
