#pragma once
// A glow overlay whose sprites warp the screen behind them: each is drawn as a
// quad of the warping material "sun/overlay" instead of a glow sprite. The
// explosion and impact overlays build on it.
#include "client/effects/glow_overlay.h"

class CWarpOverlay : public CGlowOverlay
{
public:
	void Draw() override;
	// The dot with the view's forward at or below which an overlay is out of sight.
	static float VisibilityThreshold();
};
