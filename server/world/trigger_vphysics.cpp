// Triggers that act on physics objects through motion controllers: the wind
// and the motion changer. Their volume is a physics object made a trigger;
// the physics world reports objects entering and leaving it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/effects/particle_entity.h"
#include "server/entity/entitylist.h"
#include "shared/physics/physics_saverestore.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/util_shared.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/ragdoll_boogie.h"
#include "server/player/player.h"
#include "server/world/brushes.h"
#include "server/world/filters.h"
#include "server/world/triggers.h"

namespace
{
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// Read in CreateVPhysics: with this bit set the volume gets a shadow object, without it a static
// one.
constexpr int SF_VPHYSICS_MOTION_MOVEABLE = 0x1000;

// The 16-bit angle reduction: any angle into [0, 360).
int ReduceAngle(int angle)
{
	// The mask wraps in both directions: -10 becomes -1820, masks to 63716 and returns 350. Both
	// casts truncate, so a result can land one degree low: 10 becomes 1820, which is 9.998
	// degrees, and returns 9.
	int quantised = static_cast<int>(static_cast<float>(angle) * 182.04445f) & 0xFFFF;
	return static_cast<int>(static_cast<float>(quantised) * 0.0054931640625f);
}

// The unit vector of the direction with its length, or zero.
float Normalise(Vector& v)
{
	float length = v.Length();
	// A zero vector is left as it is, so callers that scale the direction get no push instead of a
	// division by zero.
	if (length > 0.0f)
		v = v * (1.0f / length);
	return length;
}
} // namespace

// --- the base ----------------------------------------------------------------------------------

class CBaseVPhysicsTrigger : public CBaseEntity
{
public:
	// Supplies the volume, its enabled state and the touch filter. Derived classes create a motion
	// controller in CreateVPhysics, then attach and detach objects in StartTouch and EndTouch.
	QV_CLASS(CBaseVPhysicsTrigger, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		Precache();
		SetSolid(SHAPE_VPHYSICS);
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetMoveType(MOVETYPE_NONE);
		UseOwnModel(this);
		if (!showtriggers.GetInt())
			AddEffects(EFFECTF_NODRAW);
		// Comes after the solid type and the model, since the physics object is built from them.
		// The call is virtual, so a derived class's controller is created here as well.
		CreateVPhysics();
	}
	bool CreateVPhysics() override
	{
		IPhysicsObject* physics = nullptr;
		if (m_spawnflags & SF_VPHYSICS_MOTION_MOVEABLE)
		{
			physics = VPhysicsInitShadow(false, false);
			if (physics)
			{
				// Gravity would pull the shadow away from the entity it stands for.
				physics->EnableGravity(false);
				physics->Wake();
			}
		}
		else
			physics = VPhysicsInitStatic();
		if (!physics)
			return false;
		physics->BecomeTrigger();
		return true;
	}
	void UpdateOnRemove() override
	{
		// The trigger role is given up before the base class tears the entity down, while the
		// physics object can still be reached.
		if (IPhysicsObject* physics = VPhysicsGetObject())
			physics->RemoveTrigger();
		BaseClass::UpdateOnRemove();
	}
	void Activate() override
	{
		// The lookup waits for Activate, when the level's other entities exist to be found. A name
		// that matches no filter entity leaves the handle null, and TriggerAdmits then applies no
		// filter.
		if (m_iFilterName != STRING_NONE)
			m_hFilter = dynamic_cast<CBaseFilter*>(gEntList.FindEntityByName(nullptr, m_iFilterName));
		BaseClass::Activate();
	}
	virtual bool PassesTriggerFilters(CBaseEntity* other)
	{
		// This test comes before the spawn flags, so even a volume that allows everything takes
		// just players and objects moved by physics.
		if (other->GetMoveType() != MOVETYPE_VPHYSICS && !other->IsPlayer())
			return false;
		return TriggerAdmits(m_spawnflags, m_hFilter.Get(), other);
	}
	void SetEnabled(bool enabled)
	{
		// Equal here means the volume is already in the requested state, so the collision setting
		// is left alone.
		if (m_bDisabled == !enabled)
			return;
		m_bDisabled = !enabled;
		if (IPhysicsObject* physics = VPhysicsGetObject())
			physics->EnableCollisions(enabled);
	}
	void InputEnable(InputData&) { SetEnabled(true); }
	void InputDisable(InputData&) { SetEnabled(false); }
	// Passing the disabled flag as the wanted enabled state gives the opposite of the present one:
	// disabled is true, so it enables.
	void InputToggle(InputData&) { SetEnabled(m_bDisabled); }

