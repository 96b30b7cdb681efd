#pragma once
// "npc_combine_camera": a mounted camera that sweeps, locks on to what it sees and
// follows it with its lens. A player inside its inner radius sets it off (and,
// with flag 0x20, makes it angry: a red eye and four flash photographs); other
// characters are greeted once and then ignored.
#include "server/ai/ai_basenpc.h"
#include "server/entity/ehandle.h"

class CSprite;

constexpr int SF_COMBINE_CAMERA_BECOMEANGRY = 0x20;
constexpr int SF_COMBINE_CAMERA_IGNOREENEMIES = 0x40;
constexpr int SF_COMBINE_CAMERA_STARTINACTIVE = 0x80;

enum CameraEyeState
{
	CAMERA_EYE_IDLE = 0,
	CAMERA_EYE_SEEKING_TARGET = 1,
	CAMERA_EYE_FOUND_TARGET = 2,
	CAMERA_EYE_ANGRY = 3,
	CAMERA_EYE_DORMANT = 4,
	CAMERA_EYE_DEAD = 5,
	CAMERA_EYE_DISABLED = 6,
	CAMERA_EYE_HAPPY = 7,
};

class CNPC_CombineCamera : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_CombineCamera, CAI_BaseNPC);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	void DrawDebugGeometryOverlays() override;
	int DrawDebugTextOverlays() override;
	int Classify() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	Vector EyePosition() override;
	bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	// The view cone follows the lens.
	Vector EyeDirection2D() override;
	bool IsValidEnemy(CBaseEntity* entity) override;
	float MaxYawSpeed() override;
	Vector GetShootOffset(int activity) override;

	void InputEnable(InputData& data);
	void InputDisable(InputData& data);
	void InputToggle(InputData& data);
	void InputSetAngry(InputData& data);
	void InputSetIdle(InputData& data);

	void Deploy();
	void ActiveThink();
	void SearchThink();
	void DeathThink();

	bool PreThink();
	CBaseEntity* FindTarget();
	void TrackTarget(CBaseEntity* target);
	bool TurnTowardGoal();
	void SetAngry(bool angry);
	void SetEyeState(int state);
	void UpdateFlash();
	void SetHullDepth(float depth);

	CSprite* EyeGlow() const;
	CSprite* EyeFlash() const;
	bool IsAngry() const { return m_bAngry; }
	bool IsEnabled() const { return m_bEnabled; }
	bool IsActive() const { return m_bActive; }
	int InnerRadius() const { return m_nInnerRadius; }
	int OuterRadius() const { return m_nOuterRadius; }
	int ClickCount() const { return m_nClickCount; }
	float ClickTime() const { return m_flClickTime; }
	float EyeHappyTime() const { return m_flEyeHappyTime; }
	CBaseEntity* EnemyTarget() const { return m_hEnemyTarget.Get(); }

	int m_iAmmoType = -1;
	int m_iMinHealthDmg = 0;

private:
	int m_nInnerRadius = 0;
	int m_nOuterRadius = 0;
	bool m_bActive = false;
	bool m_bAngry = false;
	bool m_bBlinkState = false;
	bool m_bEnabled = false;
	string_t m_sDefaultTarget = STRING_NONE;
	EHANDLE m_hEnemyTarget;
	float m_flPingTime = 0.0f;
	float m_flClickTime = 0.0f;
	int m_nClickCount = 0;
	float m_flMoveSoundTime = 0.0f;
	float m_flTurnOffEyeFlashTime = 0.0f;
	float m_flEyeHappyTime = 0.0f;
	QAngle m_vecGoalAngles;
	EHANDLE m_pEyeGlow;
	EHANDLE m_pEyeFlash;
};
