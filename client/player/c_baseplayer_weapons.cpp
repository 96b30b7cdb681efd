// The client player's start of a life, its weapons' frames around each
// predicted command, the view models it places, the weapon model others see,
// and the view from a vehicle seat.
#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_baseviewmodel.h"
#include "client/player/iclientvehicle.h"
#include "client/player/input.h"
#include "shared/movement/player_consts.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/quenlib/qstrings.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

extern ConVar sv_stepsize;

namespace
{

constexpr int kBloodColourRed = 247;
constexpr int kFlagClient = 0x80;
constexpr int kBaseplayerWeaponsObserverInEye = 3;
constexpr const char* kPlayerModel = "models/characters/pelko_ardane.mdl";
} // namespace

void C_BasePlayer::Spawn()
{
	// The order matters here: the model is precached before it is set, and set before SharedSpawn
	// runs, because SharedSpawn picks an idle sequence and sequences belong to the model.
	AddFlag(kFlagClient);
	SetModelIndex(GetModelIndex());
	m_Local.m_iFOV = 0;
	PrecacheModel(kPlayerModel);
	SetModel(kPlayerModel);
	SharedSpawn();
	m_bAnimEventPending = false;
	m_bSendCameraOrigin = false;
}

// Resets the state a life begins with: movement, solidity, health, view model settings, animation
// and hull. It reads the ducking flag but leaves it alone, so a player who is flagged as ducked
// gets the ducked hull.
void C_BasePlayer::SharedSpawn()
{
	SetMoveType(MOVETYPE_WALK);
	SetSolid(SHAPE_BBOX);
	m_Collision.m_usSolidFlags |= SOLIDF_NOT_STANDABLE;
	m_flFriction = 1.0f;
	pl.deadflag = false;
	m_lifeState = LIFESTATE_ALIVE;
	m_iHealth = 100;
	m_intCameraZone = -1;
	m_nTakeDamage = DAMAGEABLE_YES;
	m_Local.m_bDrawViewmodel = true;
	m_Local.m_flStepSize = sv_stepsize.GetFloat();
	m_Local.m_bAllowAutoMovement = true;
	// Both item frames test for a time strictly before this one, so setting it to the current time
	// lets weapons run at once.
	m_flNextAttack = ClientCurTime();
	m_flMaxspeed = 0.0f;
	const int idle = SelectWeightedSequence(ACT_IDLE);
	// A negative result means there is no idle sequence to play; the current sequence and cycle
	// are then left as they are.
	if (idle >= 0)
	{
		SetSequence(idle);
		SetCycle(0.0f);
		ResetSequenceInfo();
	}
	// The ducked or the standing hull, observing or not.
	const C_GameRules* rules = GameRules();
	const bool ducked = (GetFlags() & FL_DUCKING) != 0;
	if (rules)
	{
		const PlayerViewVectors* vectors = rules->GetViewVectors();
		m_Collision.m_vecMins = ducked ? vectors->m_vDuckHullMin : vectors->m_vHullMin;
		m_Collision.m_vecMaxs = ducked ? vectors->m_vDuckHullMax : vectors->m_vHullMax;
	}
	else
	{
		// Without game rules a fixed hull is used: 32 units wide, 72 high when standing and 36
		// when ducked. The bottom stays at 0 in both, so ducking only lowers the top.
		m_Collision.m_vecMins = Vector(-16, -16, 0);
		m_Collision.m_vecMaxs = ducked ? Vector(16, 16, 36) : Vector(16, 16, 72);
	}
	m_Local.m_flFallVelocity = 0.0f;
	m_bloodColor = kBloodColourRed;
}

// Null has two causes: the handle resolves to no entity, or the entity has no vehicle interface.
// ItemPostFrame treats them differently, so it checks the handle itself before calling this.
IClientVehicle* C_BasePlayer::GetVehicle() const
{
	C_BaseEntity* vehicle = ClientEntityFromHandle(m_hVehicle);
	return vehicle ? vehicle->GetClientVehicle() : nullptr;
}

// The early return covers the holstered weapons too: while the next attack lies ahead, or without
// a predicted active weapon, none of them gets its holster frame.
void C_BasePlayer::ItemPreFrame()
{
	C_BaseCombatWeapon* active = GetActiveWeapon();
	if (ClientCurTime() < m_flNextAttack || !active || !active->IsPredicted())
		return;
	active->MaintainIdealActivity();
	for (int slot = 0; slot < WeaponCount(); ++slot)
	{
		C_BaseCombatWeapon* weapon = GetWeapon(slot);
		if (weapon && weapon != active)
			weapon->ItemHolsterFrame();
	}
}

// A player in no vehicle counts as using their own weapons; otherwise the answer depends on the
// role the vehicle gives this passenger.
bool C_BasePlayer::UsingStandardWeaponsInVehicle()
{
	IClientVehicle* vehicle = GetVehicle();
	return !vehicle || vehicle->PassengerUsesOwnWeapons(vehicle->RoleOfPassenger(this));
}

