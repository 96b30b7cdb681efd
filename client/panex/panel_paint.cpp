// Panel: the paint traversal, backgrounds, boxes and borders.
#include <algorithm>

#include "client/panex/buildgroup.h"
#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
// Paints a panel and its subtree back to front: background, own content, children, border, build
// mode overlays, then the post-child hook. The surface's alpha multiplier carries the fading down
// to the children and is put back at the end. Each draw target pushed must be popped for the same
// handle before the next step. SetBorder feeds this pass by choosing the inset and the background
// style that PaintBackground switches on.
void Panel::PaintTraverse(bool repaint, bool allowForce)
{
	if (!IsVisible())
		return;
	ISurface* surface = GetSurface();
	IPanel* panels = GetPanelInterface();
	if (m_bNeedsRepaint && allowForce)
		repaint = true;
	// The flag is cleared before painting, so a repaint requested while painting is kept for a
	// later pass. Without allowForce it stays pending.
	if (allowForce)
		m_bNeedsRepaint = false;
	int x0, y0, x1, y1;
	panels->GetClipRect(m_hPanel, x0, y0, x1, y1);
	// An empty clip rectangle stops only this panel's own drawing; the children are still walked.
	if (x1 <= x0 || y1 <= y0)
		repaint = false;

	const float oldAlpha = surface->GetAlphaMultiplier();
	// Alphas multiply down the tree: an incoming multiplier of 0.5 and an m_flAlpha of 51 give 0.5
	// * 51 / 255 = 0.1 for this panel and its children.
	surface->SetAlphaMultiplier(oldAlpha * m_flAlpha * (1.0f / 255.0f));

	if (repaint && (m_bPaintBorderEnabled || m_bPaintBackgroundEnabled || m_bPaintEnabled))
	{
		surface->PushDrawTarget(m_hPanel, false);
		if (m_bPaintBackgroundEnabled)
			PaintBackground();
		surface->PopDrawTarget(m_hPanel);
		surface->PushDrawTarget(m_hPanel, true);
		if (m_bPaintEnabled)
			Paint();
		surface->PopDrawTarget(m_hPanel);
	}

	// The children in the engine's order, as they stand at each step (a paint may add or close one).
	panels->PaintChildren(m_hPanel, repaint, allowForce);

	if (repaint)
	{
		// The border comes after the children so that it lies over them. PaintBorder uses
		// m_pBorder unchecked, hence the test here.
		if (m_bPaintBorderEnabled && m_pBorder)
		{
			surface->PushDrawTarget(m_hPanel, false);
			PaintBorder();
			surface->PopDrawTarget(m_hPanel);
		}
		if (IsBuildModeActive())
		{
			const CUtlVector<HPanel>& controls = m_pBuildGroup->GetControlGroup();
			for (int i = 0; i < controls.Count(); ++i)
			{
				// Handles are resolved on each paint; a control that gives no panel for this
				// module is skipped.
				PanelHandle control = GetCore()->HPanelToPanel(controls[i]);
				Panel* panel = control ? panels->GetPanel(control, GetControlsModuleName()) : nullptr;
				if (!panel)
					continue;
				surface->PushDrawTarget(control, false);
				panel->PaintBuildOverlay();
				surface->PopDrawTarget(control);
			}
			m_pBuildGroup->DrawRulers();
		}
		if (m_bPostChildPaintEnabled)
		{
			surface->PushDrawTarget(m_hPanel, false);
			PostChildPaint();
			surface->PopDrawTarget(m_hPanel);
		}
	}
	surface->SetAlphaMultiplier(oldAlpha);
	surface->FinishPanelPaint(m_hPanel);
}

void Panel::PaintBackground()
{
	int wide, tall;
	GetSize(wide, tall);
	Color color = GetBgColor();
	switch (m_nPaintBackgroundType)
	{
	case 1:
		DrawBox(0, 0, wide, tall, color, 1.0f);
		break;
	case 2:
		DrawRoundedBox(0, 0, wide, tall, color, 1.0f);
		break;
	default:
		GetSurface()->SetDrawColor(color);
		GetSurface()->FillRect(0, 0, wide, tall);
		break;
	}
}

