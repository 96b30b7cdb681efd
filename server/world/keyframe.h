#pragma once
// Keyframed movement: "keyframe_track" keys form a doubly linked chain of
// poses with a travel speed; "move_keyframed" is the chain's first key and
// walks it key by key, forwards to the end and back again.
#include "server/entity/pointentity.h"

class CPathKeyFrame : public CLogicalEntity
{
public:
	QV_CLASS(CPathKeyFrame, CLogicalEntity);
	DATA_DECLARE();

	void Spawn() override;
	void Activate() override;
	void UpdateOnRemove() override;

	// +1 the next key, -1 the previous one, else this key.
	CPathKeyFrame* NextKey(int direction);
	void CalculateFrameDuration();

	Vector m_Origin;
	QAngle m_Angles;
	Quaternion m_qAngle;
	string_t m_iNextKey;
	float m_flNextTime = 0.0f;
	CPathKeyFrame* m_pNextKey = nullptr;
	CPathKeyFrame* m_pPrevKey = nullptr;
};

class CBaseMoveBehavior : public CPathKeyFrame
{
public:
	QV_CLASS(CBaseMoveBehavior, CPathKeyFrame);
	DATA_DECLARE();

	void Spawn() override;
	void Activate() override;
	bool IsMoving() override { return m_iDirection != 0; }
	void MoveDone() override;

	virtual bool StartKeyframeWalk(int direction);
	virtual void StopKeyframeWalk();

	// Takes the pose of the leg at the end of this tick, moves the clock on and ends the leg when it is over.
	void MoveThink();
	// The schedule's clock: the mover's local time.
	float Clock() const { return m_flLocalTime; }

	int m_iPositionInterpolator = 0;
	int m_iRotationInterpolator = 0;
	CPathKeyFrame* m_pCurrentKeyFrame = nullptr;
	CPathKeyFrame* m_pTargetKeyFrame = nullptr;
	CPathKeyFrame* m_pPreKeyFrame = nullptr;
	CPathKeyFrame* m_pPostKeyFrame = nullptr;
	float m_flAnimStartTime = 0.0f;
	float m_flAnimEndTime = 0.0f;
	float m_flAverageSpeedAcrossFrame = 0.0f;
	float m_flTimeIntoFrame = 0.0f;
	int m_iDirection = 0;
};
