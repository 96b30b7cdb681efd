#pragma once
// The screen-space fog drawn over the whole view when smoke fills it. The view
// renderer and the overdraw test write its alpha; each frame starts at 0.
class IMaterial;

struct SmokeFogOverlayState
{
	float alpha = 0.0f;
	IMaterial* material = nullptr;
};
extern SmokeFogOverlayState g_SmokeFogOverlay;

// Loads "particle/screenspace_fog" and keeps a reference to it.
void InitSmokeFogOverlay();
// Drops the reference.
void TermSmokeFogOverlay();
// A grey quad over the whole screen at the alpha, clamped to 1; nothing at 0 or without the material.
void DrawSmokeFogOverlay();
