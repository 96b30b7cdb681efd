/*
 * Runs three HUD elements: the health number, the suit battery number and the auxiliary power bar
 * with its list of active devices. Health and power are polled from the local player in OnThink,
 * while the battery charge comes by a user message that stores it for the next think. Each element
 * remembers the value last shown and picks its animation sequences by comparing old with new, so
 * the old value is overwritten after the comparison. Reset values of -1 make the next think or
 * paint see a change.
 */
#include "client/hud/hud_suit.h"

#include "brodel1/bitbuf/bitbuf.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/entry/usermessages.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHudHealth)
QV_HUD_ELEMENT(CHudBattery)
QV_HUD_ELEMENT(CHudSuitPower)

namespace
{
void MsgFunc_HealthDamage(CBitBufferReader& message)
{
	// The cast is unchecked, so the element registered under this name has to be a CHudHealth.
	if (auto* health = static_cast<CHudHealth*>(gHUD.FindElement("CHudHealth")))
		health->MsgFunc_Damage(message);
}

void MsgFunc_Battery(CBitBufferReader& message)
{
	// The charge is sent as a signed 16-bit value: 0xFFFF becomes -1, not 65535.
	if (auto* battery = static_cast<CHudBattery*>(gHUD.FindElement("CHudBattery")))
		battery->m_iNewBat = static_cast<int16_t>(message.ReadShort());
}

C_BaseKRPlayer* LocalKRPlayer() { return dynamic_cast<C_BaseKRPlayer*>(C_BasePlayer::GetLocalPlayer()); }

// The server still sends the blood splat when the player is hurt; this HUD shows
// the hurt through the health element's flash instead, so the effect is taken
// and dropped rather than reported as unknown.
void HudBloodSplatCallback(const CEffectData&) {}
} // namespace

QV_CLIENT_EFFECT("HudBloodSplat", HudBloodSplatCallback);

// ---- health ----

CHudHealth::CHudHealth(const char* elementName) : CHudElement(elementName), CHudNumericDisplay(nullptr, "HudHealth")
{
	panex::RegisterPanelClass<CHudHealth>();
	SetHiddenBits(HUD_HIDE_HEALTH | HUD_HIDE_PLAYERDEAD | HUD_HIDE_NEEDSUIT);
}

void CHudHealth::Init()
{
	if (usermessages)
		usermessages->HookMessage("Damage", MsgFunc_HealthDamage);
	Reset();
}

void CHudHealth::Reset()
{
	m_iHealth = -1;
	m_bitsDamage = 0;
	SetLocalizedLabel("#Brixel_Hud_HEALTH", "HEALTH");
	SetNumber(m_iHealth);
}

// No player and negative health both show as 0. The sequence follows the new value and not the
// direction: 80 to 50 also starts HealthIncreasedAbove20, 25 to 15 starts both low sequences, and
// a change to 0 starts none.
void CHudHealth::OnThink()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	int health = player ? player->GetHealth() : 0;
	if (health < 0)
		health = 0;
	if (health != m_iHealth)
	{
		m_iHealth = health;
		if (health >= 20)
			StartHudAnimation("HealthIncreasedAbove20");
		else if (health > 0)
		{
			StartHudAnimation("HealthIncreasedBelow20");
			StartHudAnimation("HealthLow");
		}
	}
	SetNumber(m_iHealth);
}

// The reader advances with each read, so the armour byte has to be taken first to reach the
// damage. The long and three floats after it are read and dropped.
void CHudHealth::MsgFunc_Damage(CBitBufferReader& message)
{
	message.ReadByte(); // armour
	int damageTaken = message.ReadByte();
	message.ReadLong();
	message.ReadFloat();
	message.ReadFloat();
	message.ReadFloat();
	if (damageTaken > 0)
		StartHudAnimation("HealthDamageTaken");
}

// ---- battery ----

CHudBattery::CHudBattery(const char* elementName) : CHudNumericDisplay(nullptr, "HudSuit"), CHudElement(elementName)
{
	panex::RegisterPanelClass<CHudBattery>();
	// Unlike the other two elements here, this one does not list HUD_HIDE_PLAYERDEAD.
	SetHiddenBits(HUD_HIDE_HEALTH | HUD_HIDE_NEEDSUIT);
}

