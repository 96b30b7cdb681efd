#pragma once
// The game is played through fixed, look-at and rail cameras, one per camera
// zone of the map. QVCameraInfo holds the map's cameras (read from the map's
// camera file), follows the player's zone every frame and computes the view:
// cut or blended between cameras, rail cameras kept in pace with the player.
#include <cstdint>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"

// A point of a camera rail or player track and its normalised distance along it.
struct QVCameraPoint
{
	Vector pos;
	float t = 0.0f;
};

// Per segment: a track's segment vector divided by its squared length (for
// projection), or a rail's first point; and the segment's length.
struct QVCameraSegment
{
	Vector vec;
	float length = 0.0f;
};

enum QVCameraType
{
	QV_CAMERA_NONE = 0,
	QV_CAMERA_LOOK_AT = 1,
	QV_CAMERA_FIXED = 2,
	QV_CAMERA_SECURITY = 3,
	QV_CAMERA_RAIL = 4,
};

struct QVCameraRecord
{
	int32_t id = -1;
	int32_t type = QV_CAMERA_NONE;
	Vector position;
	QAngle angles;
	float fov = 0.0f;
	float spare = 0.0f;
	bool moveFromPrev = false;
	bool move2Next = false;
	float forceLead = 0.0f;
	float movingDrag = 0.0f;
	float stillDrag = 0.0f;
	float maxPitch = 0.0f;
	float maxYaw = 0.0f;
	std::vector<QVCameraPoint> rail;
	std::vector<QVCameraPoint> track;
	float railLength = 0.0f;
	float trackLength = 0.0f;
	std::vector<QVCameraSegment> railSegments;
	std::vector<QVCameraSegment> trackSegments;
};

// The transition between two camera positions: accelerate, cruise, decelerate.
class CamVeloc
{
public:
	// Plans the move; a move under 0.001 units or not finite is finished at once.
	void Start(const Vector& from, const Vector& to, float accel, float decel, float cruiseSpeed);
	void Advance(float dt);
	const Vector& Position() const { return m_position; }
	float Speed() const { return m_speed; }
	// Elapsed time over total time, 1 once finished.
	float Fraction() const;
	bool Finished() const { return m_bFinished; }
	float CruiseSpeed() const { return m_cruise; }
	float TotalTime() const { return m_total; }

private:
	Vector m_start, m_end, m_dir, m_position;
	float m_length = 0, m_accel = 0, m_decel = 0, m_cruise = 0;
	float m_accelTime = 0, m_accelDist = 0, m_cruiseTime = 0, m_total = 0;
	float m_elapsed = 0, m_speed = 0;
	bool m_bFinished = true;
};

// A rail camera's mover: a spring toward a goal on the rail, a little ahead of
// the player's place on the track, with drag.
class CamVeloc2
{
public:
	void Start(const std::vector<QVCameraPoint>& rail, const Vector& position, float lead, float movingDrag,
			   float stillDrag);
	void makeMove(float dt, float trackParam, bool moving);
	const Vector& Position() const { return m_position; }
	const Vector& Velocity() const { return m_velocity; }

private:
	std::vector<QVCameraPoint> m_rail;
	Vector m_position, m_velocity;
	float m_lead = 0, m_maxLead = 0, m_lastParam = 0;
	float m_movingDamping = 0, m_standingDamping = 0;
	float m_spring = 5.0f, m_gate = 1.0f, m_stopThreshold = 2000.0f;
};

class QVCameraInfo
{
public:
	QVCameraInfo();

	// Level start: reads "maps/<map>_cameraInfo.binary" from the write folder, else
	// the game folder; a missing file leaves no cameras.
	void Load(const char* mapName);
	// Writes the cameras back when one was replaced; false when that failed.
	bool Save();
	void Reset();

	// Once a frame; the result is whether the view is pinned. moved is set when
	// camera logic moved the view this frame.
	bool Update(float frameTime, int32_t zone, const Vector& eye, const QAngle& viewAngles, const Vector& velocity,
				bool& moved);

	const Vector& GetViewOrigin() const;
	const QAngle& GetViewAngles() const;
	// 75 when the value is below 0 or above 200.
	float GetViewFOV() const;

	void SetOverride(const Vector& position, const QAngle& angles, float fov);
	void ClearOverride() { m_bOverride = false; }
	bool IsOverridden() const { return m_bOverride; }

	QVCameraRecord GetCurrentCamera() const;
	QVCameraRecord GetCamera(int32_t id) const;
	void ReplaceCamera(const QVCameraRecord& record);

	// The file's bytes in and out, for Load and Save and their tests.
	void ParseFile(const std::string& bytes, const char* name);
	std::string BuildFile() const;
	static void PrepareRail(QVCameraRecord& camera);

	const std::vector<QVCameraRecord>& Cameras() const { return m_Cameras; }
	const std::string& FilePath() const { return m_FilePath; }
	bool IsChanged() const { return m_bChanged; }
	bool IsBlending() const { return m_bBlending; }
	int32_t CurrentZone() const { return m_CurrentZone; }

	// The track parameter of the eye on a camera's player track.
	static float ProjectOnTrack(const QVCameraRecord& camera, const Vector& eye, int* segment = nullptr);
	static Vector RailPointAt(const QVCameraRecord& camera, float t);
	// A look angle (0 pitch, 1 yaw) kept within the camera's limit around its base.
	static float ClampLookAngle(const QVCameraRecord& camera, int which, const QAngle& freeLook);

	// The instance "qv_saveCameraInfo" saves: the one reset last.
	static QVCameraInfo* Active();

private:
	bool SwitchZone(int32_t zone);
	int FindCamera(int32_t id) const;
	QVCameraRecord* Current();
	QVCameraRecord* Previous();
	void UpdateCurrentCamera();
	void StartRailMover(QVCameraRecord& camera);

	bool m_bChanged = false;
	bool m_bOverride = false;
	bool m_bBlending = false;
	bool m_bReplaced = false;
	bool m_bFirstFrame = true;
	std::string m_FilePath;
	std::vector<QVCameraRecord> m_Cameras;
	CamVeloc m_Transition;
	CamVeloc2 m_RailMover;
	Vector m_EyePosition;
	Vector m_ViewPosition, m_TargetPosition, m_OverridePosition;
	QAngle m_ViewAngles, m_TargetAngles, m_OverrideAngles;
	float m_flViewFOV = 0, m_flTargetFOV = 0, m_flOverrideFOV = 0;
	QAngle m_PlayerAngles;
	QAngle m_BlendStartAngles;
	int32_t m_RequestedZone = -1, m_CurrentZone = -1, m_CurrentIndex = -1, m_PreviousZone = -1, m_PreviousIndex = -1;
};
