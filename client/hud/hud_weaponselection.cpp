/*
 * Runs the weapon menu: it keeps one marked weapon as a handle, moves that mark on key input and
 * paints the buckets around it. Cycle and SelectBucket search the local player's carried weapons
 * by bucket and position, mark the result and open the menu if it is closed, while FastSwitch
 * skips the menu and hands the weapon straight to input. OnThink compares the clock with
 * m_flSelectionTime to fade and then close an idle menu. Paint reads the mark back through
 * GetSelectedWeapon and draws nothing when the handle gives no weapon.
 */
#include "client/hud/hud_weaponselection.h"

#include <cstring>

#include "brodel1/convar/convar.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud_numericdisplay.h"
#include "client/panex/toolkit.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "client/view/clientmode.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHudWeaponSelection)

namespace
{
// Read on a number key press in SelectBucket, so a change applies from the next key; a nonzero
// value leads to FastSwitch instead of the menu.
ConVar hud_fastswitch("hud_fastswitch", "0", 0x80);

// Both times are seconds since m_flSelectionTime. OnThink tests the close time inside the branch
// for the fade, so kCloseAfter has to be the larger one; the 1.5 s between them is the time the
// fade has to play.
constexpr float kFadeAfter = 5.0f;
constexpr float kCloseAfter = 6.5f;

// (b, p) comes after (bucket, position) in bucket-then-position order.
bool After(int b, int p, int bucket, int position) { return b > bucket || (b == bucket && p > position); }

// The bucket decides first and the position breaks ties: (1, 3) is before (2, 0). Both comparisons
// are strict, so a place is neither before nor after itself and a search does not return the place
// it starts from.
bool Before(int b, int p, int bucket, int position) { return b < bucket || (b == bucket && p < position); }
} // namespace

CHudWeaponSelection::CHudWeaponSelection(const char* elementName)
	: CBaseHudWeaponSelection(elementName), panex::Panel(nullptr, "HudWeaponSelection")
{
	panex::RegisterPanelClass<CHudWeaponSelection>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	m_bFadingOut = false;
}

void CHudWeaponSelection::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudWeaponSelection>& vars)
{
	vars.Add<&CHudWeaponSelection::m_hNumberFont>("NumberFont", "m_hNumberFont", "panex::HFont",
												  "HudSelectionNumbers");
	vars.Add<&CHudWeaponSelection::m_hTextFont>("TextFont", "m_hTextFont", "panex::HFont", "HudSelectionText");
	vars.Add<&CHudWeaponSelection::m_flSmallBoxSize>("SmallBoxSize", "m_flSmallBoxSize", "proportional_float", "32");
	vars.Add<&CHudWeaponSelection::m_flLargeBoxWide>("LargeBoxWide", "m_flLargeBoxWide", "proportional_float", "108");
	vars.Add<&CHudWeaponSelection::m_flLargeBoxTall>("LargeBoxTall", "m_flLargeBoxTall", "proportional_float", "72");
	vars.Add<&CHudWeaponSelection::m_flBoxGap>("BoxGap", "m_flBoxGap", "proportional_float", "12");
	vars.Add<&CHudWeaponSelection::m_flSelectionNumberXPos>("SelectionNumberXPos", "m_flSelectionNumberXPos",
															"proportional_float", "4");
	vars.Add<&CHudWeaponSelection::m_flSelectionNumberYPos>("SelectionNumberYPos", "m_flSelectionNumberYPos",
															"proportional_float", "4");
	vars.Add<&CHudWeaponSelection::m_flTextYPos>("TextYPos", "m_flTextYPos", "proportional_float", "54");
	// Runs from 0 to 255 and applies to the small boxes; SelectionAlpha does the same for the
	// large boxes of the open bucket and for the marked weapon's icons.
	vars.Add<&CHudWeaponSelection::m_flAlphaOverride>("Alpha", "m_flAlphaOverride", "float", "255");
	vars.Add<&CHudWeaponSelection::m_flSelectionAlphaOverride>("SelectionAlpha", "m_flSelectionAlphaOverride",
															   "float", "255");
	vars.Add<&CHudWeaponSelection::m_TextColor>("TextColor", "m_TextColor", "Color", "SelectionTextFg");
	vars.Add<&CHudWeaponSelection::m_NumberColor>("NumberColor", "m_NumberColor", "Color", "SelectionNumberFg");
	vars.Add<&CHudWeaponSelection::m_EmptyBoxColor>("EmptyBoxColor", "m_EmptyBoxColor", "Color",
													"SelectionEmptyBoxBg");
	vars.Add<&CHudWeaponSelection::m_BoxColor>("BoxColor", "m_BoxColor", "Color", "SelectionBoxBg");
	vars.Add<&CHudWeaponSelection::m_SelectedBoxColor>("SelectedBoxClor", "m_SelectedBoxColor", "Color",
													   "SelectionSelectedBoxBg");
	vars.Add<&CHudWeaponSelection::m_flWeaponPickupGrowTime>("SelectionGrowTime", "m_flWeaponPickupGrowTime",
															 "float", "0.1");
	// Fraction of the marked weapon's name that DrawWeaponName prints: 1.0 shows the whole name, 0
	// none of it.
	vars.Add<&CHudWeaponSelection::m_flTextScan>("TextScan", "m_flTextScan", "float", "1.0");
}

