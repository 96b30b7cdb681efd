// The player comes alive: spawn, the spawn spot, the per-level precache, restore
// from a saved game, the view models, and the client data its HUD is kept up with.
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/game_events.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/saverestoredata.h"
#include "server/world/ambient_generic.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "shared/entity/isaverestore.h"
#include "server/entity/saverestore_range.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/player/player.h"
#include "server/weapons/baseviewmodel.h"
#include "server/world/world.h"
#include "brodel1/math/collision.h"
#include "server/entry/takedamageinfo.h"
#include "shared/movement/gamemovement.h"
#include "server/entry/util_world.h"
#include "server/entry/server_clock.h"

bool CBasePlayer::s_bInitHUD = false;

namespace
{
constexpr int kPlayerSpawnTeamSpectator = 1;
constexpr int kCollisionGroupPlayer = 5;
constexpr int kDamagePoison = 0x20000;

const ViewVectors* PlayerSpawnView() { return g_gameRules ? g_gameRules->GetViewVectors() : nullptr; }

// The spot the last spawn used: a handle, so a spot removed since is forgotten.
EHANDLE g_hLastSpawn;

// The first entity of the class after the last spot (after none, the first of the class).
CBaseEntity* NextSpot(const char* className)
{
	return gEntList.FindEntityByClassname(g_hLastSpawn.Get(), className);
}

// One step through the deathmatch spots: none after the last, the first after none.
CBaseEntity* NextDeathmatchSpot(CBaseEntity* from)
{
	return gEntList.FindEntityByClassname(from, "info_player_deathmatch");
}

CBaseEntity* SelectDeathmatchSpot(CBasePlayer* player)
{
	CBaseEntity* start = g_hLastSpawn.Get();
	for (int steps = EngineRandomInt(1, 5); steps > 0; --steps)
		start = NextDeathmatchSpot(start);
	if (!start)
		start = NextDeathmatchSpot(nullptr);
	if (!start)
		return nullptr;
	CBaseEntity* spot = start;
	do
	{
		if (g_gameRules->IsSpawnPointValid(spot, player) && spot->GetAbsOrigin() != vec3_origin)
			return spot;
		spot = NextDeathmatchSpot(spot);
		if (!spot)
			spot = NextDeathmatchSpot(nullptr);
	} while (spot != start);
	// Every spot refused: the start is taken, and whoever stands on it makes room.
	CBaseEntity* list[64];
	const int count = UTIL_EntitiesInSphere(list, 64, start->GetAbsOrigin(), 128.0f, 0);
	for (int i = 0; i < count; ++i)
	{
		CBasePlayer* other = ToBasePlayer(list[i]);
		if (other && other != player)
			other->TakeDamage(CTakeDamageInfo(GetWorldEntity(), GetWorldEntity(), 300.0f, DMG_GENERIC));
	}
	return start;
}
} // namespace

void ResetLastSpawnPoint() { g_hLastSpawn = nullptr; }

