#pragma once
// Up to four screen-facing sprite quads where a bright light is seen: a point
// in the world (a lamp's flare) or a direction in the sky (the sun). Their
// brightness follows how much of the light the view can see and fades in and
// out instead of popping. A global list draws them after the view's scene.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "client/effects/pixelvisibility.h"

class IMaterial;

class CGlowSprite
{
public:
	Vector m_vColor;
	float m_flHorzSize = 1.0f; // world units at 100 units from the eye
	float m_flVertSize = 1.0f;
	IMaterial* m_pMaterial = nullptr;
};

class CGlowOverlay
{
public:
	CGlowOverlay() = default;
	virtual ~CGlowOverlay();
	CGlowOverlay(const CGlowOverlay&) = delete;
	CGlowOverlay& operator=(const CGlowOverlay&) = delete;

	// False makes the list delete the overlay: only overlays allocated on their own answer it.
	virtual bool ShouldDraw() { return true; }
	virtual void CalcSpriteColorAndSize(float dot, CGlowSprite* sprite, float* width, float* height, Vector* color);
	virtual void CalcBasis(const Vector& direction, float width, float height, Vector& centre, Vector& up,
						   Vector& right);
	virtual void Draw();
	// The dot with the view's forward at or below which an overlay is out of sight.
	static float VisibilityThreshold();

	void Activate();
	void Deactivate() { m_bActivated = false; }
	bool IsActivated() const { return m_bActivated; }
	bool IsListed() const { return m_ListIndex != 0xFFFF; }

	static void DrawOverlays();
	// The sky box view's: only the point glows that stand in the sky box's area (suns are
	// directions, drawn with the scene).
	static void DrawSkyboxOverlays(int skyArea);
	static void UpdateSkyOverlays(float farDistance);
	// Deletes every overlay still listed (the level's end).
	static void DeleteAllListed();
	static int ListedCount();

	Vector m_vPos;
	bool m_bDirectional = false;
	Vector m_vDirection;
	bool m_bInSky = false;
	float m_flSkyObstructionScale = 1.0f;
	CGlowSprite m_Sprites[4];
	int m_nSprites = 0;
	float m_flProxyRadius = 2.0f;
	float m_flGlowObstructionScale = 0.0f;

protected:
	void UpdateGlowObstruction(const Vector& direction);
	void UpdateSkyGlowObstruction(float farDistance);

	bool m_bActivated = false;
	uint16_t m_ListIndex = 0xFFFF;
	PixelVisHandle m_queryHandle = 0;
};
