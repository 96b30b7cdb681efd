// Player code the movement leans on: the hull of each posture, footsteps,
// view punch, the per-command thinks and the spawn reset.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/quenlib/qstrings.h"
#include "server/entry/server_clock.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "shared/sound/emitsound.h"
#include "server/entry/util_shared.h"
#include "server/physics/physics_hook.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/weapons/baseviewmodel.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/animation/activities.h"

extern ConVar sv_footsteps;
extern ConVar sv_stepsize;
ConVar sv_suppress_viewpunch("sv_suppress_viewpunch", "0", 0x2000);

namespace
{
const ViewVectors* View() { return g_gameRules ? g_gameRules->GetViewVectors() : nullptr; }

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

void CBasePlayer::ViewPunch(const QAngle& offset)
{
	if (sv_suppress_viewpunch.GetInt() || m_hVehicle.Get())
		return;
	m_Local.Set(m_Local.m_vecPunchAngleVel, m_Local.m_vecPunchAngleVel + offset * 20.0f);
	m_Local.MarkChanged();
}

void CBasePlayer::VelocityPunch(const Vector& velocity)
{
	SetGroundEntity(nullptr);
	ApplyAbsVelocityImpulse(velocity);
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
	const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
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
	IPhysicsSurfaceTable* props = physprops;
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
		volume = StepVolumeForMaterial(surface->game.material, walking);
	}
	m_flStepSoundTime += extraDelay;
	if (ducking)
		volume *= 0.65f;
	PlayStepSound(origin, surface, volume, false);
}

void CBasePlayer::PlayStepSound(const Vector& origin, const surfacedata_t* surface, float volume, bool)
{
	const bool multiplayer = g_engineGlobals && g_engineGlobals->maxClients > 1;
	if (multiplayer && !sv_footsteps.GetInt())
		return;
	if (!surface)
		return;
	const uint16_t name = m_Local.m_nStepside ? surface->sounds.stepleft : surface->sounds.stepright;
	SetLocal(m_Local.m_nStepside, m_Local.m_nStepside ? 0 : 1);
	if (name == 0 || !physprops)
		return;
	const char* sound = physprops->GetString(name);
	SoundScriptParameters script;
	if (!sound || !sound[0] || !GetParametersForSound(sound, script, nullptr))
		return;
	CRecipientFilter filter;
	filter.AddRecipientsByPAS(origin);
	// Those who see the step make their own on their side.
	if (multiplayer)
		filter.RemoveRecipientsByPVS(origin);
	EmitSound(filter, entindex(), ScriptSoundAt(script, CHAN_BODY, volume, &origin));
}

void CBasePlayer::SharedSpawn()
{
	SetMoveType(MOVETYPE_WALK);
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetFriction(1.0f);
	SetNetworked(pl.deadflag, false);
	SetLifeState(LIFESTATE_ALIVE);
	SetHealth(100);
	SetCameraZone(-1);
	SetTakeDamage(DAMAGEABLE_YES);
	SetLocal(m_Local.m_bDrawViewmodel, true);
	SetLocal(m_Local.m_flStepSize, sv_stepsize.GetFloat());
	SetLocal(m_Local.m_bAllowAutoMovement, true);
	NetworkSet(m_nRenderFX, 0);
	NetworkSet(m_flNextAttack, g_engineGlobals ? g_engineGlobals->curtime : 0.0f);
	SetMaxSpeed(0.0f);
	if (GetStudioHeader())
	{
		const int idle = SelectWeightedSequence(ACT_IDLE);
		if (idle >= 0)
			SetSequence(idle);
	}
	if (const ViewVectors* view = View())
	{
		if (GetFlags() & FL_DUCKING)
			SetCollisionBounds(view->m_vDuckHullMin, view->m_vDuckHullMax);
		else
			SetCollisionBounds(view->m_vHullMin, view->m_vHullMax);
	}
	SetLocal(m_Local.m_flFallVelocity, 0.0f);
	SetBloodColor(BLOOD_COLOR_RED);
}

void CBasePlayer::ResetObserverMode()
{
	SetNetworked(m_hObserverTarget, EHANDLE());
	SetNetworked(m_iObserverMode, static_cast<int32_t>(OBSERVE_NONE));
	SetNetworked(m_hObserverViewModel[0], EHANDLE());
	SetNetworked(m_hObserverViewModel[1], EHANDLE());
	m_iObserverLastMode = OBSERVE_ROAMING;
	m_bForcedObserverMode = false;
	m_bIsCameraman = false;
	m_afPhysicsFlags &= ~PLAYERF_OBSERVER;
}

