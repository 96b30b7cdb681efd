// Ragdoll props: building the pieces from the model at a pose, following them
// each tick, posing the bones from them, fading out and going away.
#include "server/physics/ragdoll_prop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/quenlib/qstrings.h"
#include "brodel1/math/collision.h"
#include "server/ai_behaviors/speech/ai_criteria.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/sendprop.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "server/entry/server_clock.h"
#include "server/physics/ragdoll_boogie.h"
#include "server/player/player.h"
#include <strings.h>
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_impact.h"
#include "server/physics/physics_solids.h"
#include "shared/physics/props_data.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/physics/ragdoll_shared.h"
#include "shared/animation/bone_setup.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Bits tested one at a time against m_spawnflags. A character's ragdoll can gain the LRU bit after
// it is built, through AddSpawnFlags, so that bit may change during the entity's life.
enum
{
	SF_RAGDOLLPROP_DEBRIS = 0x4,
	SF_RAGDOLLPROP_MOTIONDISABLED = 0x40,
	SF_RAGDOLLPROP_USE_LRU_RETIREMENT = 0x1000,
	SF_RAGDOLLPROP_ALLOW_DISSOLVE = 0x2000,
};
constexpr int kRagdollPropColGroupDebris = 1;
// A temporary group. BuildRagdoll and OnPhysGunDrop start a five second timer for it, and
// VPhysicsUpdate ends it sooner if the pieces come to rest first. Either way SetDebrisThink moves
// the body to group 1.
constexpr int kColGroupInteractiveDebris = 3;
constexpr int kRagdollPropBoneUsedByAnything = 0x7FF00;
constexpr int kActDieRagdoll = 24;
// Set by Spawn when the allow-dissolve spawn flag is absent, and copied from the character by
// CreateServerRagdoll.
constexpr int kNoDissolveFlag = 0x08000000;

// The first-impact line stops at solids, moveables, monsters, debris and hit boxes.
constexpr unsigned int kFirstImpactMask = 0x46004003;
constexpr int kRedBlood = 247;
constexpr int kAlienBlood = 195;
} // namespace

// Piece 0 is the entity's own physics object, saved with the entity; the others each under their own name,
// so the physics records find their fields again.
#define RAGDOLL_PIECE_FIELDS(i)                                                                                        \
	DATA_FIELD(m_ragdoll.list[i].originParentSpace, FIELD_VECTOR)                                                      \
	DATA_CUSTOM_FIELD(m_ragdoll.list[i].pObject, GetPhysObjSaveRestoreOps(PIID_IPHYSICSOBJECT))                        \
	DATA_CUSTOM_FIELD(m_ragdoll.list[i].pConstraint, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT))                \
	DATA_FIELD(m_ragdoll.list[i].parentIndex, FIELD_INTEGER)

// Piece 0 has no rows of its own here: OnSave makes it the entity's own object, and OnRestore puts
// the pointer back with parent -1 and a zero offset. The other pieces need one row per index
// because their object and joint pointers go through custom save operations, which a plain array
// row does not give.
DATA_BEGIN(CRagdollProp)
DATA_KEYFIELD(m_anglesOverrideString, FIELD_STRING, "angleOverride")
DATA_FIELD(m_hUnragdoll, FIELD_EHANDLE)
DATA_FIELD(m_hDamageEntity, FIELD_EHANDLE)
DATA_FIELD(m_flBlendWeight, FIELD_FLOAT)
DATA_FIELD(m_nOverlaySequence, FIELD_INTEGER)
DATA_INPUT(m_fadeMinDist, FIELD_FLOAT, "fademindist")
DATA_INPUT(m_fadeMaxDist, FIELD_FLOAT, "fademaxdist")
DATA_FIELD(m_flFadeScale, FIELD_FLOAT)
DATA_KEYFIELD(m_flDefaultFadeScale, FIELD_FLOAT, "fadescale")
DATA_FIELD(m_hKiller, FIELD_EHANDLE)
DATA_FIELD(m_strSourceClassName, FIELD_STRING)
DATA_FIELD(m_allAsleep, FIELD_BOOLEAN)
DATA_FIELD(m_flFadeOutStartTime, FIELD_TIME)
DATA_FIELD(m_flFadeTime, FIELD_FLOAT)
DATA_FIELD(m_ragdoll.listCount, FIELD_INTEGER)
DATA_CUSTOM_FIELD(m_ragdoll.pGroup, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINTGROUP))
DATA_ARRAY(m_ragdoll.boneIndex, FIELD_INTEGER, RAGDOLL_ELEMENT_LIMIT)
RAGDOLL_PIECE_FIELDS(1)
RAGDOLL_PIECE_FIELDS(2)
RAGDOLL_PIECE_FIELDS(3)
RAGDOLL_PIECE_FIELDS(4)
RAGDOLL_PIECE_FIELDS(5)
RAGDOLL_PIECE_FIELDS(6)
RAGDOLL_PIECE_FIELDS(7)
RAGDOLL_PIECE_FIELDS(8)
RAGDOLL_PIECE_FIELDS(9)
RAGDOLL_PIECE_FIELDS(10)
RAGDOLL_PIECE_FIELDS(11)
RAGDOLL_PIECE_FIELDS(12)
RAGDOLL_PIECE_FIELDS(13)
RAGDOLL_PIECE_FIELDS(14)
RAGDOLL_PIECE_FIELDS(15)
RAGDOLL_PIECE_FIELDS(16)
RAGDOLL_PIECE_FIELDS(17)
RAGDOLL_PIECE_FIELDS(18)
RAGDOLL_PIECE_FIELDS(19)
RAGDOLL_PIECE_FIELDS(20)
RAGDOLL_PIECE_FIELDS(21)
RAGDOLL_PIECE_FIELDS(22)
RAGDOLL_PIECE_FIELDS(23)
DATA_ARRAY(m_ragPos, FIELD_POSITION_VECTOR, RAGDOLL_ELEMENT_LIMIT)
DATA_ARRAY(m_ragAngles, FIELD_VECTOR, RAGDOLL_ELEMENT_LIMIT)
DATA_FIELD(m_lastUpdateTickCount, FIELD_INTEGER)
DATA_FIELD(m_bFirstCollisionAfterLaunch, FIELD_BOOLEAN)
DATA_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE)
DATA_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME)
DATA_FIELD(m_bHasBeenPhysgunned, FIELD_BOOLEAN)
DATA_ARRAY(m_ragdollMins, FIELD_VECTOR, RAGDOLL_ELEMENT_LIMIT)
DATA_ARRAY(m_ragdollMaxs, FIELD_VECTOR, RAGDOLL_ELEMENT_LIMIT)
DATA_THINKFUNC(FadeOutThink)
DATA_THINKFUNC(ClearFlagsThink)
DATA_THINKFUNC(SetDebrisThink)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseAnimating);

