/*
 * Turns damage messages into named HUD animations and paints the screen tints whose colours are
 * declared as animation variables. A message is read in full, filtered, given a level and a
 * view-relative angle, and matched against an ordered table to pick the sequence. Painting is
 * driven by alpha alone: Reset zeroes it, and ShouldDraw stays false until some tint has alpha
 * again. The poison panel works apart from the messages, watching the local player's poisoned flag
 * as it thinks and starting an animation on each change.
 */
#include "client/hud/hud_damageindicator.h"

#include <cmath>

#include "brodel1/bitbuf/bitbuf.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clientmode.h"
#include "platform/engine/material_system.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHudDamageIndicator)
QV_HUD_ELEMENT(CHudPoisonDamageIndicator)

namespace
{
constexpr int kDamageDrown = 0x4000;

// One row of the sequence table. Angles are in degrees as AngleFromView returns them, and both
// bounds are inclusive; level 2 is the strong hit, and damageBits matches when at least one bit is
// shared.
struct DamageAnimation
{
	const char* sequence;
	int damageBits;
	float angleFrom, angleTo;
	int level;
};
// Searched in order; a zero field matches anything.
const DamageAnimation kDamageAnimations[] = {
	{"HudTakeDamageDrown", kDamageDrown, 0, 0, 0},
	{"HudTakeDamagePoison", 0x20000, 0, 0, 0},
	{"HudTakeDamageBurn", 0x8, 0, 0, 0},
	{"HudTakeDamageRadiation", 0x40000, 0, 0, 0},
	{"HudTakeDamageRadiation", 0x100000, 0, 0, 0},
	{"HudTakeDamageHighLeft", 0, 45, 135, 2},
	{"HudTakeDamageHighRight", 0, 225, 315, 2},
	{"HudTakeDamageHigh", 0, 0, 0, 2},
	{"HudTakeDamageLeft", 0, 45, 135, 0},
	{"HudTakeDamageRight", 0, 225, 315, 0},
	{"HudTakeDamageBehind", 0, 135, 225, 0},
	{"HudTakeDamageFront", 0, 0, 0, 0},
};

// Looks the element up for each message, and drops the message when there is none.
void MsgFunc_Damage(CBitBufferReader& message)
{
	if (auto* element = dynamic_cast<CHudDamageIndicator*>(gHUD.FindElement("CHudDamageIndicator")))
		element->MsgFunc_Damage(message);
}

void SetParentToViewport(panex::Panel* panel)
{
	if (g_pClientMode && g_pClientMode->GetViewport())
		panel->SetParent(g_pClientMode->GetViewport());
}
} // namespace

// ---- damage directions ----

CHudDamageIndicator::CHudDamageIndicator(const char* elementName)
	: CHudElement(elementName), panex::Panel(nullptr, "HudDamageIndicator")
{
	panex::RegisterPanelClass<CHudDamageIndicator>();
	SetParentToViewport(this);
	SetHiddenBits(HUD_HIDE_HEALTH);
}

void CHudDamageIndicator::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudDamageIndicator>& vars)
{
	vars.Add<&CHudDamageIndicator::m_flDmgX>("dmg_xpos", "m_flDmgX", "proportional_float", "10");
	vars.Add<&CHudDamageIndicator::m_flDmgY>("dmg_ypos", "m_flDmgY", "proportional_float", "80");
	vars.Add<&CHudDamageIndicator::m_flDmgWide>("dmg_wide", "m_flDmgWide", "proportional_float", "30");
	vars.Add<&CHudDamageIndicator::m_flDmgTall1>("dmg_tall1", "m_flDmgTall1", "proportional_float", "300");
	vars.Add<&CHudDamageIndicator::m_flDmgTall2>("dmg_tall2", "m_flDmgTall2", "proportional_float", "240");
	// The tints start with zero alpha, so nothing is painted until an animation raises one.
	vars.Add<&CHudDamageIndicator::m_DmgColorLeft>("DmgColorLeft", "m_DmgColorLeft", "Color", "255 0 0 0");
	vars.Add<&CHudDamageIndicator::m_DmgColorRight>("DmgColorRight", "m_DmgColorRight", "Color", "255 0 0 0");
	vars.Add<&CHudDamageIndicator::m_DmgHighColorLeft>("DmgHighColorLeft", "m_DmgHighColorLeft", "Color",
														"255 0 0 0");
	vars.Add<&CHudDamageIndicator::m_DmgHighColorRight>("DmgHighColorRight", "m_DmgHighColorRight", "Color",
														 "255 0 0 0");
	vars.Add<&CHudDamageIndicator::m_DmgFullscreenColor>("DmgFullscreenColor", "m_DmgFullscreenColor", "Color",
														  "255 0 0 0");
}

