/*
 * Keeps one shared list that pairs each NPC able to man a mounted gun with its gun and the time
 * until which it stays busy. An NPC enters the list through GiveFuncTankCrewBehavior; the other
 * functions look it up with Find and answer false or null, or do nothing, when it isn't there.
 * Setting a gun and dismounting also add a line to a shared call log.
 */
#include "server/weapons/func_tank_crew.h"

#include <algorithm>

#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/ehandle.h"
#include "server/entry/engine_interfaces.h"
#include "server/weapons/func_tank.h"

namespace
{
struct CrewRecord
{
	EHANDLE npc;
	EHANDLE tank;
	float busyUntil = 0.0f;
};

std::vector<CrewRecord>& Records()
{
	static std::vector<CrewRecord> records;
	return records;
}

CrewRecord* Find(CAI_BaseNPC* npc)
{
	if (!npc)
		return nullptr;
	auto& records = Records();
	// Records of vanished NPCs are erased on each lookup, which shifts the vector, so a pointer
	// from Find must not be kept across another call.
	records.erase(std::remove_if(records.begin(), records.end(), [](const CrewRecord& r) { return !r.npc.Get(); }),
				  records.end());
	for (CrewRecord& record : records)
		if (record.npc.Get() == npc)
			return &record;
	return nullptr;
}

const char* NameOf(CBaseEntity* entity) { return entity ? entity->GetDebugName() : "none"; }
} // namespace

std::vector<std::string>& FuncTankCrewCalls()
{
	static std::vector<std::string> calls;
	return calls;
}

bool GiveFuncTankCrewBehavior(CAI_BaseNPC* npc)
{
	if (!npc || Find(npc))
		return false;
	CrewRecord record;
	record.npc = npc;
	Records().push_back(record);
	return true;
}

bool HasFuncTankCrewBehavior(CAI_BaseNPC* npc) { return Find(npc) != nullptr; }

CFuncTank* FuncTankCrewGun(CAI_BaseNPC* npc)
{
	CrewRecord* record = Find(npc);
	return record ? static_cast<CFuncTank*>(record->tank.Get()) : nullptr;
}

bool FuncTankCrewBusy(CAI_BaseNPC* npc)
{
	CrewRecord* record = Find(npc);
	return record && g_engineGlobals->curtime < record->busyUntil;
}

void FuncTankCrewSetFuncTank(CAI_BaseNPC* npc, CFuncTank* tank)
{
	CrewRecord* record = Find(npc);
	if (!record)
		return;
	FuncTankCrewCalls().push_back(std::string("SetFuncTank ") + NameOf(npc) + " " + NameOf(tank));
	// Leaving a live gun for another one or for none starts the busy time; a first gun, or the
	// same one again, doesn't.
	if (record->tank.Get() && record->tank.Get() != tank)
		record->busyUntil = g_engineGlobals->curtime + 10.0f;
	record->tank = tank;
}

void FuncTankCrewDismount(CAI_BaseNPC* npc)
{
	CrewRecord* record = Find(npc);
	if (!record)
		return;
	FuncTankCrewCalls().push_back(std::string("Dismount ") + NameOf(npc));
	record->busyUntil = g_engineGlobals->curtime + 10.0f;
	if (auto* tank = static_cast<CFuncTank*>(record->tank.Get()))
	{
		tank->ClearNpcOnRoute();
		// An NPC still on its way isn't the controller, and then nobody's control is ended.
		if (tank->GetController() == npc)
			tank->EndControl();
		record->tank = nullptr;
	}
}
