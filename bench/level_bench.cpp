// A whole level under the stopwatch: a generated office level of N entities,
// loaded and run by the host with both libraries and one connected player, for
// N = 250 to 4,000. Each size gives the level's load, the server's tick, the
// client's frame and the snapshot; the last benchmark fits each cost against N
// (the exponent of cost ~ N^k) and the program prints how each grows.
//
// The level comes in cells of 20 entities, in the proportions of an office
// level: a brush mover driven by a timer, a door, two trigger volumes, four
// logic entities with outputs (a timer, two relays, a counter), six physics
// props (three resting on the floor, three dropped from above), two NPCs each
// walking a route of two path corners, and those four corners. The player walks a square
// by its command script; the client draws every tick and receives the snapshots.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/qvhost.h"

namespace
{
namespace fs = std::filesystem;

const int kSizes[] = {250, 500, 1000, 2000, 4000};
constexpr int kCellEntities = 20;
constexpr float kCell = 512.0f;
constexpr int kWarmTicks = 20;
constexpr int kTicks = 300; // measured after the warm ones: 4.5 s of game time
constexpr int kLoads = 5;

// The host's edicts (its limit is the engine's); each entity here but the four
// logic entities of a cell takes one, as do the world, the player and its view model.
constexpr int kHostEdicts = 2048;

bool IsLogic(int indexInCell) { return indexInCell >= 4 && indexInCell <= 7; }

// Whether every entity of a level of count gets an edict; a larger level loads with
// the rest created without one (no physics, not sent), so it is left out of the fit.
bool FitsTheHost(int count)
{
	int edicts = 3;
	for (int i = 0; i < count; ++i)
		edicts += IsLogic(i % kCellEntities) ? 0 : 1;
	return edicts <= kHostEdicts;
}

std::string BuildDir()
{
	const char* dir = getenv("QV_BINARY_DIR");
	return dir ? dir : QV_DEFAULT_BINARY_DIR;
}

// The level's entity text, world boxes and command script.
struct Level
{
	std::string entities, world, commands;
};

Level Generate(int count)
{
	const int cells = (count + kCellEntities - 1) / kCellEntities;
	const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cells))));
	Level level;
	char line[512];
	const float extent = kCell * static_cast<float>(columns);
	snprintf(line, sizeof(line), "%g %g -16  %g %g 0  1\n", -kCell, -kCell, extent + kCell, extent + kCell);
	level.world = "// A floor under every cell; per cell a mover, a door and two trigger volumes.\n";
	level.world += line;
	level.entities = "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_start\"\n"
					 "\"origin\" \"-200 -200 0\"\n\"angles\" \"0 0 0\"\n}\n";
	int made = 0;
	for (int c = 0; c < cells; ++c)
	{
		const float x = kCell * static_cast<float>(c % columns), y = kCell * static_cast<float>(c / columns);
		const int brush = c * 4; // this cell's brush models are *brush+1 .. *brush+4
		// Brush models (the host takes at most 1,024 models, so few a cell): the mover,
		// the door, two trigger volumes (not solid).
		const float boxes[4][6] = {{40, 40, 0, 104, 104, 16},
								   {240, 0, 0, 256, 128, 128},
								   {120, 120, 0, 220, 220, 128},
								   {300, 120, 0, 400, 220, 128}};
		for (int b = 0; b < 4; ++b)
		{
			snprintf(line, sizeof(line), "*%d  %g %g %g  %g %g %g  %d\n", brush + b + 1, x + boxes[b][0],
					 y + boxes[b][1], boxes[b][2], x + boxes[b][3], y + boxes[b][4], boxes[b][5], b < 2 ? 1 : 0);
			level.world += line;
		}
		for (int e = 0; e < kCellEntities && made < count; ++e, ++made)
		{
			switch (e)
			{
			case 0:
				snprintf(line, sizeof(line),
						 "{\n\"classname\" \"func_movelinear\"\n\"targetname\" \"mover%d\"\n\"model\" \"*%d\"\n"
						 "\"movedir\" \"-90 0 0\"\n\"MoveDistance\" \"64\"\n\"speed\" \"64\"\n}\n",
						 c, brush + 1);
				break;
			case 1:
				snprintf(line, sizeof(line),
						 "{\n\"classname\" \"func_door\"\n\"targetname\" \"door%d\"\n\"model\" \"*%d\"\n"
						 "\"movedir\" \"-90 0 0\"\n\"lip\" \"8\"\n\"speed\" \"100\"\n\"wait\" \"2\"\n}\n",
						 c, brush + 2);
				break;
			case 2:
			case 3:
				snprintf(line, sizeof(line),
						 "{\n\"classname\" \"trigger_multiple\"\n\"targetname\" \"sensor%d_%d\"\n\"model\" \"*%d\"\n"
						 "\"spawnflags\" \"64\"\n\"wait\" \"1\"\n\"OnTrigger\" \"counter%d,Add,1,0\"\n"
						 "\"OnTrigger#2\" \"door%d,Open,,0\"\n}\n",
						 c, e - 2, brush + e + 1, c, c);
				break;
			case 4:
				snprintf(line, sizeof(line),
						 "{\n\"classname\" \"logic_timer\"\n\"targetname\" \"clock%d\"\n\"RefireTime\" \"%g\"\n"
						 "\"OnTimer\" \"mover%d,Open,,0\"\n\"OnTimer#2\" \"mover%d,Close,,0.5\"\n"
						 "\"OnTimer#3\" \"relay%d_0,Trigger,,0\"\n}\n",
						 c, 1.0 + 0.25 * (c % 4), c, c, c);
				break;
			case 5:
			case 6:
				snprintf(line, sizeof(line),
						 "{\n\"classname\" \"logic_relay\"\n\"targetname\" \"relay%d_%d\"\n"
						 "\"OnTrigger\" \"door%d,Open,,0.2\"\n\"OnTrigger#2\" \"relay%d_%d,Trigger,,0.3\"\n}\n",
						 c, e - 5, c, c, 1 - (e - 5));
				break;
			case 7:
				snprintf(line, sizeof(line),
						 "{\n\"classname\" \"math_counter\"\n\"targetname\" \"counter%d\"\n\"max\" \"5\"\n"
						 "\"OnHitMax\" \"relay%d_1,Trigger,,0\"\n\"OnHitMax#2\" \"counter%d,SetValue,0,0.1\"\n}\n",
						 c, c, c);
				break;
			case 8:
			case 9:
			case 10:
			case 11:
			case 12:
			case 13:
				// Three crates resting on the floor, three dropped from 100 to 500 units.
				snprintf(line, sizeof(line),
						 "{\n\"classname\" \"prop_physics\"\n\"targetname\" \"crate%d_%d\"\n"
						 "\"model\" \"models/props/crate.mdl\"\n\"origin\" \"%g %g %g\"\n}\n",
						 c, e - 8, x + 280 + 70 * static_cast<float>((e - 8) % 3), y + 300 + 80 * static_cast<float>(e > 10),
						 e <= 10 ? 16.0f : 100.0f + 200.0f * static_cast<float>(e - 11));
				break;
			case 14:
			case 15:
				snprintf(line, sizeof(line),
						 "{\n\"classname\" \"npc_sample\"\n\"targetname\" \"npc%d_%d\"\n"
						 "\"model\" \"models/npc_sample.mdl\"\n\"origin\" \"%g %g 0\"\n\"target\" \"corner%d_%d_0\"\n}\n",
						 c, e - 14, x + 32, y + 160 + 160 * static_cast<float>(e - 14), c, e - 14);
				break;
			default:
			{
				// Each NPC's route: from one corner of its lane to the other and back.
				const int route = (e - 16) / 2, corner = (e - 16) % 2;
				snprintf(line, sizeof(line),
						 "{\n\"classname\" \"path_corner\"\n\"targetname\" \"corner%d_%d_%d\"\n"
						 "\"origin\" \"%g %g 0\"\n\"target\" \"corner%d_%d_%d\"\n}\n",
						 c, route, corner, x + (corner ? 480.0f : 32.0f),
						 y + 160 + 160 * static_cast<float>(route) + (corner ? 120.0f : 0.0f), c, route, 1 - corner);
				break;
			}
			}
			level.entities += line;
		}
	}
	// The player walks a square of 600 units again and again.
	for (int tick = 1; tick < 100000; tick += 400)
	{
		for (int side = 0; side < 4; ++side)
		{
			snprintf(line, sizeof(line), "%d-%d forward 200 yaw %d\n", tick + side * 100, tick + side * 100 + 99,
					 side * 90);
			level.commands += line;
		}
	}
	return level;
}

