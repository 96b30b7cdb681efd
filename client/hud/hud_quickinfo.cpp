/*
 * Draws two HUD elements at the centre of the screen, the crosshair with its health and clip
 * gauges and the zoom reticle. In the first, Paint notices a changed health or clip, stamps the
 * time and arms a warning; OnThink reads that stamp to dim the panel and fades it out while the
 * player is zoomed. A warning's time is spent as its gauge is drawn, so painting also advances
 * state. The zoom element keeps the moment zooming last switched and derives size and opacity from
 * the time since.
 */
#include "client/hud/hud_quickinfo.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/panex/animationcontroller.h"
#include "client/panex/toolkit.h"
#include "client/player/c_basecombatweapon.h"
#include "client/view/clientmode.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHUDQuickInfo)
QV_HUD_ELEMENT(CHudZoom)

namespace
{
ConVar hud_quickinfo("hud_quickinfo", "0", 0x80);

constexpr float kDimAfter = 1.0f;
constexpr float kWarnRate = 200.0f; // blink time units a second; a warning starts at 255

// The warning's alpha from the blink factor; the factor's 0 to 128 spans the byte.
unsigned char BlinkAlpha(int blink) { return static_cast<unsigned char>(std::min(blink * 2, 255)); }

Color WithAlpha(Color color, int alpha)
{
	color[3] = static_cast<unsigned char>(std::clamp(alpha, 0, 255));
	return color;
}

void QuickinfoParentToViewport(panex::Panel* panel)
{
	if (g_pClientMode && g_pClientMode->GetViewport())
		panel->SetParent(g_pClientMode->GetViewport());
}

void QuickinfoScreenSize(int& wide, int& tall)
{
	wide = tall = 0;
	if (panex::ISurface* surface = panex::GetSurface())
		surface->GetScreenSize(wide, tall);
}
} // namespace

// The absolute sine peaks every pi/8, about 0.39 seconds: at time 0 the result is 0, near 0.196 it
// is about 128, which BlinkAlpha doubles and caps at 255.
int QuickInfoBlink(float gameTime) { return static_cast<int>(std::fabs(std::sin(gameTime * 8.0f)) * 128.0f); }

// ---- quick info ----

CHUDQuickInfo::CHUDQuickInfo(const char* elementName) : CHudElement(elementName), panex::Panel(nullptr, "HUDQuickInfo")
{
	panex::RegisterPanelClass<CHUDQuickInfo>();
	QuickinfoParentToViewport(this);
	SetHiddenBits(HUD_HIDE_CROSSHAIR);
}

// VidInit runs this too. Paint first compares with the health of 100 and clip of 0 set here, so a
// player at 100 health causes no event while a loaded clip does.
void CHUDQuickInfo::Init()
{
	m_iLastAmmo = 0;
	m_iLastHealth = 100;
	m_flAmmoWarnTime = 0.0f;
	m_flHealthWarnTime = 0.0f;
	m_bAmmoWarning = false;
	m_bHealthWarning = false;
	m_bFadedOut = false;
	m_bDimmed = false;
	m_flLastEventTime = 0.0f;
}

void CHUDQuickInfo::VidInit()
{
	Init();
	m_icon_c = gHUD.GetIcon("crosshair");
	m_icon_rb = gHUD.GetIcon("crosshair_right_full");
	m_icon_lb = gHUD.GetIcon("crosshair_left_full");
	m_icon_rbe = gHUD.GetIcon("crosshair_right_empty");
	m_icon_lbe = gHUD.GetIcon("crosshair_left_empty");
	m_icon_rbn = gHUD.GetIcon("crosshair_right");
	m_icon_lbn = gHUD.GetIcon("crosshair_left");
}

bool CHUDQuickInfo::ShouldDraw()
{
	if (engine && (engine->IsDrawingLoadingImage() || engine->IsPaused()))
		return false;
	return CHudElement::ShouldDraw();
}

void CHUDQuickInfo::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBackgroundEnabled(false);
}

void CHUDQuickInfo::AnimateAlpha(float target, float duration)
{
	if (panex::AnimationController* animations = HudAnimationController())
		animations->AnimateVariable(this, "Alpha", target, 0.0f, duration, panex::AnimationController::INTERPOLATOR_LINEAR);
}

