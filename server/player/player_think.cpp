// The thinks around each command's movement, the train controls, the body
// animation, the player lock of scripted sequences and the player's AI sound.
#include <cstdio>
#include <cstring>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entry/server_clock.h"
#include "server/animation/basecombatweapon.h"
#include "server/sound/soundemittersystem.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/player/player.h"
#include "server/world/tracktrain.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

namespace
{
constexpr int kSoundPlayer = 4;
constexpr int kSpawnflagNoControl = 0x2;
constexpr int kFirstGameLayerActivity = 856;
constexpr unsigned int kTrainBelowMask = 0x1400B;

bool Alive(const CBasePlayer* player) { return player->GetLifeState() == LIFESTATE_ALIVE; }

struct BodyAnimation
{
	const char* sequence;
	int activity;
};

// The body sequence and activity of each player animation; the rest play the idle.
// The game layer's animations use the ten activities after the shared ones (856 on).
BodyAnimation BodyAnimationFor(int animation)
{
	static const char* const kGameLayer[] = {"pickup",		   "testing",		   "newreachup",
											 "pickup",		   "testing",		   "newreachup",
											 "Open_door_away", "Open_door_towards_right",
											 "Open_door_towards_left", "sledgehammer"};
	switch (animation)
	{
	case PLAYER_WALK:
		return {"walk_all", ACT_WALK};
	case PLAYER_JUMP:
		return {"jump_holding_jump", ACT_HOP};
	case PLAYER_WALK_BACKWARDS:
		return {"walk_all", ACT_STEP_BACK};
	default:
		if (animation >= PLAYER_PICKUP_LOW && animation <= PLAYER_SLEDGEHAMMER)
			return {kGameLayer[animation - PLAYER_PICKUP_LOW], kFirstGameLayerActivity + animation - PLAYER_PICKUP_LOW};
		return {"idle_subtle", ACT_IDLE};
	}
}
} // namespace

void CBasePlayer::PreThink()
{
	if (g_fGameOver || m_iPlayerLocked)
		return;
	ItemPreFrame();
	WaterMove();
	UpdateFlashlightHud();
	UpdateClientData();
	CheckTimeBasedDamage();
	CheckSuitUpdate();
	if (m_iObserverMode > OBSERVE_FIXED)
		CheckObserverSettings();
	if (GetLifeState() > LIFESTATE_ALIVE)
		return;
	if (!TrainControls())
		return;
	if (m_nButtons & BUTTON_JUMP)
		Jump();
	if ((m_nButtons & BUTTON_DUCK) || (GetFlags() & FL_DUCKING) || (m_afPhysicsFlags & PLAYERF_DUCKING))
		Duck();
	if (!(GetFlags() & FL_ONGROUND))
		SetFallVelocity(-GetAbsVelocity().z);
	UpdateLastKnownArea();
}

void CBasePlayer::UpdateFlashlightHud()
{
	if (g_gameRules && g_gameRules->AllowFlashlight())
		SetLocal(m_Local.m_iHideHUD, m_Local.m_iHideHUD & ~HIDEHUD_FLASHLIGHT);
	else
		SetLocal(m_Local.m_iHideHUD, m_Local.m_iHideHUD | HIDEHUD_FLASHLIGHT);
}

void CBasePlayer::UpdateLastKnownArea()
{
	CNavArea* area = NavMeshInstance ? NavMeshInstance->GetAreaAt(GetAbsOrigin(), 120.0f) : nullptr;
	if (!area || area->m_areaId == m_lastNavAreaId)
		return;
	const int team = GetTeamNumber() % 2;
	// By id: a reloaded or edited mesh may have freed the area the player last stood in.
	CNavArea* last = NavMeshInstance->FindAreaById(m_lastNavAreaId);
	if (last && last->m_occupantCount[team] > 0)
		--last->m_occupantCount[team];
	if (area->m_occupantCount[team] < 255)
		++area->m_occupantCount[team];
	m_lastNavAreaId = area->m_areaId;
	// An area without a place leaves the last place's name standing.
	const char* place = NavMeshInstance->GetPlaceName(area->m_placeIndex);
	if (place && place[0] && strcmp(place, m_szLastPlaceName) != 0)
	{
		snprintf(m_szLastPlaceName, sizeof(m_szLastPlaceName), "%s", place);
		NetworkStateChanged();
	}
}

