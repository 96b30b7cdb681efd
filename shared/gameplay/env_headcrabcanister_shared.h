#pragma once
// The headcrab canister's flight: a closed-form path both libraries evaluate
// from the same numbers. An optional first phase is a parabola in the 3D sky
// box's coordinates that meets the world line exactly at its entry point and
// speed; the world phase is a straight line at constant speed to the impact.
// The canister spins about its long axis all the way; where the world phase's
// spin is counted from is each library's own (canister_binding.h).
#include "brodel1/math/vector.h"
#include "shared/entity/datadesc.h"

class CEnvHeadcrabCanisterShared
{
public:
	// Its sixteen fields, saved, three of them read from the owning canister's map keys.
	DATA_DECLARE_PLAIN();

	CEnvHeadcrabCanisterShared() = default;
	virtual ~CEnvHeadcrabCanisterShared() = default;
	// The owner's copy marks the owner's network state changed.
	virtual void NetworkStateChanged() {}

	// A flight of the world line only, starting one flight's length from the impact.
	void InitInWorld(float launchTime, const Vector& startPosition, const QAngle& startAngles,
					 const Vector& direction, const Vector& impactPosition);
	// A sky-box phase first when the flight is long enough; else InitInWorld.
	void InitInSkybox(float launchTime, const Vector& startPosition, const QAngle& startAngles,
					  const Vector& direction, const Vector& impactPosition, const Vector& skyboxOrigin,
					  float skyboxScale);
	void GetPositionAtTime(float time, Vector& position, QAngle& angles) const;
	bool DidImpact(float time) const { return (time - m_flLaunchTime) >= m_flFlightTime; }
	// The world phase begins.
	void ConvertFromSkyboxToWorld();

	float GetEnterWorldTime() const { return m_flWorldEnterTime; }
	bool IsInSkybox() const { return m_bInSkybox; }

	// In the record's own order; the angles are kept as a vector (pitch, yaw, roll).
	Vector m_vecStartPosition{0.0f, 0.0f, 0.0f};
	Vector m_vecEnterWorldPosition{0.0f, 0.0f, 0.0f};
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	Vector m_vecStartAngles{0.0f, 0.0f, 0.0f};
	float m_flLaunchHeight = 0.0f;
	float m_flFlightSpeed = 0.0f;
	float m_flFlightTime = 0.0f;
	float m_flLaunchTime = -1.0f;
	float m_flWorldEnterTime = 0.0f;
	float m_flInitialZSpeed = 0.0f;
	float m_flZAcceleration = 0.0f;
	float m_flHorizSpeed = 0.0f;
	Vector m_vecSkyboxOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecParabolaDirection{0.0f, 0.0f, 0.0f};
	float m_flSkyboxScale = 0.0f;
	bool m_bInSkybox = false;

private:
	// A networked field is written, and its owner told, only when its value really changes.
	template <class T> void Write(T& field, const T& value)
	{
		if (field == value)
			return;
		field = value;
		NetworkStateChanged();
	}
};
