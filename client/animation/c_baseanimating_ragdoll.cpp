// An animated entity turned into a ragdoll on the client: in place, or as a
// client-only copy that outlives the networked entity. The physics ragdoll is
// built from two poses a tenth of a second apart and the killing blow; while
// it is shown, the entity follows it and takes its bones from it.
#include <algorithm>
#include <iterator>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/view/clientleafsystem.h"
#include "client/animation/c_baseanimating.h"
#include "client/animation/c_clientragdoll.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/modelinfo.h"
#include "client/physics/ragdoll.h"
#include "client/physics/ragdoll_effects.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

extern ConVar vcollide_wireframe;

namespace
{
constexpr int kMoveTypeStep = 3;
constexpr float kPoseInterval = 0.1f;
constexpr int kAllBoneUses = 0x7FF00;
} // namespace

C_BaseAnimating* C_BaseAnimating::BecomeRagdollOnClient(bool copy)
{
	const StudioHdr* header = GetModelPtr();
	if (!header || m_pRagdoll || m_bRagdollBuilt)
		return nullptr;
	const float now = ClientCurTime();
	const float before = now - kPoseInterval;

	C_BaseAnimating* target = this;
	if (copy)
	{
		// A networked entity knows its model by index; the copy, made on the client, by name.
		const char* modelName = GetModelName();
		if (!modelName && modelinfo && GetModel())
			modelName = modelinfo->GetModelName(GetModel());
		auto* ragdoll = new C_ClientRagdoll(false);
		// The body's cables go with it to the copy.
		ReleaseModelRopes();
		if (!ragdoll->InitializeAsClientEntity(modelName, RENDER_GROUP_OPAQUE))
		{
			ragdoll->Release();
			return nullptr;
		}
		// The copy draws with this entity's model instance, decals and all.
		SnatchModelInstance(ragdoll);
		ragdoll->SetAbsOrigin(GetAbsOrigin());
		ragdoll->SetAbsAngles(GetAbsAngles());
		TransferRagdollDissolve(ragdoll, this);
		TransferRagdollFlame(ragdoll, this);
		ragdoll->RebuildModelRopes();
		if (ShouldFadeCorpse())
		{
			g_RagdollRetirement.NoteRagdollUse(ragdoll);
			ragdoll->m_bFadeOut = true;
		}
		m_bRagdollBuilt = 1;
		AddEffects(EFFECTF_NODRAW);
		if (IsEffectActive(EFFECTF_NOSHADOW))
			ragdoll->AddEffects(EFFECTF_NOSHADOW);
		ragdoll->m_nRenderFX = kDrawFxRagdoll;
		ragdoll->m_nRenderMode = m_nRenderMode;
		ragdoll->m_clrRender = m_clrRender;
		ragdoll->m_nSkin = m_nSkin;
		ragdoll->m_nBody = m_nBody;
		ragdoll->m_vecForce = m_vecForce;
		ragdoll->m_nForceBone = m_nForceBone;
		ragdoll->SetNextClientThink(CLIENT_THINK_ALWAYS);
		ragdoll->SetModelName(modelName);
		m_hRagdollCopy = ragdoll->GetRefEHandle();
		target = ragdoll;
	}
	target->m_bRagdollBuilt = 1;
	WorldSpaceAABB(&target->m_vecRagdollStartMins, &target->m_vecRagdollStartMaxs);

	// The pose now and the pose a moment ago give every element its starting motion.
	static Matrix3x4 posesBefore[STUDIO_MAX_BONES];
	static Matrix3x4 posesNow[STUDIO_MAX_BONES];
	// Bones the setup cannot give stand where the entity stands, still.
	Matrix3x4 standing;
	const QAngle& angles = GetAbsAngles();
	const Vector& origin = GetAbsOrigin();
	AnglesToMatrixWithPosition(angles, origin, standing);
	std::fill(std::begin(posesBefore), std::end(posesBefore), standing);
	std::fill(std::begin(posesNow), std::end(posesNow), standing);
	const int moveType = GetMoveType(), moveCollide = GetMoveCollide();
	SetMoveType(kMoveTypeStep, moveCollide);
	m_flPlaybackRate = 1.0f;
	SetupBonesAtTime(posesBefore, before);
	SetupBonesAtTimeFresh(posesNow, now);
	SetMoveType(moveType, moveCollide);

	target->m_pRagdoll = NewRagdollFromBones(target, header, m_vecForce, m_nForceBone, posesBefore, posesNow,
											 posesNow, now - before);
	// The body's shadow was cast from the animated pose.
	target->DestroyShadow();
	target->UpdateShadow();
	if (target->m_bStoreRagdollPose && target->m_pRagdoll)
	{
		Matrix3x4 root;
		const QAngle& rootAngles = GetAbsAngles();
		const Vector& rootOrigin = GetAbsOrigin();
		AnglesToMatrixWithPosition(rootAngles, rootOrigin, root);
		target->StoreRagdollStartPose(StudioHeader_BoneCount(header), root, posesNow);
	}

	const int sequence = m_nSequence;
	target->m_nSequenceToRestore = sequence;
	const int dying = SelectWeightedSequence(ACT_DIERAGDOLL);
	// A model without a ragdoll death keeps its sequence: none at all would stop its bones.
	if (dying >= 0)
		target->SetSequence(dying);
	target->m_nPrevSequence = sequence;
	target->m_flPlaybackRate = 0.0f;
	target->EnterPartitionList();
	RecordNewRagdoll(target);
	if (target->m_pRagdoll)
		DevMsg(2, "client: entity %d became a ragdoll of %d elements%s\n", entindex(),
			   target->m_pRagdoll->GetElementCount(), target != this ? " (a client copy)" : "");
	UpdateVisibility();
	return target;
}