void CBasePlayer::Spawn()
{
	SetClassname("player");
	SharedSpawn();
	if (!m_bSimulatedEveryTick || !m_bAnimatedEveryTick)
	{
		m_bSimulatedEveryTick = m_bAnimatedEveryTick = true;
		NetworkStateChanged();
	}
	if (m_ArmorValue != 0)
		SetArmorValue(0);
	AddEFlags(EFLAG_DONTBLOCKLOS);
	SetMaxHealth(GetHealth());
	const bool fake = (GetFlags() & FL_FAKECLIENT) != 0;
	ClearFlags();
	AddFlag((fake ? FL_CLIENT | FL_FAKECLIENT : FL_CLIENT) | FL_AIMTARGET);
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	m_AirFinished = now + 7.0f;
	m_nDrownDmgRate = 10;
	SetEffects(GetEffects() & EFFECTF_NOSHADOW);
	m_DmgTake = 0.0f;
	m_DmgSave = 0.0f;
	m_bitsHUDDamage = -1;
	m_bitsDamageType = 0;
	m_afPhysicsFlags = 0;
	SetFOV(this, 0, 0.0f);
	m_flNextDecalTime = 0.0f;
	m_flTimeStepSound = 0.0f;
	m_flFieldOfView = 0.766f;
	m_flGeigerDelay = now + 2.0f;
	m_vecAdditionalPVSOrigin = vec3_origin;
	m_vecCameraPVSOrigin = vec3_origin;
	if (!m_fGameHUDInitialized && g_gameRules)
		g_gameRules->SetDefaultPlayerTeam(this);
	if (g_gameRules)
		g_gameRules->GetPlayerSpawnSpot(this);
	if (const ViewVectors* view = PlayerSpawnView())
		SetViewOffset(view->m_vView);
	Precache();
	m_bitsDamageType = 0;
	m_bitsHUDDamage = -1;
	// Through the setter: one who died under water would keep the suit's breather draining for good.
	SetPlayerUnderwater(false);
	m_iTrain = TRAIN_NEW;
	m_HackedGunPos = Vector(0, 32, 0);
	if (m_iPlayerSound == -1)
		Msg("Couldn't alloc player sound slot!\n");
	SetThink(nullptr);
	m_fInitHUD = true;
	m_fWeapon = false;
	m_iClientBattery = -1;
	m_lastx = m_lasty = 0;
	m_lastNavAreaId = 0;
	if (NavMeshInstance)
		NavMeshInstance->ResetPlayerCounts();
	if (m_szLastPlaceName[0])
	{
		NetworkStateChanged();
		m_szLastPlaceName[0] = '\0';
	}
	if (enginesound)
	{
		CSingleUserRecipientFilter user(this);
		enginesound->SetPlayerDSP(user, 0, false);
	}
	CreateViewModel(0);
	SetCollisionGroup(kCollisionGroupPlayer);
	if (m_iPlayerLocked)
	{
		m_iPlayerLocked = 0;
		LockPlayerInPlace();
	}
	if (GetTeamNumber() == kPlayerSpawnTeamSpectator)
		StartObserverMode(m_iObserverLastMode);
	else
		StopObserverMode();
	color32 black;
	black.a = 255;
	UTIL_ScreenFade(this, black, 0.0f, 0.0f, FFADE_IN | FFADE_PURGE);
	if (g_gameRules)
		g_gameRules->PlayerSpawn(this);
	SetNetworked(m_flLaggedMovementValue, 1.0f);
	m_vecSmoothedVelocity = vec3_origin;
	InitVCollision();
	if (IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("player_spawn") : nullptr)
	{
		event->SetInt("userid", GetUserID());
		gameeventmanager->FireEvent(event);
	}
	m_bPendingAnimation = false;
}

void CBasePlayer::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound("Player.FallGib");
	PrecacheScriptSound("Player.Death");
	PrecacheScriptSound("Player.PlasmaDamage");
	PrecacheScriptSound("Player.SonicDamage");
	PrecacheScriptSound("Player.DrownStart");
	PrecacheScriptSound("Player.DrownContinue");
	PrecacheScriptSound("Player.Wade");
	PrecacheScriptSound("Player.AmbientUnderWater");
	m_flGeigerRange = 1000.0f;
	m_iGeigerRangePrev = 1000;
	m_iClientBattery = -1;
	m_iUpdateTime = 5;
	if (s_bInitHUD)
		m_fInitHUD = true;
}

void CBasePlayer::Activate()
{
	BaseClass::Activate();
	gEntList.RebuildPlayerList();
}

