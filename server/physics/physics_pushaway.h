#pragma once
// Keeping players and small push-away objects (collision group 17) from
// sticking in each other: gathering them around an entity, pushing them from a
// mover, and steering a player's command away from them.
#include "platform/engine/spatial_partition.h"

class CBaseEntity;
class IPhysicsObject;
class CBasePlayer;
class CUserCmd;

// What a networked physics object says of itself in a multiplayer game.
class IMultiplayerPhysics
{
public:
	virtual int GetNetworkPhysicsMode() = 0; // 1: solid
	virtual float GetNetworkMass() = 0;
	virtual bool IsNetworkAsleep() = 0;

protected:
	~IMultiplayerPhysics() = default;
};

// Collects push-away entities into an array; once full it keeps enumerating and stores nothing.
class CPushAwayEnumerator : public IPartitionEnumerator
{
public:
	CPushAwayEnumerator(CBaseEntity** entities, int capacity) : m_pEntities(entities), m_nMaxEntities(capacity) {}
	IterationReply EnumElement(IHandleEntity* handleEntity) override;

	CBaseEntity** m_pEntities;
	int m_nMaxEntities;
	int m_nAlreadyHit = 0;
};

// The push-away entities within the entity's box grown by expansion; their count.
int GetPushawayEnts(CBaseEntity* pushingEntity, CBaseEntity** entities, int capacity, float expansion,
					int partitionMask, CPushAwayEnumerator* enumerator = nullptr);
// Adjusts the command's forward and side moves away from nearby push-away objects.
void AvoidPushawayProps(CBasePlayer* player, CUserCmd* command);
// Pushes the push-away objects around a living entity out of its way.
void PerformObstaclePushaway(CBaseEntity* pushingEntity);
// Pushes the object of the pushed entity horizontally away from the pusher's centre, harder the
// nearer it is ("sv_pushaway_force" over the distance, at most "sv_pushaway_max_force").
void PushPhysicsObjectAway(IPhysicsObject* object, CBaseEntity* pushed, CBaseEntity* pusher);
