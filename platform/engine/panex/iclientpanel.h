#pragma once
// How the engine's GUI library calls a panel back: each engine panel may have
// one client object, usually a toolkit panel of some library.
#include "platform/engine/panex/panex_types.h"

namespace panex
{
class IClientPanel
{
public:
	virtual PanelHandle GetPanelHandle() = 0;
	virtual void Think() = 0;
	virtual void PerformApplySchemeSettings() = 0;
	virtual void PaintTraverse(bool repaint, bool allowForce) = 0;
	virtual void Repaint() = 0;
	// The panel under (x, y) in this subtree, or kNoPanel.
	virtual PanelHandle IsWithinTraverse(int x, int y, bool traversePopups) = 0;
	virtual void GetInset(int& left, int& top, int& right, int& bottom) = 0;
	virtual void GetClipRect(int& x0, int& y0, int& x1, int& y1) = 0;
	virtual void OnChildAdded(PanelHandle child) = 0;
	virtual void OnSizeChanged(int wide, int tall) = 0;
	// lost is true for the panel that loses the key focus, false for the one that gains it.
	virtual void InternalFocusChanged(bool lost) = 0;
	virtual bool RequestInfo(KeyValues* outputData) = 0;
	virtual void RequestFocus(int direction) = 0;
	virtual bool RequestFocusPrev(PanelHandle existingPanel) = 0;
	virtual bool RequestFocusNext(PanelHandle existingPanel) = 0;
	virtual void OnMessage(KeyValues* params, PanelHandle fromPanel) = 0;
	virtual PanelHandle GetCurrentKeyFocus() = 0;
	virtual int GetTabPosition() = 0;
	virtual const char* GetName() = 0;
	virtual const char* GetClassName() = 0;
	virtual HScheme GetScheme() = 0;
	virtual bool IsProportional() = 0;
	virtual bool IsAutoDeleteSet() = 0;
	virtual void DeletePanel() = 0;
	virtual void* QueryInterface(int id) = 0;
	virtual Panel* GetPanel() = 0;
	virtual const char* GetModuleName() = 0;

protected:
	~IClientPanel() = default;
};
} // namespace panex
