// Screen shakes and fades: what the server orders through the "Shake" and
// "Fade" messages, combined each frame into one view offset and roll and one
// colour over the screen, and kept with a saved game in the block "ViewEffects".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/saverestore.h"
#include "client/entry/usermessages.h"
#include "client/view/iviewrender.h"
#include "client/view/scriptintro.h"
#include "client/view/view_effects.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/engine/saverestoredata.h"
#include "shared/entity/datadesc.h"

ScriptIntroData* g_pScriptIntroData = nullptr;

DATA_BEGIN_PLAIN(screenshake_t)
DATA_FIELD(endtime, FIELD_TIME)
DATA_FIELD(duration, FIELD_FLOAT)
DATA_FIELD(amplitude, FIELD_FLOAT)
DATA_FIELD(frequency, FIELD_FLOAT)
DATA_FIELD(nextShake, FIELD_TIME)
DATA_FIELD(offset, FIELD_VECTOR)
DATA_FIELD(angle, FIELD_FLOAT)
DATA_END()

DATA_BEGIN_PLAIN(screenfade_t)
DATA_FIELD(Speed, FIELD_FLOAT)
DATA_FIELD(End, FIELD_TIME)
DATA_FIELD(Reset, FIELD_TIME)
DATA_FIELD(r, FIELD_CHARACTER)
DATA_FIELD(g, FIELD_CHARACTER)
DATA_FIELD(b, FIELD_CHARACTER)
DATA_FIELD(alpha, FIELD_CHARACTER)
DATA_FIELD(Flags, FIELD_INTEGER)
DATA_END()

namespace
{
ConVar shake_show("shake_show", "0", 0, "Displays a list of the active screen shakes.");

// Raw fade times count 1/512 seconds.
constexpr float kFadeTimeUnit = 1.0f / 512.0f;
constexpr int16_t kBlockVersion = 2;
// A saved element is at least its block header.
constexpr int kMinSavedElementBytes = 4;

float Random(float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : 0.0f; }

CViewEffects g_ViewEffects;

bool IsFinite(const screenshake_t& shake)
{
	return std::isfinite(shake.endtime) && std::isfinite(shake.duration) && std::isfinite(shake.amplitude) &&
		   std::isfinite(shake.frequency) && std::isfinite(shake.nextShake) && std::isfinite(shake.angle) &&
		   std::isfinite(shake.offset.x) && std::isfinite(shake.offset.y) && std::isfinite(shake.offset.z);
}

bool IsFinite(const screenfade_t& fade)
{
	return std::isfinite(fade.Speed) && std::isfinite(fade.End) && std::isfinite(fade.Reset);
}
} // namespace

void MsgFunc_Shake(CBitBufferReader& message)
{
	ScreenShake_t shake;
	shake.command = message.ReadByte();
	// All three are read (and each refusal reported) before the order is judged.
	const bool amplitude = message.ReadFiniteFloat(shake.amplitude, "amplitude");
	const bool frequency = message.ReadFiniteFloat(shake.frequency, "frequency");
	const bool duration = message.ReadFiniteFloat(shake.duration, "duration");
	// A refused value orders nothing: the running shakes keep what they have.
	if (shake.command != SHAKE_STOP && !(amplitude && frequency && duration))
		return;
	// No offset reaches beyond the world, so that 32 shakes' sums stay finite (the server sends
	// 16 at most; frequency and duration stay as sent, the sine's argument is guarded instead).
	shake.amplitude = std::min(shake.amplitude, kMaxCoordMagnitude);
	g_ViewEffects.Shake(shake);
}

void MsgFunc_Fade(CBitBufferReader& message)
{
	ScreenFade_t fade;
	fade.duration = static_cast<uint16_t>(message.ReadWord());
	fade.holdTime = static_cast<uint16_t>(message.ReadWord());
	fade.fadeFlags = static_cast<int16_t>(message.ReadShort());
	fade.r = static_cast<uint8_t>(message.ReadByte());
	fade.g = static_cast<uint8_t>(message.ReadByte());
	fade.b = static_cast<uint8_t>(message.ReadByte());
	fade.a = static_cast<uint8_t>(message.ReadByte());
	g_ViewEffects.Fade(fade);
}

