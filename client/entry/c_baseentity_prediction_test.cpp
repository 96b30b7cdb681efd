// The entity's prediction hooks: its slots around a packet, the comparison
// that finds errors, the slot arithmetic and the list of predicted entities.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/precacheregistration.h"
#include "client/entry/predictablelist.h"
#include "client/entry/prediction_fields.h"
#include "client/view/cliententitylist.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Checks the prediction hooks by writing known values into slots, changing the live entity and
// seeing what a packet restores or reports. The fixture's Predicted builds a networked entity
// ready for prediction and Predict plays the part of one command saving its result. The
// predictable list, the entity list and the console variable are global, so teardown resets what
// the tests leave behind. A separate test at the end covers precache registrations.
ConVar* Var(const char* name) { return static_cast<ConVar*>(ConCommandBase::FindByName(name)); }

class EntityPrediction : public ::testing::Test
{
protected:
	void TearDown() override
	{
		Var("cl_showerror")->SetValueInt(0);
		g_EntityList.ReleaseAllEntities();
	}

	static C_BaseEntity* Predicted(int index)
	{
		C_BaseEntity* entity = new C_BaseEntity;
		// The index has to be set before InitPredictable, which sorts the entity into the list by
		// it.
		entity->Init(index, -1);
		entity->InitPredictable();
		return entity;
	}

	// What one predicted command leaves in its slot: a networked and a non-networked value.
	static void Predict(C_BaseEntity* entity, int slot, float x)
	{
		entity->m_vecNetworkOrigin = Vector(x, 0, 0);
		entity->m_flGravity = x;
		entity->SaveData("test", slot, PC_EVERYTHING);
	}
};
} // namespace

TEST_F(EntityPrediction, APacketRestoresFromTheLastAcknowledgedSlotAndTheReceivedState)
{
	C_BaseEntity* entity = Predicted(3);
	// Slots 0 to 4 hold gravity 100 to 104, so the value that comes back tells which slot was
	// read.
	for (int slot = 0; slot < 5; ++slot)
		Predict(entity, slot, 100.0f + slot);
	entity->m_vecNetworkOrigin = Vector(7, 0, 0);
	entity->m_flGravity = 7.0f;
	// Saves both kinds of field, since with nothing acknowledged the non-networked gravity comes
	// from here as well.
	entity->SaveData("received", -1, PC_EVERYTHING);

	struct Case
	{
		int acknowledged;
		float origin;
		float gravity;
	} cases[] = {
		{0, 7.0f, 7.0f},	// nothing acknowledged: everything as received
		{3, 7.0f, 102.0f},	// networked as received, the rest from slot 2
		{1, 7.0f, 100.0f},
	};
	for (const Case& c : cases)
	{
		// Neither saved state holds -1, so a field the restore missed is noticed.
		entity->m_vecNetworkOrigin = Vector(-1, -1, -1);
		entity->m_flGravity = -1.0f;
		entity->PreEntityPacketReceived(c.acknowledged);
		EXPECT_EQ(entity->m_vecNetworkOrigin.x, c.origin) << c.acknowledged;
		EXPECT_EQ(entity->m_flGravity, c.gravity) << c.acknowledged;
	}
}

TEST_F(EntityPrediction, SlotsWrapAtNinetyAndRotateOnlyForSaneCounts)
{
	C_BaseEntity* entity = Predicted(4);
	EXPECT_EQ(entity->GetPredictionSlot(95), entity->GetPredictionSlot(5));
	EXPECT_EQ(entity->GetPredictionSlot(-1), entity->GetPredictionSlot(89)) << "no index before the slots";
	EXPECT_GE(entity->GetPredictionStorageSize(), 4);

	// Buffer addresses are compared, since rotating reorders pointers and leaves the contents
	// alone.
	void* before[5];
	for (int i = 0; i < 5; ++i)
		before[i] = entity->GetPredictionSlot(i);
	// The first five become 3 4 0 1 2.
	entity->RotatePredictionSlots(3, 5);
	EXPECT_EQ(entity->GetPredictionSlot(0), before[3]);
	EXPECT_EQ(entity->GetPredictionSlot(1), before[4]);
	EXPECT_EQ(entity->GetPredictionSlot(2), before[0]);
	EXPECT_EQ(entity->GetPredictionSlot(4), before[2]);

	// A negative removal, more removed than in use, and more in use than the 90 slots: each must
	// leave the order alone.
	const int bad[][2] = {{-1, 5}, {6, 5}, {3, 91}};
	for (const auto& counts : bad)
	{
		void* slot0 = entity->GetPredictionSlot(0);
		entity->RotatePredictionSlots(counts[0], counts[1]);
		EXPECT_EQ(entity->GetPredictionSlot(0), slot0) << counts[0] << " of " << counts[1];
	}
	entity->StopPredicting();
	EXPECT_EQ(entity->GetPredictionSlot(0), nullptr);
	EXPECT_FALSE(entity->GetPredictable());
}