// The flags record which fade was last requested, so an animation starts on a transition and is
// not restarted each frame. Zoom takes precedence: while faded out, the idle test is not reached.
void CHUDQuickInfo::OnThink()
{
	BaseClass::OnThink();
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	const bool zoomed = player->IsZoomedIn();
	if (zoomed != m_bFadedOut)
	{
		m_bFadedOut = zoomed;
		// Both fades replace the dimming. If the flag stayed set, leaving zoom after a long idle
		// time would bring the alpha to 255 and the idle test would not dim it again.
		m_bDimmed = false;
		if (zoomed)
			AnimateAlpha(0.0f, 0.25f);
		else
			AnimateAlpha(255.0f, 0.5f);
		return;
	}
	if (m_bFadedOut)
		return;
	const float idle = ClientCurTime() - m_flLastEventTime;
	if (idle > kDimAfter && !m_bDimmed)
	{
		m_bDimmed = true;
		AnimateAlpha(64.0f, 2.0f);
	}
	else if (idle <= kDimAfter && m_bDimmed)
	{
		m_bDimmed = false;
		AnimateAlpha(255.0f, 0.5f);
	}
}

float CHUDQuickInfo::AmmoGaugeEmptyFraction(int clip, int clipSize)
{
	// A clip size of 0 or less (a record no script filled) would divide by zero.
	if (clipSize <= 0)
		return 0.0f;
	return 1.0f - static_cast<float>(clip) / static_cast<float>(clipSize);
}

// The size test comes first and so also guards the division. The threshold itself counts: 5 of 20
// is 0.25 and low, 6 of 20 is 0.3 and not.
bool CHUDQuickInfo::IsAmmoLow(int clip, int clipSize)
{
	return clipSize > 1 && static_cast<float>(clip) / static_cast<float>(clipSize) <= kLowAmmoRatio;
}

// warnTime is the caller's own member, counted down by frame time, so the blink does not depend on
// the frame rate. Once it has run out, the icon goes on pulsing until the blink factor falls below
// 40; the frame that ends it draws nothing here.
void CHUDQuickInfo::DrawWarning(int x, int y, CHudTexture* icon, float& warnTime)
{
	const int blink = QuickInfoBlink(ClientCurTime());
	const float step = ClientFrameTime() * kWarnRate;
	if (warnTime <= step)
	{
		// The blink ends only at a dark point of the pulse.
		if (blink < 40)
		{
			warnTime = 0.0f;
			return;
		}
		// Adds what the next statement takes away, so the time stays above zero and DrawGauge
		// keeps coming here: 2 left with a step of 3 goes to 5 and back to 2.
		warnTime += step;
	}
	warnTime -= step;
	icon->DrawSelf(x, y, WithAlpha(gHUD.m_clrCaution, BlinkAlpha(blink)));
}

// Changes are detected before the hud_quickinfo test, so sounds and undimming work with the gauges
// hidden. A blink armed then keeps its 255 until the gauges are drawn or Init clears it.
void CHUDQuickInfo::Paint()
{
	if (!m_icon_c || !m_icon_rb || !m_icon_lb || !m_icon_rbe || !m_icon_lbe)
		return;
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	C_BaseCombatWeapon* weapon = player ? player->GetActiveWeapon() : nullptr;
	if (!weapon)
		return;

	const int health = player->GetHealth();
	if (health != m_iLastHealth)
	{
		m_flLastEventTime = ClientCurTime();
		m_iLastHealth = health;
		UpdateWarning(health <= kLowHealth, m_bHealthWarning, m_flHealthWarnTime, "HUDQuickInfo.LowHealth");
	}
	const int clip = weapon->m_iClip1;
	const int clipSize = weapon->GetMaxClip1();
	if (clip != m_iLastAmmo)
	{
		m_iLastAmmo = clip;
		m_flLastEventTime = ClientCurTime();
		UpdateWarning(IsAmmoLow(clip, clipSize), m_bAmmoWarning, m_flAmmoWarnTime, "HUDQuickInfo.LowAmmo");
	}

	int screenWide, screenTall;
	QuickinfoScreenSize(screenWide, screenTall);
	m_icon_c->DrawSelf((screenWide - m_icon_c->Width()) / 2, (screenTall - m_icon_c->Height()) / 2,
					   WithAlpha(gHUD.m_clrNormal, 118));

	const int xCenter = screenWide / 2;
	const int yCenter = (screenTall - m_icon_lb->Height()) / 2;
	if (!hud_quickinfo.GetInt())
	{
		const Color bracket = WithAlpha(gHUD.m_clrNormal, 196);
		if (m_icon_lbn)
			m_icon_lbn->DrawSelf(xCenter - m_icon_lbn->Width() * 2, yCenter, bracket);
		if (m_icon_rbn)
			m_icon_rbn->DrawSelf(xCenter + m_icon_rbn->Width(), yCenter, bracket);
		return;
	}

	// Health is measured against 100, so 30 health leaves 0.7 of the gauge empty.
	DrawGauge(xCenter - m_icon_lb->Width() * 2, yCenter, m_icon_lb, m_icon_lbe, 1.0f - health * 0.01f,
			  m_bHealthWarning, m_flHealthWarnTime);
	DrawGauge(xCenter + m_icon_rb->Width(), yCenter, m_icon_rb, m_icon_rbe, AmmoGaugeEmptyFraction(clip, clipSize),
			  m_bAmmoWarning, m_flAmmoWarnTime);
}

