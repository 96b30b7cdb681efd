// Server and shared utilities: angle and vector helpers, shared random numbers,
// decryption, text, water, shakes, the check client and the debug commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/vmatrix.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_partition.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/client.h"
#include "server/entry/server_game.h"
#include "server/entry/engine_interfaces.h"
#include "platform/engine/convar_registry.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entity/variant.h"
#include "platform/host/host_services.h"
#include "shared/entry/icekey.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/player/player.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_world.h"
#include "shared/physics/contents.h"
#include "server/entity/entitylist.h"

// Defined in util_pvs.cpp. The notarget test switches it directly and sets it back to 0, because
// the variable outlives the test's level.
extern ConVar sv_strict_notarget;

TEST(SharedUtilities, AngleHelpers)
{
	struct Case
	{
		// The expected angles show the conventions: (0, -1, 0) wraps from -90 to a yaw of 270, and
		// (1, 0, -1) has a pitch of 45 because downwards is positive. The first two vectors have
		// no horizontal part and so take the special vertical values.
		Vector v;
		float yaw, pitch;
	} cases[] = {
		{Vector(0, 0, 5), 0.0f, -180.0f},
		{Vector(0, 0, -1), 0.0f, 180.0f},
		{Vector(0, -1, 0), 270.0f, 0.0f},
		{Vector(1, 1, 0), 45.0f, 0.0f},
		{Vector(1, 0, -1), 0.0f, 45.0f},
	};
	for (const Case& c : cases)
	{
		EXPECT_NEAR(UTIL_VecToYaw(c.v), c.yaw, 1e-3f) << c.v.x << " " << c.v.y << " " << c.v.z;
		EXPECT_NEAR(UTIL_VecToPitch(c.v), c.pitch, 1e-3f) << c.v.x << " " << c.v.y << " " << c.v.z;
	}
	Vector yaw90 = UTIL_YawToVector(90.0f);
	// Converting 90 degrees to radians in float leaves a cosine that is not exactly 0, hence the
	// tolerance.
	EXPECT_NEAR(yaw90.x, 0.0f, 1e-6f);
	EXPECT_NEAR(yaw90.y, 1.0f, 1e-6f);

	// In the frame of an entity turned 90 degrees left, world +x lies to its right.
	Matrix3x4 frame;
	AnglesToMatrix(QAngle(0, 90, 0), frame);
	// The frame's forward column is (0, 1, 0) and its left column (-1, 0, 0). The direction gives
	// 0 and -1 against them, and with the second negated the yaw is 90.
	EXPECT_NEAR(UTIL_VecToYawInFrame(frame, Vector(1, 0, 0)), 90.0f, 1e-3f);
}

TEST(SharedUtilities, SignedDistanceToSegment)
{
	// Starts at a value the first call cannot produce, so the 5 expected below must have been
	// written by it.
	float projection = -1.0f;
	Vector nearest;
	// The unit direction is (1, 0, 0) and the point lies 5 along it, between 0 and 10. The nearest
	// point is (5, 0, 0), at a distance of 3.
	EXPECT_FLOAT_EQ(UTIL_SignedDistanceToSegment(Vector(5, 3, 0), Vector(0, 0, 0), Vector(10, 0, 0), &projection,
												 &nearest),
					3.0f);
	EXPECT_FLOAT_EQ(projection, 5.0f);
	EXPECT_EQ(nearest, Vector(5, 0, 0));
	// The point projects to -3, before the start. Its distance to the start is the root of 9 + 16,
	// which is 5, and the sign marks an end point. Both optional outputs are left out here.
	EXPECT_FLOAT_EQ(UTIL_SignedDistanceToSegment(Vector(-3, 4, 0), Vector(0, 0, 0), Vector(10, 0, 0)), -5.0f);
	// A projection of 13 lies past the length of 10, so the distance is taken to the far end: (3,
	// 4) gives 5 again.
	EXPECT_FLOAT_EQ(UTIL_SignedDistanceToSegment(Vector(13, 4, 0), Vector(0, 0, 0), Vector(10, 0, 0), nullptr,
												 &nearest),
					-5.0f);
	EXPECT_EQ(nearest, Vector(10, 0, 0));
	// Equal ends: the direction stays zero, so the point projects onto the start, inside the segment.
	float d = UTIL_SignedDistanceToSegment(Vector(3, 4, 0), Vector(1, 0, 0), Vector(1, 0, 0), &projection, &nearest);
	// From (1, 0, 0) to (3, 4, 0) is (2, 4, 0), so the squared distance is 4 + 16 = 20. The sign
	// is positive because neither end branch is taken.
	EXPECT_FLOAT_EQ(d, std::sqrt(20.0f));
	EXPECT_EQ(nearest, Vector(1, 0, 0));
	EXPECT_EQ(projection, 0.0f);
}

