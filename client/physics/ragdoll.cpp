/*
 * Builds a ragdoll's physics body on the client, feeds its pose and bounds back to the entity, and
 * describes and repairs it across a saved game. A new one comes through NewRagdollFromBones, which
 * builds the elements from bone poses and then places them; a saved one has its fields filled
 * through the data description and must then pass RestoreRagdollBody before use. Both paths work
 * on the same m_ragdoll body, whose listCount bounds the loops over its elements. Objects are tied
 * to a model index in the save manager, and that tie is dropped before the objects are released. A
 * separate list remembers which entities became ragdolls in the current tick.
 */
#include "client/physics/ragdoll.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "physics_binding.h"
#include "shared/physics/physics_saverestore.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "client/entry/c_descfield.h"

namespace
{
// Without engine globals the tick reads as 0, which is also where the list's own tick starts.
int RagdollCurrentTick() { return g_engineGlobals ? g_engineGlobals->tickcount : 0; }

// The result goes to a %s, so a missing header or name becomes an empty string instead of null.
const char* HeaderName(const StudioHdr* header)
{
	const char* name = header ? StudioHeader_ModelName(header) : nullptr;
	return name ? name : "";
}

// Entities noted during the current tick: a note of an earlier tick drops out at the next use.
class CTickEntityList
{
public:
	void Record(const C_BaseEntity* entity)
	{
		// Old notes go first; clearing after the push would throw away the new one as well.
		ForgetEarlierTicks();
		m_entities.push_back(entity);
	}
	// Compares addresses without following them, so an entry for an entity that is already gone
	// does no harm. A note made in tick 10 is no longer found in tick 11.
	bool Holds(const C_BaseEntity* entity)
	{
		ForgetEarlierTicks();
		return std::find(m_entities.begin(), m_entities.end(), entity) != m_entities.end();
	}

private:
	// Every note belongs to the tick it was made in, so a new tick empties the list at once.
	void ForgetEarlierTicks()
	{
		const int tick = RagdollCurrentTick();
		// Testing for a difference, not for a larger value, also empties the list when the tick
		// count starts over.
		if (tick != m_tick)
		{
			m_entities.clear();
			m_tick = tick;
		}
	}
	std::vector<const C_BaseEntity*> m_entities;
	int m_tick = 0;
};

// Every ragdoll made in the current tick.
CTickEntityList g_NewRagdolls;
} // namespace

CRagdoll::~CRagdoll()
{
	// A count read from a saved game may not have been checked yet: never past the list.
	if (m_ragdoll.listCount < 0 || m_ragdoll.listCount > RAGDOLL_ELEMENT_LIMIT)
		m_ragdoll.listCount = 0;
	// The notes are dropped while the list still holds its objects. After a refused restore the
	// count is 0 and this loop has nothing to do.
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		if (m_ragdoll.list[i].pObject)
			g_pPhysSaveRestoreManager->ForgetModel(m_ragdoll.list[i].pObject);
	}
	// Also lets go of the constraint group a build without elements leaves behind.
	Ragdoll_Release(m_ragdoll);
}

// Failure shows in the element count, not in a return value: with 0 elements the entity's physics
// object is left as it was, and the caller has to check GetElementCount.
void CRagdoll::Build(C_BaseEntity* entity, const StudioHdr* modelHeader, const Vector& forceVector, int forceBone,
					 const Matrix3x4* bonesBefore, const Matrix3x4* bonesNow, float poseInterval)
{
	ragdollbuildparams_t params;
	params.pGameData = entity;
	params.modelIndex = entity->GetModelIndex();
	params.pCollide = modelinfo ? modelinfo->GetVCollide(params.modelIndex) : nullptr;
	params.pStudioHdr = modelHeader;
	params.forcePosition = vec3_origin;
	params.forceVector = forceVector;
	params.forceBoneIndex = forceBone;
	params.pPrevBones = bonesBefore;
	params.pCurrentBones = bonesNow;
	params.boneDt = poseInterval;
	params.jointFrictionScale = 1.0f;
	Ragdoll_Build(m_ragdoll, params, g_PhysicsEnvironment);
	Ragdoll_Enable(m_ragdoll, params.pCollide, params.modelIndex, true);
	if (m_ragdoll.listCount == 0)
		return;
	entity->VPhysicsSetObject(nullptr);
	// Element 0 becomes the entity's own physics object while it also stays in the list, so both
	// refer to the same object.
	entity->VPhysicsSetObject(m_ragdoll.list[0].pObject);
	ComputeRadius(entity);
	// Each object is noted with the model index its collide came from; the destructor takes the
	// notes back through ForgetModel.
	for (int i = 0; i < m_ragdoll.listCount; ++i)
		g_pPhysSaveRestoreManager->AssociateModel(m_ragdoll.list[i].pObject, params.modelIndex);
}

