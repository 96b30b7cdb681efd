#pragma once
// The one way the server sends temporary entities. Each operation drops the
// predicting player from the filter and records the send (effect_record.h)
// instead of sending it.
// Stand-in: waits for CBaseTempEntity.
#include "server/entry/predictionsystem.h"

class IRecipientFilter;
struct Vector;

class CTempEntsSystem : public IPredictionSystem
{
public:
	void Decal(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* start, int entityIndex,
			   int hitbox, int decalIndex);
	void Bubbles(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs, float height,
				 int modelIndex, int count, float speed);
	void BubbleTrail(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs, float height,
					 int modelIndex, int count, float speed);
	void BloodSprite(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction, int r, int g,
					 int b, int a, int size);
	void PlayerDecal(IRecipientFilter& filter, float delay, const Vector* origin, int player, int entityIndex);
	// A fireball sprite with its sound and light; without a normal the client faces it up.
	void Explosion(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
				   int frameRate, int flags, int radius, int magnitude, const Vector* normal = nullptr,
				   unsigned char materialType = 'C');
	void Smoke(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
			   int frameRate);
	void Sprite(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
				int brightness);

private:
	// False when nobody is left to send to.
	bool FilterOutPredictingPlayer(IRecipientFilter& filter);
};

extern CTempEntsSystem* g_pTempEntsSystem;
