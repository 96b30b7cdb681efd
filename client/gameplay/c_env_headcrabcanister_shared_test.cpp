// The canister's flight record as the client receives it: the fifteen properties
// the server sends, in its order, each landing whole in its own field, so the
// client's path is the server's.
#include <gtest/gtest.h>

#include "client/entry/dt_recv.h"
#include "shared/gameplay/env_headcrabcanister_shared.h"

EXTERN_RECV_TABLE(DT_EnvHeadcrabCanisterShared);

// Drives each property through its own proxy by hand, with no network message, so a wrong name,
// type, offset or order in the table shows up here.
TEST(CanisterFlightRecvTable, EveryPropertyLandsWholeInItsFieldInTheServersOrder)
{
	struct Row
	{
		const char* name;
		SendPropType type;
		float value; // a vector gets value, value + 1, value + 2
	} rows[] = {
		{"m_flFlightSpeed", DPT_Float, 1234.5678f},	{"m_flLaunchTime", DPT_Float, 10.015f},
		{"m_vecParabolaDirection", DPT_Vector, 0.6f}, {"m_flFlightTime", DPT_Float, 3.3333333f},
		{"m_flWorldEnterTime", DPT_Float, 1.2345678f}, {"m_flInitialZSpeed", DPT_Float, -0.1234567f},
		{"m_flZAcceleration", DPT_Float, 98.7654321f}, {"m_flHorizSpeed", DPT_Float, 12.3456789f},
		{"m_vecStartPosition", DPT_Vector, -4096.125f}, {"m_vecEnterWorldPosition", DPT_Vector, 777.777f},
		{"m_vecDirection", DPT_Vector, -0.5f},		  {"m_vecStartAngles", DPT_Vector, 45.0f},
		{"m_vecSkyboxOrigin", DPT_Vector, 16.0f},	  {"m_flSkyboxScale", DPT_Float, 16.0f},
		{"m_bInSkybox", DPT_Int, 1.0f},
	};
	const RecvTable& table = REFERENCE_RECV_TABLE(DT_EnvHeadcrabCanisterShared);
	EXPECT_STREQ(table.GetName(), "DT_EnvHeadcrabCanisterShared");
	// This must stop the test on failure: the loop below runs to the table's count and would read
	// past the end of rows if the table were longer.
	ASSERT_EQ(table.m_nProps, 15);
	CEnvHeadcrabCanisterShared record;
	for (int i = 0; i < table.m_nProps; ++i)
	{
		const RecvProp& prop = table.m_pProps[i];
		EXPECT_STREQ(prop.m_pVarName, rows[i].name);
		EXPECT_EQ(prop.m_RecvType, rows[i].type) << rows[i].name;
		RecvProxyInput data;
		data.m_pRecvProp = &prop;
		// The value goes into the member that matches the row's type. A vector row of 0.6 becomes
		// 0.6, 1.6, 2.6, so swapped or dropped components would show.
		if (rows[i].type == DPT_Vector)
			for (int k = 0; k < 3; ++k)
				data.m_Value.m_Vector[k] = rows[i].value + static_cast<float>(k);
		else if (rows[i].type == DPT_Float)
			data.m_Value.m_Float = rows[i].value;
		else
			data.m_Value.m_Int = static_cast<int32_t>(rows[i].value);
		// The proxy writes at the record's start plus the property's offset, so a wrong offset
		// fills some other field.
		prop.m_ProxyFn(&data, &record, reinterpret_cast<char*>(&record) + prop.m_Offset);
	}
	// Exact comparison is intended: nothing is calculated on the way, so any quantising or
	// narrowing of a float fails.
	EXPECT_EQ(record.m_flFlightSpeed, 1234.5678f);
	EXPECT_EQ(record.m_flLaunchTime, 10.015f);
	EXPECT_EQ(record.m_vecParabolaDirection, Vector(0.6f, 1.6f, 2.6f));
	EXPECT_EQ(record.m_flFlightTime, 3.3333333f);
	EXPECT_EQ(record.m_flWorldEnterTime, 1.2345678f);
	EXPECT_EQ(record.m_flInitialZSpeed, -0.1234567f);
	EXPECT_EQ(record.m_flZAcceleration, 98.7654321f);
	EXPECT_EQ(record.m_flHorizSpeed, 12.3456789f);
	// Eighths of this size are exact in a float, so adding 1 and 2 to -4096.125 loses nothing.
	EXPECT_EQ(record.m_vecStartPosition, Vector(-4096.125f, -4095.125f, -4094.125f));
	EXPECT_EQ(record.m_vecEnterWorldPosition, Vector(777.777f, 778.777f, 779.777f));
	EXPECT_EQ(record.m_vecDirection, Vector(-0.5f, 0.5f, 1.5f));
	EXPECT_EQ(record.m_vecStartAngles, Vector(45.0f, 46.0f, 47.0f));
	EXPECT_EQ(record.m_vecSkyboxOrigin, Vector(16.0f, 17.0f, 18.0f));
	EXPECT_EQ(record.m_flSkyboxScale, 16.0f);
	// The flag travels as an integer: 1.0 in the row is cast to 1 and has to arrive as true.
	EXPECT_TRUE(record.m_bInSkybox);
	// The launch height is the server's own: it is not sent.
	EXPECT_EQ(record.m_flLaunchHeight, 0.0f);
}
