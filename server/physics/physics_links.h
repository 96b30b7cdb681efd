#pragma once
// Ground and touch links between entities, kept as data objects on the entity.
class CBaseEntity;

enum
{
	GROUNDLINK = 0,
	TOUCHLINK = 1,
	STEPSIMULATION = 2,
	VPHYSICSUPDATEAI = 4,
	PUSHRECORD = 5,
	NUM_DATAOBJECT_TYPES = 32
};

// Ends the links that the entity's latest touch pass did not refresh.
void PhysicsCheckForEntityUntouch(CBaseEntity* entity);
// Drops every touch (ground) link of the entity, on both sides.
void PhysicsRemoveTouchedList(CBaseEntity* entity);
void PhysicsRemoveGroundList(CBaseEntity* entity);
// Calls fn for the entity each touch link names (null for a link whose entity is gone).
void PhysicsForEachTouchLink(CBaseEntity* entity, void (*fn)(CBaseEntity* linked, void* context), void* context);
