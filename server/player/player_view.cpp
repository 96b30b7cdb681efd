// What the player sees and where its shots go: field of view, punch, autoaim,
// the movement constraint, lag-compensation interest, and the observer modes,
// teams and transmit rule of a player who watches instead of playing.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/game_events.h"
#include "platform/engine/server_game_entities.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/player/team.h"
#include "server/effects/screen_effects.h"

namespace
{
constexpr unsigned int kShotMask = 0x46004003;
constexpr int kPlayerViewTeamSpectator = 1;
constexpr int kPlayerViewCollisionGroupPlayerMovement = 8;
constexpr int kLifeRespawnable = 3;

float CvarFloat(const char* name, float fallback)
{
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	return var ? var->GetFloat() : fallback;
}

// 0 free, 1 teammates only and in-eye, 2 fixed only: what dead players on a team may watch.
int ForceCamera() { return static_cast<int>(CvarFloat("mp_forcecamera", 0.0f)); }

// Whether a line between the two crosses the water surface.
bool AcrossWater(CBaseEntity* viewer, CBaseEntity* target)
{
	// Level 3 is fully under water. From below, a target that is merely wading (1 or 2) does not
	// count as across; from above, a wading viewer and a submerged target do.
	return (viewer->GetWaterLevel() != 3 && target->GetWaterLevel() == 3) ||
		   (viewer->GetWaterLevel() == 3 && target->GetWaterLevel() == 0);
}

float NormalizeAngle(float angle)
{
	// fmod leaves a value strictly between -360 and 360, so one correction is enough: 630 becomes
	// 270, then -90.
	angle = std::fmod(angle, 360.0f);
	if (angle > 180.0f)
		angle -= 360.0f;
	if (angle < -180.0f)
		angle += 360.0f;
	return angle;
}
} // namespace

// --- field of view and punch -------------------------------------------------------------------

bool CBasePlayer::SetFOV(CBaseEntity* requester, int fov, float rate)
{
	if (!requester)
		return false;
	// The zoom has one owner. While it is held, another requester is refused unless the owner is a
	// yielding map zoom. A fov of 0 from the owner gives ownership up, and GetFOV then falls back
	// to the default.
	CBaseEntity* owner = m_hZoomOwner.Get();
	if (owner && owner != requester)
	{
		// A map's zoom may let another take the view; the owner stays.
		if (!IsYieldingEnvZoom(owner))
			return false;
	}
	else
	{
		m_hZoomOwner = fov != 0 ? requester : nullptr;
	}
	SetLocal(m_Local.m_iFOV, static_cast<int32_t>(fov));
	SetLocal(m_Local.m_flFOVRate, rate);
	return true;
}

void CBasePlayer::SetDefaultFOV(int fov)
{
	const int value = fov != 0 ? fov : (g_gameRules ? g_gameRules->DefaultFOV() : 0);
	SetLocal(m_Local.m_iDefaultFOV, static_cast<int32_t>(value));
}

int CBasePlayer::GetFOV() const { return m_Local.m_iFOV ? m_Local.m_iFOV : GetDefaultFOV(); }

void CBasePlayer::SnapEyeAngles(const QAngle& angles)
{
	NetworkSet(pl.v_angle, angles);
	NetworkSet(pl.fixangle, 1);
}

// Observers watching through this player's eyes get the same punch. It is written straight into
// their local data rather than through this method, so it does not spread on to their own
// watchers. A player who is not alive keeps the punch to itself.
void CBasePlayer::SetPunchAngle(const QAngle& angles)
{
	SetLocal(m_Local.m_vecPunchAngle, angles);
	if (GetLifeState() != LIFESTATE_ALIVE)
		return;
	const int clients = g_engineGlobals ? g_engineGlobals->maxClients : 0;
	for (int i = 1; i <= clients; ++i)
	{
		CBasePlayer* other = ToBasePlayer(CBaseEntity::FromEdictIndex(i));
		if (other && other != this && other->GetObserverMode() == OBSERVE_IN_EYE &&
			other->GetObserverTarget() == this)
			other->SetLocal(other->m_Local.m_vecPunchAngle, angles);
	}
}

