#pragma once
// Short coloured glows that fade to black in a tenth of a second: the impact
// glow of the gunship's shots and the command pointer, and the flash over an
// explosion. Each deletes itself once faded.
#include "client/effects/defaultclientrenderable.h"
#include "client/view/warpoverlay.h"

// A glow that fades each sprite from its base colour to black over 0.1 s while
// its sizes grow by growth x the frame time; it warps the screen behind it.
class CFadingGlowOverlay : public CWarpOverlay
{
public:
	explicit CFadingGlowOverlay(float growth) : m_flGrowth(growth) {}
	// Advances the fade by the frame time: false once it is over.
	bool ShouldDraw() override;
	// Each sprite's colour at full strength.
	Vector m_vBaseColors[4];
	float m_flLifetime = 0.0f;

private:
	float m_flGrowth;
};

class CImpactOverlay : public CFadingGlowOverlay
{
public:
	CImpactOverlay() : CFadingGlowOverlay(1.0f) {}
};

class CExplosionOverlay : public CFadingGlowOverlay
{
public:
	CExplosionOverlay() : CFadingGlowOverlay(16.0f) {}
};

// Activates a glow made for its own sake, which the overlay list then owns and frees once it
// has faded; one the full list cannot take would be drawn and freed by nothing, and is deleted
// at once (null).
template <class Overlay>
Overlay* ActivateOwnedGlow(Overlay* overlay)
{
	overlay->Activate();
	if (overlay->IsListed())
		return overlay;
	delete overlay;
	return nullptr;
}

// A warm flash of one sprite of those sizes at the point; the overlay list owns it (null when
// the list is full).
CExplosionOverlay* FX_ExplosionOverlay(const Vector& origin, float horzSize, float vertSize);
// The flash where a missile is shot down, and its sound there.
CExplosionOverlay* FX_RPGShotDown(const Vector& origin);

// A glow of one sprite of that colour just off the surface; the overlay list owns it (null when
// the list is full).
CImpactOverlay* FX_GunshipImpact(const Vector& origin, const Vector& normal, float r, float g, float b);

// The base of the big machines' renderable effects: an effect with its own clock that follows an
// entity's attachment. While active it stands in the leaf system's translucent group (a change each
// update), while inactive it stands nowhere.
class C_EnvelopeFX : public CDefaultClientRenderable
{
public:
	C_EnvelopeFX() = default;
	~C_EnvelopeFX() override;
	const Vector& GetRenderOrigin() override { return m_vecRenderOrigin; }
	const QAngle& GetRenderAngles() override;
	bool ShouldDraw() override { return true; }
	bool ShouldReceiveProjectedTextures(int) override { return false; }

	virtual void Update();
	virtual void SetRenderOrigin(const Vector& origin) { m_vecRenderOrigin = origin; }
	virtual void SetTime(float time) { m_flTime = time; }
	virtual void LimitTime(float limit) { m_flTimeLimit = limit; }
	virtual void SetActive(bool active) { m_bActive = active; }
	virtual void EffectInit(int entityIndex, int attachment);
	virtual void EffectShutdown();
	bool IsInLeafSystem() const { return m_hRenderHandle != 0xFFFF; }

	int m_nEntityIndex = 0;
	int m_nAttachment = 0;
	bool m_bActive = false;
	float m_flTime = 0.0f;
	// Above 0 the clock is held at or below it.
	float m_flTimeLimit = 0.0f;
	Vector m_vecRenderOrigin{0.0f, 0.0f, 0.0f};

protected:
	// Places the render origin at the followed entity's attachment, when the entity is there.
	void FollowAttachment();

private:
	void RemoveRenderable();
};
