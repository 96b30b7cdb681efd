#pragma once
// The dust an antlion raises: sent to the players who see the point, never
// held back from a predicting player.
#include "brodel1/math/vector.h"

void SendAntlionDust(const Vector& origin, const Vector& angles);