void CHudBattery::Init()
{
	if (usermessages)
		usermessages->HookMessage("Battery", MsgFunc_Battery);
	Reset();
	// The two values differ, so the first think shows 0 and starts SuitPowerZero even if no
	// Battery message has come.
	m_iBat = -1;
	m_iNewBat = 0;
}

void CHudBattery::Reset()
{
	SetLocalizedLabel("#Brixel_Hud_SUIT", "");
	SetNumber(m_iBat);
}

// Zero is tested first, then a loss, then a gain. A drop from 50 to 15 starts SuitDamageTaken and
// SuitArmorLow; a rise from 10 to 15 starts the Below20 sequence, but 0 to 15 the Above20 one,
// because an empty or unset charge counts with it.
void CHudBattery::OnThink()
{
	if (m_iNewBat == m_iBat)
		return;
	int old = m_iBat;
	int now = m_iNewBat;
	if (now == 0)
		StartHudAnimation("SuitPowerZero");
	else if (now < old)
	{
		StartHudAnimation("SuitDamageTaken");
		if (now < 20)
			StartHudAnimation("SuitArmorLow");
	}
	else if (old == -1 || old == 0 || now >= 20)
		StartHudAnimation("SuitPowerIncreasedAbove20");
	else
		StartHudAnimation("SuitPowerIncreasedBelow20");
	m_iBat = now;
	SetNumber(now);
}

// ---- suit power ----

CHudSuitPower::CHudSuitPower(const char* elementName) : CHudElement(elementName), panex::Panel(nullptr, "HudSuitPower")
{
	panex::RegisterPanelClass<CHudSuitPower>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	SetHiddenBits(HUD_HIDE_HEALTH | HUD_HIDE_PLAYERDEAD | HUD_HIDE_NEEDSUIT);
}

void CHudSuitPower::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudSuitPower>& vars)
{
	vars.Add<&CHudSuitPower::m_AuxPowerColor>("AuxPowerColor", "m_AuxPowerColor", "Color", "255 0 0 255");
	vars.Add<&CHudSuitPower::m_iAuxPowerDisabledAlpha>("AuxPowerDisabledAlpha", "m_iAuxPowerDisabledAlpha", "int",
													   "70");
	vars.Add<&CHudSuitPower::m_flBarInsetX>("BarInsetX", "m_flBarInsetX", "proportional_float", "8");
	vars.Add<&CHudSuitPower::m_flBarInsetY>("BarInsetY", "m_flBarInsetY", "proportional_float", "8");
	vars.Add<&CHudSuitPower::m_flBarWidth>("BarWidth", "m_flBarWidth", "proportional_float", "80");
	vars.Add<&CHudSuitPower::m_flBarHeight>("BarHeight", "m_flBarHeight", "proportional_float", "10");
	vars.Add<&CHudSuitPower::m_flBarChunkWidth>("BarChunkWidth", "m_flBarChunkWidth", "proportional_float", "10");
	vars.Add<&CHudSuitPower::m_flBarChunkGap>("BarChunkGap", "m_flBarChunkGap", "proportional_float", "2");
	vars.Add<&CHudSuitPower::m_hTextFont>("TextFont", "m_hTextFont", "panex::HFont", "Default");
	vars.Add<&CHudSuitPower::text_xpos>("text_xpos", "text_xpos", "proportional_float", "8");
	vars.Add<&CHudSuitPower::text_ypos>("text_ypos", "text_ypos", "proportional_float", "20");
	vars.Add<&CHudSuitPower::text2_xpos>("text2_xpos", "text2_xpos", "proportional_float", "8");
	vars.Add<&CHudSuitPower::text2_ypos>("text2_ypos", "text2_ypos", "proportional_float", "40");
	vars.Add<&CHudSuitPower::text2_gap>("text2_gap", "text2_gap", "proportional_float", "10");
}

void CHudSuitPower::Reset()
{
	m_flSuitPower = -1.0f;
	m_nSuitPowerLow = -1;
	m_iActiveSuitDevices = 0;
}

