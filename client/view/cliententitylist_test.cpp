// The client entity list: slots, serials, counters and the base-entity list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/entry/c_baseentity.h"
#include "client/view/cliententitylist.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The flag is what the counters look at: of the two client-only entities in the counting test,
// only this kind raises CountEntities(true).
class CSavedClientOnly final : public C_BaseEntity
{
public:
	int GetClassFlags() const override { return ENTCLASS_SAVED_CLIENT_ONLY; }
};

// m_bAsks can change between registration and release, so a test can make the two answers
// disagree.
class CNotifying final : public C_BaseEntity, public IPVSNotifier
{
public:
	IPVSNotifier* GetVisibilityNotifier() override { return m_bAsks ? this : nullptr; }
	void NotifyPVSStatus(bool) override {}
	bool m_bAsks = true;
};

// The least the base list needs: it stores the handle it is given, so slots and serials can be
// tested without a C_BaseEntity.
class CSlotHolder final : public IHandleEntity
{
public:
	void SetRefHandle(const CHandleBase& handle) override { m_handle = handle; }
	const CHandleBase& GetRefHandle() const override { return m_handle; }
	CHandleBase m_handle;
};

class ClientEntityListTest : public ::testing::Test
{
protected:
	// g_EntityList is one global shared by the tests, so whatever a test leaves in it would shift
	// the slots and counters of the next.
	void TearDown() override { g_EntityList.ReleaseAllEntities(); }

	// Nothing here deletes the entity: it ends through its own Release, called by the test or by
	// ReleaseAllEntities in TearDown.
	C_BaseEntity* Networked(int index, int serial = -1)
	{
		C_BaseEntity* entity = new C_BaseEntity;
		entity->Init(index, serial);
		return entity;
	}
};
} // namespace

TEST(BaseEntityList, ClientOnlySlotsStartAfterTheNetworkedOnesAndComeBackLast)
{
	// The holders outlive the list, whose end tells each it has no slot.
	std::vector<std::unique_ptr<CSlotHolder>> holders;
	// Declared before the list for the same reason as the holders: locals are destroyed in reverse
	// order, so the list goes first.
	CSlotHolder networked;
	std::unique_ptr<CBaseEntityList> list(new CBaseEntityList);
	auto add = [&]
	{
		// Each holder is allocated by itself, so its address stays good for the list when the
		// vector grows.
		holders.emplace_back(new CSlotHolder);
		return list->AddNonNetworkableEntity(holders.back().get());
	};
	const CHandleBase first = add();
	// Client-only slots run from 2049 to 4095, 2047 in all. The two taken here leave the 2045 that
	// the loop below uses up.
	EXPECT_EQ(first.GetEntryIndex(), 2049);
	EXPECT_EQ(add().GetEntryIndex(), 2050);
	EXPECT_EQ(holders[0]->GetRefHandle(), first);

	list->ReleaseEntitySlot(first);
	EXPECT_FALSE(holders[0]->GetRefHandle().IsValid());
	EXPECT_EQ(list->LookupEntity(first), nullptr);
	EXPECT_EQ(list->LookupEntity(CHandleBase()), nullptr);
	// If this second release counted, the serial would move on twice and the check for serial + 1
	// below would fail.
	list->ReleaseEntitySlot(first); // a free slot is left alone

	// The 2045 other free client-only slots come first, then the freed one with serial + 1.
	for (int i = 0; i < 2045; ++i)
		EXPECT_NE(add().GetEntryIndex(), MAX_EDICTS);
	const CHandleBase reused = add();
	EXPECT_EQ(reused.GetEntryIndex(), 2049);
	// The mask keeps the expected serial in range where it wraps around.
	EXPECT_EQ(reused.GetSerialNumber(), (first.GetSerialNumber() + 1) & SERIAL_NUM_MASK);
	EXPECT_EQ(list->LookupEntity(first), nullptr) << "the old handle stays stale after reuse";

	try
	{
		// All 2047 slots are taken by now: 2050, the 2045 from the loop and the reused 2049. The
		// fatal report arrives as an exception, so returning normally is the failure.
		add();
		ADD_FAILURE() << "no fatal report";
	}
	catch (const qv::FatalError& e)
	{
		EXPECT_STREQ(e.what(), "CBaseEntityList::AddNonNetworkableEntity: no free slots!");
	}

	// A networked slot keeps its serial unless one is given.
	const int own = list->GetSerialNumber(12);
	EXPECT_EQ(list->AddNetworkableEntity(&networked, 12).GetSerialNumber(), own);
	// Serial 0 need not match the slot's own, because a release goes by the index alone.
	list->ReleaseEntitySlot(CHandleBase(12, 0));
	EXPECT_EQ(list->AddNetworkableEntity(&networked, 12, 77).GetSerialNumber(), 77);
}

