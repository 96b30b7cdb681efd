// Constraint entities: each joins two physics objects (or one and the world)
// with one joint of the physics engine, built when the level activates, after
// every physics object exists.
#include "server/physics/physconstraint.h"

#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "server/entity/entitylist.h"
#include "server/entity/hierarchy.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "shared/sound/emitsound.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/entry/gamesystem.h"

namespace
{
// Bit 0x2 is reused: a slider reads it as end limits, a pulley or length joint as rigid, a ragdoll
// joint as free movement. Test such a flag only in the class it belongs to. 0x1 and 0x4 are read
// by the shared base code, so a derived joint must not give them another meaning.
enum
{
	SF_CONSTRAINT_DISABLE_COLLISION = 0x1,
	SF_SLIDE_LIMIT_ENDS = 0x2,
	SF_PULLEY_RIGID = 0x2,
	SF_LENGTH_RIGID = 0x2,
	SF_RAGDOLL_FREEMOVEMENT = 0x2,
	SF_CONSTRAINT_START_INACTIVE = 0x4,
	SF_HINGE_FIXED = 0x8,
};
// Map limits are in pounds; the engine takes kilograms.
constexpr float kLbsToKg = 0.45454544f;

// Filled while anchors spawn and read when constraints activate. The records outlive the anchor
// entities that made them, which is why the list needs its own clearing at level shutdown.
std::vector<constraint_anchor_t> g_anchors;

// Empties the anchor list after the level's entities are gone, so names from one level can't match
// constraints in the next.
class CAnchorListSystem final : public CAutoGameSystem
{
public:
	void LevelShutdownPostEntity() override { CAnchorList::Clear(); }
};
CAnchorListSystem g_AnchorListSystem;

const char* NameOf(string_t name) { return name != STRING_NONE ? STRING(name) : ""; }

// Relies on the game data of a physics object being stored as a CBaseEntity pointer. A null
// object, or one without game data, gives null, so callers test the result.
CBaseEntity* EntityOf(IPhysicsObject* object)
{
	return object ? static_cast<CBaseEntity*>(object->GetGameData()) : nullptr;
}

// A missing object stands for the world: with the identity matrix, its local space and world space
// are the same.
void ObjectMatrix(IPhysicsObject* object, Matrix3x4& out)
{
	if (object)
		object->GetPositionMatrix(&out);
	else
		MatrixSetIdentity(out);
}

void CopyMatrix(const Matrix3x4& in, float out[3][4]) { std::memcpy(out, in.m_flMatVal, sizeof(in.m_flMatVal)); }

// Undoes the mark that CPhysFixed::CreateConstraint puts on an object welded to the world. The
// other game flags keep their values.
void ClearStaticFlag(IPhysicsObject* object)
{
	if (object)
		object->SetGameFlags(object->GetGameFlags() & ~PHYSF_CONSTRAINT_STATIC);
}

// The load a motor input moves: the mean of the movable objects' measures (1 when none moves).
float MotorLoad(IPhysicsConstraint* constraint, bool byInertia)
{
	IPhysicsObject* objects[2] = {constraint->GetReferenceObject(), constraint->GetAttachedObject()};
	float sum = 0.0f;
	int count = 0;
	for (IPhysicsObject* object : objects)
	{
		// Immovable objects are left out of the count as well as the sum. A mass of 10 joined to
		// the world therefore gives 10, not 5, while movable masses of 10 and 30 give 20.
		if (!object || !object->IsMoveable())
			continue;
		sum += byInertia ? object->GetInertia().Length() : object->GetMass();
		++count;
		// A sleeping object is not simulated, so it has to be awake for the motor set by the
		// caller to move it.
		object->Wake();
	}
	return count ? sum / static_cast<float>(count) : 1.0f;
}
} // namespace

// --- anchors -----------------------------------------------------------------------------------

void CAnchorList::AddAnchor(const char* name, CBaseEntity* parent, const Vector& localOrigin, float massScale)
{
	constraint_anchor_t anchor;
	anchor.name = AllocPooledString(name ? name : "");
	anchor.hEntity = parent;
	anchor.localOrigin = localOrigin;
	anchor.massScale = massScale;
	g_anchors.push_back(anchor);
}

// Matches without regard to case, and a null name is treated as empty. The result points into the
// vector, so a later AddAnchor or Clear can invalidate it; use it at once and don't store it.
const constraint_anchor_t* CAnchorList::FindAnchor(const char* name)
{
	const char* wanted = name ? name : "";
	// Searching from the back lets the anchor added last win when names repeat. The test runs
	// before the decrement, so the unsigned index ends at 0 without wrapping and an empty list
	// skips the loop.
	for (size_t i = g_anchors.size(); i-- > 0;)
	{
		if (!strcasecmp(NameOf(g_anchors[i].name), wanted))
			return &g_anchors[i];
	}
	return nullptr;
}

void CAnchorList::Clear() { g_anchors.clear(); }

DATA_BEGIN(CConstraintAnchor)
DATA_KEYFIELD(m_massScale, FIELD_FLOAT, "massScale")
DATA_END()

QV_ENTITY_FACTORY(info_constraint_anchor, CConstraintAnchor);

