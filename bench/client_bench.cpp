// The client's user messages: one message handed to two hooks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_target.h"
#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/usermessages.h"

namespace
{
int64_t g_sink = 0;
// Reads three bytes, the size the message is registered with; the sum goes to a global so that the
// reads have a lasting effect.
void ReadByteAndShort(CBitBufferReader& message)
{
	g_sink += message.ReadByte();
	g_sink += message.ReadShort();
}

void BM_DispatchToTwoHooks(benchmark::State& state)
{
	BenchTarget(state, "time < 200 ns");
	CUserMessages registry;
	int index = registry.Register("BenchMessage", 3);
	registry.HookMessage("BenchMessage", ReadByteAndShort);
	// The same function is hooked a second time to make the second hook.
	registry.HookMessage("BenchMessage", ReadByteAndShort);
	uint8_t payload[3] = {1, 2, 3};
	for (auto _ : state)
	{
		// Reading moves a reader forward, so each pass starts a new one at the first byte.
		CBitBufferReader reader(payload, sizeof(payload));
		benchmark::DoNotOptimize(registry.DispatchUserMessage(index, reader));
	}
	benchmark::DoNotOptimize(g_sink);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchToTwoHooks);
} // namespace
