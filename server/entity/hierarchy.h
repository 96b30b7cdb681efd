#pragma once
// The movement hierarchy's links: children of one parent form a list through
// m_hMovePeer, newest first.
#include "brodel1/containers/utlvector.h"

class CBaseEntity;

void LinkChild(CBaseEntity* parent, CBaseEntity* child);
void UnlinkChild(CBaseEntity* parent, CBaseEntity* child);
void UnlinkFromParent(CBaseEntity* entity);
void TransferChildren(CBaseEntity* oldParent, CBaseEntity* newParent);
void UnlinkAllChildren(CBaseEntity* entity);
// Appends every descendant depth-first and answers how many there are.
int GetAllChildren(CBaseEntity* entity, CUtlVector<CBaseEntity*>& list);
CBaseEntity* GetRootMoveParent(CBaseEntity* entity);