void C_BasePlayer::ItemPostFrame()
{
	QV_PROFILE_BUDGET("CBasePlayer::ItemPostFrame", QV_BUDGET_OTHER);
	const Vector eye = EyePosition();
	const QAngle& angles = EyeAngles();
	// View models are placed before any of the returns below, so they keep following the eyes in a
	// vehicle seat and during an attack delay. The cast skips an empty slot.
	for (int index = 0; index < 2; ++index)
	{
		if (auto* viewModel = dynamic_cast<C_BaseViewModel*>(GetViewModel(index)))
			viewModel->PlaceViewModel(this, eye, angles);
	}
	if (m_hVehicle.IsValid())
	{
		// A seat that is gone leaves no weapons to use; a seat without the vehicle interface is none.
		if (!ClientEntityFromHandle(m_hVehicle))
			return;
		if (IClientVehicle* vehicle = GetVehicle())
		{
			// The vehicle's own frame and the passenger's weapons are separate questions: a
			// vehicle may run its frame and still let the passenger's weapon run afterwards.
			if (vehicle->RunsItemPostFrame())
				vehicle->ItemPostFrame(this);
			if (!vehicle->PassengerUsesOwnWeapons(vehicle->RoleOfPassenger(this)))
				return;
		}
	}
	C_BaseCombatWeapon* active = GetActiveWeapon();
	// With the next attack at 10.5, a command at 10.0 gives the weapon its busy frame and stops;
	// one at exactly 10.5 goes on to the normal frame. The busy frame does not require the weapon
	// to be predicted, while the normal one does.
	if (ClientCurTime() < m_flNextAttack)
	{
		if (active)
			active->ItemBusyFrame();
		return;
	}
	if (active && active->IsPredicted())
		active->ItemPostFrame();
}

void C_BasePlayer::SetAnimationExtension(const char* extension)
{
	// A null extension is stored as an empty string, and the size passed limits the copy to the
	// array.
	Q_strncpy(m_szAnimExtension, extension ? extension : "", static_cast<int>(sizeof(m_szAnimExtension)));
}

void C_BasePlayer::UpdateWeaponsState()
{
	for (int slot = 0; slot < WeaponCount(); ++slot)
	{
		if (C_BaseCombatWeapon* weapon = GetWeapon(slot))
			weapon->UpdateWeaponState(this);
	}
}

void C_BasePlayer::AbortWeaponReload()
{
	if (C_BaseCombatWeapon* active = GetActiveWeapon())
		active->AbortReload();
}

// In third person, or for a player other than the local one, this is the weapon held in the world;
// in the local first-person view it is view model 0. Either can be null, so callers must check.
C_BaseAnimating* C_BasePlayer::GetDrawnWeaponModel()
{
	if ((input && input->IsThirdPerson()) || !IsLocalPlayer())
		return GetActiveWeapon();
	return dynamic_cast<C_BaseAnimating*>(GetViewModel(0));
}

int C_BasePlayer::DrawModel(int flags)
{
	if (!(input && input->IsThirdPerson()))
		return 0;
	C_BasePlayer* local = GetLocalPlayer();
	// When the local player watches through this player's eyes, the camera sits inside this body,
	// so the body is not drawn.
	if (local && local->GetObserverMode() == kBaseplayerWeaponsObserverInEye && local->GetObserverTarget() == this)
		return 0;
	return C_BaseCombatCharacter::DrawModel(flags);
}

// The parameter is unused and no target is sought: the result is the eye direction with the view
// punch added. An eye pitch of 5 with a punch of -2 aims along pitch 3.
Vector C_BasePlayer::GetAutoaimVector(float)
{
	const QAngle& eye = EyeAngles();
	const QAngle& punch = m_Local.m_vecPunchAngle;
	Vector forward;
	AnglesToVectors(QAngle(eye.x + punch.x, eye.y + punch.y, eye.z + punch.z), &forward, nullptr, nullptr);
	return forward;
}

// The vehicle must not be null. The seat fills in the origin and angles first, and punch and shake
// are then added to them; in the other order the seat's values would replace those effects.
void C_BasePlayer::CalcVehicleView(IClientVehicle* vehicle, Vector& eyeOrigin, QAngle& eyeAngles, float& nearPlane,
								   float& farPlane, float& fov)
{
	const int role = vehicle->RoleOfPassenger(this);
	vehicle->SeatViewPosition(role, &eyeOrigin, &eyeAngles);
	fov = GetFOV();
	vehicle->GetClipPlanes(nearPlane, farPlane);
	AddRollPunchAndShake(eyeOrigin, eyeAngles);
}

void C_BasePlayer::MakeTracer(const Vector& start, const TraceResult& trace, int tracerType)
{
	// The weapon chooses the tracer when there is one; an unarmed player falls back to the base
	// class.
	if (C_BaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->MakeTracer(start, trace, tracerType);
	else
		C_BaseCombatCharacter::MakeTracer(start, trace, tracerType);
}