void CHudSuitPower::OnThink()
{
	C_BaseKRPlayer* player = LocalKRPlayer();
	if (!player)
		return;
	float power = player->m_KR2Local.m_flSuitPower;
	if (power == m_flSuitPower)
		return;
	// Sequences start when the power crosses 100: 100 to 97 starts NotMax, 60 to 55 neither.
	if (power >= 100.0f && m_flSuitPower < 100.0f)
		StartHudAnimation("SuitAuxPowerMax");
	else if (power < 100.0f && m_flSuitPower >= 100.0f)
		StartHudAnimation("SuitAuxPowerNotMax");
	int bits = player->m_KR2Local.m_bitsActiveDevices;
	// Counts three bits, so the result is 0 to 3 and fits kSequences; another device bit would
	// need another entry there.
	int devices = !!(bits & 0x1) + !!(bits & 0x2) + !!(bits & 0x4);
	if (devices != m_iActiveSuitDevices)
	{
		m_iActiveSuitDevices = devices;
		static const char* const kSequences[] = {"SuitAuxPowerNoItemsActive", "SuitAuxPowerOneItemActive",
												 "SuitAuxPowerTwoItemsActive", "SuitAuxPowerThreeItemsActive"};
		StartHudAnimation(kSequences[devices]);
	}
	m_flSuitPower = power;
}

void CHudSuitPower::Paint()
{
	C_BaseKRPlayer* player = LocalKRPlayer();
	panex::ISurface* surface = panex::GetSurface();
	if (!player || !surface)
		return;
	// A layout whose chunk and gap add to nothing (or less) gives no chunks instead of dividing by it.
	float step = m_flBarChunkWidth + m_flBarChunkGap;
	// A width of 80 with chunks of 10 and gaps of 2 gives 6 chunks. Power 50 then lights 3 after
	// rounding, and power 20 lights 1, which is within 6 / 4 = 1 and so counts as low.
	int chunks = step > 0.0f ? static_cast<int>(m_flBarWidth / step) : 0;
	if (chunks < 0)
		chunks = 0;
	const int lit = static_cast<int>(chunks * m_flSuitPower * 0.01f + 0.5f);
	int low = lit <= chunks / 4 ? 1 : 0;
	// At full power with no device active the flag keeps its value. After a reset it is still -1,
	// so the first drain, say to 97, starts the Above25 sequence.
	if (low != m_nSuitPowerLow && (m_iActiveSuitDevices != 0 || m_flSuitPower < 100.0f))
	{
		StartHudAnimation(low ? "SuitAuxPowerDecreasedBelow25" : "SuitAuxPowerIncreasedAbove25");
		m_nSuitPowerLow = low;
	}

	int x = static_cast<int>(m_flBarInsetX);
	int y = static_cast<int>(m_flBarInsetY);
	// x is captured by reference, so the second call continues the bar where the lit chunks ended.
	auto drawChunks = [&](int count) {
		for (int i = 0; i < count; ++i)
		{
			surface->FillRect(x, y, static_cast<int>(x + m_flBarChunkWidth), static_cast<int>(y + m_flBarHeight));
			x = static_cast<int>(x + step);
		}
	};
	surface->SetDrawColor(m_AuxPowerColor);
	drawChunks(lit);
	surface->SetDrawColor(Color(m_AuxPowerColor.r(), m_AuxPowerColor.g(), m_AuxPowerColor.b(),
								m_iAuxPowerDisabledAlpha));
	drawChunks(chunks - lit);

	surface->SetTextFont(m_hTextFont);
	surface->SetTextColor(m_AuxPowerColor);
	surface->SetTextPos(static_cast<int>(text_xpos), static_cast<int>(text_ypos));
	HudPrintLocalized("#Brixel_Hud_AUX_POWER", "AUX POWER");

	if (m_iActiveSuitDevices == 0)
		return;
	static const struct
	{
		int bit;
		const char* token;
		const char* text;
	} kDevices[] = {{0x4, "#Brixel_Hud_OXYGEN", "OXYGEN"},
					{0x2, "#Brixel_Hud_FLASHLIGHT", "FLASHLIGHT"},
					{0x1, "#Brixel_Hud_SPRINT", "SPRINT"}};
	int bits = player->m_KR2Local.m_bitsActiveDevices;
	float lineY = text2_ypos;
	for (const auto& device : kDevices)
	{
		if (!(bits & device.bit))
			continue;
		surface->SetTextPos(static_cast<int>(text2_xpos), static_cast<int>(lineY));
		HudPrintLocalized(device.token, device.text);
		// Moves down after a drawn line, so inactive devices leave no hole: bits 0x5 put OXYGEN at
		// text2_ypos and SPRINT one gap below.
		lineY += text2_gap;
	}
}
