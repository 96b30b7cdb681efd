#pragma once
// How much of a small spot in the world the view being drawn can see: each
// source keeps a handle to a set of occlusion queries, one per view, whose
// proxy squares are drawn after the view's scene; their pixel counts become a
// fraction that fades towards its target. Without occlusion queries a line
// trace answers 0 or 1.
#include <cstdint>

#include "brodel1/math/vector.h"

struct PixelVisQueryParams
{
	Vector m_vecPosition;
	// Half-size of the proxy square: world units, or in screen space the half-size at unit
	// distance in front of the eye.
	float m_flProxySize = 0.0f;
	float m_flFadeTime = 0.0f;
	bool m_bSizeInScreenSpace = false;

	void Init(const Vector& origin, float proxySize, bool screenSpace = false, float fadeTime = 0.0625f)
	{
		m_vecPosition = origin;
		m_flProxySize = proxySize;
		m_flFadeTime = fadeTime;
		m_bSizeInScreenSpace = screenSpace;
	}
};

// 0 for no set yet; else the set's index plus one in the low 16 bits and its serial above.
typedef uint32_t PixelVisHandle;

float PixelVis_FractionVisible(const PixelVisQueryParams& params, PixelVisHandle* handle);
bool PixelVis_IsAvailable();
void PixelVis_EndView();
void PixelVis_EndScene();
// The distance to the eye (times the local player's zoom); with the trace flag -1 when something
// is in the way.
float PixelVis_TraceVisibility(const PixelVisQueryParams& params, bool trace);
// The brightness factor of a glowing sprite; scale grows with distance for modes other than 9.
float PixelVis_GlowBlend(const PixelVisQueryParams& params, PixelVisHandle* handle, int renderMode, int renderFx,
						 int alpha, float* scale);

// The fraction a handle's query of that view holds now; -1 without one.
float PixelVis_StoredFraction(PixelVisHandle handle, int viewId);
