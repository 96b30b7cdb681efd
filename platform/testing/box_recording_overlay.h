/*
 * Lets a test run drawing code against IDebugOverlay and afterwards read the boxes in the order
 * they were drawn, whole from boxes or as colour texts from Colours. Both clearing calls are empty
 * too, so the list grows until the test empties it or the object goes.
 */
#pragma once
// A debug overlay for tests: keeps every box drawn through it and lets the rest
// of the drawing go.
#include <string>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/engine/debug_overlay.h"

class CBoxRecordingOverlay final : public IDebugOverlay
{
public:
	struct Box
	{
		Vector origin, mins, maxs;
		int r, g, b;
		float duration;
		// "r/g/b", for comparing colours in a list.
		std::string Colour() const { return std::to_string(r) + "/" + std::to_string(g) + "/" + std::to_string(b); }
	};

	// Copies three floats from each named pointer, so the caller's arrays need not outlive the
	// call. The unnamed fourth pointer and the int after b are dropped, so tests cannot check
	// them.
	void OverlayBox(const float* origin, const float* mins, const float* maxs, const float*, int r, int g, int b, int,
					float duration) override
	{
		boxes.push_back({Vector(origin[0], origin[1], origin[2]), Vector(mins[0], mins[1], mins[2]),
						 Vector(maxs[0], maxs[1], maxs[2]), r, g, b, duration});
	}
	// One entry per box with repeats kept, such as "255/0/0" for r 255, g 0, b 0.
	std::vector<std::string> Colours() const
	{
		std::vector<std::string> colours;
		for (const Box& box : boxes)
			colours.push_back(box.Colour());
		return colours;
	}

	void OverlayLine(const float*, const float*, int, int, int, bool, float) override {}
	void AddTriangleOverlay(const float*, const float*, const float*, int, int, int, int, bool, float) override {}
	void AddTextOverlay(const float*, float, const char*) override {}
	void AddEntityTextOverlay(int, int, float, int, int, int, int, const char*) override {}
	void AddScreenTextOverlay(float, float, float, int, int, int, int, const char*) override {}
	void AddSweptBoxOverlay(const float*, const float*, const float*, const float*, const float*, int, int, int, int,
							float) override
	{
	}
	void AddGridOverlay(const float*) override {}
	void ClearAllOverlays() override {}
	// It keeps no texts.
	DebugTextLine* GetFirst() override { return nullptr; }
	DebugTextLine* GetNext(DebugTextLine*) override { return nullptr; }
	void ClearDeadOverlays() override {}
	// Both forms leave the output array unwritten, so a caller must not read a position from it.
	int ScreenPosition(const float*, float*) override { return 1; }
	int ScreenPosition(float, float, float*) override { return 1; }

	std::vector<Box> boxes;
};