TEST_F(ClientEntityListTest, NetworkedSlotsCountAndTheHighestIndexFalls)
{
	Networked(3);
	C_BaseEntity* seven = Networked(7, 42);
	C_BaseEntity* ten = Networked(10);
	// Init hands the given serial through to the slot, so the entity's own handle carries 42.
	EXPECT_EQ(seven->GetRefHandle().GetSerialNumber(), 42);
	EXPECT_EQ(g_EntityList.GetHighestServerIndex(), 10);
	EXPECT_EQ(g_EntityList.CountEntities(false), 3);
	EXPECT_EQ(g_EntityList.NetworkableAtIndex(7), seven->GetClientNetworkable());

	CSavedClientOnly* saved = new CSavedClientOnly;
	saved->InitializeAsClientEntity(nullptr, 0);
	C_BaseEntity* plain = new C_BaseEntity;
	plain->InitializeAsClientEntity(nullptr, 0);
	EXPECT_EQ(g_EntityList.CountEntities(false), 3);
	EXPECT_EQ(g_EntityList.CountEntities(true), 4);
	// The slot is occupied, yet a client-only entity has no networkable to answer with.
	EXPECT_EQ(g_EntityList.NetworkableAtIndex(saved->GetRefHandle().GetEntryIndex()), nullptr);

	// The highest index has to step down over the empty slots 9 and 8 to reach 7, and after the
	// next release over 6, 5 and 4 to reach 3.
	ten->Release();
	EXPECT_EQ(g_EntityList.GetHighestServerIndex(), 7);
	seven->Release();
	EXPECT_EQ(g_EntityList.GetHighestServerIndex(), 3);

	// Lookups trust no index at or past the table's end.
	for (int index : {-1, 4096, 5000, 1 << 30})
	{
		EXPECT_EQ(g_EntityList.GetBaseEntity(index), nullptr) << index;
		EXPECT_EQ(g_EntityList.ClientEntityAtIndex(index), nullptr) << index;
		EXPECT_EQ(g_EntityList.NetworkableAtIndex(index), nullptr) << index;
	}

	// Slot 3 and both client-only entities are still registered here, so the zeros below come from
	// the release and not from an empty list.
	g_EntityList.ReleaseAllEntities();
	EXPECT_EQ(g_EntityList.CountEntities(true), 0);
	EXPECT_EQ(g_EntityList.GetHighestServerIndex(), -1);
	EXPECT_EQ(g_EntityList.BaseEntities().Count(), 0);
}