void CHudDamageIndicator::Init()
{
	if (usermessages)
		usermessages->HookMessage("Damage", ::MsgFunc_Damage);
	if (materials)
		m_pMaterial = materials->LookupMaterial("panex/white_additive", "PANEX textures");
}

// Keeps red, green and blue and clears only the alpha, which is enough to make ShouldDraw return
// false.
void CHudDamageIndicator::Reset()
{
	for (Color* colour : {&m_DmgColorLeft, &m_DmgColorRight, &m_DmgHighColorLeft, &m_DmgHighColorRight,
						  &m_DmgFullscreenColor})
		colour->SetColor(colour->r(), colour->g(), colour->b(), 0);
}

bool CHudDamageIndicator::ShouldDraw()
{
	if (!CHudElement::ShouldDraw())
		return false;
	return m_DmgColorLeft.a() || m_DmgColorRight.a() || m_DmgHighColorLeft.a() || m_DmgHighColorRight.a() ||
		   m_DmgFullscreenColor.a();
}

void CHudDamageIndicator::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBackgroundEnabled(false);
	int wide = 0, tall = 0;
	if (panex::GetSurface())
		panex::GetSurface()->GetScreenSize(wide, tall);
	// The panel must span the screen, because Paint takes the full-screen tint and the mirrored
	// right side from its own size.
	SetSize(wide, tall);
}

// Returns degrees from 0 to 360, growing to the left: ahead is 0, left 90, behind 180, right 270.
// Height needs no flattening in the source direction, as it adds nothing to either dot product
// with the flat axes.
float CHudDamageIndicator::AngleFromView(const Vector& source, const Vector& viewOrigin, const Vector& viewForward)
{
	// A source at the view's own origin has no direction: it stays the zero vector and counts as ahead.
	Vector d = source - viewOrigin;
	float length = d.Length();
	d = length > 0.0f ? d * (1.0f / length) : Vector(0, 0, 0);
	Vector forward(viewForward.x, viewForward.y, 0.0f);
	float flat = forward.Length();
	// A view straight up or down has no flat forward: it stays the zero vector, as normalising it gives.
	forward = flat > 0.0f ? forward * (1.0f / flat) : Vector(0, 0, 0);
	// Up crossed with forward points left: forward (1, 0, 0) gives (0, 1, 0).
	Vector left = CrossProduct(Vector(0, 0, 1), forward);
	// Both arguments are negated, which turns the result by half a circle, and adding pi brings it
	// back into a range without negative angles. A source due left gives atan2(-360, 0), or -90
	// degrees, and so 90. The common factor 360 does not affect the angle.
	double angle = (std::atan2(-360.0 * DotProduct(d, left), -360.0 * DotProduct(d, forward)) + M_PI) * 180.0 / M_PI;
	return static_cast<float>(angle);
}

// The first matching row wins, so the order of the table is part of the logic: damage types come
// before directions and strong hits before ordinary ones. With no typed bits, angle 90 gives
// HudTakeDamageHighLeft at level 2 and HudTakeDamageLeft at level 1. Angle 180 gives
// HudTakeDamageHigh at level 2, since that row takes whatever the two strong sides leave, and
// HudTakeDamageBehind at level 1.
const char* CHudDamageIndicator::SequenceFor(int damageBits, float angle, int level)
{
	for (const DamageAnimation& entry : kDamageAnimations)
	{
		if (entry.damageBits && !(entry.damageBits & damageBits))
			continue;
		if (entry.angleFrom != 0 && angle < entry.angleFrom)
			continue;
		if (entry.angleTo != 0 && angle > entry.angleTo)
			continue;
		if (entry.level && entry.level != level)
			continue;
		return entry.sequence;
	}
	// Not reached with the present table, whose last row matches everything; callers still test
	// for null.
	return nullptr;
}

