#pragma once
// A glow overlay whose sprites warp the screen behind them: each is drawn as a
// quad of the warping material "sun/overlay" instead of a glow sprite. The
// explosion and impact overlays build on it.
#include "client/effects/glow_overlay.h"

class CWarpOverlay : public CGlowOverlay
{
public:
	void Draw() override;
};
