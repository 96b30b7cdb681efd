// The gas cannister: once its nozzle opens it thrusts along the nozzle until its
// fuel is spent, a vapour jet and a looping gas sound with it; enough damage,
// a violent impact after a launch or "Explode" blow it apart.
#include "server/entry/server_clock.h"
#include "server/player/player.h"
#include "server/physics/physics_cannister.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "server/effects/explosion_shake.h"
#include "server/entity/eventqueue.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/props_break.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/entity/entity_consts.h"
#include "shared/sound/emitsound.h"

// Drives a physics object with a constant push and turn, handed to the physics engine from here on
// each simulation step. OpenNozzle works out both vectors, attaches a motion controller and starts
// the fuel timer, jet and sound; inputs, damage and LaunchFired all lead to it. CloseNozzle takes
// these down again and spends the fuel, after which OpenNozzle refuses until fuel is set anew.
// BlowUp closes the nozzle first, then makes the pieces and the explosion and removes the entity.
// m_active and m_pController are set and cleared together.
simresult_e CThrustController::Simulate(IPhysicsMotionController*, IPhysicsObject*, float, Vector& linear,
										Vector& angular)
{
	linear = m_thrustVector;
	angular = m_torqueVector;
	return SIM_LOCAL_ACCELERATION;
}

// The thruster is a member held by value, so its fields are saved under dotted names. The
// controller is saved separately through the physics operations, and OnRestore joins the two
// again.
DATA_BEGIN(CPhysicsCannister)
DATA_OUTPUT(m_onActivate, "OnActivate")
DATA_FIELD(m_thrustOrigin, FIELD_VECTOR)
DATA_CUSTOM_FIELD(m_pController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_FIELD(m_pJet, FIELD_EHANDLE)
DATA_FIELD(m_thruster.m_thrustVector, FIELD_VECTOR)
DATA_FIELD(m_thruster.m_torqueVector, FIELD_VECTOR)
DATA_KEYFIELD(m_thruster.m_thrust, FIELD_FLOAT, "thrust")
DATA_FIELD(m_active, FIELD_BOOLEAN)
DATA_KEYFIELD(m_thrustTime, FIELD_FLOAT, "fuel")
DATA_KEYFIELD(m_damage, FIELD_FLOAT, "expdamage")
DATA_KEYFIELD(m_damageRadius, FIELD_FLOAT, "expradius")
DATA_FIELD(m_activateTime, FIELD_TIME)
DATA_KEYFIELD(m_gasSound, FIELD_SOUNDNAME, "gassound")
DATA_FIELD(m_bFired, FIELD_BOOLEAN)
DATA_FIELD(m_hLauncher, FIELD_EHANDLE)
DATA_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE)
DATA_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate)
DATA_INPUTFUNC(FIELD_VOID, "Explode", InputExplode)
DATA_INPUTFUNC(FIELD_VOID, "Wake", InputWake)
DATA_THINKFUNC(BeginShutdownThink)
DATA_FUNCTION_RAW(ExplodeTouch, void (CBaseEntity::*)(CBaseEntity*))
DATA_END()

QV_ENTITY_FACTORY(physics_cannister, CPhysicsCannister);

CPhysicsCannister::~CPhysicsCannister()
{
	// The controller calls into m_thruster, which is part of this entity, so it must not outlive
	// it. physenv is tested because the physics world may already be gone.
	if (m_pController && physenv)
		physenv->DestroyMotionController(m_pController);
}

void CPhysicsCannister::Precache()
{
	if (m_ModelName != STRING_NONE)
	{
		PrecacheModel(STRING(m_ModelName));
		PrecacheBreakPieces(STRING(m_ModelName));
	}
	if (m_gasSound != STRING_NONE && *STRING(m_gasSound))
		PrecacheScriptSound(STRING(m_gasSound));
}

void CPhysicsCannister::Spawn()
{
	Precache();
	if (m_ModelName != STRING_NONE)
		SetModel(STRING(m_ModelName));
	SetBloodColor(DONT_BLEED);
	AddSolidFlags(SOLIDF_CUSTOMRAYTEST);
	// Any value but 0 means that it can still be hurt; BlowUp sets 0 and so marks the cannister as
	// spent.
	SetTakeDamage(2);
	SetThink(nullptr);
	// Gives a default when the map sets no usable health: 0 becomes 25, while 40 is kept.
	if (GetHealth() < 1)
		SetHealth(25);
	NetworkSet(m_flAnimTime, Now());
	SetPlaybackRate(0.0f);
	SetCycle(0.0f);
	m_bFired = false;
	m_active = false;
	CreateVPhysics();
}

