// Panel: construction, the tree, messages and action signals, scheme and layout.
#include "client/panex/panel.h"

#include <strings.h>

#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/buildgroup.h"
#include "client/panex/panelptr.h"
#include "client/panex/toolkit.h"
#include "client/panex/tooltip.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
void Panel::DeclareMessages(PanelMessageMapBuilder<Panel>& map)
{
	map.Add<&Panel::Repaint>("Repaint");
	map.Add<&Panel::OnCommand>("Command", "command");
	map.Add<&Panel::OnMouseCaptureLost>("MouseCaptureLost");
	map.Add<&Panel::OnSetFocus>("SetFocus");
	map.Add<&Panel::OnKillFocus>("KillFocus");
	map.Add<&Panel::OnDelete>("Delete");
	map.Add<&Panel::OnTick>("Tick");
	map.Add<&Panel::OnCursorMoved>("OnCursorMoved", "x", "y");
	map.Add<&Panel::OnMouseFocusTicked>("OnMouseFocusTicked");
	map.Add<&Panel::OnRequestFocus>("OnRequestFocus", "subFocus", "defaultPanel");
	map.Add<&Panel::OnScreenSizeChanged>("OnScreenSizeChanged", "oldwide", "oldtall");
	map.Add<&Panel::InternalCursorMoved>("CursorMoved", "xpos", "ypos");
	map.Add<&Panel::InternalCursorEntered>("CursorEntered");
	map.Add<&Panel::InternalCursorExited>("CursorExited");
	map.Add<&Panel::InternalMousePressed>("MousePressed", "code");
	map.Add<&Panel::InternalMouseDoublePressed>("MouseDoublePressed", "code");
	map.Add<&Panel::InternalMouseReleased>("MouseReleased", "code");
	map.Add<&Panel::InternalMouseWheeled>("MouseWheeled", "delta");
	map.Add<&Panel::InternalKeyCodePressed>("KeyCodePressed", "code");
	map.Add<&Panel::InternalKeyCodeTyped>("KeyCodeTyped", "code");
	map.Add<&Panel::InternalKeyTyped>("KeyTyped", "unichar");
	map.Add<&Panel::InternalKeyCodeReleased>("KeyCodeReleased", "code");
	map.Add<&Panel::InternalKeyFocusTicked>("KeyFocusTicked");
	map.Add<&Panel::InternalMouseFocusTicked>("MouseFocusTicked");
	map.Add<&Panel::InternalInvalidateLayout>("Invalidate");
	map.Add<&Panel::InternalMove>("Move");
}

void Panel::DeclareAnimationVariables(PanelAnimationMapBuilder<Panel>& vars)
{
	vars.Add<&Panel::m_flAlpha>("alpha", "m_flAlpha", "float", "255");
	vars.Add<&Panel::m_nPaintBackgroundType>("PaintBackgroundType", "m_nPaintBackgroundType", "int", "0");
	vars.Add<&Panel::m_nBgTextureId1>("Texture1", "m_nBgTextureId1", "textureid", "panex/hud/800corner1");
	vars.Add<&Panel::m_nBgTextureId2>("Texture2", "m_nBgTextureId2", "textureid", "panex/hud/800corner2");
	vars.Add<&Panel::m_nBgTextureId3>("Texture3", "m_nBgTextureId3", "textureid", "panex/hud/800corner3");
	vars.Add<&Panel::m_nBgTextureId4>("Texture4", "m_nBgTextureId4", "textureid", "panex/hud/800corner4");
}

PanelMap_t* Panel::GetPanelMap()
{
	static MessageMapItem_t entries[] = {MakeMessageMapItem<&Panel::RequestFocus>("RequestFocus", "direction")};
	static PanelMap_t map = {entries, 1, "Panel", nullptr, false};
	return &map;
}

Panel::Panel() { Init(nullptr, nullptr, 0); }

Panel::Panel(Panel* parent) { Init(parent, nullptr, 0); }

Panel::Panel(Panel* parent, const char* panelName) { Init(parent, panelName, 0); }

Panel::Panel(Panel* parent, const char* panelName, HScheme scheme) { Init(parent, panelName, scheme); }

