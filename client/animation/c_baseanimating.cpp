#include "client/animation/c_baseanimating.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

BEGIN_RECV_TABLE(C_BaseAnimating, DT_ServerAnimationData)
RecvPropFloat(RECVINFO(m_flCycle)), END_RECV_TABLE()

										IMPLEMENT_CLIENTCLASS(C_BaseAnimating, DT_BaseAnimating, CBaseAnimating);
BEGIN_RECV_TABLE(C_BaseAnimating, DT_BaseAnimating)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropInt(RECVINFO(m_nForceBone)),
	RecvPropVector(RECVINFO(m_vecForce)), RecvPropInt(RECVINFO(m_nSkin)), RecvPropInt(RECVINFO(m_nBody)),
	RecvPropInt(RECVINFO(m_nHitboxSet)), RecvPropFloat(RECVINFO(m_flModelWidthScale)),
	RecvPropFloat(RECVINFO_ARRAY(m_flPoseParameter)),
	RecvPropArray(MAXSTUDIOPOSEPARAM, sizeof(float), "m_flPoseParameter"), RecvPropInt(RECVINFO(m_nSequence)),
	RecvPropFloat(RECVINFO(m_flPlaybackRate)), RecvPropFloat(RECVINFO_ARRAY(m_flEncodedController)),
	RecvPropArray(MAXSTUDIOBONECTRLS, sizeof(float), "m_flEncodedController"),
	RecvPropInt(RECVINFO(m_bClientSideAnimation)), RecvPropInt(RECVINFO(m_bClientSideFrameReset)),
	RecvPropInt(RECVINFO(m_nNewSequenceParity)), RecvPropInt(RECVINFO(m_nResetEventsParity)),
	RecvPropInt(RECVINFO(m_nMuzzleFlashParity)), RecvPropEHandle(RECVINFO(m_hLightingOrigin), RecvProxy_IntToEHandle),
	RecvPropDataTable("serveranimdata", 0, 0, &REFERENCE_RECV_TABLE(DT_ServerAnimationData)), END_RECV_TABLE()
