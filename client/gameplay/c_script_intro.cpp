/*
 * Keeps m_IntroData up to date and publishes it through g_pScriptIntroData while the intro is
 * active. PostDataUpdate copies the networked view, rebuilds the blend list and notes where a new
 * fade starts; ClientThink then works out the fade, the blend weights and the field of view from
 * the client clock. The receive proxy captures the glide's starting field of view while the packet
 * is being read, before PostDataUpdate can overwrite it.
 */
#include "client/gameplay/c_script_intro.h"

#include "brodel1/math/remap.h"
#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/globalvars.h"

namespace
{
// Seconds a fade of duration 0 takes: it ends at once without dividing by nothing.
constexpr float kShortestFade = 0.01f;

} // namespace

// A new end time for the field of view's glide starts it from the view's field of view now.
void RecvProxy_ScriptIntroFOVBlendTime(const RecvProxyInput* data, void* object, void* out)
{
	auto* intro = static_cast<C_ScriptIntro*>(object);
	const float value = data->m_Value.m_Float;
	float& stored = *static_cast<float*>(out);
	// A resent end time that has not changed must not restart a glide under way, so only a new
	// value gets past here.
	if (value == stored)
		return;
	stored = value;
	// Zero means no camera field of view has been set yet, so the player's own is the start. The
	// cast drops the fraction: 74.6 becomes 74.
	if (intro->m_IntroData.m_flCameraFOV != 0.0f)
		intro->m_iStartFOV = static_cast<int>(intro->m_IntroData.m_flCameraFOV);
	else if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		intro->m_iStartFOV = static_cast<int>(player->GetFOV());
}

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_ScriptIntro, DT_ScriptIntro, CScriptIntro);
RECV_TABLE_BEGIN(C_ScriptIntro, DT_ScriptIntro)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropVector(RECV_MEMBER(m_vecCameraView)), RecvPropVector(RECV_MEMBER(m_vecCameraViewAngles)),
	RecvPropInt(RECV_MEMBER(m_iBlendMode)), RecvPropInt(RECV_MEMBER(m_iNextBlendMode)),
	RecvPropFloat(RECV_MEMBER(m_flNextBlendTime)), RecvPropFloat(RECV_MEMBER(m_flBlendStartTime)),
	RecvPropInt(RECV_MEMBER(m_bActive)), RecvPropInt(RECV_MEMBER(m_iFOV)), RecvPropInt(RECV_MEMBER(m_iNextFOV)),
	RecvPropFloat(RECV_MEMBER(m_flNextFOVBlendTime), 0, RecvProxy_ScriptIntroFOVBlendTime),
	RecvPropFloat(RECV_MEMBER(m_flFOVBlendStartTime)), RecvPropFloat(RECV_MEMBER(m_flFadeAlpha)),
	RecvPropFloat(RECV_MEMBER_ARRAY(m_flFadeColor)), RecvPropArray(3, static_cast<int>(sizeof(float)), "m_flFadeColor"),
	RecvPropFloat(RECV_MEMBER(m_flFadeDuration)), RecvPropEHandle(RECV_MEMBER(m_hCameraEntity), RecvProxy_IntToEHandle),
RECV_TABLE_END()

C_ScriptIntro::C_ScriptIntro()
{
	m_hCameraEntity.Term();
	g_pScriptIntroData = nullptr;
}

C_ScriptIntro::~C_ScriptIntro()
{
	// Any intro that goes takes the published record with it.
	g_pScriptIntroData = nullptr;
}