	bool m_bDisabled = false;
	string_t m_iFilterName;
	EHANDLE m_hFilter;
};
DATA_BEGIN(CBaseVPhysicsTrigger)
DATA_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_KEYFIELD(m_iFilterName, FIELD_STRING, "filtername")
DATA_FIELD(m_hFilter, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()

// --- trigger_wind --------------------------------------------------------------------------------

// The wind's push on one object: a gust that wanders about the wind's yaw.
class CPhysicsWind : public IMotionEvent
{
public:
	DATA_DECLARE_PLAIN();

	simresult_e Simulate(IPhysicsMotionController*, IPhysicsObject* object, float, Vector& linear,
						 Vector& angular) override
	{
		// Cleared before the early return, so a still wind hands back zero vectors and not
		// whatever the caller had in them.
		linear.Init(0, 0, 0);
		angular.Init(0, 0, 0);
		if (m_flWindSpeed == 0.0f)
			return SIM_NOTHING;
		float t = Now() + 1.0f;
		// Each object its own gust rhythm, from the low 32 bits of its address.
		int32_t k = static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object))) % 15 + 5;
		// The direction swings up to 30 degrees either side of the wind's yaw: a yaw of 90 wanders
		// between 60 and 120.
		float yaw = (static_cast<float>(m_nWindYaw) + 30.0f * std::cos(t * static_cast<float>(k))) * kDegreesToRadians;
		// The vertical part runs from 0.1 to 2.1, so a positive speed lifts as well as pushes. At
		// speed 10 the scale is 30: a horizontal push of 30 with a lift between 3 and 63.
		linear = Vector(std::cos(yaw), std::sin(yaw), std::sin(t * static_cast<float>(k)) + 1.1f) * (3.0f * m_flWindSpeed);
		// The result is a force in world space, so a heavy object gains less speed from it than a
		// light one.
		return SIM_GLOBAL_FORCE;
	}

	// Both fields are copies that WindThink refreshes, so a change in the trigger reaches the
	// objects at its next think.
	int m_nWindYaw = 0;
	float m_flWindSpeed = 0.0f;
};
DATA_BEGIN_PLAIN(CPhysicsWind)
DATA_FIELD(m_nWindYaw, FIELD_INTEGER)
DATA_FIELD(m_flWindSpeed, FIELD_FLOAT)
DATA_END()

class CTriggerWind : public CBaseVPhysicsTrigger
{
public:
	// WindThink walks the current speed and direction towards random targets, holds there, then
	// picks new ones. The touch methods decide which objects the controller passes to
	// m_WindCallback, which turns the current values into a force.
	QV_CLASS(CTriggerWind, CBaseVPhysicsTrigger);
	DATA_DECLARE();