// Paint calls this when the value has changed, and after it has found a local player, which the
// sound call relies on.
void CHUDQuickInfo::UpdateWarning(bool low, bool& warning, float& warnTime, const char* sound)
{
	if (!low)
	{
		// Allows the next drop to warn again; warnTime is left alone, so a blink under way runs to
		// its end.
		warning = false;
		return;
	}
	if (warning)
		return;
	// The blink and the sound come once, as the value first drops to its threshold.
	warnTime = 255.0f;
	warning = true;
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, C_BasePlayer::GetLocalPlayer()->entindex(), sound);
}

// Three looks: while warnTime runs, the full icon blinks with no fill level; after that, a value
// still low shows its bar pulsing in the caution colour; otherwise the bar is steady in the normal
// colour.
void CHUDQuickInfo::DrawGauge(int x, int y, CHudTexture* full, CHudTexture* empty, float emptyFraction, bool warning,
							  float& warnTime)
{
	if (warnTime > 0.0f)
	{
		DrawWarning(x, y, full, warnTime);
		return;
	}
	const Color color = warning ? WithAlpha(gHUD.m_clrCaution, BlinkAlpha(QuickInfoBlink(ClientCurTime())))
								: WithAlpha(gHUD.m_clrNormal, 118);
	gHUD.DrawIconProgressBar(x, y, full, empty, emptyFraction, color, 1);
}

// ---- zoom ----

CHudZoom::CHudZoom(const char* elementName) : panex::Panel(nullptr, "HudZoom"), CHudElement(elementName)
{
	panex::RegisterPanelClass<CHudZoom>();
	QuickinfoParentToViewport(this);
	SetHiddenBits(HUD_HIDE_HEALTH | HUD_HIDE_PLAYERDEAD | HUD_HIDE_NEEDSUIT);
}

void CHudZoom::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudZoom>& vars)
{
	vars.Add<&CHudZoom::m_flCircle1Radius>("Circle1Radius", "m_flCircle1Radius", "proportional_float", "66");
	vars.Add<&CHudZoom::m_flCircle2Radius>("Circle2Radius", "m_flCircle2Radius", "proportional_float", "74");
	vars.Add<&CHudZoom::m_flDashGap>("DashGap", "m_flDashGap", "proportional_float", "16");
	vars.Add<&CHudZoom::m_flDashHeight>("DashHeight", "m_flDashHeight", "proportional_float", "4");
}

// A start time far in the past makes the unzoomed state a finished fade-out, so Paint draws
// nothing at first. A material already found is kept when LevelInit runs this again.
void CHudZoom::Init()
{
	m_bZoomOn = false;
	m_flZoomStartTime = -999.0f;
	if (materials && !m_ZoomMaterial)
		m_ZoomMaterial = materials->LookupMaterial("panex/zoom", "PANEX textures");
}

void CHudZoom::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBackgroundEnabled(false);
	SetPaintBorderEnabled(false);
	SetFgColor(GetSchemeColor("ZoomReticleColor", GetFgColor(), scheme));
	int screenWide, screenTall;
	QuickinfoScreenSize(screenWide, screenTall);
	SetBounds(0, 0, screenWide, screenTall);
}

