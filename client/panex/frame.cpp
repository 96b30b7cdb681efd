/*
 * Implements a dialog window that can be dragged, sized, minimized, faded and closed. The frame
 * makes its grips and title-bar buttons in its constructor and places them in PerformLayout. A
 * grip notes the frame's bounds when pressed and works out new ones from that start on each cursor
 * move. Buttons, menu items and keys send messages or commands back to the frame, and closing ends
 * in FinishClosing, either at once or from OnThink when the fade is over. OnThink also notices
 * focus changes, which switch the colours and the look of the buttons; the colours, fonts and fade
 * times come from ApplySchemeSettings.
 */
#include "client/panex/frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/animationcontroller.h"
#include "client/panex/buildgroup.h"
#include "client/panex/image.h"
#include "client/panex/menu.h"
#include "client/panex/saturate.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
namespace
{
// A missing or empty entry leaves value alone, so the defaults set in the constructors hold. Text
// that does not start with a number reads as 0.
void ReadResourceInt(ISchemeData* scheme, const char* name, int& value)
{
	const char* text = scheme->GetResourceString(name);
	if (text && *text)
		value = Saturate(strtoll(text, nullptr, 10));
}

} // namespace

// ---- grips

GripPanel::GripPanel(Frame* frame, const char* name, int xDirection, int yDirection)
	: Panel(frame, name), m_pFrame(frame), m_iXDir(xDirection), m_iYDir(yDirection),
	  m_bDragging(false), m_iStartFrame{0, 0, 0, 0}, m_iStartCursor{0, 0}, m_iSnapRange(10),
	  m_hMarlettFont(kInvalidFont)
{
	RegisterPanelClass<GripPanel>();
	// Grips are invisible areas that only take the mouse. SetSizeable turns painting on for the
	// bottom right one.
	SetPaintEnabled(false);
	SetPaintBackgroundEnabled(false);
	SetPaintBorderEnabled(false);
}

void GripPanel::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	m_hMarlettFont = scheme->GetFont("Marlett", IsProportional());
	SetFgColor(GetSchemeColor("FrameGrip.Color1", scheme));
	SetBgColor(GetSchemeColor("FrameGrip.Color2", scheme));
	// Stays at the constructor's 10 when the scheme has no entry; 0 turns snapping off for the
	// caption.
	ReadResourceInt(scheme, "Frame.AutoSnapRange", m_iSnapRange);
}

void GripPanel::OnMousePressed(MouseCode code)
{
	if (code != MOUSE_LEFT)
		return;
	m_bDragging = true;
	// The cursor and the bounds at the press are the fixed base of the whole drag. Each move is
	// measured from them, so a size held at its minimum recovers exactly when the cursor comes
	// back.
	GetInput()->GetCursorPos(m_iStartCursor[0], m_iStartCursor[1]);
	m_pFrame->GetBounds(m_iStartFrame[0], m_iStartFrame[1], m_iStartFrame[2], m_iStartFrame[3]);
	// Grips are only a few units thick, so the cursor soon leaves them; with the capture the moves
	// and the release still arrive here.
	GetInput()->SetMouseCapture(GetPanelHandle());
	// A focus that already sits on one of the frame's descendants stays there.
	const PanelHandle focus = GetInput()->GetFocus();
	if (!focus || !GetPanelInterface()->HasParent(focus, m_pFrame->GetPanelHandle()))
		m_pFrame->RequestFocus();
	m_pFrame->Repaint();
}

void GripPanel::OnCursorMoved(int, int)
{
	if (!m_bDragging)
		return;
	// The release did not arrive here, so the drag is ended now, as if it had.
	if (!GetInput()->IsMouseDown(MOUSE_LEFT))
	{
		OnMouseReleased(MOUSE_LEFT);
		return;
	}
	int x, y;
	// The cursor is read from the input system because the grip moves with the frame, which would
	// shift positions relative to the grip.
	GetInput()->GetCursorPos(x, y);
	Moved(Saturate(static_cast<long long>(x) - m_iStartCursor[0]),
		  Saturate(static_cast<long long>(y) - m_iStartCursor[1]));
	m_pFrame->Repaint();
}

// Directions are -1 for the left or top edge, 1 for the right or bottom edge and 0 for an axis
// left alone. Take a left grip on a frame at x 100, 300 wide, with a minimum of 128. A dx of 50
// gives x 150 and width 250. A dx of 200 asks for a width of 100, so x stops at 100 + (300 - 128)
// = 272, and 272 + 128 is still the right edge at 400.
void GripPanel::Moved(int dx, int dy)
{
	if (!m_pFrame->IsSizeable())
		return;
	int x = m_iStartFrame[0], y = m_iStartFrame[1];
	const int wide = SatAdd(m_iStartFrame[2], static_cast<long long>(m_iXDir) * dx);
	const int tall = SatAdd(m_iStartFrame[3], static_cast<long long>(m_iYDir) * dy);
	int minWide, minTall;
	m_pFrame->GetMinimumSize(minWide, minTall);
	// The left and top edges follow the cursor until the minimum size holds the
	// right and bottom edges in place.
	if (m_iXDir == -1)
		x = SatAdd(x, wide < minWide ? static_cast<long long>(m_iStartFrame[2]) - minWide : dx);
	if (m_iYDir == -1)
		y = SatAdd(y, tall < minTall ? static_cast<long long>(m_iStartFrame[3]) - minTall : dy);
	m_pFrame->SetPos(x, y);
	m_pFrame->SetSize(wide, tall);
	m_pFrame->InvalidateLayout();
	m_pFrame->Repaint();
}

void GripPanel::EndDrag() { m_bDragging = false; }

void GripPanel::OnMouseReleased(MouseCode)
{
	// The drag ends before the capture is given up, so losing the capture finds nothing left to
	// end.
	EndDrag();
	// A capture that another panel has taken meanwhile is not released.
	if (GetInput()->GetMouseCapture() == GetPanelHandle())
		GetInput()->SetMouseCapture(kNoPanel);
}