bool CHudWeaponSelection::ShouldDraw()
{
	// Asking whether to draw also closes an open menu when there is no local player; otherwise it
	// would still count as open when a player appears again.
	if (!C_BasePlayer::GetLocalPlayer())
	{
		if (IsSelectionOpen())
			HideSelection();
		return false;
	}
	return CBaseHudWeaponSelection::ShouldDraw() && m_bSelectionVisible;
}

void CHudWeaponSelection::OnThink()
{
	// The panel thinks every frame; only an open selection has anything to fade.
	if (!IsSelectionOpen())
		return;
	const float idle = ClientCurTime() - m_flSelectionTime;
	if (idle > kFadeAfter)
	{
		// The flag makes the fade start once. At an idle time of 5.2 s the animation starts, and
		// at 6.6 s a later frame finds the flag set and closes the menu.
		if (!m_bFadingOut)
		{
			StartHudAnimation("FadeOutWeaponSelectionMenu");
			m_bFadingOut = true;
		}
		else if (idle > kCloseAfter)
		{
			HideSelection();
		}
	}
	else if (m_bFadingOut)
	{
		// m_flSelectionTime moved on while the menu was fading, so idle is back at 5 s or less and
		// the open animation undoes the fade.
		StartHudAnimation("OpenWeaponSelectionMenu");
		m_bFadingOut = false;
	}
}

void CHudWeaponSelection::ShowSelection()
{
	CBaseHudWeaponSelection::ShowSelection();
	StartHudAnimation("OpenWeaponSelectionMenu");
}

void CHudWeaponSelection::HideSelection()
{
	CBaseHudWeaponSelection::HideSelection();
	StartHudAnimation("CloseWeaponSelectionMenu");
	// A flag left set would make OnThink play the open animation a second time after the next
	// opening.
	m_bFadingOut = false;
}

C_BaseCombatWeapon* CHudWeaponSelection::GetSelectedWeapon()
{
	// The cast gives null for a null entity as well as for one that is not a weapon, so callers
	// have to test the result.
	return dynamic_cast<C_BaseCombatWeapon*>(ClientEntityFromHandle(m_hSelectedWeapon));
}

void CHudWeaponSelection::SetSelectedWeapon(C_BaseCombatWeapon* weapon)
{
	// The handle is looked up anew on each use, so a weapon removed in the meantime does not leave
	// a dangling pointer here. Null clears the mark.
	if (weapon)
		m_hSelectedWeapon = weapon->GetRefEHandle();
	else
		m_hSelectedWeapon.Term();
}

C_BaseCombatWeapon* CHudWeaponSelection::GetWeaponInBucket(int bucket, int position)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return nullptr;
	// Takes the first match in carried order, selectable or not, so Paint also gets the weapons
	// that DrawWeaponIcon tints red. Of two weapons sharing a place, the later one is not
	// returned.
	for (int i = 0; i < C_BaseCombatCharacter::MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon* weapon = player->GetWeapon(i);
		if (weapon && weapon->GetSlot() == bucket && weapon->GetPosition() == position)
			return weapon;
	}
	return nullptr;
}