void CConstraintAnchor::Spawn()
{
	// The local origin is an offset in the parent's space, so it stays valid as the parent moves.
	// Once the record is stored the entity has no further job and is removed. An anchor without a
	// parent adds no record and stays in the level.
	if (CBaseEntity* parent = GetMoveParent())
	{
		CAnchorList::AddAnchor(GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "", parent, GetLocalOrigin(),
							   m_massScale);
		UTIL_Remove(this);
	}
}

// --- constraint systems ------------------------------------------------------------------------

DATA_BEGIN(CPhysConstraintSystem)
DATA_CUSTOM_FIELD(m_pMachine, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINTGROUP))
DATA_KEYFIELD(m_additionalIterations, FIELD_INTEGER, "additionaliterations")
DATA_END()

QV_ENTITY_FACTORY(phys_constraintsystem, CPhysConstraintSystem);

// The group belongs to this entity. The physics environment is tested too, because without it
// there is nothing to hand the group back to.
CPhysConstraintSystem::~CPhysConstraintSystem()
{
	if (m_pMachine && physenv)
		physenv->DestroyConstraintGroup(m_pMachine);
}

// An existing group is kept, so a second call can't replace it and leak the first.
void CPhysConstraintSystem::Spawn()
{
	constraint_groupparams_t group;
	group.additionalIterations = m_additionalIterations;
	group.minErrorTicks = 15;
	group.errorTolerance = 3.0f;
	if (physenv && !m_pMachine)
		m_pMachine = physenv->CreateConstraintGroup(group);
}

// Null means the joint is solved outside any group. That is the result for an empty name, an
// unknown name, or a system whose group was not created.
IPhysicsConstraintGroup* GetConstraintGroup(string_t systemName)
{
	if (systemName == STRING_NONE || !*STRING(systemName))
		return nullptr;
	// The lookup is by name alone, so the cast is what rejects an entity of another class that has
	// the same name.
	auto* system = dynamic_cast<CPhysConstraintSystem*>(gEntList.FindEntityByName(nullptr, systemName));
	return system ? system->GetVPhysicsGroup() : nullptr;
}

// --- the common constraint ---------------------------------------------------------------------

DATA_BEGIN(CPhysConstraint)
DATA_CUSTOM_FIELD(m_pConstraint, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT))
DATA_KEYFIELD(m_nameAttach1, FIELD_STRING, "attach1")
DATA_KEYFIELD(m_nameAttach2, FIELD_STRING, "attach2")
DATA_KEYFIELD(m_breakSound, FIELD_SOUNDNAME, "breaksound")
DATA_KEYFIELD(m_nameSystem, FIELD_STRING, "constraintsystem")
DATA_KEYFIELD(m_forceLimit, FIELD_FLOAT, "forcelimit")
DATA_KEYFIELD(m_torqueLimit, FIELD_FLOAT, "torquelimit")
DATA_INPUTFUNC(FIELD_VOID, "Break", InputBreak)
DATA_INPUTFUNC(FIELD_VOID, "ConstraintBroken", InputConstraintBroken)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_OUTPUT(m_OnBreak, "OnBreak")
DATA_END()

CPhysConstraint::~CPhysConstraint()
{
	// This has to come before the joint is destroyed, because Deactivate asks the joint for its
	// two objects in order to restore their flags and collisions.
	Deactivate();
	if (m_pConstraint && physenv)
		physenv->DestroyConstraint(m_pConstraint);
	m_pConstraint = nullptr;
}

void CPhysConstraint::Precache()
{
	if (m_breakSound != STRING_NONE && *STRING(m_breakSound))
		PrecacheScriptSound(STRING(m_breakSound));
}

void CPhysConstraint::Spawn()
{
	BaseClass::Spawn();
	Precache();
}

// Fills both slots from the attach names, trying an anchor first and then a physics object of that
// name. If just one side resolves, the world takes slot 0 and the object slot 1. With attach1
// "crate" and attach2 empty, the result is {world, crate} with swapped set. If neither resolves,
// both slots stay null and ActivateConstraint gives up.
void CPhysConstraint::GetConstraintObjects(constraint_info_t& info)
{
	const string_t names[2] = {m_nameAttach1, m_nameAttach2};
	for (int slot = 0; slot < 2; ++slot)
	{
		info.pObjects[slot] = nullptr;
		info.anchorPosition[slot] = vec3_origin;
		info.massScale[slot] = 1.0f;
		const char* name = NameOf(names[slot]);
		const constraint_anchor_t* anchor = CAnchorList::FindAnchor(name);
		// The handle is checked because the parent may have been removed since the anchor was
		// recorded. In that case the name gets a second chance as a physics object's name.
		if (anchor && anchor->hEntity.Get())
		{
			info.anchorPosition[slot] = anchor->localOrigin;
			info.pObjects[slot] = anchor->hEntity.Get()->VPhysicsGetObject();
			info.massScale[slot] = anchor->massScale;
		}
		else if (*name)
			info.pObjects[slot] = FindPhysicsObjectByName(name);
	}
	// The joints expect the world as the reference object, so a lone first object moves to slot 1.
	// The swapped flag tells CPhysLength to exchange its two end points as well. Mass scales
	// return to 1, since a ratio between two bodies has no use against the world.
	if (info.pObjects[0] && !info.pObjects[1])
	{
		info.pObjects[1] = info.pObjects[0];
		info.pObjects[0] = g_PhysWorldObject;
		info.massScale[0] = info.massScale[1] = 1.0f;
		info.swapped = true;
	}
	else if (!info.pObjects[0] && info.pObjects[1])
	{
		info.pObjects[0] = g_PhysWorldObject;
		info.massScale[0] = info.massScale[1] = 1.0f;
	}
	else if (info.pObjects[0] && info.pObjects[1])
	{
		// Registers for events of both entities, so that NotifySystemEvent hears when either one
		// teleports and can bring the other along.
		for (IPhysicsObject* object : info.pObjects)
		{
			if (CBaseEntity* entity = EntityOf(object))
				g_pNotify->AddEntity(this, entity);
		}
	}
}

