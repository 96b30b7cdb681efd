#pragma once
// The player's flashlight and the underwater "splish" emitter: each keeps what
// it was last told, so a view or a test can see it.
// Stand-in: waits for CClientShadowMgr::CreateFlashlight.
#include <string>
#include <vector>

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

// A named emitter: particles are counted with their last material.
class CSimpleEmitter
{
public:
	explicit CSimpleEmitter(const char* name) : m_name(name) { ++s_nCreated; }
	void SetSortOrigin(const Vector& origin) { m_vecOrigin = origin; }
	void AddParticle(const Vector& position, const char* material)
	{
		++m_nParticles;
		m_vecLast = position;
		m_lastMaterial = material;
	}
	const std::string& Name() const { return m_name; }
	int Particles() const { return m_nParticles; }
	const Vector& LastParticle() const { return m_vecLast; }
	static int Created() { return s_nCreated; }

private:
	std::string m_name;
	Vector m_vecOrigin;
	Vector m_vecLast;
	std::string m_lastMaterial;
	int m_nParticles = 0;
	static inline int s_nCreated = 0;
};
