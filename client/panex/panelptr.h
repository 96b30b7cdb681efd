#pragma once
// A pointer to a panel that reads null once the panel is gone. It keeps the
// panel's handle and looks the panel up on each use, so a menu that its owner,
// the panel tree or its own closing deleted is never reached through it.
#include "platform/engine/panex/panex_types.h"

namespace panex
{
class Panel;

// The toolkit panel of a handle, null when the handle no longer resolves.
Panel* PanelOfHandle(HPanel handle);
// The handle of a panel; the invalid handle for none.
HPanel HandleOfPanel(Panel* panel);

template <class T> class PanelPtr
{
public:
	PanelPtr() = default;
	PanelPtr(T* panel) { *this = panel; }
	PanelPtr& operator=(T* panel)
	{
		m_hPanel = HandleOfPanel(panel);
		return *this;
	}
	T* Get() const { return static_cast<T*>(PanelOfHandle(m_hPanel)); }
	T* operator->() const { return Get(); }
	operator T*() const { return Get(); }

private:
	HPanel m_hPanel = kInvalidHPanel;
};
} // namespace panex
