#pragma once
// The ball field: an invisible volume that keeps a number of energy balls
// bouncing between its top and bottom faces, counts those still inside, replaces
// the ones lost and, with the catch flag, takes thrown balls back.
#include "brodel1/containers/utlvector.h"
#include "server/entity/baseentity.h"
#include "server/entity/entityoutput.h"

class CPropCombineBall;
class ISaveRestoreOps;

enum
{
	SF_SPAWNER_START_DISABLED = 0x1000,
	SF_SPAWNER_POWER_SUPPLY = 0x2000,
};

class CFuncCombineBallSpawner : public CBaseEntity
{
public:
	QV_CLASS(CFuncCombineBallSpawner, CBaseEntity);
	DATA_DECLARE();

	void Precache() override;
	void Spawn() override;

	void BallThink();
	void GrabBallTouch(CBaseEntity* other);
	void InputEnable(InputData& data);
	void InputDisable(InputData& data);
	void Enable();
	void Disable();

	Vector PickRandomPointOnFace(bool top) const;
	void NoteBallGrabbed(CPropCombineBall* ball);
	void QueueBallReplacement();
	void QueueBallRespawn(float delay);
	void FireBallHitSide(bool top, CPropCombineBall* ball);

	float MinSpeed() const { return m_flMinSpeed; }
	float MaxSpeed() const { return m_flMaxSpeed; }
	int PendingBalls() const { return m_BallRespawnTime.Count(); }
	int BallsInField() const { return m_nBallsRemainingInField; }
	bool IsEnabled() const { return m_bEnabled; }

	CUtlVector<float> m_BallRespawnTime;
	int32_t m_nBallCount = 0;
	int32_t m_nBallsRemainingInField = 0;
	float m_flBallRadius = 20.0f;
	float m_flMinSpeed = 0.0f;
	float m_flMaxSpeed = 0.0f;
	float m_flRadius = 0.0f;
	float m_flBallRespawnTime = 0.0f;
	float m_flDisableTime = 0.0f;
	bool m_bEnabled = false;

	COutputEvent m_OnBallGrabbed;
	COutputEvent m_OnBallReinserted;
	COutputEvent m_OnBallHitTopSide;
	COutputEvent m_OnBallHitBottomSide;
	COutputEvent m_OnLastBallGrabbed;
	COutputEvent m_OnFirstBallReinserted;

private:
	void SpawnOneBall();
	Vector PickRandomPointOnFloor() const;
	void AddEntry(float time);
};

// The save operations of the field's pending-ball times: a 32-bit count, then the times.
ISaveRestoreOps* GetBallRespawnTimeSaveOps();