TEST(SharedUtilities, TextParsers)
{
	float v[3];
	// A number missing from the text leaves its component at 0.
	UTIL_StringToVector(v, "1 2");
	EXPECT_EQ(v[0], 1.0f);
	EXPECT_EQ(v[1], 2.0f);
	EXPECT_EQ(v[2], 0.0f);
	color32 colour;
	UTIL_StringToColor32(&colour, "255 128 0 300");
	// A colour channel is one byte, so 300 keeps only its low eight bits: 300 - 256 = 44.
	EXPECT_EQ(colour.a, 44);
	int values[3];
	UTIL_StringToIntArray(values, 3, "1  2");
	EXPECT_EQ(values[0], 1);
	EXPECT_EQ(values[1], 2);
	// The text holds only two numbers, yet the third value is expected to be 2, not the 0 that the
	// vector parser gives for a missing one.
	EXPECT_EQ(values[2], 2);

	char part[16];
	// The comma at index 2 ends the first part, and the rest begins after it.
	const char* rest = UTIL_ParseDelimited(part, sizeof(part), "ab,cd", ',');
	EXPECT_STREQ(part, "ab");
	EXPECT_STREQ(rest, "cd");
	rest = UTIL_ParseDelimited(part, sizeof(part), rest, ',');
	EXPECT_STREQ(part, "cd");
	// The last part has no separator, so the rest is the empty end of the text and not null. Only
	// the next call, given that empty text, returns null.
	EXPECT_STREQ(rest, "");
	EXPECT_EQ(UTIL_ParseDelimited(part, sizeof(part), "", ','), nullptr);
	// The output is emptied even when there is no part left to read.
	EXPECT_STREQ(part, "");
	UTIL_StripAfterHash("name#comment", part, sizeof(part));
	EXPECT_STREQ(part, "name");

	struct TrimCase
	{
		const char* in;
		// A null here means that no text is expected back. A lone quote gives null from
		// TrimChatText, whereas UTIL_StripChatQuotes gives an empty string for it.
		const char* out;
	} trims[] = {{"\"hi\"", "hi"}, {"plain", "plain"}, {"\"", nullptr}, {"", nullptr}, {"\"\"", ""}};
	for (const TrimCase& c : trims)
	{
		char buffer[32];
		// The text is trimmed in place, so each case needs a writable copy of its literal.
		strcpy(buffer, c.in);
		const char* got = TrimChatText(buffer);
		if (!c.out)
			EXPECT_EQ(got, nullptr) << c.in;
		else
			EXPECT_STREQ(got, c.out) << c.in;
	}
	char longText[300];
	// Fills 299 letters, well past the 127 that are to remain.
	memset(longText, 'a', sizeof(longText) - 1);
	longText[299] = '\0';
	EXPECT_EQ(strlen(TrimChatText(longText)), 127u);
}

TEST(SharedUtilities, StripChatQuotesCutsTheBufferAt127)
{
	struct Case
	{
		std::string in;
		const char* out; // null: none
	} cases[] = {
		{"\"hi\"", "hi"},  {"\"", ""},     {"", nullptr}, {"plain", "plain"}, {"\"\"", ""},
		{"\"open", "ope"}, // the last character goes whatever it is
	};
	for (const Case& c : cases)
	{
		// The buffer is writable and holds just the text and its terminator, as the function
		// writes into what it is given.
		std::vector<char> buffer(c.in.begin(), c.in.end());
		buffer.push_back('\0');
		// The result may point one past the start of the buffer, so the buffer stays the owner and
		// must outlive it.
		const char* got = UTIL_StripChatQuotes(buffer.data());
		if (!c.out)
			EXPECT_EQ(got, nullptr) << c.in;
		else
			EXPECT_STREQ(got, c.out) << c.in;
	}
	EXPECT_EQ(UTIL_StripChatQuotes(nullptr), nullptr);

	// Long lines: index 127 of the buffer ends the text, so a quoted one keeps 126.
	struct Long
	{
		bool quoted;
		size_t letters;
		// With 126 letters in quotes the line has 128 characters; dropping the last leaves 127,
		// which needs no cut, and the opening quote is skipped: 126. With 127 letters 128 remain,
		// index 127 is cleared, and 126 are left again.
		size_t kept;
	} lengths[] = {{false, 127, 127}, {false, 128, 127}, {false, 300, 127},
				   {true, 126, 126},  {true, 127, 126},  {true, 300, 126}};
	for (const Long& l : lengths)
	{
		std::string line = std::string(l.letters, 'a');
		if (l.quoted)
			line = "\"" + line + "\"";
		std::vector<char> buffer(line.begin(), line.end());
		buffer.push_back('\0');
		const char* got = UTIL_StripChatQuotes(buffer.data());
		ASSERT_NE(got, nullptr);
		EXPECT_EQ(strlen(got), l.kept) << l.letters << (l.quoted ? " quoted" : "");
	}
}