// The capture is already gone here, so only the drag is ended.
void GripPanel::OnMouseCaptureLost()
{
	Panel::OnMouseCaptureLost();
	EndDrag();
}

namespace
{
void DrawGlyph(HFont font, Color color, char16_t glyph)
{
	ISurface* surface = GetSurface();
	surface->SetTextFont(font);
	surface->SetTextColor(color);
	surface->SetTextPos(0, 0);
	surface->PrintChar(glyph);
	surface->DrawFlushText();
}
} // namespace

// The sizing corner: a symbol-font glyph in two colours.
void GripPanel::PaintBackground() { DrawGlyph(m_hMarlettFont, GetBgColor(), u'o'); }

// Drawn over the glyph from PaintBackground at the same spot, so the two colours together form the
// corner.
void GripPanel::Paint() { DrawGlyph(m_hMarlettFont, GetFgColor(), u'p'); }

// Both directions are 0 because the caption moves the frame in its own Moved and never sizes it.
CaptionGripPanel::CaptionGripPanel(Frame* frame, const char* name) : GripPanel(frame, name, 0, 0)
{
	RegisterPanelClass<CaptionGripPanel>();
}

// Works from the position at the press, so a snap does not stick: once the cursor has gone far
// enough, the unsnapped position is used again.
void CaptionGripPanel::Moved(int dx, int dy)
{
	if (!m_pFrame->IsMoveable())
		return;
	int x = SatAdd(m_iStartFrame[0], dx), y = SatAdd(m_iStartFrame[1], dy);
	const int wide = m_iStartFrame[2], tall = m_iStartFrame[3];
	const long long range = m_iSnapRange;
	if (range != 0)
	{
		int x0, y0, w0, h0;
		GetSurface()->GetWorkspaceBounds(x0, y0, w0, h0);
		const long long right = static_cast<long long>(x0) + w0, bottom = static_cast<long long>(y0) + h0;
		// With a range of 10 and a workspace from 0 to 1920, x 7 snaps to 0 while x 10 stays. A
		// frame 300 wide at x 1615 ends at 1915 and snaps to 1620. The left edge is tried first,
		// and the two axes snap independently.
		if (std::llabs(static_cast<long long>(x) - x0) < range)
			x = x0;
		else if (std::llabs(static_cast<long long>(x) + wide - right) < range)
			x = Saturate(right - wide);
		if (std::llabs(static_cast<long long>(y) - y0) < range)
			y = y0;
		else if (std::llabs(static_cast<long long>(y) + tall - bottom) < range)
			y = Saturate(bottom - tall);
		// Runs after the workspace snap and starts from its result, so a nearby popup can still
		// change the position.
		SnapAmongPopups(GetSurface()->GetEmbeddedPanel(), x, y, wide, tall);
	}
	m_pFrame->SetPos(x, y);
}

// Walks the panel tree below root. The position is carried along, so a later popup is compared
// with the place an earlier one gave.
void CaptionGripPanel::SnapAmongPopups(PanelHandle root, int& x, int& y, int wide, int tall)
{
	IPanel* panels = GetPanelInterface();
	for (int i = 0; i < panels->GetChildCount(root); ++i)
	{
		const PanelHandle child = panels->GetChild(root, i);
		// The frame is skipped together with everything inside it, as its own children move with
		// it.
		if (!child || child == m_pFrame->GetPanelHandle())
			continue;
		// The inside of a popup is searched only when the popup itself gave no snap.
		if (SnapToPopup(child, x, y, wide, tall))
			continue;
		SnapAmongPopups(child, x, y, wide, tall);
	}
}

bool CaptionGripPanel::SnapToPopup(PanelHandle popup, int& x, int& y, int wide, int tall)
{
	IPanel* panels = GetPanelInterface();
	// Answers false so that the caller goes on to look among this panel's children.
	if (!panels->IsPopup(popup) || !panels->IsVisible(popup))
		return false;
	int px, py, pw, ph;
	panels->GetPos(popup, px, py);
	panels->GetSize(popup, pw, ph);
	const long long range = m_iSnapRange;
	const long long top = y, bottom = static_cast<long long>(y) + tall;
	const long long left = x, right = static_cast<long long>(x) + wide;
	const long long pTop = py, pBottom = static_cast<long long>(py) + ph;
	const long long pLeft = px, pRight = static_cast<long long>(px) + pw;
	// True when an edge of the frame lies strictly inside the popup's span or the frame covers the
	// whole span. Frames that merely touch do not overlap.
	const bool overlapsVertically =
		(top > pTop && top < pBottom) || (bottom > pTop && bottom < pBottom) || (top <= pTop && bottom >= pBottom);
	const bool overlapsHorizontally =
		(left > pLeft && left < pRight) || (right > pLeft && right < pRight) || (left <= pLeft && right >= pRight);
	if (!overlapsVertically && !overlapsHorizontally)
		return false;
	bool snapped = false;
	// Sides are joined only if the two overlap vertically, or a popup far above would pull the
	// frame. With a popup from 400 to 700, a left edge at 705 moves to 700; a frame 300 wide at x
	// 95 ends at 395 and moves to x 100. A distance equal to the range still snaps.
	if (overlapsVertically && std::llabs(left - pRight) <= range)
		x = Saturate(pRight), snapped = true;
	else if (overlapsVertically && std::llabs(right - pLeft) <= range)
		x = Saturate(pLeft - wide), snapped = true;
	// The same for top and bottom edges, which need a horizontal overlap. The overlap was worked
	// out before x could change above.
	if (overlapsHorizontally && std::llabs(top - pBottom) <= range)
		y = Saturate(pBottom), snapped = true;
	else if (overlapsHorizontally && std::llabs(bottom - pTop) <= range)
		y = Saturate(pTop - tall), snapped = true;
	return snapped;
}

// ---- title-bar buttons

FrameButton::FrameButton(Panel* parent, const char* name, const char* glyph)
	: Button(parent, name, glyph), m_pBrightBorder(nullptr), m_pDepressedBorder(nullptr), m_pDisabledBorder(nullptr),
	  m_bDisabledLook(true)
{
	RegisterPanelClass<FrameButton>();
	SetSize(18, 18);
	SetTextInset(2, 1);
}

