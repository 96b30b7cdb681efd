// The conversation window's two costs: opening a conversation whose tree is
// cached (the refresh, the four buttons and the two speech events), once per
// click on a character; and reading a 1,000-response dialogue file through the
// cache, once per level and file.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "client/game_layer/qv_dialogpanel.h"
#include "client/game_layer/qv_uicontroller.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"

namespace
{
// The server's side of the talk, so the speech events are made and fired.
struct Quiet final : IGameEventListener2
{
	void FireGameEvent(IGameEvent*) override {}
} g_server;

void BM_OpenCachedConversation(benchmark::State& state)
{
	// A small share of the client frame it happens in.
	BenchTarget(state, "time < 50 us");
	CQvHost* host = ClientBenchHost();
	CQV_UIController* ui = GetUIController()->Get();
	if (!host || !ui)
	{
		state.SkipWithError("no client under the host");
		return;
	}
	CHostGameEventManager& events = host->GameEvents();
	events.AddListener(&g_server, "QV_SpeakDialog", true);
	CQVDialogPANEX* panel = ui->Dialogue();
	panel->Trees().PreloadTree("OfficeManager.txt");
	bool opened = true;
	for (auto _ : state)
	{
		IGameEvent* event = events.CreateEvent("QV_NPCClicked", true);
		event->SetString("dialogFile", "OfficeManager.txt");
		events.FireEvent(event, false);
		opened &= panel->IsOpen();
		// Untimed: "Bye." and its closing answer, back at the first response, as a
		// player leaves; and the host's own log of fired events kept from growing.
		state.PauseTiming();
		panel->OnCommand("Button2");
		panel->OnCommand("Button0");
		events.m_firedLog.clear();
		state.ResumeTiming();
	}
	if (!opened || panel->Trees().TreeCount() != 1)
		state.SkipWithError("the conversation did not open from the cache");
	panel->UnloadAllTrees();
	events.RemoveListener(&g_server);
	state.SetItemsProcessed(state.iterations());
}
// The untimed close costs some 300 times the timed open: a fixed count keeps the library from
// running minutes of closes to gather its half second of opens.
BENCHMARK(BM_OpenCachedConversation)->Iterations(2000);

// Responses of two answers each, every tenth with a scene and an item check.
std::string ThousandResponses()
{
	std::string text = "\"Archivist\"\nca <10.0, 0.0, 5.0>\nfo <40>\n";
	for (int i = 0; i < 1000; ++i)
	{
		text += std::to_string(i) + ". \"Shelf " + std::to_string(i) + " holds the files of a year long gone.\"";
		if (i % 10 == 0)
			text += " (\"archivist_" + std::to_string(i) + ".vcd\") <ic \"Key" + std::to_string(i) + "\" " +
					std::to_string((i + 1) % 1000) + ">";
		text += "\n\ta) \"Next shelf.\" <" + std::to_string((i + 1) % 1000) + ">\n\tb) \"Start over.\" <0>\n";
	}
	return text;
}

void BM_LoadThousandResponseFile(benchmark::State& state)
{
	// Read when a conversation first starts, during play: under a third of a tick.
	BenchTarget(state, "time < 5 ms");
	CQvHost* host = ClientBenchHost();
	CQV_UIController* ui = GetUIController()->Get();
	if (!host || !ui)
	{
		state.SkipWithError("no client under the host");
		return;
	}
	const std::string root = std::string(QV_DEFAULT_BINARY_DIR) + "/dialogue_bench";
	mkdir(root.c_str(), 0755);
	mkdir((root + "/maps").c_str(), 0755);
	mkdir((root + "/maps/DialogFiles").c_str(), 0755);
	const std::string text = ThousandResponses();
	FILE* file = fopen((root + "/maps/DialogFiles/Archive.txt").c_str(), "wb");
	if (!file)
	{
		state.SkipWithError("cannot write the dialogue file");
		return;
	}
	fwrite(text.data(), 1, text.size(), file);
	fclose(file);
	HostFileSystem().AddSearchPath(root.c_str(), "GAME");
	CQVDialogPANEX* panel = ui->Dialogue();
	int responses = 0;
	for (auto _ : state)
	{
		QVDialogueTree* tree = panel->Trees().LoadNewTree("Archive.txt");
		responses = tree ? tree->GetResponseCount() : 0;
		state.PauseTiming();
		panel->UnloadAllTrees();
		state.ResumeTiming();
	}
	if (responses != 1000)
		state.SkipWithError("the file did not load whole");
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadThousandResponseFile)->Unit(benchmark::kMicrosecond);
} // namespace