// Among the selectable weapons beyond (bucket, position) in the direction, the
// nearest one; of equal places the earlier carried weapon stays.
C_BaseCombatWeapon* CHudWeaponSelection::FindNearestWeapon(int bucket, int position, bool forward)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return nullptr;
	auto beyond = forward ? After : Before;
	auto nearer = forward ? Before : After;
	C_BaseCombatWeapon* nearest = nullptr;
	// The start values lie outside the grid on the far side, so the first weapon beyond the
	// starting place beats them. Going forward from (1, 2) with weapons at (3, 0) and (2, 1), (3,
	// 0) is taken first and then replaced by the nearer (2, 1).
	int nearestBucket = forward ? kMaxBuckets : -1;
	int nearestPosition = forward ? kMaxBucketPositions : -1;
	for (int i = 0; i < C_BaseCombatCharacter::MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon* weapon = player->GetWeapon(i);
		if (!weapon)
			continue;
		const int b = weapon->GetSlot(), p = weapon->GetPosition();
		// Strictly nearer than the best so far; whether it can be selected is asked last.
		if (beyond(b, p, bucket, position) && nearer(b, p, nearestBucket, nearestPosition) && weapon->CanBeSelected())
		{
			nearest = weapon;
			nearestBucket = b;
			nearestPosition = p;
		}
	}
	return nearest;
}

C_BaseCombatWeapon* CHudWeaponSelection::FindNextWeapon(int bucket, int position)
{
	return FindNearestWeapon(bucket, position, true);
}

C_BaseCombatWeapon* CHudWeaponSelection::FindPreviousWeapon(int bucket, int position)
{
	return FindNearestWeapon(bucket, position, false);
}

void CHudWeaponSelection::Cycle(bool forward)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	// This place lies before bucket 0. With no weapon in hand a forward search therefore finds the
	// first weapon, while a backward one finds nothing and wraps to the last.
	int bucket = -1, position = -1;
	if (IsSelectionOpen())
	{
		C_BaseCombatWeapon* marked = GetSelectedWeapon();
		if (!marked)
			return;
		bucket = marked->GetSlot();
		position = marked->GetPosition();
	}
	else if (C_BaseCombatWeapon* active = player->GetActiveWeapon())
	{
		bucket = active->GetSlot();
		position = active->GetPosition();
	}
	C_BaseCombatWeapon* weapon = forward ? FindNextWeapon(bucket, position) : FindPreviousWeapon(bucket, position);
	// Nothing is left in that direction, so the search starts again from outside the opposite end
	// of the grid. A single selectable weapon is found again this way.
	if (!weapon)
		weapon = forward ? FindNextWeapon(-1, -1) : FindPreviousWeapon(kMaxBuckets, kMaxBucketPositions);
	if (!weapon)
		return;
	SetSelectedWeapon(weapon);
	if (!IsSelectionOpen())
		ShowSelection();
	player->EmitSound("Player.WeaponSelectionMoveSlot");
}

void CHudWeaponSelection::SelectNextWeapon() { Cycle(true); }

void CHudWeaponSelection::SelectPreviousWeapon() { Cycle(false); }

void CHudWeaponSelection::SelectBucket(int slotNumber)
{
	// Slot keys count from 1 and buckets from 0.
	const int bucket = slotNumber - 1;
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player || bucket > kMaxBuckets || !player->IsAlive())
		return;
	if (hud_fastswitch.GetInt())
	{
		FastSwitch(bucket);
		return;
	}
	// Pressing the key of the open bucket again moves down its column: with position 1 marked the
	// search starts at 2, and when nothing follows it begins again at 0.
	int start = 0;
	C_BaseCombatWeapon* marked = GetSelectedWeapon();
	if (IsSelectionOpen() && marked && marked->GetSlot() == bucket)
		start = marked->GetPosition() + 1;
	C_BaseCombatWeapon* weapon = GetNextInBucket(bucket, start);
	if (!weapon)
		weapon = GetNextInBucket(bucket, 0);
	if (weapon)
	{
		if (!IsSelectionOpen())
			ShowSelection();
		SetSelectedWeapon(weapon);
	}
	player->EmitSound("Player.WeaponSelectionMoveSlot");
}

