// Ropes under the host: keys, chains linked at activation, breaking, lengths
// that follow moving end points, forces along a chain, the factories; and the
// rope physics beneath the hanging-rope interpolator and the hang solver.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/server_game_entities.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/createentity.h"
#include "server/entry/takedamageinfo.h"
#include "server/world/keyframe_interp.h"
#include "server/world/logic_test_util.h"
#include "server/world/rope.h"
#include "shared/physics/ropephysics.h"

namespace
{
// Keeps the ropes a test makes, so that they can be activated together once all of them exist. The
// list holds plain pointers and does not own them: a test that removes ropes must clear it before
// it calls ActivateAll again.
class RopeTest : public LogicTest
{
protected:
	// Keys go in before the spawn, in the order given, and the origin is set after it. The rope is
	// left without links until ActivateAll runs, because the entity its NextKey names may not have
	// been made yet.
	CRopeKeyframe* Rope(const char* name, const KeyList& keys, const Vector& origin = Vector(0, 0, 0))
	{
		auto* rope = static_cast<CRopeKeyframe*>(CreateEntityByName("keyframe_rope"));
		rope->KeyValue("targetname", name);
		for (const auto& key : keys)
			rope->KeyValue(key.first, key.second);
		DispatchSpawn(rope);
		rope->SetAbsOrigin(origin);
		m_ropes.push_back(rope);
		return rope;
	}
	// Activates what was made, as the map loader does once every entity exists.
	void ActivateAll()
	{
		// Ropes are activated in the order they were made, so a rope can link to one that has not
		// been activated itself. In the chain test a links to b before b has found c.
		for (CRopeKeyframe* rope : m_ropes)
			rope->Activate();
	}
	std::vector<CRopeKeyframe*> m_ropes;
};

TEST_F(RopeTest, KeysSetFlagsSegmentsAndMaterials)
{
	CRopeKeyframe* plain = Rope("plain", {});
	EXPECT_EQ(plain->m_RopeFlags, ROPE_SIMULATE | ROPE_INITIAL_HANG);
	EXPECT_EQ(plain->m_fLockedPoints, ROPE_LOCK_START | ROPE_LOCK_END);
	EXPECT_EQ(plain->m_nSegments, 5);
	EXPECT_FLOAT_EQ(plain->m_Width, 2.0f);

	// The locked value 3 is both ends, ROPE_LOCK_START | ROPE_LOCK_END. The Barbed row passes "0"
	// to show that the value counts and not just the presence of the key. Type does not run in
	// step with the segments: 0 gives 10, 1 gives 4 and 3 gives 2.
	struct Row
	{
		const char* key;
		const char* value;
		int flags, locked, segments;
		const char* material;
	} rows[] = {
		{"Breakable", "1", ROPE_SIMULATE | ROPE_INITIAL_HANG | ROPE_BREAKABLE, 3, 5, nullptr},
		{"Collide", "1", ROPE_SIMULATE | ROPE_INITIAL_HANG | ROPE_COLLIDE, 3, 5, nullptr},
		{"Barbed", "0", ROPE_SIMULATE | ROPE_INITIAL_HANG, 3, 5, nullptr},
		{"Dangling", "1", ROPE_SIMULATE | ROPE_INITIAL_HANG, ROPE_LOCK_START, 5, nullptr},
		{"Type", "0", ROPE_SIMULATE | ROPE_INITIAL_HANG, 3, 10, nullptr},
		{"Type", "1", ROPE_SIMULATE | ROPE_INITIAL_HANG, 3, 4, nullptr},
		{"Type", "3", ROPE_SIMULATE | ROPE_INITIAL_HANG, 3, 2, nullptr},
		{"RopeMaterial", "cable/rope", ROPE_SIMULATE | ROPE_INITIAL_HANG, 3, 5, "cable/rope.vmt"},
		{"RopeMaterial", "cable/CHAIN.VMT", ROPE_SIMULATE | ROPE_INITIAL_HANG, 3, 5, "cable/CHAIN.VMT"},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(std::string(row.key) + "=" + row.value);
		// The ropes of all rows share one name, which does no harm here because this test never
		// activates them and so never links by name.
		CRopeKeyframe* rope = Rope("r", {{row.key, row.value}});
		EXPECT_EQ(rope->m_RopeFlags, row.flags);
		EXPECT_EQ(rope->m_fLockedPoints, row.locked);
		EXPECT_EQ(rope->m_nSegments, row.segments);
		if (row.material)
		{
			// A name without an extension gains ".vmt", while "cable/CHAIN.VMT" stays as written,
			// so the ending is matched whatever its case. The index starts at -1, so a value above
			// 0 shows that the material was registered too.
			EXPECT_STREQ(STRING(rope->m_strRopeMaterialModel), row.material);
			EXPECT_GT(rope->m_iRopeMaterialModel, 0);
		}
	}
}

TEST_F(RopeTest, AChainLinksAtActivationAndBreakingReleasesTheRightEnds)
{
	CRopeKeyframe* a = Rope("a", {{"NextKey", "b"}}, Vector(0, 0, 100));
	CRopeKeyframe* b = Rope("b", {{"NextKey", "c"}, {"Breakable", "1"}}, Vector(100, 0, 100));
	CRopeKeyframe* c = Rope("c", {}, Vector(200, 0, 120));
	ActivateAll();
	EXPECT_EQ(a->m_hStartPoint.Get(), a);
	EXPECT_EQ(a->m_hEndPoint.Get(), b);
	EXPECT_EQ(b->m_hEndPoint.Get(), c);
	EXPECT_EQ(a->m_RopeLength, 100);
	// From b to c is 100 along x and 20 up, and the square root of 10400 is about 101.98. The
	// result 101 shows that the fraction is dropped; rounding would give 102.
	EXPECT_EQ(b->m_RopeLength, 101) << "the distance, whole units";
	EXPECT_TRUE(a->m_bEndPointValid);
	EXPECT_EQ(c->m_hEndPoint.Get(), nullptr);
	EXPECT_FALSE(c->m_RopeFlags & ROPE_SIMULATE) << "no next point and a fixed end";
	// The box is relative to the rope's own origin. From b at (100, 0, 100) to c at (200, 0, 120)
	// the offset is (100, 0, 20), so the near corner stays at zero.
	EXPECT_EQ(b->CollisionProp()->OBBMins(), Vector(0, 0, 0));
	EXPECT_EQ(b->CollisionProp()->OBBMaxs(), Vector(100, 0, 20));

	// Breaking the middle rope lets go of its start and of a's end; c stays.
	Fire(b, "Break");
	EXPECT_EQ(b->m_fLockedPoints, ROPE_LOCK_END);
	EXPECT_EQ(a->m_fLockedPoints, ROPE_LOCK_START);
	EXPECT_EQ(c->m_fLockedPoints, ROPE_LOCK_START | ROPE_LOCK_END);

	// Damage breaks only a breakable rope, and no rope takes any.
	CRopeKeyframe* tough = Rope("tough", {});
	EXPECT_EQ(tough->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 10, DMG_BULLET)), 0);
	EXPECT_EQ(tough->m_fLockedPoints, ROPE_LOCK_START | ROPE_LOCK_END);
	CRopeKeyframe* weak = Rope("weak", {{"Breakable", "1"}});
	// This rope has no next point and was never activated, so breaking must also work when no
	// other rope leads to it.
	weak->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 10, DMG_BULLET));
	EXPECT_EQ(weak->m_fLockedPoints, ROPE_LOCK_END);
}

