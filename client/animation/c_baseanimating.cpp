#include "client/animation/c_baseanimating.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

RECV_TABLE_BEGIN(C_BaseAnimating, DT_ServerAnimationData)
RecvPropFloat(RECV_MEMBER(m_flCycle)), RECV_TABLE_END()

										QV_CLIENT_CLASS_IMPL(C_BaseAnimating, DT_BaseAnimating, CBaseAnimating);
RECV_TABLE_BEGIN(C_BaseAnimating, DT_BaseAnimating)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropInt(RECV_MEMBER(m_nForceBone)),
	RecvPropVector(RECV_MEMBER(m_vecForce)), RecvPropInt(RECV_MEMBER(m_nSkin)), RecvPropInt(RECV_MEMBER(m_nBody)),
	RecvPropInt(RECV_MEMBER(m_nHitboxSet)), RecvPropFloat(RECV_MEMBER(m_flModelWidthScale)),
	RecvPropFloat(RECV_MEMBER_ARRAY(m_flPoseParameter)),
	RecvPropArray(STUDIO_MAX_POSE_PARAMS, sizeof(float), "m_flPoseParameter"), RecvPropInt(RECV_MEMBER(m_nSequence)),
	RecvPropFloat(RECV_MEMBER(m_flPlaybackRate)), RecvPropFloat(RECV_MEMBER_ARRAY(m_flEncodedController)),
	RecvPropArray(STUDIO_MAX_BONE_CTRLS, sizeof(float), "m_flEncodedController"),
	RecvPropInt(RECV_MEMBER(m_bClientSideAnimation)), RecvPropInt(RECV_MEMBER(m_bClientSideFrameReset)),
	RecvPropInt(RECV_MEMBER(m_nNewSequenceParity)), RecvPropInt(RECV_MEMBER(m_nResetEventsParity)),
	RecvPropInt(RECV_MEMBER(m_nMuzzleFlashParity)), RecvPropEHandle(RECV_MEMBER(m_hLightingOrigin), RecvProxy_IntToEHandle),
	RecvPropDataTable("serveranimdata", 0, 0, &REFERENCE_RECV_TABLE(DT_ServerAnimationData)), RECV_TABLE_END()
