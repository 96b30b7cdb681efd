// The host's entity updates against the client's receive tables: each value
// arrives at the width its send property declares, and what the client lacks
// is skipped with one developer warning.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "client/effects/c_effect_data.h"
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
// Builds a send property by hand, with only the fields set here. The range matters to quantised
// floats and vectors; whole floats and integers leave it at its default.
SendProp Prop(SendPropType type, int bits, int flags, float low = 0.0f, float high = 0.0f)
{
	SendProp prop;
	prop.m_Type = type;
	prop.m_nBits = bits;
	prop.m_Flags = flags;
	prop.m_fLowValue = low;
	prop.m_fHighValue = high;
	// Quantising steps per unit of range: 8 bits over 0..2 give 255 / 2 = 127.5. Widths of 0 and
	// 32 take the zero branch, which also keeps the shift below the 32 bits of the operand.
	prop.m_fHighLowMul = bits > 0 && bits < 32 ? static_cast<float>((1u << bits) - 1u) / (high - low) : 0.0f;
	return prop;
}

// Bytes from their hexadecimal digits, two a byte.
std::vector<uint8_t> FromHex(const std::string& hex)
{
	std::vector<uint8_t> bytes;
	// Testing i + 1 keeps both digits of a pair inside the string, so a last unpaired digit is
	// dropped. "8f01" becomes the two bytes 0x8f and 0x01.
	for (size_t i = 0; i + 1 < hex.size(); i += 2)
		bytes.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
	return bytes;
}

// One property value in the raw form ChangedProperty takes: three 32-bit words, whatever the type.
// The argument's type picks the constructor, so Value(7) stores an integer and Value(7.0f) the
// bits of a float; the unused words are zero.
struct Value
{
	uint32_t words[3];
	Value(int i) : words{static_cast<uint32_t>(i), 0, 0} {}
	Value(float x, float y = 0.0f, float z = 0.0f)
	{
		const float v[3] = {x, y, z};
		// Copies the bit patterns rather than converting the numbers: 1.5f is stored as
		// 0x3FC00000, not as 1.
		memcpy(words, v, sizeof(words));
	}
};

// The host's decoder attached to the client of a running level.
class EntityUpdateCodec : public ::testing::Test
{
protected:
	// The members below are built before this body runs, so the level is already there when the
	// decoder attaches. The destructor detaches before any of them is destroyed.
	EntityUpdateCodec() { updates.Attach(host.Client(), host.ClientEntityList()); }
	~EntityUpdateCodec() override { updates.Detach(); }

	CQvHost& host = ClientTestHost();
	ClientLevel level{"client_demo"};
	CHostEntityUpdates updates;
	// Needs no table of its own, because each test hands the property paths and definitions to
	// EnterEntity.
	ServerClass entityClass{"CBaseEntity", nullptr};
};
} // namespace

