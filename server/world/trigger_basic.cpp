// The everyday trigger volumes: repeatable and one-shot, look, remove, push,
// teleport, gravity, and the fixed-camera zone.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/world/brushes.h"
#include "server/world/triggers.h"

namespace
{
// CTriggerPush compares an entity's move type with this to leave climbing players alone.
constexpr int kMoveTypeLadder = 9;
} // namespace

// --- trigger_multiple, trigger_once ---------------------------------------------------------

void CTriggerMultiple::Spawn()
{
	BaseClass::Spawn();
	InitTrigger();
	// A wait of 0 becomes 0.2 s, so a body that stays inside fires at intervals and not on each
	// touch. A negative wait is kept: it marks a trigger that fires once.
	if (m_flWait == 0.0f)
		m_flWait = 0.2f;
	SetTouch(&CTriggerMultiple::MultiTouch);
}

void CTriggerMultiple::MultiTouch(CBaseEntity* other)
{
	if (PassesTriggerFilters(other))
		ActivateMultiTrigger(other);
}

// Fires the output, then either starts the wait or retires the trigger. The pending think time
// doubles as the lock: with a wait of 0.2 a trigger fired at 10.0 ignores touches until 10.2.
void CTriggerMultiple::ActivateMultiTrigger(CBaseEntity* activator)
{
	if (GetNextThink() > Now())
		return; // still waiting
	m_hActivator = activator;
	m_OnTrigger.FireOutput(activator, this);
	if (m_flWait > 0.0f)
	{
		SetThink(&CTriggerMultiple::MultiWaitOver);
		SetNextThink(Now() + m_flWait);
		return;
	}
	// Fired for good: gone a moment later, so the outputs see it still there.
	SetTouch(nullptr);
	SetThink(&CBaseEntity::SUB_Remove);
	SetNextThink(Now() + 0.1f);
}

// The think has no work to do. It is scheduled only because ActivateMultiTrigger reads its time to
// tell whether the wait is still running.
void CTriggerMultiple::MultiWaitOver() { SetThink(nullptr); }

DATA_BEGIN(CTriggerMultiple)
DATA_OUTPUT(m_OnTrigger, "OnTrigger")
DATA_ENTITYFUNC(MultiTouch)
DATA_THINKFUNC(MultiWaitOver)
DATA_END()
QV_ENTITY_FACTORY(trigger_multiple, CTriggerMultiple);

class CTriggerOnce : public CTriggerMultiple
{
public:
	QV_CLASS(CTriggerOnce, CTriggerMultiple);
	void Spawn() override
	{
		BaseClass::Spawn();
		// Set after the base has spawned, so it overrides any wait from the map and sends
		// ActivateMultiTrigger down the branch that removes the trigger.
		m_flWait = -1.0f;
	}
};
QV_ENTITY_FACTORY(trigger_once, CTriggerOnce);

// --- trigger_look -------------------------------------------------------------------------------

class CTriggerLook : public CTriggerMultiple
{
public:
	QV_CLASS(CTriggerLook, CTriggerMultiple);
	DATA_DECLARE();

	enum
	{
		SF_LOOK_FIRE_ONCE = 0x80,
		SF_LOOK_USE_VELOCITY = 0x100,
	};

