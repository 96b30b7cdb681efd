#pragma once
// One extra sequence played over an animated model's main one. The interpolated
// history copies the whole record, so it stays a plain 32-byte value.
#include <cstdint>

struct C_AnimationLayer
{
	int m_nSequence = 0;
	float m_flPrevCycle = 0.0f;
	float m_flWeight = 0.0f;
	int m_nOrder = 0; // blend position 0-14; 15 is not in use
	float m_flPlaybackRate = 0.0f;
	float m_flCycle = 0.0f;
	float m_flLayerAnimtime = 0.0f;
	float m_flLayerFadeOuttime = 0.0f;
};
static_assert(sizeof(C_AnimationLayer) == 32, "the history copies the layer as one 32-byte unit");

constexpr int kMaxOverlays = 15;
constexpr int kLayerOrderUnused = 15;