TEST(SharedUtilities, DecipherTouchesWholeBlocksOnly)
{
	// Thirteen bytes make one whole block of 8 and a tail of 5, so the tail shows what happens to
	// an incomplete block.
	unsigned char plain[13] = {'w', 'e', 'a', 'p', 'o', 'n', 's', '!', 't', 'a', 'i', 'l', '.'};
	unsigned char buffer[13];
	memcpy(buffer, plain, sizeof(buffer));
	UTIL_DecipherBuffer(buffer, sizeof(buffer), "secret!!");
	EXPECT_NE(memcmp(buffer, plain, 8), 0);
	// The five bytes after the block must come through unchanged.
	EXPECT_EQ(memcmp(buffer + 8, plain + 8, 5), 0);
	// Enciphering the block again with the same key gives the text back.
	CIceKey ice(0);
	ice.Set(reinterpret_cast<const unsigned char*>("secret!!"));
	unsigned char again[8];
	ice.Encrypt(buffer, again);
	EXPECT_EQ(memcmp(again, plain, 8), 0);
	// No key: nothing changes; a buffer shorter than a block stays.
	memcpy(buffer, plain, sizeof(buffer));
	// Both calls are expected to do nothing, so one comparison after them covers the two: the
	// first has no key, the second a length one short of a block.
	UTIL_DecipherBuffer(buffer, sizeof(buffer), nullptr);
	UTIL_DecipherBuffer(buffer, 7, "secret!!");
	EXPECT_EQ(memcmp(buffer, plain, sizeof(buffer)), 0);
}

TEST(SharedUtilities, SharedRandomNumbersFollowTheCommandsSeed)
{
	CBaseEntity::SetPredictionRandomSeed(1234);
	// The draw reseeds the generator itself, so the value can be repeated later whatever was drawn
	// in between.
	float a = SharedRandomFloat("spread", 0.0f, 1.0f, 7);
	int seed = SharedRandomSeedFor("spread", 7);
	CBaseEntity::SetPredictionRandomSeed(1234);
	EXPECT_EQ(SharedRandomFloat("spread", 0.0f, 1.0f, 7), a);
	EXPECT_EQ(SharedRandomSeedFor("spread", 7), seed);
	// The ingredients of the seed are changed one at a time, here the extra seed, then the name,
	// and below the command's own seed. Each must change the result by itself.
	EXPECT_NE(SharedRandomSeedFor("spread", 8), seed);
	EXPECT_NE(SharedRandomSeedFor("other", 7), seed);
	CBaseEntity::SetPredictionRandomSeed(1235);
	EXPECT_NE(SharedRandomSeedFor("spread", 7), seed);
	// The seed is static state of CBaseEntity; without this the tests that follow would start with
	// 1235.
	CBaseEntity::SetPredictionRandomSeed(-1);
}

TEST(ServerUtilities, VectorHelpers)
{
	// The first component lies within the default epsilon of 1, so the small second one is wiped
	// out. In the vector below no component comes near 1 and nothing may change.
	Vector d(0.9995f, 0.01f, 0.0f);
	UTIL_SnapDirectionToAxis(d);
	EXPECT_EQ(d, Vector(1, 0, 0));
	Vector keep(0.7f, 0.7f, 0.0f);
	UTIL_SnapDirectionToAxis(keep);
	EXPECT_EQ(keep, Vector(0.7f, 0.7f, 0.0f));

	Vector value(10, -10, 1);
	// With a base of zero the limit falls on the value itself: 10 is cut to 5, -10 to -5, and 1
	// lies inside.
	UTIL_ClampVectorChange(value, Vector(0, 0, 0), Vector(5, 5, 5));
	EXPECT_EQ(value, Vector(5, -5, 1));
	// The height difference of 50 is ignored: the flat direction is (10, 0), normalised to (1, 0),
	// which matches the facing fully.
	EXPECT_FLOAT_EQ(UTIL_FlatDotToTarget(Vector(0, 0, 0), Vector(10, 0, 50), Vector(1, 0, 0)), 1.0f);
	EXPECT_FLOAT_EQ(UTIL_FlatDotToTarget(Vector(0, 0, 0), Vector(0, 10, 0), Vector(1, 0, 0)), 0.0f);

	Vector direction;
	MapEntity_DirectionFromAngles(QAngle(0, 90, 0), -1.0f, 0.0f, direction);
	EXPECT_NEAR(direction.z, 0.0f, 1e-6f);
	// A pitch of 90 gives z the sine, 1, and multiplies the horizontal part, (-1, 0) for a yaw of
	// 180, by a cosine of about 0.
	MapEntity_DirectionFromAngles(QAngle(0, 0, 0), 180.0f, 90.0f, direction);
	EXPECT_NEAR(direction.z, 1.0f, 1e-6f);
	EXPECT_NEAR(direction.x, 0.0f, 1e-6f);
	// A yaw of 0 takes the angles' yaw first, so an angles' yaw of -1 starts from straight up.
	MapEntity_DirectionFromAngles(QAngle(0, -1, 0), 0.0f, 0.0f, direction);
	EXPECT_EQ(direction, Vector(0, 0, 0));

	// The point projects to x = 20, beyond the end at 10. With the last argument true the result
	// stops at that end; with false the line runs on and gives 20.
	EXPECT_EQ(UTIL_ClosestPointOnLine(Vector(0, 0, 0), Vector(10, 0, 0), Vector(20, 5, 0), true), Vector(10, 0, 0));
	EXPECT_EQ(UTIL_ClosestPointOnLine(Vector(0, 0, 0), Vector(10, 0, 0), Vector(20, 5, 0), false), Vector(20, 0, 0));
	// The fixed form counts 512 to the second: 3 s gives 1536. Negative times become 0, and 500 s
	// would be 256000, so it is held at 65535.
	EXPECT_EQ(FadeTimeToFixed(3.0f), 1536);
	EXPECT_EQ(FadeTimeToFixed(-1.0f), 0);
	EXPECT_EQ(FadeTimeToFixed(500.0f), 65535);
	// The amplitude falls off linearly: at half the radius 10 becomes 5. Beyond the radius the
	// result is -1, and a radius of 0 means no fall-off at any distance.
	EXPECT_FLOAT_EQ(ComputeShakeAmplitude(Vector(0, 0, 0), Vector(50, 0, 0), 10.0f, 100.0f), 5.0f);
	EXPECT_FLOAT_EQ(ComputeShakeAmplitude(Vector(0, 0, 0), Vector(150, 0, 0), 10.0f, 100.0f), -1.0f);
	EXPECT_FLOAT_EQ(ComputeShakeAmplitude(Vector(0, 0, 0), Vector(150, 0, 0), 10.0f, 0.0f), 10.0f);
}