	void Spawn() override
	{
		m_hLookTarget = nullptr;
		m_flLookTimeTotal = -1.0f;
		m_bTimeoutFired = false;
		// As a one-shot trigger spawns.
		BaseClass::Spawn();
		m_flWait = -1.0f;
	}
	// A player's entry starts the timeout; a duration of 0 means there is none. A second player
	// who enters restarts it and becomes its activator.
	void StartTouch(CBaseEntity* other) override
	{
		BaseClass::StartTouch(other);
		if (other->IsPlayer() && m_flTimeoutDuration != 0.0f)
		{
			m_bTimeoutFired = false;
			m_hActivator = other;
			SetThink(&CTriggerLook::TimeoutThink);
			SetNextThink(Now() + m_flTimeoutDuration);
		}
	}
	// Runs while something is inside and adds up how long a player has kept looking at the target.
	// It replaces the base's Touch without calling it, so the output fires from Trigger and not
	// from MultiTouch.
	void Touch(CBaseEntity* other) override
	{
		// After a timeout looking no longer counts until a player enters anew and StartTouch
		// clears the mark.
		if (m_bTimeoutFired)
			return;
		// Looked up on touch and not at spawn, when the target may not exist yet. While none is
		// found, each touch tries again.
		if (!m_hLookTarget.Get())
		{
			m_hLookTarget = GetNextTarget();
			if (!m_hLookTarget.Get())
				return;
		}
		if (!other->IsPlayer())
			return;
		auto* player = static_cast<CBasePlayer*>(other);
		Vector look = player->EyeDirection3D();
		if (m_spawnflags & SF_LOOK_USE_VELOCITY)
		{
			look = other->GetAbsVelocity();
			// A driver does not move himself: the vehicle's motion is where he is heading.
			CBaseEntity* vehicle = player->GetVehicleEntity();
			if (look == vec3_origin && vehicle)
				look = vehicle->GetSmoothedVelocity();
		}
		// A zero vector is left as it is, which avoids dividing by zero. Its dot product is then
		// 0, so a player at rest counts as not looking unless the field of view is negative.
		float length = look.Length();
		if (length > 0.0f)
			look = look * (1.0f / length);
		Vector toTarget = m_hLookTarget.Get()->GetAbsOrigin() - other->EyePosition();
		length = toTarget.Length();
		if (length > 0.0f)
			toTarget = toTarget * (1.0f / length);
		// Both vectors have length 1, so the product is the cosine of the angle between them and
		// the field of view is a cosine too: 0.5 accepts less than 60 degrees. Looking away starts
		// the count over.
		if (DotProduct(look, toTarget) <= m_flFieldOfView)
		{
			m_flLookTimeTotal = -1.0f;
			return;
		}
		// The first touch that sees the target counts 0, later ones add the time since the last.
		// Touches at 10.0, 10.1 and 10.2 give 0, 0.1 and 0.2, so a look time of 0.15 fires on the
		// third, and one of 0 on the first.
		m_flLookTimeTotal = m_flLookTimeTotal == -1.0f ? 0.0f : m_flLookTimeTotal + (Now() - m_flLookTimeLast);
		m_flLookTimeLast = Now();
		if (m_flLookTimeTotal >= m_flLookTime)
			Trigger(other, false);
	}
	void EndTouch(CBaseEntity* other) override
	{
		BaseClass::EndTouch(other);
		if (other->IsPlayer())
		{
			// Stops the timeout, which is only meant for a player who is still inside.
			SetThink(nullptr);
			m_flLookTimeTotal = -1.0f;
		}
	}
	void Trigger(CBaseEntity* activator, bool timedOut)
	{
		if (timedOut)
		{
			m_OnTimeout.FireOutput(activator, this);
			m_bTimeoutFired = true;
		}
		else
		{
			m_OnTrigger.FireOutput(activator, this);
			m_flLookTimeTotal = -1.0f;
			SetThink(nullptr);
		}
		if (m_spawnflags & SF_LOOK_FIRE_ONCE)
		{
			// Removal is left to the next think, so the trigger is still there while the touch or
			// think that called this finishes. It comes after the reset above, which would
			// otherwise cancel it.
			SetThink(&CBaseEntity::SUB_Remove);
			SetNextThink(Now());
		}
	}
	void TimeoutThink() { Trigger(m_hActivator.Get(), true); }
	int DrawDebugTextOverlays() override
	{
		int line = BaseClass::DrawDebugTextOverlays();
		if (m_debugOverlays & 0x1)
		{
			char text[64];
			// The -1 that stands for "not looking" is raised to 0 here; without that a look time
			// of 2 would show as 3.00.
			std::snprintf(text, sizeof(text), "Time:   %3.2f", m_flLookTime - std::max(0.0f, m_flLookTimeTotal));
			EntityText(line++, text, 0.0f);
		}
		return line;
	}

	EHANDLE m_hLookTarget;
	float m_flLookTimeTotal = -1.0f;
	float m_flLookTimeLast = 0.0f;
	float m_flTimeoutDuration = 0.0f;
	bool m_bTimeoutFired = false;
	EHANDLE m_hActivator;
	COutputEvent m_OnTimeout;
	float m_flFieldOfView = 0.0f;
	float m_flLookTime = 0.0f;
};
DATA_BEGIN(CTriggerLook)
DATA_FIELD(m_hLookTarget, FIELD_EHANDLE)
DATA_FIELD(m_flLookTimeTotal, FIELD_FLOAT)
DATA_FIELD(m_flLookTimeLast, FIELD_TIME)
DATA_KEYFIELD(m_flTimeoutDuration, FIELD_FLOAT, "timeout")
DATA_FIELD(m_bTimeoutFired, FIELD_BOOLEAN)
DATA_FIELD(m_hActivator, FIELD_EHANDLE)
DATA_OUTPUT(m_OnTimeout, "OnTimeout")
DATA_THINKFUNC(TimeoutThink)
DATA_INPUT(m_flFieldOfView, FIELD_FLOAT, "FieldOfView")
DATA_INPUT(m_flLookTime, FIELD_FLOAT, "LookTime")
DATA_END()
QV_ENTITY_FACTORY(trigger_look, CTriggerLook);