void CBasePlayer::ShowCrosshair(bool show)
{
	const int32_t hidden = show ? (m_Local.m_iHideHUD & ~HIDEHUD_CROSSHAIR) : (m_Local.m_iHideHUD | HIDEHUD_CROSSHAIR);
	SetLocal(m_Local.m_iHideHUD, hidden);
}

// --- movement constraint -----------------------------------------------------------------------

void CBasePlayer::ActivateMovementConstraint(CBaseEntity* entity, const Vector& center, float radius, float width,
											 float speedFactor)
{
	EHANDLE handle;
	handle = entity;
	SetNetworked(m_hConstraintEntity, handle);
	SetNetworked(m_vecConstraintCenter, center);
	SetNetworked(m_flConstraintRadius, radius);
	SetNetworked(m_flConstraintWidth, width);
	SetNetworked(m_flConstraintSpeedFactor, speedFactor);
}

void CBasePlayer::DeactivateMovementConstraint()
{
	SetNetworked(m_hConstraintEntity, EHANDLE());
	SetNetworked(m_flConstraintRadius, 0.0f);
	SetNetworked(m_vecConstraintCenter, vec3_origin);
}

// --- lag compensation interest -------------------------------------------------------------------

bool CBasePlayer::WantsLagCompensationOnEntity(const CBasePlayer* other, const CUserCmd* command,
											   const CEdictBitSet* transmitEntities) const
{
	if (!other || !command)
		return false;
	// Players the command cannot concern are dropped first: teammates while friendly fire is off,
	// and those outside the given transmit set. A null set skips that test.
	if (CvarFloat("mp_friendlyfire", 0.0f) == 0.0f && other->GetTeamNumber() == GetTeamNumber())
		return false;
	if (transmitEntities && !transmitEntities->Get(other->entindex()))
		return false;
	const Vector delta = other->GetAbsOrigin() - GetAbsOrigin();
	// Someone this near may have crossed the view within the rewind time, so direction is not
	// checked. With a top speed of 320 and sv_maxunlag at 1 the distance is 1.5 * 320 * 1 = 480
	// units.
	if (delta.Length() < 1.5f * other->m_flMaxspeed * CvarFloat("sv_maxunlag", 1.0f))
		return true;
	Vector forward;
	AnglesToVectors(QAngle(command->viewAngles.x, command->viewAngles.y, 0.0f), &forward, nullptr, nullptr);
	Vector direction = delta;
	NormalizeVector(direction);
	// 0.707107 is the cosine of 45 degrees: farther players count when inside a 90 degree cone
	// around the command's view.
	return DotProduct(forward, direction) >= 0.707107f;
}

// --- autoaim -----------------------------------------------------------------------------------

bool CBasePlayer::ShouldAutoaim()
{
	if (g_engineGlobals && g_engineGlobals->maxClients > 1)
		return false;
	return !(g_gameRules && g_gameRules->IsSkillLevel(3));
}

