// Bone followers and the manager an animated entity keeps them with.
#include "server/physics/physics_bone_follower.h"

#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "server/animation/baseanimating.h"
#include "server/entity/sendprop.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"
#include "shared/animation/bone_setup.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Gives each chosen bone of an animated entity its own shadow-driven physics entity and passes
// that entity's events on to the owner. The manager's CreatePhysicsFollower turns a bone name into
// a model solid and has CBoneFollower::Create build the entity. After that, UpdateBoneFollowers
// aims each physics object at its bone, and VPhysicsUpdate copies the object's resulting place
// back to the entity, where TestCollision traces against it. Physics events go to the owner while
// it temporarily holds the follower's object. The records hold handles, so a follower that has
// been removed on its own is skipped.
ConVar vcollide_wireframe("vcollide_wireframe", "0", 0x4000);

constexpr uint16_t kCallbackGlobalTouch = 0x4;

// The owner's object stands in for the follower's while the owner handles one
// of the follower's physics events.
class CScopedOwnerObject
{
public:
	// The owner's object is read before it is replaced and may be null. The same null test picks
	// the call here and in the destructor, so a swap is undone by a swap and a set by a set to
	// null. The owner must outlive this object, which keeps a plain pointer to it.
	CScopedOwnerObject(CBaseEntity* owner, IPhysicsObject* stand) : m_owner(owner), m_own(owner->VPhysicsGetObject())
	{
		if (m_own)
			m_owner->VPhysicsSwapObject(stand);
		else
			m_owner->VPhysicsSetObject(stand);
	}
	~CScopedOwnerObject()
	{
		if (m_own)
			m_owner->VPhysicsSwapObject(m_own);
		else
			m_owner->VPhysicsSetObject(nullptr);
	}

private:
	CBaseEntity* m_owner;
	IPhysicsObject* m_own;
};

// Where the owner's bone is now, in the world.
void BonePlace(CBaseAnimating* owner, int bone, Vector& origin, QAngle& angles)
{
	Matrix3x4 boneToWorld;
	owner->GetBoneTransform(bone, boneToWorld);
	// Column 3 of the bone matrix is its translation; the other three columns carry the rotation
	// that MatrixToAngles reads.
	MatrixGetColumn(boneToWorld, 3, origin);
	MatrixToAngles(boneToWorld, angles);
}
} // namespace

// --- CBoneFollower ----------------------------------------------------------------------------------------------

QV_ENTITY_FACTORY(phys_bone_follower, CBoneFollower);

DATA_BEGIN(CBoneFollower)
DATA_FIELD(m_modelIndex, FIELD_MODELINDEX)
DATA_FIELD(m_solidIndex, FIELD_INTEGER)
DATA_FIELD(m_physicsBone, FIELD_INTEGER)
DATA_FIELD(m_hitGroup, FIELD_INTEGER)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseEntity);

// Six unsigned bits carry solid indices 0 to 63, so a model with more solids than that would need
// a wider field here.
QV_SERVER_CLASS_IMPL(CBoneFollower, DT_BoneFollower)
SEND_TABLE_BEGIN(CBoneFollower, DT_BoneFollower)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropInt(SEND_MEMBER(m_modelIndex), 11),
	SendPropInt(SEND_MEMBER(m_solidIndex), 6, PROPF_UNSIGNED),
SEND_TABLE_END()

CBoneFollower* CBoneFollower::Create(CBaseEntity* owner, const char* modelName, solid_t& solid,
									 const Vector& position, const QAngle& angles)
{
	auto* follower = dynamic_cast<CBoneFollower*>(CreateEntityByName("phys_bone_follower"));
	if (follower)
		follower->Init(owner, modelName, solid, position, angles);
	return follower;
}

