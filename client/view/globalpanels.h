#pragma once
// The client's permanent panels, one service object each behind its pointer,
// made under a root panel at start-up and destroyed at shutdown; and what those
// panels share.
#include "brodel1/keyvalues/color.h"
#include "platform/engine/panex/panex_types.h"

namespace panex
{
class Panel;
}

class ITextMessage;
class CCenterPrint;
class ILoadingDisc;
class IMessageChars;
class IFPSPanel;
class INetGraphPanel;
class CDebugOverlayPanel;

extern ITextMessage* textmessage;
extern CCenterPrint* internalCenterPrint;
extern ILoadingDisc* loadingdisc;
extern IMessageChars* messagechars;
extern IFPSPanel* fps;
extern INetGraphPanel* netgraphpanel;
extern CDebugOverlayPanel* debugoverlaypanel;

// The panel takes the HUD's scheme ("resource/ClientScheme.res") under the tag.
void UseClientScheme(panex::Panel* panel, const char* tag = "ClientScheme");
// The toolkit calls the panel's OnTick this often.
void RequestTicks(panex::Panel* panel, int milliseconds);
// Detaches the panel from its parent and deletes it; nothing for none.
void DeleteGlobalPanel(panex::Panel* panel);
// Narrow text drawn as it stands (never as a format) at the position, in the font and colour.
void DrawNarrowText(panex::HFont font, int x, int y, Color color, const char* text);
// The narrow text's width and the font's height in pixels.
void NarrowTextSize(panex::HFont font, const char* text, int& wide, int& tall);

// Makes a global panel once under a parent and deletes it again.
template <class T> class CGlobalPanelHolder
{
public:
	void Create(panex::PanelHandle parent)
	{
		Destroy();
		m_pPanel = new T(parent);
	}
	void Destroy()
	{
		DeleteGlobalPanel(m_pPanel);
		m_pPanel = nullptr;
	}
	T* Get() const { return m_pPanel; }

private:
	T* m_pPanel = nullptr;
};
