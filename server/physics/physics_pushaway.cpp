// Push-away: players and small objects of the push-away group keep clear of
// each other instead of sticking.
#include "server/physics/physics_pushaway.h"

#include <algorithm>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "shared/entry/usercmd.h"

namespace
{
// Gathers the entities of one collision group around an entity through a spatial partition query,
// then keeps the two apart in one of two ways. AvoidPushawayProps alters a player's command, so
// the player is steered and the objects are left alone, while PerformObstaclePushaway applies a
// force to the objects themselves. Both fill an array on the stack through GetPushawayEnts and
// weaken the push with distance, under a cap from a console variable.
ConVar sv_pushaway_force("sv_pushaway_force", "30000", 0x2000,
						 "How hard physics objects are pushed away from the players on the server.");
ConVar sv_pushaway_min_player_speed("sv_pushaway_min_player_speed", "75", 0x2000,
									"If a player is moving slower than this, don't push away physics objects "
									"(enables ducking behind things).");
ConVar sv_pushaway_max_force("sv_pushaway_max_force", "1000", 0x2000,
							 "Maximum amount of force applied to physics objects by players.");
ConVar sv_pushaway_clientside("sv_pushaway_clientside", "0", 0x2000,
							  "Clientside physics push away (0=off, 1=only localplayer, 1=all players)");
ConVar sv_pushaway_player_force("sv_pushaway_player_force", "200000", 0x6000,
								"How hard the player is pushed away from physics objects (falls off with inverse "
								"square of distance).");
ConVar sv_pushaway_max_player_force("sv_pushaway_max_player_force", "10000", 0x6000,
									"Maximum of how hard the player is pushed away from physics objects.");

constexpr int kCollisionGroupPushAway = 17;
constexpr int kMaxPlayerPushaway = 512;
constexpr int kMaxObstaclePushaway = 256;
constexpr int kPhysicsModeSolid = 1;
} // namespace

IterationReply CPushAwayEnumerator::EnumElement(IHandleEntity* handleEntity)
{
	CBaseEntity* entity = UTIL_EntityFromHandle(handleEntity);
	// m_nAlreadyHit is both the next free slot and the count the callers read, so entities that
	// are passed over leave no gaps in the array.
	if (entity && entity->GetCollisionGroup() == kCollisionGroupPushAway && m_nAlreadyHit < m_nMaxEntities)
		m_pEntities[m_nAlreadyHit++] = entity;
	return ITERATION_CONTINUE;
}

// A passed enumerator takes the place of entities and capacity, which then go unused, and the
// result is its running total, including what it held before the call. Without an entity or a
// partition the result is 0.
int GetPushawayEnts(CBaseEntity* pushingEntity, CBaseEntity** entities, int capacity, float expansion,
					int partitionMask, CPushAwayEnumerator* enumerator)
{
	if (!pushingEntity || !partition)
		return 0;
	const Vector grow(expansion, expansion, expansion);
	Ray ray;
	// Start and end are the same point, so the box is tested standing still: with an expansion of
	// 3, a box 32 wide is tested as 38 wide.
	ray.Init(pushingEntity->GetAbsOrigin(), pushingEntity->GetAbsOrigin(),
			 pushingEntity->CollisionProp()->OBBMins() - grow, pushingEntity->CollisionProp()->OBBMaxs() + grow);
	CPushAwayEnumerator own(entities, capacity);
	CPushAwayEnumerator* used = enumerator ? enumerator : &own;
	partition->EnumerateElementsAlongRay(static_cast<PartitionListMask>(partitionMask), ray, false, used);
	return used->m_nAlreadyHit;
}

void AvoidPushawayProps(CBasePlayer* player, CUserCmd* command)
{
	if (!player || !command)
		return;
	Vector forward, right;
	AnglesToVectors(command->viewAngles, &forward, &right, nullptr);
	CBaseEntity* entities[kMaxPlayerPushaway];
	int count = GetPushawayEnts(player, entities, kMaxPlayerPushaway, 0.0f, 1);
	for (int i = 0; i < count; ++i)
	{
		// An object that does not implement IMultiplayerPhysics counts with the upper limit of the
		// mass range.
		float mass = 30.0f;
		if (auto* networked = dynamic_cast<IMultiplayerPhysics*>(entities[i]))
		{
			if (networked->GetNetworkPhysicsMode() != kPhysicsModeSolid)
				continue;
			mass = std::clamp(networked->GetNetworkMass(), 10.0f, 30.0f);
		}
		// Brings the mass to a factor: 30 gives about 1, 10 about a third.
		float massFactor = mass * 0.033333335f;
		Vector direction = player->WorldSpaceCenter() - entities[i]->WorldSpaceCenter();
		float distance = NormalizeVector(direction);
		// The lower limit of 1 keeps coinciding centres from dividing by zero. With the default
		// variables and a factor of 1, a distance of 50 gives 4000, and from 20 inward the cap of
		// 10000 holds.
		float strength = std::min(massFactor * sv_pushaway_player_force.GetFloat() / std::max(distance, 1.0f),
								  sv_pushaway_max_player_force.GetFloat());
		Vector push = direction * strength;
		// The push is in world space and the moves are along the view axes, hence the projections.
		// Adding keeps the player's own input and sums the pushes of several objects.
		command->forwardMove += DotProduct(forward, push);
		command->sideMove += DotProduct(right, push);
	}
}

void PerformObstaclePushaway(CBaseEntity* pushingEntity)
{
	if (!pushingEntity || pushingEntity->GetLifeState() != 0)
		return;
	CBaseEntity* entities[kMaxObstaclePushaway];
	int count = GetPushawayEnts(pushingEntity, entities, kMaxObstaclePushaway, 3.0f, 1);
	float pusherSpeed = pushingEntity->GetAbsVelocity().Length2D();
	for (int i = 0; i < count; ++i)
	{
		auto* networked = dynamic_cast<IMultiplayerPhysics*>(entities[i]);
		// The minimum speed matters only for solid networked objects; the others are pushed even
		// by an entity standing still.
		if (networked && networked->GetNetworkPhysicsMode() == kPhysicsModeSolid &&
			pusherSpeed < sv_pushaway_min_player_speed.GetFloat())
			continue;
		if (IPhysicsObject* object = entities[i]->VPhysicsGetObject())
			PushPhysicsObjectAway(object, entities[i], pushingEntity);
	}
}

void PushPhysicsObjectAway(IPhysicsObject* object, CBaseEntity* pushed, CBaseEntity* pusher)
{
	Vector direction = pushed->WorldSpaceCenter() - pusher->WorldSpaceCenter();
	// Flattened before normalizing, so the distance below is horizontal and a difference in height
	// neither lifts the object nor weakens the push.
	direction.z = 0.0f;
	const float distance = NormalizeVector(direction);
	// With the default variables, a distance of 60 gives 500, and from 30 inward the cap of 1000
	// holds.
	const float force =
		std::min(sv_pushaway_force.GetFloat() / std::max(distance, 1.0f), sv_pushaway_max_force.GetFloat());
	object->ApplyForceOffset(direction * force, pusher->WorldSpaceCenter());
}
