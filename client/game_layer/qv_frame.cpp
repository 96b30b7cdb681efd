#include "client/game_layer/qv_frame.h"

#include "client/panex/toolkit.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"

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
