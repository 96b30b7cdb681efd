// The host's entity updates against the client's receive tables: each value
// arrives at the width its send property declares, and what the client lacks
// is skipped with one developer warning.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/host_entityupdates.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

// The server library defines this; the test's stand-in classes are never listed.
ServerClass::ServerClass(const char* networkName, SendTable* table)
	: m_pNetworkName(networkName), m_pTable(table), m_pNext(nullptr), m_ClassID(0), m_InstanceBaselineIndex(0)
{
}

namespace
{
SendProp Prop(SendPropType type, int bits, int flags, float low = 0.0f, float high = 0.0f)
{
	SendProp prop;
	prop.m_Type = type;
	prop.m_nBits = bits;
	prop.m_Flags = flags;
	prop.m_fLowValue = low;
	prop.m_fHighValue = high;
	prop.m_fHighLowMul = bits > 0 && bits < 32 ? static_cast<float>((1u << bits) - 1u) / (high - low) : 0.0f;
	return prop;
}

struct Value
{
	uint32_t words[3];
	Value(int i) : words{static_cast<uint32_t>(i), 0, 0} {}
	Value(float x, float y = 0.0f, float z = 0.0f)
	{
		const float v[3] = {x, y, z};
		memcpy(words, v, sizeof(words));
	}
};
} // namespace

TEST(EntityUpdateCodec, ValuesArriveAtTheirWidthsAndWhatTheClientLacksIsSkippedOnce)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("client_demo");
	CHostEntityUpdates updates;
	updates.Attach(host.Client(), host.ClientEntityList());

	ServerClass entityClass("CBaseEntity", nullptr);
	ServerClass unknownClass("CNoSuchClass", nullptr);
	const std::vector<std::string> paths = {
		"m_vecOrigin", "m_iTeamNum", "m_nRenderFX", "m_flElasticity", "m_flShadowCastDistance", "m_nothing", "cqvType"};
	const SendProp origin = Prop(DPT_Vector, 0, PROPF_COORD), team = Prop(DPT_Int, 6, 0),
				   renderFx = Prop(DPT_Int, 8, PROPF_UNSIGNED), elasticity = Prop(DPT_Float, 8, 0, 0.0f, 2.0f),
				   shadow = Prop(DPT_Float, 0, PROPF_NOSCALE), nothing = Prop(DPT_Int, 4, PROPF_UNSIGNED),
				   type = Prop(DPT_Int, 32, 0);
	const std::vector<const SendProp*> props = {&origin, &team, &renderFx, &elasticity, &shadow, &nothing, &type};
	const std::vector<Value> values = {Value(1.5f, -2.25f, 100.03125f),
									   Value(-3),
									   Value(300),
									   Value(0.5f),
									   Value(12.345f),
									   Value(7),
									   Value(0x7FFFFFFF)};

	SetDeveloperLevel(1);
	qv::LogCapture log;
	for (int index : {100, 101, 102})
	{
		updates.EnterEntity(index, 5, index == 101 ? &unknownClass : &entityClass, &paths, &props);
		for (size_t leaf = 0; leaf < props.size(); ++leaf)
			updates.ChangedProperty(index, static_cast<int>(leaf), *props[leaf], values[leaf].words, std::string());
	}
	updates.EndPacket();
	updates.ReadPacket();
	updates.ApplyPostDataUpdates();
	SetDeveloperLevel(0);

	C_BaseEntity* entity = g_EntityList.GetBaseEntity(100);
	ASSERT_NE(entity, nullptr);
	EXPECT_EQ(entity->GetRefHandle().GetSerialNumber(), 5);
	EXPECT_EQ(entity->m_vecNetworkOrigin, Vector(1.5f, -2.25f, 100.03125f)) << "coordinates in 1/32 steps";
	EXPECT_EQ(entity->m_iTeamNum, -3) << "signed in 6 bits";
	EXPECT_EQ(entity->m_nRenderFX, 300 & 0xFF) << "unsigned in 8 bits";
	EXPECT_NEAR(entity->m_flElasticity, 0.5f, 2.0f / 255.0f) << "quantised over 0..2 in 8 bits";
	EXPECT_EQ(entity->m_flShadowCastDistance, 12.345f) << "a whole float";
	EXPECT_EQ(entity->cqvType, 0x7FFFFFFF);
	EXPECT_EQ(host.ClientEntityList()->NetworkableAtIndex(101), nullptr) << "no client class: skipped";
	EXPECT_NE(g_EntityList.GetBaseEntity(102), nullptr) << "the records after a skipped one still arrive";

	std::vector<std::string> unmodelled = updates.Unmodelled();
	std::sort(unmodelled.begin(), unmodelled.end());
	const std::vector<std::string> expected = {
		"1 property of CBaseEntity without a match in DT_BaseEntity (the first \"m_nothing\")",
		"the client's class for CNoSuchClass"};
	EXPECT_EQ(unmodelled, expected) << "once a class";
	updates.Detach();
}
