#pragma once
// The camera of a broadcast-relay viewer: the director's events on the relay
// stream say what to show (a fixed camera, a player's eyes, a chase behind a
// player, or the cameraman's own view) and the camera turns that into a view.
#include "brodel1/math/vector.h"
#include "platform/engine/game_events.h"

class C_BaseEntity;
class C_BasePlayer;
class CUserCmd;

enum
{
	KRTV_CAM_FIXED = 2,
	KRTV_CAM_IN_EYE = 3,
	KRTV_CAM_CHASE = 4,
	KRTV_CAM_ROAMING = 5,
};

class C_KRTVCamera final : public IGameEventListener2
{
public:
	C_KRTVCamera();

	void Init();
	void Shutdown();
	void ResetState();
	void FireGameEvent(IGameEvent* event) override;
	// Where the relay viewer looks from this frame; outputs stay as they are when nothing is shown.
	void ComputeView(Vector& origin, QAngle& angles, float& fov);

	int CurrentMode();
	void ChangeMode(int mode) { m_iMode = mode; }
	C_BaseEntity* PrimaryTargetEntity();
	C_BaseEntity* CameramanEntity();
	// The next (or previous) player who is not observing; wraps; stays put when there is none.
	void CycleTarget(bool backwards);
	// The first player of that name in any letter case who plays (or is on team 1).
	void TargetPlayerByName(const char* name);
	// Free flight of the local player while a relay demo plays.
	void FlyByCommand(CUserCmd* cmd);

	int m_iMode = KRTV_CAM_FIXED;
	int m_iCameramanIndex = 0;
	Vector m_vecCameraOrigin;
	QAngle m_angCameraAngles;
	int m_iPrimaryTarget = 0;
	int m_iSecondaryTarget = 0;
	float m_flFieldOfView = 90.0f;
	float m_flChaseHeight = 0.0f;
	float m_flChaseDistance = 96.0f;
	float m_flCurrentDistance = 96.0f;
	float m_flChaseYawOffset = 0.0f;
	float m_flChasePitchOffset = 0.0f;
	float m_flAngleInertia = 10.0f;

private:
	C_BasePlayer* CameramanPlayer();
	void ComputeFixed(Vector& origin, QAngle& angles, float& fov);
	void ComputeInEye(Vector& origin, QAngle& angles, float& fov);
	void ComputeRoaming(Vector& origin, QAngle& angles, float& fov);
	void ComputeChase(Vector& origin, QAngle& angles);
};

C_KRTVCamera* KRTVCamera();
