#pragma once
// The game layer's frame base of every game-layer panel. The UI controller
// shows a panel only when the panel wants to show (IsFrameActive) and its bit
// is in the current input state's panel mask.
//
// QVFrame stands on EditablePanel, without the title bar and sizing of a
// movable frame window.
// Stand-in: waits for panex::Frame.
#include "client/panex/editablepanel.h"

class QVFrame : public panex::EditablePanel
{
public:
	QVFrame(panex::Panel* parent, const char* name);
	// Whether the panel has something to show now.
	virtual bool IsFrameActive() = 0;

protected:
	// What every game-layer panel starts with: the mouse but not the keyboard,
	// sizes in 640 x 480 units, the game layer's scheme, and a tick this often.
	void InitGameLayerPanel(int tickMilliseconds);
};

// A game-layer panel whose screen is not built: an empty frame that never
// wants to show.
class CQVStandInPanel : public QVFrame
{
public:
	CQVStandInPanel(panex::Panel* parent, const char* name) : QVFrame(parent, name) {}
	bool IsFrameActive() override { return false; }
};