void Panel::Init(Panel* parent, const char* panelName, HScheme scheme)
{
	RegisterPanelClass<Panel>();
	m_hPanel = GetCore()->AllocPanel();
	GetPanelInterface()->Init(m_hPanel, this);
	m_iCursor = 2;
	m_bMarkedForDeletion = false;
	m_pBorder = nullptr;
	m_bNeedsRepaint = false;
	m_pBuildGroup = nullptr;
	m_bPaintBorderEnabled = m_bPaintBackgroundEnabled = m_bPaintEnabled = true;
	m_bPostChildPaintEnabled = false;
	m_pszName = nullptr;
	m_bNeedsLayout = m_bNeedsSchemeUpdate = m_bAnimationDefaultsPending = true;
	m_bAutoDelete = true;
	m_iTabPosition = 0;
	m_iPinCorner = m_iAutoResize = 0;
	m_iScheme = 0;
	m_nAlignmentFlags = 0;
	m_bIsProportional = m_bInPerformLayout = false;
	m_pTooltips = nullptr;
	m_nThinkNeeds = kThinkAlways;
	m_nClassThinks = -1;
	m_nPaintBackgroundType = 0;
	m_flAlpha = 255.0f;
	m_nBgTextureId1 = m_nBgTextureId2 = m_nBgTextureId3 = m_nBgTextureId4 = kInvalidTexture;
	SetPos(0, 0);
	SetSize(64, 24);
	SetName(panelName);
	SetParent(parent);
	if (scheme)
		SetScheme(scheme);
}

Panel::~Panel()
{
	m_bAutoDelete = false;
	m_bMarkedForDeletion = true;
	IPanel* panels = GetPanelInterface();
	panels->SetParent(m_hPanel, kNoPanel);
	while (panels->GetChildCount(m_hPanel) > 0)
	{
		PanelHandle child = panels->GetChild(m_hPanel, 0);
		if (panels->IsAutoDeleteSet(child))
			panels->DeletePanel(child);
		// A child that outlived its deletion (or is not auto-deleted) is let go.
		if (panels->GetChildCount(m_hPanel) > 0 && panels->GetChild(m_hPanel, 0) == child)
			panels->SetParent(child, kNoPanel);
	}
	delete[] m_pszName;
	delete m_pTooltips;
	GetCore()->FreePanel(m_hPanel);
}

const char* Panel::GetName() { return m_pszName ? m_pszName : ""; }

const char* Panel::GetClassName()
{
	PanelMessageMap* map = GetMessageMap();
	return map && map->pfnClassName ? map->pfnClassName() : "Panel";
}

const char* Panel::GetModuleName() { return GetControlsModuleName(); }

void Panel::SetName(const char* panelName)
{
	delete[] m_pszName;
	m_pszName = nullptr;
	if (panelName)
	{
		size_t length = strlen(panelName);
		m_pszName = new char[length + 1];
		memcpy(m_pszName, panelName, length + 1);
	}
}

void Panel::OnMessage(KeyValues* params, PanelHandle fromPanel)
{
	// The handler may delete this panel; nothing may follow the dispatch.
	DispatchPanelMessage(this, params);
}

// ---- geometry and the tree

void Panel::SetPos(int x, int y) { GetPanelInterface()->SetPos(m_hPanel, x, y); }
void Panel::GetPos(int& x, int& y) { GetPanelInterface()->GetPos(m_hPanel, x, y); }
void Panel::SetSize(int wide, int tall) { GetPanelInterface()->SetSize(m_hPanel, wide, tall); }
void Panel::GetSize(int& wide, int& tall) { GetPanelInterface()->GetSize(m_hPanel, wide, tall); }

void Panel::SetBounds(int x, int y, int wide, int tall)
{
	SetPos(x, y);
	SetSize(wide, tall);
}

void Panel::GetBounds(int& x, int& y, int& wide, int& tall)
{
	GetPos(x, y);
	GetSize(wide, tall);
}

int Panel::GetWide()
{
	int wide, tall;
	GetSize(wide, tall);
	return wide;
}

