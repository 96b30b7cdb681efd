/*
 * Keeps an animated entity's state in step with its model: the received and predicted fields, the
 * blended cycle, poses and controllers, the bone cache and the ropes. A model change runs through
 * OnNewModel, which fits the storage to the new header's counts and then uses the setters to bring
 * poses and controllers to rest. Those two are stored as fractions that only the model's header
 * can encode, so their setters need a header. Sequence and cycle changes are passed on to
 * dependents, but only when the value differs.
 */
#include "client/animation/c_baseanimating.h"
#include "client/entry/c_descfield.h"

#include <algorithm>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/studio/studio.h"
#include "client/entities/c_rope.h"
#include "client/view/cliententitylist.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/modelinfo.h"
#include "shared/animation/bone_cache.h"
#include "shared/animation/bone_ik.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

// The flames an animated model burns with.
CLIENTEFFECT_GROUP(PrecacheBaseAnimating, "sprites/fire")

RECV_TABLE_BEGIN(C_BaseAnimating, DT_ServerAnimationData)
RecvPropFloat(RECV_MEMBER(m_flCycle)), RECV_TABLE_END()

										   QV_CLIENT_CLASS_IMPL(C_BaseAnimating, DT_BaseAnimating, CBaseAnimating);
// Props are matched to the server's by name, so a renamed member stops receiving its value. Each
// RecvPropArray takes the prop just before it as its element, so the two must stay together in
// this order.
RECV_TABLE_BEGIN(C_BaseAnimating, DT_BaseAnimating)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropInt(RECV_MEMBER(m_nSequence)),
	RecvPropInt(RECV_MEMBER(m_nForceBone)),
	RecvPropVector(RECV_MEMBER(m_vecForce)), RecvPropInt(RECV_MEMBER(m_nSkin)), RecvPropInt(RECV_MEMBER(m_nBody)),
	RecvPropInt(RECV_MEMBER(m_nHitboxSet)), RecvPropFloat(RECV_MEMBER(m_flModelWidthScale)),
	RecvPropFloat(RECV_MEMBER_ARRAY(m_flPoseParameter)),
	RecvPropArray(STUDIO_MAX_POSE_PARAMS, sizeof(float), "m_flPoseParameter"),
	RecvPropFloat(RECV_MEMBER(m_flPlaybackRate)), RecvPropFloat(RECV_MEMBER_ARRAY(m_flEncodedController)),
	RecvPropArray(STUDIO_MAX_BONE_CTRLS, sizeof(float), "m_flEncodedController"),
	RecvPropInt(RECV_MEMBER(m_bClientSideAnimation)), RecvPropInt(RECV_MEMBER(m_bClientSideFrameReset)),
	RecvPropInt(RECV_MEMBER(m_nNewSequenceParity)), RecvPropInt(RECV_MEMBER(m_nResetEventsParity)),
	RecvPropInt(RECV_MEMBER(m_nMuzzleFlashParity)),
	RecvPropEHandle(RECV_MEMBER(m_hLightingOrigin), RecvProxy_IntToEHandle),
	RecvPropDataTable("serveranimdata", 0, 0, &REFERENCE_RECV_TABLE(DT_ServerAnimationData)),
	RECV_TABLE_END()

// The tables read inherited members of a class with virtual functions.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

datadesc_t* C_BaseAnimating::GetPredictionDescMap()
{
	// Sequence and cycle are networked, but a difference from the server's value does not count as
	// a prediction error. m_nPrevSequence has no networked flag, as no received value exists to
	// compare it with.
	static fielddesc_t fields[] = {
		DESC_FIELD(C_BaseAnimating, FIELD_INTEGER, m_nSkin, FDESC_NETWORKED),
		DESC_FIELD(C_BaseAnimating, FIELD_INTEGER, m_nBody, FDESC_NETWORKED),
		DESC_FIELD(C_BaseAnimating, FIELD_INTEGER, m_nSequence, FDESC_NETWORKED | FDESC_NOERRORCHECK),
		DESC_FIELD(C_BaseAnimating, FIELD_FLOAT, m_flPlaybackRate, FDESC_NETWORKED),
		DESC_FIELD(C_BaseAnimating, FIELD_FLOAT, m_flCycle, FDESC_NETWORKED | FDESC_NOERRORCHECK),
		DESC_ARRAY(C_BaseAnimating, FIELD_FLOAT, m_flEncodedController, FDESC_NETWORKED),
		DESC_FIELD(C_BaseAnimating, FIELD_INTEGER, m_nPrevSequence, 0),
		DESC_FIELD(C_BaseAnimating, FIELD_INTEGER, m_nNewSequenceParity, FDESC_NETWORKED),
		DESC_FIELD(C_BaseAnimating, FIELD_INTEGER, m_nResetEventsParity, FDESC_NETWORKED),
		DESC_FIELD(C_BaseAnimating, FIELD_CHARACTER, m_nMuzzleFlashParity, FDESC_NETWORKED),
	};
	// Static, so one map serves every instance; the link to the base class's map brings in the
	// inherited fields.
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "C_BaseAnimating",
							 C_BaseEntity::GetPredictionDescMap(),
							 0,
							 0,
							 0};
	return &map;
}