TEST_F(EntityPrediction, ReceivedDataIsComparedWithTheLastAcknowledgedPrediction)
{
	C_BaseEntity* seven = Predicted(7);
	C_BaseEntity* eight = Predicted(8);
	for (C_BaseEntity* entity : {seven, eight})
	{
		// Slot 1 is what an acknowledgement of 2 commands is compared with.
		Predict(entity, 1, 10.0f);
		entity->m_flGravity = 55.0f; // non-networked: never an error
	}
	Var("cl_showerror")->SetValueInt(-7);
	qv::LogCapture log;
	seven->m_vecNetworkOrigin = Vector(10.1f, 0, 0);
	EXPECT_FALSE(seven->PostNetworkDataReceived(2)) << "within the origin's tolerance";
	EXPECT_FALSE(seven->PostNetworkDataReceived(0)) << "nothing acknowledged, nothing compared";
	for (C_BaseEntity* entity : {seven, eight})
	{
		entity->m_vecNetworkOrigin = Vector(20, 0, 0);
		// Both entities must report an error in the result, although only entity 7 may write to
		// the log.
		EXPECT_TRUE(entity->PostNetworkDataReceived(2));
	}
	EXPECT_NE(log.Text().find("C_BaseEntity::m_vecNetworkOrigin - vec differs (net 20.000000"), std::string::npos);
	// The second search begins one character past the first match, so finding nothing proves there
	// was a single report.
	EXPECT_EQ(log.Text().find("vec differs", log.Text().find("vec differs") + 1), std::string::npos)
		<< "-7 reports entity 7 only:\n"
		<< log.Text();
}

TEST_F(EntityPrediction, ThePredictableListIsOrderedWithClientCreatedLast)
{
	C_BaseEntity* nine = Predicted(9);
	C_BaseEntity* own = new C_BaseEntity;
	own->InitializeAsClientEntity(nullptr, 0);
	// Added after nine but before three and five, so plain insertion order would put it second.
	predictables()->AddToPredictableList(own->GetRefEHandle());
	C_BaseEntity* three = Predicted(3);
	C_BaseEntity* five = Predicted(5);
	// A repeated add: the count below must stay at 4.
	predictables()->AddToPredictableList(three->GetRefEHandle());

	ASSERT_EQ(predictables()->CountPredictables(), 4);
	C_BaseEntity* expected[] = {three, five, nine, own};
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(predictables()->GetPredictable(i), expected[i]) << i;
	five->Release();
	ASSERT_EQ(predictables()->CountPredictables(), 3) << "a released entity leaves the list";
	EXPECT_EQ(predictables()->GetPredictable(1), nine);
	// Nothing here started prediction on this entity; it was only put on the list by hand.
	// ReleasePredictionState looks for prediction state before it removes a handle, so the test
	// takes this one off itself.
	predictables()->RemoveFromPredictablesList(own->GetRefEHandle());
}

namespace
{
std::vector<std::string> g_precacheOrder;
void Record(void* data) { g_precacheOrder.push_back(static_cast<const char*>(data)); }
} // namespace

TEST(PrecacheRegistrations, RunNewestFirstAndPrecacheClassesByName)
{
	// Writable arrays, because a string literal does not convert to the void* that Record
	// receives.
	static char first[] = "first", second[] = "second";
	// Static, so the registrations outlive the test that made them. The second is constructed
	// later and must therefore run first.
	static PrecacheRegistration a(Record, first);
	static PrecacheRegistration b(Record, second);
	g_precacheOrder.clear();
	RunPrecacheRegistrations();
	// ASSERT stops here if too few ran, before the vector is indexed.
	ASSERT_GE(g_precacheOrder.size(), 2u);
	EXPECT_EQ(g_precacheOrder[0], "second");
	EXPECT_EQ(g_precacheOrder[1], "first");
	qv::LogCapture log;
	static char unknown[] = "no_such_class";
	PrecacheEntityClassByName(unknown);
	EXPECT_TRUE(log.Contains("NULL Ent in UTIL_PrecacheOther\n"));
}