namespace
{
void ShakeStop() { g_ViewEffects.ClearShakes(); }
ConCommand shake_stop("shake_stop", ShakeStop, "Stops all active screen shakes.\n", 0x4000);

class CViewEffectsSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "ViewEffects"; }
	void Save(CSave* save) override { vieweffects->Save(save); }
	void WriteSaveHeaders(CSave* save) override
	{
		int16_t version = kBlockVersion;
		save->WriteShort(&version);
	}
	void ReadRestoreHeaders(CRestore* restore) override
	{
		int16_t version = 0;
		restore->ReadShort(&version);
		m_bDoLoad = version == kBlockVersion;
	}
	void Restore(CRestore* restore, bool) override
	{
		if (m_bDoLoad)
			vieweffects->Restore(restore);
	}

private:
	bool m_bDoLoad = false;
};
CViewEffectsSaveRestoreBlockHandler g_ViewEffectsSaveRestoreBlockHandler;
} // namespace

IViewEffects* vieweffects = &g_ViewEffects;
ISaveRestoreBlockHandler* GetViewEffectsRestoreBlockHandler() { return &g_ViewEffectsSaveRestoreBlockHandler; }
CViewEffects& ViewEffects() { return g_ViewEffects; }

CViewEffects::CViewEffects() = default;
CViewEffects::~CViewEffects() = default;

void CViewEffects::Init()
{
	if (usermessages)
	{
		usermessages->HookMessage("Shake", MsgFunc_Shake);
		usermessages->HookMessage("Fade", MsgFunc_Fade);
	}
}

void CViewEffects::LevelInit()
{
	ClearShakes();
	ClearAllFades();
}

screenshake_t* CViewEffects::FindLongestShake()
{
	screenshake_t* longest = nullptr;
	for (const std::unique_ptr<screenshake_t>& shake : m_Shakes)
		if (!longest || shake->duration > longest->duration)
			longest = shake.get();
	return longest;
}

void CViewEffects::Shake(const ScreenShake_t& data)
{
	// A value that is not a number would pass every "0 or less" test below and poison the view.
	if (data.command != SHAKE_STOP &&
		(!std::isfinite(data.amplitude) || !std::isfinite(data.frequency) || !std::isfinite(data.duration)))
		return;
	switch (data.command)
	{
	case SHAKE_START:
	{
		if (static_cast<int>(m_Shakes.size()) >= kMaxShakes)
			return;
		auto shake = std::make_unique<screenshake_t>();
		shake->amplitude = data.amplitude;
		shake->frequency = data.frequency;
		shake->duration = data.duration;
		shake->nextShake = 0.0f;
		shake->endtime = ClientCurTime() + data.duration;
		m_Shakes.push_back(std::move(shake));
		break;
	}
	case SHAKE_STOP:
		ClearShakes();
		break;
	// With no shake running there is none to change.
	case SHAKE_AMPLITUDE:
		if (screenshake_t* longest = FindLongestShake())
			longest->amplitude = data.amplitude;
		break;
	case SHAKE_FREQUENCY:
		if (screenshake_t* longest = FindLongestShake())
			longest->frequency = data.frequency;
		break;
	default:
		break;
	}
}

