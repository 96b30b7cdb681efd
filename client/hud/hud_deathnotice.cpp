/*
 * Keeps a short list of kill notices and draws them down the right side of the screen. AddNotice
 * fills the first free entry, stamps the time it runs out and echoes the kill; Paint drops entries
 * that have run out and draws the rest. Entries are packed from the front, and the first one
 * without an icon ends the list, so NoticeCount, Paint and RemoveNotice all depend on there being
 * no gaps.
 */
#include "client/hud/hud_deathnotice.h"

#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/igameresources.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

ConVar hud_deathnotice_time("hud_deathnotice_time", "6", 0);

QV_HUD_ELEMENT(CHudDeathNotice)

namespace
{
const Color kKillColor(255, 80, 0, 255);
const Color kTeamKillColor(10, 240, 10, 255);

// Names are 8-bit text; the surface draws wide text.
void Widen(const char* text, char16_t (&out)[32])
{
	// Stops at 31 characters so the terminator fits in 32. The cast through unsigned char keeps
	// byte 0xE9 as 0x00E9, where a signed char would widen to 0xFFE9.
	int i = 0;
	for (; text[i] && i < 31; ++i)
		out[i] = static_cast<unsigned char>(text[i]);
	out[i] = 0;
}

// Measures the text as cut by Widen, the same text DrawText prints, so the columns still line up
// for names that are cut.
int TextWidth(panex::ISurface* surface, panex::HFont font, const char* text)
{
	char16_t wide[32];
	Widen(text, wide);
	int w = 0, t = 0;
	surface->GetTextSize(font, wide, w, t);
	return w;
}

void DrawText(panex::ISurface* surface, int x, int y, const char* text)
{
	char16_t wide[32];
	Widen(text, wide);
	surface->SetTextPos(x, y);
	surface->PrintText(wide, static_cast<int>(std::char_traits<char16_t>::length(wide)));
}

// The echo's names for two weapons whose short names say little.
const char* EchoName(const char* weapon)
{
	if (std::strcmp(weapon, "egon") == 0)
		return "gluon gun";
	if (std::strcmp(weapon, "gauss") == 0)
		return "tau cannon";
	return weapon;
}
} // namespace

CHudDeathNotice::CHudDeathNotice(const char* elementName)
	: CHudElement(elementName), panex::Panel(nullptr, "HudDeathNotice")
{
	panex::RegisterPanelClass<CHudDeathNotice>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	SetHiddenBits(HUD_HIDE_MISC);
}

void CHudDeathNotice::Init()
{
	for (DeathNoticeItem& item : m_Notices)
		item = DeathNoticeItem();
}

void CHudDeathNotice::VidInit() { m_iconDefault = gHUD.GetIcon("d_skull"); }

bool CHudDeathNotice::ShouldDraw() { return CHudElement::ShouldDraw() && NoticeCount() > 0; }

void CHudDeathNotice::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	m_hTextFont = scheme ? scheme->GetFont("HudNumbersSmall") : panex::HFont(0);
	m_clrText = GetSchemeColor("FgColor", GetFgColor(), scheme);
	SetPaintBackgroundEnabled(false);
}

int CHudDeathNotice::NoticeCount() const
{
	int n = 0;
	while (n < kMaxNotices && m_Notices[n].iconDeath)
		++n;
	return n;
}

void CHudDeathNotice::RemoveNotice(int i)
{
	// The last step copies the spare entry at index 4 into index 3. Removing 0 from a full list
	// moves 1, 2 and 3 down to 0, 1 and 2 and leaves 3 empty.
	for (int j = i; j < kMaxNotices; ++j)
		m_Notices[j] = m_Notices[j + 1];
	m_Notices[kMaxNotices] = DeathNoticeItem();
}