float CBasePlayer::CalcRoll(const QAngle& angles, const Vector& velocity, float rollAngle, float rollSpeed)
{
	Vector right;
	AnglesToVectors(angles, nullptr, &right, nullptr);
	const float side = DotProduct(velocity, right);
	const float sign = side < 0.0f ? -1.0f : 1.0f;
	const float magnitude = std::fabs(side);
	const float roll = magnitude < rollSpeed ? magnitude * rollAngle / rollSpeed : rollAngle;
	return roll * sign;
}

// --- eyes ------------------------------------------------------------------------------------

Vector CBasePlayer::EyePosition()
{
	if (IServerVehicle* vehicle = GetVehicle())
	{
		Vector origin;
		QAngle angles;
		vehicle->GetVehicleViewPosition(vehicle->GetPassengerRole(this), &origin, &angles);
		return origin;
	}
	return BaseClass::EyePosition();
}

const QAngle& CBasePlayer::EyeAngles()
{
	CBaseEntity* parent = GetMoveParent();
	if (!parent)
		return pl.v_angle;
	// One record for every parented player, valid until the next call.
	static QAngle s_angles;
	Matrix3x4 view, combined;
	AnglesToMatrix(pl.v_angle, view);
	ConcatTransforms(parent->EntityToWorldTransform(), view, combined);
	MatrixToAngles(combined, s_angles);
	return s_angles;
}

void CBasePlayer::EyeVectors(Vector* forward, Vector* right, Vector* up)
{
	if (IServerVehicle* vehicle = GetVehicle())
	{
		Vector origin;
		QAngle angles;
		vehicle->GetVehicleViewPosition(vehicle->GetPassengerRole(this), &origin, &angles);
		AnglesToVectors(angles, forward, right, up);
		return;
	}
	AnglesToVectors(EyeAngles(), forward, right, up);
}

void CBasePlayer::EyePositionAndVectors(Vector* position, Vector* forward, Vector* right, Vector* up)
{
	if (position)
		*position = EyePosition();
	EyeVectors(forward, right, up);
}

Vector CBasePlayer::BodyTarget(const Vector& source, bool noisy)
{
	if (CBaseEntity* vehicle = GetVehicle() ? GetVehicleEntity() : nullptr)
		return vehicle->BodyTarget(source, noisy);
	if (!noisy)
		return EyePosition();
	return GetAbsOrigin() + GetViewOffset() * EngineRandomFloat(0.7f, 1.0f);
}

// --- items and weapons ------------------------------------------------------------------------

void CBasePlayer::ItemPreFrame()
{
	PlayerUse();
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	CBaseCombatWeapon* active = GetActiveWeapon();
	if (now < m_flNextAttack || !active)
		return;
	active->MaintainIdealActivity();
	active->ItemPreFrame();
	for (int i = 0; i < WeaponCount(); ++i)
	{
		CBaseCombatWeapon* weapon = GetWeapon(i);
		if (weapon && weapon != active)
			weapon->ItemHolsterFrame();
	}
}

void CBasePlayer::ItemPostFrame()
{
	QV_PROFILE("CBasePlayer::ItemPostFrame");
	for (int i = 0; i < 2; ++i)
	{
		if (CBaseViewModel* viewModel = GetViewModel(i))
			viewModel->UpdateViewPosition(this, EyePosition(), EyeAngles());
	}
	if (IServerVehicle* vehicle = GetVehicle())
	{
		const bool standardWeapons = UsingStandardWeaponsInVehicle();
		vehicle->ItemPostFrame(this);
		if (!standardWeapons || !GetVehicle())
			return;
	}
	if (m_hUseEntity.Get())
	{
		ImpulseCommands();
		return;
	}
	ImpulseCommands();
	CBaseCombatWeapon* active = GetActiveWeapon();
	if (!active)
		return;
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	if (now < m_flNextAttack)
		active->ItemBusyFrame();
	else if (UsingStandardWeaponsInVehicle())
		active->ItemPostFrame();
}

bool CBasePlayer::Weapon_ShouldSelectItem(CBaseCombatWeapon* weapon) { return weapon != GetActiveWeapon(); }

void CBasePlayer::Weapon_SetLast(CBaseCombatWeapon* weapon)
{
	EHANDLE handle;
	handle = weapon;
	SetNetworked(m_hLastWeapon, handle);
}

void CBasePlayer::SelectItem(const char* className, int subType)
{
	if (!className)
		return;
	CBaseCombatWeapon* weapon = Weapon_OwnsThisType(className, subType);
	if (!weapon || !Weapon_ShouldSelectItem(weapon))
		return;
	if (CBaseCombatWeapon* active = GetActiveWeapon())
	{
		if (!active->CanHolster())
			return;
		ResetAutoaim();
	}
	Weapon_Switch(weapon);
}

void CBasePlayer::SelectLastItem()
{
	CBaseCombatWeapon* last = dynamic_cast<CBaseCombatWeapon*>(m_hLastWeapon.Get());
	if (!last)
		return;
	if (CBaseCombatWeapon* active = GetActiveWeapon())
	{
		if (!active->CanHolster())
			return;
	}
	SelectItem(last->GetClassname() ? last->GetClassname() : "", last->GetSubType());
}

