#include "client/game_layer/qv_frame.h"

#include "client/panex/toolkit.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

QVFrame::QVFrame(panex::Panel* parent, const char* name) : panex::Frame(parent, name, false)
{
	panex::RegisterPanelClass<QVFrame>();
	// Laid out by the game, never sized by hand: no window's minimum size.
	SetMinimumSize(0, 0);
	SetTitleBarVisible(false);
	SetPaintBackgroundEnabled(false);
}

void QVFrame::InitGameLayerPanel(int tickMilliseconds)
{
	SetKeyboardInputEnabled(false);
	SetMouseInputEnabled(true);
	SetProportional(true);
	if (panex::IScheme* schemes = panex::GetSchemeManager())
		SetScheme(schemes->LoadSchemeFromFile("resource/MirefoldScheme.res", "MirefoldScheme"));
	if (panex::IPanex* core = panex::GetCore())
		core->AddTickSignal(GetPanelHandle(), tickMilliseconds);
}

int QVBindTexture(const char* file)
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return -1;
	int id = surface->CreateTextureId();
	surface->BindTextureFile(id, file, 1, false);
	return id;
}

void QVTextToWide(const char* text, char16_t* buffer, int bufferBytes)
{
	buffer[0] = 0;
	if (panex::ILocalize* localize = panex::GetLocalize())
	{
		localize->ConvertNarrowToWide(text ? text : "", buffer, bufferBytes);
		return;
	}
	const size_t count = static_cast<size_t>(bufferBytes) / sizeof(char16_t);
	size_t i = 0;
	for (; text && text[i] && i + 1 < count; ++i)
		buffer[i] = static_cast<unsigned char>(text[i]);
	buffer[i] = 0;
}