// Clients get the pose as one position and one set of angles per piece. An angle takes 13 bits, so
// its step is 360 / 8192, about 0.044 degrees. VPhysicsUpdate writes both arrays directly and then
// has to call NetworkStateChanged for them to be sent.
QV_SERVER_CLASS_IMPL(CRagdollProp, DT_Ragdoll)
SEND_TABLE_BEGIN(CRagdollProp, DT_Ragdoll)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
	SendPropQAngles(SEND_MEMBER_ARRAY(m_ragAngles), 13, 0),
	SendPropArray(RAGDOLL_ELEMENT_LIMIT, static_cast<int>(sizeof(QAngle)), "m_ragAngles"),
	SendPropVector(SEND_MEMBER_ARRAY(m_ragPos), -1, PROPF_COORD),
	SendPropArray(RAGDOLL_ELEMENT_LIMIT, static_cast<int>(sizeof(Vector)), "m_ragPos"),
	SendPropEHandle(SEND_MEMBER(m_hUnragdoll)),
	SendPropFloat(SEND_MEMBER(m_flBlendWeight), 8, PROPF_ROUNDDOWN, 0.0f, 1.0f),
	SendPropInt(SEND_MEMBER(m_nOverlaySequence), 11), SendPropFloat(SEND_MEMBER(m_fadeMinDist), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_fadeMaxDist), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flFadeScale), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(prop_ragdoll, CRagdollProp);

namespace
{
// Model header flag: the model is never faded by distance.
constexpr int kStudioNoForcedFade = 0x800;
} // namespace

// Covers an entity destroyed without passing through UpdateOnRemove. ReleasePieces does nothing
// when there are no pieces and no group.
CRagdollProp::~CRagdollProp() { ReleasePieces(); }

void CRagdollProp::Precache()
{
	if (m_ModelName != STRING_NONE)
		PrecacheModel(STRING(m_ModelName));
	BaseClass::Precache();
}

// The order matters: the model name must be precached before SetModel, the model set before its
// header and bones are read, and the bones taken before the pieces are built from them. No pieces
// exist yet, so SetupBones falls through to the base class and gives the animated pose at the
// map's placement.
void CRagdollProp::Spawn()
{
	Precache();
	SetModel(STRING(m_ModelName));
	// A model marked "no forced fade" keeps its body at any distance.
	const StudioHdr* header = GetStudioHeader();
	if (header && (studio::ReadInt(header, studio::kHdrFlags) & kStudioNoForcedFade))
		TurnOffDistanceFade();
	else
		NetworkSet(m_flFadeScale, m_flDefaultFadeScale);
	Matrix3x4 bones[STUDIO_MAX_BONES];
	SetupBones(bones, kRagdollPropBoneUsedByAnything);
	// The bones already hold the map's angles in world space, so the entity's own can go to zero.
	// Clearing them before SetupBones would lose the placed orientation.
	SetAbsAngles(vec3_angle);
	// The same array serves as previous and current pose and the force is zero, so the pieces are
	// given no starting motion.
	BuildRagdoll(vec3_origin, 0, vec3_origin, bones, bones, 0.0f,
				 (m_spawnflags & SF_RAGDOLLPROP_DEBRIS) ? kRagdollPropColGroupDebris : 0, true);
	// No tick has this number, so the first VPhysicsUpdate is not taken for a repeat within the
	// same tick.
	m_lastUpdateTickCount = -1;
	NetworkSet(m_flBlendWeight, 0.0f);
	NetworkSet(m_nOverlaySequence, -1);
	if (!(m_spawnflags & SF_RAGDOLLPROP_ALLOW_DISSOLVE))
		AddEFlags(kNoDissolveFlag);
}

// Turns a bone pose into physics pieces and makes the entity follow them. Bones are in world
// space. prevBones and currentBones are boneDt seconds apart, and the difference between them
// carries the starting motion. The model must be set already, since the collision data and the
// header are looked up from it.
void CRagdollProp::BuildRagdoll(const Vector& forceVector, int forceBone, const Vector& forcePosition,
								const Matrix3x4* prevBones, const Matrix3x4* currentBones, float boneDt,
								int collisionGroup, bool activate)
{
	SetCollisionGroup(collisionGroup);
	if (collisionGroup == kColGroupInteractiveDebris)
		SetThink(&CRagdollProp::SetDebrisThink, Now() + 5.0f, "DebrisContext");
	SetMoveType(MOVETYPE_VPHYSICS);
	SetSolid(SHAPE_VPHYSICS);
	// Traces against the entity are handed to TestCollision, which checks the separate pieces
	// instead of one box round the whole body.
	AddSolidFlags(SOLIDF_CUSTOMRAYTEST | SOLIDF_CUSTOMBOXTEST);
	SetTakeDamage(1);

	ragdollbuildparams_t params;
	params.pGameData = static_cast<CBaseEntity*>(this);
	params.modelIndex = GetModelIndex();
	params.pCollide = modelinfo ? modelinfo->GetVCollide(params.modelIndex) : nullptr;
	params.pStudioHdr = GetStudioHeader();
	params.forceVector = forceVector;
	params.forceBoneIndex = forceBone;
	params.forcePosition = forcePosition;
	params.pPrevBones = prevBones;
	params.pCurrentBones = currentBones;
	params.boneDt = boneDt;
	params.jointFrictionScale = 1.0f;
	// Drops the pieces of an earlier build first. Ragdoll_Build writes into the same m_ragdoll, so
	// old objects would otherwise lose their last pointer.
	ReleasePieces();
	Ragdoll_Build(m_ragdoll, params, physenv);
	// The pose override moves pieces by setting their matrices, so it comes before they are
	// enabled and before their positions are recorded below.
	ApplyAnglesOverride();
	if (activate)
		Ragdoll_Enable(m_ragdoll, params.pCollide, params.modelIndex, true);

	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		IPhysicsObject* object = m_ragdoll.list[i].pObject;
		object->GetPosition(&m_ragPos[i], &m_ragAngles[i]);
		// Ties the object to its model for the save records. ReleasePieces undoes this with
		// ForgetModel.
		g_pPhysSaveRestoreManager->AssociateModel(object, params.modelIndex);
		if (physcollision)
			physcollision->CollideGetAABB(&m_ragdollMins[i], &m_ragdollMaxs[i], object->GetCollide(), vec3_origin,
										  vec3_angle);
	}
	if (m_ragdoll.listCount > 0)
	{
		// The entity sits where piece 0 is and borrows that piece as its own physics object. The
		// list and the entity then point to the same object, which ReleasePieces, OnSave and
		// OnRestore have to allow for.
		SetAbsOrigin(m_ragPos[0]);
		VPhysicsSetObject(m_ragdoll.list[0].pObject);
		// Hitbox bounds serve until the first VPhysicsUpdate, which replaces them with a box
		// measured from the pieces.
		CollisionProp()->SetSurroundingBoundsType(SURROUND_HITBOXES);
		RemoveSolidFlags(SOLIDF_FORCE_WORLD_ALIGNED);
	}
}