bool CBasePlayer::TrainControls()
{
	if (m_afPhysicsFlags & PLAYERF_ONTRAIN)
		AddFlag(FL_ATCONTROLS);
	else
		RemoveFlag(FL_ATCONTROLS);

	if (!(m_afPhysicsFlags & PLAYERF_ONTRAIN))
	{
		if (m_iTrain & TRAIN_ACTIVE)
			m_iTrain = TRAIN_NEW;
		return true;
	}
	CBaseEntity* train = GetGroundEntity();
	if (train && !(train->ObjectCaps() & CAPS_DIRECTIONAL_USE))
		train = nullptr;
	if (!train)
	{
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		if (weapon && (weapon->ObjectCaps() & CAPS_DIRECTIONAL_USE))
		{
			m_iTrain = TRAIN_NEW | ((m_nButtons & BUTTON_FORWARD)
										? TRAIN_FAST
										: ((m_nButtons & BUTTON_BACK) ? TRAIN_BACK : TRAIN_NEUTRAL));
			return false;
		}
		// Not standing on it: the train may still lie just below the player's feet.
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() + Vector(0, 0, -38), kTrainBelowMask, this, 0, &trace);
		if (trace.fraction < 1.0f)
			train = TraceHitEntity(trace);
		if (!train || !(train->ObjectCaps() & CAPS_DIRECTIONAL_USE) || !train->OnControls(this))
		{
			m_afPhysicsFlags &= ~PLAYERF_ONTRAIN;
			m_iTrain = TRAIN_NEW | TRAIN_OFF;
			return false;
		}
	}
	else if (!(GetFlags() & FL_ONGROUND) || (train->m_spawnflags & kSpawnflagNoControl) ||
			 (m_nButtons & (BUTTON_MOVELEFT | BUTTON_MOVERIGHT)))
	{
		m_afPhysicsFlags &= ~PLAYERF_ONTRAIN;
		m_iTrain = TRAIN_NEW | TRAIN_OFF;
		return false;
	}
	SetAbsVelocity(vec3_origin);
	float value = 0.0f;
	if (m_afButtonPressed & BUTTON_FORWARD)
		value = 1.0f;
	else if (m_afButtonPressed & BUTTON_BACK)
		value = -1.0f;
	else
		return true;
	train->Use(this, this, USEMODE_SET, value);
	m_iTrain = TrainSpeedLevel(train) | TRAIN_NEW;
	return true;
}

void CBasePlayer::Duck()
{
	if ((m_nButtons & BUTTON_DUCK) && m_nPlayerActivity != ACT_LEAP)
		SetAnimation(PLAYER_WALK);
}

void CBasePlayer::PostThink()
{
	m_vecSmoothedVelocity = GetAbsVelocity() * 0.1f + m_vecSmoothedVelocity * 0.9f;
	if (!g_fGameOver && !m_iPlayerLocked && Alive(this))
	{
		if (const ViewVectors* view = g_gameRules ? g_gameRules->GetViewVectors() : nullptr)
		{
			if (GetFlags() & FL_DUCKING)
				SetCollisionBounds(view->m_vDuckHullMin, view->m_vDuckHullMax);
			else
				SetCollisionBounds(view->m_vHullMin, view->m_vHullMax);
		}
		if (CBaseEntity* held = m_hUseEntity.Get())
		{
			CBaseCombatWeapon* weapon = GetActiveWeapon();
			// What the player drives keeps him only while his weapon is put away (or going away).
			if (held->OnControls(this) && (!weapon || weapon->IsEffectActive(EFFECTF_NODRAW) ||
										   weapon->GetActivity() == ACT_VM_HOLSTER))
			{
				held->Use(this, this, USEMODE_SET, 2.0f);
			}
			else
			{
				ClearUseEntity();
			}
		}
		ItemPostFrame();
		if (GetFlags() & FL_ONGROUND)
		{
			if (m_Local.m_flFallVelocity > 64.0f && g_gameRules && !g_gameRules->IsMultiplayer())
				CSoundEnt::InsertSound(kSoundPlayer, GetAbsOrigin(), static_cast<int>(m_Local.m_flFallVelocity), 0.2f,
									   this);
			SetFallVelocity(0.0f);
		}
		// Body animation.
		const Vector velocity = GetAbsVelocity();
		if (m_hVehicle.Get())
		{
			SetAnimation(PLAYER_IN_VEHICLE);
		}
		else if (velocity.x == 0.0f && velocity.y == 0.0f)
		{
			if (m_bPendingAnimation)
			{
				SetAnimation(m_nPendingAnimation);
				if (IsSequenceFinished())
					m_bPendingAnimation = false;
			}
			else
			{
				SetAnimation(PLAYER_IDLE);
			}
		}
		else if (GetFlags() & FL_ONGROUND)
		{
			Vector forward;
			AnglesToVectors(BodyAngles(), &forward, nullptr, nullptr);
			SetAnimation(DotProduct(velocity, forward) > 0.0f ? PLAYER_WALK : PLAYER_WALK_BACKWARDS);
			m_bPendingAnimation = false;
		}
		else if (GetWaterLevel() >= 2)
		{
			SetAnimation(PLAYER_WALK);
		}
		// A player without a model (the base player has none of its own) has nothing to animate.
		if (GetStudioHeader())
		{
			if (GetSequence() == -1)
				SetSequence(0);
			StudioFrameAdvance();
			DispatchAnimEvents(this);
		}
		NetworkSet(m_flSimulationTime, g_engineGlobals ? g_engineGlobals->curtime : 0.0f);
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
			weapon->Operator_FrameUpdate(this);
		UpdatePlayerSound();
		if (m_bTestPositionActive)
		{
			SetLocalOrigin(m_vecTestPosition);
			SetLocalAngles(m_Local.m_vecPunchAngle);
			const float pitch = EngineRandomFloat(-25, 25);
			const float yaw = EngineRandomFloat(-25, 25);
			const float roll = EngineRandomFloat(-25, 25);
			m_Local.Set(m_Local.m_vecPunchAngle, QAngle(pitch, yaw, roll));
			m_Local.m_vecPunchAngleVel.Init();
			m_Local.MarkChanged();
		}
		PostThinkVPhysics();
	}
	SimulatePlayerSimulatedEntities();
}