// Translates the keys shared by the joints into the engine's form. A force limit of 100 pounds
// becomes about 45.45. Derived classes call this while building their parameters and may override
// single fields afterwards.
void CPhysConstraint::GetBreakParams(constraint_breakableparams_t& params, const constraint_info_t& info)
{
	params.strength = 1.0f;
	params.forceLimit = m_forceLimit * kLbsToKg;
	params.torqueLimit = m_torqueLimit * kLbsToKg;
	params.bodyMassScale[0] = info.massScale[0];
	params.bodyMassScale[1] = info.massScale[1];
	params.isActive = !(m_spawnflags & SF_CONSTRAINT_START_INACTIVE);
}

// Returns true when a joint exists at the end, and false when the entity has no purpose, upon
// which Activate removes it.
bool CPhysConstraint::ActivateConstraint()
{
	if (!physenv)
		return false;
	// The joint is a saved field, so it can exist already after a restore. It is not built again,
	// but the notifications and the disabled collisions are set up anew.
	if (m_pConstraint)
	{
		IPhysicsObject* reference = m_pConstraint->GetReferenceObject();
		IPhysicsObject* attached = m_pConstraint->GetAttachedObject();
		if (reference && attached)
		{
			for (IPhysicsObject* object : {reference, attached})
			{
				if (CBaseEntity* entity = EntityOf(object))
					g_pNotify->AddEntity(this, entity);
			}
			if (m_spawnflags & SF_CONSTRAINT_DISABLE_COLLISION)
				PhysDisableEntityCollisions(reference, attached);
		}
		return true;
	}
	constraint_info_t info;
	GetConstraintObjects(info);
	if (!info.pObjects[0] && !info.pObjects[1])
		return false;
	// A joint between two immovable objects could never move anything, so it is reported and
	// refused. An empty second name is printed as "world".
	if (info.pObjects[0] && info.pObjects[1] && info.pObjects[0]->IsStatic() && info.pObjects[1]->IsStatic())
	{
		const char* second = NameOf(m_nameAttach2);
		Warning("Constraint (%s) attached to two static objects (%s and %s)!!!\n", NameOf(GetEntityName()),
				NameOf(m_nameAttach1), *second ? second : "world");
		return false;
	}
	IPhysicsConstraintGroup* group = GetConstraintGroup(m_nameSystem);
	m_pConstraint = CreateConstraint(group, info);
	if (!m_pConstraint)
		return false;
	// The cast comes first because the pointer loses its type when stored. Code that reads it back
	// as a CBaseEntity must get exactly that base pointer.
	m_pConstraint->SetGameData(static_cast<CBaseEntity*>(this));
	// The group is activated after the new joint has been created in it, once for each constraint
	// that joins.
	if (group)
		group->Activate();
	if (m_spawnflags & SF_CONSTRAINT_DISABLE_COLLISION)
		PhysDisableEntityCollisions(info.pObjects[0], info.pObjects[1]);
	return true;
}

void CPhysConstraint::Activate()
{
	BaseClass::Activate();
	if (!ActivateConstraint())
		UTIL_Remove(this);
}

// Releases the objects but keeps the joint itself, so InputTurnOn can activate it again.
// Collisions come back only if this constraint was set to disable them. Calling it without a joint
// does nothing, and HandleBreak relies on that.
void CPhysConstraint::Deactivate()
{
	if (!m_pConstraint)
		return;
	m_pConstraint->Deactivate();
	IPhysicsObject* reference = m_pConstraint->GetReferenceObject();
	IPhysicsObject* attached = m_pConstraint->GetAttachedObject();
	ClearStaticFlag(reference);
	ClearStaticFlag(attached);
	if ((m_spawnflags & SF_CONSTRAINT_DISABLE_COLLISION) && reference && attached)
		PhysEnableEntityCollisions(reference, attached);
}

// Takes the midpoint of the two objects and ignores the world, whose position says nothing about
// the joint. Objects at x = 0 and x = 100 give 50; the world and an object at 100 give 100, since
// the object's point is used twice. Without a joint the result is this entity's own origin.
Vector CPhysConstraint::BreakSoundPosition() const
{
	Vector points[2] = {GetAbsOrigin(), GetAbsOrigin()};
	IPhysicsObject* reference = m_pConstraint ? m_pConstraint->GetReferenceObject() : nullptr;
	IPhysicsObject* attached = m_pConstraint ? m_pConstraint->GetAttachedObject() : nullptr;
	const bool referenceIsWorld = !reference || reference == g_PhysWorldObject;
	if (!referenceIsWorld)
		reference->GetPosition(&points[0], nullptr);
	if (attached && attached != g_PhysWorldObject)
	{
		attached->GetPosition(&points[1], nullptr);
		if (referenceIsWorld)
			points[0] = points[1];
	}
	return (points[0] + points[1]) * 0.5f;
}

