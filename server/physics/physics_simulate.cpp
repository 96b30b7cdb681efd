// The server's trivial move types and what it does around a move: conveyors
// under the entity, rigid children, noclip, and player simulation. The tick's
// dispatch by move type is shared (shared/physics/entity_simulate.cpp).
#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/player/player.h"
#include "shared/movement/movement_vars.h"

// Runs an entity's thinks and then the little movement its move type needs, and ties entities to
// the player who simulates them. The move functions stop when PhysicsRunThinks returns false, so
// an entity removed by its own think is not moved afterwards.
void CBaseEntity::UpdateGroundBaseVelocity()
{
	if (!(m_fFlags & FL_ONGROUND))
		return;
	CBaseEntity* ground = GetGroundEntity();
	if (!ground || !(ground->GetFlags() & FL_CONVEYOR))
		return;
	Vector velocity;
	ground->GetGroundVelocityToApply(velocity);
	// The flag marks a base velocity already set for this tick, which is added to; without it the
	// old value is replaced. A conveyor giving 50 over an old 10 yields 60 with the flag, 50
	// without.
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
	// Taken before the thinks, since they may move the entity and the triggers need the place it
	// came from.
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
	// Moves in the parent's space without any trace, so nothing stops it: 100 units per second
	// over 0.015 seconds adds 1.5 units.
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
	// The owner must be read before the handle is cleared below. If the player is gone, the handle
	// and the flag are still reset.
	if (CBasePlayer* owner = ToBasePlayer(m_hPlayerSimulationOwner.Get()))
		owner->RemoveFromPlayerSimulationList(this);
	m_hPlayerSimulationOwner.Term();
	if (m_bIsPlayerSimulated)
	{
		m_bIsPlayerSimulated = false;
		NetworkStateChanged();
	}
}