void CViewEffects::CalcShake()
{
	const float now = ClientCurTime();
	m_vecShakeAppliedOffset.Init();
	m_flShakeAppliedAngle = 0.0f;
	for (int i = static_cast<int>(m_Shakes.size()) - 1; i >= 0; --i)
	{
		screenshake_t& shake = *m_Shakes[i];
		if (shake.endtime == 0.0f)
			continue;
		if (now > shake.endtime || shake.duration <= 0.0f || shake.amplitude <= 0.0f || shake.frequency <= 0.0f)
		{
			// The last shake takes the place of the one that ended.
			m_Shakes[i] = std::move(m_Shakes.back());
			m_Shakes.pop_back();
			continue;
		}
		if (shake_show.GetInt() && engine)
		{
			con_nprint_t line;
			line.index = i + 2; // the shake's number (from 1) plus one
			line.time_to_live = 2.0f;
			line.color[0] = 1.0f;
			line.color[1] = 0.8f;
			line.color[2] = 0.1f;
			line.fixed_width_font = true;
			engine->Con_NXPrintf(&line, "%02d: dur(%8.2f) amp(%8.2f) freq(%8.2f)", i + 1, shake.duration,
								 shake.amplitude, shake.frequency);
		}
		if (now > shake.nextShake)
		{
			shake.nextShake = now + 1.0f / shake.frequency;
			for (int axis = 0; axis < 3; ++axis)
				shake.offset[axis] = Random(-shake.amplitude, shake.amplitude);
			shake.angle = Random(-shake.amplitude * 0.25f, shake.amplitude * 0.25f);
		}
		const float fraction = (shake.endtime - now) / shake.duration;
		// A phase too large for a float (a huge frequency) would make the sine NaN: no offset then.
		const float phase = fraction != 0.0f ? now * shake.frequency / fraction : 0.0f;
		const float f = fraction != 0.0f && std::isfinite(phase) ? fraction * fraction * std::sin(phase) : 0.0f;
		m_vecShakeAppliedOffset += shake.offset * f;
		m_flShakeAppliedAngle += shake.angle * f;
		// Two tiny positive values may multiply to 0: such a shake has no life left.
		const float life = shake.frequency * shake.duration;
		shake.amplitude = life > 0.0f ? shake.amplitude - shake.amplitude * ClientFrameTime() / life : 0.0f;
	}
}

void CViewEffects::ApplyShake(Vector& origin, QAngle& angles, float factor)
{
	origin += m_vecShakeAppliedOffset * factor;
	angles.z += m_flShakeAppliedAngle * factor;
}

void CViewEffects::Fade(const ScreenFade_t& data)
{
	const float duration = data.duration * kFadeTimeUnit;
	const float holdTime = data.holdTime * kFadeTimeUnit;
	auto fade = std::make_unique<screenfade_t>();
	fade->r = data.r;
	fade->g = data.g;
	fade->b = data.b;
	fade->alpha = data.a;
	fade->Flags = data.fadeFlags;
	fade->Speed = 0.0f;
	if (data.duration != 0)
	{
		const float now = ClientCurTime();
		if (data.fadeFlags & FFADE_OUT)
		{
			fade->Speed = -static_cast<float>(fade->alpha) / duration;
			fade->End = now + duration;
			fade->Reset = fade->End + holdTime;
		}
		else
		{
			fade->Speed = static_cast<float>(fade->alpha) / duration;
			fade->Reset = now + holdTime;
			fade->End = fade->Reset + duration;
		}
	}
	if (data.fadeFlags & FFADE_PURGE)
		ClearAllFades();
	m_Fades.push_back(std::move(fade));
}

void CViewEffects::ClearPermanentFades()
{
	for (size_t i = m_Fades.size(); i-- > 0;)
		if (m_Fades[i]->Flags & FFADE_STAYOUT)
			m_Fades.erase(m_Fades.begin() + static_cast<std::ptrdiff_t>(i));
}

void CViewEffects::ClearAllFades() { m_Fades.clear(); }

void CViewEffects::ClearShakes() { m_Shakes.clear(); }

void CViewEffects::FadeCalculate()
{
	const float now = ClientCurTime();
	for (size_t i = m_Fades.size(); i-- > 0;)
	{
		screenfade_t& fade = *m_Fades[i];
		if (fade.Flags & FFADE_STAYOUT)
			fade.Reset = now + 0.1f;
		if (now > fade.Reset && now > fade.End)
			m_Fades.erase(m_Fades.begin() + static_cast<std::ptrdiff_t>(i));
	}
	m_FadeColor[0] = m_FadeColor[1] = m_FadeColor[2] = 0;
	m_FadeAlpha = 0;
	m_bModulate = false;
	for (const std::unique_ptr<screenfade_t>& fade : m_Fades)
	{
		m_FadeColor[0] += fade->r;
		m_FadeColor[1] += fade->g;
		m_FadeColor[2] += fade->b;
		int alpha = fade->alpha;
		if (fade->Flags & (FFADE_IN | FFADE_OUT))
		{
			// Clamped before it becomes an integer: a fade far from its end gives a huge product.
			float ramp = std::trunc((fade->End - now) * fade->Speed);
			if (fade->Flags & FFADE_OUT)
				ramp += fade->alpha;
			ramp = ramp > 0.0f ? ramp : 0.0f;
			alpha = ramp < fade->alpha ? static_cast<int>(ramp) : fade->alpha;
		}
		if (alpha > m_FadeAlpha)
			m_FadeAlpha = alpha;
		if (fade->Flags & FFADE_MODULATE)
			m_bModulate = true;
	}
	// No fade left gives no colour (there is nothing to average).
	if (!m_Fades.empty())
	{
		const int count = static_cast<int>(m_Fades.size());
		for (int& channel : m_FadeColor)
			channel /= count;
	}
}

