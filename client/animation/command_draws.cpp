// What the shared model queries ask of the client: whether a predicted user
// command is being run, and a draw seeded as the server seeds it for that command.
#include "client/entry/client_util.h"
#include "client/player/prediction.h"
#include "shared/animation/studio_queries.h"

bool IsCommandRunning() { return prediction && prediction->GetPredictionPlayer() != nullptr; }

int RandomIntSeededByCommand(const char* name, int low, int high, int extraSeed)
{
	return SeededRandomInt(name, low, high, extraSeed);
}