	bool KeyValue(const char* keyName, const char* value) override
	{
		// The speed is parsed here because its data field carries no key name. Text that is not a
		// number gives 0 through atoi.
		if (Q_strcasecmp(keyName, "Speed") != 0)
			return BaseClass::KeyValue(keyName, value);
		m_nSpeedBase = std::atoi(value);
		return true;
	}
	void Spawn() override
	{
		m_bSwitch = true;
		// The wind blows along the entity's own yaw, cut to whole degrees: 45.9 becomes 45.
		m_nDirBase = static_cast<int>(GetLocalAngles().y);
		BaseClass::Spawn();
		// Starting at the base values lets the wind blow at its set strength from the first think
		// instead of building up from zero.
		m_nSpeedCurrent = m_nSpeedBase;
		m_nDirCurrent = m_nDirBase;
		// Now; at the level's first instant that is its first tick, as tick 0 never thinks.
		SetThink(&CTriggerWind::WindThink, 0.0f, "WindThinkContext");
		SetNextThink(std::fmax(Now(), g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.0f), "WindThinkContext");
	}
	bool CreateVPhysics() override
	{
		BaseClass::CreateVPhysics();
		// The null test keeps a repeated call from creating a second controller and losing the
		// first.
		if (physenv && !m_pWindController)
			m_pWindController = physenv->CreateMotionController(&m_WindCallback);
		return true;
	}
	void OnRestore() override
	{
		BaseClass::OnRestore();
		// The controller holds a plain pointer to its handler, so after a restore it must be
		// pointed at this entity's own callback.
		if (m_pWindController)
			m_pWindController->SetEventHandler(&m_WindCallback);
	}
	void UpdateOnRemove() override
	{
		if (m_pWindController && physenv)
			physenv->DestroyMotionController(m_pWindController);
		// Cleared so that a touch arriving during removal finds no controller and returns.
		m_pWindController = nullptr;
		BaseClass::UpdateOnRemove();
	}
	int DrawDebugTextOverlays() override
	{
		int line = BaseClass::DrawDebugTextOverlays();
		if (m_debugOverlays & 0x1)
		{
			char text[64];
			// Each pair shows the current value, then its target in brackets.
			std::snprintf(text, sizeof(text), "Dir: %i (%i)", m_nDirCurrent, m_nDirTarget);
			EntityText(line++, text, 0.0f);
			std::snprintf(text, sizeof(text), "Speed: %i (%i)", m_nSpeedCurrent, m_nSpeedTarget);
			EntityText(line++, text, 0.0f);
		}
		return line;
	}
	void StartTouch(CBaseEntity* other) override
	{
		IPhysicsObject* physics = other->VPhysicsGetObject();
		// The base filter can admit players, but the wind leaves them out, along with entities
		// that have no physics object.
		if (!PassesTriggerFilters(other) || other->IsPlayer() || !physics || !m_pWindController)
			return;
		m_pWindController->AttachObject(physics, true);
		// A sleeping object is not simulated, so without this it would lie still in the wind.
		physics->Wake();
	}
	void EndTouch(CBaseEntity* other) override
	{
		IPhysicsObject* physics = other->VPhysicsGetObject();
		if (!PassesTriggerFilters(other) || other->IsPlayer() || !physics || !m_pWindController)
			return;
		m_pWindController->DetachObject(physics);
	}
	void WindThink()
	{
		// The usual rate is ten thinks a second. The hold branch below replaces this time with a
		// longer one.
		SetNextThink(Now() + 0.1f, "WindThinkContext");
		if (m_bSwitch)
		{
			m_bSwitch = false;
			// The noise is a half-width: a base of 100 with noise 20 gives a target from 80 to
			// 120. This think just picks targets; the walk towards them starts at the next one.
			m_nSpeedTarget = m_nSpeedBase + EngineRandomInt(-m_nSpeedNoise, m_nSpeedNoise);
			m_nDirTarget = ReduceAngle(m_nDirBase + EngineRandomInt(-m_nDirNoise, m_nDirNoise));
		}
		else
		{
			bool speedDone = true;
			// The speed moves 5 per think and counts as arrived within 5 of the target. From 100
			// to 112 it goes 105, then 110, and the last 2 are made up when the hold begins.
			if (std::abs(m_nSpeedTarget - m_nSpeedCurrent) > 5)
			{
				m_nSpeedCurrent += m_nSpeedTarget > m_nSpeedCurrent ? 5 : -5;
				speedDone = false;
			}
			// Takes the shorter way round the circle: from 350 to 10 the difference is -340, which
			// becomes a turn of +20.
			int turn = m_nDirTarget - m_nDirCurrent;
			if (turn > 180)
				turn -= 360;
			else if (turn < -180)
				turn += 360;
			// The direction stops within 5 degrees of its target and is not snapped to it. The
			// hold starts once both speed and direction have arrived, so whichever is slower
			// decides.
			if (std::abs(turn) > 5)
				m_nDirCurrent = ReduceAngle(m_nDirCurrent + (turn > 0 ? 5 : -5));
			else if (speedDone)
			{
				m_nSpeedCurrent = m_nSpeedTarget;
				m_bSwitch = true;
				// Overrides the tenth of a second set above. A hold of 10 with noise 3 lasts
				// between 7 and 13 seconds, after which m_bSwitch makes the think choose new
				// targets.
				SetNextThink(Now() + static_cast<float>(m_nHoldBase) +
								 EngineRandomFloat(-static_cast<float>(m_nHoldNoise), static_cast<float>(m_nHoldNoise)),
							 "WindThinkContext");
			}
		}
		// Objects that have come to rest would sleep and stop feeling the wind, so they are woken
		// while it has any speed.
		if (m_nSpeedCurrent != 0 && m_pWindController)
			m_pWindController->WakeObjects();
		m_WindCallback.m_nWindYaw = m_nDirCurrent;
		// A disabled trigger passes on a speed of zero, which makes the callback do nothing, while
		// m_nSpeedCurrent keeps its value for when the wind is enabled again.
		m_WindCallback.m_flWindSpeed = m_bDisabled ? 0.0f : static_cast<float>(m_nSpeedCurrent);
	}
	void InputSetSpeed(InputData& data)
	{
		m_nSpeedBase = data.value.Int();
		// Makes the next think draw a target from the new base, and the speed then walks there in
		// steps. During a hold this waits until the hold ends, as the think is not rescheduled.
		m_bSwitch = true;
	}

