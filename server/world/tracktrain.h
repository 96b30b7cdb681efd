#pragma once
// The brush vehicle that rides a chain of track nodes: it looks ahead along
// the chain every tick, steers its velocity there, turns and banks, and tells
// every track it passes. Level logic drives it by inputs, a player by "set" uses.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

class CPathTrack;

class CFuncTrackTrain : public CBaseEntity
{
public:
	QV_CLASS(CFuncTrackTrain, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	enum
	{
		SF_TRACKTRAIN_NOPITCH = 0x1,
		SF_TRACKTRAIN_NOCONTROL = 0x2,
		SF_TRACKTRAIN_FORWARDONLY = 0x4,
		SF_TRACKTRAIN_PASSABLE = 0x8,
		SF_TRACKTRAIN_FIXED_ORIENTATION = 0x10,
		SF_TRACKTRAIN_HL_TRAIN = 0x80,
		SF_TRACKTRAIN_USE_MAXSPEED_FOR_PITCH = 0x100,
		SF_TRACKTRAIN_UNBLOCKABLE_BY_PLAYER = 0x200,
	};

	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	bool KeyValueVector(const char* keyName, const Vector& value) override
	{
		return BaseClass::KeyValueVector(keyName, value);
	}
	bool KeyValueFloat(const char* keyName, float value) override { return BaseClass::KeyValueFloat(keyName, value); }
	int ObjectCaps() override { return BaseClass::ObjectCaps() | 0x80 | 0x100; }
	void OnRestore() override;
	bool OnControls(CBaseEntity* controls) override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void Blocked(CBaseEntity* other) override;
	void UpdateOnRemove() override;
	bool CreateVPhysics() override;

	// Debug overlays: speed and angle lines (text bit 0x1; answers the next free
	// line), boxes at the origin and the front wheel (bit 0x4).
	int DrawDebugTextOverlays() override;
	void DrawDebugGeometryOverlays() override;

	void SetTrainSpeed(float speed);
	void StopTrain();
	void SetTravelDirection(bool forward);
	bool IsTravellingForward() const { return m_dir > 0; }
	void SetControlVolume(CBaseEntity* controls);
	float GetMaxSpeed() const { return m_maxSpeed; }
	CPathTrack* GetPath() const { return m_ppath; }

	// Think and move-done callbacks.
	void Next();
	void Find();
	void NearestPath();
	void DeadEnd();

	void InputStop(InputData& data);
	void InputResume(InputData& data);
	void InputReverse(InputData& data);
	void InputStartForward(InputData& data);
	void InputStartBackward(InputData& data);
	void InputToggle(InputData& data);
	void InputSetSpeed(InputData& data);
	void InputSetSpeedDir(InputData& data);
	void InputSetSpeedReal(InputData& data);

	// Sends "InPass" to the tracks from start up to, not including, end.
	static void FirePassAlong(CBaseEntity* activator, CPathTrack* start, CPathTrack* end, bool forward);

	float m_length = 0.0f;
	float m_height = 0.0f;
	float m_maxSpeed = 0.0f;
	float m_flBank = 0.0f;
	float m_flBlockDamage = 0.0f;
	string_t m_iszSoundMove;
	string_t m_iszSoundMovePing;
	string_t m_iszSoundStart;
	string_t m_iszSoundStop;
	int m_nMoveSoundMinPitch = 0;
	int m_nMoveSoundMaxPitch = 0;
	float m_flMoveSoundMinTime = 0.0f;
	float m_flMoveSoundMaxTime = 0.0f;
	float m_flNextMoveSoundTime = 0.0f;
	int m_eVelocityType = 0;
	int m_eOrientationType = 1;
	CPathTrack* m_ppath = nullptr;
	float m_dir = 1.0f;
	Vector m_controlMins;
	Vector m_controlMaxs;
	float m_flVolume = 0.0f;
	float m_oldSpeed = 0.0f;
	bool m_bSoundPlaying = false;

protected:
	void ReachTrack(CPathTrack* node);
	void UpdateTrainVelocity(CPathTrack* next, CPathTrack* nextNext, const Vector& nextPos, float frameTime);
	void UpdateTrainOrientation(CPathTrack* next, CPathTrack* nextNext, const Vector& nextPos, float frameTime);
	void TeleportToPathTrack(CPathTrack* track);
	void SoundUpdate();
	void SoundStop();
	float SoundRatio() const;
};
