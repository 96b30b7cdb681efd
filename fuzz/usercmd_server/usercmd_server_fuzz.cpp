// A client's command packet as the server takes it, with a player in a level
// under the in-process host: the first bytes are the counts the engine hands
// over with the packet (commands in it, new ones, packets dropped, paused),
// the rest the packet. The server reads it, the player runs the commands in the
// next tick, and leaves the level as it found it.
#include <cstdint>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/server_game_clients.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "server/entity/baseentity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	qvfuzz::Choices choose(data, size);
	const int total = static_cast<int>(choose.Below(40)) - 5;
	const int fresh = static_cast<int>(choose.Below(40)) - 5;
	const int dropped = static_cast<int>(choose.Below(10)) - 5;
	const bool paused = choose.Below(4) == 0;
	const std::vector<uint8_t> packet(choose.Data(), choose.Data() + choose.Size());

	CQvHost& host = qvfuzz::StandingLevel("office1");
	bool fatal = false;
	try
	{
		QV_FUZZ_CHECK(host.Clients().Connect(1, "Player"));
		CBaseEntity* player = CBaseEntity::FromEdictIndex(1);
		QV_FUZZ_CHECK(player != nullptr);
		CBitBufferReader reader(packet.data(), static_cast<int32_t>(packet.size()));
		host.GameClients()->ProcessUsercmds(player->edict(), &reader, fresh, total, dropped, false, paused);
		// The player runs every command it took in its next think.
		host.RunTicks(1);
	}
	catch (const qvfuzz::FatalReport&)
	{
		fatal = true;
	}
	qvfuzz::ResetStandingLevel(fatal);
	return 0;
}