void CViewEffects::GetFadeParams(int, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, bool* modulate)
{
	if (g_pScriptIntroData && g_pScriptIntroData->m_flCurrentFadeAlpha != 0.0f)
	{
		auto toByte = [](float value)
		{ return static_cast<uint8_t>(!(value > 0.0f) ? 0 : (value >= 255.0f ? 255 : static_cast<int>(value))); };
		*r = toByte(g_pScriptIntroData->m_flCurrentFadeColor[0]);
		*g = toByte(g_pScriptIntroData->m_flCurrentFadeColor[1]);
		*b = toByte(g_pScriptIntroData->m_flCurrentFadeColor[2]);
		*a = toByte(g_pScriptIntroData->m_flCurrentFadeAlpha);
		*modulate = false;
		return;
	}
	FadeCalculate();
	*r = static_cast<uint8_t>(m_FadeColor[0]);
	*g = static_cast<uint8_t>(m_FadeColor[1]);
	*b = static_cast<uint8_t>(m_FadeColor[2]);
	*a = static_cast<uint8_t>(m_FadeAlpha);
	*modulate = m_bModulate;
}

void CViewEffects::Save(CSave* save)
{
	int count = static_cast<int>(m_Fades.size());
	save->WriteInt(&count);
	for (const std::unique_ptr<screenfade_t>& fade : m_Fades)
	{
		save->StartBlock();
		save->WriteAll(fade.get(), &screenfade_t::m_DataMap);
		save->EndBlock();
	}
	count = static_cast<int>(m_Shakes.size());
	save->WriteInt(&count);
	for (const std::unique_ptr<screenshake_t>& shake : m_Shakes)
	{
		save->StartBlock();
		save->WriteAll(shake.get(), &screenshake_t::m_DataMap);
		save->EndBlock();
	}
}

void CViewEffects::Restore(CRestore* restore)
{
	// Through a level change the effects of the level being entered stay.
	const CSaveLevelInfo* info = restore->GetGameSaveRestoreInfo();
	if (info && info->useLandmark)
		return;
	// Read aside first: a count the block cannot hold leaves the current effects as they are.
	std::vector<std::unique_ptr<screenfade_t>> fades;
	std::vector<std::unique_ptr<screenshake_t>> shakes;
	const int fadeCount = restore->ReadInt();
	if (!restore->CountFits(fadeCount, kMinSavedElementBytes, "screen fades"))
		return;
	for (int i = 0; i < fadeCount; ++i)
	{
		auto fade = std::make_unique<screenfade_t>();
		restore->StartBlock();
		restore->ReadAll(fade.get(), &screenfade_t::m_DataMap);
		restore->EndBlock();
		// Times that are no numbers would make a colour of nothing: such a fade is left out.
		if (IsFinite(*fade))
			fades.push_back(std::move(fade));
	}
	const int shakeCount = restore->ReadInt();
	if (!restore->CountFits(shakeCount, kMinSavedElementBytes, "screen shakes"))
		return;
	for (int i = 0; i < shakeCount; ++i)
	{
		auto shake = std::make_unique<screenshake_t>();
		restore->StartBlock();
		restore->ReadAll(shake.get(), &screenshake_t::m_DataMap);
		restore->EndBlock();
		// The list holds 32 at most: the rest are dropped, as is a shake whose values would poison the view.
		if (static_cast<int>(shakes.size()) < kMaxShakes && IsFinite(*shake))
			shakes.push_back(std::move(shake));
	}
	m_Fades = std::move(fades);
	m_Shakes = std::move(shakes);
}
