#include "client/animation/c_baseflex.h"

EXTERN_RECV_TABLE(DT_BaseAnimatingOverlay);

QV_CLIENT_CLASS_IMPL(C_BaseFlex, DT_BaseFlex, CBaseFlex);
RECV_TABLE_BEGIN(C_BaseFlex, DT_BaseFlex)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimatingOverlay)),
	RecvPropInternalArray("m_flexWeight", static_cast<int>(offsetof(C_BaseFlex, m_flexWeight)), sizeof(float),
						  C_BaseFlex::kMaxFlexWeights, RecvPropFloat(nullptr, 0, sizeof(float))),
	RecvPropInt(RECV_MEMBER(m_blinktoggle)), RecvPropVector(RECV_MEMBER(m_viewtarget)),
	RecvPropFloat("m_vecViewOffset[0]", static_cast<int>(offsetof(C_BaseFlex, m_vecViewOffset))),
	RecvPropFloat("m_vecViewOffset[1]", static_cast<int>(offsetof(C_BaseFlex, m_vecViewOffset) + sizeof(float))),
	RecvPropFloat("m_vecViewOffset[2]", static_cast<int>(offsetof(C_BaseFlex, m_vecViewOffset) + 2 * sizeof(float))),
	RECV_TABLE_END()

		C_BaseFlex::C_BaseFlex()
{
	// The eyes blend in straight lines: a spline through a jumping target overshoots.
	AddVar(&m_viewtarget, &m_iv_viewtarget, LATCH_ANIMATION_VAR | INTERPOLATE_LINEAR_ONLY);
	AddVar(m_flexWeight, &m_iv_flexWeight, LATCH_ANIMATION_VAR);
}
