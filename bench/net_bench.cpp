// Entity networking with the server linked in-process: one client's snapshot
// (visibility, CheckTransmit and the host's table walk) over 1,000 networked
// entities, and reading a full packet of 28 user commands.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "brodel1/bitbuf/bitbuf.h"
#include "platform/engine/engine_server.h"
#include "platform/host/host_clients.h"
#include "server/entity/baseentity.h"
#include "server/entry/createentity.h"
#include "shared/entry/usercmd.h"

namespace
{
constexpr int kEntities = 1000;

// One client in a one-slot game on the networking sample.
CQvHost* NetHost()
{
	static CQvHost* host = StartBenchHost("net_demo", true);
	return host;
}

std::vector<CBaseEntity*>& Entities()
{
	static std::vector<CBaseEntity*> entities = []
	{
		std::vector<CBaseEntity*> out;
		for (int i = 0; i < kEntities; ++i)
		{
			CBaseEntity* e = CreateEntityByName("handle_dummy");
			// Sent by view although it has no model.
			e->AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
			e->SetLocalOrigin(Vector(static_cast<float>(i), 0, 0));
			out.push_back(e);
		}
		return out;
	}();
	return entities;
}

// Entities whose state did not change since the last snapshot: the steady state.
void BM_Snapshot1000Unchanged(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	CQvHost* host = NetHost();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	Entities();
	host->Clients().Snapshot();
	for (auto _ : state)
		host->Clients().Snapshot();
}
BENCHMARK(BM_Snapshot1000Unchanged)->Unit(benchmark::kMicrosecond);

// Every entity changed: each one's table is walked again.
void BM_Snapshot1000AllChanged(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	CQvHost* host = NetHost();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	std::vector<CBaseEntity*>& entities = Entities();
	float x = 0.0f;
	for (auto _ : state)
	{
		state.PauseTiming();
		x += 1.0f;
		for (CBaseEntity* e : entities)
			e->SetLocalOrigin(Vector(x, 0, 0));
		state.ResumeTiming();
		host->Clients().Snapshot();
	}
}
BENCHMARK(BM_Snapshot1000AllChanged)->Unit(benchmark::kMicrosecond);

void BM_Read28CommandPacket(benchmark::State& state)
{
	BenchTarget(state, "time < 10 us");
	std::vector<uint8_t> bytes(4096);
	CBitBufferWriter writer(bytes.data(), static_cast<int32_t>(bytes.size()));
	CUserCmd previous;
	for (int i = 0; i < 28; ++i)
	{
		CUserCmd cmd = previous;
		cmd.commandNumber = 100 + i;
		cmd.tickCount = 500 + i;
		cmd.viewAngles = QAngle(1.0f * i, 90.0f + i, 0.0f);
		cmd.forwardMove = i % 2 ? 400.0f : 0.0f;
		cmd.buttons = i % 3 ? 0x1 : 0x9;
		cmd.mouseDx = static_cast<int16_t>(i);
		WriteUsercmd(&writer, &cmd, &previous);
		previous = cmd;
	}
	const int bits = writer.GetNumBitsWritten();
	CUserCmd commands[30];
	for (auto _ : state)
	{
		CBitBufferReader reader(bytes.data(), static_cast<int32_t>(bytes.size()), bits);
		CUserCmd zero;
		const CUserCmd* from = &zero;
		for (int i = 27; i >= 0; --i)
		{
			ReadUsercmd(&reader, &commands[i], from);
			from = &commands[i];
		}
		benchmark::DoNotOptimize(commands[0].commandNumber);
	}
}
BENCHMARK(BM_Read28CommandPacket)->Unit(benchmark::kMicrosecond);
} // namespace