Vector CBasePlayer::GetAutoaimVector(float scale)
{
	QAngle angles = EyeAngles() + m_Local.m_vecPunchAngle;
	if (ShouldAutoaim() && scale != 0.0f)
	{
		const Vector source = Weapon_ShootPosition();
		// Cleared before the search because AutoaimDeflection adds m_vecAutoAim to the aim; the
		// previous call's deflection would otherwise feed into this one.
		m_vecAutoAim.Init();
		QAngle deflection = AutoaimDeflection(source, 16384.0f, scale);
		if (g_gameRules && !g_gameRules->AllowAutoTargetCrosshair())
			SetNetworked(m_fOnTarget, false);
		// The deflection is a plain difference of angles and must be wrapped before clamping: a
		// target at yaw 359 seen from yaw 1 gives 358, which would clamp to 12 instead of becoming
		// -2.
		deflection.x = NormalizeAngle(deflection.x);
		deflection.y = NormalizeAngle(deflection.y);
		deflection.x = deflection.x < -25.0f ? -25.0f : (deflection.x > 25.0f ? 25.0f : deflection.x);
		deflection.y = deflection.y < -12.0f ? -12.0f : (deflection.y > 12.0f ? 12.0f : deflection.y);
		// Nine tenths of the clamped angles are kept, so the pull is at most 22.5 degrees in pitch
		// and 10.8 in yaw.
		m_vecAutoAim = QAngle(deflection.x * 0.9f, deflection.y * 0.9f, deflection.z * 0.9f);
		angles = angles + m_vecAutoAim;
	}
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	return forward;
}

// Returns the angles to add to the view to reach a target, or zero when no pull is needed or
// nothing qualifies. What lies straight along the aim is tried first; otherwise the entities in
// the aim list compete by a score, lowest best.
QAngle CBasePlayer::AutoaimDeflection(const Vector& source, float distance, float scale)
{
	if (!ShouldAutoaim())
	{
		SetNetworked(m_fOnTarget, false);
		return QAngle();
	}
	const QAngle aim = EyeAngles() + m_Local.m_vecPunchAngle + m_vecAutoAim;
	Vector forward, right, up;
	AnglesToVectors(aim, &forward, &right, &up);
	SetNetworked(m_fOnTarget, false);
	m_hAutoAimTarget = nullptr;

	TraceResult trace;
	UTIL_TraceLine(source, source + forward * distance, kShotMask, this, 0, &trace);
	CBaseEntity* hit = trace.fraction < 1.0f ? TraceHitEntity(trace) : nullptr;
	// The aim already meets something that takes damage, so no pull is needed. m_fOnTarget still
	// depends on its FL_AIMTARGET flag, and a hit across the water surface falls through to the
	// search.
	if (hit && hit->GetTakeDamage() != DAMAGEABLE_NO)
	{
		m_hAutoAimTarget = hit;
		if (!AcrossWater(this, hit))
		{
			SetNetworked(m_fOnTarget, (hit->GetFlags() & FL_AIMTARGET) != 0);
			return QAngle();
		}
	}

	// The caller's scale is the highest score accepted, so a larger scale widens the search.
	float bestValue = scale;
	Vector bestDirection;
	CBaseEntity* best = nullptr;
	CBaseEntity* targets[256];
	const int count = gEntList.AimTarget_ListCopy(targets, 256);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = targets[i];
		if (entity == this || entity->GetLifeState() != LIFESTATE_ALIVE || !entity->edict())
			continue;
		if (g_gameRules && !g_gameRules->ShouldAutoAim(this, entity->edict()))
			continue;
		if (AcrossWater(this, entity))
			continue;
		const bool deathmatchPlayer = entity->IsPlayer() && g_gameRules && g_gameRules->IsDeathmatch();
		if (!deathmatchPlayer && GetRelationshipDisposition(entity) != D_HT)
			continue;
		const Vector centre = entity->BodyTarget(source, true);
		Vector direction = centre - source;
		const float length = NormalizeVector(direction);
		// Must precede the score, which uses absolute sideways and vertical offsets: a target
		// directly behind would score close to 0, the best possible.
		if (DotProduct(direction, forward) < 0.0f)
			continue;
		// Vertical error counts half, and distance adds a fifth at full range. With offsets of 0.1
		// sideways and 0.04 up at half the range: (0.1 + 0.02) * 1.1 = 0.132.
		const float value = (std::fabs(DotProduct(direction, right)) + std::fabs(DotProduct(direction, up)) * 0.5f) *
							(1.0f + 0.2f * length / distance);
		if (value > bestValue)
			continue;
		// The trace comes last so that it runs only for targets that would win. It must arrive
		// unobstructed or stop on the target itself.
		TraceResult line;
		UTIL_TraceLine(source, centre, kShotMask, this, 0, &line);
		if (line.fraction != 1.0f && TraceHitEntity(line) != entity)
			continue;
		bestValue = value;
		bestDirection = direction;
		best = entity;
	}
	if (!best)
		return QAngle();
	QAngle angles;
	VectorToAngles(bestDirection, angles);
	const QAngle view = EyeAngles() - m_Local.m_vecPunchAngle;
	m_hAutoAimTarget = best;
	SetNetworked(m_fOnTarget, true);
	return QAngle(angles.x - view.x, angles.y - view.y, angles.z - view.z);
}