// --- trigger_remove -------------------------------------------------------------------------------

class CTriggerRemove : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerRemove, CBaseTrigger);
	DATA_DECLARE();

	void Spawn() override
	{
		BaseClass::Spawn();
		InitTrigger();
	}
	// Filters are asked on each touch and not just on entry, so an entity that comes to pass them
	// while inside is removed as well.
	void Touch(CBaseEntity* other) override
	{
		if (PassesTriggerFilters(other))
			UTIL_Remove(other);
	}

	COutputEvent m_OnRemove;
};
DATA_BEGIN(CTriggerRemove)
DATA_OUTPUT(m_OnRemove, "OnRemove")
DATA_END()
QV_ENTITY_FACTORY(trigger_remove, CTriggerRemove);

// --- trigger_push ---------------------------------------------------------------------------------

class CTriggerPush : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerPush, CBaseTrigger);
	DATA_DECLARE();

	enum
	{
		SF_PUSH_ONCE = 0x80,
		SF_PUSH_PLAYER_ON_LADDER = 0x100,
	};

	void Spawn() override
	{
		// The direction turns with the volume: kept in its own space.
		Vector forward = AnglesToForward(m_angPushDir);
		// Touch turns the direction back with the volume's current transform. For a push along +x
		// and a volume at yaw 90 this stores (0,-1,0); it still pushes along +x there, and along
		// +y once the volume has turned to 180.
		MatrixInverseRotateVector(forward, EntityToWorldTransform(), m_vecPushDir);
		BaseClass::Spawn();
		InitTrigger();
		if (m_flSpeed == 0.0f)
			m_flSpeed = 100.0f;
	}
	void Touch(CBaseEntity* other) override
	{
		if (other->GetSolid() == SHAPE_NONE || other->CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID))
			return;
		int moveType = other->GetMoveType();
		if (moveType == MOVETYPE_PUSH || moveType == MOVETYPE_NONE)
			return;
		// An entity with a move parent is carried by it, so only free ones are pushed.
		if (!PassesTriggerFilters(other) || other->GetMoveParent())
			return;
		Vector direction;
		MatrixRotateVector(m_vecPushDir, EntityToWorldTransform(), direction);
		if (m_spawnflags & SF_PUSH_ONCE)
		{
			// The single push goes straight into the entity's own velocity, then the trigger
			// removes itself. It comes before the noclip test, so this mode reaches noclipping
			// entities too.
			other->ApplyAbsVelocityImpulse(direction * m_flSpeed);
			if (direction.z > 0.0f)
				other->SetGroundEntity(nullptr);
			UTIL_Remove(this);
			return;
		}
		if (moveType == MOVETYPE_NOCLIP)
			return;
		if (moveType == MOVETYPE_VPHYSICS)
		{
			// Physics bodies get a force in place of a base velocity. The frame time spreads it
			// over the ticks: speed 100 at a frame of 0.01 s gives 100 per touch.
			if (IPhysicsObject* physics = other->VPhysicsGetObject())
				physics->ApplyForceCenter(direction * (m_flSpeed * 100.0f * FrameTime()));
			return;
		}
		if (moveType == kMoveTypeLadder && other->IsPlayer() && !(m_spawnflags & SF_PUSH_PLAYER_ON_LADDER))
			return;
		Vector push = direction * m_flSpeed;
		// Base velocity already set is added to, so two overlapping volumes of 100 in the same
		// direction push with 200 and the later one does not replace the first.
		if (other->GetFlags() & FL_BASEVELOCITY)
			push = push + other->GetBaseVelocity();
		// An entity standing on the ground is taken off it and raised by one unit, so that an
		// upward push is not held back by the ground contact.
		if (push.z > 0.0f && (other->GetFlags() & FL_ONGROUND))
		{
			other->SetGroundEntity(nullptr);
			Vector origin = other->GetAbsOrigin();
			origin.z += 1.0f;
			other->SetAbsOrigin(origin);
		}
		other->SetBaseVelocity(push);
		other->AddFlag(FL_BASEVELOCITY);
	}

	QAngle m_angPushDir;
	Vector m_vecPushDir;
};
DATA_BEGIN(CTriggerPush)
DATA_KEYFIELD(m_angPushDir, FIELD_VECTOR, "pushdir")
DATA_FIELD(m_vecPushDir, FIELD_VECTOR)
DATA_END()
QV_ENTITY_FACTORY(trigger_push, CTriggerPush);