TEST_F(RopeTest, TheLengthFollowsMovingEndPointsOnlyWithItsFlag)
{
	for (int flags : {1, 0})
	{
		SCOPED_TRACE(flags);
		// The ropes of the pass before were removed at its end, so their pointers must leave the
		// list before ActivateAll walks it.
		m_ropes.clear();
		// Spawnflags 1 is the ROPE_RESIZE bit, the only difference between the two passes.
		CRopeKeyframe* rope = Rope("start", {{"NextKey", "end"}, {"spawnflags", flags ? "1" : "0"}, {"Slack", "5"}});
		CRopeKeyframe* end = Rope("end", {}, Vector(50, 0, 0));
		ActivateAll();
		// At activation the length is the bare distance, 50, although the slack is 5. The slack is
		// added only when a moving end point makes the rope measure itself again: 5 + 60 = 65.
		EXPECT_EQ(rope->m_RopeLength, 50);
		// As movers move: the new place is worked out, and watchers told, on the next look.
		end->SetLocalOrigin(Vector(60, 0, 0));
		end->GetAbsOrigin();
		EXPECT_EQ(rope->m_RopeLength, flags ? 65 : 50) << "slack plus distance";
		EXPECT_EQ(rope->CollisionProp()->OBBMaxs(), Vector(60, 0, 0)) << "the box always follows";
		// Both go at once rather than at the end of a frame, so that in the next pass the name
		// "end" can find only the new entity.
		UTIL_RemoveImmediate(rope);
		UTIL_RemoveImmediate(end);
	}
}

