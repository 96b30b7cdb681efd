// The client's input: one tick's command and the packet that carries it, and a
// long packet of 28 commands, each written against the one before.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_target.h"
#include "brodel1/bitbuf/bitbuf.h"
#include "client/player/input.h"
#include "platform/windows/windows_input.h"

namespace
{
// Times building and sending together: each pass makes one new command, then writes it with up to
// two earlier ones.
void BM_CreateMoveAndItsPacket(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	// Comes before Init_All, so the joystick is already present when input starts up.
	WinStandInPlugJoystick(8, true);
	input->Init_All();
	int sequence = 0;
	uint8_t data[512];
	for (auto _ : state)
	{
		++sequence;
		input->AddIKGroundContactInfo(3, 0.5f, 40.0f);
		input->CreateMove(sequence, 0.015f, true);
		CBitBufferWriter writer(data, sizeof(data));
		int from = -1;
		// Sequence 5 writes 3 from -1, 4 from 3 and 5 from 4, with the last flag true for 5 alone;
		// sequences 1 and 2 start at 1, as no lower number was made.
		for (int number = sequence > 2 ? sequence - 2 : 1; number <= sequence; ++number)
		{
			benchmark::DoNotOptimize(input->WriteUsercmdDeltaToBuffer(&writer, from, number, number == sequence));
			from = number;
		}
		benchmark::DoNotOptimize(writer.GetNumBitsWritten());
	}
	input->Shutdown_All();
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateMoveAndItsPacket);

// The commands are built before the loop, so the time covers writing alone.
void BM_Write28CommandPacket(benchmark::State& state)
{
	BenchTarget(state, "time < 10 us");
	input->Init_All();
	for (int number = 1; number <= 28; ++number)
	{
		input->CreateMove(number, 0.015f, true);
		// Edits the stored command, since the writer is later given just numbers; varying the
		// fields gives neighbouring commands differences to encode.
		CUserCmd* cmd = input->GetUserCmd(number);
		cmd->viewAngles = QAngle(number * 1.5f, number * 7.0f, 0.0f);
		cmd->forwardMove = number % 2 ? 400.0f : -200.0f;
		cmd->sideMove = static_cast<float>(number * 10);
		cmd->buttons = number % 3 ? BUTTON_FORWARD | BUTTON_ATTACK : BUTTON_DART_THROW;
		cmd->throwStrength = 1.5f;
		cmd->throwOrigin = Vector(number, -number, 8.0f);
	}
	uint8_t data[4096];
	for (auto _ : state)
	{
		CBitBufferWriter writer(data, sizeof(data));
		int from = -1;
		for (int number = 1; number <= 28; ++number)
		{
			input->WriteUsercmdDeltaToBuffer(&writer, from, number, number == 28);
			from = number;
		}
		benchmark::DoNotOptimize(writer.GetNumBitsWritten());
	}
	input->Shutdown_All();
	// An item is a whole packet, not a command.
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Write28CommandPacket);
} // namespace