int Panel::GetTall()
{
	int wide, tall;
	GetSize(wide, tall);
	return tall;
}

void Panel::SetWide(int wide) { SetSize(wide, GetTall()); }
void Panel::SetTall(int tall) { SetSize(GetWide(), tall); }
void Panel::SetZPos(int z) { GetPanelInterface()->SetZPos(m_hPanel, z); }
int Panel::GetZPos() { return GetPanelInterface()->GetZPos(m_hPanel); }
void Panel::SetMinimumSize(int wide, int tall) { GetPanelInterface()->SetMinimumSize(m_hPanel, wide, tall); }
void Panel::GetMinimumSize(int& wide, int& tall) { GetPanelInterface()->GetMinimumSize(m_hPanel, wide, tall); }

void Panel::GetInset(int& left, int& top, int& right, int& bottom)
{
	GetPanelInterface()->GetInset(m_hPanel, left, top, right, bottom);
}

void Panel::GetClipRect(int& x0, int& y0, int& x1, int& y1)
{
	GetPanelInterface()->GetClipRect(m_hPanel, x0, y0, x1, y1);
}

void Panel::OnSizeChanged(int newWide, int newTall) { InvalidateLayout(false, false); }

void Panel::SetVisible(bool state) { GetPanelInterface()->SetVisible(m_hPanel, state); }
bool Panel::IsVisible() { return GetPanelInterface()->IsVisible(m_hPanel); }

bool Panel::IsWithin(int x, int y)
{
	int x0, y0, x1, y1;
	GetClipRect(x0, y0, x1, y1);
	return x >= x0 && x < x1 && y >= y0 && y < y1;
}

Panel* Panel::GetParent()
{
	PanelHandle parent = GetVParent();
	return parent ? GetPanelInterface()->GetPanel(parent, GetControlsModuleName()) : nullptr;
}

PanelHandle Panel::GetVParent() { return GetPanelInterface()->GetParent(m_hPanel); }

void Panel::SetParent(Panel* newParent) { SetParent(newParent ? newParent->GetPanelHandle() : kNoPanel); }

void Panel::SetParent(PanelHandle newParent)
{
	IPanel* panels = GetPanelInterface();
	panels->SetParent(m_hPanel, newParent);
	// A refused parent (one inside this panel) is not copied from.
	if (!newParent || panels->GetParent(m_hPanel) != newParent || IsPopup())
		return;
	SetProportional(panels->IsProportional(newParent));
	if (panels->IsKeyboardInputEnabled(newParent) != IsKeyboardInputEnabled())
		SetKeyboardInputEnabled(panels->IsKeyboardInputEnabled(newParent));
	if (panels->IsMouseInputEnabled(newParent) != IsMouseInputEnabled())
		SetMouseInputEnabled(panels->IsMouseInputEnabled(newParent));
}

bool Panel::HasParent(PanelHandle potentialParent)
{
	return potentialParent && GetPanelInterface()->HasParent(m_hPanel, potentialParent);
}

int Panel::GetChildCount() { return GetPanelInterface()->GetChildCount(m_hPanel); }

Panel* Panel::GetChild(int index)
{
	PanelHandle child = GetPanelInterface()->GetChild(m_hPanel, index);
	return child ? GetPanelInterface()->GetPanel(child, GetControlsModuleName()) : nullptr;
}

Panel* Panel::FindChildByName(const char* childName, bool recurseDown)
{
	if (!childName)
		return nullptr;
	for (int i = 0; i < GetChildCount(); ++i)
	{
		Panel* child = GetChild(i);
		if (!child)
			continue;
		if (strcasecmp(child->GetName(), childName) == 0)
			return child;
		if (recurseDown)
			if (Panel* found = child->FindChildByName(childName, true))
				return found;
	}
	return nullptr;
}

Panel* Panel::FindSiblingByName(const char* siblingName)
{
	Panel* parent = GetParent();
	return parent ? parent->FindChildByName(siblingName, false) : nullptr;
}

void Panel::SetEnabled(bool state)
{
	if (state == IsEnabled())
		return;
	GetPanelInterface()->SetEnabled(m_hPanel, state);
	InvalidateLayout(false, false);
	Repaint();
}