bool CPhysicsCannister::CreateVPhysics()
{
	SetSolid(SHAPE_VPHYSICS);
	// Spawn flag 0x1 makes the object start asleep, and the Wake input can rouse it later. True is
	// returned even when no object was made; OpenNozzle then refuses for lack of one.
	if (VPhysicsInitNormal(SHAPE_VPHYSICS, 0, (m_spawnflags & 0x1) != 0))
		SetMoveType(MOVETYPE_VPHYSICS);
	return true;
}

// Does nothing when already open, out of fuel or without a physics object, so callers need not
// check. The offset tilts the thrust away from the nozzle's axis.
void CPhysicsCannister::OpenNozzle(CBaseEntity* activator, const Vector& thrustOffset)
{
	IPhysicsObject* physics = VPhysicsGetObject();
	if (m_active || m_thrustTime == 0.0f || !physics || !physenv)
		return;
	m_hLauncher = activator;
	Matrix3x4 nozzle;
	const int attachment = LookupAttachment("nozzle");
	// A model without the attachment uses the entity's own transform, so the thrust acts at its
	// origin along its own up axis.
	if (attachment < 0 || !GetAttachmentMatrix(attachment, nozzle))
		nozzle = EntityToWorldTransform();
	MatrixGetColumn(nozzle, 3, m_thrustOrigin);
	Vector up;
	MatrixGetColumn(nozzle, 2, up);
	// The axis counts five times, so an offset only bends the thrust. For an upright cannister the
	// Activate offset (0, 0.1, -0.25) gives (0, 0.1, -5.25), or about (0, 0.019, -1) once
	// normalized.
	Vector direction = up * -5.0f + thrustOffset;
	NormalizeVector(direction);
	m_onActivate.FireOutput(activator, this, 0.0f);

	// The thrust at the nozzle, turned into a push on the centre and a turn, in the object's frame.
	Vector force, torque;
	PhysSplitForceAtPoint(physics, direction * (m_thruster.m_thrust * physics->GetMass()), m_thrustOrigin, force,
						  torque);
	// Simulate reports a local acceleration, so the vectors are turned into the object's frame
	// here, once. The push then turns with the cannister as it tumbles.
	physics->WorldToLocalVector(&m_thruster.m_thrustVector, force);
	physics->WorldToLocalVector(&m_thruster.m_torqueVector, torque);
	m_pController = physenv->CreateMotionController(&m_thruster);
	m_pController->AttachObject(physics, true);
	// A sleeping object is not simulated, and the controller would have no effect on it.
	physics->Wake();

	m_active = true;
	m_activateTime = Now();
	SetThink(&CPhysicsCannister::BeginShutdownThink);
	SetNextThink(Now() + m_thrustTime);

	// The vapour jet, when the game has one: the stronger the thrust, the faster and denser.
	if (CBaseEntity* jet = CreateEntityByName("env_steam"))
	{
		QAngle angles;
		// The jet points against the thrust, so the vapour leaves on the side opposite to the
		// motion.
		VectorToAngles(-direction, angles);
		jet->SetAbsOrigin(m_thrustOrigin);
		jet->SetAbsAngles(angles);
		jet->SetOwnerEntity(this);
		jet->SetParent(this);
		jet->KeyValue("StartSize", "10");
		jet->KeyValue("EndSize", "25");
		DispatchSpawn(jet);
		const float thrust = m_thruster.m_thrust;
		// Strength reaches its limit at a thrust of 5000. A thrust of 3000 gives strength 0.6,
		// speed 188, spread 45 and rate 52; from 5000 up the speed stays at 228 and the rate is
		// 72, while the spread keeps growing.
		const float strength = std::clamp(thrust * 0.0002f, 0.0f, 1.0f);
		SetJetFloat(jet, "SpreadSpeed", thrust * 0.015f);
		SetJetFloat(jet, "Speed", strength * 100.0f + 128.0f);
		SetJetFloat(jet, "Rate", strength >= 1.0f ? 72.0f : 52.0f);
		SetJetFloat(jet, "JetLength", 64.0f);
		jet->SetRenderColorRGB(m_clrRender.r, m_clrRender.g, m_clrRender.b);
		jet->AcceptInput("TurnOn", this, this, variant_t(), 0);
		m_pJet = jet;
	}
	if (m_gasSound != STRING_NONE && *STRING(m_gasSound))
	{
		CPASAttenuationFilter filter(this, 0.8f);
		EmitSoundParams params;
		params.m_nChannel = 3;
		params.m_pSoundName = STRING(m_gasSound);
		params.m_flVolume = 1.0f;
		params.m_SoundLevel = 75;
		EmitSound(filter, entindex(), params);
	}
}

