#pragma once
// Short coloured glows that fade to black in a tenth of a second: the impact
// glow of the gunship's shots and the command pointer, and the flash over an
// explosion. Each deletes itself once faded.
#include "client/effects/defaultclientrenderable.h"
#include "client/effects/glow_overlay.h"

// A glow that fades each sprite from its base colour to black over 0.1 s while
// its sizes grow by growth x the frame time.
class CFadingGlowOverlay : public CGlowOverlay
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

// A glow of one sprite of that colour just off the surface; the overlay list owns it.
CImpactOverlay* FX_GunshipImpact(const Vector& origin, const Vector& normal, float r, float g, float b);

// The base of the big machines' renderable effects: while active it stands in the leaf
// system's translucent group (a change each update), while inactive it stands nowhere.
class C_EnvelopeFX : public CDefaultClientRenderable
{
public:
	C_EnvelopeFX() = default;
	~C_EnvelopeFX() override;
	const Vector& GetRenderOrigin() override { return m_vecOrigin; }
	const QAngle& GetRenderAngles() override { return m_angles; }
	bool ShouldDraw() override { return true; }
	virtual void Update();
	virtual void EffectShutdown();
	bool IsInLeafSystem() const { return m_hRenderHandle != 0xFFFF; }

	bool m_active = false;
	float m_t = 0.0f;

protected:
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_angles{0.0f, 0.0f, 0.0f};

private:
	void RemoveRenderable();
};
