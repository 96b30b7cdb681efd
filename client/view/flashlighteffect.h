#pragma once
// The light the local player shines: a projected texture that backs away from
// walls it would touch, or, on graphics below level 70, an old-style dynamic
// light placed where the beam hits. A vehicle's headlight is always projected.
#include <cstdint>

#include "brodel1/math/vector.h"

struct DynamicLight;

class CFlashlightEffect
{
public:
	explicit CFlashlightEffect(int entityIndex = 0);
	virtual ~CFlashlightEffect();
	CFlashlightEffect(const CFlashlightEffect&) = delete;
	CFlashlightEffect& operator=(const CFlashlightEffect&) = delete;

	// Eye position and axes; reach is how far the old-style light looks.
	virtual void UpdateLight(const Vector& position, const Vector& forward, const Vector& right, const Vector& up,
							 float reach);
	void TurnOn();
	void TurnOff();
	bool IsOn() const { return m_bIsOn; }
	int EntityIndex() const { return m_nEntIndex; }
	uint16_t ProjectionHandle() const { return m_FlashlightHandle; }
	float DistanceMod() const { return m_flDistMod; }
	DynamicLight* PointLight() const { return m_pPointLight; }

protected:
	void LightOff();
	// The projection goes, as the last step of switching it off.
	void DestroyProjection();
	// The old light dies now while it is still ours; one another key took over is left alone.
	void ReleasePointLight();
	void UpdateLightNew(const Vector& position, const Vector& forward, const Vector& right, const Vector& up);
	void UpdateLightOld(const Vector& position, const Vector& forward, float reach);

	bool m_bIsOn = false;
	int m_nEntIndex = 0;
	uint16_t m_FlashlightHandle = 0xFFFF;
	DynamicLight* m_pPointLight = nullptr;
	float m_flDistMod = 1.0f;
};

class CHeadlightEffect : public CFlashlightEffect
{
public:
	CHeadlightEffect() : CFlashlightEffect(0) {}
	void UpdateLight(const Vector& position, const Vector& forward, const Vector& right, const Vector& up,
					 float reach) override;
};