C_BaseEntity* C_BaseAnimating::GetRagdollShown() const
{
	if (m_pRagdoll)
		return const_cast<C_BaseAnimating*>(this);
	return m_bRagdollBuilt ? ClientEntityFromHandle(m_hRagdollCopy) : nullptr;
}

void C_BaseAnimating::DropRagdoll()
{
	if (m_pRagdoll)
	{
		VPhysicsSetObject(nullptr);
		delete m_pRagdoll;
		m_pRagdoll = nullptr;
		if (m_vecRagdollStartMins != vec3_origin || m_vecRagdollStartMaxs != vec3_origin)
		{
			m_Collision.m_vecMins = m_vecRagdollStartMins - GetAbsOrigin();
			m_Collision.m_vecMaxs = m_vecRagdollStartMaxs - GetAbsOrigin();
		}
	}
	m_bRagdollBuilt = 0;
}

void C_BaseAnimating::FollowRagdollPhysics()
{
	if (!m_pRagdoll)
		return;
	SetAbsOrigin(m_pRagdoll->GetRootOrigin());
	SetAbsAngles(QAngle(0, 0, 0));
	Vector mins, maxs;
	m_pRagdoll->GetLocalBounds(mins, maxs);
	m_Collision.SetCollisionBounds(mins, maxs);
	InvalidatePhysicsRecursive(ANIMATION_CHANGED);
}

void C_BaseAnimating::VPhysicsUpdate(IPhysicsObject* object)
{
	if (!m_pRagdoll)
	{
		C_BaseEntity::VPhysicsUpdate(object);
		return;
	}
	m_pRagdoll->RefreshRagdollState(object);
	FollowRagdollPhysics();
}

int C_BaseAnimating::VPhysicsGetObjectList(IPhysicsObject** list, int size)
{
	if (!m_pRagdoll)
		return C_BaseEntity::VPhysicsGetObjectList(list, size);
	const int count = std::min(size, m_pRagdoll->GetElementCount());
	for (int i = 0; i < count; ++i)
		list[i] = m_pRagdoll->GetElementObject(i);
	return std::max(count, 0);
}

