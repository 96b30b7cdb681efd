#pragma once
// Small saved records NPC classes embed: the shot regulator that turns fire
// into bursts and rests, a value moved toward a target with acceleration and
// a soft stop, and a monitor of whether an entity moved off its mark.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "server/entity/datadesc.h"

class CBaseEntity;

class CAI_ShotRegulator
{
public:
	DECLARE_SIMPLE_DATADESC();

	void SetBurstShotCountRange(int minShots, int maxShots);
	void SetRestInterval(float minRest, float maxRest);
	void SetBurstInterval(float minInterval, float maxInterval);
	void SetParameters(int minShots, int maxShots, float minRest, float maxRest);
	int GetBurstShotsRemaining() const { return m_nBurstShotsRemaining; }
	void SetBurstShotsRemaining(int shots) { m_nBurstShotsRemaining = static_cast<int16_t>(shots); }
	// A new burst count; with fireNow the next shot may go at once, else after a rest.
	void Reset(bool fireNow = true);
	bool ShouldShoot() const;
	bool IsInRestInterval() const;
	float NextShotTime() const { return m_flNextShotTime; }
	void FireNoEarlierThan(float time);
	void OnFiredWeapon();
	// For tests and scripted moments: set the state outright.
	void SetRestInterval(bool resting) { m_bInRestInterval = resting; }
	void SetNextShotTime(float time) { m_flNextShotTime = time; }

private:
	float m_flNextShotTime = -1.0f;
	bool m_bInRestInterval = false;
	int16_t m_nBurstShotsRemaining = 1;
	int16_t m_nMinBurstShots = 1;
	int16_t m_nMaxBurstShots = 1;
	float m_flMinRestInterval = 0.0f;
	float m_flMaxRestInterval = 0.0f;
	float m_flMinBurstInterval = 0.0f;
	float m_flMaxBurstInterval = 0.0f;
};

class CAI_AccelDecay
{
public:
	DECLARE_SIMPLE_DATADESC();
	void SetParameters(float minVelocity, float maxVelocity, float accelPercent, float decay);
	void SetMaxVelocity(float maxVelocity);
	// The value moved from current toward target over dt.
	float Update(float current, float target, float dt);

private:
	float m_velocity = 0.0f;
	float m_maxVelocity = 0.0f;
	float m_minVelocity = 0.0f;
	float m_invDecay = 0.0f;
	float m_decayTime = 0.0f;
	float m_accel = 0.0f;
};

class CAI_MoveMonitor
{
public:
	DECLARE_SIMPLE_DATADESC();
	void SetMark(CBaseEntity* entity, float tolerance);
	void ClearMark() { m_flMarkTolerance = -1.0f; }
	bool IsMarkSet() const { return m_flMarkTolerance != -1.0f; }
	bool TargetMoved(CBaseEntity* entity) const;

private:
	Vector m_vMark;
	float m_flMarkTolerance = -1.0f;
};
