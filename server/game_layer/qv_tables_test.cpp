// The game layer's network tables as the client reads them blind: each class's
// network name and table, and every property's name, kind, width and flags in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/entity/entity_test_util.h"
#include "server/entity/sendprop.h"

namespace
{
// One expected property. Not all fields count for all kinds: bits is compared for integers only,
// table for data tables, elements for arrays, and flags for everything but data tables.
struct Prop
{
	const char* name;
	SendPropType type;
	int bits;
	int flags;
	const char* table = nullptr; // a data table's table name
	int elements = 1;            // an array's element count
};

struct Table
{
	const char* networkName;
	const char* tableName;
	std::vector<Prop> props;
};

// Fills the table column in array rows, where no table is expected, so that the element count
// after it can be given by position.
const char* kDataTable = nullptr;

// Compares by position, so a property that moved fails just like one that was renamed. The ASSERTs
// leave this helper only, and the test goes on to the next class.
void ExpectTable(const SendTable* table, const char* name, const std::vector<Prop>& props)
{
	ASSERT_NE(table, nullptr) << name;
	EXPECT_STREQ(table->GetName(), name);
	// The counts must agree before the loop, or GetProp could be asked for an index the table does
	// not have.
	ASSERT_EQ(table->GetNumProps(), static_cast<int>(props.size())) << name;
	for (size_t i = 0; i < props.size(); ++i)
	{
		const SendProp* prop = table->GetProp(static_cast<int>(i));
		const Prop& want = props[i];
		// Puts the table and property into each failure message, for example "DT_Item.qvEnabled".
		SCOPED_TRACE(std::string(name) + "." + want.name);
		EXPECT_STREQ(prop->GetName(), want.name);
		EXPECT_EQ(prop->m_Type, want.type);
		if (want.type != DPT_DataTable) // a data table's flags are the builder's
		{
			EXPECT_EQ(prop->m_Flags, want.flags);
		}
		if (want.type == DPT_Int)
		{
			EXPECT_EQ(prop->m_nBits, want.bits);
		}
		if (want.type == DPT_DataTable)
		{
			ASSERT_NE(prop->m_pDataTable, nullptr);
			EXPECT_STREQ(prop->m_pDataTable->GetName(), want.table);
		}
		// An array takes two rows of the same name: first the string property that describes one
		// element, then the array itself, which points to that element. The proxy is checked on
		// the element, as it is what turns the pooled string into text.
		if (want.type == DPT_Array)
		{
			EXPECT_EQ(prop->m_nElements, want.elements);
			ASSERT_NE(prop->m_pArrayProp, nullptr);
			EXPECT_EQ(prop->m_pArrayProp->m_Type, DPT_String);
			EXPECT_EQ(prop->m_pArrayProp->m_ProxyFn, SendProxy_PooledStringToString);
		}
	}
}
} // namespace