_Pragma("GCC diagnostic pop")

C_BaseAnimating::C_BaseAnimating()
{
	// Only Interpolate blends these: the cycle once the sequence's looping is known.
	RegisterInterpVar(m_flEncodedController, &m_iv_flEncodedController, LATCH_ANIMATION_VAR | EXCLUDE_AUTO_INTERPOLATE);
	RegisterInterpVar(m_flPoseParameter, &m_iv_flPoseParameter, LATCH_ANIMATION_VAR | EXCLUDE_AUTO_INTERPOLATE);
	RegisterInterpVar(&m_flCycle, &m_iv_flCycle, LATCH_ANIMATION_VAR | EXCLUDE_AUTO_INTERPOLATE);
}

C_BaseAnimating::~C_BaseAnimating()
{
	RemoveFromClientSideAnimationList();
	BoneCache_Destroy(m_hBoneCacheEntry);
	DropRagdoll();
	ReleaseModelRopes();
}

void C_BaseAnimating::ReleaseModelRopes()
{
	// Ropes are kept as handles, not pointers: one that has already gone resolves to null and is
	// skipped instead of being released twice.
	for (const CHandleBase& handle : m_ModelRopeEntities)
		if (C_BaseEntity* rope = ClientEntityList().GetBaseEntityFromHandle(handle))
			rope->Release();
	m_ModelRopeEntities.clear();
}

void C_BaseAnimating::RebuildModelRopes()
{
	// The old ropes go first, so a second model change does not pile new ropes on top of them.
	ReleaseModelRopes();
	if (!modelinfo || !GetModel())
		return;
	m_ModelRopes = ReadModelRopes(modelinfo->GetModelName(GetModel()), modelinfo->GetModelKeyValueText(GetModel()));
	for (const CModelRope& record : m_ModelRopes)
	{
		KeyValues* keys = new KeyValues(record.name.c_str());
		for (const auto& key : record.keys)
			keys->SetString(key.first.c_str(), key.second.c_str());
		if (C_RopeKeyframe* rope = C_RopeKeyframe::CreateRopeFromKeys(this, keys))
			m_ModelRopeEntities.push_back(rope->GetRefEHandle());
		// The keys are needed only while the rope is created and are freed whether or not one came
		// of it.
		keys->deleteThis();
	}
}

const StudioHdr* C_BaseAnimating::GetModelPtr() const
{
	const model_t* model = GetModel();
	// Looked up anew on each call, so a model change shows at once. Callers must expect null, from
	// a missing model or service as well as from the lookup itself.
	return model && modelinfo ? modelinfo->GetStudiomodel(model) : nullptr;
}