TEST_F(RopeTest, ForcesGoAlongTheChainOnceEvenWhenItClosesOnItself)
{
	// a -> b -> c -> b: a loop further on.
	CRopeKeyframe* a = Rope("a", {{"NextKey", "b"}});
	CRopeKeyframe* b = Rope("b", {{"NextKey", "c"}}, Vector(10, 0, 0));
	// The loop comes back to b, not to a, where the walk begins. A walk that stopped only on
	// meeting its first rope again would go round b and c for ever, so it has to know each rope it
	// has visited.
	CRopeKeyframe* c = Rope("c", {{"NextKey", "b"}}, Vector(20, 0, 0));
	ActivateAll();
	std::vector<HostUserMessage>& messages = TestHost().Clients().Messages();
	struct Row
	{
		// The second value has one number where three are wanted; the missing ones count as zero,
		// so z is 0.
		const char* value;
		float z;
	} rows[] = {{"0 0 250", 250}, {"12", 0}};
	for (const Row& row : rows)
	{
		messages.clear();
		Fire(a, "SetForce", row.value);
		ASSERT_EQ(messages.size(), 3u) << row.value;
		const int expected[] = {a->entindex(), b->entindex(), c->entindex()};
		for (size_t i = 0; i < 3; ++i)
		{
			EXPECT_EQ(messages[i].name, "entity " + std::to_string(expected[i]));
			// The message starts with the force as three floats. The first two reads only move the
			// reader on to z, the component that the rows check.
			CBitBufferReader reader(messages[i].bytes.data(), static_cast<int>(messages[i].bytes.size()));
			reader.ReadFloat();
			reader.ReadFloat();
			EXPECT_FLOAT_EQ(reader.ReadFloat(), row.z) << row.value;
		}
	}
}

TEST_F(RopeTest, FactoriesKeepSegmentsInRangeAndMarkCodeRopes)
{
	CBaseEntity* post = Make("info_target", "post");
	CBaseEntity* hook = Make("info_target", "hook");
	hook->SetAbsOrigin(Vector(0, 0, -80));
	// The segment count is held between 2 and 10: 20 comes down to 10, 1 goes up to 2, and 6 is
	// kept.
	struct Row
	{
		int asked, segments;
	} rows[] = {{20, 10}, {1, 2}, {6, 6}};
	for (const Row& row : rows)
	{
		CRopeKeyframe* rope = CRopeKeyframe::CreateRope(post, hook, 0, 0, 3, "cable/cable.vmt", row.asked);
		ASSERT_NE(rope, nullptr);
		EXPECT_EQ(rope->m_nSegments, row.segments) << row.asked;
		EXPECT_FALSE(rope->m_bCreatedFromMapFile);
		EXPECT_FALSE(rope->m_RopeFlags & ROPE_INITIAL_HANG);
		// The hook is 80 units below the post. The factory measures this itself, since nothing
		// here calls Activate.
		EXPECT_EQ(rope->m_RopeLength, 80);
		EXPECT_FLOAT_EQ(rope->m_Width, 3.0f);
	}
	CRopeKeyframe* hanging = CRopeKeyframe::CreateHangingRope(post, 0, 120, 2, "cable/rope.vmt", 4, true);
	ASSERT_NE(hanging, nullptr);
	// With no entity at the far end only the start is locked, and the length is the one asked for
	// instead of a measured distance.
	EXPECT_EQ(hanging->m_fLockedPoints, ROPE_LOCK_START);
	EXPECT_EQ(hanging->m_RopeLength, 120);
	EXPECT_TRUE(hanging->m_RopeFlags & ROPE_INITIAL_HANG);

	// More sag asks for more slack.
	CRopeKeyframe* span = CRopeKeyframe::CreateRope(post, Make("info_target", "far"), 0, 0, 2, "cable/cable.vmt", 5);
	// The end moves after the rope was made, so SetupHangDistance has to measure the present
	// distance. That distance becomes the length, 200, and the sag is carried by the slack alone.
	span->m_hEndPoint.Get()->SetAbsOrigin(Vector(200, 0, 0));
	span->SetupHangDistance(20);
	const int slackShallow = span->m_Slack;
	span->SetupHangDistance(60);
	EXPECT_EQ(span->m_RopeLength, 200);
	EXPECT_GT(span->m_Slack, slackShallow);
}

