// A map's entity text under the in-process host: its entities are read and spawned
// into a running level by the server's map reader as a level start reads them, the
// level runs a few ticks, every entity's outputs are fired and templates spawned
// by inputs to every name ("*"), as a player's "ent_fire" queues them, the level runs on, and then
// the level is put back as it was. Text the host would refuse as a map is refused
// here too. The level's world stands for the map's: a worldspawn block is read by
// whole level starts, which one input in sixty-four (by its checksum) still takes. A
// map that is not entity text ends in the loader's fatal report, as it should;
// after each such report a good level must start and run, proving the server
// recovered.
#include <fstream>
#include <string>

#include "brodel1/checksum/checksum_crc.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/host_maptext.h"
#include "platform/host/qvhost.h"
#include "server/entity/eventqueue.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/mapentities.h"
#include "server/world/templates.h"

namespace
{
// Every block but the world's, made as the level start makes it.
class CAllButTheWorld final : public IMapEntityFilter
{
public:
	bool ShouldCreateEntity(const char* className) override
	{
		return className && std::string(className) != "worldspawn";
	}
	CBaseEntity* CreateNextEntity(const char* className) override { return CreateEntityByName(className); }
};

void FireEverything(CQvHost& host)
{
	host.RunTicks(2);
	for (const char* input : {"FireUser1", "FireUser2", "Trigger", "Use", "ForceSpawn"})
		g_EventQueue.AddEvent("*", input, variant_t(), 0.0f, nullptr, nullptr, 0);
	host.RunTicks(3);
}

bool WholeLevel(const uint8_t* data, size_t size)
{
	CrcValue crc;
	Crc32_Begin(&crc);
	Crc32_Update(&crc, data, static_cast<int>(size));
	Crc32_Finish(&crc);
	return crc % 64 == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text(reinterpret_cast<const char*>(data), size);
	bool fatal = false;
	if (WholeLevel(data, size))
	{
		CQvHost& host = qvfuzz::Host();
		std::ofstream(qvfuzz::HostScratch() + "/maps/fuzz.ent", std::ios::binary | std::ios::trunc)
			.write(text.data(), static_cast<std::streamsize>(text.size()));
		qvfuzz::EndLevelAndProve(false);
		try
		{
			if (host.StartLevel("fuzz"))
				FireEverything(host);
		}
		catch (const qvfuzz::FatalReport&)
		{
			fatal = true;
		}
		qvfuzz::EndLevelAndProve(fatal);
		return 0;
	}

	static const bool baseWritten = []
	{
		std::ofstream(qvfuzz::HostScratch() + "/maps/fuzz_base.ent", std::ios::trunc) << "{\n\"classname\" \"worldspawn\"\n}\n";
		return true;
	}();
	(void)baseWritten;
	CQvHost& host = qvfuzz::StandingLevel("fuzz_base");
	// What the host refuses to start as a level never reaches the server's reader.
	if (HostMapText_Check(text.c_str()).what.empty())
	{
		try
		{
			CAllButTheWorld filter;
			MapEntity_ParseAllEntities(text.c_str(), &filter, true);
			FireEverything(host);
		}
		catch (const qvfuzz::FatalReport&)
		{
			fatal = true;
		}
	}
	// The templates the text gave go as at a level's end.
	TemplateStore_Clear();
	qvfuzz::ResetStandingLevel(fatal);
	return 0;
}
