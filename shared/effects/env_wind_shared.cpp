#include "shared/effects/env_wind_shared.h"

#include <cmath>
#include <cstdint>

namespace
{
Vector g_vecCurrentWind(0.0f, 0.0f, 0.0f);

constexpr float kWobblePeriod = 0.1f;
constexpr float kGustLength = 10.0f;
constexpr float kAcceleration = 150.0f;
constexpr float kDeceleration = 500.0f;
constexpr float kPi = 3.14159265358979323846f;
} // namespace

void CEnvWindShared::Init(int ownerIndex, int seed, float startTime, int initialDir, float initialSpeed)
{
	m_iOwnerIndex = ownerIndex;
	m_flSpeedVariation = 1.0f;
	m_flDirVariation = 1.0f;
	m_flSimulatedTime = startTime;
	m_flNextVariationTime = startTime;
	m_flNextSwitchTime = startTime;
	Set(m_flStartTime, startTime);
	Set(m_iWindSeed, seed);
	m_GustStream.SetSeed(seed);
	m_VariationStream.SetSeed(seed);
	Set(m_iInitialWindDir, initialDir);
	m_iWindDir = initialDir;
	Set(m_flInitialWindSpeed, initialSpeed);
	m_flWindSpeed = initialSpeed;
	m_flTargetWindSpeed = initialSpeed;
	// The first step ends this gust at once and opens a calm.
	m_bInGust = true;
}

int CEnvWindShared::WrapDirection(int degrees)
{
	// Only the low 16 bits of the units count; a yaw past about 11.8 million degrees (a map's) makes
	// more units than an int holds, so they are taken wide.
	const int64_t units = static_cast<int64_t>(static_cast<float>(degrees) * 182.04445f);
	return static_cast<int>(static_cast<float>(units & 0xFFFF) * 0.0054931640625f);
}

void (*CEnvWindShared::s_pfnDestroyWindSound)(CSoundPatch*) = nullptr;

CEnvWindShared::~CEnvWindShared()
{
	if (m_pWindSoundPatch && s_pfnDestroyWindSound)
		s_pfnDestroyWindSound(m_pWindSoundPatch);
}

float CEnvWindShared::WindThinkAt(float time, float currentTime)
{
	// The wobble changes once per period of simulated time, however often this runs.
	while (time >= m_flNextVariationTime)
	{
		m_flDirVariation = m_VariationStream.RandomFloat(-10.0f, 10.0f);
		m_flSpeedVariation = 1.0f + m_VariationStream.RandomFloat(-0.2f, 0.2f);
		m_flNextVariationTime += kWobblePeriod;
	}

	for (;;)
	{
		float dt = time - m_flSimulatedTime;
		const float toSwitch = m_flNextSwitchTime - m_flSimulatedTime;
		const bool switches = dt > toSwitch;
		if (switches)
			dt = toSwitch;

		if (m_flTargetWindSpeed > m_flWindSpeed)
		{
			m_flWindSpeed += kAcceleration * dt;
			if (m_flWindSpeed > m_flTargetWindSpeed)
				m_flWindSpeed = m_flTargetWindSpeed;
		}
		else if (m_flTargetWindSpeed < m_flWindSpeed)
		{
			m_flWindSpeed -= kDeceleration * dt;
			if (m_flWindSpeed < m_flTargetWindSpeed)
				m_flWindSpeed = m_flTargetWindSpeed;
		}

		if (!switches)
			break;
		m_flSimulatedTime = m_flNextSwitchTime;
		if (m_bInGust)
		{
			m_flTargetWindSpeed = static_cast<float>(m_GustStream.RandomInt(m_iMinWind, m_iMaxWind));
			m_bInGust = false;
			// A calm that takes back the whole gust after it would never let catching up end: it counts as none.
			const float calm = m_GustStream.RandomFloat(0.0f, m_flMaxGustDelay) + m_flMinGustDelay;
			m_flNextSwitchTime += calm + kGustLength > 0.0f ? calm : 0.0f;
		}
		else
		{
			m_flTargetWindSpeed = static_cast<float>(m_GustStream.RandomInt(m_iMinGust, m_iMaxGust));
			const int change = m_GustStream.RandomInt(-m_iGustDirChange, m_iGustDirChange);
			m_iWindDir = WrapDirection(m_iWindDir + change);
			m_bInGust = true;
			m_flNextSwitchTime += kGustLength;
		}
	}

	m_flSimulatedTime = time;
	const float yaw = (static_cast<float>(m_iWindDir) + m_flDirVariation) * (kPi / 180.0f);
	const float speed = m_flSpeedVariation * m_flWindSpeed;
	g_vecCurrentWind = Vector(std::cos(yaw) * speed, std::sin(yaw) * speed, 0.0f);
	return time + 0.01f - currentTime;
}

void GetCurrentWindVelocity(float, Vector& velocity) { velocity = g_vecCurrentWind; }

void ResetWindVelocity() { g_vecCurrentWind = Vector(0.0f, 0.0f, 0.0f); }