// The common end of both break inputs. Deactivate leaves the joint in place, so BreakSoundPosition
// can still ask it for the objects. The output fires before removal is requested, while this
// entity can still be passed as activator and caller.
void CPhysConstraint::HandleBreak()
{
	Deactivate();
	if (m_breakSound != STRING_NONE && *STRING(m_breakSound))
	{
		// Heard where the joint was: between what it held.
		const Vector where = BreakSoundPosition();
		CPASAttenuationFilter filter(this, 1.25f);
		EmitSoundParams params;
		params.m_nChannel = 6;
		params.m_pSoundName = STRING(m_breakSound);
		params.m_flVolume = 1.0f;
		params.m_SoundLevel = 66;
		params.m_nFlags = 0;
		params.m_nPitch = 100;
		// This is the address of a local, so EmitSound has to be called while that local is in
		// scope.
		params.m_pOrigin = &where;
		params.m_nSpeakerEntity = -1;
		params.m_bEmitCloseCaption = true;
		EmitSound(filter, 0, params);
	}
	m_OnBreak.FireOutput(this, this, 0.0f);
	UTIL_Remove(this);
}

void CPhysConstraint::InputBreak(InputData&)
{
	if (m_pConstraint)
		m_pConstraint->Deactivate();
	HandleBreak();
}

void CPhysConstraint::InputConstraintBroken(InputData&) { HandleBreak(); }

void CPhysConstraint::InputTurnOn(InputData&)
{
	if (!m_pConstraint)
		return;
	m_pConstraint->Activate();
	// Objects that fell asleep while the joint was off would not respond to it until something
	// else disturbed them.
	for (IPhysicsObject* object : {m_pConstraint->GetReferenceObject(), m_pConstraint->GetAttachedObject()})
	{
		if (object)
			object->Wake();
	}
}

void CPhysConstraint::InputTurnOff(InputData&) { Deactivate(); }

// Keeps a joined pair together when one of them teleports. At most one teleport is handled per
// tick; further ones in the same tick are ignored.
void CPhysConstraint::NotifySystemEvent(CBaseEntity* notifier, int eventType, const void* params)
{
	if (eventType != NOTIFY_EVENT_TELEPORT || !m_pConstraint || !params)
		return;
	if (m_teleportTick == CurrentTick())
		return;
	// Stamped before the partner is moved. Both entities are registered here, so if that move
	// raises a teleport event of its own, it finds the current tick and stops instead of bouncing
	// between the two.
	m_teleportTick = CurrentTick();
	const auto* teleport = static_cast<const TeleportSystemEvent_t*>(params);
	PhysTeleportConstrainedEntity(notifier, m_pConstraint->GetReferenceObject(), m_pConstraint->GetAttachedObject(),
								  teleport->prevOrigin, teleport->prevAngles, teleport->physicsRotate);
}

// Computes inverse(reference) * attached, the attached object's pose seen from the reference. With
// no rotation, a reference at x = 10 and an attached object at x = 15 give an offset of 5. The
// inverse is the rigid kind, so the matrices must hold rotation and translation without scale.
void PhysComputeRelativeTransform(IPhysicsObject* reference, IPhysicsObject* attached, Matrix3x4& out)
{
	Matrix3x4 referenceMatrix, attachedMatrix, inverse;
	ObjectMatrix(reference, referenceMatrix);
	ObjectMatrix(attached, attachedMatrix);
	MatrixInvertRigid(referenceMatrix, inverse);
	ConcatTransforms(inverse, attachedMatrix, out);
}

// Applies to the partner the same rigid motion that the teleported entity made. It must run after
// the teleport, because the entity's present transform is taken as the destination and the
// previous pose is passed in.
void PhysTeleportConstrainedEntity(CBaseEntity* teleported, IPhysicsObject* object0, IPhysicsObject* object1,
								   const Vector& prevOrigin, const QAngle& prevAngles, bool physicsRotate)
{
	CBaseEntity* entity0 = EntityOf(object0);
	CBaseEntity* entity1 = EntityOf(object1);
	if (!entity0 || !entity1)
		return;
	CBaseEntity* other = nullptr;
	if (teleported == entity0)
		other = entity1;
	else if (teleported == entity1)
		other = entity0;
	else
	{
		Msg("Bogus teleport notification!!\n");
		return;
	}
	// Partners that physics does not move, such as the world, stay where they are.
	if (other->GetMoveType() != MOVETYPE_VPHYSICS)
		return;
	// Without physicsRotate, the present angles are used for the start pose too, so the rotations
	// cancel and the partner is only shifted. With it, a yaw of 90 degrees also swings a partner
	// from offset (20, 0, 0) to (0, 20, 0) around the teleported entity.
	const QAngle startAngles = physicsRotate ? prevAngles : teleported->GetAbsAngles();
	Matrix3x4 start, startInverse, delta, otherNow, otherNew;
	AnglesToMatrixWithPosition(startAngles, prevOrigin, start);
	MatrixInvertRigid(start, startInverse);
	// The delta is now * inverse(start), a motion in world space, so it goes on the left of the
	// partner's matrix. Moving from x = 0 to x = 100 carries a partner at (0, 20, 0) to (100, 20,
	// 0).
	ConcatTransforms(teleported->EntityToWorldTransform(), startInverse, delta);
	otherNow = other->EntityToWorldTransform();
	ConcatTransforms(delta, otherNow, otherNew);
	Vector origin;
	QAngle angles;
	MatrixGetColumn(otherNew, 3, origin);
	MatrixToAngles(otherNew, angles);
	other->Teleport(&origin, &angles, nullptr);
}

