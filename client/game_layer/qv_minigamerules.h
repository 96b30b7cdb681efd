#pragma once
// The rules the minigames share, apart from any drawing: the fixed-spot aim,
// the charge meter, the throw force and the opponent's score.
#include "brodel1/math/vector.h"

// Mouse aim around a start direction. Offsets past a range below 360 are pinned
// to the range; yaw stays in [0, 360); roll is never turned.
struct QVMinigameAim
{
	QAngle view;
	QAngle base;
	float m_flPitchOffset = 0.0f;
	float m_flYawOffset = 0.0f;
	float m_flPitchRange = 360.0f;
	float m_flYawRange = 90.0f;
	// Kept with the other limits; the roll never turns.
	float m_flRollRange = 0.0f;

	void Start()
	{
		base = view;
		m_flPitchOffset = m_flYawOffset = 0.0f;
	}
	// The mouse deltas, already scaled by the yaw and pitch speeds.
	void Move(float yawDelta, float pitchDelta);
};

// The throw charge, 0..1, rising 0.7 a second and falling 0.8, turning at the ends.
struct QVChargeMeter
{
	float m_flCharge = 0.0f;
	bool m_bChargeRising = true;
	bool m_bCharging = false;

	void Begin()
	{
		m_flCharge = 0.0f;
		m_bCharging = true;
	}
	void Step(float seconds);
};

// 2^7.25 at no charge, 2048 at full charge.
float QVThrowForce(float charge);

// min + r mod (max - min) with r drawn by RandomInt(0, 32767); min when max - min < 1.
int QVOpponentScore(int minimum, int maximum);

// The meter bar's colour: green at 0, yellow at 0.5, red at 1.
void QVChargeColour(float charge, int& red, int& green);
