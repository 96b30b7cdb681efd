// The effect record's receive table: its properties in order, each landing in
// its own field, the surface property one below what arrives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/effects/c_effect_data.h"

namespace
{
// One expected property: its name and type are checked against the table, and its value is what
// gets fed through the proxy.
struct Row
{
	const char* name;
	SendPropType type;
	float value; // an int property gets it as an int
};

// Plays the part of the network decoder for one property: it fills the union member that the type
// calls for, then lets the property's own proxy write to the record at the property's own offset.
// A wrong offset or proxy therefore shows up in the record.
void Receive(const RecvProp& prop, const Row& row, CEffectData& record)
{
	RecvProxyInput data;
	data.m_pRecvProp = &prop;
	if (row.type == DPT_Vector)
	{
		// The three elements differ, so swapped axes are noticed: a row value of 10 sends 10, 11,
		// 12.
		for (int i = 0; i < 3; ++i)
			data.m_Value.m_Vector[i] = row.value + static_cast<float>(i);
	}
	else if (row.type == DPT_Float)
		data.m_Value.m_Float = row.value;
	else
		data.m_Value.m_Int = static_cast<int32_t>(row.value);
	prop.m_ProxyFn(&data, &record, reinterpret_cast<char*>(&record) + prop.m_Offset);
}
} // namespace

TEST(EffectDataRecvTable, EveryPropertyLandsInItsFieldInTableOrder)
{
	const Row rows[] = {
		{"m_vOrigin[0]", DPT_Float, 1.5f},	{"m_vOrigin[1]", DPT_Float, 2.5f},	 {"m_vOrigin[2]", DPT_Float, 3.5f},
		{"m_vStart[0]", DPT_Float, -4.0f},	{"m_vStart[1]", DPT_Float, -5.0f},	 {"m_vStart[2]", DPT_Float, -6.0f},
		{"m_vAngles", DPT_Vector, 10.0f},	{"m_vNormal", DPT_Vector, 20.0f},	 {"m_fFlags", DPT_Int, 7},
		{"m_flMagnitude", DPT_Float, 9.0f}, {"m_flScale", DPT_Float, 0.25f},	 {"m_nAttachmentIndex", DPT_Int, 3},
		{"m_nSurfaceProp", DPT_Int, 0},		{"m_iEffectName", DPT_Int, 12},		 {"m_nMaterial", DPT_Int, 300},
		{"m_nDamageType", DPT_Int, 64},		{"m_nHitBox", DPT_Int, 5},			 {"m_nEntIndex", DPT_Int, 1500},
		{"m_nColor", DPT_Int, 255},			{"m_flRadius", DPT_Float, 100.0f},
	};
	const RecvTable& table = REFERENCE_RECV_TABLE(DT_EffectData);
	EXPECT_STREQ(table.GetName(), "DT_EffectData");
	// A placeholder sits just before the first real property, so index 0 is already m_vOrigin[0].
	EXPECT_STREQ(table.m_pProps[-1].m_pVarName, "should_never_see_this");
	// Must stop the test on a mismatch, because the loop indexes rows by the table's count and
	// would run past the array.
	ASSERT_EQ(table.m_nProps, static_cast<int>(sizeof(rows) / sizeof(rows[0])));
	// One record takes the whole table, so a property that writes over another's field is caught
	// by the checks after the loop.
	CEffectData record;
	for (int i = 0; i < table.m_nProps; ++i)
	{
		EXPECT_STREQ(table.m_pProps[i].m_pVarName, rows[i].name);
		EXPECT_EQ(table.m_pProps[i].m_RecvType, rows[i].type) << rows[i].name;
		Receive(table.m_pProps[i], rows[i], record);
	}
	EXPECT_EQ(record.m_vOrigin, Vector(1.5f, 2.5f, 3.5f));
	EXPECT_EQ(record.m_vStart, Vector(-4.0f, -5.0f, -6.0f));
	EXPECT_TRUE(record.m_vAngles.x == 10.0f && record.m_vAngles.y == 11.0f && record.m_vAngles.z == 12.0f);
	EXPECT_EQ(record.m_vNormal, Vector(20.0f, 21.0f, 22.0f));
	EXPECT_EQ(record.m_fFlags, 7);
	EXPECT_EQ(record.m_flMagnitude, 9.0f);
	EXPECT_EQ(record.m_flScale, 0.25f);
	EXPECT_EQ(record.m_nAttachmentIndex, 3);
	EXPECT_EQ(record.m_nSurfaceProp, -1) << "0 on the wire is no surface";
	EXPECT_EQ(record.m_iEffectName, 12);
	EXPECT_EQ(record.m_nMaterial, 300);
	EXPECT_EQ(record.m_nDamageType, 64);
	EXPECT_EQ(record.m_nHitBox, 5);
	EXPECT_EQ(record.m_nEntIndex, 1500);
	EXPECT_EQ(record.m_nColor, 255);
	EXPECT_EQ(record.m_flRadius, 100.0f);
	EXPECT_EQ(record.m_nExtra, 0) << "never received";

	// The largest value the wire carries is surface 254.
	CEffectData high;
	const Row surface{"m_nSurfaceProp", DPT_Int, 255};
	// Index 12 is the surface property: six floats, two vectors, then flags, magnitude, scale and
	// attachment come before it. The proxy takes one off, so 255 becomes 254.
	Receive(table.m_pProps[12], surface, high);
	EXPECT_EQ(high.m_nSurfaceProp, 254);
}
