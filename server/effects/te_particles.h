#pragma once
// The dust an antlion raises: sent to the players who see the point, never
// held back from a predicting player.
#include "brodel1/math/vector.h"

class IRecipientFilter;

// Fills the one "Dust" temporary entity and sends it to the filter's players.
void SendDustTempEntity(IRecipientFilter& filter, float delay, const Vector& position, const Vector& direction,
						float size, float speed);

void SendAntlionDust(const Vector& origin, const Vector& angles);

// Fills the one "ConcussiveExplosion" temporary entity and sends it to the
// filter's players; no normal sends straight up.
void SendConcussiveExplosionTE(IRecipientFilter& filter, float delay, const Vector& position, float scale, int radius,
							   int magnitude, const Vector* normal);
