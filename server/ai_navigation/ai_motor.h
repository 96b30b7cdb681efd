#pragma once
// Turns an NPC toward its ideal yaw at its yaw speed and passes the movement
// callbacks on to the local navigator. Ground moves come with navigation: the
// motor does not move the NPC yet.
#include "server/ai/ai_component.h"
#include "server/ai_navigation/ai_movesink.h"

struct Vector;
class CAI_MoveProbe;

// An angle brought into 0..360 in steps of 360/65536.
inline float AI_AngleMod(float degrees)
{
	return (360.0f / 65536.0f) * static_cast<float>(static_cast<int>(degrees * (65536.0f / 360.0f)) & 65535);
}

class CAI_Motor : public CAI_Component, public CAI_ProxyMovementSink
{
public:
	using CAI_Component::CAI_Component;

	// Makes the sink the one the movement callbacks go to, and keeps the NPC's move probe as it is now.
	void ConnectMovementSink(IAI_MovementSink* sink);
	CAI_MoveProbe* GetMoveProbe() const { return m_pMoveProbe; }

	float GetIdealYaw() const { return m_IdealYaw; }
	void SetIdealYaw(float yaw) { m_IdealYaw = yaw; }
	// The yaw still to turn, -180..180.
	float DeltaIdealYaw() const;
	// Speed -1: the NPC's own; -2: keep the speed set last.
	void SetYawSpeed(float speed) { m_YawSpeed = speed; }
	float GetYawSpeed() const;
	void SetIdealYawToTarget(const Vector& target, float speed = -2.0f, float offset = 0.0f);
	void SetIdealYawAndUpdate(float yaw, float speed = -1.0f);
	void SetIdealYawToTargetAndUpdate(const Vector& target, float speed = -1.0f);
	// Turns toward the ideal yaw by what the speed allows since the last turn.
	void UpdateYaw(float speed = -1.0f);

private:
	CAI_MoveProbe* m_pMoveProbe = nullptr;
	float m_IdealYaw = 0.0f;
	float m_YawSpeed = -1.0f;
	float m_flLastYawUpdate = -1.0f;
};
