/*
 * Message handlers look their element up by name and store one value in it, and that value decides
 * whether the element is shown. The geiger's Paint draws nothing: it serves as a regular tick that
 * asks BeepStep for a sound and plays it to the local player.
 */
#include "client/hud/hud_geiger.h"

#include "brodel1/bitbuf/bitbuf.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/view/clientmode.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/random.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundparams.h"

QV_HUD_ELEMENT(CHudTrain)
QV_HUD_ELEMENT(CHudGeiger)

namespace
{
void MsgFunc_Train(CBitBufferReader& message)
{
	if (auto* train = dynamic_cast<CHudTrain*>(gHUD.FindElement("CHudTrain")))
		train->m_iPos = message.ReadByte();
}

void MsgFunc_Geiger(CBitBufferReader& message)
{
	// The byte covers 0 to 1020 in steps of 4. ShouldDraw wants more than 0 and less than 1000, so
	// bytes 1 to 249 can click.
	if (auto* geiger = dynamic_cast<CHudGeiger*>(gHUD.FindElement("CHudGeiger")))
		geiger->m_iGeigerRange = message.ReadByte() * 4;
}

struct GeigerBand
{
	int above; // the band holds ranges above this
	// A click needs a draw from 0 to 127 below this: 0 never clicks, while 95 clicks in 95 of 128
	// tests.
	int threshold;
	float volumeFactor;
	const char* sound;
};
// Nearest band last: the first band whose floor the range passes decides.
const GeigerBand kGeigerBands[] = {
	{800, 0, 0.0f, "Geiger.BeepLow"},     {600, 2, 0.2f, "Geiger.BeepLow"},
	{500, 4, 0.25f, "Geiger.BeepLow"},    {400, 8, 0.3f, "Geiger.BeepHigh"},
	{300, 8, 0.35f, "Geiger.BeepHigh"},   {200, 28, 0.39f, "Geiger.BeepHigh"},
	{150, 40, 0.4f, "Geiger.BeepHigh"},   {100, 60, 0.425f, "Geiger.BeepHigh"},
	{75, 80, 0.45f, "Geiger.BeepHigh"},   {50, 90, 0.475f, "Geiger.BeepLow"},
	{-2147483647, 95, 0.5f, "Geiger.BeepLow"},
};

void SetParentToViewport(panex::Panel* panel)
{
	if (g_pClientMode && g_pClientMode->GetViewport())
		panel->SetParent(g_pClientMode->GetViewport());
}
} // namespace

CHudTrain::CHudTrain(const char* elementName) : CHudElement(elementName), panex::Panel(nullptr, "HudTrain")
{
	panex::RegisterPanelClass<CHudTrain>();
	SetParentToViewport(this);
	SetHiddenBits(HUD_HIDE_MISC);
}

void CHudTrain::Init()
{
	if (usermessages)
		usermessages->HookMessage("Train", MsgFunc_Train);
	m_iPos = 0;
}

void CHudTrain::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBackgroundEnabled(false);
}

CHudGeiger::CHudGeiger(const char* elementName) : CHudElement(elementName), panex::Panel(nullptr, "HudGeiger")
{
	panex::RegisterPanelClass<CHudGeiger>();
	SetParentToViewport(this);
	SetHiddenBits(HUD_HIDE_HEALTH);
}

void CHudGeiger::Init()
{
	if (usermessages)
		usermessages->HookMessage("Geiger", MsgFunc_Geiger);
	m_iGeigerRange = 0;
}

void CHudGeiger::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBackgroundEnabled(false);
}

const char* CHudGeiger::BeepStep(float now, float& volume)
{
	if (now - m_flLastSoundTestTime < 0.06f)
		return nullptr;
	// Stored before the draws, so a miss uses up the 0.06 seconds as well and the click rate does
	// not depend on the frame rate alone.
	m_flLastSoundTestTime = now;
	const GeigerBand* band = &kGeigerBands[0];
	for (const GeigerBand& candidate : kGeigerBands)
		if (m_iGeigerRange > candidate.above)
		{
			band = &candidate;
			break;
		}
	if (!enginerandom)
		return nullptr;
	int r1 = enginerandom->RandomInt(0, 127);
	// Range 120 falls in the band above 100 with factor 0.425, so r1 = 127 gives 127 * 0.425 / 255
	// + 0.25, about 0.46. The quietest click is 0.25. The volume is set even if the second draw
	// then misses.
	volume = r1 * band->volumeFactor / 255.0f + 0.25f;
	int r2 = enginerandom->RandomInt(0, 127);
	return r2 >= band->threshold ? nullptr : band->sound;
}

void CHudGeiger::Paint()
{
	float volume = 0.0f;
	const char* sound = BeepStep(g_engineGlobals ? g_engineGlobals->curtime : 0.0f, volume);
	SoundScriptParameters script;
	if (!sound || !C_BaseEntity::GetParametersForSound(sound, script, nullptr))
		return;
	EmitSoundParams params;
	params.m_nChannel = script.channel;
	params.m_SoundLevel = script.soundlevel;
	params.m_nPitch = script.pitch;
	params.m_pSoundName = script.soundname;
	// Everything else comes from the sound script, but the volume is the one BeepStep drew.
	params.m_flVolume = volume;
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, -1, params);
}