void CPhysicsCannister::SetJetFloat(CBaseEntity* jet, const char* input, float value)
{
	variant_t number;
	number.SetFloat(value);
	jet->AcceptInput(input, this, this, number, 0);
}

// Can be called at any time. Without a controller the fuel is left alone, so Deactivate on a
// cannister that was never opened does not stop a later launch.
void CPhysicsCannister::CloseNozzle()
{
	if (m_pController)
	{
		// Detached before the controller is destroyed. The pointer is then cleared, so neither a
		// second call nor the destructor destroys it again.
		if (IPhysicsObject* physics = VPhysicsGetObject())
			m_pController->DetachObject(physics);
		physenv->DestroyMotionController(m_pController);
		m_pController = nullptr;
		SetThink(nullptr);
		m_thrustTime = 0.0f;
		m_active = false;
	}
	if (CBaseEntity* jet = m_pJet.Get())
	{
		// The jet is turned off now and removed 5 seconds later. Clearing the handle below keeps a
		// second call from queuing another removal.
		g_EventQueue.AddEventForEntity(jet, "kill", 5.0f, this, this);
		jet->AcceptInput("TurnOff", this, this, variant_t(), 0);
		SetJetFloat(jet, "Rate", 0.0f);
		m_pJet = nullptr;
	}
	if (m_gasSound != STRING_NONE && *STRING(m_gasSound))
		StopSound(STRING(m_gasSound));
}

void CPhysicsCannister::LaunchFired(CBaseEntity* activator)
{
	m_bFired = true;
	// Thrust and fuel have to be changed before OpenNozzle, which reads both. A thrust of 1000
	// becomes 4000, burning for 10 seconds.
	m_thruster.m_thrust *= 4.0f;
	m_thrustTime = 10.0f;
	SetTouch(&CPhysicsCannister::ExplodeTouch);
	OpenNozzle(activator, vec3_origin);
}

void CPhysicsCannister::BlowUp(CBaseEntity* attacker)
{
	if (GetTakeDamage() == 0)
		return;
	// Cleared before anything else happens, so damage that comes back from the pieces or the
	// explosion finds 0 and cannot start a second blast.
	SetTakeDamage(0);
	CloseNozzle();
	if (IPhysicsObject* physics = VPhysicsGetObject())
	{
		Vector velocity, angular;
		// The pieces are given the body's velocity and spin, so they fly on from its motion.
		physics->GetVelocity(&velocity, &angular);
		breakpieceparams_t params(GetAbsOrigin(), GetAbsAngles(), velocity, angular);
		params.impactEnergyScale = 1.0f;
		params.defaultBurstScale = 20.0f;
		params.defaultCollisionGroup = 1;
		PropBreakableCreateAll(GetModelIndex(), physics, params, this, -1, false);
	}
	ExplosionCreateByOptions(GetAbsOrigin(), GetAbsAngles(), attacker, static_cast<int>(m_damage), 0, true);
	UTIL_Remove(this);
}

void CPhysicsCannister::BeginShutdownThink() { CloseNozzle(); }

// Set as the touch handler only by LaunchFired. Touching something that takes no damage is left to
// VPhysicsCollision, which goes by speed.
void CPhysicsCannister::ExplodeTouch(CBaseEntity* other)
{
	if (other && other->GetTakeDamage() != 0)
		BlowUp(m_hLauncher.Get());
}

void CPhysicsCannister::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	if (m_bFired && m_active)
	{
		// A touch of its own pieces right after another hit is no hit.
		const bool recent = Now() - m_lastCollisionTime < 0.5f;
		// Renewed on every hit, ignored ones included. Touches of itself at 10.0, 10.3 and 10.7
		// seconds are 0.3 and 0.4 apart, so the last two are both skipped.
		m_lastCollisionTime = Now();
		if (recent && event->pEntities[1 - index] == this)
			return;
		// Only a launched cannister that is still thrusting gets here; a speed of exactly 1000
		// goes on to the base handling.
		if (event->collisionSpeed > 1000.0f)
		{
			BlowUp(m_hLauncher.Get());
			return;
		}
	}
	BaseClass::VPhysicsCollision(index, event);
}

