#pragma once
// The small one-shot effects game code asks for without knowing which library
// it runs in. Both libraries answer "IEffects001": the server sends each as a
// temporary entity to the players who see it, the client shows it at once.
#include "brodel1/math/vector.h"
#include "shared/effects/predictionsystem.h"

#define QV_VERSION_EFFECTS "IEffects001"

class IEffects : public IPredictionSystem
{
public:
	~IEffects() override = default;

	virtual void Beam(const Vector& start, const Vector& end, int modelIndex, int haloIndex, unsigned char frameStart,
					  unsigned char frameRate, float life, unsigned char width, unsigned char endWidth,
					  unsigned char fadeLength, unsigned char noise, unsigned char red, unsigned char green,
					  unsigned char blue, unsigned char brightness, unsigned char speed) = 0;
	virtual void Smoke(const Vector& origin, int modelIndex, float scale, float frameRate) = 0;
	// A null direction is passed on as it is.
	virtual void Sparks(const Vector& position, int magnitude = 1, int trailLength = 1,
						const Vector* direction = nullptr) = 0;
	virtual void Dust(const Vector& position, const Vector& direction, float size, float speed) = 0;
	virtual void MuzzleFlash(const Vector& origin, const QAngle& angles, float scale, int type) = 0;
	virtual void MetalSparks(const Vector& position, const Vector& direction) = 0;
	virtual void EnergySplash(const Vector& position, const Vector& direction, bool explosive = false) = 0;
	virtual void Ricochet(const Vector& position, const Vector& direction) = 0;
	// The game's current time.
	virtual float Time() = 0;
	virtual bool IsServer() = 0;
};
