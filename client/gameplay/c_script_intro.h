#pragma once
// A scripted intro on the client: the server's camera view, blend modes, field
// of view glide and fade become the record the view draws the intro from.
#include "client/entry/c_baseentity.h"
#include "client/view/scriptintro.h"

struct RecvProxyInput;
// The receive proxy of "m_flNextFOVBlendTime" (object: the intro, out: the field).
void RecvProxy_ScriptIntroFOVBlendTime(const RecvProxyInput* data, void* object, void* out);

class C_ScriptIntro : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_ScriptIntro();
	~C_ScriptIntro() override;

	void PostDataUpdate(DataUpdateKind updateType) override;
	void ClientThink() override;

	const ScriptIntroData& IntroData() const { return m_IntroData; }

	ScriptIntroData m_IntroData;
	int m_iStartFOV = 0;
	int m_iNextFOV = 0;
	int m_iFOV = 0;
	int m_iLastFOV = 0;
	float m_flNextFOVBlendTime = 0.0f;
	float m_flFOVBlendStartTime = 0.0f;
	Vector m_vecCameraView;
	QAngle m_vecCameraViewAngles;
	int m_iBlendMode = 0;
	int m_iNextBlendMode = 0;
	float m_flNextBlendTime = 0.0f;
	float m_flBlendStartTime = 0.0f;
	bool m_bActive = false;
	CHandleBase m_hCameraEntity;
	float m_flFadeColor[3] = {0.0f, 0.0f, 0.0f};
	float m_flFadeAlpha = 0.0f;
	float m_flFadeDuration = 0.0f;
	float m_flFadeTarget = 0.0f;
	float m_flFadeStartTime = 0.0f;
	float m_flFadeStartAlpha = 0.0f;
};