void CBasePlayer::ResetAutoaim()
{
	if (m_vecAutoAim.x != 0.0f || m_vecAutoAim.y != 0.0f)
	{
		m_vecAutoAim.Init();
		if (engine)
			engine->CrosshairAngle(edict(), 0.0f, 0.0f);
	}
	SetNetworked(m_fOnTarget, false);
}

// --- observers and teams -------------------------------------------------------------------------

int CBasePlayer::ShouldTransmit(const TransmitCheck* info)
{
	// The order matters: a player's own client gets the entity even when it is hidden or
	// observing, and a relay gets a cameraman before the no-draw test could drop it.
	if (info && info->m_pClientEnt == edict())
		return FL_EDICT_ALWAYS;
	if (m_bIsCameraman && info)
	{
		CBasePlayer* recipient = ToBasePlayer(CBaseEntity::FromEdict(info->m_pClientEnt));
		if (recipient && recipient->pl.relay)
		{
			NetworkProp()->RecomputePVSInformation();
			return FL_EDICT_ALWAYS;
		}
	}
	if (IsEffectActive(EFFECTF_NODRAW))
		return FL_EDICT_DONTSEND;
	// For the first half second after m_flDeathTime an observer is still left to the base rule.
	if (IsObserver() && g_engineGlobals && g_engineGlobals->curtime - m_flDeathTime > 0.5f)
		return FL_EDICT_DONTSEND;
	return BaseClass::ShouldTransmit(info);
}

void CBasePlayer::ChangeTeam(int team)
{
	CTeam* newTeam = GetGlobalTeam(team);
	if (!newTeam)
	{
		Warning("CBasePlayer::ChangeTeam( %d ) - invalid team index.\n", team);
		return;
	}
	if (team == GetTeamNumber())
		return;
	// Sent before any change, while GetTeamNumber still gives the old team. The roster removal
	// below relies on the same, so BaseClass::ChangeTeam comes last.
	if (IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("player_team") : nullptr)
	{
		event->SetInt("userid", GetUserID());
		event->SetInt("team", team);
		event->SetInt("oldteam", GetTeamNumber());
		event->SetBool("disconnect", IsDisconnecting());
		gameeventmanager->FireEvent(event);
	}
	if (CTeam* old = GetGlobalTeam(GetTeamNumber()))
		old->RemovePlayer(this);
	if (team != 0)
		newTeam->AddPlayer(this);
	BaseClass::ChangeTeam(team);
}

bool CBasePlayer::StartObserverMode(int mode)
{
	if (!IsObserver())
	{
		// Moves the origin up to the eyes and drops the offset, so the view does not jump: with
		// eyes 64 above an origin at z 100, the view stays at 164. A player already observing is
		// left where it is.
		SetAbsOrigin(EyePosition());
		SetViewOffset(vec3_origin);
	}
	m_afPhysicsFlags |= PLAYERF_OBSERVER;
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->Holster();
	if (IsSuitEquipped() && g_gameRules && !g_gameRules->IsMultiplayer())
		SetSuitUpdate(nullptr, false, 0);
	SetGroundEntity(nullptr);
	RemoveFlag(FL_DUCKING);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetObserverMode(mode);
	ShowViewPortPanel("specgui");
	SetLocal(m_Local.m_iHideHUD, static_cast<int32_t>(HIDEHUD_HEALTH));
	SetTakeDamage(DAMAGEABLE_NO);
	SetHealth(1);
	SetLifeState(LIFESTATE_DEAD);
	SetNetworked(pl.deadflag, true);
	return true;
}