namespace
{
// Gives each test a running level with one player in slot 1, so the helpers that look for the
// listen server's host or the check client have someone to find.
class UtilLevelTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		// The level has to be up before a client can connect to it.
		EntityLevelTest::SetUp();
		ClearEffectLines();
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Tester"));
		player = CBaseEntity::FromEdictIndex(1);
		ASSERT_NE(player, nullptr);
		// Connecting may send messages of its own; dropping them lets the tests count from zero.
		TestHost().Clients().Messages().clear();
	}
	void TearDown() override
	{
		// The client leaves while the level still exists. A test that disconnects client 1 itself
		// has to connect it again before it ends.
		TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	// Returns copies, in the order sent, so a result does not grow with later messages and has to
	// be fetched again.
	std::vector<HostUserMessage> Sent(const char* name)
	{
		std::vector<HostUserMessage> found;
		for (const HostUserMessage& message : TestHost().Clients().Messages())
			if (message.name == name)
				found.push_back(message);
		return found;
	}
	CBaseEntity* player = nullptr;
};

float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
	float value;
	// Copied byte by byte because the floats lie at offsets such as 1 and 5, where a direct read
	// through a float pointer would be misaligned.
	memcpy(&value, bytes.data() + offset, sizeof(value));
	return value;
}
} // namespace

TEST_F(UtilLevelTest, ShakesAreCappedAndFallOff)
{
	// A shake that starts reaches only players on the ground, so the flag is set by hand.
	player->AddFlag(FL_ONGROUND);
	UTIL_ScreenShake(player->WorldSpaceCenter(), 40.0f, 5.0f, 1.0f, 0.0f, SHAKE_START);
	std::vector<HostUserMessage> shakes = Sent("Shake");
	ASSERT_EQ(shakes.size(), 1u);
	// One command byte and three floats: 1 + 12 = 13. The amplitude therefore starts at offset 1.
	ASSERT_EQ(shakes[0].bytes.size(), 13u);
	EXPECT_EQ(shakes[0].bytes[0], SHAKE_START);
	// The requested 40 is held at 16.
	EXPECT_EQ(FloatAt(shakes[0].bytes, 1), 16.0f);
	// Out of reach, or in the air: no shake; a stop goes out with amplitude 0.
	UTIL_ScreenShake(player->WorldSpaceCenter() + Vector(500, 0, 0), 10.0f, 5.0f, 1.0f, 100.0f, SHAKE_START);
	player->RemoveFlag(FL_ONGROUND);
	UTIL_ScreenShake(player->WorldSpaceCenter(), 10.0f, 5.0f, 1.0f, 0.0f, SHAKE_START);
	// The count is still that of the first shake, so neither the distant one nor the one in the
	// air was sent.
	EXPECT_EQ(Sent("Shake").size(), 1u);
	// The player is still off the ground here, which shows that a stop is not held back as a start
	// is.
	UTIL_ScreenShake(player->WorldSpaceCenter(), 10.0f, 5.0f, 1.0f, 0.0f, SHAKE_STOP);
	shakes = Sent("Shake");
	ASSERT_EQ(shakes.size(), 2u);
	EXPECT_EQ(FloatAt(shakes[1].bytes, 1), 0.0f);
	// A player standing on the shaking object feels all of it, however far.
	CDamageTarget* lift = CreateDamageTarget("lift", Vector(0, 0, 0));
	player->AddFlag(FL_ONGROUND);
	player->SetGroundEntity(lift);
	UTIL_ScreenShakeObject(lift, Vector(5000, 0, 0), 12.0f, 5.0f, 1.0f, 10.0f, SHAKE_START);
	shakes = Sent("Shake");
	ASSERT_EQ(shakes.size(), 3u);
	// The centre is 5000 units away with a radius of 10, yet the full 12 arrives, because the
	// player's ground entity is the object being shaken. It lies below the cap of 16.
	EXPECT_EQ(FloatAt(shakes[2].bytes, 1), 12.0f);
}