int CPhysicsCannister::OnTakeDamage(const CTakeDamageInfo& info)
{
	if (GetTakeDamage() == 0)
		return 0;
	if (m_active)
	{
		// While it thrusts, health no longer counts: a hit of a matching type blows it up, and
		// others do nothing. The first 0.1 second is exempt, so if it opens at 5.0 a hit at 5.05
		// is ignored and one at 5.2 can set it off.
		if (Now() - m_activateTime > 0.1f && (info.GetDamageType() & 0x2000004A))
			BlowUp(info.GetAttacker());
		return 0;
	}
	// The fraction is dropped, so 0.9 damage costs no health, though it may still open the nozzle
	// below.
	SetHealth(GetHealth() - static_cast<int>(info.GetDamage()));
	if (GetHealth() < 0)
	{
		BlowUp(info.GetAttacker());
		return 1;
	}
	// Type bit 0x40 opens the nozzle every time. The types in 0x85 do so only on a draw below 50,
	// so a draw of 50 or more leaves it shut.
	if (info.GetDamageType() & 0x40)
		OpenNozzle(info.GetAttacker(), GetLastAttackDirection());
	else if ((info.GetDamageType() & 0x85) && EngineRandomInt(1, 100) < 50)
		OpenNozzle(info.GetAttacker(), GetLastAttackDirection());
	return 1;
}

void CPhysicsCannister::InputActivate(InputData& data) { OpenNozzle(data.pActivator, Vector(0, 0.1f, -0.25f)); }
void CPhysicsCannister::InputDeactivate(InputData&) { CloseNozzle(); }
void CPhysicsCannister::InputExplode(InputData& data) { BlowUp(data.pActivator); }

void CPhysicsCannister::InputWake(InputData&)
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->Wake();
}

void CPhysicsCannister::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	if (CBasePlayer* player = ToBasePlayer(activator))
		player->PickupObject(this, true);
}

void CPhysicsCannister::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// A hit in a nonzero hit group opens the nozzle before the damage is passed on. Damage from
	// the same shot that arrives within 0.1 second then meets an active cannister and is ignored.
	if (!m_active && trace && trace->hitgroup != 0)
	{
		// A shot travelling along +x gives (-1, 0, -5), or about (-0.196, 0, -0.981): mostly
		// downward, leaning back towards the shooter.
		Vector offset = direction * -1.0f - Vector(0, 0, 5);
		NormalizeVector(offset);
		OpenNozzle(info.GetAttacker(), offset);
	}
	BaseClass::TraceAttack(info, direction, trace);
}

bool CPhysicsCannister::TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace)
{
	Vector mins, maxs;
	CollisionProp()->WorldSpaceAABB(&mins, &maxs);
	// A cheap test against the world box, so rays that miss it never reach the costlier base test.
	if (!IsBoxHitByRay(mins, maxs, ray, 0.0f))
		return false;
	return BaseClass::TestCollision(ray, contentsMask, trace);
}

void CPhysicsCannister::VPhysicsUpdate(IPhysicsObject* physics)
{
	// The clients draw it where the physics puts it each step.
	NetworkStateChanged();
	BaseClass::VPhysicsUpdate(physics);
}

void CPhysicsCannister::OnRestore()
{
	BaseClass::OnRestore();
	// A restored controller has no link to this entity's thruster, and without it Simulate would
	// not be called.
	if (m_pController)
		m_pController->SetEventHandler(&m_thruster);
}

// Gives the player who last picked it up or dropped it, as long as that was no more than interval
// seconds ago. Dropped at 10 with an interval of 4, it names the player up to and including 14.
CBasePlayer* CPhysicsCannister::HasPhysicsAttacker(float interval)
{
	return Now() - m_flLastPhysicsInfluenceTime <= interval ? m_hPhysicsAttacker.Get() : nullptr;
}

void CPhysicsCannister::OnPhysGunPickup(CBasePlayer* player, int)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
}

void CPhysicsCannister::OnPhysGunDrop(CBasePlayer* player, int)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
}
