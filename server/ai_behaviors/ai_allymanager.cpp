// Keeps count of the player's usable allies around him, tells the map when the
// last ally or medic is gone, and asks the map (through its outputs) for enough
// allies and medics to reach the wanted numbers. It never makes NPCs itself.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/engine_server.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/baseentity.h"
#include "server/entity/entityoutput.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/player/player.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_citizen.h"

// Takes a fresh count about once a second and compares it with the previous one, so the "zero"
// outputs fire on a change and not on each think. Replenish counts again for itself and fires one
// output for each ally still wanted, medics first. Both rely on CountAllies, and the previous
// counts are saved with the entity, so a restored game carries on the comparison.
ConVar ai_ally_manager_debug("ai_ally_manager_debug", "0");

namespace
{
// Sizes the output array; the data table must list an output for each index, 0 to 9.
constexpr int MAX_ALLIES = 10;
// The classification of the story's named companions and the game's guards, who never count.
constexpr int CLASS_NAMED_COMPANION = 3;
constexpr int SF_NPC_NOT_COUNTED_ALLY = 0x100000;
constexpr int SF_CITIZEN_MEDIC = 0x20000;
constexpr int DISPOSITION_LIKE = 3;
constexpr float CLOSE_DISTANCE_SQR = 1800.0f;
constexpr float CLOSE_HEIGHT = 192.0f;

bool Debugging() { return ai_ally_manager_debug.GetBool(); }

// A citizen that could join the player's squad counts until it has left it.
bool CitizenCounts(CAI_BaseNPC* npc)
{
	auto* citizen = dynamic_cast<CNPC_Citizen*>(npc);
	return citizen && citizen->IsEligibleForPlayerSquad() && (!citizen->WasInPlayerSquad() || citizen->IsInPlayerSquad());
}
} // namespace

class CAI_AllyManager : public CBaseEntity
{
public:
	QV_CLASS(CAI_AllyManager, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		SetThink(&CAI_AllyManager::WatchCounts);
		SetNextThink(Now() + 1.0f);
	}

	void CountAllies(int* allies, int* medics);
	void WatchCounts();
	// Only stores the number; nothing is asked for until the next Replenish.
	void InputSetMaxAllies(InputData& data) { m_iMaxAllies = data.value.Int(); }
	void InputSetMaxMedics(InputData& data) { m_iMaxMedics = data.value.Int(); }
	void InputReplenish(InputData& data);

	int m_iMaxAllies = 0;
	int m_iMaxMedics = 0;
	// Starts at zero, so a map that begins without allies fires no "zero" output until some have
	// been counted and lost.
	int m_iAlliesLast = 0;
	int m_iMedicsLast = 0;
	COutputEvent m_SpawnAlly[MAX_ALLIES];
	COutputEvent m_SpawnMedicAlly;
	COutputEvent m_OnZeroAllies;
	COutputEvent m_OnZeroMedicAllies;
};

DATA_BEGIN(CAI_AllyManager)
DATA_KEYFIELD(m_iMaxAllies, FIELD_INTEGER, "maxallies")
DATA_KEYFIELD(m_iMaxMedics, FIELD_INTEGER, "maxmedics")
DATA_FIELD(m_iAlliesLast, FIELD_INTEGER)
DATA_FIELD(m_iMedicsLast, FIELD_INTEGER)
DATA_OUTPUT(m_SpawnAlly[0], "SpawnAlly0")
DATA_OUTPUT(m_SpawnAlly[1], "SpawnAlly1")
DATA_OUTPUT(m_SpawnAlly[2], "SpawnAlly2")
DATA_OUTPUT(m_SpawnAlly[3], "SpawnAlly3")
DATA_OUTPUT(m_SpawnAlly[4], "SpawnAlly4")
DATA_OUTPUT(m_SpawnAlly[5], "SpawnAlly5")
DATA_OUTPUT(m_SpawnAlly[6], "SpawnAlly6")
DATA_OUTPUT(m_SpawnAlly[7], "SpawnAlly7")
DATA_OUTPUT(m_SpawnAlly[8], "SpawnAlly8")
DATA_OUTPUT(m_SpawnAlly[9], "SpawnAlly9")
DATA_OUTPUT(m_SpawnMedicAlly, "SpawnMedicAlly")
DATA_OUTPUT(m_OnZeroAllies, "OnZeroAllies")
DATA_OUTPUT(m_OnZeroMedicAllies, "OnZeroMedicAllies")
DATA_INPUTFUNC(FIELD_INTEGER, "SetMaxAllies", InputSetMaxAllies)
DATA_INPUTFUNC(FIELD_INTEGER, "SetMaxMedics", InputSetMaxMedics)
DATA_INPUTFUNC(FIELD_VOID, "Replenish", InputReplenish)
DATA_THINKFUNC(WatchCounts)
DATA_END()

