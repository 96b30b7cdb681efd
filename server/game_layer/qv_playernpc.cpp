#include "server/game_layer/qv_playernpc.h"

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/game_layer/qv_player.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/entity_consts.h"

namespace
{
const char* const kDefaultDoubleModel = "models/marsk.mdl";
constexpr int kDoubleCapabilities = 0x00801801 | 0x02000000;
// Engine-side flags: not dissolved, not made a ragdoll by the charged gravity gun,
// not touched by the gravity gun at all.
constexpr int kDoubleEFlags = 0x08000000 | 0x10000000 | 0x40000000;
// Spawn flag: the double speaks without waiting for the shared speech turn.
constexpr int kSpawnFlagIgnoreTalkTurn = 0x10000;

void RequestTakeover(bool takeOver)
{
	if (QVplayer* player = ToQVPlayer(UTIL_GetLocalPlayer()))
		player->RequestCompanionTakeover(takeOver);
}
} // namespace

QVplayerNPC::QVplayerNPC() { g_pPlayerNPC = nullptr; }

QVplayerNPC::~QVplayerNPC() { g_pPlayerNPC = nullptr; }

void QVplayerNPC::Precache()
{
	PrecacheModel(STRING(GetModelName()));
	BaseClass::Precache();
}

void QVplayerNPC::Spawn()
{
	if (GetModelName() == STRING_NONE)
		m_ModelName = AllocPooledString(kDefaultDoubleModel);
	Precache();
	SetModel(STRING(GetModelName()));
	CBaseEntity::Spawn();
	AddEFlags(EFLAG_DONTBLOCKLOS);
	SetHullType(HULL_HUMAN);
	SetHullSizeNormal(false);
	SetSolid(SHAPE_NONE);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	SetBloodColor(BLOOD_COLOR_RED);
	SetHealth(8);
	m_flFieldOfView = 0.5f;
	SetState(NPC_STATE_NONE);
	CapabilitiesAdd(kDoubleCapabilities);
	AddEFlags(kDoubleEFlags);
	InitializeNPC();
	g_pPlayerNPC = this;
}

// A loaded game constructs the double without spawning it: it is the player's double all the same.
void QVplayerNPC::OnRestore()
{
	BaseClass::OnRestore();
	g_pPlayerNPC = this;
}

void QVplayerNPC::HandleAnimEvent(animevent_t* event) { CAI_BaseNPC::HandleAnimEvent(event); }

bool QVplayerNPC::CineCleanup()
{
	RequestTakeover(false);
	return BaseClass::CineCleanup();
}

void QVplayerNPC::SetGoalEnt(CBaseEntity* goal)
{
	RequestTakeover(true);
	BaseClass::SetGoalEnt(goal);
}

bool QVplayerNPC::UsesTalkSemaphore() { return !(m_spawnflags & kSpawnFlagIgnoreTalkTurn); }

DATA_BEGIN(QVplayerNPC)
DATA_END()

QV_ENTITY_FACTORY(qv_PlayerNPC, QVplayerNPC);

// --- the model switch ----------------------------------------------------------------------------

void QVplayerModelSwitch::Spawn()
{
	m_bEnabled = false;
	SetNextThink(g_engineGlobals->curtime + 0.1f);
}

void QVplayerModelSwitch::InputEnable(InputData&)
{
	m_bEnabled = true;
	QVplayer* player = ToQVPlayer(UTIL_GetLocalPlayer());
	if (!player)
		return;
	const char* model = GetModelName() != STRING_NONE ? STRING(GetModelName()) : "";
	// A model nobody precached would be the model setter's fatal error: the map's mistake is named instead.
	if (!*model || !modelinfo || modelinfo->GetModelIndex(model) < 0)
	{
		Warning("qv_PlayerModelSwitch %s: model \"%s\" cannot be set\n", GetDebugName(), model);
		return;
	}
	player->SetModel(model);
	player->SetModelNameWithCompanion(model);
}

DATA_BEGIN(QVplayerModelSwitch)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_END()

QV_ENTITY_FACTORY(qv_PlayerModelSwitch, QVplayerModelSwitch);
QV_ENTITY_FACTORY(QV_playerScripted, QVplayerScriptedSequence);