// Reads a saved pose as pairs of piece index and angles, all separated by commas. "0,0 90 0,1,10 0
// 0" turns piece 0 to (0, 90, 0) and piece 1 to (10, 0, 0). WritePoseText produces the same
// format. Pieces left out of the text keep the pose they were built with.
void CRagdollProp::ApplyAnglesOverride()
{
	const char* text = m_anglesOverrideString != STRING_NONE ? STRING(m_anglesOverrideString) : "";
	if (!*text || m_ragdoll.listCount == 0)
		return;
	const StudioHdr* header = GetStudioHeader();
	Matrix3x4 bones[STUDIO_MAX_BONES];
	const int boneCount = header ? StudioHeader_BoneCount(header) : 0;
	// Starts from the pose as built, so a child named in the text still finds a valid matrix for a
	// parent that is not. Pairs are applied in text order, so a parent should come before its
	// children: a child listed first is placed from the parent's old pose.
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		if (m_ragdoll.boneIndex[i] >= 0 && m_ragdoll.boneIndex[i] < boneCount)
			m_ragdoll.list[i].pObject->GetPositionMatrix(&bones[m_ragdoll.boneIndex[i]]);
	}
	std::string rest = text;
	while (!rest.empty())
	{
		size_t comma = rest.find(',');
		std::string indexText = rest.substr(0, comma);
		// Without a further comma the remainder becomes empty and the loop ends after this pair. A
		// last index with no angles therefore gets zero angles.
		rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
		comma = rest.find(',');
		std::string anglesText = rest.substr(0, comma);
		rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
		// A token is read to its first 256 characters.
		indexText = indexText.substr(0, 256);
		anglesText = anglesText.substr(0, 256);
		const int piece = atoi(indexText.c_str());
		// Pieces the model no longer has (negative ones too) are refused, never written.
		if (piece < 0 || piece >= m_ragdoll.listCount)
		{
			const Vector& origin = GetAbsOrigin();
			Warning("Bad ragdoll pose in entity %s, model (%s) at (%f, %f, %f), model changed?\n", GetDebugName(),
					STRING(m_ModelName), origin.x, origin.y, origin.z);
			continue;
		}
		// Angles the text does not give are 0.
		QAngle angles(0, 0, 0);
		sscanf(anglesText.c_str(), "%f %f %f", &angles.x, &angles.y, &angles.z);
		// Map text that is no number ("nan", "inf") gives 0 as well.
		for (float* component : {&angles.x, &angles.y, &angles.z})
			if (!std::isfinite(*component))
				*component = 0.0f;
		const int bone = m_ragdoll.boneIndex[piece];
		Matrix3x4& matrix = bones[bone];
		AnglesToMatrix(angles, matrix);
		const int parent = m_ragdoll.list[piece].parentIndex;
		// A root piece goes to the entity's origin. A child goes to its joint offset carried
		// through the parent's matrix, which may have just been turned, so the joint stays closed
		// whatever angles the text gives.
		Vector position = GetAbsOrigin();
		if (parent >= 0)
			MatrixTransformPoint(m_ragdoll.list[piece].originParentSpace, bones[m_ragdoll.boneIndex[parent]],
								 position);
		MatrixSetColumn(position, 3, matrix);
		m_ragdoll.list[piece].pObject->SetPositionMatrix(matrix, true);
	}
}

// The argument is ignored: whichever piece reports first in a tick, the whole ragdoll is read once
// and later calls in that tick return at once. Refreshes the networked pose, the sleep state, the
// entity's origin and its bounds.
void CRagdollProp::VPhysicsUpdate(IPhysicsObject*)
{
	if (m_lastUpdateTickCount == CurrentTick())
		return;
	m_lastUpdateTickCount = CurrentTick();
	++m_updates;
	// Repairs joints that have come apart before the pose is read, so the corrected positions are
	// the ones recorded and sent this tick.
	if (m_ragdoll.pGroup && m_ragdoll.pGroup->IsInErrorState())
		Ragdoll_FixSeparatedPieces(m_ragdoll, this);

	const StudioHdr* header = GetStudioHeader();
	Matrix3x4 bones[STUDIO_MAX_BONES];
	const int boneCount = header ? StudioHeader_BoneCount(header) : 0;
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		const int bone = m_ragdoll.boneIndex[i];
		if (bone < 0 || bone >= boneCount)
			continue;
		const int parent = m_ragdoll.list[i].parentIndex;
		// A parent later in the list has not been posed yet this pass.
		if (parent > i)
			Ragdoll_PieceBoneMatrix(m_ragdoll, bones, parent);
		// When no matrix comes back, the piece keeps the position and angles of the last
		// successful update.
		if (Ragdoll_PieceBoneMatrix(m_ragdoll, bones, i))
		{
			MatrixGetColumn(bones[bone], 3, m_ragPos[i]);
			MatrixToAngles(bones[bone], m_ragAngles[i]);
		}
	}
	m_allAsleep = Ragdoll_AllAsleep(m_ragdoll);
	// A body at rest stops being reported as its former class, see AppendResponseCriteria. If it
	// is still in the temporary group it becomes debris at once, and the pending timer is
	// cancelled so the change is not made twice.
	if (m_allAsleep)
	{
		m_strSourceClassName = STRING_NONE;
		if (GetCollisionGroup() == kColGroupInteractiveDebris)
		{
			SetDebrisThink();
			SetThink(nullptr, 0.0f, "DebrisContext");
		}
	}
	if (m_ragdoll.listCount == 0)
		return;
	// Starting from piece 0's position instead of zero keeps the world origin out of the box.
	// Example on x: piece 0 at 5 with a box of -2 to 2 covers 3 to 7, and another at 10 covers 8
	// to 12. The world box is 3 to 12, stored relative to piece 0 as -2 to 7.
	Vector mins = m_ragPos[0], maxs = m_ragPos[0];
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		Matrix3x4 placement;
		m_ragdoll.list[i].pObject->GetPositionMatrix(&placement);
		Vector boxMins, boxMaxs;
		TransformBoundingBox(placement, m_ragdollMins[i], m_ragdollMaxs[i], boxMins, boxMaxs);
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = std::min(mins[axis], boxMins[axis]);
			maxs[axis] = std::max(maxs[axis], boxMaxs[axis]);
		}
	}
	NetworkStateChanged();
	SetAbsOrigin(m_ragPos[0]);
	// The bounds below are measured along the world axes, so the entity keeps zero angles and is
	// flagged as world aligned. With other angles the box would be turned away from the pieces.
	// The pieces carry the body's real orientation.
	SetAbsAngles(vec3_angle);
	AddSolidFlags(SOLIDF_FORCE_WORLD_ALIGNED);
	const Vector relMins = mins - m_ragPos[0], relMaxs = maxs - m_ragPos[0];
	CollisionProp()->SetSurroundingBoundsType(SURROUND_OBB_NO_PHYSICS);
	SetCollisionBounds(relMins, relMaxs);
	// Runs last, so triggers are tested with the new origin and bounds.
	TouchTriggersAfterMove();
}

