#pragma once
// Ragdolls the server simulates, as the client shows them: each element's pose
// arrives over the network and is interpolated like any other networked value,
// an overlay sequence may animate chosen bones on top, and the attached kind
// hangs one of its points from a bone of its move parent, easing the shift
// away over a fifth of a second once the parent lets go.
#include "client/animation/c_baseanimating.h"
#include "client/entry/interpolatedvar.h"
#include "shared/physics/ragdoll_shared.h"

struct StudioSeqDesc;

class C_ServerRagdoll : public C_BaseAnimating
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_Ragdoll);

	C_ServerRagdoll();
	static const char* ClassName() { return "C_ServerRagdoll"; }

	// The elements' bones are looked up the first time the model is known.
	void OnNewModel() override;
	void PostDataUpdate(DataUpdateKind updateType) override;
	bool Simulate() override;
	void AccumulateLayers(const StudioHdr* header, Vector* pos, Quaternion* q, const float* poseParameters,
						  float currentTime, int boneMask) override;
	void BuildTransformations(const StudioHdr* header, Vector pos[], Quaternion q[], const Matrix3x4& rootTransform,
							  int boneMask, BonesDoneBits& computed) override;
	int InternalDrawModel(int flags) override;
	void UpdateOnRemove() override;
	// The fade by distance the server set, 0 (gone) to 255 (opaque), as any entity fades.
	int GetFadeAlpha() override;
	void ComputeFlexWeights() override { SetupFlexWeights(); }
	// A dead face: every flex weight 0, the eyes looking straight ahead of the "eyes" attachment.
	void SetupFlexWeights();
	// The collision box, turned with the body when the box is given in the entity's own frame.
	void GetRenderBounds(Vector& mins, Vector& maxs) override;

	int ElementCount() const { return m_elementCount; }
	int ElementBone(int element) const { return m_elementBones[element]; }
	float BlendWeightNow() const { return m_blendWeightNow; }

	QAngle m_ragAngles[RAGDOLL_ELEMENT_LIMIT];
	Vector m_ragPos[RAGDOLL_ELEMENT_LIMIT];
	CHandleBase m_hUnragdoll;
	float m_flBlendWeight = 0.0f;
	int m_nOverlaySequence = -1;
	float m_fadeMinDist = 0.0f;
	float m_fadeMaxDist = 0.0f;
	float m_flFadeScale = 1.0f;

protected:
	// The overlay sequence's description, or null when the number names none of the model's.
	const StudioSeqDesc* OverlaySequence(const StudioHdr* header) const;

	CInterpolatedVarArray<Vector, RAGDOLL_ELEMENT_LIMIT> m_ragPosHistory{"no debug name"};
	CInterpolatedVarArray<QAngle, RAGDOLL_ELEMENT_LIMIT> m_ragAnglesHistory{"no debug name"};
	int m_elementCount = 0;
	int m_elementBones[RAGDOLL_ELEMENT_LIMIT] = {};
	float m_blendWeightNow = 0.0f;
};

class C_ServerRagdollAttached : public C_ServerRagdoll
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_Ragdoll_Attached);

	static const char* ClassName() { return "C_ServerRagdollAttached"; }
	void OnDataChanged(DataUpdateKind updateType) override;
	// The hanging bone is set up whatever the mask asks for.
	bool SetupBones(Matrix3x4* boneToWorld, int maxBones, int boneMask, float currentTime) override;
	void BuildTransformations(const StudioHdr* header, Vector pos[], Quaternion q[], const Matrix3x4& rootTransform,
							  int boneMask, BonesDoneBits& computed) override;

	const Vector& AttachOffset() const { return m_attachOffset; }

	int m_boneIndexAttached = 0;
	int m_ragdollAttachedObjectIndex = 0;
	Vector m_attachmentPointBoneSpace;
	Vector m_attachmentPointRagdollSpace;
	Vector m_attachOffset;
	float m_detachTime = 0.0f;
	bool m_attachedToParent = false;

private:
	// The parent it hangs from, with the bone and element the network named, or null when either
	// index is out of range (the ragdoll then counts as detached).
	C_BaseAnimating* HangingParent(int* parentBone, int* element);
};