// Changes only the look; the button can still be pressed. Default, armed and depressed states get
// the same colours, so a press shows through the border alone.
void FrameButton::SetDisabledLook(bool state)
{
	m_bDisabledLook = state;
	const Color fg = state ? m_DisabledFgColor : m_EnabledFgColor;
	const Color bg = state ? m_DisabledBgColor : m_EnabledBgColor;
	SetDefaultColor(fg, bg);
	SetArmedColor(fg, bg);
	SetDepressedColor(fg, bg);
	Repaint();
}

// In the disabled look a press does not show either, since that border is chosen before depressed
// is considered.
IBorder* FrameButton::GetBorder(bool depressed, bool, bool, bool)
{
	if (m_bDisabledLook)
		return m_pDisabledBorder;
	return depressed ? m_pDepressedBorder : m_pBrightBorder;
}

void FrameButton::OnMousePressed(MouseCode code)
{
	// Pressing a title-bar button leaves the focus where it is.
	if (!IsEnabled() || !IsMouseClickEnabled(code) || !IsUseCaptureMouse())
		return;
	// These steps stand in for the base class's press handling. The capture brings the release
	// back here even if the cursor has left the button.
	SetSelected(true);
	Repaint();
	GetInput()->SetMouseCapture(GetPanelHandle());
}

void FrameButton::ApplySchemeSettings(ISchemeData* scheme)
{
	Button::ApplySchemeSettings(scheme);
	m_EnabledFgColor = GetSchemeColor("FrameTitleButton.FgColor", scheme);
	m_EnabledBgColor = GetSchemeColor("FrameTitleButton.BgColor", scheme);
	m_DisabledFgColor = GetSchemeColor("FrameTitleButton.DisabledFgColor", scheme);
	m_DisabledBgColor = GetSchemeColor("FrameTitleButton.DisabledBgColor", scheme);
	m_pBrightBorder = scheme->GetBorder("TitleButtonBorder");
	m_pDepressedBorder = scheme->GetBorder("TitleButtonDepressedBorder");
	m_pDisabledBorder = scheme->GetBorder("TitleButtonDisabledBorder");
	SetFont(scheme->GetFont("Marlett", IsProportional()));
	// Must come after the colours are read, because SetDisabledLook copies them into the button's
	// own colours and replaces those the base class has just set.
	SetDisabledLook(m_bDisabledLook);
}

void FrameButton::PerformLayout()
{
	Button::PerformLayout();
	Repaint();
}

FrameSystemButton::FrameSystemButton(Panel* parent, const char* name)
	: MenuButton(parent, name, ""), m_pEnabledIcon(nullptr), m_pDisabledIcon(nullptr), m_bMenuEnabled(true)
{
	RegisterPanelClass<FrameSystemButton>();
	SetMouseClickEnabled(MOUSE_RIGHT, true);
	// Starts in the look of a frame without focus. Icons and colours are not loaded yet;
	// ApplySchemeSettings calls SetEnabled again once they are.
	SetEnabled(false);
}

void FrameSystemButton::SetEnabled(bool state)
{
	// Goes directly to Panel's version, past those of the button classes between, and then sets
	// the image and colours for the new state itself.
	Panel::SetEnabled(state);
	const Color color = state ? m_EnabledColor : m_DisabledColor;
	SetImageAtIndex(0, state ? m_pEnabledIcon : m_pDisabledIcon, 0);
	SetBgColor(color);
	SetDefaultColor(color, color);
	SetArmedColor(color, color);
	SetDepressedColor(color, color);
	Repaint();
}

void FrameSystemButton::OnMousePressed(MouseCode code)
{
	// An unresponsive menu ignores the press here and the release below alike, so the base class
	// never sees half a click.
	if (m_bMenuEnabled)
		MenuButton::OnMousePressed(code);
}

void FrameSystemButton::OnMouseReleased(MouseCode code)
{
	if (m_bMenuEnabled)
		MenuButton::OnMouseReleased(code);
}

void FrameSystemButton::OnMouseDoublePressed(MouseCode code)
{
	// A double click on the system button takes the same path as the close button.
	if (code == MOUSE_LEFT && m_bMenuEnabled)
		if (Panel* parent = GetParent())
			PostMessage(parent, new KeyValues("CloseFrameButtonPressed"));
}

void FrameSystemButton::ApplySchemeSettings(ISchemeData* scheme)
{
	MenuButton::ApplySchemeSettings(scheme);
	m_EnabledColor = GetSchemeColor("FrameSystemButton.FgColor", scheme);
	m_DisabledColor = GetSchemeColor("FrameSystemButton.BgColor", scheme);
	const char* enabledIcon = scheme->GetResourceString("FrameSystemButton.Icon");
	const char* disabledIcon = scheme->GetResourceString("FrameSystemButton.DisabledIcon");
	// A missing or empty name gives no icon instead of asking the scheme manager for one.
	m_pEnabledIcon = enabledIcon && *enabledIcon ? GetSchemeManager()->GetImage(enabledIcon, false) : nullptr;
	m_pDisabledIcon = disabledIcon && *disabledIcon ? GetSchemeManager()->GetImage(disabledIcon, false) : nullptr;
	SetTextInset(0, 0);
	SetEnabled(IsEnabled());
}
// ---- the frame window

namespace
{
constexpr HCursor kSizeCursor = 15;
constexpr int kFrameMinWide = 128;
constexpr int kFrameMinTall = 66;

// Answers 0, meaning no fade, for a missing or empty entry. Text such as "inf" or "nan" is a
// number to strtod, so the result is checked as well.
float ResourceSeconds(ISchemeData* scheme, const char* name)
{
	const char* text = scheme->GetResourceString(name);
	if (!text || !*text)
		return 0.0f;
	const float value = static_cast<float>(strtod(text, nullptr));
	return std::isfinite(value) ? value : 0.0f;
}

bool IsDown(KeyCode a, KeyCode b) { return GetInput()->IsKeyDown(a) || GetInput()->IsKeyDown(b); }

Panel* ToPanel(PanelHandle handle)
{
	return handle ? GetPanelInterface()->GetPanel(handle, GetControlsModuleName()) : nullptr;
}

void PostCommand(Panel* from, Panel* to, const char* command)
{
	KeyValues* message = new KeyValues("Command");
	message->SetString("command", command);
	from->PostMessage(to, message);
}
} // namespace