// Moves the body as one rigid shape and keeps its pose. The delta is the new entity placement
// times the inverse of the old one. Example: an entity at (10, 0, 0) with zero angles goes to (20,
// 0, 0) with yaw 90, so a piece at (13, 0, 0), three units ahead, lands at (20, 3, 0). A null
// position or null angles keeps the current value.
void CRagdollProp::Teleport(const Vector* newPosition, const QAngle* newAngles, const Vector* newVelocity)
{
	const Vector origin = newPosition ? *newPosition : GetAbsOrigin();
	const QAngle angles = newAngles ? *newAngles : GetAbsAngles();
	Matrix3x4 after, inverse, delta;
	AnglesToMatrixWithPosition(angles, origin, after);
	MatrixInvertRigid(EntityToWorldTransform(), inverse);
	ConcatTransforms(after, inverse, delta);
	// Both the delta and the piece matrices must be taken before the base call, which changes the
	// entity's transform and moves its own object.
	Matrix3x4 pieces[RAGDOLL_ELEMENT_LIMIT];
	for (int i = 0; i < m_ragdoll.listCount; ++i)
		m_ragdoll.list[i].pObject->GetPositionMatrix(&pieces[i]);
	BaseClass::Teleport(newPosition, newAngles, newVelocity);
	// The entity's move placed only its own object, piece 0, and that at the entity's angles.
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		Matrix3x4 moved;
		ConcatTransforms(delta, pieces[i], moved);
		m_ragdoll.list[i].pObject->SetPositionMatrix(moved, true);
		if (newVelocity)
			m_ragdoll.list[i].pObject->SetVelocity(newVelocity, nullptr);
	}
}

int CRagdollProp::VPhysicsGetObjectList(IPhysicsObject** list, int listMax)
{
	for (int i = 0; i < m_ragdoll.listCount && i < listMax; ++i)
		list[i] = m_ragdoll.list[i].pObject;
	return m_ragdoll.listCount;
}

// Poses the bones from the physics pieces, with boneMask ignored once pieces exist. Before that,
// or without a model header, the base class supplies the animated pose, which is what the build is
// made from.
void CRagdollProp::SetupBones(Matrix3x4* boneToWorld, int boneMask)
{
	const StudioHdr* header = GetStudioHeader();
	if (m_ragdoll.listCount == 0 || !header)
	{
		BaseClass::SetupBones(boneToWorld, boneMask);
		return;
	}
	const int boneCount = StudioHeader_BoneCount(header);
	bool posed[STUDIO_MAX_BONES] = {};
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		const int bone = m_ragdoll.boneIndex[i];
		if (bone >= 0 && bone < boneCount && Ragdoll_PieceBoneMatrix(m_ragdoll, boneToWorld, i))
			posed[bone] = true;
	}
	// Bones without a piece take their parent's whole matrix, so they collapse onto it. Going up
	// by index means a lower-numbered parent is already filled in: if bone 3 has a piece and 4 and
	// 5 hang below it in a chain, both end up with bone 3's matrix.
	for (int bone = 0; bone < boneCount; ++bone)
	{
		if (posed[bone])
			continue;
		const int parent = StudioBone_Parent(StudioHeader_Bone(header, bone));
		if (parent >= 0 && parent < bone)
			boneToWorld[bone] = boneToWorld[parent];
		else
			AnglesToMatrixWithPosition(GetAbsAngles(), GetAbsOrigin(), boneToWorld[bone]);
	}
}

// Traces the ray against the pieces one by one and keeps the nearest hit. The contents mask is not
// looked at. On a miss it returns false and leaves the caller's trace untouched.
bool CRagdollProp::TestCollision(const Ray& ray, unsigned int, TraceResult& trace)
{
	if (!physcollision)
		return false;
	TraceResult best;
	best.fraction = 1.0f;
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		IPhysicsObject* object = m_ragdoll.list[i].pObject;
		if (!object)
		{
			DevWarning("Bogus object in Ragdoll Prop's ragdoll list!\n");
			continue;
		}
		Vector position;
		QAngle angles;
		object->GetPosition(&position, &angles);
		TraceResult hit;
		physcollision->TraceBox(ray, object->GetCollide(), position, angles, &hit);
		// Strictly nearer, so on a tie the earlier piece wins: fractions 0.7, 0.4, 0.4 give piece
		// 1.
		if (hit.fraction < best.fraction)
		{
			best = hit;
			// Holds the index in the ragdoll list, not the model's bone number. TraceAttack uses
			// it to find the struck piece.
			best.physicsbone = static_cast<int16_t>(i);
			best.surface.surfaceProps = static_cast<int16_t>(object->GetMaterialIndex());
		}
	}
	if (best.fraction >= 1.0f)
		return false;
	trace = best;
	return true;
}

