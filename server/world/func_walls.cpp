// The brushes that stand: walls that can be switched off, conveyors, the
// brushes only drawn and the clips for vehicles and physics objects.
#include <cmath>

#include "platform/brodel0/dbg.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/modelinfo.h"
#include "platform/quenlib/qstrings.h"
#include "shared/physics/contents.h"
#include "server/entity/baseentity.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entry/entityfactory.h"
#include "server/entry/engine_interfaces.h"
#include "server/physics/physics_hook.h"
#include "server/world/brushes.h"
#include "server/world/filters.h"

// Sets up brush entities that stay in place, giving each its map model, a collision shape and
// mostly a static physics object. The free functions do the shared work: the model is set first,
// then physics is built from it, and water volumes get a fluid controller on top of their physics
// object. The wall classes build on one another, so the toggling wall and the conveyor run the
// plain wall's Spawn before adding their own state. On and off is held in the solid flags, and
// belt speed reaches riders as a ground velocity and clients as a networked float.
Vector AnglesToForward(const QAngle& angles)
{
	const float toRadians = 3.14159265358979f / 180.0f;
	float pitch = angles.x * toRadians;
	float yaw = angles.y * toRadians;
	// Positive pitch looks down, hence the minus on z: pitch 90 gives (0, 0, -1), while pitch 0
	// with yaw 90 gives (0, 1, 0). Roll does not change the forward vector, so it is not read.
	return Vector(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch));
}

// Precaches and sets the model named by the entity's own m_ModelName. Neither failure removes the
// entity: it warns and carries on without a model, so callers must cope with a model index that
// was never set.
void UseOwnModel(CBaseEntity* entity)
{
	const char* name = STRING(entity->GetModelName());
	if (!name || !name[0])
	{
		Warning("%s has no model\n", entity->GetDebugName());
		return;
	}
	if (CBaseEntity::PrecacheModel(name) < 0)
	{
		Warning("%s: model \"%s\" cannot be used\n", entity->GetDebugName(), name);
		// The bad name is cleared so that nothing later tries to use it again.
		entity->m_ModelName = STRING_NONE;
		return;
	}
	entity->SetModel(name);
}

void SetBrushModel(CBaseEntity* entity)
{
	entity->SetSolid(SHAPE_BSP);
	UseOwnModel(entity);
}

// Builds physics from the brush model, so the model must be set before this is called. The object
// is static or a shadow, as asStatic says. If the model's contents share no bit with the mask, the
// object is kept but its collisions are turned off; without modelinfo or a model index they stay
// as created.
void CreateBrushPhysics(CBaseEntity* entity, bool asStatic)
{
	IPhysicsObject* physics = asStatic ? entity->VPhysicsInitStatic() : entity->VPhysicsInitShadow(false, false);
	// The object stays for constraints that may hang on it.
	if (physics && modelinfo && entity->GetModelIndex() &&
		(modelinfo->GetModelContents(entity->GetModelIndex()) & 0x203400b) == 0)
		physics->EnableCollisions(false);
}

// Turns the brush's physics object into a fluid volume. Returns null when there is no object or no
// physics environment, so physics has to be created first.
IPhysicsFluidController* CreateWaterBrushFluid(CBaseEntity* entity)
{
	IPhysicsObject* volume = entity->VPhysicsGetObject();
	if (!volume || !physenv)
		return nullptr;
	const CCollisionProperty* collision = entity->CollisionProp();
	fluidparams_t params;
	// The surface is a level plane one unit under the top of the bounds. With the origin at z 100
	// and maxs.z 64 the plane lies at 163. Only z is added up, so the brush is taken to stand
	// upright.
	params.surfacePlane = Vector4D(0.0f, 0.0f, 1.0f, collision->GetCollisionOrigin().z + collision->OBBMaxs().z - 1.0f);
	params.currentVelocity.Init();
	params.damping = 0.01f;
	params.torqueFactor = 0.1f;
	params.viscosityFactor = 0.01f;
	// Lets physics code that meets the fluid find its way back to this entity.
	params.pGameData = entity;
	params.contents = CONTAINS_WATER;
	params.useAerodynamics = false;
	return physenv->CreateFluidController(volume, &params);
}

// Takes the pointer by reference and clears the caller's copy, so a second call does nothing. If
// the physics environment is already gone, the pointer is only forgotten.
void DestroyWaterBrushFluid(IPhysicsFluidController*& fluid)
{
	if (fluid && physenv)
		physenv->DestroyFluidController(fluid);
	fluid = nullptr;
}

// --- func_wall, func_wall_toggle -----------------------------------------------------------

