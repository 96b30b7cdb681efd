// What the shared model queries ask of the client: whether a predicted user
// command is being run, and a draw seeded as the server seeds it for that command.
#include "client/entry/c_baseentity.h"
#include "client/entry/client_util.h"
#include "shared/animation/studio_queries.h"

// Prediction sets the command's seed together with the player it runs for and
// clears both when the command is done.
bool IsCommandRunning() { return C_BaseEntity::GetPredictionRandomSeed() != -1; }

int RandomIntSeededByCommand(const char* name, int low, int high, int extraSeed)
{
	return SeededRandomInt(name, low, high, extraSeed);
}