// The reads must follow the order of the message: two bytes, a long, then three floats.
void CHudDamageIndicator::MsgFunc_Damage(CBitBufferReader& message)
{
	int armour = message.ReadByte();
	int damageTaken = message.ReadByte();
	int damageBits = message.ReadLong();
	// A refused component leaves the direction unknown: (0, 0, 0), as none is sent.
	Vector from(0, 0, 0);
	bool finite = message.ReadFiniteFloat(from.x, "source x");
	// The read stands before "&& finite" so that it runs even after a refused component; the other
	// way round, short-circuiting would skip it.
	finite = message.ReadFiniteFloat(from.y, "source y") && finite;
	finite = message.ReadFiniteFloat(from.z, "source z") && finite;
	if (!finite)
		from.Init();
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	// Tested before the origin and the amounts, so a dead player gets the death animation even
	// from a message that would otherwise be ignored.
	if (player->GetHealth() <= 0)
	{
		StartHudAnimation("HudPlayerDeath");
		return;
	}
	// Drowning may come without an origin: its row is first in the table and ignores the angle.
	if (from == Vector(0, 0, 0) && !(damageBits & kDamageDrown))
		return;
	// Damage of 26 or more is strong, and without the suit any amount is; 25 with the suit on is
	// level 1.
	int level = damageTaken > 25 || !player->m_Local.m_bWearingSuit ? 2 : 1;
	if (damageTaken <= 0 && armour <= 0)
		return;
	float angle = AngleFromView(from, MainViewOrigin(), MainViewForward());
	if (const char* sequence = SequenceFor(damageBits, angle, level))
		StartHudAnimation(sequence);
}

// Draws one quad in a single colour, with each corner's weight from 0 to 1 scaling the alpha;
// unequal weights make the tint fade across the quad. Corners, weights and coords are parallel
// arrays of four.
void CHudDamageIndicator::DrawQuad(const float (*corners)[2], const float* weights, const float (*coords)[2],
								   Color color)
{
	if (!materials)
		return;
	materials->Bind(m_pMaterial);
	IMesh* mesh = materials->DynamicMeshFor(true, nullptr, nullptr, m_pMaterial);
	if (!mesh)
		return;
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_QUADS, 1);
	for (int i = 0; i < 4; ++i)
	{
		builder.Color4ub(color.r(), color.g(), color.b(), static_cast<unsigned char>(color.a() * weights[i]));
		builder.TexCoord2f(0, coords[i][0], coords[i][1]);
		builder.Position3f(corners[i][0], corners[i][1], 0.0f);
		builder.AdvanceVertex();
	}
	builder.End(false, true);
}

void CHudDamageIndicator::Paint()
{
	int wide = GetWide(), tall = GetTall();
	const float full[4][2] = {{0, 0}, {float(wide), 0}, {float(wide), float(tall)}, {0, float(tall)}};
	const float fullWeights[4] = {1, 1, 1, 1};
	const float fullCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	DrawQuad(full, fullWeights, fullCoords, m_DmgFullscreenColor);

	// Half the height difference, taken off the inner edge at top and bottom. With the unscaled
	// defaults it is (300 - 240) / 2 = 30: the outer edge at x 10 runs from y 80 to 380, the inner
	// one at x 40 from 110 to 350.
	int inset = static_cast<int>((m_flDmgTall1 - m_flDmgTall2) * 0.5f);
	float x1 = static_cast<int>(m_flDmgX), x2 = static_cast<int>(m_flDmgX + m_flDmgWide);
	float y0 = static_cast<int>(m_flDmgY), y1 = static_cast<int>(m_flDmgY + inset);
	float y2 = static_cast<int>(m_flDmgY + m_flDmgTall1 - inset), y3 = static_cast<int>(m_flDmgY + m_flDmgTall1);
	// Corners 0 and 3 lie on the outer edge, so the ordinary tint is clear there and full at the
	// inner edge.
	float weights[4] = {0, 1, 1, 0};
	// One test sets the shape for both sides: if either strong tint outweighs its ordinary one,
	// both sides use the strong colours.
	bool high = m_DmgHighColorRight.a() > m_DmgColorRight.a() || m_DmgHighColorLeft.a() > m_DmgColorLeft.a();
	if (high)
	{
		// A strong hit covers half the screen on each side, full at the screen's edge and fading
		// to nothing in the middle.
		x1 = 0, x2 = wide * 0.5f;
		y0 = y1 = 0, y2 = y3 = static_cast<float>(tall);
		weights[0] = weights[3] = 1, weights[1] = weights[2] = 0;
	}
	const float left[4][2] = {{x1, y0}, {x2, y1}, {x2, y2}, {x1, y3}};
	const float leftCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	DrawQuad(left, weights, leftCoords, high ? m_DmgHighColorLeft : m_DmgColorLeft);

	// Mirrors the left shape. Mirroring alone would reverse the winding, so the corners are listed
	// in the opposite order, and the weights and coordinates are reordered to match.
	float rx1 = wide - x1, rx2 = wide - x2;
	const float right[4][2] = {{rx1, y0}, {rx1, y3}, {rx2, y2}, {rx2, y1}};
	const float rightWeights[4] = {weights[0], weights[3], weights[2], weights[1]};
	const float rightCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
	DrawQuad(right, rightWeights, rightCoords, high ? m_DmgHighColorRight : m_DmgColorRight);
}