void CHudDeathNotice::AddNotice(KeyValues* data)
{
	IGameResources* resources = GetGameResources();
	if (!resources || !data)
		return;
	const int killer = data->GetInt("killer");
	const int victim = data->GetInt("victim");
	const char* weapon = data->GetString("weapon");
	char iconName[32];
	std::snprintf(iconName, sizeof(iconName), "d_%s", weapon);

	int slot = NoticeCount();
	// A full list gives up its oldest notice, and the new one takes index 3.
	if (slot == kMaxNotices)
	{
		RemoveNotice(0);
		slot = kMaxNotices - 1;
	}
	DeathNoticeItem& item = m_Notices[slot];
	item = DeathNoticeItem();
	const char* killerName = killer > 0 ? resources->GetPlayerName(killer) : "";
	const char* victimName = resources->GetPlayerName(victim);
	std::snprintf(item.szKiller, sizeof(item.szKiller), "%s", killerName ? killerName : "");
	std::snprintf(item.szVictim, sizeof(item.szVictim), "%s", victimName ? victimName : "");
	// Killer 0 is treated as a suicide too, so Paint leaves out the killer's name and the echo
	// uses its one-name form.
	item.iSuicide = (killer == victim || killer == 0) ? 1 : 0;
	item.iTeamKill = std::strcmp(iconName, "d_teammate") == 0 ? 1 : 0;
	item.iconDeath = gHUD.GetIcon(iconName);
	// An entry counts as used only if it has an icon, so a weapon with no icon of its own needs
	// the default.
	if (!item.iconDeath)
		item.iconDeath = m_iconDefault;
	// Paint also caps older notices with this member, so a changed convar reaches them only when
	// the next kill is added.
	m_iDisplayTime = hud_deathnotice_time.GetInt();
	item.flDisplayTime = ClientCurTime() + static_cast<float>(m_iDisplayTime);

	char line[256];
	const bool worldKill = std::strcmp(iconName, "d_world") == 0;
	if (item.iSuicide)
		std::snprintf(line, sizeof(line), "%s%s", item.szVictim, worldKill ? " died" : " killed self");
	else
		std::snprintf(line, sizeof(line), "%s%s%s", item.szKiller, item.iTeamKill ? " killed his teammate " : " killed ",
					  item.szVictim);
	if (!worldKill && !item.iTeamKill)
	{
		// Each name holds at most 31 characters, so used stays far below 256 and the size left
		// cannot wrap.
		const size_t used = std::strlen(line);
		std::snprintf(line + used, sizeof(line) - used, " with %s", EchoName(weapon));
	}
	Msg("%s\n", line);
}

void CHudDeathNotice::Paint()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	surface->SetTextFont(m_hTextFont);
	surface->SetTextColor(m_clrText);
	const float now = ClientCurTime();
	const int screenWide = ScreenWidth();
	const int screenTall = ScreenHeight();
	// The index moves on only after a notice is drawn, because a removal puts the next one at the
	// same index.
	for (int i = 0; i < kMaxNotices && m_Notices[i].iconDeath;)
	{
		DeathNoticeItem& item = m_Notices[i];
		if (item.flDisplayTime < now)
		{
			RemoveNotice(i);
			continue; // the next notice moved into this place
		}
		// A shorter display time set since the notice came shortens it too.
		if (item.flDisplayTime > now + m_iDisplayTime)
			item.flDisplayTime = now + m_iDisplayTime;

		// Only the 140 scales with the screen: at 1080 tall the rows start at 315 + 100 = 415 and
		// follow every 20 pixels.
		const int y = static_cast<int>(screenTall * 140.0f / 480.0f + 20.0f * i + 100.0f);
		const int iconWide = item.iconDeath->Width();
		// Laid out from the right edge. With a 1920 screen, a 40 wide icon, a 60 wide victim and a
		// 50 wide killer, the icon goes at 1815, the killer at 1760 and the victim at 1855, ending
		// 5 short of the edge.
		int x = screenWide - iconWide - TextWidth(surface, m_hTextFont, item.szVictim) - 5;
		if (!item.iSuicide)
		{
			const int killerWide = TextWidth(surface, m_hTextFont, item.szKiller);
			x -= killerWide + 5;
			DrawText(surface, x, y, item.szKiller);
			x += killerWide + 5;
		}
		item.iconDeath->DrawSelf(x, y, item.iTeamKill ? kTeamKillColor : kKillColor);
		x += iconWide;
		DrawText(surface, x, y, item.szVictim);
		++i;
	}
}
