#pragma once
// "point_viewcontrol": takes over a player's view for a scripted shot. While
// on, the player sees from this camera, which can look at a target (or one of
// its attachments), fly a chain of path corners, start at the player's eyes and
// freeze the player; the player's camera zone is -2 so fixed cameras step aside.
#include "server/entity/baseentity.h"
#include "server/entity/entityoutput.h"

class CBasePlayer;

class CTriggerCamera : public CBaseEntity
{
public:
	QV_CLASS(CTriggerCamera, CBaseEntity);
	DATA_DECLARE();

	enum
	{
		SF_CAMERA_PLAYER_POSITION = 0x01,
		SF_CAMERA_PLAYER_TARGET = 0x02,
		SF_CAMERA_PLAYER_TAKECONTROL = 0x04,
		SF_CAMERA_PLAYER_INFINITE_WAIT = 0x08,
		SF_CAMERA_PLAYER_SNAP_TO = 0x10,
		SF_CAMERA_PLAYER_NOT_SOLID = 0x20,
		SF_CAMERA_PLAYER_INTERRUPT = 0x40,
	};

	void Spawn() override;
	bool KeyValue(const char* keyName, const char* value) override;
	bool KeyValueVector(const char* keyName, const Vector& value) override
	{
		return BaseClass::KeyValueVector(keyName, value);
	}
	bool KeyValueFloat(const char* keyName, float value) override { return BaseClass::KeyValueFloat(keyName, value); }
	int UpdateTransmitState() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;

	void InputEnable(InputData& data);
	void InputDisable(InputData& data);
	void Enable();
	void Disable();
	// Every frame while there is a target: turn towards it, damp, move.
	void FollowTarget();
	// Follows the path corners and watches the player's buttons.
	void Move();

	bool IsOn() const { return m_state != 0; }
	CBasePlayer* GetPlayer() const;

	EHANDLE m_hPlayer;
	EHANDLE m_hTarget;
	CBaseEntity* m_pPath = nullptr;
	string_t m_sPath;
	float m_flWait = 0.0f;
	float m_flReturnTime = 0.0f;
	float m_flStopTime = 0.0f;
	float m_moveDistance = 0.0f;
	float m_targetSpeed = 0.0f;
	float m_initialSpeed = 0.0f;
	float m_acceleration = 0.0f;
	float m_deceleration = 0.0f;
	int m_state = 0;
	Vector m_vecMoveDir;
	string_t m_iszTargetAttachment;
	int m_iAttachmentIndex = 0;
	bool m_bSnapToGoal = false;
	int m_nPlayerButtons = 0;
	COutputEvent m_OnEndFollow;
};
