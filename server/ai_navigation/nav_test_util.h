#pragma once
// For the navigation tests: an NPC that spawns as the sample's "npc_sample" does,
// for test classes to change one behaviour of.
#include "server/ai/ai_basenpc.h"
#include "server/entry/util.h"

class CNavTestNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CNavTestNPC, CAI_BaseNPC);
	void Spawn() override
	{
		Precache();
		SetModel(STRING(GetModelName()));
		UTIL_SetSize(this, Vector(-16, -16, 0), Vector(16, 16, 72));
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_STEP);
		SetHealth(8);
		SetViewOffset(Vector(0, 0, 64));
		CapabilitiesAdd(0x801); // walks, opens doors
		InitializeNPC();
	}
	void Precache() override
	{
		BaseClass::Precache();
		PrecacheModel(STRING(GetModelName()));
	}
};