// A copy of the game folder whose maps folder also holds the generated levels
// ("level_N"); everything else in it links to the real game folder.
class CLevelGame
{
public:
	CLevelGame()
	{
		const fs::path game = fs::path(QV_DEFAULT_SOURCE_DIR) / "game";
		std::string pattern = (fs::temp_directory_path() / "qv_level_bench.XXXXXX").string();
		if (!mkdtemp(pattern.data()))
			return;
		m_dir = pattern;
		std::error_code error;
		for (const fs::directory_entry& entry : fs::directory_iterator(game, error))
		{
			if (entry.path().filename() != "maps")
				fs::create_symlink(entry.path(), m_dir / entry.path().filename(), error);
		}
		fs::create_directory(m_dir / "maps", error);
		for (const fs::directory_entry& entry : fs::directory_iterator(game / "maps", error))
			fs::create_symlink(entry.path(), m_dir / "maps" / entry.path().filename(), error);
		for (int size : kSizes)
		{
			const Level level = Generate(size);
			const std::string name = (m_dir / "maps" / ("level_" + std::to_string(size))).string();
			std::ofstream(name + ".ent") << level.entities;
			std::ofstream(name + ".world") << level.world;
			std::ofstream(name + ".cmds") << level.commands;
		}
	}
	~CLevelGame()
	{
		std::error_code error;
		if (!m_dir.empty())
			fs::remove_all(m_dir, error);
	}
	const fs::path& Dir() const { return m_dir; }

private:
	fs::path m_dir;
};

