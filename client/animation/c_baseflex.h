#pragma once
// The face of a client character: the flex-controller weights, the blink
// toggle and the point the eyes look at, as the server sends them, each
// interpolated. Every character class of the client stands on it.
#include "client/animation/c_baseanimatingoverlay.h"

class C_BaseFlex : public C_BaseAnimatingOverlay
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_BaseFlex);

	static constexpr int kMaxFlexWeights = 64;

	C_BaseFlex();

	// The model's controller i, 0 to 1; 0 outside the networked weights.
	float GetFlexWeight(int i) const { return i >= 0 && i < kMaxFlexWeights ? m_flexWeight[i] : 0.0f; }
	const Vector& GetViewTarget() const { return m_viewtarget; }
	int GetBlinkToggle() const { return m_blinktoggle; }

protected:
	Vector m_viewtarget;
	CInterpolatedVar<Vector> m_iv_viewtarget{"C_BaseFlex::m_iv_viewtarget"};
	float m_flexWeight[kMaxFlexWeights] = {};
	CInterpolatedVarArray<float, kMaxFlexWeights> m_iv_flexWeight{"C_BaseFlex:m_iv_flexWeight"};
	int m_blinktoggle = 0;
};