class CFuncWall : public CBaseEntity
{
public:
	QV_CLASS(CFuncWall, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		// Angles set in the map are dropped, so the brush stands as it was built.
		SetLocalAngles(vec3_angle);
		SetMoveType(MOVETYPE_PUSH);
		SetBrushModel(this);
		AddFlag(FL_WORLDBRUSH);
		// Comes after SetBrushModel because the physics object is made from the model.
		CreateVPhysics();
	}
	bool CreateVPhysics() override
	{
		CreateBrushPhysics(this, true);
		return true;
	}
	// Only flips m_nState between 0 and 1; the plain wall's solidity and drawing do not change.
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override
	{
		if (ShouldToggle(useType, m_nState != 0))
			m_nState = 1 - m_nState;
	}

	int m_nState = 0;
};
DATA_BEGIN(CFuncWall)
DATA_FIELD(m_nState, FIELD_INTEGER)
DATA_END()
QV_ENTITY_FACTORY(func_wall, CFuncWall);

// Keeps no on/off field of its own: SOLIDF_NOT_SOLID is the state and IsOn reads it back. TurnOff
// and TurnOn must therefore change physics, solid flag and drawing together.
class CFuncWallToggle : public CFuncWall
{
public:
	QV_CLASS(CFuncWallToggle, CFuncWall);
	DATA_DECLARE();

	void Spawn() override
	{
		// The base Spawn creates the physics object, so it has to run before TurnOff can disable
		// that object's collisions.
		BaseClass::Spawn();
		if (m_spawnflags & 0x1)
			TurnOff();
		SetMoveType(MOVETYPE_PUSH);
	}
	bool IsOn() const { return !CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID); }
	void TurnOff()
	{
		if (IPhysicsObject* physics = VPhysicsGetObject())
			physics->EnableCollisions(false);
		AddSolidFlags(SOLIDF_NOT_SOLID);
		AddEffects(EFFECTF_NODRAW);
	}
	void TurnOn()
	{
		if (IPhysicsObject* physics = VPhysicsGetObject())
			physics->EnableCollisions(true);
		RemoveSolidFlags(SOLIDF_NOT_SOLID);
		RemoveEffects(EFFECTF_NODRAW);
		// Done after NODRAW is lifted, so that whether clients are sent the wall is decided from
		// its visible state.
		UpdateTransmitState();
	}
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override
	{
		if (!ShouldToggle(useType, IsOn()))
			return;
		if (IsOn())
			TurnOff();
		else
			TurnOn();
	}
	// Flips whatever the state is, without the ShouldToggle test that Use makes.
	void InputToggle(InputData&)
	{
		if (IsOn())
			TurnOff();
		else
			TurnOn();
	}
};
DATA_BEGIN(CFuncWallToggle)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()
QV_ENTITY_FACTORY(func_wall_toggle, CFuncWallToggle);

// --- func_conveyor ---------------------------------------------------------------------------

class CFuncConveyor : public CFuncWall
{
public:
	QV_CLASS(CFuncConveyor, CFuncWall);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override
	{
		// Turns the map's angles into a direction once; later speed changes and reversals only
		// scale this vector.
		m_vecMoveDir = AnglesToForward(m_angMoveDir);
		BaseClass::Spawn();
		if (!(m_spawnflags & 0x1))
			AddFlag(FL_CONVEYOR);
		if (m_spawnflags & 0x2)
			AddSolidFlags(SOLIDF_NOT_SOLID);
		// Zero counts as not set and becomes 100, so a belt cannot start stopped through its speed
		// key. The SetSpeed input can still stop it with 0.
		if (m_flSpeed == 0.0f)
			m_flSpeed = 100.0f;
		UpdateSpeed(m_flSpeed);
	}
	// Keeps m_flSpeed, which moves riders, and m_flConveyorSpeed, which clients see, equal. Change
	// the speed through here, or the texture and the push drift apart. Clients are notified only
	// when the value differs.
	void UpdateSpeed(float speed)
	{
		m_flSpeed = speed;
		if (m_flConveyorSpeed != speed)
		{
			m_flConveyorSpeed = speed;
			NetworkStateChanged();
		}
	}
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override
	{
		// Each use reverses the belt whatever the use type: 100 becomes -100, then 100 again. A
		// stopped belt stays stopped.
		UpdateSpeed(-m_flSpeed);
	}
	void GetGroundVelocityToApply(Vector& velocity) override { velocity = m_vecMoveDir * m_flSpeed; }
	void InputToggleDirection(InputData& data) { Use(data.pActivator, data.pCaller, USEMODE_TOGGLE, 0.0f); }
	void InputSetSpeed(InputData& data) { UpdateSpeed(data.value.Float()); }

