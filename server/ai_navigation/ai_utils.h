#pragma once
// Small saved records NPC classes embed: the shot regulator that turns fire
// into bursts and rests, a value moved toward a target with acceleration and
// a soft stop, a monitor of whether an entity moved off its mark, and the free
// pass that lets a target who ducked into cover stay unseen for a while.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "server/ai/ai_component.h"
#include "shared/entity/datadesc.h"
#include "server/entity/ehandle.h"

class CBaseEntity;

class CAI_ShotRegulator
{
public:
	DATA_DECLARE_PLAIN();

	void SetBurstShotCountRange(int minShots, int maxShots);
	void SetRestInterval(float minRest, float maxRest);
	void SetBurstInterval(float minInterval, float maxInterval);
	void SetParameters(int minShots, int maxShots, float minRest, float maxRest);
	void GetBurstShotCountRange(int* minShots, int* maxShots) const
	{
		*minShots = m_nMinBurstShots;
		*maxShots = m_nMaxBurstShots;
	}
	void GetRestInterval(float* minRest, float* maxRest) const
	{
		*minRest = m_flMinRestInterval;
		*maxRest = m_flMaxRestInterval;
	}
	void GetBurstInterval(float* minInterval, float* maxInterval) const
	{
		*minInterval = m_flMinBurstInterval;
		*maxInterval = m_flMaxBurstInterval;
	}
	int GetBurstShotsRemaining() const { return m_nBurstShotsRemaining; }
	void SetBurstShotsRemaining(int shots) { m_nBurstShotsRemaining = static_cast<int16_t>(shots); }
	// A new burst count; with fireNow the next shot may go at once, else after a rest.
	void Reset(bool fireNow = true);
	bool ShouldShoot() const;
	bool IsInRestInterval() const;
	float NextShotTime() const { return m_flNextShotTime; }
	void FireNoEarlierThan(float time);
	void OnFiredWeapon();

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
	DATA_DECLARE_PLAIN();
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
	DATA_DECLARE_PLAIN();
	void SetMark(CBaseEntity* entity, float tolerance);
	void ClearMark() { m_flMarkTolerance = -1.0f; }
	bool IsMarkSet() const { return m_flMarkTolerance != -1.0f; }
	bool TargetMoved(CBaseEntity* entity) const;

private:
	Vector m_vMark;
	float m_flMarkTolerance = -1.0f;
};

// How a free pass is earned, spent and refilled; the NPC that embeds the pass may take some of them as map keys.
struct AI_FreePassParams_t
{
	DATA_DECLARE_PLAIN();
	float timeToTrigger = 0.0f;		  // unseen and harmless this long before a pass is granted
	float duration = 0.0f;			  // a full pass; passes are off below 0.1
	float moveTolerance = 0.0f;		  // how far a seen target may move from its mark before the pass ends
	float refillRate = 0.0f;		  // pass time regained per second unseen
	float coverDist = 0.0f;			  // how close behind the blocking surface the target must be
	float peekTime = 0.0f;			  // unseen this long, the target must show both peek points to be seen
	float peekTimeAfterDamage = 0.0f; // the same, counted from when the target last hurt the NPC
	float peekEyeDist = 0.0f;		  // sideways offset of the peek points from the target's eyes
	float peekEyeDistZ = 0.0f;		  // downward offset of the peek points
};

// Lets a target (the player, as a rule) that broke the NPC's line of sight from close behind cover stay unseen for
// a limited time, so that the NPC does not track a hidden player unfairly. Updated by its NPC ten times a second.
class CAI_FreePass : public CAI_Component
{
public:
	DATA_DECLARE_PLAIN();
	explicit CAI_FreePass(CAI_BaseNPC* outer = nullptr) : CAI_Component(outer) {}

	void SetPassTarget(CBaseEntity* target);
	CBaseEntity* GetPassTarget() const { return m_hTarget.Get(); }
	void SetParams(const AI_FreePassParams_t& params) { m_Params = params; }
	const AI_FreePassParams_t& GetParams() const { return m_Params; }
	float GetTimeRemaining() const { return m_FreePassTimeRemaining; }
	void SetTimeRemaining(float seconds) { m_FreePassTimeRemaining = seconds; }

	void Update();
	// Ends the pass; with updateMemory the NPC learns where the target is.
	void Revoke(bool updateMemory = false);
	bool HasPass() const { return m_FreePassTimeRemaining > 0.0f; }
	// Whether a target the NPC's own test finds visible counts as seen: never during a pass, and after a long
	// time unseen only when both peek points beside its eyes can be seen.
	bool ShouldAllowFVisible(bool baseResult);

private:
	EHANDLE m_hTarget;
	float m_FreePassTimeRemaining = 0.0f;
	CAI_MoveMonitor m_FreePassMoveMonitor;
	AI_FreePassParams_t m_Params;
};