TEST(GameLayerTables, EachClassSendsItsFieldsInOrder)
{
	const int U = PROPF_UNSIGNED;
	// The rows stand in the order the properties are sent. A change to a class's send table needs
	// the same change here, in the same place.
	const std::vector<Table> tables = {
		{"QVItem",
		 "DT_Item",
		 {{"baseclass", DPT_DataTable, 0, 0, "DT_BaseAnimating"},
		  {"qv_Icons", DPT_String, 0, 0},
		  {"qv_Icons", DPT_Array, 0, 0, kDataTable, 4},
		  {"qv_Immediate", DPT_Int, 1, U},
		  {"qvAnimItemPickup", DPT_Int, 8, U},
		  {"qvShowInMinimap", DPT_Int, 1, U},
		  {"qvEnabled", DPT_Int, 1, U}}},
		{"QVItemTrig",
		 "DT_ItemTrig",
		 {{"baseclass", DPT_DataTable, 0, 0, "DT_BaseEntity"},
		  {"qv_ItemEntNames", DPT_String, 0, 0},
		  {"qv_ItemEntNames", DPT_Array, 0, 0, kDataTable, 4},
		  {"qvDelete", DPT_Int, 1, U},
		  {"qvAnimItemUse", DPT_Int, 8, U}}},
		{"QVTrigger",
		 "DT_QVTrigger",
		 {{"baseclass", DPT_DataTable, 0, 0, "DT_BaseEntity"},
		  {"qv_TrigName", DPT_String, 0, 0},
		  {"qv_TrigName", DPT_Array, 0, 0, kDataTable, 1},
		  {"qvDelete", DPT_Int, 1, U},
		  {"qvAnimUse", DPT_Int, 8, U}}},
		{"QVMinimapInfo",
		 "DT_MinimapInfo",
		 {{"baseclass", DPT_DataTable, 0, 0, "DT_BaseEntity"},
		  {"m_ImagePath", DPT_String, 0, 0},
		  {"m_MapA_x", DPT_Int, 32, 0},
		  {"m_MapA_y", DPT_Int, 32, 0},
		  {"m_MapB_x", DPT_Int, 32, 0},
		  {"m_MapB_y", DPT_Int, 32, 0},
		  {"m_WorldA_x", DPT_Int, 32, 0},
		  {"m_WorldA_y", DPT_Int, 32, 0},
		  {"m_WorldB_x", DPT_Int, 32, 0},
		  {"m_WorldB_y", DPT_Int, 32, 0},
		  {"m_Zoom", DPT_Float, 0, PROPF_NOSCALE}}},
		{"QVMinimapMarker",
		 "DT_MinimapMarker",
		 {{"baseclass", DPT_DataTable, 0, 0, "DT_BaseEntity"}, {"m_text", DPT_String, 0, 0}}},
		{"QVGolfBall",
		 "DT_QVGolfBall",
		 {{"baseclass", DPT_DataTable, 0, 0, "DT_PhysicsProp"}, {"m_ballIsAsleep", DPT_Int, 1, U}}},
		{"QVplayer",
		 "DT_KR2_Player",
		 {{"baseclass", DPT_DataTable, 0, 0, "DT_BasePlayer"},
		  {"m_KR2Local", DPT_DataTable, 0, 0, "DT_KR2Local"},
		  {"m_fIsSprinting", DPT_Int, 1, U}}},
	};
	for (const Table& t : tables)
	{
		// The lookup is by network name, which can differ from the table's name: "QVItem" sends
		// "DT_Item".
		ServerClass* serverClass = FindServerClass(t.networkName);
		ASSERT_NE(serverClass, nullptr) << t.networkName;
		ExpectTable(serverClass->m_pTable, t.tableName, t.props);
	}

	// The base game's local data, sent to the player's own client only.
	const SendTable* local = FindServerClass("QVplayer")->m_pTable->GetProp(1)->m_pDataTable;
	// This table was reached through property 1 of the player's table, the m_KR2Local row above,
	// so the order checked there matters here too.
	ExpectTable(local, "DT_KR2Local",
				{{"m_flSuitPower", DPT_Float, 0, U | PROPF_ROUNDUP},
				 {"m_bZooming", DPT_Int, 1, U},
				 {"m_bitsActiveDevices", DPT_Int, 3, U},
				 {"m_iSquadMemberCount", DPT_Int, 32, 0},
				 {"m_iSquadMedicCount", DPT_Int, 32, 0},
				 {"m_fSquadInFollowMode", DPT_Int, 1, U},
				 {"m_bWeaponLowered", DPT_Int, 1, U},
				 {"m_hLadder", DPT_Int, 21, 0x5}});
	// The suit power is a float, and ExpectTable compares widths only for integers, so its 10 bits
	// are checked apart.
	EXPECT_EQ(local->GetProp(0)->m_nBits, 10);
	// Property 7 is m_hLadder, the last row: an entity handle, which needs its own proxy to go out
	// as an integer.
	EXPECT_EQ(local->GetProp(7)->m_ProxyFn, SendProxy_EHandleToInt);
}