TEST_F(UtilLevelTest, TheCheckClientAndNotarget)
{
	TestHost().RunTicks(2);
	EdictSlot* client = UTIL_GetCurrentCheckClient();
	ASSERT_NE(client, nullptr);
	// Slot 1 holds the only player, so the turn always comes back to it.
	EXPECT_EQ(client, player->edict());
	CDamageTarget* npc = CreateDamageTarget("npc", Vector(100, 0, 0));
	EXPECT_EQ(UTIL_FindClientInPVS(npc->edict()), player->edict());
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "!pvsplayer", nullptr, npc), player);
	player->AddFlag(FL_NOTARGET);
	// Notarget alone does not hide the player. The search for another client returns to slot 1 and
	// keeps it, and only the strict setting makes the lookup refuse it.
	EXPECT_EQ(UTIL_FindClientInPVS(npc->edict()), player->edict());
	sv_strict_notarget.SetValueInt(1);
	EXPECT_EQ(UTIL_FindClientInPVS(npc->edict()), nullptr);
	sv_strict_notarget.SetValueInt(0);
	player->RemoveFlag(FL_NOTARGET);
	// Run after the flag and the setting are restored; the box query returns the entity itself
	// where the others return its edict.
	EXPECT_EQ(UTIL_FindClientInBoxPVS(Vector(0, 0, 0), Vector(1, 1, 1)), player);
}

// The local player's second visible set counts for the frame it was registered in, and holds what its bits hold
// (the host's world is one cluster: bit 0).
TEST_F(UtilLevelTest, AnExtraVisibleSetHoldsForTheFrameItIsRegisteredIn)
{
	CDamageTarget* npc = CreateDamageTarget("npc", Vector(100, 0, 0));
	EXPECT_FALSE(UTIL_HasExtraPVS());
	EXPECT_FALSE(UTIL_FindClientInExtraPVS(npc->edict()));
	// Sets bit 0 of the first byte and leaves the other bytes at 0, so only cluster 0 is visible.
	unsigned char set[8192] = {1};
	UTIL_SetExtraPVS(set, sizeof(set));
	EXPECT_TRUE(UTIL_HasExtraPVS());
	EXPECT_TRUE(UTIL_FindClientInExtraPVS(npc->edict()));
	set[0] = 0;
	// The registered bits are a copy, so the change to the array counts only once it is registered
	// again.
	UTIL_SetExtraPVS(set, sizeof(set));
	// A registered set counts even when it is empty; whether it holds an entity is a separate
	// question.
	EXPECT_TRUE(UTIL_HasExtraPVS());
	EXPECT_FALSE(UTIL_FindClientInExtraPVS(npc->edict())) << "a set that does not hold the NPC";
	set[0] = 1;
	UTIL_SetExtraPVS(set, sizeof(set));
	// A tick advances the frame count, and the frame stored with the set no longer matches.
	TestHost().RunTicks(1);
	EXPECT_FALSE(UTIL_HasExtraPVS()) << "gone with its frame";
	EXPECT_FALSE(UTIL_FindClientInExtraPVS(npc->edict()));
}

TEST_F(UtilLevelTest, WaterLevelsAndBubbles)
{
	// The water's surface lies at z = 40, the height the cases below are measured against.
	TestHost().EngineTrace().AddWorldBox(Vector(-100, -100, 0), Vector(100, 100, 40), CONTAINS_WATER);
	// The last two arguments are the lowest and highest z searched. With both under water the
	// result is the upper, 30; with both above it is the lower, 50. Between 10 and 100 the surface
	// is found to within a unit.
	EXPECT_EQ(UTIL_WaterLevel(Vector(0, 0, 0), 10.0f, 30.0f), 30.0f);
	EXPECT_EQ(UTIL_WaterLevel(Vector(0, 0, 0), 50.0f, 80.0f), 50.0f);
	EXPECT_NEAR(UTIL_WaterLevel(Vector(0, 0, 0), 10.0f, 100.0f), 40.0f, 1.0f);
	// Half the trail lies under water: half the bubbles, cut at the surface.
	UTIL_BubbleTrail(Vector(0, 0, 0), Vector(0, 0, 80), 10);
	std::vector<std::string> trails = EffectLines("te BubbleTrail");
	ASSERT_EQ(trails.size(), 1u);
	// The trail climbs from 0 to 80 and the surface is at 40, so 5 of the 10 bubbles remain.
	EXPECT_EQ(TempEntValue(trails[0], "m_nCount"), 5.0f) << trails[0];
	UTIL_BubbleTrail(Vector(0, 0, 60), Vector(0, 0, 80), 10);
	// Both ends of the second trail lie above the surface, so no further one is sent.
	EXPECT_EQ(EffectLines("te BubbleTrail").size(), 1u);
}

