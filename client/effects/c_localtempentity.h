#pragma once
// A client-only sprite or model that moves, falls, bounces, spins, animates,
// fades and dies by itself: what the temporary-entity manager hands out for
// shells, gibs, bubbles, glows and the like. No server entity stands behind it.
#include <cstdint>

#include "client/animation/c_baseanimating.h"
#include "client/effects/c_sprite.h"

enum : uint32_t
{
	TEMPENT_NONE = 0,
	TEMPENT_SINEWAVE = 0x1,
	TEMPENT_GRAVITY = 0x2,
	TEMPENT_ROTATE = 0x4,
	TEMPENT_SLOWGRAVITY = 0x8,
	TEMPENT_SMOKETRAIL = 0x10,
	TEMPENT_COLLIDEWORLD = 0x20,
	TEMPENT_FLICKER = 0x40,
	TEMPENT_FADEOUT = 0x80,
	TEMPENT_SPRANIMATE = 0x100,
	TEMPENT_SPIRAL = 0x400,
	TEMPENT_SPRCYCLE = 0x800,
	TEMPENT_COLLIDEALL = 0x1000,
	TEMPENT_PERSIST = 0x2000,
	TEMPENT_COLLIDEKILL = 0x4000,
	TEMPENT_PLYRATTACHMENT = 0x8000,
	TEMPENT_SPRANIMATELOOP = 0x10000,
	TEMPENT_SCALE = 0x20000,
	TEMPENT_WINDDRIFT = 0x200000,
	TEMPENT_NEVERDIE = 0x400000,
	TEMPENT_FADEBYANGLE = 0x800000,
	TEMPENT_RESETGROUP = 0x1000000,
	TEMPENT_IGNOREOWNER = 0x2000000,
};

class C_LocalTempEntity : public C_BaseAnimating, public C_SpriteRenderer
{
public:
	C_LocalTempEntity() = default;

	// Back to a fresh object showing the model, dying 0.75 s after time.
	virtual void Prepare(const model_t* model, float time);
	virtual bool IsActive();
	// One frame of movement, animation and collision; false when it must end now.
	virtual bool Frame(float frameTime, int frameCounter);

	int DrawModel(int flags) override;
	int DrawStudioModel(int flags);
	// Group 5 leaves the choice to the entity, as any other entity makes it.
	int ChooseRenderGroup() override;

	// These objects are nobody's entity: they have no index of their own.
	void DetachFromEntityList() { m_nEntityIndex = -1; }
	void SetBody(int body) { m_nBody = body; }
	int Body() const { return m_nBody; }

	// The one the collide-all trace passes through under TEMPENT_IGNOREOWNER.
	void SetOwnerToIgnore(C_BaseEntity* owner) { m_hIgnoredOwner = owner ? owner->GetRefEHandle() : CHandleBase(); }

	uint32_t m_nTempFlags = 0;
	float m_flDieTime = 0.0f;
	float m_flFrameMax = 0.0f;
	float m_vecSineBase[2] = {0.0f, 0.0f};
	float m_flFadeSpeed = 0.5f;
	float m_flBounceFactor = 1.0f;
	int m_nHitSound = 0;
	bool m_bHighPriority = false;
	int16_t m_nAttachedPlayer = -1;
	Vector m_vecAttachOffset;
	Vector m_vecAngularVelocity;
	int m_nRenderAmount = 0;
	Vector m_vecFadeNormal;
	float m_flSpriteScale = 0.0f;
	int m_nFlickerFrame = 0;
	float m_flFrameRate = 0.0f;
	float m_flFrame = 0.0f;
	int m_nRenderGroup = 5;
	Vector m_vecVelocity;
	Vector m_vecPrevOrigin;

private:
	// True when the move from the previous origin hit something (and the object has answered it).
	bool Collide(float frameTime, float gravity);
	CHandleBase m_hIgnoredOwner;
};
