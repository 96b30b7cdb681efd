/*
 * Makes the props the player uses in the minigames and the hammer animation, through
 * QV_CreateMinigameProp, which hands back a spawned and owned entity or null. Each Spawn names its
 * model first, and the three physics props then run the base spawn, which builds the physics
 * object from it. The dart stops in two steps, a collision that sets a pending flag and a later
 * update that freezes it. The golf ball replaces the model's physics with a sphere and counts its
 * waking seconds in a think that runs once a second. The hammer gets a model and nothing more.
 */
#include "server/game_layer/qv_props.h"

#include <cmath>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"

namespace
{
// Sets the model of a prop class before its physics prop spawn makes the
// physics object from it.
void SetPropModel(CBaseEntity* prop, const char* model)
{
	// The name is pooled because m_ModelName is a string_t, which must point to text that lives as
	// long as the entity does.
	prop->m_ModelName = AllocPooledString(model);
	prop->UpdateTransmitState();
	prop->SetModel(model);
}

const char* const kDartModel = "models/Quorvane/phy_dart.mdl";
const char* const kGolfBallModel = "models/Quorvane/phy_golfball.mdl";
const char* const kTrashModel = "models/Quorvane/phy_trashball.mdl";
const char* const kHammerModel = "models/Quorvane/phy_sledge.mdl";
} // namespace

CBaseEntity* QV_CreateMinigameProp(const char* className, const Vector& origin, const QAngle& angles,
								   CBaseEntity* owner)
{
	// Spawn has already run when Create returns, which is why a prop that removed itself is caught
	// here. The owner is set after that, so a prop's Spawn code cannot rely on having one.
	CBaseEntity* prop = CBaseEntity::Create(className, origin, angles);
	if (!prop || prop->IsMarkedForDeletion())
		return nullptr;
	prop->SetOwnerEntity(owner);
	return prop;
}

// --- QV_DartProp ----------------------------------------------------------------------

void QVDartProp::Spawn()
{
	SetPropModel(this, kDartModel);
	BaseClass::Spawn();
	m_bStickPending = false;
	m_bStuck = false;
}

void QVDartProp::Precache() { PrecacheModel(kDartModel); }

void QVDartProp::Think()
{
	// This marks the dart stuck but leaves m_bStickPending set, so a later VPhysicsUpdate still
	// gets to turn off the motion of the physics object.
	BaseClass::Think();
	if (m_bStickPending)
	{
		SetMoveType(MOVETYPE_NONE);
		m_bStuck = true;
	}
}

// The dart takes what it hit as its parent, so a dart in a moving door rides along.
void QVDartProp::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	// Without this return, something bumping into a dart at rest would become its new parent.
	if (m_bStuck)
		return;
	BaseClass::VPhysicsCollision(index, event);
	m_bStickPending = true;
	// index is the dart's own slot in the pair, 0 or 1, so !index picks the other one: with index
	// 0 the parent is pEntities[1].
	SetParent(event->pEntities[!index], m_iParentAttachment);
}

// The physics update after the hit stops the dart for good. Its physics object
// stops too: a dart that went on falling would meet the floor and change its
// parent to nothing, dropping out of the door it stuck in.
void QVDartProp::VPhysicsUpdate(IPhysicsObject* physics)
{
	// Names CBaseEntity directly and so passes over an update that CPhysicsProp may have of its
	// own.
	CBaseEntity::VPhysicsUpdate(physics);
	if (!m_bStickPending)
		return;
	SetMoveType(MOVETYPE_NONE);
	m_bStickPending = false;
	m_bStuck = true;
	if (physics)
		physics->EnableMotion(false);
}

DATA_BEGIN(QVDartProp)
DATA_END()

QV_ENTITY_FACTORY(QV_DartProp, QVDartProp);
// Darts are made during play, so their model is precached at level start, before the first one
// calls SetModel.
QV_PRECACHE_AT_LEVEL_START(QV_DartProp);

// --- QV_GolfBall ----------------------------------------------------------------------

void QVGolfBall::Spawn()
{
	SetPropModel(this, kGolfBallModel);
	BaseClass::Spawn();
	SetClassname("QV_GolfBall");
	SetNextThink(Now() + 1.0f);
	m_ballIsAsleep = false;
	NetworkStateChanged();
	UpdateTransmitState();
}

void QVGolfBall::Precache() { PrecacheModel(kGolfBallModel); }

// The ball is sent to clients wherever they are, not just when it is in their potentially visible
// set.
int QVGolfBall::UpdateTransmitState() { return SetTransmitState(FL_EDICT_ALWAYS); }