bool CBasePlayer::Weapon_Switch(CBaseCombatWeapon* weapon, int viewModelIndex)
{
	CBaseCombatWeapon* previous = GetActiveWeapon();
	if (!BaseClass::Weapon_Switch(weapon, viewModelIndex))
		return false;
	// The weapon to return to is the one left; a weapon of its own last choice arrives with weapons in hand.
	if (previous && Weapon_ShouldSetLast(previous, GetActiveWeapon()))
		Weapon_SetLast(previous->GetLastWeapon());
	if (CBaseEntity* viewModel = viewModelIndex >= 0 && viewModelIndex < 2 ? m_hViewModel[viewModelIndex].Get()
																		   : nullptr)
	{
		viewModel->RemoveEffects(EFFECTF_NODRAW);
		viewModel->UpdateTransmitState();
	}
	ResetAutoaim();
	return true;
}

void CBasePlayer::DoMuzzleFlash()
{
	for (int i = 0; i < 2; ++i)
	{
		if (CBaseViewModel* viewModel = GetViewModel(i))
			viewModel->BumpMuzzleFlashParity();
	}
	BaseClass::DoMuzzleFlash();
}

void CBasePlayer::SetAnimationExtension(const char* extension)
{
	Q_strncpy(m_szAnimExtension, extension ? extension : "", sizeof(m_szAnimExtension));
}

// --- field of view and clock ------------------------------------------------------------------

int CBasePlayer::GetDefaultFOV() const
{
	if (m_Local.m_iDefaultFOV != 0)
		return m_Local.m_iDefaultFOV;
	return g_gameRules ? g_gameRules->DefaultFOV() : 0;
}

float CBasePlayer::GetFOVDistanceAdjustFactor() const
{
	const float current = static_cast<float>(m_Local.m_iFOV ? m_Local.m_iFOV : GetDefaultFOV());
	const float stored = static_cast<float>(m_Local.m_iDefaultFOV);
	if (current == stored || stored < 0.001f)
		return 1.0f;
	return current / stored;
}

float CBasePlayer::GetTimeBase() const
{
	return static_cast<float>(m_nTickBase) * (g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.0f);
}

// --- the player simulation list ----------------------------------------------------------------

void CBasePlayer::AddToPlayerSimulationList(CBaseEntity* entity)
{
	if (!entity)
		return;
	for (const EHANDLE& handle : m_SimulatedByThisPlayer)
	{
		if (handle.Get() == entity)
			return;
	}
	EHANDLE handle;
	handle = entity;
	m_SimulatedByThisPlayer.push_back(handle);
}

void CBasePlayer::RemoveFromPlayerSimulationList(CBaseEntity* entity)
{
	for (size_t i = 0; i < m_SimulatedByThisPlayer.size(); ++i)
	{
		if (m_SimulatedByThisPlayer[i].Get() == entity)
		{
			m_SimulatedByThisPlayer.erase(m_SimulatedByThisPlayer.begin() + static_cast<std::ptrdiff_t>(i));
			return;
		}
	}
}

void CBasePlayer::SimulatePlayerSimulatedEntities()
{
	for (size_t i = m_SimulatedByThisPlayer.size(); i-- > 0;)
	{
		if (i >= m_SimulatedByThisPlayer.size())
			continue; // a simulation removed entries behind us
		CBaseEntity* entity = m_SimulatedByThisPlayer[i].Get();
		if (entity && entity->m_bIsPlayerSimulated)
			entity->PhysicsSimulate();
		else
			m_SimulatedByThisPlayer.erase(m_SimulatedByThisPlayer.begin() + static_cast<std::ptrdiff_t>(i));
	}
	for (size_t i = m_SimulatedByThisPlayer.size(); i-- > 0;)
	{
		CBaseEntity* entity = m_SimulatedByThisPlayer[i].Get();
		if (!entity || !entity->m_bIsPlayerSimulated)
		{
			m_SimulatedByThisPlayer.erase(m_SimulatedByThisPlayer.begin() + static_cast<std::ptrdiff_t>(i));
			continue;
		}
		if (entity->IsEFlagSet(EFLAG_CHECK_UNTOUCH))
			entity->RetouchLinkedEntities();
	}
}

void CBasePlayer::ClearPlayerSimulationList()
{
	for (size_t i = m_SimulatedByThisPlayer.size(); i-- > 0;)
	{
		if (i >= m_SimulatedByThisPlayer.size())
			continue;
		if (CBaseEntity* entity = m_SimulatedByThisPlayer[i].Get())
			entity->StopPlayerSimulation();
	}
	m_SimulatedByThisPlayer.clear();
}