// boneSet is indexed by model bone, not by element: if element 2 has boneIndex 7, it takes
// boneSet[7]. Elements without a bone or an object are passed over.
void CRagdoll::PlaceElements(const Matrix3x4* boneSet)
{
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		const int bone = m_ragdoll.boneIndex[i];
		if (bone >= 0 && m_ragdoll.list[i].pObject)
			m_ragdoll.list[i].pObject->SetPositionMatrix(boneSet[bone], true);
	}
}

void CRagdoll::ComputeRadius(const C_BaseEntity* entity)
{
	Vector mins, maxs;
	if (modelinfo && entity->GetModel())
		modelinfo->GetModelRenderBounds(entity->GetModel(), mins, maxs);
	// The radius is half the diagonal of the render bounds. Bounds of 4 by 6 by 12 give half
	// extents of 2, 3 and 6 and a radius of 7, so the cube runs from -7 to 7 on each axis
	// whichever way the body turns.
	const Vector halfExtents = (maxs - mins) * 0.5f;
	m_boundingRadius = halfExtents.Length();
	m_boundsMin = Vector(-m_boundingRadius, -m_boundingRadius, -m_boundingRadius);
	m_boundsMax = Vector(m_boundingRadius, m_boundingRadius, m_boundingRadius);
}

// A bone is marked when its piece yielded a matrix. The other flags are not touched, so the
// caller's starting values stand.
void CRagdoll::SetupSimulatedBones(C_BaseEntity*, const Matrix3x4*, int, bool* boneSimulated, Matrix3x4* boneSet)
{
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		if (Ragdoll_PieceBoneMatrix(m_ragdoll, boneSet, i))
			boneSimulated[m_ragdoll.boneIndex[i]] = true;
	}
}

// Refreshes the stored position from element 0 when there is one; otherwise the last known
// position is returned.
Vector CRagdoll::GetRootOrigin()
{
	if (m_ragdoll.listCount > 0 && m_ragdoll.list[0].pObject)
		m_ragdoll.list[0].pObject->GetPosition(&m_rootPosition, nullptr);
	return m_rootPosition;
}

// These bounds are relative to the root origin, not world coordinates.
void CRagdoll::GetLocalBounds(Vector& mins, Vector& maxs) const
{
	mins = m_boundsMin;
	maxs = m_boundsMax;
}

void CRagdoll::DrawCollisionWireframe()
{
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		IPhysicsObject* object = m_ragdoll.list[i].pObject;
		if (!object)
			continue;
		Matrix3x4 placement;
		object->GetPositionMatrix(&placement);
		DrawCollideWireframe(object->GetCollide(), placement);
	}
}

void DrawCollideWireframe(const PhysicsShape* collide, const Matrix3x4& placement)
{
	if (!collide || !engine)
		return;
	static constexpr const char* kWireframe = "shadertest/wireframevertexcolor";
	if (materials)
		materials->LookupMaterial(kWireframe, TEXTURE_GROUP_OTHER);
	static constexpr uint8_t kColour[4] = {0, 255, 255, 0};
	engine->DebugDrawPhysCollide(collide, kWireframe, placement, kColour);
}

void CRagdoll::RefreshRagdollState(IPhysicsObject*)
{
	const float now = ClientCurTime();
	// Several calls at the same clock value do the work once. The exact float comparison is
	// enough, as it asks whether the clock has moved at all.
	if (m_refreshTime == now)
		return;
	m_refreshTime = now;
	m_sleeping = Ragdoll_AllAsleep(m_ragdoll);
	if (m_sleeping)
	{
		const Vector origin = GetRootOrigin();
		// A sleeping body keeps its pose, so a box fitted to its elements can replace the wide
		// cube. It is measured in world space and then shifted: a minimum of 90 with the origin at
		// 100 becomes -10.
		ComputeRagdollBounds(m_ragdoll, origin, m_boundsMin, m_boundsMax);
		m_boundsMin -= origin;
		m_boundsMax -= origin;
		return;
	}
	// Once something moves, the fitted box no longer holds, so the bounds go back to the cube from
	// ComputeRadius.
	m_boundsMin = Vector(-m_boundingRadius, -m_boundingRadius, -m_boundingRadius);
	m_boundsMax = Vector(m_boundingRadius, m_boundingRadius, m_boundingRadius);
	// Reached only while the body is awake, because the sleeping branch has already returned. The
	// owner is the game data that Build gave to the elements.
	if (m_ragdoll.pGroup && m_ragdoll.pGroup->IsInErrorState() && m_ragdoll.listCount > 0)
	{
		auto* owner = static_cast<C_BaseEntity*>(m_ragdoll.list[0].pObject->GetGameData());
		Ragdoll_FixSeparatedPieces(m_ragdoll, owner);
	}
}