// --- hinge -------------------------------------------------------------------------------------

DATA_BEGIN(CPhysHinge)
DATA_FIELD(m_hinge.worldPosition, FIELD_POSITION_VECTOR)
DATA_KEYFIELD(m_hinge.worldAxisDirection, FIELD_VECTOR, "hingeaxis")
DATA_FIELD(m_hinge.hingeAxis.minRotation, FIELD_FLOAT)
DATA_FIELD(m_hinge.hingeAxis.maxRotation, FIELD_FLOAT)
DATA_FIELD(m_hinge.hingeAxis.angularVelocity, FIELD_FLOAT)
DATA_FIELD(m_hinge.hingeAxis.torque, FIELD_FLOAT)
DATA_FIELD(m_hinge.constraint.strength, FIELD_FLOAT)
DATA_FIELD(m_hinge.constraint.forceLimit, FIELD_FLOAT)
DATA_FIELD(m_hinge.constraint.torqueLimit, FIELD_FLOAT)
DATA_ARRAY(m_hinge.constraint.bodyMassScale, FIELD_FLOAT, 2)
DATA_FIELD(m_hinge.constraint.isActive, FIELD_BOOLEAN)
DATA_KEYFIELD(m_hingeFriction, FIELD_FLOAT, "hingefriction")
DATA_KEYFIELD(m_systemLoadScale, FIELD_FLOAT, "systemloadscale")
DATA_INPUTFUNC(FIELD_FLOAT, "SetAngularVelocity", InputSetAngularVelocity)
DATA_END()

QV_ENTITY_FACTORY(phys_hinge, CPhysHinge);

void CPhysHinge::Spawn()
{
	// Its break sound is precached like every other constraint's.
	Precache();
	m_hinge.worldPosition = GetLocalOrigin();
	// The map key holds a second point on the axis, not a direction. With the hinge at (0, 0, 64)
	// and the point at (0, 0, 128), the difference (0, 0, 64) becomes (0, 0, 1). After this line
	// the field is a direction, so the subtraction must happen just once.
	m_hinge.worldAxisDirection -= m_hinge.worldPosition;
	NormalizeVector(m_hinge.worldAxisDirection);
	UTIL_SnapDirectionToAxis(m_hinge.worldAxisDirection, 0.01f);
	m_hinge.hingeAxis = constraint_axislimit_t();
	// A fixed hinge needs exactly one named object, the other side being the world. That object
	// gets a mass center override on the hinge axis, recorded under its name. With two names the
	// flag is dropped here and the joint becomes an ordinary hinge.
	if (m_spawnflags & SF_HINGE_FIXED)
	{
		const bool first = m_nameAttach1 != STRING_NONE && *STRING(m_nameAttach1);
		const bool second = m_nameAttach2 != STRING_NONE && *STRING(m_nameAttach2);
		if (first != second)
		{
			masscenteroverride_t record;
			record.center = m_hinge.worldPosition;
			record.axis = m_hinge.worldAxisDirection;
			record.type = masscenteroverride_t::kAxis;
			record.entityName = first ? m_nameAttach1 : m_nameAttach2;
			PhysAddMassCenterOverride(record);
		}
		else if (first && second)
			RemoveSpawnFlags(SF_HINGE_FIXED);
	}
}

// Refuses a zero axis by returning null, which makes Activate remove the entity. Otherwise it also
// settles SF_HINGE_FIXED: afterwards the flag is set only if BecomeHinged was called, and
// Deactivate depends on that.
IPhysicsConstraint* CPhysHinge::CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info)
{
	if (m_hinge.worldAxisDirection == vec3_origin)
	{
		DevMsg("ERROR: Hinge with bad data!!!\n");
		return nullptr;
	}
	GetBreakParams(m_hinge.constraint, info);
	m_hinge.hingeAxis.minRotation = 0.0f;
	m_hinge.hingeAxis.maxRotation = 0.0f;
	m_hinge.hingeAxis.angularVelocity = 0.0f;
	// Friction is expressed as motor torque at a target speed of zero; a friction of 0.5 gives
	// 500.
	m_hinge.hingeAxis.torque = 1000.0f * m_hingeFriction;
	if ((m_spawnflags & SF_HINGE_FIXED) && info.pObjects[0] == g_PhysWorldObject && info.pObjects[1])
	{
		// The engine hinges the object about one of its own axes, or not at all.
		Vector local;
		// The axis is snapped again after the change of space, because the rotation brings
		// rounding errors and the test below compares with exactly 1 and 0.
		info.pObjects[1]->WorldToLocalVector(&local, m_hinge.worldAxisDirection);
		UTIL_SnapDirectionToAxis(local, 0.01f);
		int axis = -1;
		for (int i = 0; i < 3; ++i)
		{
			// The two remaining components, wrapping around: for i = 2 they are 0 and 1. A local
			// axis of (0, 0, -1) selects axis 2, while a diagonal one selects none and the flag is
			// dropped.
			const int others = (i + 1) % 3, last = (i + 2) % 3;
			if (std::fabs(local[i]) == 1.0f && local[others] == 0.0f && local[last] == 0.0f)
				axis = i;
		}
		if (axis < 0)
			RemoveSpawnFlags(SF_HINGE_FIXED);
		else
			info.pObjects[1]->BecomeHinged(axis);
	}
	else
		RemoveSpawnFlags(SF_HINGE_FIXED);
	return physenv->CreateHingeConstraint(info.pObjects[0], info.pObjects[1], group, m_hinge);
}

