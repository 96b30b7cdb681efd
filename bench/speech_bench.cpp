// Speech with the server linked in-process: the response system choosing among
// 500 rules for a situation of 15 facts, and an actor's head control blending
// six look records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai_behaviors/speech/ai_responsesystem.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"

namespace
{
// Release is empty, so a call to it leaves the object alive: the benchmark below holds it in a
// static pointer for the rest of the process.
class CBenchRules : public CResponseSystem
{
public:
	void Release() override {}
	const char* GetScriptFile() override { return "scripts/bench.txt"; }
};

// 50 concepts of 10 rules each; every rule asks for its concept and three facts of a shared pool.
std::string RulesText()
{
	// Gives numbers to the bracketed names that the npcstate criteria below, and the npcstate fact
	// of the benchmark's set, refer to.
	std::string text = "enumeration NPCState\n{\n\tIdle 1\n\tAlert 2\n\tCombat 3\n}\n";
	char line[256];
	for (int c = 0; c < 50; ++c)
	{
		// A required criterion rules its rule out when it fails, so only the ten rules of the
		// asked concept can win.
		snprintf(line, sizeof(line), "criterion IsConcept%d concept TLK_CONCEPT%d required\n", c, c);
		text += line;
	}
	const char* const facts[] = {"npcstate \"[NPCState::Idle]\"", "npcstate \"[NPCState::Combat]\"", "health >50",
								 "health <=50", "distancetoplayer <256", "distancetoplayer >=256", "seeplayer 1",
								 "seeplayer 0", "weapon none", "weapon !none", "timesincecombat >30",
								 "classname generic_actor"};
	const int factCount = static_cast<int>(sizeof(facts) / sizeof(facts[0]));
	for (int f = 0; f < factCount; ++f)
	{
		snprintf(line, sizeof(line), "criterion Fact%d %s\n", f, facts[f]);
		text += line;
	}
	for (int r = 0; r < 500; ++r)
	{
		// Each rule has a response group of its own with two lines, so a match still leaves a line
		// to be picked.
		snprintf(line, sizeof(line), "response Group%d\n{\n\tprint \"line %d a\"\n\tprint \"line %d b\"\n}\n", r, r, r);
		text += line;
		// The different divisors vary the mix of facts between rules of one concept. Rule 7 asks
		// for IsConcept7 with Fact7, Fact1 (7 / 7) and Fact2 (7 / 3): player not seen, in combat,
		// health above 50. The indices may coincide, as in rule 0, which names Fact0 three times.
		snprintf(line, sizeof(line), "rule Rule%d\n{\n\tcriteria IsConcept%d Fact%d Fact%d Fact%d\n\tresponse Group%d\n}\n",
				 r, r % 50, r % factCount, (r / 7) % factCount, (r / 3) % factCount, r);
		text += line;
	}
	return text;
}

void BM_FindBestResponse500Rules15Criteria(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	// The library may call this function several times while it settles the iteration count; the
	// static makes it build and load the 500 rules once, outside the timed loop. The text dies
	// with the lambda, so the system must not keep pointers into it.
	static CBenchRules* rules = [] {
		auto* system = new CBenchRules;
		const std::string text = RulesText();
		system->LoadFromBuffer("scripts/bench.txt", text.c_str());
		return system;
	}();
	AI_CriteriaSet set;
	// The concept picks out rules 7, 57, 107 and so on up to 457, and is the one fact given an
	// explicit weight.
	set.AppendCriteria("concept", "TLK_CONCEPT7", 5.0f);
	const char* const facts[][2] = {{"map", "office1"},		  {"classname", "generic_actor"}, {"name", "clerk"},
									{"health", "80"},		  {"healthfrac", "0.800"},		   {"npcstate", "[NPCState::Idle]"},
									{"timesincecombat", "999999.0"}, {"speed", "0.000"},		   {"weapon", "none"},
									{"distancetoplayer", "120.5"}, {"seeplayer", "1"},			   {"seenbyplayer", "0"},
									{"playerhealth", "100"},		{"playerspeed", "150.000"}};
	for (const auto& fact : facts)
		set.AppendCriteria(fact[0], fact[1]);
	int matched = 0;
	for (auto _ : state)
	{
		// A new response each pass, so nothing is carried over from the last one; its construction
		// and destruction are timed too.
		AI_Response response;
		matched += rules->FindBestResponse(set, response) ? 1 : 0;
		benchmark::DoNotOptimize(response.Text()[0]);
	}
	state.counters["rules"] = rules->NumRules();
	state.counters["criteria in the set"] = set.GetCount();
	// Only a flag: 1 if at least one pass found a response, 0 if none did. A run without a match
	// is shown by this counter, not reported as an error.
	state.counters["matched"] = matched > 0 ? 1 : 0;
}
BENCHMARK(BM_FindBestResponse500Rules15Criteria)->Unit(benchmark::kMicrosecond);

void BM_UpdateHeadControlSixLookRecords(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost* host = BenchHost();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	auto* actor = static_cast<CAI_BaseActor*>(CreateEntityByName("generic_actor"));
	actor->KeyValue("model", "models/npc_sample.mdl");
	actor->SetAbsOrigin(Vector(0, 0, 0));
	DispatchSpawn(actor);
	CBaseEntity* others[3];
	for (int i = 0; i < 3; ++i)
	{
		others[i] = CreateEntityByName("npc_sample");
		others[i]->KeyValue("model", "models/npc_sample.mdl");
		others[i]->SetAbsOrigin(Vector(200.0f, -100.0f + i * 100.0f, 0));
		DispatchSpawn(others[i]);
		// Each turn adds one entity and one position, which makes the six records. The entities
		// get 0.3, 0.5 and 0.7, the positions 0.4 each, so the blend has unequal shares; the huge
		// 1e6 keeps the records from running out.
		actor->AddLookTargetEntity(others[i], 0.3f + 0.2f * i, 1e6f, 0.5f);
		actor->AddLookTargetPosition(Vector(150.0f, -120.0f + i * 120.0f, 64.0f), 0.4f, 1e6f, 0.5f);
	}
	host->RunTicks(2);
	for (auto _ : state)
		actor->UpdateHeadControl(0.1f);
	// Read after the loop, so a record dropped during the run shows as a count below six.
	state.counters["records"] = actor->LookQueue().Count();
	UTIL_Remove(actor);
	for (CBaseEntity* other : others)
		UTIL_Remove(other);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_UpdateHeadControlSixLookRecords)->Unit(benchmark::kMicrosecond);
} // namespace