TEST_F(RopeTest, ARopeIsAlwaysSentWithBothEndsAndItsSmallerInputsWork)
{
	// The next point here is a plain info_target, so a rope can end at a named entity that is not
	// a rope.
	CRopeKeyframe* a = Rope("a", {{"NextKey", "hook"}});
	CBaseEntity* hook = Make("info_target", "hook");
	ActivateAll();
	// The answer may not depend on the check data, which is null in this call.
	EXPECT_EQ(a->ShouldTransmit(nullptr), FL_EDICT_ALWAYS);
	EXPECT_STREQ(a->GetServerClass()->GetName(), "CRopeKeyframe");
	EXPECT_STREQ(a->GetServerClass()->m_pTable->GetName(), "DT_RopeKeyframe");
	CEdictBitSet transmit;
	TransmitCheck info;
	info.m_pTransmitEdict = &transmit;
	a->SetTransmit(&info, true);
	EXPECT_TRUE(transmit.Get(a->entindex()));
	EXPECT_TRUE(transmit.Get(hook->entindex())) << "the end point goes with it";

	FireValue(a, "SetScrollSpeed", [] { variant_t v; v.SetFloat(2.5f); return v; }());
	EXPECT_FLOAT_EQ(a->m_flScrollSpeed, 2.5f);
	// The stored bit is the reverse of the argument: turning the wind off sets ROPE_NO_WIND.
	a->EnableWind(false);
	EXPECT_TRUE(a->m_RopeFlags & ROPE_NO_WIND);
	a->EnableWind(true);
	EXPECT_FALSE(a->m_RopeFlags & ROPE_NO_WIND);

	// Earlier effects are dropped first, so the single line counted below can come only from this
	// call.
	ClearEffectLines();
	CRopeKeyframe::ShakeRopes(Vector(1, 2, 3), 200, 5);
	EXPECT_EQ(TempEntLines("effect ShakeRopes ").size(), 1u);
}

TEST(RopePhysicsTest, SpringsPullButNeverPushAndOneNodeHasNone)
{
	CRopePhysics<10> rope;
	rope.SetNumNodes(1);
	EXPECT_EQ(rope.NumSprings(), 0);
	rope.SetSpringDistance(-4);
	EXPECT_FLOAT_EQ(rope.GetSpringDistance(), 0.0f);

	rope.SetNumNodes(3);
	rope.SetSpringDistance(10);
	EXPECT_EQ(rope.NumSprings(), 2);
	rope.GetNode(0).position = Vector(0, 0, 0);
	// With a spring distance of 10 the first spring is 20 units too long and the second, from 30
	// to 32, is 8 too short.
	rope.GetNode(1).position = Vector(30, 0, 0); // stretched
	rope.GetNode(2).position = Vector(32, 0, 0); // compressed
	rope.EnforceNodeConstraints(rope.GetNodes(), 3);
	EXPECT_LT(rope.GetNode(1).position.x - rope.GetNode(0).position.x, 15.0f);
	EXPECT_GT(rope.GetNode(0).position.x, 0.0f) << "both ends of a stretched spring move";
}