// The names must match what the senders use: the minimize button sends "Minimize", the close
// button and a double click on the system button send "CloseFrameButtonPressed", and the frame
// posts "FlashWindow" to itself to keep flashing.
void Frame::DeclareMessages(PanelMessageMapBuilder<Frame>& map)
{
	map.Add<&Frame::Close>("Close");
	map.Add<&Frame::OnMinimize>("Minimize");
	map.Add<&Frame::OnCloseFrameButtonPressed>("CloseFrameButtonPressed");
	map.Add<&Frame::OnSetTitle>("SetTitle", "text");
	map.Add<&Frame::OnFlashWindow>("FlashWindow");
	map.Add<&Frame::OnDialogVariablesChanged>("DialogVariables");
}

Frame::Frame(Panel* parent, const char* panelName, bool showTaskbarIcon)
	: EditablePanel(parent, panelName), m_pTitle(nullptr), m_bSizeable(true), m_bMoveable(true), m_bHasFocus(false),
	  m_bFlashWindow(false), m_bTitleBarVisible(true), m_bFadingIn(false), m_bFadingOut(false),
	  m_bDeleteSelfOnClose(false), m_flTransitionEffectTime(0.0f), m_flFocusTransitionEffectTime(0.0f),
	  m_iClientInsetX(5), m_iClientInsetY(5), m_iTitleTextInsetX(28), m_pSysMenu(nullptr), m_hTitleFont(kInvalidFont)
{
	RegisterPanelClass<Frame>();
	// Hidden until Activate or ActivateMinimized shows it.
	SetVisible(false);
	MakePopup(showTaskbarIcon, false);
	// Only a frame without a parent passes its title on to the surface.
	SetTitle("#Frame_Untitled", parent == nullptr);
	SetMinimumSize(kFrameMinWide, kFrameMinTall);
	// Tabbing past the last stop wraps inside the frame instead of moving to the enclosing panel.
	GetFocusNavGroup().SetFocusTopLevel(true);

	// The last two arguments say which edge follows the cursor: -1 for left or top, 1 for right or
	// bottom, 0 for neither on that axis.
	m_pTopGrip = new GripPanel(this, "frame_topGrip", 0, -1);
	m_pBottomGrip = new GripPanel(this, "frame_bottomGrip", 0, 1);
	m_pLeftGrip = new GripPanel(this, "frame_leftGrip", -1, 0);
	m_pRightGrip = new GripPanel(this, "frame_rightGrip", 1, 0);
	m_pTopLeftGrip = new GripPanel(this, "frame_tlGrip", -1, -1);
	m_pTopRightGrip = new GripPanel(this, "frame_trGrip", 1, -1);
	m_pBottomLeftGrip = new GripPanel(this, "frame_blGrip", -1, 1);
	m_pBottomRightGrip = new GripPanel(this, "frame_brGrip", 1, 1);
	m_pCaptionGrip = new CaptionGripPanel(this, "frame_caption");
	m_pCaptionGrip->SetCursor(kSizeCursor);

	m_pMinimizeButton = new FrameButton(this, nullptr, "0");
	m_pMaximizeButton = new FrameButton(this, nullptr, "1");
	m_pMinimizeToSysTrayButton = new FrameButton(this, nullptr, "o");
	m_pCloseButton = new FrameButton(this, nullptr, "r");
	// These two send messages that go through the message map, while the tray button sends a
	// command string that OnCommand compares.
	m_pMinimizeButton->SetCommand(new KeyValues("Minimize"));
	m_pCloseButton->SetCommand(new KeyValues("CloseFrameButtonPressed"));
	m_pMinimizeToSysTrayButton->SetCommand("MinimizeToSysTray");
	m_pMaximizeButton->SetVisible(false);
	m_pMinimizeToSysTrayButton->SetVisible(false);
	// A frame inside another panel cannot be minimized on its own, so it gets no button for it
	// even where the surface supports it.
	if (!GetSurface()->SupportsFeature(SURFACE_FEATURE_FRAME_MINIMIZE_MAXIMIZE) || parent)
	{
		m_pMinimizeButton->SetVisible(false);
		m_pMaximizeButton->SetVisible(false);
	}

	m_pMenuButton = new FrameSystemButton(this, "frame_menu");
	// Comes after the title-bar buttons are made, because GetSysMenu enables its items by whether
	// those buttons are visible.
	m_pMenuButton->SetMenu(GetSysMenu());
	SetSizeable(true);
}

Frame::~Frame()
{
	// The pieces are the frame's own; the editable panel deletes what is left.
	for (GripPanel* grip : Grips())
		delete grip;
	delete m_pCaptionGrip;
	delete m_pMinimizeButton;
	delete m_pMaximizeButton;
	delete m_pMinimizeToSysTrayButton;
	delete m_pCloseButton;
	delete m_pMenuButton;
	// The title is an image and not a child panel, so the base class's clean-up of children does
	// not reach it.
	delete m_pTitle;
}

// ---- title

void Frame::NewTitleImage()
{
	TextImage* title = new TextImage("");
	if (m_pTitle)
	{
		// Font and colour are carried over; otherwise a changed title would lose them until the
		// scheme or the focus next sets them.
		title->SetFont(m_pTitle->GetFont());
		title->SetColor(m_pTitle->GetColor());
		delete m_pTitle;
	}
	m_pTitle = title;
}

void Frame::SetTitle(const char16_t* title, bool surfaceTitle)
{
	// A wide title keeps the image's token, so a dialog-variable change rebuilds it again.
	if (!m_pTitle)
		NewTitleImage();
	m_pTitle->SetText(title);
	if (surfaceTitle)
		GetSurface()->SetTitle(GetPanelHandle(), title);
	Repaint();
}

