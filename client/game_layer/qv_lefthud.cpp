/*
 * Lays out the frame's children, paints the frame art with the map over it, and passes mouse
 * events by hand to the child under the cursor. The constructor creates the children, and
 * ApplySchemeSettings later places them and fills m_Picture, which stays all zero until then and
 * which Paint reads on each draw. Presses and releases look up the cursor in screen coordinates,
 * while moves arrive in local ones and are converted first. The two buttons report back through
 * OnCommand, matched by the command names given to them in the constructor.
 */
#include "client/game_layer/qv_lefthud.h"

#include <strings.h>

#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_invbutton.h"
#include "client/game_layer/qv_minimap.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/toolkit.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
// Takes screen coordinates. A null child counts as a miss, because the child pointers start out
// null and are filled in late in the constructor.
bool UnderCursor(panex::Panel* child, int x, int y) { return child && child->IsVisible() && child->IsWithin(x, y); }
} // namespace

CQV_MinimapBack::CQV_MinimapBack(panex::Panel* parent) : panex::Label(parent, "qv_mm_background", "")
{
	SetKeyboardInputEnabled(false);
	SetMouseInputEnabled(false);
	SetProportional(false);
	SetVisible(true);
	SetPaintBackgroundEnabled(true);
	if (panex::ISurface* surface = panex::GetSurface())
	{
		m_iTexture = surface->CreateTextureId();
		surface->BindTextureFile(m_iTexture, "ui/hud_frame", 1, false);
	}
}

CQVLeftHUD::CQVLeftHUD(panex::Panel* parent) : QVFrame(nullptr, "qv_uilefthud")
{
	SetParent(parent);
	InitGameLayerPanel(0);
	// The toolkit's frame sets sizeable and moveable one by one and keeps no byte options.
	SetSizeable(true);
	SetMoveable(true);
	SetVisible(true);
	SetPaintBackgroundEnabled(true);
	if (panex::ISurface* surface = panex::GetSurface())
	{
		m_iFrameTexture = surface->CreateTextureId();
		surface->BindTextureFile(m_iFrameTexture, "ui/hud_frame", 0, false);
	}
	SetTitle("LHUD", false);
	m_pMinimapBack = new CQV_MinimapBack(this);

	// The name serves as both panel name and command, so it has to match a string in OnCommand. t0
	// and t1 are the top and bottom of the picture in the shared texture; both rows span 0.078125
	// of its height.
	const struct
	{
		CQVInvButton** button;
		const char* name;
		float t0, t1;
	} kButtons[] = {{&m_pMenuButton, "MainMenu", 0.599609375f, 0.677734375f},
					{&m_pTaskButton, "ShowTaskList", 0.44921875f, 0.52734375f}};
	for (const auto& entry : kButtons)
	{
		CQVInvButton* button = *entry.button = new CQVInvButton(this, entry.name);
		button->SetImage("ui/hud_frame");
		button->SetCommand(entry.name);
		button->AddActionSignalTarget(this);
		button->SetImageRect(0.0f, entry.t0, 0.072265625f, entry.t1);
		button->SetDrawBorder(false);
	}
	m_pMinimap = new CQVMinimap(this);
}

void CQVLeftHUD::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	QVFrame::ApplySchemeSettings(scheme);
	int screenWide, screenTall;
	ScreenSize(screenWide, screenTall);
	// The bottom edge rests at 475/480 of the screen height: on a 1080-tall screen that is
	// 1068.75, less Scaled(125) for the top, truncated to whole pixels.
	SetBounds(Scaled(0), static_cast<int>(screenTall / 480.0 * 475.0 - Scaled(125)), Scaled(193), Scaled(125));
	m_Picture[0] = Scaled(0);
	m_Picture[1] = Scaled(30);
	m_Picture[2] = m_Picture[0] + Scaled(193);
	m_Picture[3] = m_Picture[1] + Scaled(67);
	m_pMinimapBack->SetBounds(m_Picture[0], m_Picture[1], m_Picture[2], m_Picture[3]);
	m_pMenuButton->SetBounds(Scaled(155), Scaled(38), Scaled(23), Scaled(25));
	m_pTaskButton->SetBounds(Scaled(155), Scaled(68), Scaled(23), Scaled(25));
	m_pMinimap->ApplySchemeSettings(scheme);
}

