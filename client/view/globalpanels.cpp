/*
 * Gives the client's panels their scheme, ticks, deletion and narrow-text drawing through the
 * toolkit's shared interfaces; where an interface is absent the call does nothing, or reports a
 * size of 0 by 0.
 */
#include "client/view/globalpanels.h"

#include <string>

#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
std::u16string Widen(const char* text)
{
	std::u16string wide;
	// Null counts as empty text. The unsigned cast keeps bytes above 127 from turning negative
	// where char is signed: 0xE9 becomes 0x00E9, not 0xFFE9.
	for (const char* c = text ? text : ""; *c; ++c)
		wide.push_back(static_cast<unsigned char>(*c));
	return wide;
}
} // namespace

void UseClientScheme(panex::Panel* panel, const char* tag)
{
	if (panex::IScheme* schemes = panex::GetSchemeManager())
		panel->SetScheme(schemes->LoadSchemeFromFile("resource/ClientScheme.res", tag));
}

void RequestTicks(panex::Panel* panel, int milliseconds)
{
	if (panex::IPanex* core = panex::GetCore())
		core->AddTickSignal(panel->GetPanelHandle(), milliseconds);
}

void DeleteGlobalPanel(panex::Panel* panel)
{
	// An empty CGlobalPanelHolder passes null here, so this is the normal path on its first
	// Create.
	if (!panel)
		return;
	panel->SetParent(static_cast<panex::Panel*>(nullptr));
	delete panel;
}

void DrawNarrowText(panex::HFont font, int x, int y, Color color, const char* text)
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	const std::u16string wide = Widen(text);
	surface->SetTextFont(font);
	surface->SetTextColor(color);
	surface->SetTextPos(x, y);
	surface->PrintText(wide.c_str(), static_cast<int>(wide.size()));
}

void NarrowTextSize(panex::HFont font, const char* text, int& wide, int& tall)
{
	wide = tall = 0;
	if (panex::ISurface* surface = panex::GetSurface())
		surface->GetTextSize(font, Widen(text).c_str(), wide, tall);
}
