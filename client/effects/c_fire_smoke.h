#pragma once
// Fire on the client: a fire is four animated flame sprites around a point,
// scaled together and blended towards the scale the server last sent, with an
// optional column of lit smoke that a low ceiling cuts short. A burning entity
// either trails flame particles as it moves or carries up to ten small fires
// fixed to its hitboxes.
#include "client/effects/c_sprite.h"
#include "client/effects/particles_simple.h"
#include "platform/engine/dt_recv.h"

class CLitSmokeEmitter;
class C_BaseAnimating;

enum
{
	FIRE_FLAG_BURNING = 0x1,
	FIRE_FLAG_SMOKE = 0x2,
	FIRE_FLAG_CEILING = 0x4,
};

constexpr int NUM_CHILD_FLAMES = 4;

// What fires and plasma share. The frames of a sprite model a network index names; 1 when it
// names none.
int FlameModelFrameCount(int modelIndex);
// The blend's start and end times for a scale time the server sent: -1 ends it at once.
void StartFlameScaleBlend(float seconds, float now, float& startTime, float& endTime);
// The scale a blend has reached at now: the end scale once it is over.
float BlendedFlameScale(float startScale, float endScale, float startTime, float endTime, float now);
// The sprite's frame moved on by its frame rate, wrapped to its fraction at the model's end.
void AnimateFlameSprite(C_Sprite& sprite, float frameTime);
// The receive proxies of "m_flScale" and "m_flScaleTime" of a class with ReceiveScale and ReceiveScaleTime.
template <class T> void RecvProxy_FlameScale(const RecvProxyInput* data, void* object, void*)
{
	static_cast<T*>(object)->ReceiveScale(data->m_Value.m_Float);
}
template <class T> void RecvProxy_FlameScaleTime(const RecvProxyInput* data, void* object, void*)
{
	static_cast<T*>(object)->ReceiveScaleTime(data->m_Value.m_Float);
}
constexpr int NUM_HITBOX_FIRES = 10;
constexpr int NUM_FLAMELETS = 5;

// A flame of a fire: a sprite that sits in one horizontal direction from the fire's centre.
class C_FireSprite : public C_Sprite
{
public:
	Vector m_vecFlameDir;
};

class C_FireSmoke : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_FireSmoke();
	~C_FireSmoke() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	bool ShouldDraw() override;
	// Once a frame, with every client entity.
	bool Simulate() override;

	void StartFire();
	// A fire the client makes itself: started, then one of the client's own entities.
	bool StartLocalFire();
	void FrameUpdate();
	void UpdateFire();
	void BlendScale();
	void AnimateFlames();
	void PlaceFlames();
	void ShowFlames();
	void EmitSmoke();
	void TraceCeiling();

	// What the receive proxies of "m_flScale" and "m_flScaleTime" do with a value.
	void ReceiveScale(float scale);
	void ReceiveScaleTime(float seconds);

	// Networked.
	float m_flStartScale = 0.0f;
	float m_flScale = 0.0f;
	float m_flScaleTime = 0.0f;
	int m_nFlags = 0;
	int m_nFlameModelIndex = 0;

	// Client-only.
	float m_flCurrentScale = 0.0f;
	float m_flBlendStartScale = 0.0f;
	float m_flBlendEndScale = 0.0f;
	float m_flBlendStartTime = 0.0f;
	float m_flBlendEndTime = 0.0f;
	float m_flFlameSpread = 64.0f;
	Vector m_vecCeilingNormal;
	float m_flCeilingDist = 0.0f;
	float m_flSmokeLifeFactor = 1.0f;
	bool m_bCeilingTraced = false;
	bool m_bDying = false;
	CSmartPtr<CLitSmokeEmitter> m_pSmokeEmitter;
	C_FireSprite m_FlameSprites[NUM_CHILD_FLAMES];
	float m_FlameSizeFactors[NUM_CHILD_FLAMES] = {};
	float m_flSmokeSpawnInterval = 0.5f;
	float m_flTimeUntilNextParticle = 0.0f;
};

class C_EntityFlame : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_EntityFlame();
	~C_EntityFlame() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	bool Simulate() override;
	void ClientThink() override;
	void UpdateOnRemove() override;
	int ChooseRenderGroup() override { return 1; }

	void FrameUpdate();
	// False when the attached entity has no model, studio data or hitboxes to burn on.
	bool CreateHitboxFires();
	void MoveHitboxFires();
	void DestroyHitboxFires();
	// The fires fade out from now: the fade-out think runs at once.
	void StopBurning();

	C_BaseEntity* AttachedEntity() const;
	// Null when there is none, or when the list let it go first (as at a level's end).
	C_FireSmoke* HitboxFire(int i) const;
	int HitboxIndex(int i) const { return m_HitboxIndices[i]; }

	// Networked.
	float m_flSize = 4.0f;
	CHandleBase m_hEntAttached;
	bool m_bUseHitboxes = false;

	// Client-only.
	// Handles: each fire is a client entity the list may release before the flame.
	CHandleBase m_HitboxFires[NUM_HITBOX_FIRES];
	int m_HitboxIndices[NUM_HITBOX_FIRES] = {};
	Vector m_vecHitboxOffsets[NUM_HITBOX_FIRES];
	bool m_bHitboxFires = false;
	const model_t* m_hAttachedModel = nullptr;
	CSmartPtr<CSimpleEmitter> m_pFlameEmitter;
	PMaterialHandle m_hFlameMaterials[NUM_FLAMELETS] = {};
	Vector m_vecPrevOrigin;
	float m_flFlameInterval = 1.0f / 60.0f;
	float m_flFlameAccumulated = 0.0f;

private:
	// The world place of a point in hitbox i's bone space.
	bool HitboxPointToWorld(C_BaseAnimating* animating, int i, const Vector& local, Vector& world);
};

// The order the hitbox fires take the hitboxes in: -1 puts a first (a exceeds b by more than
// 50), 1 puts b first (a falls short of b + 50), 0 at exactly b + 50, where a coin decides.
int CompareHitboxVolumes(float volumeA, float volumeB);