QV_ENTITY_FACTORY(ai_ally_manager, CAI_AllyManager);

void CAI_AllyManager::CountAllies(int* allies, int* medics)
{
	*allies = 0;
	*medics = 0;
	// With more than one client, or no player yet, both counts stay zero, and Replenish would then
	// ask for the full wanted numbers.
	if (!g_engineGlobals || g_engineGlobals->maxClients != 1)
		return;
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!player)
		return;
	const Vector playerOrigin = player->GetAbsOrigin();
	uint8_t pvs[8192];
	const int cluster = engine->GetClusterForOrigin(playerOrigin);
	// Fetched once for the player's cluster and used for every NPC in the loop.
	engine->GetPVSForCluster(cluster, sizeof(pvs), pvs);

	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		if (npc->GetLifeState() != 0 || !npc->IsPlayerAlly() || npc->Classify() == CLASS_NAMED_COMPANION ||
			(npc->m_spawnflags & SF_NPC_NOT_COUNTED_ALLY) || npc->GetRelationshipDisposition(player) != DISPOSITION_LIKE)
			continue;
		const Vector offset = npc->GetAbsOrigin() - playerOrigin;
		const bool close = offset.LengthSqr() <= CLOSE_DISTANCE_SQR && std::fabs(offset.z) <= CLOSE_HEIGHT;
		// Squad members count wherever they are. Others must be potentially visible from the
		// player's place or close to him; an ally behind a wall can still pass.
		if (!npc->IsInPlayerSquad() && !engine->CheckOriginInPVS(npc->EyePosition(), pvs, sizeof(pvs)) && !close)
			continue;
		if (std::strcmp(npc->GetClassname(), "npc_citizen") == 0)
		{
			if (!CitizenCounts(npc))
				continue;
			// A medic is counted here and again as an ally below: three citizens, one of them a
			// medic, give 3 and 1.
			if (npc->m_spawnflags & SF_CITIZEN_MEDIC)
				++*medics;
		}
		++*allies;
	}
}

void CAI_AllyManager::WatchCounts()
{
	int allies = 0;
	int medics = 0;
	CountAllies(&allies, &medics);
	// Counts of 2, 0, 0 fire this once, at the first zero.
	if (allies == 0 && m_iAlliesLast != 0)
		m_OnZeroAllies.FireOutput(this, this, 0.0f);
	if (medics == 0 && m_iMedicsLast != 0)
		m_OnZeroMedicAllies.FireOutput(this, this, 0.0f);
	m_iAlliesLast = allies;
	m_iMedicsLast = medics;
	// A think runs once for each time it is set, so without this the watch would stop.
	SetNextThink(Now() + 1.0f);
	if (Debugging())
		DevMsg("Ally manager counts %d allies, %d of which are medics\n", allies, medics);
}

void CAI_AllyManager::InputReplenish(InputData&)
{
	int allies = 0;
	int medics = 0;
	CountAllies(&allies, &medics);
	int needed = m_iMaxAllies - allies;
	int medicsNeeded = m_iMaxMedics - medics;
	// Medics are part of the total, so they may not exceed the allies missing. Wanting 6 with 2
	// medics, and counting 3 with 1, gives needed 3 and medicsNeeded 1: one medic, then SpawnAlly0
	// and SpawnAlly1.
	if (medicsNeeded > needed)
		medicsNeeded = needed;

	if (m_iMaxMedics > 0)
	{
		// Too many medics drop the whole request, regulars included, while too many regulars are
		// only cut to the limit further down.
		if (medicsNeeded > MAX_ALLIES)
		{
			Msg("**ERROR! ai_allymanager - ReplaceMedics > MAX_ALLIES\n");
			return;
		}
		if (Debugging())
			DevMsg("Ally manager spawning %d medics\n", medicsNeeded);
		for (int i = 0; i < medicsNeeded; ++i)
			m_SpawnMedicAlly.FireOutput(this, this, 0.0f);
		// With more medics than wanted the number is negative; subtracting it would raise the
		// count of regulars.
		if (medicsNeeded > 0)
			needed -= medicsNeeded;
	}

	// Reached with zero when medics filled every gap, or below zero when there are more allies
	// than wanted.
	if (needed < 1)
		return;
	if (needed > MAX_ALLIES)
	{
		Msg("**ERROR! ai_allymanager - ReplaceAllies > MAX_ALLIES\n");
		needed = MAX_ALLIES;
	}
	if (Debugging())
		DevMsg("Ally manager spawning %d regulars\n", needed);
	// Each missing ally fires a different output, from 0 up; the limit above keeps the index
	// inside the array.
	for (int i = 0; i < needed; ++i)
		m_SpawnAlly[i].FireOutput(this, this, 0.0f);
}