// The table is filled on the first call and shared by later ones. It flattens the nested body into
// fields with offsets from the start of CRagdoll.
datadesc_t* CRagdoll::GetDataDescMap()
{
	constexpr int kStaticFields = 3;
	// Three fields for the whole body plus four for each element slot; the count in the map has to
	// agree with the entries filled below.
	constexpr int kFields = kStaticFields + 4 * RAGDOLL_ELEMENT_LIMIT;
	static fielddesc_t fields[kFields];
	// Static because the table entries refer to these names by pointer. The longest, with a
	// two-digit index and originParentSpace, takes 36 characters and its terminator.
	static char names[4 * RAGDOLL_ELEMENT_LIMIT][48];
	static datadesc_t map = {fields, kFields, "CRagdoll", nullptr, 0, 0, 0};
	static bool built = false;
	if (built)
		return &map;
	built = true;
	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") const int body =
		static_cast<int>(offsetof(CRagdoll, m_ragdoll));
	_Pragma("GCC diagnostic pop") auto field = [](fieldtype_t type, const char* name, int offset, int count,
												   int bytes, ISaveRestoreOps* ops)
	{
		fielddesc_t entry = DescField(type, name, offset, count, FDESC_SAVE, bytes);
		entry.pSaveRestoreOps = ops;
		return entry;
	};
	fields[0] = field(FIELD_INTEGER, "m_ragdoll.boneIndex", body + static_cast<int>(offsetof(ragdollbody_t, boneIndex)),
					  RAGDOLL_ELEMENT_LIMIT, static_cast<int>(sizeof(int) * RAGDOLL_ELEMENT_LIMIT), nullptr);
	fields[1] = field(FIELD_INTEGER, "m_ragdoll.listCount", body + static_cast<int>(offsetof(ragdollbody_t, listCount)),
					  1, static_cast<int>(sizeof(int)), nullptr);
	fields[2] = field(FIELD_CUSTOM, "m_ragdoll.pGroup", body + static_cast<int>(offsetof(ragdollbody_t, pGroup)), 1, 0,
					  GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINTGROUP));
	// Slots are described up to the limit, not up to the current count, so a restore can fill
	// slots that the restored count does not cover.
	for (int n = 0; n < RAGDOLL_ELEMENT_LIMIT; ++n)
	{
		const int element = body + static_cast<int>(offsetof(ragdollbody_t, list)) +
							n * static_cast<int>(sizeof(ragdollpiece_t));
		// This order must match out[0] to out[3] below, or a field would be saved under another's
		// name.
		const char* suffixes[4] = {"originParentSpace", "pObject", "pConstraint", "parentIndex"};
		for (int k = 0; k < 4; ++k)
			std::snprintf(names[4 * n + k], sizeof(names[0]), "m_ragdoll.list[%d].%s", n, suffixes[k]);
		// Element 2 gets fields 11 to 14 and names 8 to 11.
		fielddesc_t* out = &fields[kStaticFields + 4 * n];
		out[0] = field(FIELD_VECTOR, names[4 * n], element + static_cast<int>(offsetof(ragdollpiece_t, originParentSpace)),
					   1, static_cast<int>(sizeof(Vector)), nullptr);
		out[1] = field(FIELD_CUSTOM, names[4 * n + 1], element + static_cast<int>(offsetof(ragdollpiece_t, pObject)), 1,
					   0, GetPhysObjSaveRestoreOps(PIID_IPHYSICSOBJECT));
		out[2] = field(FIELD_CUSTOM, names[4 * n + 2],
					   element + static_cast<int>(offsetof(ragdollpiece_t, pConstraint)), 1, 0,
					   GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT));
		out[3] = field(FIELD_INTEGER, names[4 * n + 3], element + static_cast<int>(offsetof(ragdollpiece_t, parentIndex)),
					   1, static_cast<int>(sizeof(int)), nullptr);
	}
	return &map;
}

