// Temporary entities as the client receives them: the first byte is a raw class
// number, the rest the event's property bits, read as they come and as flips of
// a well-formed event of that class. Every kind's effect runs on what it got, or
// the event is refused, never more.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/interface/interface.h"
#include "client/effects/c_basetempentity.h"
#include "client/effects/glow_overlay.h"
#include "client/effects/particlemgr.h"
#include "client/view/cliententitylist.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/recv_standins.h"
#include "platform/engine/dt_recv.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_entityupdates.h"

// The server library defines this; here the stand-in classes are never listed.
ServerClass::ServerClass(const char* networkName, SendTable* table)
	: m_pNetworkName(networkName), m_pTable(table), m_pNext(nullptr), m_ClassID(0), m_InstanceBaselineIndex(0)
{
}

namespace
{
struct StandInClass : RecvStandInClass
{
	explicit StandInClass(const char* name) : RecvStandInClass(name) {}
	std::vector<uint8_t> wellFormed;
};

struct Harness
{
	CHostEntityUpdates updates;
	std::vector<std::unique_ptr<StandInClass>> classes;

	Harness()
	{
		IBaseClientDLL* client = static_cast<IBaseClientDLL*>(CreateInterface(QV_VERSION_CLIENT_GAME, nullptr));
		IClientEntityList* list =
			static_cast<IClientEntityList*>(CreateInterface(QV_VERSION_CLIENT_ENTITY_LIST, nullptr));
		updates.Attach(client, list);
		// The temporary-entity kinds: those made for an event, and the base kind made
		// afresh; by name, so a class number picks the same kind whatever order the
		// compiler registered them in (a reproducer replays alike in every build).
		std::vector<ClientClass*> kinds;
		for (ClientClass* c = client->GetAllClasses(); c; c = c->m_pNext)
			if (c->m_pCreateEventFn || std::string(c->m_pNetworkName) == "CBaseTempEntity")
				kinds.push_back(c);
		std::sort(kinds.begin(), kinds.end(), [](const ClientClass* a, const ClientClass* b)
				  { return std::string(a->m_pNetworkName) < b->m_pNetworkName; });
		for (ClientClass* c : kinds)
		{
			classes.emplace_back(new StandInClass(c->m_pNetworkName));
			StandInClass& standIn = *classes.back();
			CollectRecvStandIns(c->m_pRecvTable, "", standIn, 0);
			FinishRecvStandIn(standIn);
			updates.BeginTempEntity(&standIn.serverClass, &standIn.paths, &standIn.props, 0.0f);
			for (size_t leaf = 0; leaf < standIn.props.size(); ++leaf)
			{
				const uint32_t words[3] = {static_cast<uint32_t>(leaf * 3), 0x41200000u, 0xC2C80000u};
				updates.TempEntityProperty(static_cast<int>(leaf), *standIn.props[leaf], words, "text");
			}
			updates.EndTempEntity();
			standIn.wellFormed = updates.LastTempEntityBytes();
		}
		updates.ReadTempEntities(0.0f);
	}

	void Read(const StandInClass& standIn, std::vector<uint8_t> bytes)
	{
		updates.QueueTempEntityBytes(&standIn.serverClass, &standIn.paths, &standIn.props, 0.0f, std::move(bytes));
		updates.ReadTempEntities(0.0f);
	}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	static Harness* harness = new Harness;
	if (size == 0 || harness->classes.empty())
		return 0;
	// A class number past the kinds names the last one: every number reaches some reader.
	const StandInClass& standIn = *harness->classes[std::min<size_t>(data[0], harness->classes.size() - 1)];
	harness->Read(standIn, std::vector<uint8_t>(data + 1, data + size));
	std::vector<uint8_t> flipped = standIn.wellFormed;
	for (size_t i = 1; i < size && !flipped.empty(); ++i)
		flipped[i % flipped.size()] ^= data[i];
	harness->Read(standIn, flipped);
	QV_FUZZ_CHECK(harness->updates.QueuedTempEntities() == 0);
	// The base kind's objects wait on the dynamic list for the level's end, and the
	// particle effects and glows an event starts for frames this target never runs:
	// all go as at a level's end, so no input leaves them to the next.
	C_BaseTempEntity::ClearDynamicList();
	g_ParticleMgr.RemoveAllEffects();
	CGlowOverlay::DeleteAllListed();
	return 0;
}
