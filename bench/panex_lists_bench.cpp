// The list controls on the host's GUI library: a 64-row sectioned list sorted
// and laid out again every frame, as the scoreboard refreshes its players, and
// the layout of a 1,000-item list view.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_target.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/listviewpanel.h"
#include "client/panex/panex_test_env.h"
#include "client/panex/sectionedlistpanel.h"

using namespace panex;

namespace
{
bool ByFrags(SectionedListPanel* list, int itemID1, int itemID2)
{
	return list->GetItemData(itemID1)->GetInt("frags") > list->GetItemData(itemID2)->GetInt("frags");
}

void BM_ScoreboardResortAndLayout64(benchmark::State& state)
{
	BenchTarget(state, "time < 200 us");
	CPanexTestEnv env;
	SectionedListPanel* list = new SectionedListPanel(nullptr, "Scores");
	list->SetParent(env.Root());
	list->SetBounds(0, 0, 600, 400);
	for (int section = 0; section < 2; ++section)
	{
		list->AddSection(section, section ? "Blue" : "Red", ByFrags);
		list->AddSectionColumn(section, "name", "Name", 0, 200);
		list->AddSectionColumn(section, "frags", "Frags", COLUMN_RIGHT, 60);
		list->AddSectionColumn(section, "deaths", "Deaths", COLUMN_RIGHT, 60);
		list->AddSectionColumn(section, "ping", "Ping", COLUMN_RIGHT, 60);
	}
	int ids[64];
	KeyValues* data = new KeyValues("player");
	for (int i = 0; i < 64; ++i)
	{
		data->SetString("name", ("Player " + std::to_string(i)).c_str());
		data->SetInt("frags", (i * 37) % 23);
		ids[i] = list->AddItem(i % 2, data);
	}
	int frame = 0;
	for (auto _ : state)
	{
		// The scoreboard's refresh: every player's numbers change, then one sort and layout.
		for (int i = 0; i < 64; ++i)
		{
			data->SetInt("frags", (i * 37 + frame) % 23);
			data->SetInt("ping", 30 + (i + frame) % 90);
			list->ModifyItem(ids[i], i % 2, data);
		}
		list->PerformLayout();
		++frame;
	}
	data->deleteThis();
	delete list;
}
BENCHMARK(BM_ScoreboardResortAndLayout64)->Unit(benchmark::kMicrosecond);

void BM_ListViewLayout1000(benchmark::State& state)
{
	BenchTarget(state, "time < 1 ms");
	CPanexTestEnv env;
	ListViewPanel* list = new ListViewPanel(nullptr, "Icons");
	list->SetParent(env.Root());
	list->SetBounds(0, 0, 800, 600);
	for (int i = 0; i < 1000; ++i)
	{
		KeyValues* data = new KeyValues("item", "text", ("file" + std::to_string(i)).c_str());
		list->AddItem(data, false, false);
		data->deleteThis();
	}
	env.Frame();
	for (auto _ : state)
		list->PerformLayout();
	delete list;
}
BENCHMARK(BM_ListViewLayout1000)->Unit(benchmark::kMicrosecond);
} // namespace
