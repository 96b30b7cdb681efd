// Panel: the settings keys a layout file gives a panel, and writing them back.
#include <cstdio>
#include <cstdlib>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/panel.h"
#include "client/panex/saturate.h"
#include "client/panex/toolkit.h"
#include "client/panex/tooltip.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
namespace
{
// "r" or "c" and a decimal number (leading digits, 0 for none), saturated to int.
int ParseAligned(const char* text, int rightBit, int centerBit, int& flags)
{
	// The letter sets its bit in flags and is skipped; bits already there stay. "r100" gives the
	// right bit and 100, while "x5" sets nothing and gives 0.
	if (*text == 'r' || *text == 'R')
	{
		flags |= rightBit;
		++text;
	}
	else if (*text == 'c' || *text == 'C')
	{
		flags |= centerBit;
		++text;
	}
	// Parsed as long long first, so 99999999999 arrives whole and becomes INT_MAX instead of
	// wrapping.
	return Saturate(strtoll(text, nullptr, 10));
}

// Turns an offset into a screen position. On a screen 1024 wide, 100 from the right is 924 and -50
// from the centre is 512 - 50 = 462. The sums are done in long long, as an offset may be close to
// the limits of int.
int Place(int value, int screen, int flags, int rightBit, int centerBit)
{
	if (flags & rightBit)
		return Saturate(static_cast<long long>(screen) - value);
	if (flags & centerBit)
		return Saturate(static_cast<long long>(value) + screen / 2);
	return value;
}
} // namespace

void Panel::ApplySettings(KeyValues* inResourceData)
{
	// Defaults go in before the block's own animation values, so that a value given in the block
	// replaces its default and not the other way round.
	if (m_bAnimationDefaultsPending)
		ApplyAnimationDefaults(GetAnimMap(), this);
	ApplyAnimationSettings(this, inResourceData);

	IScheme* schemes = GetSchemeManager();
	// The alignment is decided anew by each block; a bit left from an earlier "r100" would make a
	// later plain "12" be written back as an offset.
	m_nAlignmentFlags &= ~(kAlignXRight | kAlignXCenter | kAlignYBottom | kAlignYCenter);
	int screenWide, screenTall;
	GetSurface()->GetScreenSize(screenWide, screenTall);
	int x, y;
	// The present position stands in for a key that is absent.
	GetPos(x, y);
	int flags = 0;
	if (inResourceData->FindKey("xpos"))
	{
		int value = ParseAligned(inResourceData->GetString("xpos"), kAlignXRight, kAlignXCenter, flags);
		// The offset is scaled before it is placed, because the screen size is already in pixels.
		// At a scale of 1.6, "r40" becomes 64 and lands at 1024 - 64 = 960.
		if (m_bIsProportional)
			value = schemes->ScaleProportional(value);
		x = Place(value, screenWide, flags, kAlignXRight, kAlignXCenter);
	}
	if (inResourceData->FindKey("ypos"))
	{
		int value = ParseAligned(inResourceData->GetString("ypos"), kAlignYBottom, kAlignYCenter, flags);
		if (m_bIsProportional)
			value = schemes->ScaleProportional(value);
		y = Place(value, screenTall, flags, kAlignYBottom, kAlignYCenter);
	}
	// The bits are kept so that GetSettings can write the position back in the form it was given.
	AddAlignmentFlags(flags);
	SetPos(x, y);

	if (inResourceData->FindKey("zpos"))
		SetZPos(inResourceData->GetInt("zpos"));
	int wide, tall;
	GetSize(wide, tall);
	wide = inResourceData->GetInt("wide", wide);
	tall = inResourceData->GetInt("tall", tall);
	if (m_bIsProportional)
	{
		wide = schemes->ScaleProportional(wide);
		tall = schemes->ScaleProportional(tall);
	}
	SetSize(wide, tall);

	// Unlike the position, these two fall back to 0 when their keys are absent.
	SetAutoResize(inResourceData->GetInt("AutoResize", 0));
	SetPinCorner(inResourceData->GetInt("PinCorner", 0));
	// Keys from here on, and those of derived classes, win over the scheme's values.
	if (inResourceData->GetInt("IgnoreScheme", 0))
		PerformApplySchemeSettings();
	// An absent key shows the panel. A value other than 0 or 1 leaves the visibility alone.
	int visible = inResourceData->GetInt("visible", 1);
	if (visible == 0 || visible == 1)
		SetVisible(visible == 1);
	SetEnabled(inResourceData->GetInt("enabled", 1) != 0);
	SetTabPosition(inResourceData->GetInt("tabPosition", 0));
	const char* tooltip = inResourceData->GetString("tooltiptext", "");
	// An empty text leaves an earlier tooltip in place.
	if (*tooltip)
		GetTooltip()->SetText(tooltip);
	// The default -1 marks an absent key, which leaves the switch as it was.
	int paintBackground = inResourceData->GetInt("paintbackground", -1);
	if (paintBackground >= 0)
		SetPaintBackgroundEnabled(paintBackground != 0);
	int paintBorder = inResourceData->GetInt("paintborder", -1);
	if (paintBorder >= 0)
		SetPaintBorderEnabled(paintBorder != 0);
	// An empty name is none: a build-mode save skips a nameless panel, so the control would be lost.
	const char* name = inResourceData->GetString("fieldName", "");
	if (*name)
		SetName(name);
}