bool CBoneFollower::Init(CBaseEntity* owner, const char* modelName, solid_t& solid, const Vector& position,
						 const QAngle& angles)
{
	// The owner is set first because the forwarding methods, the capabilities and the reported
	// trace entity all go through it.
	SetOwnerEntity(owner);
	UTIL_SetModel(this, modelName);
	AddEffects(EFFECTF_NODRAW);
	// GetModelIndex gives the right value only after UTIL_SetModel above. TestCollision later uses
	// this index together with the solid index to find the collision shape again.
	NetworkSet(m_modelIndex, GetModelIndex());
	NetworkSet(m_solidIndex, solid.index);
	SetAbsOrigin(position);
	SetAbsAngles(angles);
	SetMoveType(MOVETYPE_PUSH);
	SetSolid(SHAPE_VPHYSICS);
	SetCollisionGroup(owner ? owner->GetCollisionGroup() : 0);
	AddSolidFlags(SOLIDF_CUSTOMRAYTEST | SOLIDF_CUSTOMBOXTEST);

	// The physics object is built from this solid, so the back pointer to the entity has to be in
	// it before VPhysicsInitShadow runs.
	solid.params.pGameData = this;
	IPhysicsObject* object = VPhysicsInitShadow(false, false, &solid);
	// On failure the entity keeps its owner, model and place but has no physics object, and
	// UpdateBoneFollowers passes over it for that reason.
	if (!object)
		return false;
	Vector mins, maxs;
	// Measuring the shape at zero origin and zero angles gives bounds in the follower's own space,
	// which is what SetCollisionBounds takes.
	physcollision->CollideGetAABB(&mins, &maxs, object->GetCollide(), vec3_origin, vec3_angle);
	SetCollisionBounds(mins, maxs);
	// The flag is added to those already on the object, so the callbacks that the shadow setup
	// asked for stay on.
	object->SetCallbackFlags(object->GetCallbackFlags() | kCallbackGlobalTouch);
	object->EnableGravity(false);
	object->SetShadowPhysicallyControlled(true);
	return true;
}

void CBoneFollower::SetTraceData(int physicsBone, int hitGroup)
{
	m_physicsBone = physicsBone;
	m_hitGroup = hitGroup;
}

// Traces against the one solid this follower stands for, at the entity's current place. That place
// is what VPhysicsUpdate last copied from the physics object, so a hit matches the body even when
// the bone has already moved on.
bool CBoneFollower::TestCollision(const Ray& ray, unsigned int, TraceResult& trace)
{
	UTIL_ClearTrace(trace);
	PhysModelCollide_t* collide = modelinfo ? modelinfo->GetVCollide(m_modelIndex) : nullptr;
	// The index must lie within the model's solids: with 3 solids, 0 to 2 pass and 3 is refused
	// before the array is read.
	if (!collide || !physcollision || m_solidIndex < 0 || m_solidIndex >= collide->solidCount)
		return false;
	physcollision->TraceBox(ray, collide->solids[m_solidIndex], GetAbsOrigin(), GetAbsAngles(), &trace);
	// A fraction of 1 means the ray reached its end without touching the solid. The trace then
	// keeps no owner or hit group.
	if (trace.fraction >= 1.0f)
		return false;
	// The owner is what was hit; the follower only says where.
	trace.m_pEnt = GetOwnerEntity();
	trace.hitgroup = m_hitGroup;
	trace.physicsbone = static_cast<int16_t>(m_physicsBone);
	return true;
}

// Either bit of 0x24 draws the boxes, while 0x20 also runs the base drawing. With 0x4 alone only
// the boxes appear.
void CBoneFollower::DrawDebugGeometryOverlays()
{
	// The hit boxes of the model that belong to this follower's solid.
	if (m_debugOverlays & 0x24)
	{
		const StudioHdr* header = modelinfo ? modelinfo->GetStudiomodel(modelinfo->GetModel(m_modelIndex)) : nullptr;
		const StudioHitboxSet* set = header && StudioHeader_HitboxSetCount(header) > 0 ? StudioHeader_HitboxSet(header, 0)
																					   : nullptr;
		for (int i = 0; set && i < StudioHitboxSet_Count(set); ++i)
		{
			const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
			const int bone = StudioHitbox_Bone(box);
			// The range test comes first because a box's bone index is used to look up the bone.
			// Boxes whose bone maps to another solid are left out.
			if (bone < 0 || bone >= StudioHeader_BoneCount(header) ||
				StudioBone_PhysicsBone(StudioHeader_Bone(header, bone)) != m_solidIndex)
				continue;
			DebugOverlay_BoxAngles(GetAbsOrigin(), StudioHitbox_Mins(box), StudioHitbox_Maxs(box), GetAbsAngles(), 255,
								   255, 0, 0, 0.0f);
		}
	}
	if (m_debugOverlays & 0x20)
		BaseClass::DrawDebugGeometryOverlays();
}

int CBoneFollower::UpdateTransmitState()
{
	// With the variable off, the follower is not sent to clients, so its networked indices reach
	// them only while the wireframe is wanted.
	return SetTransmitState(vcollide_wireframe.GetBool() ? FL_EDICT_ALWAYS : FL_EDICT_DONTSEND);
}

int CBoneFollower::ObjectCaps()
{
	CBaseEntity* owner = GetOwnerEntity();
	// The owner's capabilities are merged in so that a player can use the owner through its
	// follower. CAPS_DONT_SAVE keeps followers out of saved games; a restored owner has to make
	// them again.
	return (owner ? owner->ObjectCaps() : 0) | BaseClass::ObjectCaps() | CAPS_DONT_SAVE;
}

