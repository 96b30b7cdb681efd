// One tick of one entity: its movement by move type, then (inside each
// mover) its thinks. Each library supplies the movers the table names: the
// server steps, pushes and noclips; the client only thinks for those.
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "physics_binding.h"

namespace
{
int CurrentTick() { return g_engineGlobals ? g_engineGlobals->tickcount : 0; }
} // namespace

void CSharedEntity::PhysicsSimulate()
{
	QV_PROFILE("CBaseEntity::PhysicsSimulate");
	int tick = CurrentTick();
	// A child already ran its parent this tick; nobody moves twice.
	if (m_nSimulationTick == tick)
		return;
	m_nSimulationTick = tick;

	CSharedEntity* moveParent = GetMoveParent();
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
				SetAbsVelocity(GetAbsVelocity() + m_vecBaseVelocity * (1.0f + SharedFrameTime() * 0.5f));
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
	case MOVETYPE_VPHYSICS:
		// Handed to the physics engine while its move parent moved first (a manhack thrown
		// from an officer's belt): the engine moves it, its thinks run here.
		PhysicsNone();
		break;
	default:
		Warning("PhysicsSimulate: %s bad movetype %d", GetClassname(), m_MoveType);
		break;
	}
}
