#include "client/game_layer/qv_frame.h"

#include "client/panex/toolkit.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

QVFrame::QVFrame(panex::Panel* parent, const char* name) : panex::Frame(parent, name, true)
{
	panex::RegisterPanelClass<QVFrame>();
	// Laid out by the game, never sized by hand: a window's 128 x 66 minimum would grow the small ones.
	SetMinimumSize(0, 0);
	// The windows clear the frame's two byte options, which the toolkit's frame has not: no title bar.
	SetTitleBarVisible(false);
}

void QVFrame::InitGameLayerPanel(int tickMilliseconds)
{
	SetKeyboardInputEnabled(false);
	SetMouseInputEnabled(true);
	SetProportional(true);
	if (panex::IScheme* schemes = panex::GetSchemeManager())
		SetScheme(schemes->LoadSchemeFromFile("resource/MirefoldScheme.res", "MirefoldScheme"));
	if (panex::IPanex* core = panex::GetCore(); core && tickMilliseconds > 0)
		core->AddTickSignal(GetPanelHandle(), tickMilliseconds);
}

panex::Panel* QVFrame::VisibleChildAt(int x, int y)
{
	for (int i = 0; i < GetChildCount(); ++i)
	{
		panex::Panel* child = GetChild(i);
		if (child && child->IsVisible() && child->IsWithin(x, y))
			return child;
	}
	return nullptr;
}

int QVFrame::Scaled(int value)
{
	panex::IScheme* schemes = panex::GetSchemeManager();
	return schemes ? schemes->ScaleProportional(value) : value;
}

void QVFrame::ScreenSize(int& wide, int& tall)
{
	wide = 640;
	tall = 480;
	if (panex::ISurface* surface = panex::GetSurface())
		surface->GetScreenSize(wide, tall);
}

void QVFrame::PaintTexture(int texture, Color color, float s0, float t0, float s1, float t1)
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface || texture < 0)
		return;
	int wide, tall;
	GetSize(wide, tall);
	surface->SetDrawColor(color);
	surface->SetTexture(texture);
	surface->DrawTexturedSubRect(0, 0, wide, tall, s0, t0, s1, t1);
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