void CPhysHinge::Deactivate()
{
	// Undoes BecomeHinged on the attached object, which is slot 1 of CreateConstraint. The flag is
	// enough of a test because CreateConstraint clears it whenever the object was not hinged.
	if ((m_spawnflags & SF_HINGE_FIXED) && m_pConstraint)
	{
		if (IPhysicsObject* attached = m_pConstraint->GetAttachedObject())
			attached->RemoveHinged();
	}
	BaseClass::Deactivate();
}

namespace
{
// Any of the entity's bounding-box, absolute-box or pivot overlays shows the constraint.
bool ShowsConstraint(const CBaseEntity* entity) { return (entity->m_debugOverlays & (0x04 | 0x08 | 0x20)) != 0; }

void GreenLine(const Vector& a, const Vector& b) { DebugOverlay_Line(a, b, 0, 255, 0, false, 0.0f); }

// The world point of an attachment, or the entity's origin without the object.
Vector AttachmentPoint(IPhysicsConstraint* constraint, bool attached, const Vector& local, const Vector& fallback)
{
	IPhysicsObject* object = !constraint ? nullptr
										 : (attached ? constraint->GetAttachedObject() : constraint->GetReferenceObject());
	Vector world = fallback;
	if (object)
		object->LocalToWorld(&world, local);
	return world;
}
} // namespace

void CPhysHinge::DrawDebugGeometryOverlays()
{
	if (ShowsConstraint(this))
		GreenLine(m_hinge.worldPosition, m_hinge.worldPosition + m_hinge.worldAxisDirection * 48.0f);
	BaseClass::DrawDebugGeometryOverlays();
}

// Draws the rope's path: first object, first pulley, second pulley, second object. The offsets are
// those stored by CreateConstraint, in each object's own space, so the ends follow the objects.
void CPhysPulley::DrawDebugGeometryOverlays()
{
	if (ShowsConstraint(this))
	{
		const Vector first = AttachmentPoint(m_pConstraint, false, m_offset[0], GetAbsOrigin());
		const Vector second = AttachmentPoint(m_pConstraint, true, m_offset[1], GetAbsOrigin());
		GreenLine(first, GetAbsOrigin());
		GreenLine(GetAbsOrigin(), m_position2);
		GreenLine(m_position2, second);
	}
	BaseClass::DrawDebugGeometryOverlays();
}

void CPhysLength::DrawDebugGeometryOverlays()
{
	if (ShowsConstraint(this))
		GreenLine(AttachmentPoint(m_pConstraint, false, m_offset[0], GetAbsOrigin()),
				  AttachmentPoint(m_pConstraint, true, m_offset[1], GetAbsOrigin()));
	BaseClass::DrawDebugGeometryOverlays();
}

void CPhysHinge::InputSetAngularVelocity(InputData& data)
{
	if (!m_pConstraint || !m_pConstraint->GetReferenceObject() || !m_pConstraint->GetAttachedObject())
		return;
	const float speed = data.value.Float();
	const float load = MotorLoad(m_pConstraint, true);
	const float scale = m_systemLoadScale != 0.0f ? m_systemLoadScale : 1.0f;
	// The second value is what it takes to reach the speed within one tick. Speed 10, load 2 and a
	// tick of 0.01 give 2000. The load scale is squared here, unlike in the slider, so a scale of
	// 2 gives 8000.
	m_pConstraint->SetAngularMotor(speed, speed * scale * scale * load / TickInterval());
}

// --- ball and socket ---------------------------------------------------------------------------

QV_ENTITY_FACTORY(phys_ballsocket, CPhysBallSocket);

IPhysicsConstraint* CPhysBallSocket::CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info)
{
	constraint_ballsocketparams_t ballsocket;
	// One world point, the entity's origin, is expressed in the space of both objects. With the
	// socket at x = 50, an unrotated object at x = 40 gets 10.
	for (int i = 0; i < 2; ++i)
	{
		ballsocket.constraintPosition[i] = GetAbsOrigin();
		if (info.pObjects[i])
			info.pObjects[i]->WorldToLocal(&ballsocket.constraintPosition[i], GetAbsOrigin());
	}
	GetBreakParams(ballsocket.constraint, info);
	// Must follow GetBreakParams, which writes the map's torque limit into the same field.
	ballsocket.constraint.torqueLimit = 0.0f; // a socket never breaks by turning
	return physenv->CreateBallsocketConstraint(info.pObjects[0], info.pObjects[1], group, ballsocket);
}

// --- slider ------------------------------------------------------------------------------------

DATA_BEGIN(CPhysSlideConstraint)
DATA_KEYFIELD(m_axisEnd, FIELD_POSITION_VECTOR, "slideaxis")
DATA_KEYFIELD(m_slideFriction, FIELD_FLOAT, "slidefriction")
DATA_KEYFIELD(m_systemLoadScale, FIELD_FLOAT, "systemloadscale")
DATA_INPUTFUNC(FIELD_FLOAT, "SetVelocity", InputSetVelocity)
DATA_END()