bool Panel::IsEnabled() { return GetPanelInterface()->IsEnabled(m_hPanel); }
bool Panel::IsPopup() { return GetPanelInterface()->IsPopup(m_hPanel); }

void Panel::MoveToFront()
{
	if (IsPopup())
		GetSurface()->MovePopupToFront(m_hPanel);
	else
		GetPanelInterface()->MoveToFront(m_hPanel);
}

bool Panel::HasFocus() { return GetInput()->GetFocus() == m_hPanel; }

void Panel::MakePopup(bool showTaskbarIcon, bool disabled)
{
	GetSurface()->MakePopup(m_hPanel, false, showTaskbarIcon, disabled, true, true);
}

void Panel::LocalToScreen(int& x, int& y)
{
	int px, py;
	GetPanelInterface()->GetAbsPos(m_hPanel, px, py);
	x += px;
	y += py;
}

void Panel::ScreenToLocal(int& x, int& y)
{
	int px, py;
	GetPanelInterface()->GetAbsPos(m_hPanel, px, py);
	x -= px;
	y -= py;
}

void Panel::ParentLocalToScreen(int& x, int& y)
{
	int px, py;
	GetPanelInterface()->GetAbsPos(GetVParent(), px, py);
	x += px;
	y += py;
}

void Panel::SetProportional(bool state)
{
	if (state != m_bIsProportional)
	{
		m_bIsProportional = state;
		for (int i = 0; i < GetChildCount(); ++i)
			if (Panel* child = GetChild(i))
				child->SetProportional(state);
	}
	InvalidateLayout(false, false);
}

void Panel::SetMouseInputEnabled(bool state)
{
	GetPanelInterface()->SetMouseInputEnabled(m_hPanel, state);
	GetSurface()->RecomputeMouseVisibility();
}

void Panel::SetKeyboardInputEnabled(bool state)
{
	GetPanelInterface()->SetKeyboardInputEnabled(m_hPanel, state);
	for (int i = 0; i < GetChildCount(); ++i)
		if (Panel* child = GetChild(i))
			child->SetKeyboardInputEnabled(state);
}

bool Panel::IsMouseInputEnabled() { return GetPanelInterface()->IsMouseInputEnabled(m_hPanel); }
bool Panel::IsKeyboardInputEnabled() { return GetPanelInterface()->IsKeyboardInputEnabled(m_hPanel); }

void Panel::MarkSurfacePanel()
{
	if (ISurface* surface = GetSurface())
		surface->SetPanelSurfaceSwitch(m_hPanel, true);
}

Tooltip* Panel::GetTooltip()
{
	if (!m_pTooltips)
	{
		m_pTooltips = new Tooltip(nullptr);
		NoteThinkNeeds();
	}
	return m_pTooltips;
}

void Panel::SetBuildGroup(BuildGroup* buildGroup)
{
	m_pBuildGroup = buildGroup;
	if (buildGroup)
		buildGroup->PanelAdded(this);
}

bool Panel::IsBuildModeActive() { return m_pBuildGroup && m_pBuildGroup->IsEnabled(); }

bool Panel::IsCursorOver()
{
	int x, y;
	GetInput()->GetCursorPos(x, y);
	return IsWithin(x, y);
}

bool Panel::IsOpaque() { return IsVisible() && m_bPaintBackgroundEnabled && m_BgColor.a() == 255; }

void Panel::MarkForDeletion()
{
	if (m_bMarkedForDeletion)
		return;
	m_bMarkedForDeletion = true;
	m_bAutoDelete = false;
	if (GetCore()->IsRunning())
		GetCore()->MarkPanelForDeletion(m_hPanel);
	else
		delete this;
}

// ---- messages

void Panel::PostMessage(Panel* target, KeyValues* message, float delaySeconds)
{
	if (!target)
	{
		message->deleteThis();
		return;
	}
	PostMessage(target->GetPanelHandle(), message, delaySeconds);
}