void CBasePlayer::StopObserverMode()
{
	m_bForcedObserverMode = false;
	m_bIsCameraman = false;
	m_afPhysicsFlags &= ~PLAYERF_OBSERVER;
	if (m_iObserverMode == OBSERVE_NONE)
		return;
	if (m_iObserverMode > OBSERVE_DEATHCAM)
		m_iObserverLastMode = m_iObserverMode;
	SetNetworked(m_iObserverMode, static_cast<int32_t>(OBSERVE_NONE));
	ShowViewPortPanel("specmenu", false);
	ShowViewPortPanel("specgui", false);
	ShowViewPortPanel("overview", false);
}

bool CBasePlayer::SetObserverMode(int mode)
{
	if (mode < OBSERVE_NONE || mode > OBSERVE_ROAMING)
		return false;
	// The OBSERVE_ constants are compared by order: modes above OBSERVE_FIXED are narrowed by
	// mp_forcecamera for a player on a team numbered above the spectators.
	if (mode > OBSERVE_FIXED && GetTeamNumber() > kPlayerViewTeamSpectator)
	{
		if (ForceCamera() == 1)
			mode = OBSERVE_IN_EYE;
		else if (ForceCamera() == 2)
			mode = OBSERVE_FIXED;
	}
	if (m_iObserverMode > OBSERVE_DEATHCAM)
		m_iObserverLastMode = m_iObserverMode;
	// Stored before the switch because SetObserverTarget picks its behaviour from m_iObserverMode.
	SetNetworked(m_iObserverMode, static_cast<int32_t>(mode));
	switch (mode)
	{
	case OBSERVE_IN_EYE:
	case OBSERVE_CHASE:
		SetObserverTarget(m_hObserverTarget.Get());
		SetMoveType(MOVETYPE_OBSERVER);
		break;
	case OBSERVE_ROAMING:
		SetFOV(this, 0, 0.0f);
		SetObserverTarget(m_hObserverTarget.Get());
		SetViewOffset(vec3_origin);
		SetMoveType(MOVETYPE_OBSERVER);
		break;
	default:
		SetFOV(this, 0, 0.0f);
		SetViewOffset(vec3_origin);
		SetMoveType(MOVETYPE_NONE);
		break;
	}
	CheckObserverSettings();
	return true;
}

bool CBasePlayer::SetObserverTarget(CBaseEntity* target)
{
	if (!IsValidObserverTarget(target))
		return false;
	EHANDLE handle;
	handle = target;
	SetNetworked(m_hObserverTarget, handle);
	SetFOV(this, 0, 0.0f);
	if (m_iObserverMode == OBSERVE_ROAMING)
	{
		// Roaming starts behind the target: up to 64 units back from its eyes, stopped early by
		// the hull trace so the observer does not begin beyond a wall. Without view vectors there
		// is no hull to sweep and it starts at the eyes.
		const ViewVectors* view = g_gameRules ? g_gameRules->GetViewVectors() : nullptr;
		const Vector start = target->EyePosition();
		Vector forward;
		AnglesToVectors(target->EyeAngles(), &forward, nullptr, nullptr);
		TraceResult trace;
		if (view)
			UTIL_TraceHull(start, start - forward * 64.0f, view->m_vDuckHullMin, view->m_vDuckHullMax,
						   HITS_PLAYERSOLID, target, kPlayerViewCollisionGroupPlayerMovement, &trace);
		JumptoPosition(view ? trace.endpos : start, target->EyeAngles());
		return true;
	}
	CBasePlayer* player = ToBasePlayer(target);
	if (m_iObserverMode == OBSERVE_IN_EYE && player)
	{
		// Seeing through the target's eyes also needs its view models and its zoom, which replaces
		// the default asked for above.
		SetNetworked(m_hObserverViewModel[0], player->m_hViewModel[0]);
		SetNetworked(m_hObserverViewModel[1], player->m_hViewModel[1]);
		SetFOV(this, player->GetFOV(), 0.0f);
	}
	return true;
}