void CRagdollProp::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// Makes the struck piece the entity's physics object before the base class handles the attack,
	// so what it does through that object concerns the piece that was hit. The swap is not undone
	// here; OnSave puts piece 0 back before saving.
	if (trace && trace->physicsbone >= 0 && trace->physicsbone < m_ragdoll.listCount)
		VPhysicsSwapObject(m_ragdoll.list[trace->physicsbone].pObject);
	BaseClass::TraceAttack(info, direction, trace);
}

// While a damage target is set, damage goes to it with one extra type bit, and the ragdoll itself
// takes none. If the target is gone the handle gives null and the ragdoll takes its own damage
// again.
int CRagdollProp::OnTakeDamage(const CTakeDamageInfo& info)
{
	if (CBaseEntity* target = m_hDamageEntity.Get())
	{
		CTakeDamageInfo forwarded = info;
		forwarded.SetDamageType(info.GetDamageType() | 0x400000);
		return target->OnTakeDamage(forwarded);
	}
	return BaseClass::OnTakeDamage(info);
}

void CRagdollProp::SetDamageTarget(CBaseEntity* target)
{
	m_hDamageEntity = target;
	// Copies the target's setting at this moment; later changes on the target are not followed.
	// Null restores the value 1 that BuildRagdoll sets.
	SetTakeDamage(target ? target->GetTakeDamage() : 1);
}

// Looks up a key in the model's "physgun_interactions" section and compares its value without
// regard to case. A null entity, a model without text or text that fails to parse gives false. The
// text is parsed anew on each call, so this is costly for something run every tick.
bool ModelPhysgunInteractionIs(CBaseEntity* entity, const char* key, const char* value)
{
	const model_t* model = entity && modelinfo ? modelinfo->GetModel(entity->GetModelIndex()) : nullptr;
	const char* text = model ? modelinfo->GetModelKeyValueText(model) : nullptr;
	if (!text || !text[0])
		return false;
	KeyValues* tree = new KeyValues("");
	bool found = false;
	if (tree->LoadFromBuffer(STRING(entity->GetModelName()), text))
	{
		// Top-level sections of the text are siblings of the first one, so they are walked with
		// GetNextKey and not as children.
		for (KeyValues* section = tree; section && !found; section = section->GetNextKey())
		{
			if (!strcasecmp(section->GetNameString(), "physgun_interactions"))
				found = !strcasecmp(section->GetString(key, ""), value);
		}
	}
	tree->deleteThis();
	return found;
}

void CRagdollProp::OnPhysGunPickup(CBasePlayer* player, int reason)
{
	// The player and the time are kept for HasPhysicsAttacker and for the collision rule that
	// spares whoever is handling the body.
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
	if (m_bHasBeenPhysgunned)
		m_strSourceClassName = STRING_NONE; // a second pickup: no longer anyone's body
	m_bHasBeenPhysgunned = true;
	if (ModelPhysgunInteractionIs(this, "onpickup", "boogie"))
	{
		if (reason == 1)
			CRagdollBoogie::StartOn(this, 150.0f, Now(), 3.0f, SF_RAGDOLL_BOOGIE_ELECTRICAL);
		else
			CRagdollBoogie::StartOn(this, 150.0f, Now(), 2.0f, 0);
	}
	if (m_spawnflags & SF_RAGDOLLPROP_USE_LRU_RETIREMENT)
		s_RagdollLRU.MarkRecent(this);
	if (m_spawnflags & SF_RAGDOLLPROP_MOTIONDISABLED)
	{
		for (int i = 0; i < m_ragdoll.listCount; ++i)
		{
			m_ragdoll.list[i].pObject->Wake();
			m_ragdoll.list[i].pObject->EnableMotion(true);
		}
	}
}

// A drop counts as handling too, so the attacker and time are renewed. Everything after the reason
// test applies to a launch and marks the body for its first impact.
void CRagdollProp::OnPhysGunDrop(CBasePlayer* player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
	if (ModelPhysgunInteractionIs(this, "onpickup", "boogie"))
		CRagdollBoogie::StartOn(this, 150.0f, Now(), 3.0f, SF_RAGDOLL_BOOGIE_ELECTRICAL);
	if (m_spawnflags & SF_RAGDOLLPROP_USE_LRU_RETIREMENT)
		s_RagdollLRU.MarkRecent(this);
	if (GetCollisionGroup() == kColGroupInteractiveDebris)
		SetThink(&CRagdollProp::SetDebrisThink, Now() + 5.0f, "DebrisContext");
	if (reason != 3) // launched
		return;
	if (ModelPhysgunInteractionIs(this, "onlaunch", "spin_zaxis"))
	{
		Vector positions[RAGDOLL_ELEMENT_LIMIT];
		Vector mean;
		for (int i = 0; i < m_ragdoll.listCount; ++i)
		{
			m_ragdoll.list[i].pObject->GetPosition(&positions[i], nullptr);
			mean += positions[i];
		}
		if (m_ragdoll.listCount > 0)
			mean *= 1.0f / static_cast<float>(m_ragdoll.listCount);
		for (int i = 0; i < m_ragdoll.listCount; ++i)
		{
			// Crossing the up axis with the offset from the mean gives a speed sideways to that
			// offset, so the pieces circle the vertical line through the middle. A piece 10 units
			// along x gets (0, 1000, 0). Height differences drop out, and pieces further out move
			// faster.
			const Vector spin = CrossProduct(Vector(0, 0, 1), positions[i] - mean) * 100.0f;
			m_ragdoll.list[i].pObject->SetVelocity(&spin, nullptr);
		}
	}
	// ClearFlagsThink takes back this mark and the flag below after the first collision that
	// counts.
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->SetGameFlags(physics->GetGameFlags() | PHYSF_WAS_THROWN);
	m_bFirstCollisionAfterLaunch = true;
}

Vector CRagdollProp::LaunchAngularImpulse()
{
	// OnPhysGunDrop gives these models their spin through piece velocities, so no extra angular
	// impulse is added.
	if (ModelPhysgunInteractionIs(this, "onlaunch", "spin_zaxis"))
		return vec3_origin;
	return CDefaultPlayerPickupVPhysics::LaunchAngularImpulse();
}