void Panel::PostMessage(PanelHandle target, KeyValues* message, float delaySeconds)
{
	GetCore()->PostMessage(target, message, delaySeconds, m_hPanel);
}

void Panel::AddActionSignalTarget(Panel* messageTarget)
{
	if (messageTarget)
		AddActionSignalTarget(messageTarget->GetPanelHandle());
}

void Panel::AddActionSignalTarget(PanelHandle messageTarget)
{
	HPanel target = GetCore()->PanelToHPanel(messageTarget);
	if (target == kInvalidHPanel || m_ActionSignalTargets.Find(target) != m_ActionSignalTargets.InvalidIndex())
		return;
	m_ActionSignalTargets.AddToTail(target);
}

void Panel::RemoveActionSignalTarget(Panel* oldTarget)
{
	if (oldTarget)
		m_ActionSignalTargets.FindAndRemove(GetCore()->PanelToHPanel(oldTarget->GetPanelHandle()));
}

void Panel::PostActionSignal(KeyValues* message)
{
	message->SetPtr("panel", this);
	IPanex* core = GetCore();
	for (int i = m_ActionSignalTargets.Count() - 1; i > 0; --i)
	{
		PanelHandle target = core->HPanelToPanel(m_ActionSignalTargets[i]);
		if (target)
			core->PostMessage(target, message->MakeCopy(), 0.0f, m_hPanel);
	}
	PanelHandle first = m_ActionSignalTargets.Count() > 0 ? core->HPanelToPanel(m_ActionSignalTargets[0]) : kNoPanel;
	if (first)
		core->PostMessage(first, message, 0.0f, m_hPanel);
	else
		message->deleteThis();
}

bool Panel::RequestInfo(KeyValues* outputData)
{
	if (ReadAnimationVariable(GetAnimMap(), outputData, this))
		return true;
	PanelHandle parent = GetVParent();
	return parent && GetPanelInterface()->RequestInfo(parent, outputData);
}

bool Panel::SetInfo(KeyValues* inputData) { return WriteAnimationVariable(GetAnimMap(), inputData, this); }

bool Panel::RequestInfoFromChild(const char* childName, KeyValues* outputData)
{
	Panel* child = FindChildByName(childName);
	return child && child->RequestInfo(outputData);
}

void Panel::PostMessageToChild(const char* childName, KeyValues* message)
{
	if (Panel* child = FindChildByName(childName))
		PostMessage(child, message);
	else
		message->deleteThis();
}

// ---- scheme and layout

HScheme Panel::GetScheme()
{
	if (m_iScheme)
		return m_iScheme;
	if (PanelHandle parent = GetVParent())
		if (HScheme scheme = GetPanelInterface()->GetScheme(parent))
			return scheme;
	return GetSchemeManager()->GetDefaultScheme();
}

void Panel::SetScheme(const char* tag)
{
	if (!tag || !*tag)
		return;
	if (HScheme scheme = GetSchemeManager()->GetScheme(tag))
		SetScheme(scheme);
}

Color Panel::GetSchemeColor(const char* keyName, Color defaultColor, ISchemeData* scheme)
{
	return scheme ? scheme->GetColor(keyName, defaultColor) : defaultColor;
}

Color Panel::GetSchemeColor(const char* keyName, ISchemeData* scheme)
{
	return GetSchemeColor(keyName, Color(255, 255, 255, 255), scheme);
}

void Panel::PerformApplySchemeSettings()
{
	if (m_bAnimationDefaultsPending)
		ApplyAnimationDefaults(GetAnimMap(), this);
	if (!m_bNeedsSchemeUpdate)
		return;
	QV_PROFILE_BUDGET("ApplySchemeSettings", QV_BUDGET_OTHER);
	if (ISchemeData* scheme = GetSchemeManager()->GetSchemeData(GetScheme()))
		ApplySchemeSettings(scheme);
}

void Panel::ApplySchemeSettings(ISchemeData* scheme)
{
	SetFgColor(GetSchemeColor("Panel.FgColor", scheme));
	SetBgColor(GetSchemeColor("Panel.BgColor", scheme));
	m_bNeedsSchemeUpdate = false;
	if (IsBuildModeActive())
		m_pBuildGroup->ApplySchemeSettings(scheme);
}

