#pragma once
// The screen-space fog drawn over the whole view when smoke fills it. The view
// renderer and the overdraw test write its alpha; each frame starts at 0.
class IMaterial;

struct SmokeFogOverlayState
{
	float m_flFogAmount = 0.0f;
	IMaterial* material = nullptr;
	float colour[3] = {0.3f, 0.3f, 0.3f};
};
extern SmokeFogOverlayState g_SmokeFogOverlay;

// Loads "particle/screenspace_fog" and keeps a reference to it.
void InitSmokeFogOverlay();
// Drops the reference.
void ShutdownSmokeFogOverlay();
// A grey quad over the whole screen at the alpha, clamped to 1; nothing at 0 or without the material.
void DrawSmokeFogOverlay();