void CHudWeaponSelection::FastSwitch(int bucket)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	C_BaseCombatWeapon* active = player->GetActiveWeapon();
	// Position -1 lets the search take the bucket's first weapon; with a weapon of this bucket in
	// hand it goes on from there.
	const int position = active && active->GetSlot() == bucket ? active->GetPosition() : -1;
	C_BaseCombatWeapon* weapon = FindNextWeapon(bucket, position);
	// FindNextWeapon runs on into later buckets, so a result from another bucket means this one
	// has nothing further and the search returns to its start.
	if (!weapon || weapon->GetSlot() != bucket)
		weapon = FindNextWeapon(bucket, -1);
	// If the active weapon is the bucket's one selectable weapon, the wrap returns it, and neither
	// a switch nor the deny sound follows.
	if (weapon && weapon != active && weapon->GetSlot() == bucket)
	{
		if (input)
			input->MakeWeaponSelection(weapon);
	}
	else if (weapon != active)
	{
		player->EmitSound("Player.DenyWeaponSelection");
	}
}

void CHudWeaponSelection::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	// Paint draws its own boxes; a panel background would also fill the space between them.
	SetPaintBackgroundEnabled(false);
	HudSpanScreenBelow(this);
}

void CHudWeaponSelection::DrawNumberedBox(int x, int y, int wide, int tall, Color color, float alpha, int number)
{
	// alpha is 0 to 255 here, while DrawBox takes a fraction. A negative number draws the box
	// without a digit.
	DrawBox(x, y, wide, tall, color, alpha / 255.0f);
	if (number < 0)
		return;
	panex::ISurface* surface = panex::GetSurface();
	Color numberColor = m_NumberColor;
	// The digit fades with its box: a colour alpha of 200 at a box alpha of 128 gives 100.
	numberColor[3] = static_cast<unsigned char>(static_cast<int>(numberColor.a() * (alpha / 255.0f)));
	surface->SetTextColor(numberColor);
	surface->SetTextFont(m_hNumberFont);
	surface->SetTextPos(x + static_cast<int>(m_flSelectionNumberXPos), y + static_cast<int>(m_flSelectionNumberYPos));
	// Prints one character, so the number must stay within 0 to 9.
	surface->PrintChar(static_cast<char16_t>(u'0' + number));
}

void CHudWeaponSelection::DrawWeaponIcon(C_BaseCombatWeapon* weapon, bool marked, int x, int y, int wide, int tall)
{
	const CHudTexture* selectedIcon = weapon->GetIcon(0);
	const CHudTexture* weaponIcon = weapon->GetIcon(1);
	// This icon's size centres both icons, so without it nothing is drawn. A 64 wide icon in a 108
	// wide box starts 22 pixels in.
	if (!selectedIcon)
		return;
	Color color = GetFgColor();
	const int iconX = x + (wide - selectedIcon->Width()) / 2;
	const int iconY = y + (tall - selectedIcon->Height()) / 2;
	// A weapon that cannot be selected gets the red icon alone, even when it is marked.
	if (!weapon->CanBeSelected())
	{
		if (weaponIcon)
			weaponIcon->DrawSelf(iconX, iconY, Color(255, 0, 0, color.a()));
		return;
	}
	if (marked)
	{
		color[3] = static_cast<unsigned char>(static_cast<int>(m_flSelectionAlphaOverride));
		selectedIcon->DrawSelf(iconX, iconY, color);
	}
	if (weaponIcon)
		weaponIcon->DrawSelf(iconX, iconY, color);
}

