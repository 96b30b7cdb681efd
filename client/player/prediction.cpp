#include "client/player/prediction.h"

#include "brodel1/convar/convar.h"
#include "platform/brodel0/vprof.h"

namespace
{
CPrediction g_Prediction;

ConVar cl_predict("cl_predict", "1", 0x200, "Perform client side prediction.");
} // namespace

CPrediction* prediction = &g_Prediction;

void CPrediction::PostEntityPacketReceived()
{
	VPROF_BUDGET("CPrediction::PostEntityPacketReceived", VPROF_BUDGETGROUP_OTHER_UNACCOUNTED);
}
