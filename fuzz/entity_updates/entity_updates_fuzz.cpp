// Entity updates as the client reads them: any bytes, read as a packet and as
// flips of a well-formed packet, make entities or are refused, never more.
// The server's classes are stood in for by tables with the same leaves as the
// client's, each property sent at a width of its kind.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "brodel1/interface/interface.h"
#include "client/view/cliententitylist.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/recv_standins.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/dt_recv.h"
#include "platform/host/host_entityupdates.h"

// The server library defines this; here the stand-in classes are never listed.
ServerClass::ServerClass(const char* networkName, SendTable* table)
	: m_pNetworkName(networkName), m_pTable(table), m_pNext(nullptr), m_ClassID(0), m_InstanceBaselineIndex(0)
{
}

namespace
{
typedef RecvStandInClass StandInClass;

struct Harness
{
	CHostEntityUpdates updates;
	std::map<std::string, StandInClass*> classes;
	std::vector<uint8_t> wellFormed;

	Harness()
	{
		IBaseClientDLL* client = static_cast<IBaseClientDLL*>(CreateInterface(QV_VERSION_CLIENT_GAME, nullptr));
		IClientEntityList* list =
			static_cast<IClientEntityList*>(CreateInterface(QV_VERSION_CLIENT_ENTITY_LIST, nullptr));
		updates.Attach(client, list);
		int index = 1;
		for (ClientClass* c = client->GetAllClasses(); c; c = c->m_pNext)
		{
			StandInClass* standIn = new StandInClass(c->m_pNetworkName);
			CollectRecvStandIns(c->m_pRecvTable, "", *standIn, 0);
			FinishRecvStandIn(*standIn);
			classes[c->m_pNetworkName] = standIn;
			// Each class enters once with every property set, at a slot of its own.
			updates.EnterEntity(index, index, &standIn->serverClass, &standIn->paths, &standIn->props);
			for (size_t leaf = 0; leaf < standIn->props.size(); ++leaf)
			{
				const uint32_t words[3] = {static_cast<uint32_t>(leaf * 7), 0x41200000u, 0xC2C80000u};
				updates.ChangedProperty(index, static_cast<int>(leaf), *standIn->props[leaf], words, "text");
			}
			++index;
		}
		updates.LeaveEntity(index, false);
		updates.EndPacket();
		wellFormed = updates.LastPacket();
		updates.ReadPacket();
		updates.ApplyPostDataUpdates();
	}

	void Read(std::vector<uint8_t> bytes)
	{
		updates.QueuePacket(std::move(bytes));
		updates.ReadPacket();
		updates.ApplyPostDataUpdates();
	}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	static Harness* harness = new Harness;
	harness->Read(std::vector<uint8_t>(data, data + size));
	// The same bytes as flips of a packet the decoder knows.
	std::vector<uint8_t> flipped = harness->wellFormed;
	for (size_t i = 0; i < size && !flipped.empty(); ++i)
		flipped[i % flipped.size()] ^= data[i];
	harness->Read(flipped);
	QV_FUZZ_CHECK(g_EntityList.GetHighestServerIndex() < 2048);
	g_EntityList.ReleaseAllEntities();
	harness->Read(harness->wellFormed);
	QV_FUZZ_CHECK(g_EntityList.CountEntities(false) > 0);
	return 0;
}
