#pragma once
// The game layer's frame base of every game-layer panel. The UI controller
// shows a panel only when the panel wants to show (IsFrameActive) and its bit
// is in the current input state's panel mask. Game-layer windows draw their
// own look: the frame's title bar and its buttons stay hidden.
#include "client/panex/frame.h"

class QVFrame : public panex::Frame
{
	PANEX_DECLARE_CLASS(QVFrame, panex::Frame);

public:
	QVFrame(panex::Panel* parent, const char* name);
	// Whether the panel has something to show now.
	virtual bool IsFrameActive() = 0;

protected:
	// What every game-layer panel starts with: the mouse but not the keyboard,
	// sizes in 640 x 480 units, the game layer's scheme, and a tick this often (none for 0).
	void InitGameLayerPanel(int tickMilliseconds);
	// n scaled by the scheme's proportional scaling (n itself without a scheme manager).
	static int Scaled(int value);
	// The screen's size, 640 x 480 without a surface.
	static void ScreenSize(int& wide, int& tall);
	// The part (s0, t0)-(s1, t1) of a texture over the whole panel in the colour; nothing for no texture.
	void PaintTexture(int texture, Color color, float s0, float t0, float s1, float t1);
	// The first child, in child order, that is visible and holds the point; null when none.
	panex::Panel* VisibleChildAt(int x, int y);
};

// A new texture id bound to the image file; -1 without a surface.
int QVBindTexture(const char* file);
// The text as wide characters, cut to fit and always terminated; map text is
// shown as it stands, never as a format.
void QVTextToWide(const char* text, char16_t* buffer, int bufferBytes);
