// Player code the movement leans on: the hull of each posture, footsteps,
// view punch, the per-command thinks and the spawn reset.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/ivphysics.h"
#include "server/entry/engine_interfaces.h"
#include "server/physics/physics_hook.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"

extern ConVar sv_footsteps;
extern ConVar sv_stepsize;
ConVar sv_suppress_viewpunch("sv_suppress_viewpunch", "0", 0x4000);

namespace
{
const ViewVectors* View() { return g_pGameRules ? g_pGameRules->GetViewVectors() : nullptr; }

constexpr int kWaterContents = 0x4030;
constexpr int CHAN_BODY = 4;
// One counter for every player: wading skips one step in four.
int g_WadeSkip = 0;
} // namespace

const Vector& CBasePlayer::GetPlayerMins() const
{
	static const Vector kStanding(-16, -16, 0);
	const ViewVectors* view = View();
	if (!view)
		return kStanding;
	if (IsObserver())
		return view->m_vObsHullMin;
	return (GetFlags() & FL_DUCKING) ? view->m_vDuckHullMin : view->m_vHullMin;
}

const Vector& CBasePlayer::GetPlayerMaxs() const
{
	static const Vector kStanding(16, 16, 72);
	const ViewVectors* view = View();
	if (!view)
		return kStanding;
	if (IsObserver())
		return view->m_vObsHullMax;
	return (GetFlags() & FL_DUCKING) ? view->m_vDuckHullMax : view->m_vHullMax;
}

void CBasePlayer::SetFallVelocity(float velocity)
{
	if (m_Local.m_flFallVelocity != velocity)
	{
		m_Local.m_flFallVelocity = velocity;
		m_Local.MarkChanged();
	}
}

void CBasePlayer::ViewPunch(const QAngle& offset)
{
	if (sv_suppress_viewpunch.GetInt())
		return;
	m_Local.m_vecPunchAngleVel = m_Local.m_vecPunchAngleVel + offset * 20.0f;
	m_Local.MarkChanged();
}

void CBasePlayer::ViewPunchReset(float tolerance)
{
	if (tolerance != 0.0f)
	{
		tolerance *= tolerance;
		const QAngle& a = m_Local.m_vecPunchAngle;
		const QAngle& v = m_Local.m_vecPunchAngleVel;
		const float size = a.x * a.x + a.y * a.y + a.z * a.z + v.x * v.x + v.y * v.y + v.z * v.z;
		if (tolerance < size)
			return;
	}
	m_Local.m_vecPunchAngle.Init();
	m_Local.m_vecPunchAngleVel.Init();
	m_Local.MarkChanged();
}

