// The navigator's block of a saved NPC, as a restore reads it: whatever the
// bytes, the kept stopping path holds only route points (a known type, a place
// on the map), ends in one goal, and the NPC can walk it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/qvhost.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_navigator.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "server/entry/createentity.h"

namespace
{
CAI_BaseNPC* SpawnClimber()
{
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	QV_FUZZ_CHECK(npc != nullptr);
	npc->KeyValue("targetname", "climber");
	npc->KeyValue("model", "models/npc_sample.mdl");
	DispatchSpawn(npc);
	return npc;
}

// Halfway up a ladder, so that saving names every symbol a stopping path uses.
void SaveAClimb(CAI_Navigator* navigator, CTestSaveRecord& record)
{
	AI_Waypoint_t* first = AI_Waypoint_t::New(Vector(0, 0, 100), 0.0f, NAV_CLIMB, 0);
	first->SetNext(AI_Waypoint_t::New(Vector(0, 0, 150), 0.0f, NAV_CLIMB, 0));
	first->GetNext()->SetNext(AI_Waypoint_t::New(Vector(30, 0, 150), 0.0f, NAV_GROUND, bits_WP_TO_GOAL));
	navigator->GetPath()->SetWaypoints(first, true);
	CSave save(record.Get());
	navigator->Save(save);
	navigator->GetPath()->Clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	CQvHost& host = qvfuzz::StandingLevel("office1");
	CAI_BaseNPC* npc = SpawnClimber();
	CAI_Navigator* navigator = npc->GetNavigator();

	CTestSaveRecord record(static_cast<int>(std::max<size_t>(size, 4096)));
	SaveAClimb(navigator, record);
	record.Load(std::vector<uint8_t>(data, data + size));
	CRestore restore(record.Get());
	navigator->Restore(restore);
	QV_FUZZ_CHECK(restore.GetReadPos() <= static_cast<int>(size) || size == 0);

	int goals = 0;
	for (const AI_Waypoint_t* w = navigator->GetClippedRoute(); w; w = w->GetNext())
	{
		QV_FUZZ_CHECK(w->NavType() >= NAV_GROUND && w->NavType() <= NAV_CLIMB);
		QV_FUZZ_CHECK(std::isfinite(w->vecLocation.x) && std::isfinite(w->vecLocation.y) &&
					  std::isfinite(w->vecLocation.z));
		QV_FUZZ_CHECK(w->iNode == -1 && !(w->Flags() & (bits_WP_TO_NODE | bits_WP_TO_PATHCORNER)));
		goals += (w->Flags() & bits_WP_TO_GOAL) ? 1 : 0;
		QV_FUZZ_CHECK(w->GetNext() || (w->Flags() & bits_WP_TO_GOAL));
	}
	QV_FUZZ_CHECK(goals <= 1);

	// Walk what came back.
	if (navigator->GetClippedRoute())
	{
		navigator->GetPath()->SetGoalType(GOALTYPE_LOCATION);
		navigator->StopMoving(false);
		host.RunTicks(3);
	}
	qvfuzz::ResetStandingLevel(false);
	return 0;
}