TEST_F(ClientEntityListTest, TheBaseEntityOfASlotFollowsItsReleaseAndReuse)
{
	C_BaseEntity* first = Networked(12);
	// A copy, because the entity and the handle inside it are gone after Release.
	const CHandleBase firstHandle = first->GetRefHandle();
	EXPECT_EQ(g_EntityList.GetBaseEntity(12), first);
	EXPECT_EQ(g_EntityList.GetBaseEntityFromHandle(firstHandle), first);
	EXPECT_EQ(ClientEntityFromHandle(firstHandle), first);
	EXPECT_EQ(g_EntityList.GetBaseEntityFromHandle(CHandleBase()), nullptr);

	first->Release();
	EXPECT_EQ(g_EntityList.GetBaseEntity(12), nullptr);
	EXPECT_EQ(g_EntityList.GetBaseEntityFromHandle(firstHandle), nullptr);

	// The slot taken again answers with its new entity, the old handle with nothing.
	C_BaseEntity* second = Networked(12);
	EXPECT_EQ(g_EntityList.GetBaseEntity(12), second);
	EXPECT_EQ(g_EntityList.GetBaseEntityFromHandle(second->GetRefHandle()), second);
	EXPECT_EQ(g_EntityList.GetBaseEntityFromHandle(firstHandle), nullptr);

	// A client-only slot likewise, after its serial moved on.
	C_BaseEntity* local = new C_BaseEntity;
	local->InitializeAsClientEntity(nullptr, 0);
	const CHandleBase localHandle = local->GetRefHandle();
	EXPECT_EQ(g_EntityList.GetBaseEntity(localHandle.GetEntryIndex()), local);
	local->Release();
	EXPECT_EQ(g_EntityList.GetBaseEntity(localHandle.GetEntryIndex()), nullptr);
	EXPECT_EQ(g_EntityList.GetBaseEntityFromHandle(localHandle), nullptr);
}

TEST_F(ClientEntityListTest, ReleaseAllGoesOldestFirstAndSkipsDormantInIteration)
{
	std::vector<int> order;
	class CTracked final : public C_BaseEntity
	{
	public:
		CTracked(std::vector<int>* order, int id) : m_order(order), m_id(id) {}
		// Called as the entity is removed, so the ids are written down in the order of release.
		// The base version must still run to finish the removal.
		void UpdateOnRemove() override
		{
			m_order->push_back(m_id);
			C_BaseEntity::UpdateOnRemove();
		}
		std::vector<int>* m_order;
		int m_id;
	};
	// Registration order (slot 20, a client-only slot, slot 5) differs on purpose from slot order,
	// which would give 3, 1, 2 instead of 1, 2, 3.
	CTracked* a = new CTracked(&order, 1);
	a->Init(20, -1);
	CTracked* b = new CTracked(&order, 2);
	b->InitializeAsClientEntity(nullptr, 0);
	CTracked* c = new CTracked(&order, 3);
	c->Init(5, -1);

	// Networked entities are dormant until the server sends them; client-only ones never are.
	a->NotifyShouldTransmit(TRANSMIT_CHANGE_START);
	CNonDormantEntityIterator it;
	std::vector<C_BaseEntity*> seen;
	for (C_BaseEntity* e = it.Next(); e; e = it.Next())
		seen.push_back(e);
	// c had no transmit notice, so it is still dormant and left out. The release below takes it
	// all the same.
	EXPECT_EQ(seen, (std::vector<C_BaseEntity*>{a, b}));
	EXPECT_FALSE(b->IsDormant());

	g_EntityList.ReleaseAllEntities();
	EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(ClientEntityListTest, PVSNotifiersAreKeptOnlyForEntitiesThatAskAndWarnWhenMissing)
{
	C_BaseEntity* quiet = new C_BaseEntity;
	quiet->InitializeAsClientEntity(nullptr, 0);
	CNotifying* loud = new CNotifying;
	loud->InitializeAsClientEntity(nullptr, 0);
	CNotifying* late = new CNotifying;
	late->m_bAsks = false;
	late->InitializeAsClientEntity(nullptr, 0);
	// Only loud answered with a notifier when it was registered; quiet never does, and late did
	// not yet.
	EXPECT_EQ(g_EntityList.PVSNotifiers().Count(), 1);
	qv::LogCapture log;
	quiet->Release();
	loud->Release();
	EXPECT_FALSE(log.Contains("PVS notifier"));
	EXPECT_EQ(g_EntityList.PVSNotifiers().Count(), 0);
	late->m_bAsks = true; // asks only after it was registered
	late->Release();
	EXPECT_TRUE(log.Contains("PVS notifier not in m_PVSNotifierMap\n"));
}
