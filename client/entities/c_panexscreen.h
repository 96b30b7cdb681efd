#pragma once
// In-world panels: screens placed in the world that the player works with the
// attack buttons by looking at them. None is placed, so no ray finds one and
// there is nothing to forward input to.
// Stand-in: waits for CPanexScreen, CPanexScreenPanel.
struct Vector;

class C_PanexScreen
{
public:
	// The handle of the panel a ray from the eye along a direction hits within reach, among
	// the panels inside the search radius (of the team, when team-bound); -1 for none.
	static int FindScreenHit(const Vector& eye, const Vector& direction, float reach, float searchRadius, int team)
	{
		return -1;
	}
	// The panel stops taking input: it loses focus and its buttons are let go.
	static void LoseFocus(int handle) {}
	static void SetButtonState(int handle, int buttons) {}
	// The panel found thinks every frame while it is current.
	static void ThinkEveryFrame(int handle) {}
	// Frees the cached layout definitions (at shutdown and when the scheme reloads).
	static void FlushCachedLayouts() {}
};