QV_ENTITY_FACTORY(phys_slideconstraint, CPhysSlideConstraint);

// Slides the attached object along the line from this entity's origin to m_axisEnd, keeping the
// relative pose the objects have at this moment. Without SF_SLIDE_LIMIT_ENDS, the limits keep the
// defaults of the parameter struct.
IPhysicsConstraint* CPhysSlideConstraint::CreateConstraint(IPhysicsConstraintGroup* group,
														   const constraint_info_t& info)
{
	constraint_slidingparams_t sliding;
	Vector direction = m_axisEnd - GetAbsOrigin();
	NormalizeVector(direction);
	UTIL_SnapDirectionToAxis(direction, 0.01f);
	Matrix3x4 relative, referenceMatrix;
	PhysComputeRelativeTransform(info.pObjects[0], info.pObjects[1], relative);
	CopyMatrix(relative, sliding.attachedRefXform);
	ObjectMatrix(info.pObjects[0], referenceMatrix);
	// The engine takes the slide axis in the reference object's space, so the world direction is
	// rotated back. Only rotation applies, since a direction has no position.
	MatrixInverseRotateVector(direction, referenceMatrix, sliding.slideAxisRef);
	sliding.friction = m_slideFriction;
	GetBreakParams(sliding.constraint, info);
	if (m_spawnflags & SF_SLIDE_LIMIT_ENDS)
	{
		const float start = DotProduct(GetAbsOrigin(), direction);
		const float end = DotProduct(m_axisEnd, direction);
		float low = std::min(start, end), high = std::max(start, end);
		Vector attachedPosition;
		if (info.pObjects[1])
			info.pObjects[1]->GetPosition(&attachedPosition, nullptr);
		const float current = DotProduct(attachedPosition, direction);
		// The range is widened to include the present position, so the object does not start
		// outside its limits. The limits are then measured from there: for a track of 0 to 100, an
		// object at 30 gets -30 and 70, and one at 120 gets -120 and 0.
		low = std::min(low, current);
		high = std::max(high, current);
		sliding.limitMin = low - current;
		sliding.limitMax = high - current;
	}
	return physenv->CreateSlidingConstraint(info.pObjects[0], info.pObjects[1], group, sliding);
}

void CPhysSlideConstraint::InputSetVelocity(InputData& data)
{
	if (!m_pConstraint || !m_pConstraint->GetReferenceObject() || !m_pConstraint->GetAttachedObject())
		return;
	const float speed = data.value.Float();
	const float load = MotorLoad(m_pConstraint, false);
	const float scale = m_systemLoadScale != 0.0f ? m_systemLoadScale : 1.0f;
	// The load is a mass here and the scale counts once: speed 100, mass 20 and a tick of 0.01
	// give 200000, and a scale of 2 doubles that.
	m_pConstraint->SetLinearMotor(speed, speed * scale * load / TickInterval());
}

// --- fixed -------------------------------------------------------------------------------------

QV_ENTITY_FACTORY(phys_constraint, CPhysFixed);

// Welds the objects in the relative pose they have when the joint is built, so they must already
// be in place.
IPhysicsConstraint* CPhysFixed::CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info)
{
	constraint_fixedparams_t fixed;
	Matrix3x4 relative;
	PhysComputeRelativeTransform(info.pObjects[0], info.pObjects[1], relative);
	CopyMatrix(relative, fixed.attachedRefXform);
	GetBreakParams(fixed.constraint, info);
	// Marks an object welded to the world as held by a constraint. The base Deactivate takes the
	// mark off again when the joint breaks or is turned off.
	if (info.pObjects[0] == g_PhysWorldObject && info.pObjects[1])
		info.pObjects[1]->SetGameFlags(info.pObjects[1]->GetGameFlags() | PHYSF_CONSTRAINT_STATIC);
	return physenv->CreateFixedConstraint(info.pObjects[0], info.pObjects[1], group, fixed);
}

// --- pulley ------------------------------------------------------------------------------------

DATA_BEGIN(CPhysPulley)
DATA_KEYFIELD(m_position2, FIELD_POSITION_VECTOR, "position2")
DATA_ARRAY(m_offset, FIELD_VECTOR, 2)
DATA_KEYFIELD(m_addLength, FIELD_FLOAT, "addlength")
DATA_KEYFIELD(m_gearRatio, FIELD_FLOAT, "gearratio")
DATA_END()

QV_ENTITY_FACTORY(phys_pulleyconstraint, CPhysPulley);

IPhysicsConstraint* CPhysPulley::CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info)
{
	constraint_pulleyparams_t pulley;
	pulley.pulleyPosition[0] = GetAbsOrigin();
	pulley.pulleyPosition[1] = m_position2;
	Vector world[2];
	// The rope is tied at the anchor's offset, or at the object's own origin when no anchor was
	// found. The world points serve only to measure the rope below.
	for (int i = 0; i < 2; ++i)
	{
		m_offset[i] = info.anchorPosition[i];
		pulley.objectPosition[i] = m_offset[i];
		world[i] = m_offset[i];
		if (info.pObjects[i])
			info.pObjects[i]->LocalToWorld(&world[i], m_offset[i]);
	}
	pulley.gearRatio = m_gearRatio != 0.0f ? m_gearRatio : 1.0f;
	// The second side counts by the gear ratio. Distances of 100 and 50 with a ratio of 2 and 10
	// of extra length give 100 + 2 * 50 + 10 = 210. A ratio of 0 was replaced by 1 above, so the
	// second side is not lost from the sum.
	pulley.totalLength = (world[0] - pulley.pulleyPosition[0]).Length() +
						 pulley.gearRatio * (world[1] - pulley.pulleyPosition[1]).Length() + m_addLength;
	GetBreakParams(pulley.constraint, info);
	pulley.isRigid = (m_spawnflags & SF_PULLEY_RIGID) != 0;
	return physenv->CreatePulleyConstraint(info.pObjects[0], info.pObjects[1], group, pulley);
}

