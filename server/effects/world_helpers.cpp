// Small map helpers that act on one player: outputs when the ground under a
// player turns to or from a chosen material, the client's CD track, and the
// player's gravity.
#include <cstdio>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/effects/player_surface_trigger.h"
#include "server/effects/effect_time.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/player/player.h"

// --- env_player_surface_trigger ---------------------------------------------------------------------

namespace
{
// Kept in the order the triggers came into the level, so reports reach them in that order.
std::vector<CHandle<CEnvPlayerSurfaceTrigger>>& SurfaceTriggers()
{
	// A function-local static is built on first use, so it exists before the first trigger
	// enlists. It holds handles, not pointers, so an entry whose trigger is gone reads as null.
	static std::vector<CHandle<CEnvPlayerSurfaceTrigger>> list;
	return list;
}
} // namespace

CEnvPlayerSurfaceTrigger::~CEnvPlayerSurfaceTrigger()
{
	std::vector<CHandle<CEnvPlayerSurfaceTrigger>>& list = SurfaceTriggers();
	for (size_t i = 0; i < list.size(); ++i)
	{
		// Enlist keeps a trigger in the list at most once, so the search can stop at the first
		// match; erasing also invalidates the position being walked.
		if (list[i].Get() == this)
		{
			list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
			break;
		}
	}
}

void CEnvPlayerSurfaceTrigger::Spawn()
{
	SetSolid(SHAPE_NONE);
	SetMoveType(MOVETYPE_NONE);
	// 0 stands for no material recorded yet. ReportPlayerSurface drops reports of 0, so it can't
	// be mistaken for a reported one.
	m_iCurrentGameMaterial = 0;
	m_bDisabled = false;
	Enlist();
}

void CEnvPlayerSurfaceTrigger::OnRestore()
{
	BaseClass::OnRestore();
	// The list is not part of the saved data, so a restored trigger has to put itself back.
	Enlist();
}

void CEnvPlayerSurfaceTrigger::Enlist()
{
	std::vector<CHandle<CEnvPlayerSurfaceTrigger>>& list = SurfaceTriggers();
	for (const CHandle<CEnvPlayerSurfaceTrigger>& listed : list)
		if (listed.Get() == this)
			return;
	list.emplace_back(this);
}

// Records a change and leaves the output to the think. With target 65 and nothing recorded, a
// report of 66 is ignored and the record stays 0; 65 is recorded and fires "to"; another 65 is no
// change; 66 is recorded and fires "from"; 67 is ignored and the record stays 66. The record is
// therefore the last material that mattered to this trigger, not always the one under the player.
void CEnvPlayerSurfaceTrigger::OnPlayerMaterial(CBasePlayer*, int code)
{
	if (m_bDisabled || code == m_iCurrentGameMaterial)
		return;
	// Only stepping onto or off the watched material concerns this trigger.
	if (code != m_iTargetGameMaterial && m_iCurrentGameMaterial != m_iTargetGameMaterial)
		return;
	DevMsg(2, "Player changed material to %d (was %d)\n", code, m_iCurrentGameMaterial);
	m_iCurrentGameMaterial = code;
	SetThink(&CEnvPlayerSurfaceTrigger::UpdateMaterialThink);
	// The think fires for whatever is recorded when it runs, so a second change arriving before it
	// replaces the first instead of adding an output.
	SetNextThink(ThinkAtOnce());
}

void CEnvPlayerSurfaceTrigger::UpdateMaterialThink()
{
	// The outputs carry no activator, so targets that need the player can't get one from here.
	if (m_iCurrentGameMaterial == m_iTargetGameMaterial)
		m_OnSurfaceChangedToTarget.FireOutput(nullptr, this);
	else
		m_OnSurfaceChangedFromTarget.FireOutput(nullptr, this);
}

DATA_BEGIN(CEnvPlayerSurfaceTrigger)
DATA_KEYFIELD(m_iTargetGameMaterial, FIELD_INTEGER, "gamematerial")
DATA_FIELD(m_iCurrentGameMaterial, FIELD_INTEGER)
DATA_FIELD(m_bDisabled, FIELD_BOOLEAN)
DATA_THINKFUNC(UpdateMaterialThink)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_OUTPUT(m_OnSurfaceChangedToTarget, "OnSurfaceChangedToTarget")
DATA_OUTPUT(m_OnSurfaceChangedFromTarget, "OnSurfaceChangedFromTarget")
DATA_END()