CBaseEntity* CBasePlayer::EntSelectSpawnPoint()
{
	CBaseEntity* spot = nullptr;
	if (g_gameRules && g_gameRules->IsCoOp())
	{
		spot = NextSpot("info_player_coop");
		if (!spot)
			spot = NextSpot("info_player_start");
	}
	else if (g_gameRules && g_gameRules->IsDeathmatch())
	{
		spot = SelectDeathmatchSpot(this);
	}
	if (!spot)
	{
		const char* startSpot = g_engineGlobals ? g_engineGlobals->startspot : nullptr;
		if (startSpot && startSpot[0])
		{
			spot = gEntList.FindEntityByName(nullptr, startSpot);
		}
		else
		{
			for (CBaseEntity* start = gEntList.FindEntityByClassname(nullptr, "info_player_start"); start && !spot;
				 start = gEntList.FindEntityByClassname(start, "info_player_start"))
			{
				if (start->m_spawnflags & 1)
					spot = start;
			}
			if (!spot)
				spot = gEntList.FindEntityByClassname(nullptr, "info_player_start");
		}
	}
	if (spot)
	{
		g_hLastSpawn = spot;
		return spot;
	}
	Warning("PutClientInServer: no info_player_start on level\n");
	return CBaseEntity::FromEdictIndex(0);
}

int CBasePlayer::Restore(IRestore& restore)
{
	if (!BaseClass::Restore(restore))
		return 0;
	RestoreInRange(GetDebugName(), "m_iObserverMode", m_iObserverMode, OBSERVE_NONE, OBSERVE_ROAMING,
				   int32_t(OBSERVE_NONE));
	RestoreInRange(GetDebugName(), "m_iObserverLastMode", m_iObserverLastMode, OBSERVE_NONE, OBSERVE_ROAMING,
				   int32_t(OBSERVE_NONE));
	// The suit's next sentence goes into this place of its queue.
	const int lastSuitPlace = static_cast<int>(sizeof(m_rgSuitPlayList) / sizeof(m_rgSuitPlayList[0])) - 1;
	RestoreInRange(GetDebugName(), "m_iSuitPlayNext", m_iSuitPlayNext, 0, lastSuitPlace, int32_t(0));
	const CSaveLevelInfo* info = restore.GetGameSaveRestoreInfo();
	if (info && !info->useLandmark)
	{
		Msg("No Landmark:%s\n", info->landmarkName);
		if (CBaseEntity* spot = EntSelectSpawnPoint())
		{
			SetLocalOrigin(spot->GetAbsOrigin() + Vector(0, 0, 1));
			SetLocalAngles(spot->GetAbsAngles());
		}
	}
	pl.v_angle.z = 0.0f;
	SetLocalAngles(pl.v_angle);
	NetworkSet(pl.fixangle, 1);
	SetPlayerUnderwater(false);
	const ViewVectors* vectors = PlayerSpawnView();
	if ((GetFlags() & FL_DUCKING) && vectors)
	{
		// A crouched player saved half in the floor is lifted out of it.
		Vector origin = GetLocalOrigin();
		for (int step = 0; step < 18; ++step)
		{
			TraceResult trace;
			UTIL_TraceHull(origin, origin, vectors->m_vDuckHullMin, vectors->m_vDuckHullMax, HITS_PLAYERSOLID, this,
						   COLGROUP_PLAYER_MOVEMENT, &trace);
			if (!trace.startsolid)
				break;
			origin.z += 1.0f;
		}
		SetLocalOrigin(origin);
		UTIL_SetSize(this, vectors->m_vDuckHullMin, vectors->m_vDuckHullMax);
		m_Local.Set(m_Local.m_bDucked, true);
	}
	else
	{
		m_Local.Set(m_Local.m_bDucked, false);
		if (vectors)
			UTIL_SetSize(this, vectors->m_vHullMin, vectors->m_vHullMax);
	}
	InitVCollision();
	return 1;
}

void CBasePlayer::OnRestore()
{
	BaseClass::OnRestore();
	SetViewEntity(m_hViewEntity.Get());
}

// --- view models ------------------------------------------------------------------------------

CBaseViewModel* CBasePlayer::GetViewModel(int index) const
{
	if (index < 0 || index > 1)
		return nullptr;
	return dynamic_cast<CBaseViewModel*>(m_hViewModel[index].Get());
}