void CRagdollProp::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	BaseClass::VPhysicsCollision(index, event);
	CBaseEntity* other = event->pEntities[1 - index];
	// Pieces of the same body striking one another cause no damage and do not use up the first
	// impact.
	if (other == this)
		return;
	CBaseEntity* attacker = m_hPhysicsAttacker.Get();
	IPhysicsObject* own = VPhysicsGetObject();
	// The player who holds the body, or handled it within the last half second, is not hurt by it.
	// Returning here also leaves the launch flag set for the next thing it hits.
	if (attacker && other == attacker &&
		((own && (own->GetGameFlags() & PHYSF_PLAYER_HELD)) || Now() - m_flLastPhysicsInfluenceTime <= 0.5f))
		return;
	const bool launched = m_bFirstCollisionAfterLaunch;
	if (launched)
	{
		Vector position, velocity;
		event->pObjects[index]->GetPosition(&position, nullptr);
		velocity = event->preVelocity[index];
		if (ModelPhysgunInteractionIs(this, "onfirstimpact", "break"))
		{
			// Damage equal to the current health, so the hit is sized to use up what is left.
			CTakeDamageInfo info(this, this, static_cast<float>(GetHealth()), 0);
			info.SetDamageForce(velocity);
			info.SetDamagePosition(position);
			PhysCallbackDamage(this, info);
		}
		else
			SplatOnFirstImpact(position, velocity);
	}
	if (GetTakeDamage() != 0)
	{
		int damageType = 0;
		float damage = PhysImpactDamageByName(index, event, 1.0f, true, damageType, nullptr);
		if (damage > 0.0f)
		{
			IPhysicsObject* self = event->pObjects[index];
			IPhysicsObject* hitter = event->pObjects[1 - index];
			// The force is momentum from before the hit. If the ragdoll was still, the other
			// object's momentum stands in: a mass of 50 moving at (200, 0, 0) gives (10000, 0, 0).
			Vector force = event->preVelocity[index] * (self ? self->GetMass() : 1.0f);
			if (force == vec3_origin && hitter)
				force = event->preVelocity[1 - index] * hitter->GetMass();
			Vector contact;
			event->pInternalData->GetContactPoint(contact);
			// With no entity on the other side, entity 0, the world, is named as the source.
			CBaseEntity* source = other ? other : CBaseEntity::FromEdictIndex(0);
			// The first impact after a launch hurts the body ten times as much: 4 becomes 40.
			if (launched)
				damage *= 10.0f;
			CTakeDamageInfo info(source, source, force, contact, damage, damageType);
			PhysCallbackDamage(this, info, *event, index);
		}
	}
	if (launched)
	{
		// The flags are cleared by a think due now and not inside the collision callback, so this
		// whole call works with the launch state it started with.
		SetThink(&CRagdollProp::ClearFlagsThink);
		SetNextThink(Now());
	}
}

void CRagdollProp::ClearFlagsThink()
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->SetGameFlags(physics->GetGameFlags() & ~PHYSF_WAS_THROWN);
	m_bFirstCollisionAfterLaunch = false;
	SetThink(nullptr);
	SetNextThink(-1.0f);
}

// Leaves a decal or blood where a launched body first hits, if the model asks for it. The velocity
// is the one from before the collision, so it still points at the surface: at (0, 0, -200) the
// line runs 300 units down from the piece. The ragdoll is passed as the entity to skip, so its own
// pieces do not stop the line.
void CRagdollProp::SplatOnFirstImpact(const Vector& position, const Vector& velocity)
{
	const bool paint = ModelPhysgunInteractionIs(this, "onfirstimpact", "paintsplat");
	const bool alienBlood = ModelPhysgunInteractionIs(this, "onfirstimpact", "alienbloodsplat");
	const bool blood = alienBlood || ModelPhysgunInteractionIs(this, "onfirstimpact", "bloodsplat");
	if (!paint && !blood)
		return;
	TraceResult trace;
	UTIL_TraceLine(position, position + velocity * 1.5f, kFirstImpactMask, this, 0, &trace);
	if (paint)
	{
		static const char* const kSplats[] = {"PaintSplatBlue", "PaintSplatGreen", "PaintSplatPink"};
		UTIL_DecalTrace(&trace, kSplats[EngineRandomInt(1, 3) - 1]);
	}
	if (blood)
		UTIL_BloodImpact(trace.endpos, trace.plane.normal, alienBlood ? kAlienBlood : kRedBlood, 1);
}

// Names the last player to handle the body if that was within the interval, otherwise null. The
// cast relies on the handle being set from player pointers in OnPhysGunPickup and OnPhysGunDrop;
// keep it that way. Null also comes back when that player no longer exists.
CBasePlayer* CRagdollProp::HasPhysicsAttacker(float interval)
{
	if (Now() - m_flLastPhysicsInfluenceTime <= interval)
		return static_cast<CBasePlayer*>(m_hPhysicsAttacker.Get());
	return nullptr;
}

int CRagdollProp::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (m_debugOverlays & 0x1)
	{
		float mass = 0.0f;
		for (int i = 0; i < m_ragdoll.listCount; ++i)
			mass += m_ragdoll.list[i].pObject->GetMass();
		char text[128];
		snprintf(text, sizeof(text), "Mass: %.2f kg / %.2f lb (%s)", mass, mass * 2.2f, MassName(mass));
		EntityText(line++, text, 0.0f);
	}
	return line;
}

void CRagdollProp::DrawDebugGeometryOverlays()
{
	if (m_debugOverlays & 0x4)
		DrawServerHitboxes();
	BaseClass::DrawDebugGeometryOverlays();
}

void CRagdollProp::SetOverlayActivity(int activity)
{
	const int sequence = SelectWeightedSequence(activity);
	if (sequence != m_nOverlaySequence)
	{
		// A failed lookup is stored as -1, the value Spawn uses for no overlay. Clients are told
		// only on a change.
		m_nOverlaySequence = sequence < 0 ? -1 : sequence;
		NetworkStateChanged();
	}
}

// Gives up the pieces, joints and group; used before a rebuild, on removal and on destruction. The
// model records are dropped first, while the object pointers are still valid.
void CRagdollProp::ReleasePieces()
{
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		if (m_ragdoll.list[i].pObject)
			g_pPhysSaveRestoreManager->ForgetModel(m_ragdoll.list[i].pObject);
	}
	if (m_ragdoll.listCount > 0 || m_ragdoll.pGroup)
	{
		// The entity's own object is one of the pieces, so it is let go before the pieces are
		// released. Otherwise the entity would be left pointing at a destroyed object.
		VPhysicsSwapObject(nullptr);
		Ragdoll_Release(m_ragdoll);
	}
}

// TraceAttack may have left another piece as the entity's object. Saving it like that would bring
// it back as piece 0.
void CRagdollProp::OnSave(IEntitySaveUtils* utils)
{
	// The entity's own object, saved with it, stands for piece 0.
	if (m_ragdoll.listCount > 0 && m_ragdoll.list[0].pObject)
		VPhysicsSwapObject(m_ragdoll.list[0].pObject);
	BaseClass::OnSave(utils);
}