	int m_nSpeedBase = 0;
	int m_nSpeedNoise = 0;
	int m_nSpeedCurrent = 0;
	int m_nSpeedTarget = 0;
	int m_nDirBase = 0;
	int m_nDirNoise = 0;
	int m_nDirCurrent = 0;
	int m_nDirTarget = 0;
	int m_nHoldBase = 0;
	int m_nHoldNoise = 0;
	bool m_bSwitch = true;
	IPhysicsMotionController* m_pWindController = nullptr;
	// The controller keeps this member's address, so the controller must be destroyed before the
	// entity goes.
	CPhysicsWind m_WindCallback;
};
DATA_BEGIN(CTriggerWind)
DATA_FIELD(m_nSpeedCurrent, FIELD_INTEGER)
DATA_FIELD(m_nSpeedTarget, FIELD_INTEGER)
DATA_FIELD(m_nDirBase, FIELD_INTEGER)
DATA_FIELD(m_nDirCurrent, FIELD_INTEGER)
DATA_FIELD(m_nDirTarget, FIELD_INTEGER)
DATA_FIELD(m_bSwitch, FIELD_BOOLEAN)
DATA_FIELD(m_nSpeedBase, FIELD_INTEGER)
DATA_KEYFIELD(m_nSpeedNoise, FIELD_INTEGER, "SpeedNoise")
DATA_KEYFIELD(m_nDirNoise, FIELD_INTEGER, "DirectionNoise")
DATA_KEYFIELD(m_nHoldBase, FIELD_INTEGER, "HoldTime")
DATA_KEYFIELD(m_nHoldNoise, FIELD_INTEGER, "HoldNoise")
DATA_CUSTOM_FIELD(m_pWindController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_EMBEDDED(m_WindCallback)
DATA_THINKFUNC(WindThink)
DATA_INPUTFUNC(FIELD_INTEGER, "SetSpeed", InputSetSpeed)
DATA_END()
QV_ENTITY_FACTORY(trigger_wind, CTriggerWind);

// --- trigger_vphysics_motion --------------------------------------------------------------------

class CTriggerVPhysicsMotion : public CBaseVPhysicsTrigger, public IMotionEvent
{
public:
	// Here the entity is its own motion handler. Touches choose the objects, and Simulate works
	// out an acceleration for each from the settings, which inputs can change at any time.
	QV_CLASS(CTriggerVPhysicsMotion, CBaseVPhysicsTrigger);
	DATA_DECLARE();

	bool CreateVPhysics() override
	{
		BaseClass::CreateVPhysics();
		if (physenv && !m_pController)
			m_pController = physenv->CreateMotionController(this);
		return true;
	}
	void OnRestore() override
	{
		BaseClass::OnRestore();
		if (m_pController)
			m_pController->SetEventHandler(this);
	}
	void UpdateOnRemove() override
	{
		if (m_pController && physenv)
			physenv->DestroyMotionController(m_pController);
		m_pController = nullptr;
		BaseClass::UpdateOnRemove();
	}
	void Precache() override
	{
		// The base Spawn calls this, so the trail material is loaded before a touch can create a
		// trail.
		if (m_ParticleTrail.m_strMaterialName != STRING_NONE)
			PrecacheMaterial(STRING(m_ParticleTrail.m_strMaterialName));
		BaseClass::Precache();
	}
	void StartTouch(CBaseEntity* other) override
	{
		if (!PassesTriggerFilters(other))
			return;
		if (auto* player = dynamic_cast<CBasePlayer*>(other))
		{
			// EndTouch clears both of these settings again.
			player->SetPhysicsFlag(PLAYERF_VPHYSICS_MOTIONCONTROLLER, true);
			player->m_Local.Set(player->m_Local.m_bSlowMovement, true);
		}
		CCollisionEvent::triggerevent_t event;
		// Attaches the object named by the touch event and not the entity's main one, which
		// matters for an entity made of several bodies, such as a ragdoll.
		if (PhysGetTriggerEvent(&event, this) && event.pObject && m_pController)
			m_pController->AttachObject(event.pObject, true);
		if (m_ParticleTrail.m_strMaterialName != STRING_NONE)
			CEntityParticleTrail::Create(other, m_ParticleTrail, this);
		// Only a ragdoll has dances to hold.
		CRagdollBoogie::HoldAll(other);
	}
	void EndTouch(CBaseEntity* other) override
	{
		if (!PassesTriggerFilters(other))
			return;
		if (auto* player = dynamic_cast<CBasePlayer*>(other))
		{
			player->SetPhysicsFlag(PLAYERF_VPHYSICS_MOTIONCONTROLLER, false);
			player->m_Local.Set(player->m_Local.m_bSlowMovement, false);
		}
		CCollisionEvent::triggerevent_t event;
		if (PhysGetTriggerEvent(&event, this) && event.pObject && m_pController)
			m_pController->DetachObject(event.pObject);
		if (m_ParticleTrail.m_strMaterialName != STRING_NONE)
			CEntityParticleTrail::Destroy(other, m_ParticleTrail);
		CRagdollBoogie::ReleaseAll(other);
	}
	float LinearLimit()
	{
		// A zero time means no ramp is running and the limit applies as set.
		if (m_linearLimitTime == 0.0f)
			return m_linearLimit;
		float elapsed = Now() - m_linearLimitStartTime;
		if (elapsed >= m_linearLimitTime)
		{
			// Reading the limit also ends a finished ramp, so later calls return at the first
			// test.
			m_linearLimitTime = 0.0f;
			return m_linearLimit;
		}
		// A straight-line ramp: from 400 to 100 over 3 seconds, one second in, gives 400 - 300 * 1
		// / 3 = 300.
		return m_linearLimitStart + (m_linearLimit - m_linearLimitStart) * elapsed / m_linearLimitTime;
	}
	void InputSetVelocityLimitTime(InputData& data)
	{
		// Must be read before the fields below change. A new ramp that interrupts an old one then
		// starts from the limit in force at that moment.
		m_linearLimitStart = LinearLimit();
		m_linearLimitStartTime = Now();
		// The text holds the new limit and the seconds to reach it: "100 3" ramps to 100 over 3
		// seconds. With the second number missing the time stays 0 and the limit applies at once.
		float values[2] = {0.0f, 0.0f};
		UTIL_StringToFloatArray(values, 2, data.value.String());
		m_linearLimit = values[0];
		m_linearLimitTime = values[1];
	}
	simresult_e Simulate(IPhysicsMotionController*, IPhysicsObject* object, float dt, Vector& linear,
						 Vector& angular) override
	{
		linear.Init(0, 0, 0);
		angular.Init(0, 0, 0);
		if (m_bDisabled)
			return SIM_NOTHING;
		if (m_gravityScale != 1.0f && physenv)
		{
			Vector gravity;
			physenv->GetGravity(&gravity);
			// Adds the difference from normal gravity, which the physics world still applies. With
			// gravity of length 600 and a scale of 0.5 this is +300 upwards, cancelling half.
			linear.z -= (m_gravityScale - 1.0f) * gravity.Length();
		}
		// Despite the name it is applied as an acceleration, so mass makes no difference. Roll is
		// passed as zero because it does not change the forward direction.
		if (m_linearForce != 0.0f)
			linear = linear + AnglesToForward(QAngle(m_linearForceAngles.x, m_linearForceAngles.y, 0)) * m_linearForce;
		float limit = LinearLimit();
		// With the remaining settings neutral, the velocity is not needed and gravity and force
		// are the whole answer. Zero switches a limit or the density off; one switches a scale
		// off.
		if (m_addAirDensity == 0.0f && limit == 0.0f && m_linearScale == 1.0f && m_angularLimit == 0.0f &&
			m_angularScale == 1.0f)
			return SIM_GLOBAL_ACCELERATION;
		// The code below divides by dt. Written this way round, the test also catches a value that
		// is not a number.
		if (!(dt > 0.0f))
			return SIM_GLOBAL_ACCELERATION;
		Vector velocity, spin;
		object->GetVelocity(&velocity, &spin);
		// Looks ahead to the velocity after this step's push, so the limit and scale act on that
		// and not on the older value.
		velocity = velocity + linear * dt;
		// Copies, because Normalise overwrites its argument and the full velocity and spin are
		// needed again at the end.
		Vector direction = velocity, axis = spin;
		float speed = Normalise(direction);
		float angularSpeed = Normalise(axis);
		float linearFactor = 0.0f, angularFactor = 0.0f;
		if (m_addAirDensity != 0.0f)
		{
			float drag = dt * object->CalculateLinearDrag(direction) * m_addAirDensity * -0.5f;
			// Clamping at -1 lets drag stop the object within one step but not reverse it. With dt
			// 0.01 the factor is at least -100, so a velocity of 50 loses at most 5000 * 0.01 =
			// 50.
			linearFactor = (drag < -1.0f ? -1.0f : drag) / dt;
			float angularDrag = dt * object->CalculateAngularDrag(axis) * m_addAirDensity * -0.5f;
			angularFactor = (angularDrag < -1.0f ? -1.0f : angularDrag) / dt;
		}
		if (limit != 0.0f && speed > m_linearLimit)
		{
			// The acceleration that removes the excess in one step: limit 100, speed 150 and dt
			// 0.01 give -5000.
			float change = (limit - speed) / dt;
			// The delta caps the speed lost per step. With a delta of 5, the -5000 above becomes
			// -500, which takes off 5 instead of 50.
			if (m_linearLimitDelta != 0.0f && change < -m_linearLimitDelta / dt)
				change = -m_linearLimitDelta / dt;
			linear = linear + direction * change;
		}
		if (m_angularLimit != 0.0f && m_angularLimit < angularSpeed)
			angular = angular + axis * ((m_angularLimit - angularSpeed) / dt);
		// Folds the scale into the drag factor. Without added drag, a scale of 0.9 gives 0.9 * 1 -
		// 1 = -0.1, a slowing of a tenth of the velocity per second.
		if (m_linearScale != 1.0f)
			linearFactor = m_linearScale * (linearFactor + 1.0f) - 1.0f;
		if (m_angularScale != 1.0f)
			angularFactor = m_angularScale * (angularFactor + 1.0f) - 1.0f;
		linear = linear + velocity * linearFactor;
		angular = angular + spin * angularFactor;
		return SIM_GLOBAL_ACCELERATION;
	}

	IPhysicsMotionController* m_pController = nullptr;
	EntityParticleTrailInfo_t m_ParticleTrail;
	float m_gravityScale = 1.0f;
	float m_addAirDensity = 0.0f;
	float m_linearLimit = 0.0f;
	float m_linearLimitDelta = 0.0f;
	// Length of the running ramp in seconds, zero when there is none. The start value and start
	// time have meaning just while this is not zero.
	float m_linearLimitTime = 0.0f;
	float m_linearLimitStart = 0.0f;
	float m_linearLimitStartTime = 0.0f;
	float m_linearScale = 1.0f;
	float m_angularLimit = 0.0f;
	float m_angularScale = 1.0f;
	float m_linearForce = 0.0f;
	QAngle m_linearForceAngles;
};
DATA_BEGIN(CTriggerVPhysicsMotion)
DATA_CUSTOM_FIELD(m_pController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_EMBEDDED(m_ParticleTrail)
DATA_INPUT(m_gravityScale, FIELD_FLOAT, "SetGravityScale")
DATA_INPUT(m_addAirDensity, FIELD_FLOAT, "SetAdditionalAirDensity")
DATA_INPUT(m_linearLimit, FIELD_FLOAT, "SetVelocityLimit")
DATA_INPUT(m_linearLimitDelta, FIELD_FLOAT, "SetVelocityLimitDelta")
DATA_FIELD(m_linearLimitTime, FIELD_FLOAT)
DATA_FIELD(m_linearLimitStart, FIELD_TIME)
DATA_FIELD(m_linearLimitStartTime, FIELD_TIME)
DATA_INPUT(m_linearScale, FIELD_FLOAT, "SetVelocityScale")
DATA_INPUT(m_angularLimit, FIELD_FLOAT, "SetAngVelocityLimit")
DATA_INPUT(m_angularScale, FIELD_FLOAT, "SetAngVelocityScale")
DATA_INPUT(m_linearForce, FIELD_FLOAT, "SetLinearForce")
DATA_INPUT(m_linearForceAngles, FIELD_VECTOR, "SetLinearForceAngles")
DATA_INPUTFUNC(FIELD_STRING, "SetVelocityLimitTime", InputSetVelocityLimitTime)
DATA_END()
QV_ENTITY_FACTORY(trigger_vphysics_motion, CTriggerVPhysicsMotion);
