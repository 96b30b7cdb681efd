/*
 * Shows the player's squad as a row of letters in an icon font, with a status text. OnThink
 * compares the counts held by the local player with those last seen, starts the matching animation
 * sequences and stores the new values, from which Paint draws. The SquadMemberDied message just
 * leaves a flag that OnThink uses up at the next drop in the count, so a death is told from a
 * departure if the message comes before that drop is noticed.
 */
#include "client/hud/hud_squadstatus.h"

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/hud/hud_numericdisplay.h"
#include "client/panex/animationcontroller.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHudSquadStatus)

namespace
{
void MsgFunc_SquadMemberDied(CBitBufferReader&)
{
	if (auto* squad = dynamic_cast<CHudSquadStatus*>(gHUD.FindElement("CHudSquadStatus")))
		squad->m_bSquadMemberJustDied = true;
}

C_BaseKRPlayer* LocalKRPlayer() { return dynamic_cast<C_BaseKRPlayer*>(C_BasePlayer::GetLocalPlayer()); }

// The server's squad commands read it too; the replicated value is the server's.
ConVar player_squad_transient_commands("player_squad_transient_commands", "1", 0x2000);
} // namespace

CHudSquadStatus::CHudSquadStatus(const char* elementName)
	: CHudElement(elementName), panex::Panel(nullptr, "HudSquadStatus")
{
	panex::RegisterPanelClass<CHudSquadStatus>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	SetHiddenBits(HUD_HIDE_HEALTH | HUD_HIDE_PLAYERDEAD | HUD_HIDE_NEEDSUIT);
}

void CHudSquadStatus::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudSquadStatus>& vars)
{
	vars.Add<&CHudSquadStatus::m_hTextFont>("TextFont", "m_hTextFont", "panex::HFont", "Default");
	vars.Add<&CHudSquadStatus::text_xpos>("text_xpos", "text_xpos", "proportional_float", "8");
	vars.Add<&CHudSquadStatus::text_ypos>("text_ypos", "text_ypos", "proportional_float", "20");
	vars.Add<&CHudSquadStatus::m_hIconFont>("IconFont", "m_hIconFont", "panex::HFont", "HudNumbers");
	vars.Add<&CHudSquadStatus::m_flIconInsetX>("IconInsetX", "m_flIconInsetX", "proportional_float", "8");
	vars.Add<&CHudSquadStatus::m_flIconInsetY>("IconInsetY", "m_flIconInsetY", "proportional_float", "8");
	vars.Add<&CHudSquadStatus::m_flIconGap>("IconGap", "m_flIconGap", "proportional_float", "20");
	vars.Add<&CHudSquadStatus::m_SquadIconColor>("SquadIconColor", "m_SquadIconColor", "Color", "255 220 0 160");
	vars.Add<&CHudSquadStatus::m_LastMemberColor>("LastMemberColor", "m_LastMemberColor", "Color", "255 220 0 0");
	vars.Add<&CHudSquadStatus::m_SquadTextColor>("SquadTextColor", "m_SquadTextColor", "Color", "255 220 0 160");
}

void CHudSquadStatus::Init()
{
	if (usermessages)
		usermessages->HookMessage("SquadMemberDied", MsgFunc_SquadMemberDied);
	Reset();
}

// Starts invisible with no members and following, so a player without a squad in follow mode
// counts as unchanged and the panel stays hidden.
void CHudSquadStatus::Reset()
{
	m_iSquadMembers = 0;
	m_iSquadMedics = 0;
	m_bSquadMembersFollowing = true;
	m_bSquadMemberAdded = false;
	m_bSquadMemberJustDied = false;
	SetAlpha(0);
}

void CHudSquadStatus::OnThink()
{
	C_BaseKRPlayer* player = LocalKRPlayer();
	if (!player)
		return;
	int members = player->m_KR2Local.m_iSquadMemberCount;
	// Copied before the early return: a changed medic count alone alters the letters in Paint
	// without starting a sequence.
	m_iSquadMedics = player->m_KR2Local.m_iSquadMedicCount;
	bool following = player->m_KR2Local.m_fSquadInFollowMode != 0;
	if (members == m_iSquadMembers && following == m_bSquadMembersFollowing)
		return;
	if (panex::AnimationController* animations = HudAnimationController())
		animations->AnimateVariable(this, "alpha", members > 0 ? 255.0f : 0.0f, 0.0f, 0.4f);
	if (members > m_iSquadMembers)
	{
		// The newest icon takes this colour in Paint, so it starts out transparent; the colour is
		// set before the sequence starts.
		m_LastMemberColor = Color(m_SquadIconColor.r(), m_SquadIconColor.g(), m_SquadIconColor.b(), 0);
		m_bSquadMemberAdded = true;
		StartHudAnimation("SquadMemberAdded");
	}
	else if (members < m_iSquadMembers)
	{
		// The departed member's icon starts at the full squad colour. Paint draws it after the row
		// for as long as its alpha is not 0.
		m_LastMemberColor = m_SquadIconColor;
		m_bSquadMemberAdded = false;
		// Going from 3 to 2 members plays the death sequence with the flag set and the leaving one
		// without it. Clearing the flag keeps the next departure from passing as a death.
		if (m_bSquadMemberJustDied)
		{
			StartHudAnimation("SquadMemberDied");
			m_bSquadMemberJustDied = false;
		}
		else
			StartHudAnimation("SquadMemberLeft");
	}
	if (following != m_bSquadMembersFollowing)
		StartHudAnimation(following ? "SquadMembersFollowing" : "SquadMembersStationed");
	// Stored last, since the tests above need the previous values.
	m_iSquadMembers = members;
	m_bSquadMembersFollowing = following;
}

void CHudSquadStatus::Paint()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!LocalKRPlayer() || !surface)
		return;
	surface->SetTextFont(m_hIconFont);
	surface->SetTextColor(m_SquadIconColor);
	int x = static_cast<int>(m_flIconInsetX);
	int y = static_cast<int>(m_flIconInsetY);
	// With 3 members and 1 medic the row reads M, C, C. The position is cut to a whole pixel at
	// each step, so a gap of 20.5 from 8 gives 28, then 48.
	for (int i = 0; i < m_iSquadMembers; ++i)
	{
		if (m_bSquadMemberAdded && i == m_iSquadMembers - 1)
			surface->SetTextColor(m_LastMemberColor);
		surface->SetTextPos(x, y);
		surface->PrintChar(i < m_iSquadMedics ? u'M' : u'C');
		x = static_cast<int>(x + m_flIconGap);
	}
	if (!m_bSquadMemberAdded && m_LastMemberColor.a())
	{
		surface->SetTextColor(m_LastMemberColor);
		surface->SetTextPos(x, y);
		surface->PrintChar(u'C');
	}

	// A stationed squad gets its text when player_squad_transient_commands is off; with it on, no
	// text is drawn.
	const char* token = nullptr;
	const char* fallback = nullptr;
	if (m_bSquadMembersFollowing)
		token = "#Brixel_Hud_SQUAD_FOLLOWING", fallback = "SQUAD FOLLOWING";
	else if (!player_squad_transient_commands.GetBool())
		token = "#Brixel_Hud_SQUAD_STATIONED", fallback = "SQUAD STATIONED";
	if (!token)
		return;
	surface->SetTextFont(m_hTextFont);
	surface->SetTextColor(m_SquadTextColor);
	surface->SetTextPos(static_cast<int>(text_xpos), static_cast<int>(text_ypos));
	HudPrintLocalized(token, fallback);
}
