// Entity updates as the client reads them: any bytes, read as a packet and as
// flips of a well-formed packet of one class, make entities or are refused, never more.
// The server's classes are stood in for by tables with the same leaves as the
// client's, each property sent at a width of its kind.
#include <cstdint>
#include <map>
#include <set>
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

// The client's entity list, with a note of every slot the decoder asks for: each record of a
// packet asks for its entity's slot before it is read.
class CTouchedList final : public IClientEntityList
{
public:
	explicit CTouchedList(IClientEntityList& list) : m_list(list) {}
	IClientNetworkable* NetworkableAtIndex(int index) override
	{
		if (index >= 0 && index < NUM_ENT_ENTRIES)
			touched.insert(index);
		return m_list.NetworkableAtIndex(index);
	}
	IClientNetworkable* NetworkableFromHandle(CHandleBase handle) override { return m_list.NetworkableFromHandle(handle); }
	IClientUnknown* ResolveClientUnknown(CHandleBase handle) override { return m_list.ResolveClientUnknown(handle); }
	IClientEntity* ClientEntityAtIndex(int index) override { return m_list.ClientEntityAtIndex(index); }
	IClientEntity* ClientEntityFromHandle(CHandleBase handle) override { return m_list.ClientEntityFromHandle(handle); }
	int CountEntities(bool includeClientOnly) override { return m_list.CountEntities(includeClientOnly); }
	int GetHighestServerIndex() override { return m_list.GetHighestServerIndex(); }
	void SetMaxServerEntities(int count) override { m_list.SetMaxServerEntities(count); }
	int GetMaxServerEntities() override { return m_list.GetMaxServerEntities(); }

	std::set<int> touched;

private:
	IClientEntityList& m_list;
};

void ReleaseSlot(int slot)
{
	const CHandleBase handle(slot, g_EntityList.GetSerialNumber(slot));
	if (IClientNetworkable* networkable = g_EntityList.NetworkableFromHandle(handle))
		networkable->Release();
	else if (IClientUnknown* unknown = g_EntityList.ResolveClientUnknown(handle))
	{
		if (IClientThinkable* thinkable = unknown->GetClientThinkable())
			thinkable->Release();
	}
	g_EntityList.ReleaseEntitySlot(handle);
}

// Every client class entered once with every property set, each at a slot of its own: the
// state every input meets. Made again after each input only where the input reached (a whole
// packet of every class took nine tenths of each input's time), so that no input's run
// depends on the one before.
struct Harness
{
	CHostEntityUpdates updates;
	std::map<std::string, StandInClass*> classes;
	// By slot: the packet that enters its class with every property set, which an input flips.
	std::vector<std::vector<uint8_t>> entering;
	std::set<std::pair<int, int>> standing; // the slots and serials of the entities that state holds
	CTouchedList* list;

	Harness()
	{
		IBaseClientDLL* client = static_cast<IBaseClientDLL*>(CreateInterface(QV_VERSION_CLIENT_GAME, nullptr));
		list = new CTouchedList(
			*static_cast<IClientEntityList*>(CreateInterface(QV_VERSION_CLIENT_ENTITY_LIST, nullptr)));
		updates.Attach(client, list);
		entering.emplace_back(); // slot 0 is the world's, which no class enters here
		int index = 1;
		for (ClientClass* c = client->GetAllClasses(); c; c = c->m_pNext)
		{
			StandInClass* standIn = new StandInClass(c->m_pNetworkName);
			CollectRecvStandIns(c->m_pRecvTable, "", *standIn, 0);
			FinishRecvStandIn(*standIn);
			classes[c->m_pNetworkName] = standIn;
			Enter(index, *standIn);
			updates.EndPacket();
			entering.push_back(updates.LastPacket());
			updates.ReadPacket();
			++index;
		}
		updates.ApplyPostDataUpdates();
		// An input's first byte chooses the class whose packet it flips.
		QV_FUZZ_CHECK(entering.size() > 1 && entering.size() <= 257);
		Note();
	}

	void Enter(int index, StandInClass& standIn)
	{
		updates.EnterEntity(index, index, &standIn.serverClass, &standIn.paths, &standIn.props);
		for (size_t leaf = 0; leaf < standIn.props.size(); ++leaf)
		{
			const uint32_t words[3] = {static_cast<uint32_t>(leaf * 7), 0x41200000u, 0xC2C80000u};
			updates.ChangedProperty(index, static_cast<int>(leaf), *standIn.props[leaf], words, "text");
		}
	}

	void Read(std::vector<uint8_t> bytes)
	{
		updates.QueuePacket(std::move(bytes));
		updates.ReadPacket();
		updates.ApplyPostDataUpdates();
	}

	// Back to the state every input meets: what the input reached, and any entity it made or
	// took away, go, and the class slots among them enter again as they stood.
	void Restore()
	{
		std::set<int> again = list->touched;
		for (const auto& entity : standing)
			if (g_EntityList.GetSerialNumber(entity.first) != entity.second ||
				!g_EntityList.ResolveClientUnknown(CHandleBase(entity.first, entity.second)))
				again.insert(entity.first);
		for (int slot : again)
			if (g_EntityList.ResolveClientUnknown(CHandleBase(slot, g_EntityList.GetSerialNumber(slot))))
				ReleaseSlot(slot);
		std::vector<int> made;
		for (int slot = g_EntityList.FirstActiveSlot(); slot != -1; slot = g_EntityList.NextActiveSlot(slot))
			if (!standing.count(std::make_pair(slot, g_EntityList.GetSerialNumber(slot))))
				made.push_back(slot);
		for (int slot : made)
			ReleaseSlot(slot);
		for (int slot : again)
		{
			if (slot <= 0 || slot >= static_cast<int>(entering.size()))
				continue;
			updates.QueuePacket(entering[size_t(slot)]);
			updates.ReadPacket();
		}
		updates.ApplyPostDataUpdates();
		// What the class slots make of their own as they enter (a client-only child) is made anew.
		Note();
	}

	void Note()
	{
		standing.clear();
		for (int slot = g_EntityList.FirstActiveSlot(); slot != -1; slot = g_EntityList.NextActiveSlot(slot))
			standing.emplace(slot, g_EntityList.GetSerialNumber(slot));
		list->touched.clear();
	}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	static Harness* harness = new Harness;
	harness->Read(std::vector<uint8_t>(data, data + size));
	// The rest as flips of a packet the decoder knows, the one that enters the class the first
	// byte chooses. A packet of every class took nine tenths of each input's time, and the
	// classes past the flipped bytes were read unchanged by every input.
	if (size > 0)
	{
		const size_t classes = harness->entering.size() - 1;
		std::vector<uint8_t> flipped = harness->entering[1 + data[0] % classes];
		for (size_t i = 1; i < size && !flipped.empty(); ++i)
			flipped[(i - 1) % flipped.size()] ^= data[i];
		harness->Read(flipped);
	}
	QV_FUZZ_CHECK(g_EntityList.GetHighestServerIndex() < 2048);
	harness->Restore();
	QV_FUZZ_CHECK(g_EntityList.CountEntities(false) > 0);
	return 0;
}