void C_ScriptIntro::PostDataUpdate(DataUpdateKind updateType)
{
	C_BaseEntity::PostDataUpdate(updateType);
	// Fades and blends move with the clock, not with packets, so the entity keeps thinking between
	// updates.
	SetNextClientThink(CLIENT_THINK_ALWAYS);
	m_IntroData.m_vecViewOrigin = m_vecCameraView;
	m_IntroData.m_angViewAngles = m_vecCameraViewAngles;
	m_IntroData.m_BlendModes.clear();
	m_IntroData.m_BlendModes.push_back({m_iBlendMode, 1.0f});
	// A camera view at exactly the world origin counts as none.
	m_IntroData.m_bDrawSecondaryView = m_vecCameraView != Vector(0.0f, 0.0f, 0.0f);
	m_IntroData.m_bDrawPrimaryView = true;
	if (m_flNextBlendTime > ClientCurTime())
		m_IntroData.m_BlendModes.push_back({m_iNextBlendMode, 0.0f});
	// An inactive intro withdraws only its own record, so one published by another intro stays.
	if (m_bActive)
		g_pScriptIntroData = &m_IntroData;
	else if (g_pScriptIntroData == &m_IntroData)
		g_pScriptIntroData = nullptr;
	for (int i = 0; i < 3; ++i)
		m_IntroData.m_flCurrentFadeColor[i] = m_flFadeColor[i];
	// m_flFadeTarget holds the last alpha aimed for; the same alpha again leaves a running fade
	// alone.
	if (m_flFadeAlpha != m_flFadeTarget)
	{
		// A new fade starts from wherever the last one got to.
		m_flFadeTarget = m_flFadeAlpha;
		m_flFadeStartTime = ClientCurTime();
		m_flFadeStartAlpha = m_IntroData.m_flCurrentFadeAlpha;
		if (m_flFadeDuration == 0.0f)
			m_flFadeDuration = kShortestFade;
	}
	// Only a change of m_iFOV cuts the camera to it; otherwise each update would undo
	// ClientThink's glide.
	if (m_iFOV != m_iLastFOV)
	{
		m_iLastFOV = m_iFOV;
		m_IntroData.m_flCameraFOV = static_cast<float>(m_iFOV);
	}
}

void C_ScriptIntro::ClientThink()
{
	const float now = ClientCurTime();
	if (C_BaseEntity* camera = ClientEntityList().GetBaseEntityFromHandle(m_hCameraEntity))
	{
		m_IntroData.m_vecViewOrigin = camera->GetAbsOrigin();
		m_IntroData.m_angViewAngles = camera->GetAbsAngles();
	}
	if (m_flNextFOVBlendTime >= now)
	{
		// Equal times mean a cut, and would leave no span to divide by. Otherwise a glide from 90
		// to 50 over times 10 to 14 gives 80 at 11.
		if (m_flNextFOVBlendTime == m_flFOVBlendStartTime)
			m_IntroData.m_flCameraFOV = static_cast<float>(m_iNextFOV);
		else
			m_IntroData.m_flCameraFOV =
				RemapValClamped(now, m_flFOVBlendStartTime, m_flNextFOVBlendTime, static_cast<float>(m_iStartFOV),
							 static_cast<float>(m_iNextFOV));
	}
	m_IntroData.m_flCurrentFadeAlpha =
		RemapValClamped(now, m_flFadeStartTime, m_flFadeStartTime + m_flFadeDuration, m_flFadeStartAlpha, m_flFadeAlpha);

	float blend = 1.0f;
	if (m_flNextBlendTime != m_flBlendStartTime)
	{
		// Start 20, end 24 and now 21 give 0.25, so the weights become 0.75 and 0.25. The clamp
		// covers a clock before the start or past the end.
		blend = (now - m_flBlendStartTime) / (m_flNextBlendTime - m_flBlendStartTime);
		blend = blend < 0.0f ? 0.0f : (blend > 1.0f ? 1.0f : blend);
	}
	std::vector<ScriptIntroBlend>& modes = m_IntroData.m_BlendModes;
	if (blend >= 1.0f)
	{
		// The cross-fade is over: the second mode is the only one.
		if (modes.size() == 2)
		{
			modes[0].mode = modes[1].mode;
			modes[0].weight = 1.0f;
			modes.pop_back();
		}
	}
	else if (modes.size() == 2)
	{
		modes[0].weight = 1.0f - blend;
		modes[1].weight = blend;
	}
	else if (modes.size() == 1)
	{
		modes[0].weight = 1.0f - blend;
	}
}
