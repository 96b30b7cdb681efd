#pragma once
// The client's animated entity, as far as the network goes: the fields of
// "DT_BaseAnimating" arrive and are kept, without bones, sequences or drawing.
// Stand-in: waits for C_BaseAnimating::SetupBones, C_BaseAnimating::DrawModel.
#include "client/entry/c_baseentity.h"

constexpr int STUDIO_MAX_POSE_PARAMS = 24;
constexpr int STUDIO_MAX_BONE_CTRLS = 4;

class C_BaseAnimating : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_BaseAnimating);
	QV_RECV_TABLE_ACCESS(DT_ServerAnimationData);

	C_BaseAnimating* GetBaseAnimating() override { return this; }
	int GetSequence() const { return m_nSequence; }
	float GetCycle() const { return m_flCycle; }
	float GetPoseParameter(int index) const
	{
		return index >= 0 && index < STUDIO_MAX_POSE_PARAMS ? m_flPoseParameter[index] : 0.0f;
	}

protected:
	int m_nForceBone = 0;
	Vector m_vecForce;
	int m_nSkin = 0;
	int m_nBody = 0;
	int m_nHitboxSet = 0;
	float m_flModelWidthScale = 1.0f;
	float m_flPoseParameter[STUDIO_MAX_POSE_PARAMS] = {};
	int m_nSequence = 0;
	float m_flPlaybackRate = 1.0f;
	float m_flEncodedController[STUDIO_MAX_BONE_CTRLS] = {};
	uint8_t m_bClientSideAnimation = 0;
	uint8_t m_bClientSideFrameReset = 0;
	int m_nNewSequenceParity = 0;
	int m_nResetEventsParity = 0;
	int m_nMuzzleFlashParity = 0;
	CHandleBase m_hLightingOrigin;
	float m_flCycle = 0.0f;
};