// Covers the panel with four black quads that meet at its centre. The texture coordinates stop
// 1/255 short of 0 and 1.
void CHudZoom::DrawCornerQuads(int wide, int tall, unsigned char alpha)
{
	if (!materials || !m_ZoomMaterial)
		return;
	const float x0 = 0, x1 = wide / 2.0f, x2 = static_cast<float>(wide);
	const float y0 = 0, y1 = tall / 2.0f, y2 = static_cast<float>(tall);
	const float u1 = 1.0f - 1.0f / 255.0f, u2 = 1.0f / 255.0f;
	// Each quarter mirrors the texture so that its (u2, u1) corner meets the centre.
	const float quads[4][4][4] = {
		{{x0, y0, u1, u2}, {x1, y0, u2, u2}, {x1, y1, u2, u1}, {x0, y1, u1, u1}},
		{{x1, y0, u2, u2}, {x2, y0, u1, u2}, {x2, y1, u1, u1}, {x1, y1, u2, u1}},
		{{x1, y1, u2, u1}, {x2, y1, u1, u1}, {x2, y2, u1, u2}, {x1, y2, u2, u2}},
		{{x0, y1, u1, u1}, {x1, y1, u2, u1}, {x1, y2, u2, u2}, {x0, y2, u1, u2}},
	};
	materials->Bind(m_ZoomMaterial);
	IMesh* mesh = materials->DynamicMeshFor(true, nullptr, nullptr, m_ZoomMaterial);
	if (!mesh)
		return;
	for (const auto& quad : quads)
	{
		CMeshBuilder builder;
		builder.Begin(mesh, MATERIAL_QUADS, 1);
		for (const auto& vertex : quad)
		{
			builder.Color4ub(0, 0, 0, alpha);
			builder.TexCoord2f(0, vertex[2], vertex[3]);
			builder.Position3f(vertex[0], vertex[1], 0.0f);
			builder.AdvanceVertex();
		}
		builder.End(false, true);
	}
}

void CHudZoom::Paint()
{
	auto* player = dynamic_cast<C_BaseKRPlayer*>(C_BasePlayer::GetLocalPlayer());
	if (!player)
		return;
	const bool zooming = player->IsZooming();
	if (zooming != m_bZoomOn)
	{
		m_bZoomOn = zooming;
		m_flZoomStartTime = ClientCurTime();
	}
	const float t = std::clamp((ClientCurTime() - m_flZoomStartTime) * 2.5f, 0.0f, 1.0f);
	float alpha, scale;
	if (m_bZoomOn)
	{
		alpha = t;
		scale = t;
	}
	else
	{
		if (t >= 1.0f)
			return;
		alpha = (1.0f - t) * 0.25f;
		scale = 1.0f - t * 0.5f;
	}
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	const int wide = GetWide(), tall = GetTall();
	Color reticle = GetFgColor();
	reticle[3] = static_cast<unsigned char>(static_cast<int>(alpha * 64.0f));
	surface->SetDrawColor(reticle);
	surface->DrawOutlinedCircle(wide / 2, tall / 2, static_cast<int>(scale * m_flCircle1Radius), 48);
	surface->DrawOutlinedCircle(wide / 2, tall / 2, static_cast<int>(scale * m_flCircle2Radius), 64);

	// The first dash follows the scale; the rest keep at least a tenth of the gap.
	const int dashY = static_cast<int>((tall - m_flDashHeight) / 2);
	const int dashTall = static_cast<int>(m_flDashHeight);
	// The row runs out to the screen's edges; a gap that never moves the dashes (0, not a
	// number) would never end it, so such a row stops after its first step, and a gap so small
	// that the row would need more than kMaxDashes dashes stops there (a frame's worth).
	constexpr int kMaxDashes = 1 << 16;
	const float laterStep = m_flDashGap * std::max(scale, 0.1f);
	const bool rowMoves = std::isfinite(laterStep) && laterStep != 0.0f;
	// Starting at 2 leaves the middle free. With a width of 640, a gap of 16 and scale 1, the
	// dashes start at 352, mirrored at 288, and go on by 16 until 640 ends the row.
	for (int i = 2; i < kMaxDashes; ++i)
	{
		const float factor = i == 2 ? scale : std::max(scale, 0.1f);
		const float position = wide / 2 + i * m_flDashGap * factor;
		// The finite test has to come before the cast below, as converting such a float to int is
		// undefined.
		if (!std::isfinite(position) || position <= 0.0f || position >= static_cast<float>(wide))
			break;
		const int x = static_cast<int>(position);
		if (x <= 0 || x >= wide)
			break;
		surface->FillRect(x, dashY, x + 1, dashY + dashTall);
		surface->FillRect(wide - x, dashY, wide - x + 1, dashY + dashTall);
		if (i > 2 && !rowMoves)
			break;
	}
	DrawCornerQuads(wide, tall, static_cast<unsigned char>(static_cast<int>(alpha * 255.0f)));
}