void CBasePlayer::CreateViewModel(int index)
{
	if (index < 0 || index > 1 || m_hViewModel[index].Get())
		return;
	CBaseViewModel* viewModel = dynamic_cast<CBaseViewModel*>(CreateEntityByName("viewmodel"));
	if (!viewModel)
		return;
	viewModel->SetAbsOrigin(GetAbsOrigin());
	viewModel->SetOwner(this);
	viewModel->SetIndex(index);
	DispatchSpawn(viewModel);
	viewModel->FollowEntity(this, true);
	m_hViewModel[index] = viewModel;
	NetworkStateChanged();
}

void CBasePlayer::HideViewModels()
{
	for (int i = 0; i < 2; ++i)
	{
		if (CBaseViewModel* viewModel = GetViewModel(i))
			viewModel->SetWeaponModel(nullptr, nullptr);
	}
}

void CBasePlayer::DestroyViewModels()
{
	for (int i = 1; i >= 0; --i)
	{
		if (CBaseEntity* viewModel = m_hViewModel[i].Get())
		{
			UTIL_Remove(viewModel);
			m_hViewModel[i] = nullptr;
			NetworkStateChanged();
		}
	}
}

// --- client data ------------------------------------------------------------------------------

void CBasePlayer::UpdateClientData()
{
	CSingleUserRecipientFilter user(this);
	user.MakeReliable();
	if (m_fInitHUD)
	{
		m_fInitHUD = false;
		s_bInitHUD = false;
		UserMessageBegin(user, "ResetHUD");
		WRITE_BYTE(0);
		MessageEnd();
		if (!m_fGameHUDInitialized)
		{
			if (g_gameRules)
				g_gameRules->InitHUD(this);
			InitHUD();
			m_fGameHUDInitialized = true;
			if (g_gameRules && g_gameRules->IsMultiplayer())
				g_EventQueue.AddEvent("game_player_manager", "OnPlayerJoin", variant_t(), 0.0f, this, this);
		}
		g_EventQueue.AddEvent("game_player_manager", "OnPlayerSpawn", variant_t(), 0.0f, this, this);
	}
	CWorld* world = GetWorldEntity();
	if (world && world->GetDisplayTitle())
	{
		UserMessageBegin(user, "GameTitle");
		MessageEnd();
		world->SetDisplayTitle(false);
	}
	if (m_ArmorValue != m_iClientBattery)
	{
		m_iClientBattery = m_ArmorValue;
		if (usermessages && usermessages->LookupUserMessage("Battery") != -1)
		{
			UserMessageBegin(user, "Battery");
			WRITE_SHORT(m_ArmorValue);
			MessageEnd();
		}
	}
	SendTrainState();
	for (int i = 0; i < WeaponCount(); ++i)
	{
		if (CBaseCombatWeapon* weapon = GetWeapon(i))
			weapon->UpdateActiveState(this);
	}
	const bool poisoned =
		(m_bitsDamageType & kDamagePoison) && m_nPoisonRestored < m_nPoisonDmg && GetHealth() < 100;
	SetLocal(m_Local.m_bPoisoned, poisoned);
	if (g_gameRules)
		g_gameRules->UpdateClientData(this);
}

void CBasePlayer::SendTrainState()
{
	if (m_iTrain < 0x40)
		return;
	CSingleUserRecipientFilter user(this);
	user.MakeReliable();
	UserMessageBegin(user, "Train");
	WRITE_BYTE(m_iTrain & 0x0F);
	MessageEnd();
	m_iTrain &= ~TRAIN_NEW;
}

void CBasePlayer::ForceFullClientUpdate()
{
	m_iTrain |= TRAIN_NEW;
	m_iClientBattery = -1;
	m_fWeapon = false;
	m_fInitHUD = true;
	UpdateClientData();
	// The client dropped its sounds: the playing ambient sounds start again.
	RestartAmbientSounds();
}