// --- length ------------------------------------------------------------------------------------

DATA_BEGIN(CPhysLength)
DATA_ARRAY(m_offset, FIELD_VECTOR, 2)
DATA_KEYFIELD(m_vecAttach, FIELD_POSITION_VECTOR, "attachpoint")
DATA_KEYFIELD(m_addLength, FIELD_FLOAT, "addlength")
DATA_KEYFIELD(m_minLength, FIELD_FLOAT, "minlength")
DATA_END()

QV_ENTITY_FACTORY(phys_lengthconstraint, CPhysLength);

// Ties the entity's origin to the first object and m_vecAttach to the second, each stored in its
// object's space for the engine and the debug overlay.
IPhysicsConstraint* CPhysLength::CreateConstraint(IPhysicsConstraintGroup* group, const constraint_info_t& info)
{
	constraint_lengthparams_t length;
	Vector world[2] = {GetAbsOrigin(), m_vecAttach};
	// When GetConstraintObjects moved a lone first object to slot 1, its point has to move too;
	// otherwise the object would be tied at the point meant for the world.
	if (info.swapped)
		std::swap(world[0], world[1]);
	for (int i = 0; i < 2; ++i)
	{
		m_offset[i] = world[i];
		if (info.pObjects[i])
			info.pObjects[i]->WorldToLocal(&m_offset[i], world[i]);
		length.objectPosition[i] = m_offset[i];
	}
	// Points 100 apart with 20 of extra length allow up to 120. A rigid joint uses 120 as its
	// minimum too, so the distance can't change; otherwise the objects may approach to
	// m_minLength.
	length.totalLength = (world[0] - world[1]).Length() + m_addLength;
	length.minLength = (m_spawnflags & SF_LENGTH_RIGID) ? length.totalLength : m_minLength;
	GetBreakParams(length.constraint, info);
	return physenv->CreateLengthConstraint(info.pObjects[0], info.pObjects[1], group, length);
}

// --- ragdoll joint -----------------------------------------------------------------------------

DATA_BEGIN(CRagdollConstraint)
DATA_KEYFIELD(m_xmin, FIELD_FLOAT, "xmin")
DATA_KEYFIELD(m_xmax, FIELD_FLOAT, "xmax")
DATA_KEYFIELD(m_ymin, FIELD_FLOAT, "ymin")
DATA_KEYFIELD(m_ymax, FIELD_FLOAT, "ymax")
DATA_KEYFIELD(m_zmin, FIELD_FLOAT, "zmin")
DATA_KEYFIELD(m_zmax, FIELD_FLOAT, "zmax")
DATA_KEYFIELD(m_xfriction, FIELD_FLOAT, "xfriction")
DATA_KEYFIELD(m_yfriction, FIELD_FLOAT, "yfriction")
DATA_KEYFIELD(m_zfriction, FIELD_FLOAT, "zfriction")
DATA_END()

QV_ENTITY_FACTORY(phys_ragdollconstraint, CRagdollConstraint);

// Uses this entity's own position and angles as the joint frame, so the x, y and z limits are
// about the entity's axes and turning the entity in the map turns the limits.
IPhysicsConstraint* CRagdollConstraint::CreateConstraint(IPhysicsConstraintGroup* group,
														 const constraint_info_t& info)
{
	constraint_ragdollparams_t ragdoll;
	Matrix3x4 entityToWorld = EntityToWorldTransform();
	for (int i = 0; i < 2; ++i)
	{
		Matrix3x4 objectMatrix, inverse, out;
		ObjectMatrix(info.pObjects[i], objectMatrix);
		MatrixInvertRigid(objectMatrix, inverse);
		// Gives the joint frame as seen from one object. Both results describe the same world
		// frame at build time, so the joint starts without any offset between its halves.
		ConcatTransforms(inverse, entityToWorld, out);
		CopyMatrix(out, i == 0 ? ragdoll.constraintToReference : ragdoll.constraintToAttached);
	}
	ragdoll.axes[0] = {m_xmin, m_xmax, 0.0f, m_xfriction};
	ragdoll.axes[1] = {m_ymin, m_ymax, 0.0f, m_yfriction};
	ragdoll.axes[2] = {m_zmin, m_zmax, 0.0f, m_zfriction};
	ragdoll.onlyAngularLimits = (m_spawnflags & SF_RAGDOLL_FREEMOVEMENT) != 0;
	// Set by hand because this joint does not call GetBreakParams, which handles the
	// start-inactive flag for the other types.
	ragdoll.isActive = !(m_spawnflags & SF_CONSTRAINT_START_INACTIVE);
	// The breakable part keeps its defaults: a ragdoll joint does not break by force.
	return physenv->CreateRagdollConstraint(info.pObjects[0], info.pObjects[1], group, ragdoll);
}
