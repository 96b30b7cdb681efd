// The local player's buttons, thinks around a predicted command, and the
// smoothing of prediction errors in its view.
#include "brodel1/convar/convar.h"
#include "client/entry/cdll_engine.h"
#include "platform/engine/cdll_int.h"
#include "client/player/c_baseplayer.h"
#include "client/player/prediction.h"

namespace
{
ConVar cl_smooth("cl_smooth", "1", 0, "Smooth view/eye origin after prediction errors");
ConVar cl_smoothtime("cl_smoothtime", "0.1", 0, "Smooth client's view after prediction error over this many seconds",
					 true, 0.01f, true, 2.0f);
} // namespace

void C_BasePlayer::UpdateButtonState(int buttons)
{
	m_afButtonLast = m_nButtons;
	m_nButtons = buttons;
	const int changed = m_afButtonLast ^ m_nButtons;
	m_afButtonPressed = changed & m_nButtons;
	m_afButtonReleased = changed & ~m_nButtons;
}

void C_BasePlayer::PreThink()
{
	// A live player in the air remembers how fast it falls.
	if (m_lifeState == 0 && !(GetFlags() & 0x1))
		m_Local.m_flFallVelocity = -GetAbsVelocity().z;
}

void C_BasePlayer::PostThink()
{
	if (m_lifeState == 0 && (GetFlags() & 0x1))
		m_Local.m_flFallVelocity = 0.0f;
}

void C_BasePlayer::NotePredictionError(const Vector& delta)
{
	Vector offset = GetPredictionErrorSmoothingVector() + delta;
	m_vecPredictionError = offset;
	m_flPredictionErrorTime = gpGlobals ? gpGlobals->curtime : 0.0f;
	m_iv_vecOrigin.Reset();
}

Vector C_BasePlayer::GetPredictionErrorSmoothingVector() const
{
	if ((engine && engine->IsPlayingDemo()) || !cl_smooth.GetInt() || !CPrediction::PredictionEnabled() ||
		m_flPredictionErrorTime < 0.0f || !gpGlobals)
		return Vector();
	const float fraction = (gpGlobals->curtime - m_flPredictionErrorTime) / cl_smoothtime.GetFloat();
	if (fraction >= 1.0f || fraction < 0.0f)
		return Vector();
	return m_vecPredictionError * (1.0f - fraction);
}