TEST_F(EntityUpdateCodec, ValuesArriveAtTheirWidthsAndWhatTheClientLacksIsSkippedOnce)
{
	ServerClass unknownClass("CNoSuchClass", nullptr);
	// The paths, props and values are parallel: the leaf index passed to ChangedProperty selects
	// the same entry in all three. "m_nothing" is the one the client has no match for, and
	// "cqvType" follows it to show that decoding carries on after an unmatched property.
	const std::vector<std::string> paths = {
		"m_vecOrigin", "m_iTeamNum", "m_nRenderFX", "m_flElasticity", "m_flShadowCastDistance", "m_nothing", "cqvType"};
	const SendProp origin = Prop(DPT_Vector, 0, PROPF_COORD), team = Prop(DPT_Int, 6, 0),
				   renderFx = Prop(DPT_Int, 8, PROPF_UNSIGNED), elasticity = Prop(DPT_Float, 8, 0, 0.0f, 2.0f),
				   shadow = Prop(DPT_Float, 0, PROPF_NOSCALE), nothing = Prop(DPT_Int, 4, PROPF_UNSIGNED),
				   type = Prop(DPT_Int, 32, 0);
	const std::vector<const SendProp*> props = {&origin, &team, &renderFx, &elasticity, &shadow, &nothing, &type};
	// Chosen to strain the widths: -3 needs the sign within 6 bits (-32..31), 300 overflows 8
	// bits, and 100.03125 is 100 plus exactly 1/32.
	const std::vector<Value> values = {Value(1.5f, -2.25f, 100.03125f),
									   Value(-3),
									   Value(300),
									   Value(0.5f),
									   Value(12.345f),
									   Value(7),
									   Value(0x7FFFFFFF)};

	SetDeveloperLevel(1);
	qv::LogCapture log;
	// The class the client lacks sits in the middle, so entity 102 arrives only if the whole
	// record of 101 is stepped over correctly.
	for (int index : {100, 101, 102})
	{
		updates.EnterEntity(index, 5, index == 101 ? &unknownClass : &entityClass, &paths, &props);
		for (size_t leaf = 0; leaf < props.size(); ++leaf)
			updates.ChangedProperty(index, static_cast<int>(leaf), *props[leaf], values[leaf].words, std::string());
	}
	// The packet must be closed before it is read, and the entities are looked up only after the
	// post-data updates have run.
	updates.EndPacket();
	updates.ReadPacket();
	updates.ApplyPostDataUpdates();
	// Lowered before the assertions, because a failing ASSERT leaves the test at once and would
	// otherwise leave the level raised.
	SetDeveloperLevel(0);

	C_BaseEntity* entity = g_EntityList.GetBaseEntity(100);
	ASSERT_NE(entity, nullptr);
	EXPECT_EQ(entity->GetRefHandle().GetSerialNumber(), 5);
	EXPECT_EQ(entity->m_vecNetworkOrigin, Vector(1.5f, -2.25f, 100.03125f)) << "coordinates in 1/32 steps";
	EXPECT_EQ(entity->m_iTeamNum, -3) << "signed in 6 bits";
	// 300 is 0x12C, and its low 8 bits are 0x2C, or 44.
	EXPECT_EQ(entity->m_nRenderFX, 300 & 0xFF) << "unsigned in 8 bits";
	// The tolerance is one quantising step, 2 / 255 or about 0.0078: 0.5 falls between step 63
	// (0.494) and step 64 (0.502).
	EXPECT_NEAR(entity->m_flElasticity, 0.5f, 2.0f / 255.0f) << "quantised over 0..2 in 8 bits";
	EXPECT_EQ(entity->m_flShadowCastDistance, 12.345f) << "a whole float";
	EXPECT_EQ(entity->cqvType, 0x7FFFFFFF);
	EXPECT_EQ(host.ClientEntityList()->NetworkableAtIndex(101), nullptr) << "no client class: skipped";
	EXPECT_NE(g_EntityList.GetBaseEntity(102), nullptr) << "the records after a skipped one still arrive";

	std::vector<std::string> unmodelled = updates.Unmodelled();
	// Sorting frees the comparison from the order of reporting; the entry starting with a digit
	// sorts before the one starting with a letter.
	std::sort(unmodelled.begin(), unmodelled.end());
	// Entities 100 and 102 both sent "m_nothing", yet their class has a single entry with a count
	// of 1.
	const std::vector<std::string> expected = {
		"1 property of CBaseEntity without a match in DT_BaseEntity (the first \"m_nothing\")",
		"the client's class for CNoSuchClass"};
	EXPECT_EQ(unmodelled, expected) << "once a class";
}

TEST_F(EntityUpdateCodec, ANumberThatIsNotFiniteIsRefusedAndThePropertyKeepsItsValue)
{
	const std::vector<std::string> paths = {"m_vecOrigin", "m_flShadowCastDistance", "m_iTeamNum"};
	// Whole floats carry NaN and infinity to the client bit for bit, which a quantised range could
	// not represent.
	const SendProp origin = Prop(DPT_Vector, 0, PROPF_NOSCALE), shadow = Prop(DPT_Float, 0, PROPF_NOSCALE),
				   team = Prop(DPT_Int, 6, 0);
	const std::vector<const SendProp*> props = {&origin, &shadow, &team};
	// Sends one packet of changes to entity 100 and applies it. EnterEntity stays outside, so the
	// second call updates the existing entity instead of entering it again.
	auto send = [&](const std::vector<Value>& values)
	{
		for (size_t leaf = 0; leaf < props.size(); ++leaf)
			updates.ChangedProperty(100, static_cast<int>(leaf), *props[leaf], values[leaf].words, std::string());
		updates.EndPacket();
		updates.ReadPacket();
		updates.ApplyPostDataUpdates();
	};
	updates.EnterEntity(100, 1, &entityClass, &paths, &props);
	// Gives each property a known finite value, so that a refused update can be told from one that
	// reset the property.
	send({Value(1.0f, 2.0f, 3.0f), Value(40.0f), Value(2)});

	const float nan = std::nanf(""), inf = HUGE_VALF;
	SetDeveloperLevel(1);
	qv::LogCapture log;
	// Only the middle component of the vector is bad. The finite 5 and 6 around it must not land
	// either, or the origin would mix two updates.
	send({Value(5.0f, nan, 6.0f), Value(-inf), Value(3)});
	SetDeveloperLevel(0);
	C_BaseEntity* entity = g_EntityList.GetBaseEntity(100);
	ASSERT_NE(entity, nullptr);
	EXPECT_EQ(entity->m_vecNetworkOrigin, Vector(1.0f, 2.0f, 3.0f)) << "one bad component refuses the vector";
	EXPECT_EQ(entity->m_flShadowCastDistance, 40.0f);
	EXPECT_EQ(entity->m_iTeamNum, 3) << "the properties after a refused one still arrive";
	EXPECT_TRUE(log.Contains("CBaseEntity: m_vecOrigin is not a finite number; ignored")) << log.Text();
	EXPECT_TRUE(log.Contains("CBaseEntity: m_flShadowCastDistance is not a finite number; ignored")) << log.Text();
}