void CBoneFollower::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	if (CBaseEntity* owner = GetOwnerEntity())
		owner->DispatchTraceAttack(info, direction, trace);
	else
		BaseClass::TraceAttack(info, direction, trace);
}

void CBoneFollower::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
{
	if (CBaseEntity* owner = GetOwnerEntity())
		owner->Use(activator, caller, useType, value);
	else
		BaseClass::Use(activator, caller, useType, value);
}

void CBoneFollower::Touch(CBaseEntity* other)
{
	if (CBaseEntity* owner = GetOwnerEntity())
		owner->Touch(other);
	else
		BaseClass::Touch(other);
}

// Closes the loop that UpdateBoneFollowers starts: the shadow moves the physics object, and the
// entity takes its place from there rather than from the bone.
void CBoneFollower::VPhysicsUpdate(IPhysicsObject* physics)
{
	Vector origin;
	QAngle angles;
	physics->GetPosition(&origin, &angles);
	SetAbsOrigin(origin);
	SetAbsAngles(angles);
}

void CBoneFollower::VPhysicsShadowCollision(int index, gamevcollisionevent_t* event)
{
	if (CBaseEntity* owner = GetOwnerEntity())
	{
		// pObjects[index] is the follower's side of the event. The guard lives until the end of
		// this block, so the owner has its own object back only after its handler has returned.
		CScopedOwnerObject stand(owner, event->pObjects[index]);
		owner->VPhysicsShadowCollision(index, event);
	}
}

void CBoneFollower::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	if (CBaseEntity* owner = GetOwnerEntity())
	{
		CScopedOwnerObject stand(owner, event->pObjects[index]);
		owner->VPhysicsCollision(index, event);
	}
}

void CBoneFollower::VPhysicsFriction(IPhysicsObject* object, float energy, int surfaceProps, int surfacePropsHit)
{
	if (CBaseEntity* owner = GetOwnerEntity())
	{
		CScopedOwnerObject stand(owner, object);
		owner->VPhysicsFriction(object, energy, surfaceProps, surfacePropsHit);
	}
}

// --- CBoneFollowerManager ---------------------------------------------------------------------------------------

CBoneFollowerManager::CBoneFollowerManager() = default;

// Frees the records without removing the follower entities; DestroyBoneFollowers does that.
CBoneFollowerManager::~CBoneFollowerManager() = default;

// Makes one record per name, in the order given, and keeps the record of a name that fails. Index
// i therefore always matches boneNames[i], and callers must expect an empty follower handle.
void CBoneFollowerManager::InitBoneFollowers(CBaseEntity* owner, int count, const char** boneNames)
{
	// Must be set before any follower is made, since CreatePhysicsFollower takes the owner from
	// it. An owner that is not a CBaseAnimating leaves it null, and every creation then fails.
	m_hOuter = dynamic_cast<CBaseAnimating*>(owner);
	m_iNumBones = count;
	m_physBones.resize(static_cast<size_t>(count));
	for (int i = 0; i < count; ++i)
		CreatePhysicsFollower(m_physBones[static_cast<size_t>(i)], boneNames[i]);
}

void CBoneFollowerManager::AddBoneFollower(CBaseEntity* owner, const char* boneName)
{
	m_hOuter = dynamic_cast<CBaseAnimating*>(owner);
	++m_iNumBones;
	m_physBones.emplace_back();
	// The result is not needed: on failure the new record stays in the list with an empty handle
	// and still counts in m_iNumBones.
	CreatePhysicsFollower(m_physBones.back(), boneName);
}