void CHudWeaponSelection::DrawWeaponName(C_BaseCombatWeapon* weapon, int x, int y, int wide)
{
	panex::ISurface* surface = panex::GetSurface();
	// Holds 127 characters and the terminator; a longer translation is cut.
	char16_t text[128];
	const char* printName = weapon->GetPrintName();
	const char16_t* localised = panex::GetLocalize() ? panex::GetLocalize()->Find(printName) : nullptr;
	if (localised)
	{
		int i = 0;
		for (; localised[i] && i < 127; ++i)
			text[i] = localised[i];
		text[i] = 0;
	}
	else
	{
		HudWiden(printName, text, 128);
	}

	// Each line is centred under the box on its own.
	int longest = 0, first = 0, current = 0, characters = 0;
	// The first pass only measures: first keeps the width before the first line break, and current
	// ends as the width after the last one.
	bool newline = false;
	for (const char16_t* c = text; *c; ++c)
	{
		if (*c == u'\n')
		{
			if (!newline)
				first = current;
			newline = true;
			longest = current > longest ? current : longest;
			current = 0;
			continue;
		}
		if (*c == u'\r')
			continue;
		current += surface->GetCharacterWidth(m_hTextFont, *c);
		++characters;
	}
	longest = current > longest ? current : longest;
	if (!newline)
		first = longest;
	const int lastLine = current;

	surface->SetTextColor(m_TextColor);
	surface->SetTextFont(m_hTextFont);
	int textY = y + static_cast<int>(m_flTextYPos);
	surface->SetTextPos(x + (wide - first) / 2, textY);
	// Neither pass counts line breaks as characters, so ten letters at a scan of 0.5 show five.
	const int shown = static_cast<int>(characters * m_flTextScan);
	int drawn = 0;
	for (const char16_t* c = text; *c && drawn < shown; ++c)
	{
		if (*c == u'\n')
		{
			textY += static_cast<int>(1.1f * surface->GetFontTall(m_hTextFont));
			surface->SetTextPos(x + (wide - lastLine) / 2, textY);
			continue;
		}
		if (*c == u'\r')
			continue;
		surface->PrintChar(*c);
		++drawn;
	}
}

void CHudWeaponSelection::Paint()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	C_BaseCombatWeapon* marked = GetSelectedWeapon();
	if (!ShouldDraw() || !player || !marked)
		return;
	const int activeBucket = marked->GetSlot();
	const int largeWide = static_cast<int>(m_flLargeBoxWide);
	const int largeTall = static_cast<int>(m_flLargeBoxTall);
	const int smallSize = static_cast<int>(m_flSmallBoxSize);
	// With unscaled defaults this is (32 + 12) * 5 + 108 = 328, so in a 640 wide panel the row
	// starts at 156. The 5 stands for the small boxes beside the one open bucket and has to change
	// with the bucket count.
	const int totalWide = static_cast<int>((m_flSmallBoxSize + m_flBoxGap) * 5 + largeWide);
	int x = (GetWide() - totalWide) / 2;
	for (int bucket = 0; bucket < kMaxBuckets; ++bucket)
	{
		if (bucket == activeBucket)
		{
			int y = 0;
			bool first = true;
			for (int position = 0; position < kMaxBucketPositions; ++position)
			{
				C_BaseCombatWeapon* weapon = GetWeaponInBucket(bucket, position);
				if (!weapon)
					continue;
				// The key number appears on the top box of the column only; -1 leaves it off the
				// boxes below.
				DrawNumberedBox(x, y, largeWide, largeTall, m_SelectedBoxColor, m_flSelectionAlphaOverride,
								first ? bucket + 1 : -1);
				first = false;
				DrawWeaponIcon(weapon, weapon == marked, x, y, largeWide, largeTall);
				if (weapon == marked)
					DrawWeaponName(weapon, x, y, largeWide);
				// Empty positions take no room, since y moves on only after a drawn box: with the
				// defaults at 0, 84 and 168.
				y += largeTall + static_cast<int>(m_flBoxGap);
			}
			x += largeWide;
		}
		else
		{
			if (GetFirstInBucket(bucket))
				DrawNumberedBox(x, 0, smallSize, smallSize, m_BoxColor, m_flAlphaOverride, bucket + 1);
			else
				DrawBox(x, 0, smallSize, smallSize, m_EmptyBoxColor, m_flAlphaOverride / 255.0f);
			x += smallSize;
		}
		x += static_cast<int>(m_flBoxGap);
	}
}