	QAngle m_angMoveDir;
	Vector m_vecMoveDir;
	float m_flConveyorSpeed = 0.0f;
};
DATA_BEGIN(CFuncConveyor)
DATA_KEYFIELD(m_angMoveDir, FIELD_VECTOR, "movedir")
DATA_FIELD(m_vecMoveDir, FIELD_VECTOR)
DATA_FIELD(m_flConveyorSpeed, FIELD_FLOAT)
DATA_INPUTFUNC(FIELD_VOID, "ToggleDirection", InputToggleDirection)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpeed", InputSetSpeed)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseEntity);

// The belt's speed scrolls its texture on the client.
QV_SERVER_CLASS_IMPL(CFuncConveyor, DT_FuncConveyor)
SEND_TABLE_BEGIN(CFuncConveyor, DT_FuncConveyor)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flConveyorSpeed), 0, PROPF_NOSCALE),
SEND_TABLE_END()
QV_ENTITY_FACTORY(func_conveyor, CFuncConveyor);

// --- drawn-only brushes and clips ------------------------------------------------------------

class CFuncIllusionary : public CBaseEntity
{
public:
	QV_CLASS(CFuncIllusionary, CBaseEntity);
	void Spawn() override
	{
		SetLocalAngles(vec3_angle);
		SetMoveType(MOVETYPE_NONE);
		// Neither solid nor given a physics object, so things pass through what is drawn.
		SetSolid(SHAPE_NONE);
		UseOwnModel(this);
	}
};
QV_ENTITY_FACTORY(func_illusionary, CFuncIllusionary);

class CFuncVehicleClip : public CBaseEntity
{
public:
	QV_CLASS(CFuncVehicleClip, CBaseEntity);
	void Spawn() override
	{
		SetLocalAngles(vec3_angle);
		SetMoveType(MOVETYPE_PUSH);
		SetBrushModel(this);
		AddFlag(FL_WORLDBRUSH);
		CreateVPhysics();
		AddEffects(EFFECTF_NODRAW);
		SetCollisionGroup(12);
	}
	bool CreateVPhysics() override
	{
		SetSolid(SHAPE_BSP);
		// Called directly and not through CreateBrushPhysics, so the contents test there is not
		// applied and cannot turn this clip's collisions off.
		VPhysicsInitStatic();
		return true;
	}
};
QV_ENTITY_FACTORY(func_vehicleclip, CFuncVehicleClip);

// Solid only to physics objects (all moveable ones, or those its filter passes).
class CFuncVPhysicsClip : public CBaseEntity
{
public:
	QV_CLASS(CFuncVPhysicsClip, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		SetMoveType(MOVETYPE_PUSH);
		SetSolid(SHAPE_VPHYSICS);
		// Ordinary movement and traces pass through; the physics object still exists, and
		// ForceVPhysicsCollide picks what it stops.
		AddSolidFlags(SOLIDF_NOT_SOLID);
		UseOwnModel(this);
		AddEffects(EFFECTF_NODRAW);
		CreateVPhysics();
	}
	bool CreateVPhysics() override
	{
		VPhysicsInitStatic();
		return true;
	}
	void Activate() override
	{
		if (m_iFilterName != STRING_NONE)
		{
			// Looked up here and not in Spawn, since the filter may spawn after this clip. A name
			// that finds nothing, or an entity that is no filter, leaves the handle null and the
			// default rule applies.
			m_hFilter = dynamic_cast<CBaseFilter*>(gEntList.FindEntityByName(nullptr, m_iFilterName));
		}
		BaseClass::Activate();
	}
	bool ForceVPhysicsCollide(CBaseEntity* entity) override
	{
		// A filter's answer is final: with one set, the movement type and moveability below are
		// not looked at.
		if (auto* filter = dynamic_cast<CBaseFilter*>(m_hFilter.Get()))
			return filter->PassesFilter(entity);
		IPhysicsObject* physics = entity->VPhysicsGetObject();
		return entity->GetMoveType() == MOVETYPE_VPHYSICS && physics && physics->IsMoveable();
	}

	string_t m_iFilterName;
	EHANDLE m_hFilter;
};
DATA_BEGIN(CFuncVPhysicsClip)
DATA_KEYFIELD(m_iFilterName, FIELD_STRING, "filtername")
DATA_FIELD(m_hFilter, FIELD_EHANDLE)
DATA_END()
QV_ENTITY_FACTORY(func_clip_vphysics, CFuncVPhysicsClip);
