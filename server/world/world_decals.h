#pragma once
// What a decal may be put on: not on what is not drawn, nor on weapons, items,
// ragdolls, the loose props or NPC aim points, which would carry it away.
#include "server/entry/util_trace.h"

class CTraceFilterValidForDecal : public CTraceFilterSimple
{
public:
	CTraceFilterValidForDecal(const IHandleEntity* passEntity, int collisionGroup);
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
};
