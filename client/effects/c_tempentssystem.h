#pragma once
// The client's temporary-entity system: game code shared with the server
// raises temporary entities through it while the client predicts the local
// player, and each operation performs the kind's effect at once, unless the
// filter holds nobody or the prediction is holding effects back.
#include "shared/effects/itempentssystem.h"

class C_TempEntsSystem : public ITempEntsSystem
{
public:
	// Whether an event for this filter is dropped: filtering switched off, the
	// events of a re-run command held back, or nobody to show it to.
	bool IsTempEntSuppressed(const IRecipientFilter& filter) const { return SuppressTempEnt(filter); }

	void ArmorRicochet(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir) override;
	void BeamEntPoint(IRecipientFilter& filter, float delay, int startEntity, const Vector* start, int endEntity,
					  const Vector* end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,
					  float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a,
					  int speed) override;
	void BeamEnts(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex,
				  int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
				  float amplitude, int r, int g, int b, int a, int speed) override;
	void BeamFollow(IRecipientFilter& filter, float delay, int entity, int modelIndex, int haloIndex, float life,
					float width, float endWidth, float fadeLength, float r, float g, float b, float a) override;
	void BeamPoints(IRecipientFilter& filter, float delay, const Vector* start, const Vector* end, int modelIndex,
					int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
					int fadeLength, float amplitude, int r, int g, int b, int a, int speed) override;
	void BeamLaser(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex,
				   int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
				   float amplitude, int r, int g, int b, int a, int speed) override;
	void BeamRing(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex,
				  int startFrame, int frameRate, float life, float width, float spread, float amplitude, int r, int g,
				  int b, int a, int speed, int flags = 0) override;
	void BeamRingPoint(IRecipientFilter& filter, float delay, const Vector& center, float startRadius,
					   float endRadius, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,
					   float width, float spread, float amplitude, int r, int g, int b, int a, int speed,
					   int flags = 0) override;
	void BeamSpline(IRecipientFilter& filter, float delay, int points, const Vector* pointList) override;
	void BloodStream(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction, int r, int g,
					 int b, int a, int amount) override;
	void BloodSprite(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction, int r, int g,
					 int b, int a, int size) override;
	void BreakModel(IRecipientFilter& filter, float delay, const Vector& origin, const QAngle& angles,
					const Vector& size, const Vector& velocity, int modelIndex, int randomization, int count,
					float time, int flags) override;
	void BSPDecal(IRecipientFilter& filter, float delay, const Vector* origin, int entityIndex,
				  int decalIndex) override;
	void ProjectDecal(IRecipientFilter& filter, float delay, const Vector* origin, const QAngle* angles,
					  float distance, int decalIndex) override;
	void Bubbles(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs, float height,
				 int modelIndex, int count, float speed) override;
	void BubbleTrail(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs, float waterZ,
					 int modelIndex, int count, float speed) override;
	void Decal(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* start, int entityIndex,
			   int hitbox, int decalIndex) override;
	void DynamicLight(IRecipientFilter& filter, float delay, const Vector* origin, int r, int g, int b, int exponent,
					  float radius, float time, float decay) override;
	void Explosion(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
				   int frameRate, int flags, int radius, int magnitude, const Vector* normal = nullptr,
				   unsigned char materialType = 'C') override;
	void ShatterSurface(IRecipientFilter& filter, float delay, const Vector* origin, const QAngle* angles,
						const Vector* force, const Vector* forcePos, float width, float height, float shardSize,
						int surfaceType, unsigned char frontR, unsigned char frontG, unsigned char frontB,
						unsigned char backR, unsigned char backG, unsigned char backB) override;
	void GlowSprite(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float life,
					float size, int brightness) override;
	void FootprintDecal(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
						int entityIndex, int decalIndex, unsigned char materialType) override;
	void Fizz(IRecipientFilter& filter, float delay, const C_BaseEntity* entity, int modelIndex, int density,
			  int current) override;
	void KillPlayerAttachments(IRecipientFilter& filter, float delay, int player) override;
	void LargeFunnel(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex,
					 int reversed) override;
	void MetalSparks(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir) override;
	void EnergySplash(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir,
					  bool explosive) override;
	void PlayerDecal(IRecipientFilter& filter, float delay, const Vector* origin, int player,
					 int entityIndex) override;
	void ShowLine(IRecipientFilter& filter, float delay, const Vector* start, const Vector* end) override;
	void Smoke(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
			   int frameRate) override;
	void Sparks(IRecipientFilter& filter, float delay, const Vector* origin, int magnitude, int trailLength,
				const Vector* direction) override;
	void Sprite(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float size,
				int brightness) override;
	void SpriteSpray(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
					 int modelIndex, int speed, float noise, int count) override;
	void WorldDecal(IRecipientFilter& filter, float delay, const Vector* origin, int decalIndex) override;
	void MuzzleFlash(IRecipientFilter& filter, float delay, const Vector& origin, const QAngle& angles, float scale,
					 int type) override;
	void Dust(IRecipientFilter& filter, float delay, const Vector& pos, const Vector& dir, float size,
			  float speed) override;
	void GaussExplosion(IRecipientFilter& filter, float delay, const Vector& origin, const Vector& direction,
						int type) override;
	// The origin is the record's; the named effect runs through the client's registry.
	void DispatchEffect(IRecipientFilter& filter, float delay, const Vector& origin, const char* name,
						const CEffectData& data) override;
	void PhysicsProp(IRecipientFilter& filter, float delay, int modelIndex, const Vector& origin, const QAngle& angles,
					 const Vector& velocity, int flags) override;
};

extern C_TempEntsSystem* g_pTempEntsSystem;
