#pragma once
// The player's flashlight: it keeps what it was last told, so a view or a
// test can see it.
// Stand-in: waits for CClientShadowMgr::CreateFlashlight.
#include "brodel1/math/vector.h"

class CFlashlightEffect
{
public:
	explicit CFlashlightEffect(int entityIndex) : m_nEntIndex(entityIndex) { ++s_nLive; }
	~CFlashlightEffect() { --s_nLive; }
	CFlashlightEffect(const CFlashlightEffect&) = delete;
	CFlashlightEffect& operator=(const CFlashlightEffect&) = delete;

	void UpdateLight(const Vector& origin, const Vector& forward, float range)
	{
		m_vecOrigin = origin;
		m_vecForward = forward;
		m_flRange = range;
	}
	int EntityIndex() const { return m_nEntIndex; }
	const Vector& Origin() const { return m_vecOrigin; }
	float Range() const { return m_flRange; }
	static int Live() { return s_nLive; }

private:
	int m_nEntIndex;
	Vector m_vecOrigin;
	Vector m_vecForward;
	float m_flRange = 0.0f;
	static inline int s_nLive = 0;
};