void Frame::SetTitle(const char* title, bool surfaceTitle)
{
	if (!title)
		title = "";
	// A plain title drops an earlier token, which would otherwise be saved and rebuilt from
	// dialog variables over it; a token title replaces it anyway.
	if (!m_pTitle || title[0] != '#')
		NewTitleImage();
	m_pTitle->SetText(title);
	if (surfaceTitle)
	{
		// Zeroed, and filled up to 127 characters, so it is always terminated. An unknown token
		// leaves the surface's title empty, though the image still has the token.
		char16_t text[128] = {};
		if (title[0] == '#')
		{
			const char16_t* found = GetLocalize() ? GetLocalize()->Find(title + 1) : nullptr;
			for (int i = 0; found && found[i] && i < 127; ++i)
				text[i] = found[i];
		}
		else if (GetLocalize())
			GetLocalize()->ConvertNarrowToWide(title, text, sizeof(text));
		GetSurface()->SetTitle(GetPanelHandle(), text);
	}
	Repaint();
}

void Frame::OnDialogVariablesChanged(KeyValues* variables)
{
	// Only a title made from a token is rebuilt; plain text has nothing to fill in.
	const StringIndex_t token = m_pTitle ? m_pTitle->GetUnlocalizedTextSymbol() : kInvalidLocalizeStringIndex;
	if (token == kInvalidLocalizeStringIndex || !GetLocalize())
		return;
	char16_t title[1024];
	// The size is given in bytes, so 1024 characters are passed as 2048.
	GetLocalize()->ConstructString(title, sizeof(title), token, variables);
	SetTitle(title, true);
}

// ---- showing and closing

void Frame::Activate()
{
	MoveToFront();
	RequestFocus();
	SetVisible(true);
	SetEnabled(true);
	// Cancels a closing fade that is still running, so OnThink will not hide the frame again.
	// Clearing the fade-in flag also lets OnThink start a new fade-in.
	m_bFadingIn = m_bFadingOut = false;
	GetSurface()->SetMinimized(GetPanelHandle(), false);
}

void Frame::ActivateMinimized()
{
	// A frame already on screen is brought forward instead of being minimized.
	if (IsVisible() && !IsMinimized())
	{
		Activate();
		return;
	}
	// Minimized before it is made visible, so it is never shown at full size in between.
	GetSurface()->SetMinimized(GetPanelHandle(), true);
	SetVisible(true);
	SetEnabled(true);
	m_bFadingIn = m_bFadingOut = false;
	FlashWindow();
}

void Frame::Close() { OnClose(); }

void Frame::OnClose()
{
	// A modal frame that closed without this would keep input locked to a window no longer shown.
	if (GetInput()->GetAppModalSurface() == GetPanelHandle())
		GetInput()->ReleaseAppModalSurface();
	// Saves the user settings while the frame still has its final bounds, before any fade or
	// deletion.
	EditablePanel::OnClose();
	if (m_flTransitionEffectTime == 0.0f)
	{
		FinishClosing();
		return;
	}
	// The frame stays visible while it fades. OnThink watches the alpha and calls FinishClosing
	// when it has dropped below 1.
	AnimateAlpha(0.0f);
	m_bFadingOut = true;
	GetSurface()->MovePopupToBack(GetPanelHandle());
}

void Frame::FinishClosing()
{
	SetVisible(false);
	m_bFadingIn = m_bFadingOut = false;
	// Only marked, not deleted, because this runs inside the frame's own OnThink or OnClose.
	if (m_bDeleteSelfOnClose)
		MarkForDeletion();
}

void Frame::AnimateAlpha(float target)
{
	GetGlobalAnimationController()->AnimateVariable(this, "alpha", target, 0.0f, m_flTransitionEffectTime);
}

void Frame::MoveToCenterOfScreen()
{
	int x, y, wide, tall;
	GetSurface()->GetWorkspaceBounds(x, y, wide, tall);
	SetPos(Saturate((static_cast<long long>(wide) - GetWide()) / 2),
		   Saturate((static_cast<long long>(tall) - GetTall()) / 2));
}

bool Frame::IsMinimized() { return GetSurface()->IsMinimized(GetPanelHandle()); }

void Frame::OnMinimize() { GetSurface()->SetMinimized(GetPanelHandle(), true); }

// Goes through OnCommand, so the button and the menu's "Close" item end in the same place and a
// derived frame can handle both there.
void Frame::OnCloseFrameButtonPressed() { OnCommand("Close"); }

void Frame::FlashWindow()
{
	m_bFlashWindow = true;
	OnFlashWindow();
}

void Frame::FlashWindowStop()
{
	// The repeat message that is still pending finds the flag cleared and posts no further one.
	GetSurface()->FlashWindow(GetPanelHandle(), false);
	m_bFlashWindow = false;
}

void Frame::OnFlashWindow()
{
	if (!m_bFlashWindow)
		return;
	GetSurface()->FlashWindow(GetPanelHandle(), true);
	// Each run posts the next one 1.8 seconds ahead, so the flashing goes on until FlashWindowStop
	// clears the flag.
	PostMessage(this, new KeyValues("FlashWindow"), 1.8f);
}

// ---- title bar and its buttons

void Frame::SetSizeable(bool state)
{
	m_bSizeable = state;
	for (GripPanel* grip : Grips())
		grip->SetCursor(kSizeCursor);
	// Only the drawn corner depends on the state here. The grips stay in place, and
	// GripPanel::Moved refuses to size a frame that is not sizeable.
	m_pBottomRightGrip->SetPaintEnabled(state);
	m_pBottomRightGrip->SetPaintBackgroundEnabled(state);
}

void Frame::SetMenuButtonVisible(bool state) { m_pMenuButton->SetVisible(state); }
void Frame::SetMinimizeButtonVisible(bool state) { m_pMinimizeButton->SetVisible(state); }
void Frame::SetMaximizeButtonVisible(bool state) { m_pMaximizeButton->SetVisible(state); }
void Frame::SetMinimizeToSysTrayButtonVisible(bool state) { m_pMinimizeToSysTrayButton->SetVisible(state); }
void Frame::SetCloseButtonVisible(bool state) { m_pCloseButton->SetVisible(state); }
void Frame::SetMenuButtonResponsive(bool state) { m_pMenuButton->SetMenuResponsive(state); }