CLevelGame& Game()
{
	static CLevelGame game;
	return game;
}

// One host for the whole program: both libraries, one connected player.
CQvHost* Host()
{
	static CQvHost* host = []() -> CQvHost*
	{
		if (Game().Dir().empty())
			return nullptr;
		HostOptions options;
		options.binDir = BuildDir() + "/bin";
		options.gameDir = Game().Dir().string();
		options.connectClients = true;
		// As the program runs a level: nothing kept for a test to read afterwards.
		options.keepRecords = false;
		CQvHost* h = new CQvHost;
		if (!h->Load(options) || !h->StartGame())
			return nullptr;
		SetDeveloperLevel(0);
		return h;
	}();
	return host;
}

// The targets are set for the level of 1,000 entities.
void SetTarget(benchmark::State& state, const std::string& target)
{
	const int size = static_cast<int>(state.range(0));
	const std::string note = FitsTheHost(size) ? std::string() : "over the host's edicts";
	if (size == 1000)
		BenchTarget(state, target, {}, note);
	else
		BenchNoTarget(state, note);
}

std::string LevelName(int size) { return "level_" + std::to_string(size); }

// Each phase's mean cost per size, in seconds: one figure for each run of the benchmark
// (each repetition), of which the fit takes the median, as the table does.
enum Phase
{
	kLoad,
	kServer,
	kClient,
	kSnapshot,
	kPhases
};
const char* const kPhaseNames[kPhases] = {"load", "server tick", "client frame", "snapshot"};
std::map<int, std::vector<double>> g_runs[kPhases];

// The median run of each size.
std::map<int, double> Medians(Phase phase)
{
	std::map<int, double> medians;
	for (const auto& [size, runs] : g_runs[phase])
	{
		std::vector<double> sorted = runs;
		std::sort(sorted.begin(), sorted.end());
		const size_t n = sorted.size();
		if (n)
			medians[size] = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
	}
	return medians;
}

// Ends the running level and starts the one of size entities; seconds: the start's wall time.
bool StartLevel(benchmark::State& state, int size, double* seconds)
{
	CQvHost* host = Host();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return false;
	}
	host->EndLevel();
	using Clock = std::chrono::steady_clock;
	const Clock::time_point start = Clock::now();
	const bool started = host->StartLevel(LevelName(size));
	*seconds = std::chrono::duration<double>(Clock::now() - start).count();
	if (!started)
	{
		state.SkipWithError(host->LastError().c_str());
		return false;
	}
	return true;
}

void BM_LevelLoad(benchmark::State& state)
{
	const int size = static_cast<int>(state.range(0));
	SetTarget(state, "time < 50 ms");
	double total = 0.0;
	for (auto _ : state)
	{
		double seconds = 0.0;
		if (!StartLevel(state, size, &seconds))
			return;
		state.SetIterationTime(seconds);
		total += seconds;
	}
	g_runs[kLoad][size].push_back(total / static_cast<double>(state.iterations()));
	state.counters["entities"] = size;
}

// Ticks of the running level, each timed by the part the host reports for phase.
void RunLevel(benchmark::State& state, Phase phase)
{
	const int size = static_cast<int>(state.range(0));
	double loaded = 0.0;
	if (!StartLevel(state, size, &loaded))
		return;
	CQvHost* host = Host();
	host->RunTicks(kWarmTicks);
	double total = 0.0;
	for (auto _ : state)
	{
		const HostTickTimes before = host->TickTimes();
		host->RunTicks(1);
		const HostTickTimes& after = host->TickTimes();
		const double seconds = phase == kServer	  ? after.server - before.server
							   : phase == kClient ? after.client - before.client
												  : after.snapshot - before.snapshot;
		state.SetIterationTime(seconds);
		total += seconds;
	}
	g_runs[phase][size].push_back(total / static_cast<double>(state.iterations()));
	state.counters["entities"] = size;
}