void CRagdollProp::OnRestore()
{
	BaseClass::OnRestore();
	if (m_ragdoll.listCount <= 0)
		return;
	// The pieces, joints and group came back through the physics records with their motion.
	m_ragdoll.list[0].pObject = VPhysicsGetObject();
	// Piece 0 has no saved parent or offset, so the root values are set by hand.
	m_ragdoll.list[0].parentIndex = -1;
	m_ragdoll.list[0].originParentSpace = vec3_origin;
	const int modelIndex = GetModelIndex();
	// Which pieces may collide with one another is not part of the saved fields, so it is set up
	// again from the model's collision data.
	Ragdoll_SetupSelfCollisions(m_ragdoll, modelinfo ? modelinfo->GetVCollide(modelIndex) : nullptr, modelIndex);
	// The saved tick number could equal the current one and make the update return early.
	// Resetting it makes the update run now, so the origin and bounds fit the restored pieces.
	m_lastUpdateTickCount = -1;
	VPhysicsUpdate(VPhysicsGetObject());
}

void CRagdollProp::UpdateOnRemove()
{
	// The pieces go before the base class removes the entity, while its link to piece 0 can still
	// be cleared properly.
	ReleasePieces();
	BaseClass::UpdateOnRemove();
}

// Starts a fade after delay seconds, ending in removal. A fade time of -1 means half a second. A
// call while a fade is already scheduled is ignored, so repeated calls cannot push the end back.
void CRagdollProp::StartFade(float delay, float fadeTime)
{
	if (FadePending())
		return;
	m_flFadeTime = fadeTime == -1.0f ? 0.5f : fadeTime;
	m_flFadeOutStartTime = Now() + delay;
	NetworkSet(m_flFadeScale, 0.0f);
	// The extra 0.01 second puts the first think just past the start time, so rounding does not
	// make the elapsed time negative.
	SetThink(&CRagdollProp::FadeOutThink, Now() + delay + 0.01f, "RagdollFadeOutContext");
}

bool CRagdollProp::FadePending() const
{
	const float next = GetNextThink("RagdollFadeOutContext");
	// A context that is not scheduled gives no positive time, and a time already past does not
	// count as pending.
	return next > 0.0f && next >= Now();
}

void CRagdollProp::FadeOutThink()
{
	const float elapsed = Now() - m_flFadeOutStartTime;
	if (elapsed < 0.0f)
	{
		SetNextThink(Now() + 0.1f, "RagdollFadeOutContext");
		return;
	}
	// A fade time of zero also ends here, so the division below does not meet a zero.
	if (elapsed >= m_flFadeTime)
	{
		// The body's last damage reaches whoever takes it for the body before it goes.
		CBasePlayer* player = UTIL_GetLocalPlayer();
		TakeDamage(CTakeDamageInfo(player, player, 10000.0f, 0));
		UTIL_Remove(this);
		return;
	}
	NetworkSet(m_nRenderMode, 2);
	// Alpha falls in a straight line from 255: with a fade time of 0.5, at 0.25 seconds it is 0.5
	// * 255 = 127.5, cut to 127.
	NetworkSet(m_clrRender.a, static_cast<uint8_t>((1.0f - elapsed / m_flFadeTime) * 255.0f));
	SetNextThink(Now() + (g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f), "RagdollFadeOutContext");
}

void CRagdollProp::AppendResponseCriteria(AI_CriteriaSet& set)
{
	BaseClass::AppendResponseCriteria(set);
	// The name is empty once the body has been picked up a second time or has come to rest. Speech
	// rules then get neither criterion.
	if (m_strSourceClassName == STRING_NONE)
		return;
	set.AppendCriteria("classname", STRING(m_strSourceClassName));
	set.AppendCriteria("ragdoll", "1");
}

// Freezes the character's copied animation on the first frame of the ragdoll activity, with
// playback stopped. A model without that activity falls back to sequence 0.
void CRagdollProp::StartRagdollAnimation()
{
	NetworkSet(m_flAnimTime, Now());
	SetPlaybackRate(0.0f);
	SetCycle(0.0f);
	const int sequence = SelectWeightedSequence(kActDieRagdoll);
	ResetSequence(sequence < 0 ? 0 : sequence);
}

// Runs as the timer's think and is also called directly by VPhysicsUpdate. The physics objects
// must recheck their filter after the group changes, or existing contacts would go on under the
// old rules.
void CRagdollProp::SetDebrisThink()
{
	SetCollisionGroup(kRagdollPropColGroupDebris);
	for (int i = 0; i < m_ragdoll.listCount; ++i)
		m_ragdoll.list[i].pObject->RecheckCollisionFilter();
}

int CRagdollProp::WritePoseText(char* buffer, int size) const
{
	if (!buffer || size <= 0)
		return 0;
	buffer[0] = 0;
	int used = 0;
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		char entry[96];
		int length = snprintf(entry, sizeof(entry), "%s%d,%.2f %.2f %.2f", i ? "," : "", i, m_ragAngles[i].x,
							  m_ragAngles[i].y, m_ragAngles[i].z);
		// Stops at the first entry that does not fit whole, so the text ends on a complete pair.
		// Equality counts as too long because the closing zero needs a byte: 31 characters fit a
		// size of 32, not 31.
		if (length < 0 || used + length >= size)
			break;
		std::memcpy(buffer + used, entry, static_cast<size_t>(length) + 1);
		used += length;
	}
	return used;
}