void Frame::SetTitleBarVisible(bool state)
{
	// The flag is also read by GetClientArea, PaintBackground and GetSettings. The tray button
	// keeps its own visibility.
	m_bTitleBarVisible = state;
	SetMenuButtonVisible(state);
	SetMinimizeButtonVisible(state);
	SetMaximizeButtonVisible(state);
	SetCloseButtonVisible(state);
}

// Made on first use. The items are enabled afresh on each call, so they follow the title-bar
// buttons as those stand at that moment. The pointer checks allow a call before the buttons exist.
Menu* Frame::GetSysMenu()
{
	if (!m_pSysMenu)
	{
		m_pSysMenu = new Menu(this, nullptr);
		m_pSysMenu->SetVisible(false);
		m_pSysMenu->AddActionSignalTarget(this);
		m_pSysMenu->AddMenuItem("Minimize", "#SysMenu_Minimize", "Minimize", this);
		m_pSysMenu->AddMenuItem("Maximize", "#SysMenu_Maximize", "Maximize", this);
		m_pSysMenu->AddMenuItem("Close", "#SysMenu_Close", "Close", this);
	}
	m_pSysMenu->SetItemEnabled("Minimize", m_pMinimizeButton && m_pMinimizeButton->IsVisible());
	m_pSysMenu->SetItemEnabled("Maximize", m_pMaximizeButton && m_pMaximizeButton->IsVisible());
	m_pSysMenu->SetItemEnabled("Close", m_pCloseButton && m_pCloseButton->IsVisible());
	return m_pSysMenu;
}

void Frame::SetSysMenu(Menu* menu)
{
	// Without this, setting the current menu again would mark it for deletion and keep using it.
	if (menu == m_pSysMenu)
		return;
	if (m_pSysMenu)
		m_pSysMenu->MarkForDeletion();
	m_pSysMenu = menu;
	m_pMenuButton->SetMenu(menu);
}

void Frame::GetClientArea(int& x, int& y, int& wide, int& tall)
{
	x = m_iClientInsetX;
	GetSize(wide, tall);
	if (m_bTitleBarVisible)
	{
		// With insets of 5, a title font 20 tall and a frame of 300 by 200, y is 20 + 5 + 8 = 33
		// and tall is 200 - (5 + 33) = 162. The width below becomes 300 - (5 + 5) = 290.
		const int titleTall = m_hTitleFont != kInvalidFont ? GetSurface()->GetFontTall(m_hTitleFont) : 0;
		y = SatAdd(titleTall, static_cast<long long>(m_iClientInsetY) + 8);
		tall = SatAdd(tall, -(static_cast<long long>(m_iClientInsetY) + y));
	}
	wide = SatAdd(wide, -(static_cast<long long>(x) + m_iClientInsetX));
}

// ---- settings

void Frame::ApplySchemeSettings(ISchemeData* scheme)
{
	EditablePanel::ApplySchemeSettings(scheme);
	const Color white(255, 255, 255, 255);
	m_TitleBarFgColor = GetSchemeColor("FrameTitleBar.TextColor", white, scheme);
	m_TitleBarBgColor = GetSchemeColor("FrameTitleBar.BgColor", white, scheme);
	m_TitleBarDisabledFgColor = GetSchemeColor("FrameTitleBar.DisabledTextColor", white, scheme);
	m_TitleBarDisabledBgColor = GetSchemeColor("FrameTitleBar.DisabledBgColor", white, scheme);
	const char* fontName = scheme->GetResourceString("FrameTitleBar.Font");
	m_hTitleFont = scheme->GetFont(fontName && *fontName ? fontName : "Default", IsProportional());
	if (m_pTitle)
		m_pTitle->SetFont(m_hTitleFont);
	m_flTransitionEffectTime = ResourceSeconds(scheme, "Frame.TransitionEffectTime");
	m_flFocusTransitionEffectTime = ResourceSeconds(scheme, "Frame.FocusTransitionEffectTime");
	// Falls back to the background the base class has just applied, and the colour without focus
	// falls back to this one, so the order of the two lines matters.
	m_InFocusBgColor = GetSchemeColor("Frame.BgColor", GetBgColor(), scheme);
	m_OutOfFocusBgColor = GetSchemeColor("Frame.OutOfFocusBgColor", m_InFocusBgColor, scheme);
	ReadResourceInt(scheme, "Frame.ClientInsetX", m_iClientInsetX);
	ReadResourceInt(scheme, "Frame.ClientInsetY", m_iClientInsetY);
	ReadResourceInt(scheme, "Frame.TitleTextInsetX", m_iTitleTextInsetX);
	if (m_pTitle)
	{
		int wide, tall;
		// Measured only after the new font is set, since the font decides the size.
		m_pTitle->GetContentSize(wide, tall);
		m_pTitle->SetSize(wide, tall);
	}
	SetBgColor(m_InFocusBgColor);
	SetBorder(scheme->GetBorder("FrameBorder"));
}

void Frame::ApplySettings(KeyValues* inResourceData)
{
	// A layout never shows or hides a frame.
	inResourceData->SetInt("visible", -1);
	EditablePanel::ApplySettings(inResourceData);
	// Only an explicit 0 acts. A layout that says 1 or nothing leaves the title bar as it is.
	if (inResourceData->GetInt("settitlebarvisible", 1) == 0)
		SetTitleBarVisible(false);
	const char* title = inResourceData->GetString("title", "");
	if (*title)
		SetTitle(title, true);
}

void Frame::GetSettings(KeyValues* outResourceData)
{
	EditablePanel::GetSettings(outResourceData);
	outResourceData->SetInt("settitlebarvisible", m_bTitleBarVisible ? 1 : 0);
	if (m_pTitle)
	{
		char title[256];
		// Saved with its token rather than the localized text, so the layout still works in
		// another language.
		m_pTitle->GetUnlocalizedText(title, sizeof(title));
		if (*title)
			outResourceData->SetString("title", title);
	}
}

