/*
 * Turns one side of a collision into damage: it measures the blow, picks the velocity and mass
 * that push, and hands the result to PhysCallbackDamage.
 */
#include "server/npc/npc_flyer_impact.h"

#include "platform/engine/physics_engine.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_impact.h"
#include "shared/gameplay/takedamageinfo.h"

void QueueFlyerImpactDamage(CBaseEntity* flyer, int index, gamevcollisionevent_t* event, float energyScale,
							FlyerImpactKnock knock)
{
	int damageType = 0;
	const float damage = PhysImpactDamageByName(index, event, energyScale, true, damageType, "npc");
	if (damage <= 0.0f)
		return;
	// A collision has two sides, so this turns 0 into 1 and 1 into 0.
	const int otherIndex = !index;
	const Vector* velocities = knock == FlyerImpactKnock::BeforeCollision ? event->preVelocity : event->postVelocity;
	int side = index;
	if (velocities[index].IsZero())
		side = otherIndex;
	// A side without a physics object counts as massless: the damage stays but the knock is zero.
	const float mass = event->pObjects[side] ? event->pObjects[side]->GetMass() : 0.0f;
	CBaseEntity* other = event->pEntities[otherIndex];
	Vector contact;
	event->GetContactPoint(contact);
	CTakeDamageInfo info(other, other, damage, damageType);
	info.SetDamagePosition(contact);
	info.SetDamageForce(velocities[side] * mass);
	PhysCallbackDamage(flyer, info, *event, index);
}