// The effect record as the server encodes it (the golden bits of its own test),
// decoded at the widths its table declares and received through the client's
// table: every field lands, the surface property one below.
TEST(EffectDataRecvTable, TheServersGoldenRecordDecodesIntoEveryField)
{
	// The server's widths, in its table's order (which the client's follows).
	const float step = 1023.0f / 4096.0f; // a 12 and a 10 bit float rounded down
	// 17 bits over a range of 32768 give steps of about 0.25, hence the 0.3 tolerance on the
	// positions below.
	const SendProp coordinate = Prop(DPT_Float, 17, 0, -16384.0f, 16384.0f);
	// Entry i describes how field i of the client's table was encoded. For the rounded-down
	// floats, the top is lowered by one step so that the steps come out even: 12 bits have 4095
	// steps of exactly 1023 / 4096, and 50 is kept as step 200, about 49.95.
	const SendProp props[] = {
		coordinate,
		coordinate,
		coordinate,
		coordinate,
		coordinate,
		coordinate,
		Prop(DPT_Vector, 7, 0, 0.0f, 360.0f),
		Prop(DPT_Vector, 0, PROPF_NORMAL),
		Prop(DPT_Int, 8, PROPF_UNSIGNED),
		Prop(DPT_Float, 12, PROPF_ROUNDDOWN, 0.0f, 1023.0f - step),
		Prop(DPT_Float, 0, PROPF_NOSCALE),
		Prop(DPT_Int, 5, PROPF_UNSIGNED),
		Prop(DPT_Int, 8, PROPF_UNSIGNED),
		Prop(DPT_Int, 10, PROPF_UNSIGNED),
		Prop(DPT_Int, 16, PROPF_UNSIGNED),
		Prop(DPT_Int, 32, PROPF_UNSIGNED),
		Prop(DPT_Int, 11, PROPF_UNSIGNED),
		Prop(DPT_Int, 11, PROPF_UNSIGNED),
		Prop(DPT_Int, 8, PROPF_UNSIGNED),
		Prop(DPT_Float, 10, PROPF_ROUNDDOWN, 0.0f, 1023.0f - 1023.0f / 1024.0f),
	};
	std::vector<uint8_t> bytes =
		FromHex("8f01c1f9fd0104fff7031000200004000000f0ff0164000000fc110007b00408000000128001f74000");
	CBitBufferReader reader("golden record", bytes.data(), static_cast<int32_t>(bytes.size()));
	const RecvTable& table = REFERENCE_RECV_TABLE(DT_EffectData);
	// An ASSERT rather than an EXPECT, since the loop indexes props by the table's count and would
	// run past the array if the table were longer.
	ASSERT_EQ(table.m_nProps, static_cast<int>(sizeof(props) / sizeof(props[0])));
	CEffectData record;
	// The fields lie back to back in one bit stream, so a wrong width shifts every field after it,
	// not just its own.
	for (int i = 0; i < table.m_nProps; ++i)
	{
		RecvProxyInput data;
		data.m_pRecvProp = &table.m_pProps[i];
		std::string text;
		DecodePropertyValue(reader, props[i], data.m_Value, text);
		// The proxy gets the address of its field, the record's base plus the property's offset,
		// and may adjust the decoded value before storing it, as the surface property shows.
		data.m_pRecvProp->m_ProxyFn(&data, &record, reinterpret_cast<char*>(&record) + data.m_pRecvProp->m_Offset);
	}
	// Catches a wrong width in the last field too, which no later value would reveal.
	EXPECT_EQ(reader.GetNumBitsRead(), 322) << "the server's 322 bits, no more, no fewer";
	EXPECT_NEAR(record.m_vOrigin.x, 100.0f, 0.3f);
	EXPECT_NEAR(record.m_vOrigin.y, -200.0f, 0.3f);
	EXPECT_NEAR(record.m_vOrigin.z, 32.0f, 0.3f);
	EXPECT_NEAR(record.m_vStart.x, -8.0f, 0.3f);
	EXPECT_NEAR(record.m_vStart.y, 16.0f, 0.3f);
	// 7 bits over 360 degrees give steps of 360 / 127, about 2.83.
	EXPECT_NEAR(record.m_vAngles.y, 90.0f, 3.0f);
	EXPECT_NEAR(record.m_vNormal.z, 1.0f, 0.01f);
	EXPECT_EQ(record.m_fFlags, 3);
	EXPECT_NEAR(record.m_flMagnitude, 50.0f, 0.3f);
	EXPECT_EQ(record.m_flScale, 1.0f);
	EXPECT_EQ(record.m_nAttachmentIndex, 2);
	EXPECT_EQ(record.m_nSurfaceProp, -1) << "sent as 0";
	EXPECT_EQ(record.m_iEffectName, 7);
	EXPECT_EQ(record.m_nMaterial, 300);
	// Bit 31 is set, so the cast compares the value as an unsigned pattern rather than as a
	// negative number.
	EXPECT_EQ(static_cast<uint32_t>(record.m_nDamageType), 0x80000002u);
	EXPECT_EQ(record.m_nHitBox, 4);
	EXPECT_EQ(record.m_nEntIndex, 12);
	EXPECT_EQ(record.m_nColor, 247);
	EXPECT_NEAR(record.m_flRadius, 64.0f, 1.0f);
}