// --- trigger_teleport -------------------------------------------------------------------------------

class CTriggerTeleport : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerTeleport, CBaseTrigger);
	DATA_DECLARE();

	// Only the volume: the flag normalisation of the base does not apply here.
	void Spawn() override { InitTrigger(); }
	void Touch(CBaseEntity* other) override
	{
		if (!PassesTriggerFilters(other))
			return;
		CBaseEntity* destination = gEntList.FindEntityByName(nullptr, m_target, other);
		if (!destination)
			return;
		// With a landmark the entity keeps its offset from it: at (110,5,0) with the landmark at
		// (100,0,0) and the destination at (500,0,0) it arrives at (510,5,0). If the named
		// landmark is not found, the offset stays zero.
		CBaseEntity* landmark =
			m_iLandmark != STRING_NONE ? gEntList.FindEntityByName(nullptr, m_iLandmark, other) : nullptr;
		Vector offset(0, 0, 0);
		if (landmark)
			offset = other->GetAbsOrigin() - landmark->GetAbsOrigin();
		other->SetGroundEntity(nullptr);
		Vector position = destination->GetAbsOrigin();
		// Puts the bottom of the player's box at the destination: with a lowest point of -36 the
		// origin goes 36 up. With a landmark the offset already holds the right height.
		if (!landmark && other->IsPlayer())
			position.z -= other->CollisionProp()->OBBMins().z;
		QAngle angles = destination->GetLocalAngles();
		bool keepAngles = landmark || (m_spawnflags & 0x20);
		position = position + offset;
		other->Teleport(&position, keepAngles ? nullptr : &angles, nullptr);
	}

	string_t m_iLandmark;
};
DATA_BEGIN(CTriggerTeleport)
DATA_KEYFIELD(m_iLandmark, FIELD_STRING, "landmark")
DATA_END()
QV_ENTITY_FACTORY(trigger_teleport, CTriggerTeleport);

// --- trigger_gravity ----------------------------------------------------------------------------------

class CTriggerGravity : public CBaseTrigger
{
public:
	QV_CLASS(CTriggerGravity, CBaseTrigger);
	DATA_DECLARE();

	void Spawn() override
	{
		BaseClass::Spawn();
		InitTrigger();
		SetTouch(&CTriggerGravity::GravityTouch);
	}
	void GravityTouch(CBaseEntity* other)
	{
		// The trigger's own gravity value is copied to players alone. Nothing in this class puts
		// the old value back when they leave.
		if (other->IsPlayer())
			other->m_flGravity = m_flGravity;
	}
};
DATA_BEGIN(CTriggerGravity)
DATA_ENTITYFUNC(GravityTouch)
DATA_END()
QV_ENTITY_FACTORY(trigger_gravity, CTriggerGravity);

// --- trigger_fixedCamera ----------------------------------------------------------------------------------

// A camera zone: whatever stands inside holds the volume's camera number, and
// -1 once it leaves, admitted or not.
class QVcameraBox : public CBaseTrigger
{
public:
	QV_CLASS(QVcameraBox, CBaseTrigger);
	DATA_DECLARE();

	void Spawn() override
	{
		BaseClass::Spawn();
		InitTrigger();
		SetNextThink(-1.0f);
		SetThink(nullptr);
	}
	// Set again on each touch, so a number changed by "Set_Camera_Number" reaches those already
	// inside. It also restores the number after the entity leaves an overlapping zone, whose
	// EndTouch writes -1.
	void Touch(CBaseEntity* other) override { other->SetCameraZone(intCameraNumber); }
	void EndTouch(CBaseEntity* other) override
	{
		other->SetCameraZone(-1);
		BaseClass::EndTouch(other);
	}

	int intCameraNumber = 0;
};
DATA_BEGIN(QVcameraBox)
DATA_KEYFIELD(intCameraNumber, FIELD_INTEGER, "Camera Number")
DATA_INPUT(intCameraNumber, FIELD_INTEGER, "Set_Camera_Number")
DATA_END()
QV_ENTITY_FACTORY(trigger_fixedCamera, QVcameraBox);