// ---- poison ----

CHudPoisonDamageIndicator::CHudPoisonDamageIndicator(const char* elementName)
	: CHudElement(elementName), panex::Panel(nullptr, "HudPoisonDamageIndicator")
{
	panex::RegisterPanelClass<CHudPoisonDamageIndicator>();
	SetParentToViewport(this);
	SetHiddenBits(HUD_HIDE_HEALTH | HUD_HIDE_PLAYERDEAD | HUD_HIDE_NEEDSUIT);
}

void CHudPoisonDamageIndicator::DeclareAnimationVariables(
	panex::PanelAnimationMapBuilder<CHudPoisonDamageIndicator>& vars)
{
	vars.Add<&CHudPoisonDamageIndicator::m_hTextFont>("TextFont", "m_hTextFont", "panex::HFont", "Default");
	vars.Add<&CHudPoisonDamageIndicator::m_TextColor>("TextColor", "m_TextColor", "Color", "FgColor");
	vars.Add<&CHudPoisonDamageIndicator::text_xpos>("text_xpos", "text_xpos", "proportional_float", "8");
	vars.Add<&CHudPoisonDamageIndicator::text_ypos>("text_ypos", "text_ypos", "proportional_float", "8");
	vars.Add<&CHudPoisonDamageIndicator::text_ygap>("text_ygap", "text_ygap", "proportional_float", "14");
}

// Clearing the flag as well means a player who is still poisoned sets off the animation again at
// the next think.
void CHudPoisonDamageIndicator::Reset()
{
	SetAlpha(0);
	m_bDamageIndicatorVisible = false;
}

void CHudPoisonDamageIndicator::OnThink()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	// Acts only when the flag changes, as otherwise the animation would restart at every think.
	if (!player || player->m_Local.m_bPoisoned == m_bDamageIndicatorVisible)
		return;
	m_bDamageIndicatorVisible = player->m_Local.m_bPoisoned;
	if (m_bDamageIndicatorVisible)
	{
		SetVisible(true);
		StartHudAnimation("PoisonDamageTaken");
	}
	else
		StartHudAnimation("PoisonDamageCured");
}

void CHudPoisonDamageIndicator::Paint()
{
	panex::ISurface* surface = panex::GetSurface();
	const char16_t* text = panex::GetLocalize() ? panex::GetLocalize()->Find("Brixel_HudPoisonDamage") : nullptr;
	if (!surface || !text)
		return;
	const int x = static_cast<int>(text_xpos);
	int y = static_cast<int>(text_ypos);
	surface->SetTextFont(m_hTextFont);
	surface->SetTextColor(m_TextColor);
	surface->SetTextPos(x, y);
	for (; *text; ++text)
	{
		if (*text == u'\n')
		{
			// The position is cut to whole pixels at each line break: from y 8 with a gap of 17.5
			// the lines fall at 8, 25 and 42.
			y = static_cast<int>(static_cast<float>(y) + text_ygap);
			surface->SetTextPos(x, y);
			continue;
		}
		surface->PrintChar(*text);
	}
}