// Goes from the named bone to its physics bone, from there to the solid, and from the solid's name
// to the bone that will be followed. False means that no follower entity was made, though
// boneIndex may already be filled in.
bool CBoneFollowerManager::CreatePhysicsFollower(physfollower_t& follow, const char* boneName)
{
	CBaseAnimating* owner = m_hOuter.Get();
	const StudioHdr* header = owner ? owner->GetStudioHeader() : nullptr;
	if (!header || !boneName)
		return false;
	int bone = StudioHdr_FindBone(header, boneName);
	if (bone < 0)
		return false;
	int physicsBone = StudioBone_PhysicsBone(StudioHeader_Bone(header, bone));
	solid_t solid;
	// A bone without a physics bone has no solid to follow with.
	if (physicsBone < 0 || !PhysModelParseSolidByIndex(solid, owner, owner->GetModelIndex(), physicsBone))
		return false;

	// Several bones can share one physics bone, so the named bone need not be the one the solid is
	// attached to. The solid's own bone is followed where the model has it, otherwise the named
	// bone.
	follow.boneIndex = StudioHdr_FindBone(header, solid.name);
	if (follow.boneIndex < 0)
	{
		Warning("Can't find ragdoll bone %s for model %s\n", solid.name, STRING(owner->GetModelName()));
		follow.boneIndex = bone;
	}
	Vector origin;
	QAngle angles;
	BonePlace(owner, follow.boneIndex, origin, angles);

	CBoneFollower* follower = CBoneFollower::Create(owner, STRING(owner->GetModelName()), solid, origin, angles);
	// Stored before the null check, so a failed creation leaves an empty handle in the record.
	follow.hFollower = follower;
	if (!follower)
		return false;

	// The first box in the owner's current hit box set whose bone maps to this physics bone
	// decides the group; 0 stands when none does. It is worked out once, so a later change of hit
	// box set does not alter it.
	int hitGroup = 0;
	int setIndex = owner->GetHitboxSet();
	if (setIndex >= 0 && setIndex < StudioHeader_HitboxSetCount(header))
	{
		const StudioHitboxSet* set = StudioHeader_HitboxSet(header, setIndex);
		for (int i = 0; i < StudioHitboxSet_Count(set); ++i)
		{
			const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
			int boxBone = StudioHitbox_Bone(box);
			if (boxBone >= 0 && boxBone < StudioHeader_BoneCount(header) &&
				StudioBone_PhysicsBone(StudioHeader_Bone(header, boxBone)) == physicsBone)
			{
				hitGroup = StudioHitbox_Group(box);
				break;
			}
		}
	}
	follower->SetTraceData(physicsBone, hitGroup);
	follower->SetBlocksLineOfSight(owner->BlocksLineOfSight());
	return true;
}

void CBoneFollowerManager::UpdateBoneFollowers()
{
	CBaseAnimating* owner = m_hOuter.Get();
	if (!owner)
		return;
	for (physfollower_t& follow : m_physBones)
	{
		CBoneFollower* follower = follow.hFollower.Get();
		IPhysicsObject* object = follower ? follower->VPhysicsGetObject() : nullptr;
		if (!object)
			continue;
		Vector origin;
		QAngle angles;
		BonePlace(owner, follow.boneIndex, origin, angles);
		// This sets a target for the shadow to move to and does not place the body there at once,
		// so the body can push what lies in its way.
		object->UpdateShadow(origin, angles, false, 0.1f);
	}
}

void CBoneFollowerManager::DestroyBoneFollowers()
{
	for (physfollower_t& follow : m_physBones)
	{
		if (CBoneFollower* follower = follow.hFollower.Get())
			UTIL_Remove(follower);
		follow.hFollower = nullptr;
	}
	// With the list empty and the count at zero, an update does nothing and GetBoneFollower
	// returns null. m_hOuter is left as it was.
	m_physBones.clear();
	m_iNumBones = 0;
}

physfollower_t* CBoneFollowerManager::GetBoneFollower(int index)
{
	if (index < 0 || index >= m_iNumBones || index >= static_cast<int>(m_physBones.size()))
		return nullptr;
	return &m_physBones[static_cast<size_t>(index)];
}

// Reads the key values stored with the model and looks for the section among the top-level keys,
// ignoring case and taking the first match. An empty section still creates the manager and returns
// true.
bool AddModelBoneFollowers(CBaseAnimating* owner, std::unique_ptr<CBoneFollowerManager>& manager)
{
	const model_t* model = modelinfo ? modelinfo->GetModel(owner->GetModelIndex()) : nullptr;
	const char* text = model ? modelinfo->GetModelKeyValueText(model) : nullptr;
	KeyValues* followers = nullptr;
	KeyValues* tree = new KeyValues("");
	if (text && text[0] && tree->LoadFromBuffer(STRING(owner->GetModelName()), text))
		for (KeyValues* section = tree; section && !followers; section = section->GetNextKey())
			if (!strcasecmp(section->GetNameString(), "bone_followers"))
				followers = section;
	if (followers)
	{
		if (!manager)
			manager = std::make_unique<CBoneFollowerManager>();
		for (KeyValues* entry = followers->GetFirstSubKey(); entry; entry = entry->GetNextKey())
			manager->AddBoneFollower(owner, entry->GetString());
	}
	// The section and the bone names belong to this tree, so it is freed only after the last
	// AddBoneFollower call.
	tree->deleteThis();
	return followers != nullptr;
}