bool CBasePlayer::IsValidObserverTarget(CBaseEntity* target)
{
	CBasePlayer* player = ToBasePlayer(target);
	// An observer never watches itself (its own death time may still look recent).
	if (!player || player == this || player->IsEffectActive(EFFECTF_NODRAW))
		return false;
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	// A dead player can be watched for 3 seconds more: with a death time of 100 it stays valid up
	// to 103.
	if ((player->GetLifeState() == LIFESTATE_DYING || player->GetLifeState() == LIFESTATE_DEAD) &&
		player->m_flDeathTime + 3.0f < now)
		return false;
	if (player->GetLifeState() == kLifeRespawnable)
		return false;
	if (GetTeamNumber() != kPlayerViewTeamSpectator)
	{
		if (ForceCamera() == 1 && player->GetTeamNumber() != GetTeamNumber())
			return false;
		if (ForceCamera() == 2)
			return false;
	}
	return true;
}

void CBasePlayer::CheckObserverSettings()
{
	if (m_bForcedObserverMode)
	{
		// A forced mode holds until there is someone to watch again.
		CBaseEntity* target = m_hObserverTarget.Get();
		if (!IsValidObserverTarget(target))
			target = FindNextObserverTarget(false);
		if (!target)
			return;
		// Must be cleared first: SetObserverMode calls back into this method, and with the flag
		// still set it would come round to this branch without end.
		m_bForcedObserverMode = false;
		SetObserverMode(m_iObserverLastMode);
		SetObserverTarget(target);
		return;
	}
	if (m_iObserverLastMode < OBSERVE_FIXED)
		m_iObserverLastMode = OBSERVE_ROAMING;
	if ((m_iObserverMode == OBSERVE_IN_EYE || m_iObserverMode == OBSERVE_CHASE) &&
		!IsValidObserverTarget(m_hObserverTarget.Get()))
	{
		if (CBaseEntity* next = FindNextObserverTarget(false))
		{
			SetObserverTarget(next);
		}
		else if (ForceCamera() != 0)
		{
			// With nobody to watch, a restricted camera is fixed and its target dropped; an
			// unrestricted one roams.
			ForceObserverMode(OBSERVE_FIXED);
			SetNetworked(m_hObserverTarget, EHANDLE());
		}
		else
		{
			ForceObserverMode(OBSERVE_ROAMING);
		}
	}
	CBasePlayer* target = ToBasePlayer(m_hObserverTarget.Get());
	if (m_iObserverMode == OBSERVE_IN_EYE && target)
	{
		if (GetFOV() != target->GetFOV())
			SetFOV(this, target->GetFOV(), 0.0f);
		// Only ground and duck state are copied from the target; the observer's other flags stay.
		// The flags are cleared and set again because adding alone could not remove a bit, such as
		// FL_DUCKING after the target stands up.
		const int bits = FL_ONGROUND | FL_DUCKING;
		const int flags = (GetFlags() & ~bits) | (target->GetFlags() & bits);
		if (flags != GetFlags())
		{
			ClearFlags();
			AddFlag(flags);
		}
		if (target->GetViewOffset() != GetViewOffset())
			SetViewOffset(target->GetViewOffset());
	}
}

void CBasePlayer::JumptoPosition(const Vector& origin, const QAngle& angles)
{
	SetAbsOrigin(origin);
	SetAbsVelocity(vec3_origin);
	SetLocalAngles(angles);
	NetworkSet(pl.v_angle, angles);
	NetworkSet(pl.fixangle, 1);
}
