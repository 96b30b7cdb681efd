#include "client/game_layer/qv_frame.h"

#include "client/player/c_baseplayer.h"

QVFrame::QVFrame(panex::Panel* parent, const char* name) : panex::EditablePanel(parent, name)
{
	SetPaintBackgroundEnabled(false);
}

const char* CQVInventoryPANEX::GetItemDisplayName(int index)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	const QVItemRecord* item = player ? player->GetItem(index) : nullptr;
	return item ? item->DisplayName().c_str() : nullptr;
}