void CBasePlayer::SetAnimation(int animation)
{
	if (GetFlags() & (FL_FROZEN | FL_UICONTROL))
		animation = PLAYER_IDLE;
	BodyAnimation body = BodyAnimationFor(animation);
	float moveYaw = 0.0f;
	if (animation == PLAYER_IDLE && m_nPlayerActivity == ACT_HOP && !(GetFlags() & FL_ONGROUND))
		body = {"jump_holding_jump", ACT_HOP};
	else if (animation == PLAYER_WALK_BACKWARDS)
		moveYaw = -180.0f;
	m_nPlayerActivity = body.activity;
	if (animation == PLAYER_IDLE || animation == PLAYER_WALK || animation == PLAYER_WALK_BACKWARDS)
		SetPoseParameterByName("move_yaw", moveYaw);
	if (!GetStudioHeader())
		return;
	int sequence = LookupSequence(body.sequence);
	if (sequence < 0)
		sequence = 0;
	if (sequence == GetSequence())
		return;
	ResetSequence(sequence);
	SetCycle(0.0f);
}

// --- lock, control and test position ------------------------------------------------------------

void CBasePlayer::LockPlayerInPlace()
{
	if (m_iPlayerLocked)
		return;
	AddFlag(FL_FROZEN | FL_GODMODE);
	SetMoveType(MOVETYPE_NONE);
	m_iPlayerLocked = 1;
	UpdateClientData();
}

void CBasePlayer::UnlockPlayer()
{
	if (!m_iPlayerLocked)
		return;
	RemoveFlag(FL_FROZEN | FL_GODMODE);
	SetMoveType(MOVETYPE_WALK);
	m_iPlayerLocked = 0;
}

void CBasePlayer::EnableControl(bool enable)
{
	if (enable)
		RemoveFlag(FL_FROZEN);
	else
		AddFlag(FL_FROZEN);
}

void CBasePlayer::SetTestPosition(const Vector& origin)
{
	m_vecTestPosition = origin;
	m_bTestPositionActive = true;
}

void CBasePlayer::PushPlayer(const Vector& force)
{
	SetGroundEntity(nullptr);
	ApplyAbsVelocityImpulse(force);
}

void CBasePlayer::UpdatePlayerSound()
{
	CSound* sound = m_iPlayerSound >= 0 ? CSoundEnt::SoundPointerForIndex(m_iPlayerSound) : nullptr;
	if (!sound)
	{
		Msg("Client lost reserved sound!\n");
		return;
	}
	if (GetFlags() & FL_NOTARGET)
	{
		sound->m_iVolume = 0;
		return;
	}
	int volume = 0;
	if (GetFlags() & FL_ONGROUND)
	{
		const float speed = GetAbsVelocity().Length();
		volume = speed > 512.0f ? 512 : static_cast<int>(speed);
	}
	if (m_nButtons & BUTTON_JUMP)
		volume += 100;
	m_iTargetVolume = volume;
	// What NPCs hear rises with the player's noise at once but dies away slowly.
	if (sound->m_iVolume < volume)
		sound->m_iVolume = volume;
	else if (sound->m_iVolume > volume)
	{
		const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
		sound->m_iVolume = static_cast<int>(sound->m_iVolume - 250.0f * frameTime);
		if (sound->m_iVolume < volume)
			sound->m_iVolume = 0;
	}
	sound->m_vecOrigin = GetAbsOrigin();
	sound->m_iType = kSoundPlayer;
}

int TrainSpeedLevel(int speed, int maxSpeed)
{
	if (speed < 0)
		return TRAIN_BACK;
	if (speed == 0)
		return TRAIN_NEUTRAL;
	// A train without a positive top speed counts as going flat out.
	if (maxSpeed <= 0)
		return TRAIN_FAST;
	const float ratio = static_cast<float>(speed) / static_cast<float>(maxSpeed);
	if (ratio < 0.33f)
		return TRAIN_SLOW;
	if (ratio < 0.66f)
		return TRAIN_MEDIUM;
	return TRAIN_FAST;
}

int TrainSpeedLevel(CBaseEntity* train)
{
	const CFuncTrackTrain* track = dynamic_cast<CFuncTrackTrain*>(train);
	return TrainSpeedLevel(static_cast<int>(train->m_flSpeed), track ? static_cast<int>(track->GetMaxSpeed()) : 0);
}