namespace
{
constexpr int kDamageVehicle = 0x10;
constexpr int kMaxHitboxesPushed = 128;

// Pushes the pieces whose bones have a hitbox centred below the point of damage. The bones must be
// the character's pose at the hit, in world space. A bone with several low hitboxes is pushed once
// for each.
void PushPiecesBelow(CRagdollProp* ragdoll, CBaseAnimating* character, const CTakeDamageInfo& info,
					 const Matrix3x4* bones)
{
	const StudioHdr* header = character->GetStudioHeader();
	if (!header || StudioHeader_HitboxSetCount(header) == 0)
		return;
	const StudioHitboxSet* set = StudioHeader_HitboxSet(header, character->GetHitboxSet());
	const int count = std::min(StudioHitboxSet_Count(set), kMaxHitboxesPushed);
	// Kept between 1 and 10000, so a model with a zero mass cannot cause a division by zero.
	const float modelMass = std::max(1.0f, std::min(StudioHdr_Mass(header), 10000.0f));
	const ragdollbody_t& body = ragdoll->Ragdoll();
	const int boneCount = StudioHeader_BoneCount(header);
	for (int i = 0; i < count; ++i)
	{
		const StudioBBox* hitbox = StudioHitboxSet_Hitbox(set, i);
		const int bone = StudioHitbox_Bone(hitbox);
		if (bone < 0 || bone >= boneCount)
			continue;
		Vector centre;
		MatrixTransformPoint((StudioHitbox_Mins(hitbox) + StudioHitbox_Maxs(hitbox)) * 0.5f, bones[bone], centre);
		if (centre.z >= info.GetDamagePosition().z)
			continue;
		for (int piece = 0; piece < body.listCount; ++piece)
		{
			if (body.boneIndex[piece] != bone)
				continue;
			IPhysicsObject* object = body.list[piece].pObject;
			// The force is shared by mass, so pieces gain about the same speed: 6000 on a piece of
			// 5 in a model of 50 gives 600.
			object->ApplyForceCenter(info.GetDamageForce() * (object->GetMass() / modelMass));
		}
	}
}
} // namespace

// Replaces a character with a ragdoll in the same pose, moving at the same speed and pushed by the
// damage. Returns null without a character or if the entity cannot be made. The character is not
// removed here; that is left to the caller.
CRagdollProp* CreateServerRagdoll(CBaseAnimating* character, int forceBone, const CTakeDamageInfo& info,
								  int collisionGroup, bool useLRURetirement)
{
	if (!character)
		return nullptr;
	if (IPhysicsObject* object = character->VPhysicsGetObject())
	{
		Vector shadow;
		QAngle angles;
		// The character is moved to where its physics shadow is, before its origin and bones are
		// read, so the ragdoll starts from the position physics has for it.
		if (object->GetShadowPosition(&shadow, &angles))
			character->SetAbsOrigin(shadow);
	}
	auto* ragdoll = dynamic_cast<CRagdollProp*>(
		CBaseEntity::CreateNoSpawn("prop_ragdoll", character->GetAbsOrigin(), vec3_angle, nullptr));
	if (!ragdoll)
		return nullptr;
	ragdoll->CopyAnimationDataFrom(character);
	// Comes after the copy, which would otherwise overwrite the ragdoll sequence with the
	// character's.
	ragdoll->StartRagdollAnimation();
	if (character->GetEFlags() & kNoDissolveFlag)
		ragdoll->AddEFlags(kNoDissolveFlag);
	ragdoll->m_hKiller = info.GetInflictor();
	const char* className = character->GetClassname();
	ragdoll->m_strSourceClassName = className && *className ? AllocPooledString(className) : STRING_NONE;

	// Static, so these large arrays stay off the stack. They are shared between calls, so the
	// function must not be entered again while the build still reads them.
	static Matrix3x4 previous[STUDIO_MAX_BONES], current[STUDIO_MAX_BONES];
	character->SetupBones(previous, kRagdollPropBoneUsedByAnything);
	const StudioHdr* header = character->GetStudioHeader();
	const int boneCount = header ? StudioHeader_BoneCount(header) : 0;
	const Vector velocity = character->GetAbsVelocity();
	for (int bone = 0; bone < boneCount; ++bone)
	{
		current[bone] = previous[bone];
		if (velocity != vec3_origin)
		{
			Vector origin;
			MatrixGetColumn(current[bone], 3, origin);
			// The second pose is moved ahead by 0.1 second of the character's velocity and must
			// match the boneDt of 0.1 passed below: at (300, 0, 0) the bones shift 30 units, which
			// over 0.1 second is 300 again.
			MatrixSetColumn(origin + velocity * 0.1f, 3, current[bone]);
		}
	}
	if ((info.GetDamageType() & kDamageVehicle) && character->IsNPC())
	{
		// Run over: the push reaches the pieces whose hitboxes lie below where the vehicle struck.
		ragdoll->BuildRagdoll(vec3_origin, -1, vec3_origin, previous, current, 0.1f, collisionGroup, true);
		PushPiecesBelow(ragdoll, character, info, previous);
	}
	else
		ragdoll->BuildRagdoll(info.GetDamageForce(), forceBone, info.GetDamagePosition(), previous, current, 0.1f,
							  collisionGroup, true);
	if (character->GetFlags() & FL_DISSOLVING)
	{
		// The ragdoll dissolves in the character's place, with its effect.
		ragdoll->AddFlag(FL_DISSOLVING);
		ragdoll->SetEffectEntity(character->GetEffectEntity());
	}
	else if (useLRURetirement)
	{
		ragdoll->AddSpawnFlags(SF_RAGDOLLPROP_USE_LRU_RETIREMENT);
		s_RagdollLRU.MarkRecent(ragdoll);
	}
	// The character's box stands in until the first VPhysicsUpdate measures the pieces.
	ragdoll->SetCollisionBounds(character->CollisionProp()->OBBMins(), character->CollisionProp()->OBBMaxs());
	return ragdoll;
}

// Makes a ragdoll from a model alone, in the pose of its sequence 0. Returns null for a missing or
// empty name or when the entity cannot be made.
CBaseEntity* SpawnRagdollFromModelName(CBaseEntity* owner, const char* modelName, const Vector& origin,
									   const QAngle& angles, int collisionGroup)
{
	if (!modelName || !*modelName)
		return nullptr;
	auto* ragdoll = dynamic_cast<CRagdollProp*>(CBaseEntity::CreateNoSpawn("prop_ragdoll", origin, angles, owner));
	if (!ragdoll)
		return nullptr;
	// Set first because Precache reads the name from this field.
	ragdoll->m_ModelName = AllocPooledString(modelName);
	ragdoll->UpdateTransmitState();
	ragdoll->Precache();
	ragdoll->SetModel(modelName);
	ragdoll->ResetSequence(0);
	static Matrix3x4 bones[STUDIO_MAX_BONES];
	// Posed as a child of the owner for the moment its bones are taken.
	if (owner)
		ragdoll->SetParent(owner);
	ragdoll->SetupBones(bones, kRagdollPropBoneUsedByAnything);
	if (owner)
		ragdoll->SetParent(nullptr);
	// One pose is passed as both previous and current, so the pieces start without motion whatever
	// the time step.
	ragdoll->BuildRagdoll(vec3_origin, -1, vec3_origin, bones, bones, 0.1f, collisionGroup, true);
	return ragdoll;
}