TEST_F(UtilLevelTest, DebugCommandsNeedPlayerOne)
{
	CHostSpatialPartition& partition = TestHost().Partition();
	// The log belongs to the host and may hold entries from earlier, so it is emptied before the
	// entries are counted.
	partition.m_renderLog.clear();
	qv::LogCapture log;
	HostConsole().ExecuteLine("voxeltree_box 0 0 0 10 10 10");
	// Only five numbers are given; the missing sixth is read as 0, as the second log entry shows.
	HostConsole().ExecuteLine("voxeltree_box 0 0 0 10 10");
	HostConsole().ExecuteLine("voxeltree_playerview");
	HostConsole().ExecuteLine("kdtree_test 2");
	// Two boxes and the player's view make three entries. The tree test reports its count in the
	// console log instead.
	ASSERT_EQ(partition.m_renderLog.size(), 3u);
	EXPECT_EQ(partition.m_renderLog[0], "box (0 0 0) (10 10 10) for 10s");
	EXPECT_EQ(partition.m_renderLog[1], "box (0 0 0) (10 10 0) for 10s");
	// The player spawned a unit over the level's player start at the origin and has not come down yet.
	EXPECT_EQ(partition.m_renderLog[2], "playerleafs (-16 -16 1) (16 16 73) for 3s");
	EXPECT_TRUE(log.Contains("Count = "));
	// The queries ran in the profiler's "TraceTotal" scope, and its report follows.
	EXPECT_TRUE(log.Contains("Budget group \"Unaccounted\": ")) << log.Text();
	EXPECT_TRUE(log.Contains("TraceTotal"));

	TestHost().Clients().Disconnect(1, "gone");
	log.Clear();
	HostConsole().ExecuteLine("voxeltree_playerview");
	HostConsole().ExecuteLine("kdtree_test 2");
	// Without player 1 both commands leave the render log as it was.
	EXPECT_EQ(partition.m_renderLog.size(), 3u);
	EXPECT_FALSE(log.Contains("Count = "));
	// TearDown disconnects client 1, so there has to be one again.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Tester"));
}

TEST_F(UtilLevelTest, FilesAreReadWhole)
{
	// Starts at -1, which no outcome of the loader produces, so the checks show that it was
	// written.
	int length = -1;
	unsigned char* text = UTIL_LoadFileForMe("maps/office1.world", &length);
	ASSERT_NE(text, nullptr);
	EXPECT_GT(length, 0);
	// The loader allocates one byte more than the file and ends the data with a zero, so text can
	// be read as a string.
	EXPECT_EQ(text[length], '\0');
	// The caller owns the buffer and has to release it.
	UTIL_FreeFile(text);
	EXPECT_EQ(UTIL_LoadFileForMe("maps/no_such_file.txt", &length), nullptr);
	// The length still held the first file's size; a file that cannot be opened resets it to 0.
	EXPECT_EQ(length, 0);
}

TEST_F(UtilLevelTest, KilltargetNeedsDeveloperAndCheats)
{
	ConVar* developer = g_pDeveloper;
	ASSERT_NE(developer, nullptr);
	ASSERT_NE(sv_cheats, nullptr);
	CDamageTarget* crate = CreateDamageTarget("crate", Vector(100, 0, 0));
	// Cheats stay on for both attempts, so the developer setting alone decides between them.
	sv_cheats->SetValueInt(1);
	developer->SetValueInt(0);
	TestHost().Clients().RunClientCommand(1, "killtarget crate");
	EXPECT_FALSE(crate->IsMarkedForDeletion());
	developer->SetValueInt(1);
	TestHost().Clients().RunClientCommand(1, "killtarget crate");
	// The crate is only marked at this point, so its pointer can still be read.
	EXPECT_TRUE(crate->IsMarkedForDeletion());
	// Both variables outlive the test and are put back to 0 for the next ones.
	developer->SetValueInt(0);
	sv_cheats->SetValueInt(0);
}

TEST_F(UtilLevelTest, PointClientCommandTalksToTheOnlyClient)
{
	CBaseEntity* entity = CreateEntityByName("point_clientcommand");
	ASSERT_NE(entity, nullptr);
	DispatchSpawn(entity);
	std::vector<std::string>& sent = TestHost().Engine().m_clientCommands;
	// This is a reference to the host's own list, so commands sent later appear in it without
	// fetching it again.
	sent.clear();
	variant_t value;
	value.SetString(AllocPooledString("r_drawhud 0"));
	entity->AcceptInput("Command", nullptr, nullptr, value, 0);
	// An empty command must send nothing, which is why the list ends with one entry after two
	// inputs. The number before the colon is the client's index.
	value.SetString(AllocPooledString(""));
	entity->AcceptInput("Command", nullptr, nullptr, value, 0);
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0], "1: r_drawhud 0");
}

TEST_F(UtilLevelTest, AMatrixFromAnEntityTakesItsPlacement)
{
	VMatrix m;
	// Null is accepted and gives the identity.
	m.InitFromEntity(nullptr);
	EXPECT_TRUE(m.IsIdentity());
	CBaseEntity* entity = CreateEntityByName("info_target");
	ASSERT_NE(entity, nullptr);
	DispatchSpawn(entity);
	entity->SetAbsOrigin(Vector(1, 2, 3));
	entity->SetAbsAngles(QAngle(0, 90, 0));
	m.InitFromEntity(entity, 1); // no model, so no attachment: the entity's own placement
	EXPECT_EQ(m.GetTranslation(), Vector(1, 2, 3));
	// A yaw of 90 turns the forward axis onto +y.
	EXPECT_NEAR(m.GetForward().y, 1.0f, 1e-5f);
	EXPECT_NEAR(m[3][3], 1.0f, 1e-6f);
	m.InitFromEntityLocal(entity);
	ASSERT_NE(entity->edict(), nullptr);
	EXPECT_EQ(m.GetTranslation(), Vector(1, 2, 3)) << "no parent: the local placement is the absolute one";
	UTIL_Remove(entity);
}

