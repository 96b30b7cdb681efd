#pragma once
// The viewport's panel registry as the rest of the client sees it: named
// full-screen panels (scores, team choice, spectator bars...) that the viewport
// creates, shows and hides so that at most one panel taking input is up.
#include "platform/engine/panex/panex_types.h"

class KeyValues;

// Implemented beside a toolkit panel class by every panel the viewport keeps.
class IViewPortPanel
{
public:
	virtual ~IViewPortPanel() = default;
	// The registry name ("scores", "info"...).
	virtual const char* GetName() = 0;
	virtual void SetData(KeyValues* data) = 0;
	virtual void Reset() = 0;
	virtual void Update() = 0;
	// True when the viewport should call Update this frame.
	virtual bool NeedsUpdate() = 0;
	// True for a panel that takes the mouse or the keyboard.
	virtual bool TakesInput() = 0;
	virtual void ShowPanel(bool state) = 0;
	virtual panex::PanelHandle GetPanelHandle() = 0;
	virtual bool IsVisible() = 0;
	virtual void SetParent(panex::PanelHandle parent) = 0;
};

class IViewPort
{
public:
	virtual void UpdateAllPanels() = 0;
	virtual void ShowPanel(IViewPortPanel* panel, bool state) = 0;
	// "all" for every panel, "active" for the input panel shown, else a registry name.
	virtual void ShowPanel(const char* name, bool state) = 0;
	virtual void ShowBackGround(bool show) = 0;
	virtual IViewPortPanel* FindPanelByName(const char* name) = 0;
	virtual IViewPortPanel* GetActivePanel() = 0;

protected:
	~IViewPort() = default;
};

// Set when the viewport is built, cleared when it goes; null before.
extern IViewPort* g_pViewportInterface;
