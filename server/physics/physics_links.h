#pragma once
// Ground and touch links between entities, kept as data objects on the entity.
#include "server/entity/ehandle.h"

class CBaseEntity;
struct TraceResult;

enum
{
	GROUNDLINK = 0,
	TOUCHLINK = 1,
	STEPSIMULATION = 2,
	MODELWIDTHSCALE = 3,
	VPHYSICSUPDATEAI = 4,
	PUSHRECORD = 5,
	NUM_DATAOBJECT_TYPES = 32
};

// One touch link; a touch list is circular through a head of the same type.
struct touchlink_t
{
	EHANDLE entityTouched;
	int touchStamp;
	touchlink_t* nextLink;
	touchlink_t* prevLink;
	int flags;
};

enum
{
	FTOUCHLINK_START_TOUCH = 0x1,
};

// One entity standing on the list's owner; circular through a head.
struct groundlink_t
{
	EHANDLE entity;
	groundlink_t* nextLink;
	groundlink_t* prevLink;
};

// The two entities overlap: each gets (or refreshes) a link to the other.
void PhysicsMarkEntitiesAsTouching(CBaseEntity* entity, CBaseEntity* other, const TraceResult* trace);
// Ends the links that the entity's latest touch pass did not refresh.
void PhysicsCheckForEntityUntouch(CBaseEntity* entity);
// Drops every touch (ground) link of the entity, on both sides.
void PhysicsRemoveTouchedList(CBaseEntity* entity);
void PhysicsRemoveGroundList(CBaseEntity* entity);
// Calls fn for the entity each touch link names (null for a link whose entity is gone).
void PhysicsForEachTouchLink(CBaseEntity* entity, void (*fn)(CBaseEntity* linked, void* context), void* context);
// While one lives, dropping links makes no touch callbacks (entity destruction).
class CTouchCallbackSuppressor
{
public:
	CTouchCallbackSuppressor();
	~CTouchCallbackSuppressor();
	CTouchCallbackSuppressor(const CTouchCallbackSuppressor&) = delete;
	CTouchCallbackSuppressor& operator=(const CTouchCallbackSuppressor&) = delete;

private:
	bool m_saved;
};

// Links in use, for the reports.
int TouchLinksInUse();
int GroundLinksInUse();