bool QVGolfBall::CreateVPhysics()
{
	// The sphere below does the rolling; this box of 3 units each way matches its radius for the
	// entity's own collision bounds.
	SetSolid(SHAPE_BBOX);
	SetCollisionBounds(Vector(-3, -3, -3), Vector(3, 3, 3));
	objectparams_t params = g_PhysDefaultObjectParams;
	// A copy of the defaults is changed, not the shared global. pGameData ties the sphere to this
	// entity, so that physics callbacks can find their way back to it.
	params.pGameData = static_cast<void*>(this);
	int rubber = physprops ? physprops->GetSurfaceIndex("rubber") : -1;
	IPhysicsObject* sphere =
		physenv ? physenv->CreateSphereObject(3.0f, rubber, GetAbsOrigin(), GetAbsAngles(), &params, false) : nullptr;
	// The caller keeps a ball that has no physics object; Think and Wake both check for that.
	if (!sphere)
		return false;
	VPhysicsSetObject(sphere);
	SetMoveType(MOVETYPE_VPHYSICS);
	sphere->Wake();
	sphere->SetMass(1.0f);
	sphere->EnableGravity(true);
	sphere->EnableDrag(false);
	const float linear = 0.3f, angular = 2.0f;
	sphere->SetDamping(&linear, &angular);
	// The flag is added to the ones already there, so the others survive.
	sphere->SetGameFlags(static_cast<uint16_t>(sphere->GetGameFlags() | PHYSF_NO_NPC_IMPACT_DMG));
	return true;
}

// Once a second: a ball that has rolled for more than ten seconds is stopped.
void QVGolfBall::Think()
{
	// The next think is set before the early return, so the timer goes on even for a ball without
	// a sphere.
	SetNextThink(Now() + 1.0f);
	IPhysicsObject* physics = VPhysicsGetObject();
	if (!physics)
		return;
	if (physics->IsAsleep())
	{
		m_flAwakeSeconds = 0.0f;
		m_ballIsAsleep = true;
	}
	else
	{
		m_flAwakeSeconds += 1.0f;
		m_ballIsAsleep = false;
	}
	// The count rises by one per think, so ten waking thinks still pass and the eleventh puts the
	// ball to sleep and starts again from zero.
	if (m_flAwakeSeconds > 10.0f)
	{
		physics->Sleep();
		m_ballIsAsleep = true;
		m_flAwakeSeconds = 0.0f;
	}
	NetworkStateChanged();
}

void QVGolfBall::Wake()
{
	IPhysicsObject* physics = VPhysicsGetObject();
	if (!physics)
		return;
	// The seconds counted so far are left alone; only Think sets them back to zero.
	physics->Wake();
	m_ballIsAsleep = false;
	NetworkStateChanged();
}

DATA_BEGIN(QVGolfBall)
DATA_END()

EXTERN_SEND_TABLE(DT_PhysicsProp);

// The sleep flag is the single property added to the base table. The count of seconds stays on the
// server.
QV_SERVER_CLASS_IMPL(QVGolfBall, DT_QVGolfBall)
SEND_TABLE_BEGIN(QVGolfBall, DT_QVGolfBall)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_PhysicsProp)), SendPropBool(SEND_MEMBER(m_ballIsAsleep)),
SEND_TABLE_END()

QV_ENTITY_FACTORY(QV_GolfBall, QVGolfBall);
QV_PRECACHE_AT_LEVEL_START(QV_GolfBall);

// --- QV_TrashProp ---------------------------------------------------------------------

void QVTrashProp::Spawn()
{
	SetPropModel(this, kTrashModel);
	BaseClass::Spawn();
}

void QVTrashProp::Precache() { PrecacheModel(kTrashModel); }

// The text sent with the input is ignored: whatever the map passes, the new name is the same, so
// firing it twice is harmless.
void QVTrashProp::InputChangeClassName(InputData&) { SetClassname("QV_TrashPropDisabled"); }

DATA_BEGIN(QVTrashProp)
DATA_INPUTFUNC(FIELD_STRING, "ChangeClassName", InputChangeClassName)
DATA_END()

QV_ENTITY_FACTORY(QV_TrashProp, QVTrashProp);
QV_PRECACHE_AT_LEVEL_START(QV_TrashProp);

// --- QV_HammerProp --------------------------------------------------------------------

void QVHammerProp::Spawn() { SetPropModel(this, kHammerModel); }

void QVHammerProp::Precache() { PrecacheModel(kHammerModel); }

DATA_BEGIN(QVHammerProp)
DATA_END()

QV_ENTITY_FACTORY(QV_HammerProp, QVHammerProp);
QV_PRECACHE_AT_LEVEL_START(QV_HammerProp);