void C_BaseAnimating::OnNewModel()
{
	C_BaseEntity::OnNewModel();
	// A header freed with its model may come back at the same address as another model's.
	m_pMouthHeader = nullptr;
	// Both pointers are cleared before the early return below, so they are dropped even when the
	// new model has no header.
	m_pLoopingHeader = nullptr;
	const StudioHdr* header = GetModelPtr();
	if (!header)
		return;
	InvalidateBoneCache();
	BoneCache_Destroy(m_hBoneCacheEntry);
	// With the handle back at 0, the destructor does not pass on the handle of an entry already
	// destroyed.
	m_hBoneCacheEntry = 0;
	int boneCount = std::clamp(StudioHeader_BoneCount(header), 0, STUDIO_MAX_BONES);
	// Only a different count refills the cache with identity matrices; an equal one leaves the old
	// model's matrices in place.
	if (boneCount != static_cast<int>(m_CachedBones.size()))
	{
		Matrix3x4 identity;
		MatrixSetIdentity(identity);
		m_CachedBones.assign(static_cast<size_t>(boneCount), identity);
	}
	m_BoneAccess.owner = this;
	// Taken after the assign above, which may have moved the storage. The two masks then start at
	// 0, so no bone counts as readable or writable yet.
	m_BoneAccess.bones = m_CachedBones.empty() ? nullptr : m_CachedBones.data();
	m_BoneAccess.readableBones = m_BoneAccess.writableBones = 0;
	// A negative count would turn into a huge size in the cast, hence the floor of 0.
	m_Attachments.assign(static_cast<size_t>(std::max(StudioHeader_AttachmentCount(header), 0)), Attachment{});
	m_SequenceTransitions.clear();
	RebuildModelRopes();
	// Kept as a number starting at 1: index 2 becomes 3, and a search result of -1 becomes 0.
	m_nEyesAttachment = StudioHdr_FindAttachment(header, "eyes") + 1;

	int poseCount = std::clamp(StudioHeader_PoseParameterCount(header), 0, STUDIO_MAX_POSE_PARAMS);
	// When SetMaxCount returns true the history starts afresh, so samples taken under another
	// count are not blended in.
	if (m_iv_flPoseParameter.SetMaxCount(poseCount))
		m_iv_flPoseParameter.Reset();
	for (int i = 0; i < poseCount; ++i)
	{
		m_bPoseParameterLoops[i] =
			StudioPoseParam_Loop(StudioHeader_GetPoseParameterDesc(header, i)) != 0.0f ? 1 : 0;
		// The 0 is in the model's own units; the stored fraction need not be 0 when the range
		// starts below it.
		SetPoseParameter(i, 0.0f);
	}
	// Only four controllers are networked and blended; a model's further ones stay at rest.
	int controllerCount = std::clamp(StudioHeader_BoneControllerCount(header), 0, STUDIO_MAX_BONE_CTRLS);
	if (m_iv_flEncodedController.SetMaxCount(controllerCount))
		m_iv_flEncodedController.Reset();
	constexpr int kRotationTypes = 0x38;
	for (int i = 0; i < controllerCount; ++i)
	{
		// The loop flag follows from the controller's type alone, whatever its range.
		m_bControllerLoops[i] =
			(StudioController_Type(StudioHeader_BoneController(header, i)) & kRotationTypes) ? 1 : 0;
		SetBoneController(i, 0.0f);
	}
}

float C_BaseAnimating::SetPoseParameter(int index, float value)
{
	const StudioHdr* header = GetModelPtr();
	if (!header || index < 0)
		return value;
	// On a model with 5 poses, index 5 stores nothing and returns 0, while a negative index or a
	// missing header hands the value back.
	if (index >= std::min(StudioHeader_PoseParameterCount(header), STUDIO_MAX_POSE_PARAMS))
		return 0.0f;
	float fraction = 0.0f;
	// Encoding gives two results: the fraction to store and the value to report to the caller.
	// Unlike SetSequence, nothing is invalidated here.
	float set = EncodePoseParameterValue(header, index, value, fraction);
	m_flPoseParameter[index] = fraction;
	return set;
}

float C_BaseAnimating::SetBoneController(int index, float value)
{
	const StudioHdr* header = GetModelPtr();
	// The limit is the size of the array, not the model's controller count, and an index beyond it
	// returns the value unchanged rather than 0.
	if (!header || index < 0 || index >= STUDIO_MAX_BONE_CTRLS)
		return value;
	float fraction = 0.0f;
	float set = EncodeBoneControllerValue(header, index, value, fraction);
	m_flEncodedController[index] = fraction;
	return set;
}

void C_BaseAnimating::SetSequence(int sequence)
{
	if (sequence == m_nSequence)
		return;
	// Stored before the calls below, so that whatever they reach reads the new sequence.
	m_nSequence = sequence;
	InvalidatePhysicsRecursive(ANIMATION_CHANGED);
	if (m_bClientSideAnimation)
		UpdateRelevantClientSideAnimationFlags();
}

void C_BaseAnimating::SetCycle(float cycle)
{
	// The comparison is exact: the smallest step still reaches the dependents, and a repeated
	// value stops here.
	if (cycle == m_flCycle)
		return;
	m_flCycle = cycle;
	InvalidatePhysicsRecursive(ANIMATION_CHANGED);
}

void C_BaseAnimating::GetBoneControllers(float controllers[STUDIO_MAX_BONE_CTRLS])
{
	// Without a model the caller's array is left untouched, so it must hold usable values
	// beforehand.
	if (GetModelPtr())
		std::copy(m_flEncodedController, m_flEncodedController + STUDIO_MAX_BONE_CTRLS, controllers);
}

int C_BaseAnimating::GetPoseParameters(float poseParameters[STUDIO_MAX_POSE_PARAMS])
{
	const StudioHdr* header = GetModelPtr();
	if (!header)
		return 0;
	int count = std::clamp(StudioHeader_PoseParameterCount(header), 0, STUDIO_MAX_POSE_PARAMS);
	// Only the model's own poses are written: with 3 of them, entries 0 to 2 are filled, 3 is
	// returned and the rest keep what the caller had.
	std::copy(m_flPoseParameter, m_flPoseParameter + count, poseParameters);
	return count;
}
