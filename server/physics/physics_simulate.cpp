// One tick of one entity: its movement by move type, then (inside each
// mover) its thinks. The trivial move types live here; step, fly and custom
// movement have files of their own (fly and custom in shared code).
#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"
#include "shared/movement/movement_vars.h"

namespace
{
float FrameTime() { return g_engineGlobals ? g_engineGlobals->frametime : 0.0f; }
} // namespace

void CBaseEntity::PhysicsSimulate()
{
	QV_PROFILE("CBaseEntity::PhysicsSimulate");
	int tick = g_engineGlobals ? g_engineGlobals->tickcount : 0;
	// A child already ran its parent this tick; nobody moves twice.
	if (m_nSimulationTick == tick)
		return;
	m_nSimulationTick = tick;

	CBaseEntity* moveParent = GetMoveParent();
	if ((m_MoveType == MOVETYPE_NONE && !moveParent) || m_MoveType == MOVETYPE_VPHYSICS)
	{
		PhysicsNone();
		return;
	}

	if ((m_fFlags & FL_ONGROUND) && !GetGroundEntity())
		RemoveFlag(FL_ONGROUND);

	if (moveParent)
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MoveParent");
		moveParent->PhysicsSimulate();
	}
	else
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-BaseVelocity");
		UpdateGroundBaseVelocity();
		if (!(m_fFlags & FL_BASEVELOCITY))
		{
			if (m_vecBaseVelocity != Vector(0, 0, 0))
			{
				// The base velocity is taken over once, with half a frame's worth extra.
				SetAbsVelocity(GetAbsVelocity() + m_vecBaseVelocity * (1.0f + 0.5f * FrameTime()));
				SetBaseVelocity(Vector(0, 0, 0));
			}
		}
		if (m_fFlags & FL_BASEVELOCITY)
			RemoveFlag(FL_BASEVELOCITY);
	}

	switch (m_MoveType)
	{
	case MOVETYPE_NONE:
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_NONE");
		PhysicsRigidChild();
		break;
	}
	case MOVETYPE_STEP:
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_STEP");
		PhysicsStepMove();
		break;
	}
	case MOVETYPE_FLY:
	case MOVETYPE_FLYGRAVITY:
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_FLY");
		PhysicsFlyMove();
		break;
	}
	case MOVETYPE_PUSH:
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_PUSH");
		PhysicsPusher();
		break;
	}
	case MOVETYPE_NOCLIP:
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_NOCLIP");
		PhysicsNoclip();
		break;
	}
	case MOVETYPE_CUSTOM:
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_CUSTOM");
		PhysicsCustom();
		break;
	}
	default:
		Warning("PhysicsSimulate: %s bad movetype %d", GetClassname(), m_MoveType);
		break;
	}
}

void CBaseEntity::UpdateGroundBaseVelocity()
{
	if (!(m_fFlags & FL_ONGROUND))
		return;
	CBaseEntity* ground = GetGroundEntity();
	if (!ground || !(ground->GetFlags() & FL_CONVEYOR))
		return;
	Vector velocity;
	ground->GetGroundVelocityToApply(velocity);
	if (m_fFlags & FL_BASEVELOCITY)
		velocity += m_vecBaseVelocity;
	AddFlag(FL_BASEVELOCITY);
	SetBaseVelocity(velocity);
}

void CBaseEntity::PhysicsNone()
{
	QV_PROFILE("CBaseEntity::PhysicsNone");
	PhysicsRunThinks(0);
}

void CBaseEntity::PhysicsRigidChild()
{
	QV_PROFILE("CBaseEntity::PhysicsRigidChild");
	Vector previousOrigin = GetAbsOrigin();
	if (!PhysicsRunThinks(0))
		return;
	QV_PROFILE("CBaseEntity::PhysicsRigidChild-2");
	TouchTriggersAfterMove(&previousOrigin);
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->UpdateShadow(GetAbsOrigin(), QAngle(0, 0, 0), true, FrameTime());
}

void CBaseEntity::PhysicsNoclip()
{
	QV_PROFILE("CBaseEntity::PhysicsNoclip");
	if (!PhysicsRunThinks(0))
		return;
	float frameTime = FrameTime();
	SimulateAngles(frameTime);
	SetLocalOrigin(m_vecOrigin + m_vecVelocity * frameTime);
}

void CBaseEntity::StartPlayerSimulation(CBasePlayer* player)
{
	if (!m_bIsPlayerSimulated)
	{
		m_bIsPlayerSimulated = true;
		NetworkStateChanged();
	}
	player->AddToPlayerSimulationList(this);
	m_hPlayerSimulationOwner = player;
}

void CBaseEntity::StopPlayerSimulation()
{
	if (CBasePlayer* owner = ToBasePlayer(m_hPlayerSimulationOwner.Get()))
		owner->RemoveFromPlayerSimulationList(this);
	m_hPlayerSimulationOwner.Term();
	if (m_bIsPlayerSimulated)
	{
		m_bIsPlayerSimulated = false;
		NetworkStateChanged();
	}
}