const char* Frame::GetDescription()
{
	// One buffer shared by all frames: the text holds until the next call and is cut at 511
	// characters.
	static char description[512];
	snprintf(description, sizeof(description), "%s, string title", EditablePanel::GetDescription());
	return description;
}

void Frame::GetUserConfigSettings(KeyValues* userConfig)
{
	int x, y, wide, tall;
	GetBounds(x, y, wide, tall);
	// Position and size are stored only if the user can change them, matching what
	// ApplyUserConfigSettings reads back.
	if (m_bMoveable)
	{
		userConfig->SetInt("xpos", x);
		userConfig->SetInt("ypos", y);
	}
	if (m_bSizeable)
	{
		userConfig->SetInt("wide", wide);
		userConfig->SetInt("tall", tall);
	}
	EditablePanel::GetUserConfigSettings(userConfig);
}

void Frame::ApplyUserConfigSettings(KeyValues* userConfig)
{
	int x0, y0, workWide, workTall;
	GetSurface()->GetWorkspaceBounds(x0, y0, workWide, workTall);
	int x, y, wide, tall;
	GetBounds(x, y, wide, tall);
	bool centre = false;
	if (m_bMoveable)
	{
		// No saved "xpos" means the frame was never stored, so it is centred unless
		// GetDefaultScreenPosition provides a place.
		centre = userConfig->FindKey("xpos") == nullptr;
		x = userConfig->GetInt("xpos", x);
		y = userConfig->GetInt("ypos", y);
	}
	if (m_bSizeable)
	{
		wide = userConfig->GetInt("wide", wide);
		tall = userConfig->GetInt("tall", tall);
	}
	if (centre && GetDefaultScreenPosition(x, y, wide, tall))
		centre = false;
	int minWide, minTall;
	GetMinimumSize(minWide, minTall);
	// The minimum is applied before the position is limited, because the limit depends on the
	// final size.
	wide = std::max(wide, minWide);
	tall = std::max(tall, minTall);
	const long long right = static_cast<long long>(x0) + workWide, bottom = static_cast<long long>(y0) + workTall;
	// In a workspace from 0 to 1920, a frame 400 wide saved at x 1800 moves to 1520. One 2000 wide
	// would come out at -80 and is put at 0, so the left and top edges win when it does not fit.
	x = std::max(Saturate(std::min<long long>(x, right - wide)), x0);
	y = std::max(Saturate(std::min<long long>(y, bottom - tall)), y0);
	SetPos(x, y);
	SetSize(wide, tall);
	// Must follow SetSize, as the centre is worked out from the current size.
	if (centre)
		MoveToCenterOfScreen();
	EditablePanel::ApplyUserConfigSettings(userConfig);
}

void Frame::LoadControlSettings(const char* resourceName, const char* pathID, KeyValues* keyValues)
{
	EditablePanel::LoadControlSettings(resourceName, pathID, keyValues);
	// The child at tab position 1 gets the focus, provided the layout has one.
	if (Panel* first = GetFocusNavGroup().GetDefaultPanel())
		first->RequestFocus();
}

// ---- commands and keys

void Frame::OnCommand(const char* command)
{
	// Letter case does not matter. A command that matches none of these is dropped, so a derived
	// frame has to handle its own before calling this.
	if (strcasecmp(command, "Close") == 0)
		Close();
	else if (strcasecmp(command, "Minimize") == 0)
		OnMinimize();
	else if (strcasecmp(command, "MinimizeToSysTray") == 0)
		OnMinimizeToSysTray();
}

void Frame::OnKeyCodePressed(KeyCode code)
{
	// OnCommand here has no case for "Cancel"; it takes effect in a derived frame that handles it.
	if (code == KEY_ESCAPE && GetSurface()->SupportsFeature(SURFACE_FEATURE_ESCAPE_CANCELS))
		PostCommand(this, this, "Cancel");
}

void Frame::OnKeyCodeTyped(KeyCode code)
{
	const bool shift = IsDown(KEY_LSHIFT, KEY_RSHIFT);
	const bool control = IsDown(KEY_LCONTROL, KEY_RCONTROL);
	const bool alt = IsDown(KEY_LALT, KEY_RALT);
	if (control && shift && alt && code == KEY_B)
		ActivateBuildMode();
	else if (control && shift && alt && code == KEY_R)
	{
		GetSchemeManager()->ReloadSchemes();
		if (Panel* root = ToPanel(GetSurface()->GetEmbeddedPanel()))
			root->InvalidateLayout(false, true);
	}
	else if (alt && code == KEY_F4)
		PostMessage(this, new KeyValues("CloseFrameButtonPressed"));
	else if (code == KEY_ENTER)
	{
		// The current default can differ from the dialog's default button, as when another button
		// has the focus. One that is hidden or disabled is not pressed.
		Panel* button = ToPanel(GetFocusNavGroup().GetCurrentDefaultButton());
		if (button && button->IsVisible() && button->IsEnabled())
			PostMessage(button, new KeyValues("Hotkey"));
	}
}

void Frame::OnKeyTyped(char16_t unichar)
{
	if (Panel* control = GetFocusNavGroup().HasHotkey(unichar))
		PostMessage(control, new KeyValues("Hotkey"));
}

void Frame::OnMousePressed(MouseCode)
{
	// A click on the frame's empty area does not take the focus away from a control inside it.
	if (!IsBuildModeActive() && !FocusIsInside())
		RequestFocus();
}

// ---- focus, fades and painting

// The frame itself counts: activated with no focusable child it holds the focus, so it looks focused and stops flashing.
bool Frame::FocusIsInside()
{
	const PanelHandle focus = GetInput()->GetFocus();
	return focus && (focus == GetPanelHandle() || GetPanelInterface()->HasParent(focus, GetPanelHandle()));
}