TEST_F(UtilLevelTest, HudAndHintMessagesCarryTheirFieldsInOrder)
{
	HudTextParams params;
	// Only some fields are set, with values that differ from one another, so that a field written
	// in the wrong place shows up below.
	params.channel = 3;
	params.x = 0.5f;
	params.y = -1.0f;
	params.r1 = 10;
	params.a2 = 40;
	params.effect = 2;
	params.holdTime = 4.0f;
	UTIL_HudMessage(ToBasePlayer(player), params, "hi");
	UTIL_HintText(ToBasePlayer(player), "press E");
	UTIL_HudTextAll("all");
	std::vector<HostUserMessage> hud = Sent("HudMsg");
	ASSERT_EQ(hud.size(), 1u);
	const std::vector<uint8_t>& b = hud[0].bytes;
	// One channel byte, two floats for the position, two colours of four bytes, one effect byte,
	// four floats for the times and "hi" with its terminator.
	ASSERT_EQ(b.size(), 1u + 8u + 8u + 1u + 16u + 3u);
	EXPECT_EQ(b[0], 3);
	EXPECT_EQ(FloatAt(b, 1), 0.5f);
	EXPECT_EQ(FloatAt(b, 5), -1.0f);
	EXPECT_EQ(b[9], 10);
	// The colours start at offset 9, and the second one's alpha is their eighth byte: 9 + 7 = 16.
	// The effect follows at 17.
	EXPECT_EQ(b[16], 40);
	EXPECT_EQ(b[17], 2);
	// The four times start at 18, so the third of them lies at 18 + 8 = 26.
	EXPECT_EQ(FloatAt(b, 26), 4.0f);
	// The range stops one short of the end to leave out the terminator.
	EXPECT_EQ(std::string(b.end() - 3, b.end() - 1), "hi");
	EXPECT_TRUE(hud[0].reliable);
	std::vector<HostUserMessage> hint = Sent("HintText");
	ASSERT_EQ(hint.size(), 1u);
	EXPECT_EQ(hint[0].bytes[0], 1);
	EXPECT_EQ(Sent("HudText").size(), 1u);
}

TEST_F(UtilLevelTest, PickerIsWhatPlayerOneLooksAt)
{
	// The player looks along +x towards the first target; the second stands off along +y, well out
	// of that view.
	player->SetAbsOrigin(Vector(0, 0, 1));
	ToBasePlayer(player)->SnapEyeAngles(QAngle(0, 0, 0));
	CDamageTarget* ahead = CreateDamageTarget("ahead", Vector(150, 0, 0));
	CDamageTarget* aside = CreateDamageTarget("aside", Vector(0, 300, 0));
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "!picker"), ahead);
	// Looking past everything, the entity nearest to the view's line within the cone.
	ToBasePlayer(player)->SnapEyeAngles(QAngle(0, 91, 0));
	// The view is one degree off the direct line, which at 300 units passes about 5 units beside
	// the target's origin.
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "!picker"), aside);
	EXPECT_EQ(FindEntityForDebug(ToBasePlayer(player), "", nullptr), aside);
	// The last argument continues a search after an entity. What the player looks at is a single
	// entity, so there is no second one.
	EXPECT_EQ(FindEntityForDebug(ToBasePlayer(player), "", aside), nullptr);
	EXPECT_EQ(FindEntityForDebug(ToBasePlayer(player), "ahead", nullptr), ahead);
	// The name given here is the class of both targets, so the bits are set on each of them.
	ToggleDebugOverlayBits(ToBasePlayer(player), "test_damage_target", 0x10);
	EXPECT_TRUE(ahead->m_debugOverlays & 0x10);
	EXPECT_TRUE(aside->m_debugOverlays & 0x10);
}