void Panel::Think()
{
	if (IsVisible())
	{
		if (m_pTooltips)
			m_pTooltips->PerformLayout();
		if (m_bNeedsLayout)
			RunLayout();
	}
	// Known once the panel is whole (never in a constructor, where the type is a base's).
	if (m_nClassThinks < 0)
	{
		const PanelMessageMap* map = GetMessageMap();
		m_nClassThinks = map && map->panelType && *map->panelType == typeid(*this) && !map->declaresThink ? 0 : 1;
	}
	if (m_nClassThinks)
	{
		OnThink(); // may delete the panel: nothing after it
		return;
	}
	const int needs = ThinkNeeds();
	if (needs != m_nThinkNeeds)
	{
		m_nThinkNeeds = needs;
		GetPanelInterface()->SetThinkNeeds(m_hPanel, needs);
	}
}

int Panel::ThinkNeeds()
{
	if (m_nClassThinks != 0 || m_bAnimationDefaultsPending || m_bNeedsSchemeUpdate)
		return kThinkAlways;
	return m_pTooltips || m_bNeedsLayout ? kThinkWhenVisible : kThinkNever;
}

void Panel::NoteThinkNeeds()
{
	// Before the engine first hears it walks the panel every frame: nothing to widen.
	if (m_nThinkNeeds == kThinkAlways)
		return;
	const int needs = ThinkNeeds();
	if (needs < m_nThinkNeeds)
	{
		m_nThinkNeeds = needs;
		GetPanelInterface()->SetThinkNeeds(m_hPanel, needs);
	}
}

void Panel::RunLayout()
{
	m_bInPerformLayout = true;
	m_bNeedsLayout = false;
	PerformLayout();
	m_bInPerformLayout = false;
}

void Panel::InvalidateLayout(bool layoutNow, bool reloadScheme)
{
	m_bNeedsLayout = true;
	if (reloadScheme)
		m_bNeedsSchemeUpdate = true;
	NoteThinkNeeds();
	if (reloadScheme)
	{
		for (int i = 0; i < GetChildCount(); ++i)
			if (Panel* child = GetChild(i))
				child->InvalidateLayout(layoutNow, true);
		PerformApplySchemeSettings();
	}
	if (layoutNow)
	{
		RunLayout();
		Repaint();
	}
}

void Panel::Repaint()
{
	m_bNeedsRepaint = true;
	GetSurface()->Invalidate(m_hPanel);
}

void Panel::OnScreenSizeChanged(int oldWide, int oldTall)
{
	for (int i = 0; i < GetPanelInterface()->GetChildCount(m_hPanel); ++i)
		PostMessage(GetPanelInterface()->GetChild(m_hPanel, i),
					new KeyValues("OnScreenSizeChanged", "oldwide", oldWide, "oldtall", oldTall));
	int x, y, wide, tall;
	GetBounds(x, y, wide, tall);
	if (x == 0 && y == 0 && wide == oldWide && tall == oldTall)
	{
		int screenWide, screenTall;
		GetSurface()->GetScreenSize(screenWide, screenTall);
		SetBounds(0, 0, screenWide, screenTall);
	}
	m_bNeedsSchemeUpdate = true;
	InvalidateLayout(false, false);
}

void Panel::InternalMove()
{
	OnMove();
	for (int i = 0; i < GetChildCount(); ++i)
		if (Panel* child = GetChild(i))
			child->OnMove();
}

void Panel::OnMouseCaptureLost()
{
	if (m_pTooltips)
		m_pTooltips->ResetDelay();
}

Panel* PanelOfHandle(HPanel handle)
{
	const PanelHandle panel = handle == kInvalidHPanel ? kNoPanel : GetCore()->HPanelToPanel(handle);
	return panel ? GetPanelInterface()->GetPanel(panel, GetControlsModuleName()) : nullptr;
}

HPanel HandleOfPanel(Panel* panel) { return panel ? GetCore()->PanelToHPanel(panel->GetPanelHandle()) : kInvalidHPanel; }
} // namespace panex
