#pragma once
// "script_intro": stages a map's introduction. It names a camera whose view the
// client renders through the intro's screen-space effect, steps through blend
// modes of that effect on a schedule, blends the field of view and fades the
// screen to a colour. The server only stores and sends the values; while an
// intro is active the player's visible set also holds the camera's position.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

class CBasePlayer;

class CScriptIntro : public CBaseEntity
{
public:
	QV_CLASS(CScriptIntro, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	QV_SEND_TABLE_ACCESS(DT_ScriptIntro);

	// The longest text of a string input that is read; the rest is ignored.
	static constexpr int kMaxInputText = 254;

	void Precache() override;
	void Spawn() override;
	void PostConstructor(const char* className) override;
	int UpdateTransmitState() override;

	// False unless the intro is active and its camera exists; else the camera and its origin.
	bool GetActiveCameraOrigin(Vector* origin, CBaseEntity** camera);

	void InputSetCameraViewEntity(InputData& data);
	void InputSetBlendMode(InputData& data);
	void InputSetNextBlendMode(InputData& data);
	void InputSetNextBlendTime(InputData& data);
	void InputAdvanceToNextBlendMode(InputData& data);
	void InputSetFOV(InputData& data);
	void InputSetNextFOV(InputData& data);
	void InputSetFOVBlendTime(InputData& data);
	void InputActivate(InputData& data);
	void InputDeactivate(InputData& data);
	void InputFadeTo(InputData& data);
	void InputSetFadeColor(InputData& data);

	bool IsActive() const { return m_bActive; }
	int GetBlendMode() const { return m_iBlendMode; }
	int GetNextBlendMode() const { return m_iNextBlendMode; }
	float GetNextBlendTime() const { return m_flNextBlendTime; }
	float GetBlendStartTime() const { return m_flBlendStartTime; }
	int GetFOV() const { return m_iFOV; }
	int GetNextFOV() const { return m_iNextFOV; }
	float GetNextFOVBlendTime() const { return m_flNextFOVBlendTime; }
	float GetFOVBlendStartTime() const { return m_flFOVBlendStartTime; }
	const float* GetFadeColor() const { return m_flFadeColor; }
	float GetFadeAlpha() const { return m_flFadeAlpha; }
	float GetFadeDuration() const { return m_flFadeDuration; }
	CBaseEntity* GetCameraEntity() const { return m_hCameraEntity.Get(); }
	const Vector& GetCameraView() const { return m_vecCameraView; }
	const QAngle& GetCameraViewAngles() const { return m_vecCameraViewAngles; }

private:
	// The class name the warnings of the string inputs give ("" without one).
	const char* ClassText() const;

	Vector m_vecPlayerView;
	QAngle m_vecPlayerViewAngles;
	Vector m_vecCameraView;
	QAngle m_vecCameraViewAngles;
	int32_t m_iBlendMode = 0;
	int32_t m_iNextBlendMode = 0;
	float m_flNextBlendTime = 0.0f;
	float m_flBlendStartTime = 0.0f;
	bool m_bActive = false;
	int32_t m_iNextFOV = 0;
	float m_flNextFOVBlendTime = 0.0f;
	float m_flFOVBlendStartTime = 0.0f;
	int32_t m_iFOV = 0;
	float m_flFadeColor[3] = {0.0f, 0.0f, 0.0f};
	float m_flFadeAlpha = 0.0f;
	float m_flFadeDuration = 0.0f;
	EHANDLE m_hCameraEntity;
};

// The intro activated last (none at first).
extern EHANDLE g_hCurrentScriptIntro;

// Reads up to maxValues decimal numbers from the first kMaxInputText characters
// of text, split at spaces; answers how many tokens there were (at most maxValues).
int ReadIntroNumbers(const char* text, float* values, int maxValues);

// The player's visibility hook: adds the active intro camera's position to what
// the player's client receives, and turns a point camera on.
void ScriptIntroSetupVisibility(CBasePlayer* player);