TEST(RopeInterpolatorTest, AHangingRopeBetweenTwoKeys)
{
	IPositionInterpolator* rope = GetPositionInterpolator(2);
	ASSERT_NE(rope, nullptr);
	IPositionInterpolator* other = GetPositionInterpolator(2);
	EXPECT_NE(rope, other) << "a new one each time";
	other->Release();
	const char* name = nullptr;
	int minKey = 0;
	rope->GetDescription(&name, &minKey, nullptr);
	EXPECT_STREQ(name, "Rope");

	EXPECT_TRUE(rope->HandleKeyValue("type", "1"));
	EXPECT_TRUE(rope->HandleKeyValue("Slack", "150"));
	EXPECT_FALSE(rope->HandleKeyValue("Width", "3"));
	rope->SetKey(0, Vector(0, 0, 0));
	rope->SetKey(1, Vector(300, 0, 0));
	// The keys are 0 and 1. Had this third one been taken, the check on the last point near (300,
	// 0, 0) would fail.
	rope->SetKey(2, Vector(999, 999, 999)); // not one of its keys
	Vector first, middle, last, before, after;
	rope->Interpolate(0.0f, first);
	rope->Interpolate(0.5f, middle);
	rope->Interpolate(1.0f, last);
	rope->Interpolate(-2.0f, before);
	rope->Interpolate(7.0f, after);
	EXPECT_LT(first.DistTo(Vector(0, 0, 0)), 1.0f);
	EXPECT_LT(last.DistTo(Vector(300, 0, 0)), 1.0f);
	EXPECT_LT(middle.z, -20.0f) << "it sags";
	EXPECT_NEAR(middle.x, 150.0f, 10.0f);
	// The comparison is exact, so asking again must not let the rope settle any further between
	// calls.
	EXPECT_EQ(before, first) << "times outside 0..1 are clamped";
	EXPECT_EQ(after, last);
	rope->Release();
}

// A side view of hanging ropes between two posts 400 units apart, one per slack
// and segment count, written to bin/shots/rope_sag.png.
TEST(RopeInterpolatorTest, MoreSlackHangsLowerAndAPictureShowsIt)
{
	constexpr int kWide = 480, kTall = 320;
	// World x from 0 to 400 lands on pixels 40 to 440. Screen y grows downwards, so z is turned
	// over: 0 is drawn at 40, and a sag of 280 would reach 320, just past the bottom edge.
	auto pixelX = [](float x) { return static_cast<int>(std::lround(x + 40.0f)); };
	auto pixelY = [](float z) { return static_cast<int>(std::lround(40.0f - z)); };
	// The rows must stay in order of growing slack, because the loop expects each rope to hang
	// lower than the one before.
	struct Row
	{
		const char* slack;
		const char* type;
		Color color;
	} rows[] = {{"120", "2", Color(240, 200, 60, 255)},
				{"160", "1", Color(60, 200, 90, 255)},
				{"250", "0", Color(60, 120, 255, 255)},
				{"400", "0", Color(240, 60, 50, 255)}};
	CHostGui gui;
	gui.SetScreenSize(kWide, kTall);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	surface.SetDrawColor(200, 200, 200, 255);
	surface.FillRect(pixelX(0) - 3, pixelY(0) - 3, pixelX(0) + 4, pixelY(0) + 4);
	surface.FillRect(pixelX(400) - 3, pixelY(0) - 3, pixelX(400) + 4, pixelY(0) + 4);
	// Each lowest value starts at 0, so the first row always passes against 1 and only sets the
	// mark for the second.
	float lastLowest = 1.0f;
	for (const Row& row : rows)
	{
		// A new interpolator for each row keeps the keys and slack of one rope out of the next.
		IPositionInterpolator* rope = GetPositionInterpolator(2);
		rope->HandleKeyValue("Slack", row.slack);
		rope->HandleKeyValue("Type", row.type);
		rope->SetKey(0, Vector(0, 0, 0));
		rope->SetKey(1, Vector(400, 0, 0));
		surface.SetDrawColor(row.color.r(), row.color.g(), row.color.b(), 255);
		Vector previous;
		rope->Interpolate(0, previous);
		float lowest = 0.0f;
		for (int i = 1; i <= 100; ++i)
		{
			Vector point;
			rope->Interpolate(i / 100.0f, point);
			lowest = std::fmin(lowest, point.z);
			surface.DrawLine(pixelX(previous.x), pixelY(previous.z), pixelX(point.x), pixelY(point.z));
			previous = point;
		}
		EXPECT_LT(lowest, lastLowest) << "slack " << row.slack;
		lastLowest = lowest;
		rope->Release();
	}
	EXPECT_LT(lastLowest, -150.0f) << "the longest rope hangs well down";
	// The surface holds the drawing calls of all four ropes; replaying them here turns them into
	// pixels, so this has to come after the loop.
	CGuiRaster picture(kWide, kTall);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/rope_sag.png").c_str()));
}
} // namespace