void BM_ServerTick(benchmark::State& state)
{
	SetTarget(state, "time < 1 ms");
	RunLevel(state, kServer);
}

void BM_ClientFrame(benchmark::State& state)
{
	SetTarget(state, "time < 0.7 ms");
	RunLevel(state, kClient);
}

void BM_Snapshot(benchmark::State& state)
{
	SetTarget(state, {});
	RunLevel(state, kSnapshot);
}

// The slope of ln(cost) against ln(N) by least squares: cost grows as N to that power.
double GrowthExponent(const std::map<int, double>& costs)
{
	double sx = 0, sy = 0, sxx = 0, sxy = 0;
	int n = 0;
	for (const auto& [size, cost] : costs)
	{
		if (cost <= 0.0 || !FitsTheHost(size))
			continue;
		const double x = std::log(static_cast<double>(size)), y = std::log(cost);
		sx += x, sy += y, sxx += x * x, sxy += x * y;
		++n;
	}
	if (n < 2)
		return NAN;
	return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// The exponents of the sizes measured above, each phase's as a counter; the row is
// judged by the one its target names.
void ReportGrowth(benchmark::State& state, const char* target)
{
	BenchTarget(state, target);
	for (auto _ : state)
		benchmark::DoNotOptimize(g_runs);
	const char* const keys[kPhases] = {"load_exponent", "server_exponent", "client_exponent", "snapshot_exponent"};
	for (int phase = 0; phase < kPhases; ++phase)
	{
		const double exponent = GrowthExponent(Medians(static_cast<Phase>(phase)));
		if (!std::isnan(exponent))
			state.counters[keys[phase]] = exponent;
	}
}

// The server tick's and the client frame's may be no more than linear (1, with a
// tenth for the noise of a busy machine).
void BM_Growth(benchmark::State& state) { ReportGrowth(state, "server_exponent < 1.1"); }
void BM_ClientGrowth(benchmark::State& state) { ReportGrowth(state, "client_exponent < 1.1"); }

void RegisterAll()
{
	for (auto [name, function] : {std::pair{"BM_LevelLoad", BM_LevelLoad}, std::pair{"BM_ServerTick", BM_ServerTick},
								  std::pair{"BM_ClientFrame", BM_ClientFrame}, std::pair{"BM_Snapshot", BM_Snapshot}})
	{
		benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, function);
		for (int size : kSizes)
			b->Arg(size);
		// Every size runs the same stretch of the level's life (the drops land in
		// its first second), so that the sizes compare like with like.
		b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(function == BM_LevelLoad ? kLoads : kTicks);
	}
	benchmark::RegisterBenchmark("BM_Growth", BM_Growth)->Iterations(1);
	benchmark::RegisterBenchmark("BM_ClientGrowth", BM_ClientGrowth)->Iterations(1);
}

void PrintGrowth()
{
	printf("\n%-8s", "entities");
	for (const char* name : kPhaseNames)
		printf(" %14s", name);
	printf("\n");
	bool over = false;
	for (int size : kSizes)
	{
		over = over || !FitsTheHost(size);
		printf("%-7d%s", size, FitsTheHost(size) ? " " : "*");
		for (int phase = 0; phase < kPhases; ++phase)
		{
			const std::map<int, double> medians = Medians(static_cast<Phase>(phase));
			auto it = medians.find(size);
			if (it == medians.end())
				printf(" %14s", "-");
			else
				printf(" %11.3f ms", it->second * 1e3);
		}
		printf("\n");
	}
	printf("%-8s", "growth");
	for (int phase = 0; phase < kPhases; ++phase)
	{
		const double exponent = GrowthExponent(Medians(static_cast<Phase>(phase)));
		if (std::isnan(exponent))
			printf(" %14s", "-");
		else
			printf(" %12s%.2f", "N^", exponent);
	}
	printf("\n(the exponent of a least-squares fit of ln cost against ln N: 1 is linear)\n");
	if (over)
		printf("* more entities than the host's %d edicts: the rest are made without one (no physics, not sent);\n"
			   "  left out of the fit\n",
			   kHostEdicts);
}
} // namespace

int main(int argc, char** argv)
{
	RegisterAll();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	PrintGrowth();
	return 0;
}
