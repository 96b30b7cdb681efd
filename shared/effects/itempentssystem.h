#pragma once
// The one way game code raises temporary entities, whichever library it runs
// in: one operation per kind. The server sends each to the players in the
// filter; the client performs it at once while it predicts the local player,
// unless that command's effects were shown already. Each operation takes a
// recipient filter and a delay first, then the event's own fields.
#include "brodel1/math/vector.h"
#include "shared/effects/predictionsystem.h"

class CEffectData;
class IRecipientFilter;

class ITempEntsSystem : public IPredictionSystem
{
public:
	~ITempEntsSystem() override = default;

	virtual void ArmorRicochet(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir) = 0;
	virtual void BeamEntPoint(IRecipientFilter& filter, float delay, int startEntity, const Vector* start,
							  int endEntity, const Vector* end, int modelIndex, int haloIndex, int startFrame,
							  int frameRate, float life, float width, float endWidth, int fadeLength, float amplitude,
							  int r, int g, int b, int a, int speed) = 0;
	virtual void BeamEnts(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex,
						  int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
						  int fadeLength, float amplitude, int r, int g, int b, int a, int speed) = 0;
	virtual void BeamFollow(IRecipientFilter& filter, float delay, int entity, int modelIndex, int haloIndex,
							float life, float width, float endWidth, float fadeLength, float r, float g, float b,
							float a) = 0;
	virtual void BeamPoints(IRecipientFilter& filter, float delay, const Vector* start, const Vector* end,
							int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
							float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed) = 0;
	virtual void BeamLaser(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex,
						   int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
						   int fadeLength, float amplitude, int r, int g, int b, int a, int speed) = 0;
	virtual void BeamRing(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex,
						  int haloIndex, int startFrame, int frameRate, float life, float width, float spread,
						  float amplitude, int r, int g, int b, int a, int speed, int flags = 0) = 0;
	virtual void BeamRingPoint(IRecipientFilter& filter, float delay, const Vector& center, float startRadius,
							   float endRadius, int modelIndex, int haloIndex, int startFrame, int frameRate,
							   float life, float width, float spread, float amplitude, int r, int g, int b, int a,
							   int speed, int flags = 0) = 0;
	// At most 16 points travel: a larger count sends the first 16, a negative one none.
	virtual void BeamSpline(IRecipientFilter& filter, float delay, int points, const Vector* pointList) = 0;
	virtual void BloodStream(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
							 int r, int g, int b, int a, int amount) = 0;
	virtual void BloodSprite(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
							 int r, int g, int b, int a, int size) = 0;
	virtual void BreakModel(IRecipientFilter& filter, float delay, const Vector& origin, const QAngle& angles,
							const Vector& size, const Vector& velocity, int modelIndex, int randomization, int count,
							float time, int flags) = 0;
	virtual void BSPDecal(IRecipientFilter& filter, float delay, const Vector* origin, int entityIndex,
						  int decalIndex) = 0;
	virtual void ProjectDecal(IRecipientFilter& filter, float delay, const Vector* origin, const QAngle* angles,
							  float distance, int decalIndex) = 0;
	virtual void Bubbles(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs, float height,
						 int modelIndex, int count, float speed) = 0;
	// A count above 254 travels as 255.
	virtual void BubbleTrail(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs,
							 float waterZ, int modelIndex, int count, float speed) = 0;
	virtual void Decal(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* start,
					   int entityIndex, int hitbox, int decalIndex) = 0;
	virtual void DynamicLight(IRecipientFilter& filter, float delay, const Vector* origin, int r, int g, int b,
							  int exponent, float radius, float time, float decay) = 0;
	// Without a normal the client faces the explosion up.
	virtual void Explosion(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
						   int frameRate, int flags, int radius, int magnitude, const Vector* normal = nullptr,
						   unsigned char materialType = 'C') = 0;
	virtual void ShatterSurface(IRecipientFilter& filter, float delay, const Vector* origin, const QAngle* angles,
								const Vector* force, const Vector* forcePos, float width, float height,
								float shardSize, int surfaceType, unsigned char frontR, unsigned char frontG,
								unsigned char frontB, unsigned char backR, unsigned char backG,
								unsigned char backB) = 0;
	virtual void GlowSprite(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float life,
							float size, int brightness) = 0;
	virtual void FootprintDecal(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
								int entityIndex, int decalIndex, unsigned char materialType) = 0;
	virtual void Fizz(IRecipientFilter& filter, float delay, const CPredictionHost* entity, int modelIndex, int density,
					  int current) = 0;
	virtual void KillPlayerAttachments(IRecipientFilter& filter, float delay, int player) = 0;
	virtual void LargeFunnel(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex,
							 int reversed) = 0;
	virtual void MetalSparks(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir) = 0;
	virtual void EnergySplash(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir,
							  bool explosive) = 0;
	virtual void PlayerDecal(IRecipientFilter& filter, float delay, const Vector* origin, int player,
							 int entityIndex) = 0;
	virtual void ShowLine(IRecipientFilter& filter, float delay, const Vector* start, const Vector* end) = 0;
	virtual void Smoke(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
					   int frameRate) = 0;
	// A null direction travels as (0, 0, 0).
	virtual void Sparks(IRecipientFilter& filter, float delay, const Vector* origin, int magnitude, int trailLength,
						const Vector* direction) = 0;
	virtual void Sprite(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float size,
						int brightness) = 0;
	virtual void SpriteSpray(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
							 int modelIndex, int speed, float noise, int count) = 0;
	virtual void WorldDecal(IRecipientFilter& filter, float delay, const Vector* origin, int decalIndex) = 0;
	virtual void MuzzleFlash(IRecipientFilter& filter, float delay, const Vector& origin, const QAngle& angles,
							 float scale, int type) = 0;
	virtual void Dust(IRecipientFilter& filter, float delay, const Vector& pos, const Vector& dir, float size,
					  float speed) = 0;
	virtual void GaussExplosion(IRecipientFilter& filter, float delay, const Vector& origin, const Vector& direction,
								int type) = 0;
	// Never delayed, whatever delay is given; the origin is the record's.
	virtual void DispatchEffect(IRecipientFilter& filter, float delay, const Vector& origin, const char* name,
								const CEffectData& data) = 0;
	virtual void PhysicsProp(IRecipientFilter& filter, float delay, int modelIndex, const Vector& origin,
							 const QAngle& angles, const Vector& velocity, int flags) = 0;
};