void Frame::OnThink()
{
	EditablePanel::OnThink();
	const bool hasFocus = FocusIsInside();
	// The focus is polled, and the look is redone only when it has changed since the last think.
	if (hasFocus != m_bHasFocus)
	{
		m_bHasFocus = hasFocus;
		ApplyFocusAppearance();
	}
	if (!IsVisible() || m_flTransitionEffectTime <= 0.0f)
		return;
	if (m_bFadingOut)
	{
		// The alpha is animated as a fraction, so anything below 1 counts as fully faded.
		if (GetAlpha() < 1)
			FinishClosing();
	}
	else if (!m_bFadingIn)
	{
		// The flag stays set after the fade has ended, so it starts once per showing; Activate and
		// FinishClosing clear it.
		m_bFadingIn = true;
		SetAlpha(0);
		AnimateAlpha(255.0f);
	}
}

void Frame::ApplyFocusAppearance()
{
	for (FrameButton* button : {m_pMinimizeButton, m_pMaximizeButton, m_pMinimizeToSysTrayButton, m_pCloseButton})
	{
		button->SetDisabledLook(!m_bHasFocus);
		button->InvalidateLayout();
	}
	// Unlike the others, which only change their look, this button is really disabled while the
	// frame lacks the focus.
	m_pMenuButton->SetEnabled(m_bHasFocus);
	m_pMenuButton->InvalidateLayout();

	const Color background = m_bHasFocus ? m_InFocusBgColor : m_OutOfFocusBgColor;
	if (m_pTitle)
		m_pTitle->SetColor(m_bHasFocus ? m_TitleBarFgColor : m_TitleBarDisabledFgColor);
	if (m_flFocusTransitionEffectTime == 0.0f)
		SetBgColor(background);
	else
		GetGlobalAnimationController()->AnimateVariable(this, "BgColor", background, 0.0f, m_flTransitionEffectTime);
	// Getting the focus is what ends the flashing.
	if (m_bHasFocus && m_bFlashWindow)
		FlashWindowStop();
	Repaint();
}

void Frame::PaintBackground()
{
	EditablePanel::PaintBackground();
	if (!m_bTitleBarVisible)
		return;
	int wide, tall;
	GetSize(wide, tall);
	const int bottom = GetSchemeManager()->ScaleProportional(28);
	ISurface* surface = GetSurface();
	surface->SetDrawColor(m_bHasFocus ? m_TitleBarBgColor : m_TitleBarDisabledBgColor);
	surface->FillRect(5, 5, wide - 5, bottom);
	if (m_pTitle)
	{
		m_pTitle->SetPos(m_iTitleTextInsetX, 9);
		// The 72 leaves room beside the text; a frame narrower than that gets a width of 0, not a
		// negative one.
		m_pTitle->SetSize(std::max(0, wide - 72),
						  m_hTitleFont != kInvalidFont ? surface->GetFontTall(m_hTitleFont) : 0);
		m_pTitle->Paint();
	}
}

void Frame::PerformLayout()
{
	int wide, tall;
	GetSize(wide, tall);
	// The pieces meet without gaps along each edge. At 300 by 200 the bottom grip runs from 8 to 8
	// + 274 = 282, where the corner of 18 begins, and the right grip ends at 8 + 174 = 182, the
	// top of that corner.
	struct Place
	{
		Panel* panel;
		int x, y, wide, tall;
	} places[] = {
		{m_pTopGrip, 8, 0, wide - 16, 5},
		{m_pLeftGrip, 0, 8, 5, tall - 16},
		{m_pTopLeftGrip, 0, 0, 8, 8},
		{m_pTopRightGrip, wide - 8, 0, 8, 8},
		{m_pBottomLeftGrip, 0, tall - 8, 8, 8},
		{m_pBottomGrip, 8, tall - 5, wide - 26, 5},
		{m_pRightGrip, wide - 5, 8, 5, tall - 26},
		{m_pBottomRightGrip, wide - 18, tall - 18, 18, 18},
	};
	for (const Place& place : places)
		place.panel->SetBounds(place.x, place.y, place.wide, place.tall);
	m_pCaptionGrip->SetSize(wide - 10, 23);
	m_pMenuButton->SetBounds(7, 8, 18, 18);

	for (GripPanel* grip : Grips())
		grip->MoveToFront();
	// Raised after the grips, so a grip does not lie over these buttons and take their clicks.
	m_pMaximizeButton->MoveToFront();
	m_pMenuButton->MoveToFront();
	m_pMinimizeButton->MoveToFront();
	m_pMinimizeToSysTrayButton->MoveToFront();

	float scale = 1.0f;
	if (IsProportional())
		scale = ProportionalWidthRatio();
	const int spacing = static_cast<int>(20 * scale), top = static_cast<int>(8 * scale);
	const int margin = static_cast<int>(5 * scale), size = static_cast<int>(18 * scale);
	// Buttons are placed from the right, and a hidden one leaves no gap. At width 300 and scale 1
	// the close button is at 275 and, with the middle two hidden, the minimize button at 255.
	int x = wide - margin;
	for (FrameButton* button : {m_pCloseButton, m_pMinimizeToSysTrayButton, m_pMaximizeButton, m_pMinimizeButton})
	{
		if (!button->IsVisible())
			continue;
		x -= spacing;
		button->SetBounds(x, top, size, size);
		// Rounded up, so a small scale does not shrink the inset to 0.
		button->SetTextInset(static_cast<int>(std::ceil(2 * scale)), static_cast<int>(std::ceil(scale)));
	}
	EditablePanel::PerformLayout();
}

void Frame::OnScreenSizeChanged(int oldWide, int oldTall)
{
	EditablePanel::OnScreenSizeChanged(oldWide, oldTall);
	if (IsProportional())
		return;
	int screenWide, screenTall;
	GetSurface()->GetScreenSize(screenWide, screenTall);
	int x, y, wide, tall;
	GetBounds(x, y, wide, tall);
	// On a screen 800 wide, a frame 300 wide at x 700 moves to 500. A frame wider than the screen
	// is put at 0.
	x = std::max(0, std::min(x, Saturate(static_cast<long long>(screenWide) - wide)));
	y = std::max(0, std::min(y, Saturate(static_cast<long long>(screenTall) - tall)));
	SetPos(x, y);
}
} // namespace panex