QV_ENTITY_FACTORY(env_player_surface_trigger, CEnvPlayerSurfaceTrigger);

void CEnvPlayerSurfaceTrigger::ReportPlayerSurface(CBasePlayer* player, char material)
{
	if (material == 0)
		return;
	// A trigger's outputs may remove triggers, so walk a copy.
	const std::vector<CHandle<CEnvPlayerSurfaceTrigger>> listed = SurfaceTriggers();
	// Handles are resolved one at a time during the walk, so a trigger removed by an earlier step
	// is skipped.
	for (const CHandle<CEnvPlayerSurfaceTrigger>& handle : listed)
		if (CEnvPlayerSurfaceTrigger* trigger = handle.Get())
			trigger->OnPlayerMaterial(player, material);
}

// --- target_cdaudio ------------------------------------------------------------------------------------

class CTargetCDAudioRep : public CPointEntity
{
public:
	QV_CLASS(CTargetCDAudioRep, CPointEntity);
	DATA_DECLARE();

	void InputChangeCDTrack(InputData& data)
	{
		// With a single player slot the client is always entity 1, whoever activated the input.
		// Otherwise the activator must be a player, or nothing is sent.
		EdictSlot* client = nullptr;
		if (g_engineGlobals->maxClients == 1)
			client = engine->PEntityOfEntIndex(1);
		else if (data.pActivator && data.pActivator->IsPlayer())
			client = data.pActivator->edict();
		if (!client)
			return;
		char command[64];
		// The number is padded to three places, so track 7 gives "cd play   7". Tracks 0 to 30
		// play and -1 pauses; 31 or -2 only logs a warning.
		if (m_iTrack >= 0 && m_iTrack <= 30)
			std::snprintf(command, sizeof(command), "cd play %3d\n", m_iTrack);
		else if (m_iTrack == -1)
			std::snprintf(command, sizeof(command), "cd pause\n");
		else
		{
			Warning("TargetCDAudio - Track %d out of range\n", m_iTrack);
			return;
		}
		engine->ClientCommand(client, command);
	}

	int m_iTrack = 0;
};

DATA_BEGIN(CTargetCDAudioRep)
DATA_KEYFIELD(m_iTrack, FIELD_INTEGER, "track")
DATA_INPUTFUNC(FIELD_VOID, "ChangeCDTrack", InputChangeCDTrack)
DATA_END()

// --- target_changegravity ------------------------------------------------------------------------------

class CTargetChangeGravity : public CPointEntity
{
public:
	QV_CLASS(CTargetChangeGravity, CPointEntity);
	DATA_DECLARE();

	void InputChangeGrav(InputData& data)
	{
		CBasePlayer* player = ActivatingPlayer(data);
		if (!player)
			return;
		// 0 means nothing kept yet, so the first change keeps the gravity it replaces.
		if (m_iOldGrav == 0)
			m_iOldGrav = static_cast<int>(player->GetGravity());
		player->SetGravity(static_cast<float>(m_iGravity));
	}

	void InputResetGrav(InputData& data)
	{
		if (CBasePlayer* player = ActivatingPlayer(data))
			player->SetGravity(static_cast<float>(m_iOldGrav));
	}

	int m_iGravity = 0;
	int m_iOldGrav = 0;

private:
	// Gives null both for a missing activator and for one that isn't a player; the two gravity
	// inputs then leave everything as it was.
	static CBasePlayer* ActivatingPlayer(InputData& data)
	{
		return data.pActivator && data.pActivator->IsPlayer() ? ToBasePlayer(data.pActivator) : nullptr;
	}
};

// The kept gravity has no map key but is saved, so a reset after loading a game still has the
// value to go back to.
DATA_BEGIN(CTargetChangeGravity)
DATA_KEYFIELD(m_iGravity, FIELD_INTEGER, "gravity")
DATA_FIELD(m_iOldGrav, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "ChangeGrav", InputChangeGrav)
DATA_INPUTFUNC(FIELD_VOID, "ResetGrav", InputResetGrav)
DATA_END()

QV_ENTITY_FACTORY(target_cdaudio, CTargetCDAudioRep);
QV_ENTITY_FACTORY(target_changegravity, CTargetChangeGravity);
