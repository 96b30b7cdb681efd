#include "client/game_layer/qv_frame.h"

QVFrame::QVFrame(panex::Panel* parent, const char* name) : panex::EditablePanel(parent, name)
{
	SetPaintBackgroundEnabled(false);
}
