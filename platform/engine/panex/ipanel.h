#pragma once
// The panel tree of the engine's GUI library, "PANEX_Panel009". Every operation
// takes an engine panel handle; a handle of a deleted panel is ignored (queries
// answer zero, false or kNoPanel).
#include "platform/engine/panex/panex_types.h"

#define PANEX_PANEL_VERSION "PANEX_Panel009"

namespace panex
{
// What the frame's think walk must do for a panel: call its scheme step and think every
// frame, only while the panel itself is visible, or not at all (both would do nothing).
enum ThinkNeeds
{
	kThinkAlways = 0,
	kThinkWhenVisible = 1,
	kThinkNever = 2,
};

class IPanel
{
public:
	// Hands the engine the client object it calls back.
	virtual void Init(PanelHandle panel, IClientPanel* client) = 0;

	// Position relative to the parent; size (held at the minimum size or more).
	virtual void SetPos(PanelHandle panel, int x, int y) = 0;
	virtual void GetPos(PanelHandle panel, int& x, int& y) = 0;
	virtual void SetSize(PanelHandle panel, int wide, int tall) = 0;
	virtual void GetSize(PanelHandle panel, int& wide, int& tall) = 0;
	virtual void SetMinimumSize(PanelHandle panel, int wide, int tall) = 0;
	virtual void GetMinimumSize(PanelHandle panel, int& wide, int& tall) = 0;
	// Children are kept in ascending z order; equal z keeps insertion order.
	virtual void SetZPos(PanelHandle panel, int z) = 0;
	virtual int GetZPos(PanelHandle panel) = 0;
	virtual void GetAbsPos(PanelHandle panel, int& x, int& y) = 0;
	// The panel's rectangle on the screen cut by its ancestors' (popups by the screen only).
	virtual void GetClipRect(PanelHandle panel, int& x0, int& y0, int& x1, int& y1) = 0;
	virtual void SetInset(PanelHandle panel, int left, int top, int right, int bottom) = 0;
	virtual void GetInset(PanelHandle panel, int& left, int& top, int& right, int& bottom) = 0;

	virtual void SetVisible(PanelHandle panel, bool state) = 0;
	virtual bool IsVisible(PanelHandle panel) = 0;
	// Visible, and every ancestor visible too.
	virtual bool IsFullyVisible(PanelHandle panel) = 0;
	virtual void SetEnabled(PanelHandle panel, bool state) = 0;
	virtual bool IsEnabled(PanelHandle panel) = 0;
	virtual void SetKeyboardInputEnabled(PanelHandle panel, bool state) = 0;
	virtual void SetMouseInputEnabled(PanelHandle panel, bool state) = 0;
	virtual bool IsKeyboardInputEnabled(PanelHandle panel) = 0;
	virtual bool IsMouseInputEnabled(PanelHandle panel) = 0;
	virtual bool IsPopup(PanelHandle panel) = 0;

	// A parent that is the panel itself or one of its descendants is refused with a warning.
	virtual void SetParent(PanelHandle panel, PanelHandle newParent) = 0;
	virtual PanelHandle GetParent(PanelHandle panel) = 0;
	virtual int GetChildCount(PanelHandle panel) = 0;
	virtual PanelHandle GetChild(PanelHandle panel, int index) = 0;
	// True when potentialParent is an ancestor of panel.
	virtual bool HasParent(PanelHandle panel, PanelHandle potentialParent) = 0;
	// Last among its siblings of equal z.
	virtual void MoveToFront(PanelHandle panel) = 0;
	virtual void MoveToBack(PanelHandle panel) = 0;

	// What the client object answers.
	virtual const char* GetName(PanelHandle panel) = 0;
	virtual const char* GetClassName(PanelHandle panel) = 0;
	virtual HScheme GetScheme(PanelHandle panel) = 0;
	virtual bool IsProportional(PanelHandle panel) = 0;
	virtual bool IsAutoDeleteSet(PanelHandle panel) = 0;
	virtual int GetTabPosition(PanelHandle panel) = 0;
	virtual PanelHandle GetCurrentKeyFocus(PanelHandle panel) = 0;
	// Has the client delete itself (the panel is freed by its destructor).
	virtual void DeletePanel(PanelHandle panel) = 0;

	// Delivers the message at once; the caller keeps it.
	virtual void SendMessage(PanelHandle target, KeyValues* params, PanelHandle from) = 0;
	virtual void PaintTraverse(PanelHandle panel, bool repaint, bool allowForce = true) = 0;
	// The children's part of a panel's paint walk, each child as the children stand when it
	// comes (a paint may add, move or close one): a visible child the surface says needs
	// painting is traversed with (repaint, allowForce); any other visible child is invalidated
	// on the surface and traversed with (false, false). A hidden child paints nothing.
	virtual void PaintChildren(PanelHandle panel, bool repaint, bool allowForce) = 0;
	// The client's word on what the think walk must do for the panel (a ThinkNeeds), good
	// until it says otherwise; a panel is walked every frame until its client first says.
	virtual void SetThinkNeeds(PanelHandle panel, int needs) = 0;
	virtual void Repaint(PanelHandle panel) = 0;
	virtual PanelHandle IsWithinTraverse(PanelHandle panel, int x, int y, bool traversePopups) = 0;
	// The children's part of a panel's hit test: children count - 1 down to 0, each child by its
	// index as the children stand when it comes, those that are popups (or, with popups false,
	// those that are not) through IsWithinTraverse; the first hit, or kNoPanel.
	virtual PanelHandle IsWithinChildren(PanelHandle panel, int count, int x, int y, bool traversePopups,
										 bool popups) = 0;
	virtual bool RequestInfo(PanelHandle panel, KeyValues* outputData) = 0;
	virtual void RequestFocus(PanelHandle panel, int direction = 0) = 0;
	virtual bool RequestFocusPrev(PanelHandle panel, PanelHandle existingPanel) = 0;
	virtual bool RequestFocusNext(PanelHandle panel, PanelHandle existingPanel) = 0;

	// The toolkit object behind the handle when it belongs to moduleName, else null.
	virtual Panel* GetPanel(PanelHandle panel, const char* moduleName) = 0;
	virtual const char* GetModuleName(PanelHandle panel) = 0;

protected:
	~IPanel() = default;
};
} // namespace panex