namespace
{
// Whether the counts and indices a saved ragdoll brought back fit its elements and the model.
bool SavedIndicesFit(const ragdollbody_t& body, int boneCount)
{
	// The count is checked first because it bounds the loop over the fixed-size arrays.
	if (body.listCount < 1 || body.listCount > RAGDOLL_ELEMENT_LIMIT)
		return false;
	for (int i = 0; i < body.listCount; ++i)
	{
		// -1 stands for no parent. With three elements, element 1 may name -1, 0 or 2, but not
		// itself.
		const int parent = body.list[i].parentIndex;
		if (parent < -1 || parent >= body.listCount || parent == i)
			return false;
		// A null object means its restore failed. One such element refuses the whole body, since
		// the code after this check uses the elements without testing them again.
		if (body.boneIndex[i] < 0 || body.boneIndex[i] >= boneCount || !body.list[i].pObject)
			return false;
	}
	return true;
}

// Lets go of whatever a restore made for every slot of the list, whatever the count said.
void ReleaseRestoredSlots(ragdollbody_t& body)
{
	IPhysicsEnvironment* environment = g_PhysicsEnvironment;
	// Joints go in a pass of their own, before the first object is destroyed, because a joint can
	// link objects from two different slots.
	for (ragdollpiece_t& piece : body.list)
	{
		if (piece.pConstraint && environment)
			environment->DestroyConstraint(piece.pConstraint);
		piece.pConstraint = nullptr;
	}
	for (ragdollpiece_t& piece : body.list)
	{
		if (piece.pObject)
		{
			g_pPhysSaveRestoreManager->ForgetModel(piece.pObject);
			if (environment)
				environment->DestroyObject(piece.pObject);
		}
		piece.pObject = nullptr;
	}
	// The group goes last, when no joint from the list is left in it.
	if (body.pGroup && environment)
		environment->DestroyConstraintGroup(body.pGroup);
	body.pGroup = nullptr;
	// A zero count leaves the destructor with no elements to visit.
	body.listCount = 0;
}
} // namespace

// Must run before a restored body is used. On false, everything the restore made has been released
// and the body is empty, so the caller has to do without a ragdoll.
bool RestoreRagdollBody(C_BaseEntity* entity, CRagdoll& ragdoll)
{
	ragdollbody_t& body = ragdoll.Body();
	const model_t* model = entity->GetModel();
	const StudioHdr* header = model && modelinfo ? modelinfo->GetStudiomodel(model) : nullptr;
	// With no model the bone count is 0, so no bone index can fit and the body is refused.
	const int boneCount = header ? StudioHeader_BoneCount(header) : 0;
	if (!SavedIndicesFit(body, boneCount))
	{
		ReleaseRestoredSlots(body);
		return false;
	}
	// Element 0 is the root whatever the save says. The check above would let it name another
	// element as its parent, which would leave the tree without a root.
	body.list[0].parentIndex = -1;
	body.list[0].originParentSpace = vec3_origin;
	PhysModelCollide_t* collide = modelinfo ? modelinfo->GetVCollide(entity->GetModelIndex()) : nullptr;
	// Joints (and the group) the engine's record did not bring back are made again between the elements.
	ragdollbuildparams_t params;
	params.pGameData = entity;
	params.pCollide = collide;
	params.pStudioHdr = header;
	params.modelIndex = entity->GetModelIndex();
	params.jointFrictionScale = 1.0f;
	Ragdoll_RestoreJoints(body, params, g_PhysicsEnvironment);
	Ragdoll_Enable(body, collide, entity->GetModelIndex(), false);
	ReadRagdollAnimatedFriction(g_PhysicsEnvironment, body, entity->GetModelIndex());
	// The radius is not among the saved fields, so it is worked out again from the model.
	ragdoll.ComputeRadius(entity);
	return true;
}

// The caller owns the returned ragdoll; null means the model gave no elements. bonesBefore and
// bonesNow go into the build, while bonesPlace sets where the elements finally stand.
CRagdoll* NewRagdollFromBones(C_BaseEntity* entity, const StudioHdr* modelHeader, const Vector& forceVector,
							  int forceBone, const Matrix3x4* bonesBefore, const Matrix3x4* bonesNow,
							  const Matrix3x4* bonesPlace, float poseInterval)
{
	auto* ragdoll = new CRagdoll;
	ragdoll->Build(entity, modelHeader, forceVector, forceBone, bonesBefore, bonesNow, poseInterval);
	if (ragdoll->GetElementCount() > 0)
	{
		// Placing comes after the build, as it needs the objects and bone indices that the build
		// fills in.
		ragdoll->PlaceElements(bonesPlace);
		return ragdoll;
	}
	Msg("Bad ragdoll for %s\n", HeaderName(modelHeader));
	// Deleting also releases what the failed build left behind, through the destructor.
	delete ragdoll;
	return nullptr;
}

void RecordNewRagdoll(const C_BaseEntity* entity) { g_NewRagdolls.Record(entity); }

// True just for the tick in which the entity was recorded, so ask within that same tick.
bool IsRagdollNewThisTick(const C_BaseEntity* entity) { return g_NewRagdolls.Holds(entity); }