void Panel::GetSettings(KeyValues* outResourceData)
{
	outResourceData->SetString("ControlName", GetClassName());
	outResourceData->SetString("fieldName", GetName());

	IScheme* schemes = GetSchemeManager();
	int screenWide, screenTall;
	GetSurface()->GetScreenSize(screenWide, screenTall);
	int x, y, wide, tall;
	GetBounds(x, y, wide, tall);
	// Undoes ApplySettings in reverse order: first the placing, then the scaling. Position 960
	// with the right bit becomes 1024 - 960 = 64, which normalizes to 40 at 1.6 and is written as
	// "r40".
	auto write = [&](const char* key, int value, int screen, int rightBit, int centerBit)
	{
		const char* format = "%d";
		if (m_nAlignmentFlags & rightBit)
		{
			value = Saturate(static_cast<long long>(screen) - value);
			format = "r%d";
		}
		else if (m_nAlignmentFlags & centerBit)
		{
			value = Saturate(static_cast<long long>(value) - screen / 2);
			format = "c%d";
		}
		if (m_bIsProportional)
			value = schemes->NormalizeProportional(value);
		if (format[1] == 0)
		{
			outResourceData->SetInt(key, value);
			return;
		}
		char text[32];
		// A letter, a sign, ten digits and the terminator need 13 bytes at most, so the text fits.
		snprintf(text, sizeof(text), format, value);
		outResourceData->SetString(key, text);
	};
	write("xpos", x, screenWide, kAlignXRight, kAlignXCenter);
	write("ypos", y, screenTall, kAlignYBottom, kAlignYCenter);
	// Reads the member directly, so a panel without a tooltip object, or with an empty text,
	// writes no key.
	if (m_pTooltips && *m_pTooltips->GetText())
		outResourceData->SetString("tooltiptext", m_pTooltips->GetText());
	if (int z = GetZPos())
		outResourceData->SetInt("zpos", z);
	if (m_bIsProportional)
	{
		wide = schemes->NormalizeProportional(wide);
		tall = schemes->NormalizeProportional(tall);
	}
	outResourceData->SetInt("wide", wide);
	outResourceData->SetInt("tall", tall);
	outResourceData->SetInt("AutoResize", GetAutoResize());
	outResourceData->SetInt("PinCorner", GetPinCorner());
	// Written as 0 or 1, the two values that ApplySettings acts on.
	outResourceData->SetInt("visible", IsVisible() ? 1 : 0);
	outResourceData->SetInt("enabled", IsEnabled() ? 1 : 0);
	outResourceData->SetInt("tabPosition", GetTabPosition());
}

const char* Panel::GetDescription()
{
	return "string fieldName, int xpos, int ypos, int wide, int tall, bool visible, bool enabled, int tabPosition, "
		   "corner pinCorner, autoresize autoResize, string tooltiptext";
}
} // namespace panex