TEST_F(UtilLevelTest, TracersAndBlood)
{
	// An attachment is always sent as index 1.
	UTIL_Tracer(Vector(0, 0, 0), Vector(100, 0, 0), 5, 3, 0.0f, false);
	UTIL_Tracer(Vector(0, 0, 0), Vector(100, 0, 0), 5, -1, 2000.0f, true, "AR2Tracer");
	std::vector<std::string> tracers = EffectLines("effect Tracer");
	// The search text "effect Tracer" does not match "effect AR2Tracer", so each call is counted
	// separately.
	ASSERT_EQ(tracers.size(), 1u);
	// Flag 2 goes with the attachment of the first tracer and flag 1 with the whiz of the second,
	// which was given -1 for its attachment.
	EXPECT_EQ(TempEntValue(tracers[0], "m_EffectData.m_fFlags"), 2.0f) << tracers[0];
	EXPECT_EQ(TempEntValue(tracers[0], "m_EffectData.m_nEntIndex"), 5.0f) << tracers[0];
	EXPECT_EQ(TempEntValue(tracers[0], "m_EffectData.m_nAttachmentIndex"), 1.0f) << tracers[0];
	std::vector<std::string> custom = EffectLines("effect AR2Tracer");
	ASSERT_EQ(custom.size(), 1u);
	EXPECT_EQ(TempEntValue(custom[0], "m_EffectData.m_fFlags"), 1.0f) << custom[0];
	EXPECT_EQ(TempEntValue(custom[0], "m_EffectData.m_nEntIndex"), 5.0f) << custom[0];
	EXPECT_EQ(TempEntValue(custom[0], "m_EffectData.m_flScale"), 2000.0f) << custom[0];

	// Blood follows the engine's gore settings; machines spark instead.
	UTIL_BleedEffect(Vector(0, 0, 0), Vector(0, 0, 1), BLOOD_COLOR_RED, 100);
	std::vector<std::string> blood = EffectLines("effect bloodimpact");
	ASSERT_EQ(blood.size(), 1u);
	// The amount arrives as 100, so the multiplication by five for multiplayer did not apply; it
	// would have been capped at 255.
	EXPECT_EQ(TempEntValue(blood[0], "m_EffectData.m_flScale"), 100.0f) << blood[0];
	EXPECT_EQ(TempEntValue(blood[0], "m_EffectData.m_nColor"), 247.0f) << blood[0];
	ConVar* redBlood = cvar->FindVar("violence_hblood");
	ASSERT_NE(redBlood, nullptr);
	redBlood->SetValueInt(0);
	EXPECT_TRUE(UTIL_IsViolenceReduced());
	UTIL_BleedEffect(Vector(0, 0, 0), Vector(0, 0, 1), BLOOD_COLOR_RED, 100);
	// The count is still 1, so the second bleed sent nothing with red blood off.
	EXPECT_EQ(EffectLines("effect bloodimpact").size(), 1u);
	// The variable outlives the test. It also has to be nonzero before the next check, since one
	// of the four at 0 is enough to count as reduced.
	redBlood->SetValueInt(1);
	EXPECT_FALSE(UTIL_IsViolenceReduced());
	UTIL_BleedEffect(Vector(0, 0, 0), Vector(0, 0, 1), BLOOD_COLOR_MECH, 100);
	// Machines pass the same permission check as yellow blood, so this also relies on
	// violence_ablood being on.
	EXPECT_EQ(EffectLines("te Sparks ").size(), 1u);
	EXPECT_FALSE(UTIL_BloodAllowed(DONT_BLEED));
}

TEST_F(UtilLevelTest, AnEntityIsSweptAtItsCollisionAngles)
{
	// A long thin box, 32 units along its own x axis, dropped onto a floor at z = 0 far from the level.
	CHostEngineTrace& trace = TestHost().EngineTrace();
	// Taken as a copy, because the world is cleared at the end and then rebuilt from these boxes.
	const std::vector<HostWorldBox> before = trace.World();
	// The box reaches from z = -16 to 0, so its top is the floor and the resting height equals the
	// stick's extent below its origin.
	trace.AddWorldBox(Vector(4000, -200, -16), Vector(4400, 200, 0), 1);
	const struct
	{
		int solid;
		QAngle angles;
		// Lying flat, the stick reaches 2 units below its origin; pitched by 90 its long axis is
		// vertical and it reaches 16. The last case has the same pitch but keeps 2, because its
		// box ignores the angles.
		float restingZ;
	} cases[] = {
		{SHAPE_OBB, QAngle(0, 0, 0), 2.0f},
		{SHAPE_OBB, QAngle(90, 0, 0), 16.0f},	// stood on its end
		{SHAPE_VPHYSICS, QAngle(0, 90, 0), 2.0f}, // turned about z: as low as before
		{SHAPE_BBOX, QAngle(90, 0, 0), 2.0f},	// an axis-aligned box never turns
	};
	for (const auto& c : cases)
	{
		CTestEntity* stick = CreateTestEntity("stick");
		stick->SetSolid(c.solid);
		UTIL_SetSize(stick, Vector(-16, -2, -2), Vector(16, 2, 2));
		// A hundred units above the floor lies within the 256 that UTIL_DropToFloor sweeps, so the
		// floor is reached.
		stick->SetAbsOrigin(Vector(4200, 0, 100));
		stick->SetAbsAngles(c.angles);
		ASSERT_EQ(UTIL_DropToFloor(stick, HITS_SOLID), 1);
		EXPECT_NEAR(stick->GetAbsOrigin().z, c.restingZ, 0.05f) << "solid " << c.solid << " pitch " << c.angles.x;
		// Deleted at once so that the next stick, which starts at the same place, does not meet
		// this one on its way down.
		UTIL_RemoveImmediate(stick);
	}
	// The host offers the whole world to be cleared, not a single box, so the earlier boxes are
	// added again afterwards with their contents and surfaces.
	trace.ClearWorld();
	for (const HostWorldBox& box : before)
		trace.AddWorldBox(box.mins, box.maxs, box.contents, box.surfaceProps);
}
