#pragma once
// A burning plasma ball on the client: six animated flame sprites that grow and
// rise as the plasma scales up, a flickering glow above them and, while the
// plasma is large, a scorch decal laid under it twenty times a second.
#include "client/effects/c_sprite.h"

constexpr int NUM_PLASMA_FLAMES = 6;

// A flame of the plasma: a sprite that sits in one horizontal direction from the centre.
class C_PlasmaSprite : public C_Sprite
{
public:
	Vector m_vecFlameDir;
};

class C_Plasma : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_Plasma();
	~C_Plasma() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	bool ShouldDraw() override { return true; }
	bool Simulate() override;

	void StartPlasma();
	void UpdatePlasma();
	void BlendScale();
	void AnimateFlames();
	void PlaceFlames();
	void ShowFlames();
	// The glow's flicker at the current time.
	static float Flicker();

	// What the receive proxies of "m_flScale" and "m_flScaleTime" do with a value.
	void ReceiveScale(float scale);
	void ReceiveScaleTime(float seconds);

	// Networked.
	float m_flStartScale = 0.0f;
	float m_flScale = 0.0f;
	float m_flScaleTime = 0.0f;
	int m_nFlags = 0;
	int m_nPlasmaModelIndex = 0;
	int m_nPlasmaModelIndex2 = 0;
	int m_nGlowModelIndex = 0;

	// Client-only.
	float m_flCurrentScale = 0.0f;
	float m_flBlendStartScale = 0.0f;
	float m_flBlendEndScale = 0.0f;
	float m_flBlendStartTime = 0.0f;
	float m_flBlendEndTime = 0.0f;
	C_PlasmaSprite m_FlameSprites[NUM_PLASMA_FLAMES];
	float m_FlameSizeFactors[NUM_PLASMA_FLAMES] = {};
	C_Sprite m_GlowSprite;
	float m_flGlowPrevScale = 0.0f;
	float m_flSpawnInterval = 0.1f;
	float m_flSpawnAccumulated = 0.0f;
	float m_flDecalInterval = 0.05f;
	float m_flDecalAccumulated = 0.0f;
	// Scorch decals laid, for whoever watches.
	int m_nDecalsLaid = 0;
};