void CBasePlayer::UpdateStepSound(const surfacedata_t* surface, const Vector& origin, const Vector& velocity)
{
	const float frameTime = gpGlobals ? gpGlobals->frametime : 0.0f;
	if (m_flStepSoundTime > 0.0f)
	{
		m_flStepSoundTime -= 1000.0f * frameTime;
		if (m_flStepSoundTime < 0.0f)
			m_flStepSoundTime = 0.0f;
	}
	if (m_flStepSoundTime > 0.0f)
		return;
	if ((GetFlags() & (FL_FROZEN | FL_UICONTROL)) || GetMoveType() == MOVETYPE_NOCLIP ||
		GetMoveType() == MOVETYPE_OBSERVER || !sv_footsteps.GetInt())
		return;

	const float speed = velocity.Length();
	const float groundSpeed = velocity.Length2D();
	const bool onLadder = GetMoveType() == MOVETYPE_LADDER;
	const bool ducking = (GetFlags() & FL_DUCKING) != 0;
	const float walkSpeed = ducking || onLadder ? 60.0f : 90.0f;
	const float runSpeed = ducking || onLadder ? 80.0f : 220.0f;
	const float extraDelay = ducking || onLadder ? 100.0f : 0.0f;
	if (speed < walkSpeed || !(onLadder || ((GetFlags() & FL_ONGROUND) && groundSpeed > 0.0f)))
		return;
	const bool walking = speed < runSpeed;

	const Vector knee = origin + Vector(0, 0, 0.2f * (GetPlayerMaxs().z - GetPlayerMins().z));
	IPhysicsSurfaceProps* props = physprops;
	auto named = [props](const char* name) -> const surfacedata_t*
	{ return props ? props->GetSurfaceData(props->GetSurfaceIndex(name)) : nullptr; };
	float volume = 0.0f;
	if (onLadder)
	{
		surface = named("ladder");
		volume = 0.5f;
		m_flStepSoundTime = 350.0f;
	}
	else if (enginetrace && (enginetrace->GetPointContents(knee, nullptr) & kWaterContents))
	{
		const int skip = g_WadeSkip;
		g_WadeSkip = skip == 3 ? 0 : skip + 1;
		if (skip == 0)
			return;
		surface = named("wade");
		volume = 0.65f;
		m_flStepSoundTime = 600.0f;
	}
	else if (enginetrace && (enginetrace->GetPointContents(origin, nullptr) & kWaterContents))
	{
		surface = named("water");
		volume = walking ? 0.2f : 0.5f;
		m_flStepSoundTime = walking ? 400.0f : 300.0f;
	}
	else
	{
		if (!surface)
			return;
		m_flStepSoundTime = walking ? 400.0f : 300.0f;
		switch (surface->game.material)
		{
		case 'D':
			volume = walking ? 0.25f : 0.55f;
			break;
		case 'V':
			volume = walking ? 0.4f : 0.7f;
			break;
		default:
			volume = walking ? 0.2f : 0.5f;
			break;
		}
	}
	m_flStepSoundTime += extraDelay;
	if (ducking)
		volume *= 0.65f;
	PlayStepSound(origin, surface, volume, false);
}

void CBasePlayer::PlayStepSound(const Vector&, const surfacedata_t* surface, float volume, bool)
{
	if (gpGlobals && gpGlobals->maxClients > 1 && !sv_footsteps.GetInt())
		return;
	if (!surface)
		return;
	const uint16_t name = m_nStepside ? surface->sounds.stepleft : surface->sounds.stepright;
	m_nStepside = m_nStepside ? 0 : 1;
	NetworkStateChanged();
	if (name == 0 || !physprops)
		return;
	const char* sound = physprops->GetString(name);
	if (enginesound && sound && sound[0])
		enginesound->EmitSound(entindex(), CHAN_BODY, sound, volume, 0.8f, 0, 100);
}

void CBasePlayer::PreThink() {}

void CBasePlayer::PostThink()
{
	if (GetLifeState() == LIFE_ALIVE)
		PlayerUse();
	// Others meet the player in the hull of its posture.
	if (GetSolid() != SOLID_NONE)
		SetCollisionBounds(GetPlayerMins(), GetPlayerMaxs());
}

void CBasePlayer::SharedSpawn()
{
	SetMoveType(MOVETYPE_WALK);
	SetSolid(SOLID_BBOX);
	AddSolidFlags(FSOLID_NOT_STANDABLE);
	SetFriction(1.0f);
	pl.deadflag = false;
	SetLifeState(LIFE_ALIVE);
	SetHealth(100);
	SetTakeDamage(DAMAGE_YES);
	m_Local.m_bDrawViewmodel = true;
	m_Local.m_flStepSize = sv_stepsize.GetFloat();
	m_Local.m_bAllowAutoMovement = true;
	m_nRenderFX = 0;
	m_flMaxspeed = 0.0f;
	if (const ViewVectors* view = View())
	{
		if (GetFlags() & FL_DUCKING)
			SetCollisionBounds(view->m_vDuckHullMin, view->m_vDuckHullMax);
		else
			SetCollisionBounds(view->m_vHullMin, view->m_vHullMax);
	}
	m_Local.m_flFallVelocity = 0.0f;
	m_Local.MarkChanged();
}