void Panel::DrawBox(int x, int y, int wide, int tall, Color color, float normalizedAlpha)
{
	// The box of the HUD's panels: one texture stretched over the whole rectangle, tinted.
	if (m_nBgTextureId1 == kInvalidTexture)
		return;
	ISurface* surface = GetSurface();
	// Only the alpha is scaled, then truncated: 200 at 0.25 becomes 50. The product has to stay
	// within 0 to 255 to fit the byte.
	color[3] = static_cast<unsigned char>(static_cast<int>(color.a() * normalizedAlpha));
	surface->SetDrawColor(color);
	surface->SetTexture(m_nBgTextureId1);
	surface->DrawTexturedRect(x, y, x + wide, y + tall);
}

void Panel::DrawRoundedBox(int x, int y, int wide, int tall, Color color, float normalizedAlpha)
{
	// All four corner textures are needed; if one is missing, nothing is drawn, not even the fill.
	if (m_nBgTextureId1 == kInvalidTexture || m_nBgTextureId2 == kInvalidTexture ||
		m_nBgTextureId3 == kInvalidTexture || m_nBgTextureId4 == kInvalidTexture)
		return;
	ISurface* surface = GetSurface();
	color[3] = static_cast<unsigned char>(static_cast<int>(color.a() * normalizedAlpha));
	surface->SetDrawColor(color);
	int cornerWide, cornerTall;
	// The first texture's size serves for all four corners. For a 100 by 60 box at 0, 0 with 8 by
	// 8 corners, the fills are 8,0 to 92,8, then 0,8 to 100,52, then 8,52 to 92,60, which leaves
	// the corner squares free for the textures.
	surface->GetTextureSize(m_nBgTextureId1, cornerWide, cornerTall);
	surface->FillRect(x + cornerWide, y, x + wide - cornerWide, y + cornerTall);
	surface->FillRect(x, y + cornerTall, x + wide, y + tall - cornerTall);
	surface->FillRect(x + cornerWide, y + tall - cornerTall, x + wide - cornerWide, y + tall);
	// The textures run clockwise from the top left.
	const struct
	{
		HTexture texture;
		int x, y;
	} corners[] = {
		{m_nBgTextureId1, x, y},
		{m_nBgTextureId2, x + wide - cornerWide, y},
		{m_nBgTextureId3, x + wide - cornerWide, y + tall - cornerTall},
		{m_nBgTextureId4, x, y + tall - cornerTall},
	};
	for (const auto& corner : corners)
	{
		surface->SetTexture(corner.texture);
		surface->DrawTexturedRect(corner.x, corner.y, corner.x + cornerWide, corner.y + cornerTall);
	}
}

void Panel::PaintBorder() { m_pBorder->Paint(m_hPanel); }

void Panel::PaintBuildOverlay()
{
	int wide, tall;
	GetSize(wide, tall);
	ISurface* surface = GetSurface();
	surface->SetDrawColor(0, 0, 0, 255);
	surface->FillRect(0, 0, wide, 2);
	surface->FillRect(0, tall - 2, wide, tall);
	// The side strips start and end 2 pixels in, where the top and bottom strips already cover the
	// corners.
	surface->FillRect(0, 2, 2, tall - 2);
	surface->FillRect(wide - 2, 2, wide, tall - 2);
}

void Panel::SetBorder(IBorder* border)
{
	m_pBorder = border;
	if (border)
	{
		int left, top, right, bottom;
		border->GetInset(left, top, right, bottom);
		GetPanelInterface()->SetInset(m_hPanel, left, top, right, bottom);
		// The border's style replaces any background type set earlier. Removing the border clears
		// the inset but keeps that type.
		SetPaintBackgroundType(border->GetBackgroundType());
	}
	else
		GetPanelInterface()->SetInset(m_hPanel, 0, 0, 0, 0);
}

void Panel::SetPaintBackgroundType(int type) { m_nPaintBackgroundType = std::clamp(type, 0, 2); }

void Panel::GetPaintSize(int& wide, int& tall)
{
	GetSize(wide, tall);
	if (m_pBorder)
	{
		int left, top, right, bottom;
		m_pBorder->GetInset(left, top, right, bottom);
		// The inset comes off both sides and the result is not clamped: 100 wide with insets of 4
		// and 6 leaves 90.
		wide -= left + right;
		tall -= top + bottom;
	}
}

HTexture Panel::GetBackgroundTexture(int corner) const
{
	// Corners are numbered from 1, in the order DrawRoundedBox places them.
	switch (corner)
	{
	case 1:
		return m_nBgTextureId1;
	case 2:
		return m_nBgTextureId2;
	case 3:
		return m_nBgTextureId3;
	case 4:
		return m_nBgTextureId4;
	default:
		return kInvalidTexture;
	}
}
} // namespace panex
