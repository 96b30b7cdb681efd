// Trains and templates with the server linked in-process: one track train
// "Next" on a loop of 100 tracks, and one "ForceSpawn" of a four-entity
// template group whose members name each other.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/world/pathtrack.h"
#include "server/world/pointtemplate.h"
#include "server/world/tracktrain.h"

namespace
{
CQvHost& Host() { return *BenchHost(); }

// 100 tracks on a circle of radius 1600 (about 100 units apart), each naming the next.
void MakeLoop(std::vector<CBaseEntity*>& made)
{
	const int count = 100;
	std::vector<CPathTrack*> tracks;
	for (int i = 0; i < count; ++i)
	{
		char name[32], next[32];
		std::snprintf(name, sizeof(name), "bench_track%d", i);
		std::snprintf(next, sizeof(next), "bench_track%d", (i + 1) % count);
		auto* track = static_cast<CPathTrack*>(CreateEntityByName("path_track"));
		track->KeyValue("targetname", name);
		track->KeyValue("target", next);
		DispatchSpawn(track);
		const float angle = 6.2831853f * static_cast<float>(i) / count;
		track->SetLocalOrigin(Vector(1600.0f * std::cos(angle), 1600.0f * std::sin(angle), 0));
		tracks.push_back(track);
		made.push_back(track);
	}
	for (CPathTrack* track : tracks)
		track->Activate();
}

void BM_TrackTrainNextOnA100TrackLoop(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	Host();
	std::vector<CBaseEntity*> made;
	MakeLoop(made);
	auto* train = static_cast<CFuncTrackTrain*>(CreateEntityByName("func_tracktrain"));
	train->KeyValue("target", "bench_track0");
	train->KeyValue("startspeed", "400");
	train->KeyValue("wheels", "64");
	train->KeyValue("velocitytype", "1");
	DispatchSpawn(train);
	made.push_back(train);
	train->Find();
	train->SetTrainSpeed(400);
	const float step = Host().Globals().interval_per_tick;
	for (auto _ : state)
	{
		train->Next();
		// Where the push movement would have taken it by the next tick.
		train->SetLocalOrigin(train->GetLocalOrigin() + train->GetLocalVelocity() * step);
	}
	for (CBaseEntity* entity : made)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_TrackTrainNextOnA100TrackLoop);

void BM_ForceSpawnOfAFourEntityGroup(benchmark::State& state)
{
	BenchTarget(state, "time < 300 us");
	Host();
	// A relay that fires two targets and a timer, as a map would give them.
	const char* texts[] = {
		"\"classname\" \"logic_relay\" \"targetname\" \"bench_relay\" \"OnTrigger\" \"bench_a,FireUser1,,0\" "
		"\"OnTrigger\" \"bench_b,FireUser1,,0\" \"OnTrigger\" \"bench_clock,Disable,,0\" }",
		"\"classname\" \"info_target\" \"targetname\" \"bench_a\" \"origin\" \"10 0 0\" }",
		"\"classname\" \"info_target\" \"targetname\" \"bench_b\" \"origin\" \"20 0 0\" }",
		"\"classname\" \"logic_timer\" \"targetname\" \"bench_clock\" \"RefireTime\" \"5\" "
		"\"OnTimer\" \"bench_relay,Trigger,,0\" }",
	};
	const char* names[] = {"bench_relay", "bench_a", "bench_b", "bench_clock"};
	auto* group = static_cast<CPointTemplate*>(CreateEntityByName("point_template"));
	group->KeyValue("targetname", "bench_group");
	for (int i = 0; i < 4; ++i)
	{
		char key[16];
		std::snprintf(key, sizeof(key), "Template0%d", i + 1);
		group->KeyValue(key, names[i]);
	}
	DispatchSpawn(group);
	std::vector<CBaseEntity*> members;
	for (const char* name : names)
	{
		CBaseEntity* member = CreateEntityByName("info_target");
		member->KeyValue("targetname", name);
		DispatchSpawn(member);
		members.push_back(member);
	}
	group->CollectTemplateEntities();
	for (int i = 0; i < 4; ++i)
		group->AddTemplate(members[i], texts[i], static_cast<int>(std::strlen(texts[i])));
	group->FinishTemplateGroup();
	for (CBaseEntity* member : members)
		UTIL_Remove(member);
	gEntList.CleanupDeleteList();

	CUtlVector<CBaseEntity*> spawned;
	int made = 0;
	for (auto _ : state)
	{
		variant_t none;
		group->AcceptInput("ForceSpawn", group, group, none, 0);
		if (++made % 64 == 0)
		{
			// Keep the entity list from filling: take this batch's copies away.
			state.PauseTiming();
			for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
			{
				if (std::strchr(STRING(entity->GetEntityName()), '&'))
					UTIL_Remove(entity);
			}
			gEntList.CleanupDeleteList();
			state.ResumeTiming();
		}
	}
	// Every copy carries its instance marker: four per spawn since the last clean-up.
	int copies = 0;
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		if (std::strchr(STRING(entity->GetEntityName()), '&'))
		{
			++copies;
			UTIL_Remove(entity);
		}
	}
	state.counters["copies_per_spawn"] = made % 64 ? static_cast<double>(copies) / (made % 64) : 4.0;
	UTIL_Remove(group);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_ForceSpawnOfAFourEntityGroup);
} // namespace