void CQVLeftHUD::Paint()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	surface->SetDrawColor(255, 255, 255, 255);
	surface->SetTexture(m_iFrameTexture);
	// The frame goes down before the map, which would otherwise be covered by it.
	surface->DrawTexturedSubRect(m_Picture[0], m_Picture[1], m_Picture[2], m_Picture[3], 0.0f, 0.09375f, 0.603515625f,
								 0.302734375f);
	// The push and the pop must name the same panel and stay paired, or later drawing would land
	// in the wrong target.
	surface->PushDrawTarget(m_pMinimap->GetPanelHandle(), false);
	m_pMinimap->DrawMap();
	surface->PopDrawTarget(m_pMinimap->GetPanelHandle());
}

void CQVLeftHUD::OnCommand(const char* command)
{
	if (strcasecmp(command, "MainMenu") == 0)
	{
		if (engine)
			engine->ClientCmd("gameui_activate");
	}
	else if (strcasecmp(command, "ShowTaskList") == 0)
	{
		// Asks for the opposite of the current state, so the same button opens and closes the
		// list.
		GetUIController()->ShowTaskList(!GetUIController()->IsTaskListShown());
	}
}

// The first visible hit in the array wins. The buttons stand ahead of the minimap and its backing,
// so a button lying over either one gets the click.
panex::Panel* CQVLeftHUD::ChildUnderCursor(bool buttonsOnly)
{
	int x, y;
	panex::GetInput()->GetCursorPos(x, y);
	panex::Panel* const order[] = {m_pMenuButton, m_pTaskButton, m_pMinimap, m_pMinimapBack};
	for (panex::Panel* child : order)
	{
		if (buttonsOnly && child != m_pMenuButton && child != m_pTaskButton)
			continue;
		if (UnderCursor(child, x, y))
			return child;
	}
	return nullptr;
}

// The frame claims just the area its visible children cover, so a point inside its bounds but in a
// gap between them counts as outside.
bool CQVLeftHUD::IsWithin(int x, int y)
{
	return UnderCursor(m_pMenuButton, x, y) || UnderCursor(m_pTaskButton, x, y) || UnderCursor(m_pMinimapBack, x, y) ||
		   UnderCursor(m_pMinimap, x, y);
}

void CQVLeftHUD::OnMousePressed(panex::MouseCode code)
{
	if (panex::Panel* child = ChildUnderCursor(false))
		child->OnMousePressed(code);
}

// Unlike a press, a release over the minimap or its backing is dropped.
void CQVLeftHUD::OnMouseReleased(panex::MouseCode code)
{
	if (panex::Panel* child = ChildUnderCursor(true))
		child->OnMouseReleased(code);
}

// With the frame at screen (0, 350), a local (10, 40) becomes (10, 390); a child at (0, 380) is
// then told (10, 10). The walk follows the toolkit's child order, not the order ChildUnderCursor
// uses, and stops at the first hit.
void CQVLeftHUD::OnCursorMoved(int x, int y)
{
	LocalToScreen(x, y);
	for (int i = 0; i < GetChildCount(); ++i)
	{
		panex::Panel* child = GetChild(i);
		if (UnderCursor(child, x, y))
		{
			int localX = x, localY = y;
			child->ScreenToLocal(localX, localY);
			child->OnCursorMoved(localX, localY);
			return;
		}
	}
}

void CQVLeftHUD::OnCursorExited()
{
	if (panex::Panel* parent = GetParent())
		parent->RequestFocus();
}
