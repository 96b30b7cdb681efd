#pragma once
// The movement hierarchy's links: children of one parent form a list through
// m_hMovePeer, newest first.
#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"

class CBaseEntity;

void LinkChild(CBaseEntity* parent, CBaseEntity* child);
void UnlinkChild(CBaseEntity* parent, CBaseEntity* child);
void UnlinkFromParent(CBaseEntity* entity);
void TransferChildren(CBaseEntity* oldParent, CBaseEntity* newParent);
void UnlinkAllChildren(CBaseEntity* entity);
// Appends every descendant depth-first (each child followed by its own
// descendants) and answers the list's count, entries it held before included.
int GetAllChildren(CBaseEntity* entity, CUtlVector<CBaseEntity*>& list);
CBaseEntity* GetRootMoveParent(CBaseEntity* entity);

// System events the notify list hands to watchers.
enum
{
	NOTIFY_EVENT_TELEPORT = 0,
	NOTIFY_EVENT_DESTROY = 1,
};

// The record of a teleport event, handed to watchers of each moved entity.
struct TeleportSystemEvent_t
{
	Vector prevOrigin;
	QAngle prevAngles;
	bool physicsRotate = true;
};
