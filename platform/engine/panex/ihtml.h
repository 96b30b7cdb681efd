#pragma once
// The HTML window the engine's drawing surface makes for a panel: it loads and
// renders pages, and calls the panel back through IHTMLEvents when a
// navigation starts or ends, when the page changes and when the cursor enters
// or leaves a link.
#include "platform/engine/panex/keycode.h"
#include "platform/engine/panex/panex_types.h"

namespace panex
{
class IHTMLEvents
{
public:
	// False keeps the window where it is.
	virtual bool OnStartURL(const char* url, const char* target, bool first) = 0;
	virtual void OnFinishURL(const char* url) = 0;
	virtual void OnProgressURL(long current, long maximum) = 0;
	virtual void OnSetStatusText(const char* text) = 0;
	virtual void OnUpdate() = 0;
	virtual void OnLink() = 0;
	virtual void OffLink() = 0;

protected:
	~IHTMLEvents() = default;
};

class IHTMLWindow
{
public:
	enum MouseEvent
	{
		kMouseMoved = 0,
		kMousePressed = 1,
		kMouseReleased = 2,
	};

	virtual void OpenURL(const char* url) = 0;
	virtual bool StopLoading() = 0;
	virtual bool Refresh() = 0;
	virtual bool Show(bool shown) = 0;
	// Where the page shows, in the panel's pixels.
	virtual void SetBounds(int x, int y, int wide, int tall) = 0;
	// The rendered page's size; negative while unknown.
	virtual void GetPageSize(int& wide, int& tall) = 0;
	virtual void OnMouse(MouseCode code, MouseEvent event, int x, int y) = 0;
	virtual bool GoBack() = 0;
	virtual bool GoForward() = 0;
	virtual void OnKeyDown(KeyCode code) = 0;
	// The texture the page is rendered into; kInvalidTexture while there is none.
	virtual HTexture GetBitmap() = 0;

protected:
	~IHTMLWindow() = default;
};
} // namespace panex
