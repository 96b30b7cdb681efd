#pragma once
// The blow a flying NPC takes when an object a player threw, or an energy ball, strikes it.
class CBaseEntity;
struct gamevcollisionevent_t;

// Which of the struck side's velocities knocks it along.
enum class FlyerImpactKnock
{
	BeforeCollision,
	AfterCollision,
};

// The physics impact damage for side index of the collision, at the energy scale given, queued until the physics
// step is over; the other entity is inflictor and attacker. The knock is the struck side's mass times its velocity,
// or the other side's when the struck side stood still. Nothing when the blow is too soft to hurt.
void QueueFlyerImpactDamage(CBaseEntity* flyer, int index, gamevcollisionevent_t* event, float energyScale,
							FlyerImpactKnock knock);