void C_BaseAnimating::StoreRagdollStartPose(int boneCount, const Matrix3x4& root, const Matrix3x4* bones)
{
	const StudioHdr* header = GetModelPtr();
	if (!header || !bones)
		return;
	RagdollInfo_t pose;
	pose.m_bActive = true;
	pose.m_flSaveTime = ClientCurTime();
	pose.m_nNumBones = std::clamp(boneCount, 0, std::min(StudioHeader_BoneCount(header), STUDIO_MAX_BONES));
	for (int i = 0; i < pose.m_nNumBones; ++i)
	{
		const int parent = StudioBone_Parent(StudioHeader_Bone(header, i));
		Matrix3x4 inverse, local;
		MatrixInvertRigid(parent >= 0 && parent < pose.m_nNumBones ? bones[parent] : root, inverse);
		ConcatTransforms(inverse, bones[i], local);
		MatrixToQuaternionPosition(local, pose.m_rgBoneQuaternion[i], pose.m_rgBonePos[i]);
	}
	SetSavedRagdollPose(pose);
}

void C_BaseAnimating::CaptureRagdollPoseFrom(C_BaseAnimating* ragdoll)
{
	const StudioHdr* header = GetModelPtr();
	RagdollInfo_t* saved = SavedRagdollPose();
	if (!ragdoll || !header || (saved && saved->m_bActive))
		return;
	static Matrix3x4 bones[STUDIO_MAX_BONES];
	if (!ragdoll->SetupBones(bones, STUDIO_MAX_BONES, kAllBoneUses, ClientCurTime()))
		return;
	Matrix3x4 root;
	const QAngle& angles = GetAbsAngles();
	const Vector& origin = GetAbsOrigin();
	AnglesToMatrixWithPosition(angles, origin, root);
	StoreRagdollStartPose(ragdoll->CachedBoneCount(), root, bones);
}

bool C_BaseAnimating::ReadRagdollStartPose(Vector* positions, Quaternion* rotations)
{
	const RagdollInfo_t* saved = SavedRagdollPose();
	if (!m_bStoreRagdollPose || !saved || !saved->m_bActive)
		return false;
	for (int i = 0; i < saved->m_nNumBones; ++i)
	{
		positions[i] = saved->m_rgBonePos[i];
		rotations[i] = saved->m_rgBoneQuaternion[i];
	}
	return true;
}

bool C_BaseAnimating::CollisionWireframeWanted()
{
	// Asked by every prop every frame. Both libraries declare the variable and the engine
	// keeps their values one, so the client's own declaration answers without a lookup by name.
	return vcollide_wireframe.GetInt() != 0;
}

void C_BaseAnimating::UpdateOnRemove()
{
	// Before the entity lets its physics object go: the ragdoll owns that one.
	DropRagdoll();
	C_BaseEntity::UpdateOnRemove();
}

bool C_BaseAnimating::Simulate()
{
	if (IsEffectActive(EFFECTF_NOINTERP))
		ResetLatched();
	return C_BaseEntity::Simulate();
}

bool C_BaseAnimating::FrameSimulate()
{
	// The animation events fire as the entity is drawn: fired from here, a predicted weapon's
	// view-model sound events play twice.
	const bool simulated = Simulate();
	if (GetSequence() != -1 && m_pRagdoll && m_nRenderFX != kDrawFxRagdoll)
		DropRagdoll();
	return simulated;
}

void C_BaseAnimating::UpdateRagdollTransition()
{
	if (m_nRenderFX == kDrawFxRagdoll)
	{
		if (!m_bRagdollBuilt)
		{
			SetAbsOrigin(GetNetworkOrigin());
			SetAbsAngles(GetNetworkAngles());
			BecomeRagdollOnClient(true);
		}
		else if (!m_pRagdoll)
		{
			AddEffects(EFFECTF_NODRAW);
		}
		return;
	}
	if (m_pRagdoll)
		DropRagdoll();
}
