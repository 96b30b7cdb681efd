// Client ladders under the host, in the ladders demo (a floor whose top is z 0
// and a tower from x 200 to 500 and z 0 to 200): the class-wide list, the map
// keys, settling the mount points, the parent's turn, and the server's ladder
// as it arrives.
#include <gtest/gtest.h>

#include <memory>

#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/gameplay/c_func_ladder.h"
#include "platform/host/qvhost.h"

namespace
{
// Starts each test in a fresh demo level, so the server's own ladder is already in the class-wide
// list before a test adds any.
class FuncLadderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level = std::make_unique<ClientLevel>("ladders_demo");
		// The ticks give the server's entities time to reach the client.
		ClientTestHost().RunTicks(2);
	}
	void TearDown() override { m_level.reset(); }
	// Writes the points straight into the fields and does not call Spawn, so they are neither
	// sorted nor settled. The caller has to release the ladder, or it stays in the list.
	static C_FuncLadder* MakeLadder(const Vector& top, const Vector& bottom)
	{
		auto* ladder = static_cast<C_FuncLadder*>(GetClassMap().CreateEntity("func_useableladder"));
		ladder->InitializeAsClientEntity(nullptr, 0);
		ladder->m_vecPlayerMountPositionTop = top;
		ladder->m_vecPlayerMountPositionBottom = bottom;
		return ladder;
	}
	std::unique_ptr<ClientLevel> m_level;
};

void ExpectNear(const Vector& got, const Vector& want, const char* what, float tolerance = 0.01f)
{
	EXPECT_NEAR(got.x, want.x, tolerance) << what;
	EXPECT_NEAR(got.y, want.y, tolerance) << what;
	EXPECT_NEAR(got.z, want.z, tolerance) << what;
}
} // namespace

TEST_F(FuncLadderTest, TheServersLadderArrivesWithItsPointsAndNoDismounts)
{
	// An assertion rather than an expectation, because the next lines use the ladder at index 0
	// without a null check.
	ASSERT_EQ(C_FuncLadder::LadderCount(), 1) << "the demo's one ladder";
	C_FuncLadder* ladder = C_FuncLadder::LadderAt(0);
	EXPECT_STREQ(ladder->GetClientClass()->m_pNetworkName, "CFuncLadder");
	ExpectNear(ladder->TopMountPoint(), Vector(183, 0, 200), "top");
	ExpectNear(ladder->BottomMountPoint(), Vector(183, 0, 0), "bottom");
	ExpectNear(ladder->LadderAxis(), Vector(0, 0, 200), "axis");
	EXPECT_FALSE(ladder->IsFake());
	EXPECT_EQ(ladder->DismountCount(), 0) << "the server's two dismount points stay the server's";
	EXPECT_EQ(ladder->DismountAt(0), nullptr);
	EXPECT_EQ(ladder->DismountAt(-1), nullptr);
}

TEST_F(FuncLadderTest, TheListKeepsCreationOrderAndCloses)
{
	// Counts are taken relative to this, since the level's own ladder comes first in the list.
	const int before = C_FuncLadder::LadderCount();
	C_FuncLadder* a = MakeLadder(Vector(0, 0, 100), Vector(0, 0, 0));
	C_FuncLadder* b = MakeLadder(Vector(0, 0, 100), Vector(0, 0, 0));
	C_FuncLadder* c = MakeLadder(Vector(0, 0, 100), Vector(0, 0, 0));
	ASSERT_EQ(C_FuncLadder::LadderCount(), before + 3);
	// Removing the middle one shows the gap closing: c moves from before + 2 to before + 1, while
	// a stays at before.
	b->Release();
	EXPECT_EQ(C_FuncLadder::LadderCount(), before + 2);
	EXPECT_EQ(C_FuncLadder::LadderAt(before), a);
	EXPECT_EQ(C_FuncLadder::LadderAt(before + 1), c);
	EXPECT_EQ(C_FuncLadder::LadderAt(before + 2), nullptr);
	EXPECT_EQ(C_FuncLadder::LadderAt(-1), nullptr);
	a->Release();
	c->Release();
	EXPECT_EQ(C_FuncLadder::LadderCount(), before);
}

TEST_F(FuncLadderTest, MapKeysAndSpawn)
{
	auto* ladder = static_cast<C_FuncLadder*>(GetClassMap().CreateEntity("func_useableladder"));
	ASSERT_NE(ladder, nullptr);
	ladder->InitializeAsClientEntity(nullptr, 0);
	// The bottom given above the top.
	EXPECT_TRUE(ladder->KeyValue("point0", "-100 -100 10"));
	// The capitals check that keys match without regard to case.
	EXPECT_TRUE(ladder->KeyValue("POINT1", "-100 -100 90"));
	EXPECT_TRUE(ladder->KeyValue("StartDisabled", "1"));
	EXPECT_TRUE(ladder->KeyValue("origin", "0 0 0")) << "the entity base's keys still reach it";
	EXPECT_TRUE(ladder->m_bDisabled);
	// Until here the point at z 10 is stored as the top; Spawn swaps the two. The lower one is
	// swept from z 14 to 10, clear of the floor at 0, so neither height changes.
	ladder->Spawn();
	ExpectNear(ladder->m_vecPlayerMountPositionTop, Vector(-100, -100, 90), "the higher point goes on top");
	ExpectNear(ladder->m_vecPlayerMountPositionBottom, Vector(-100, -100, 10), "bottom");
	EXPECT_EQ(ladder->GetSolid(), 0);
	EXPECT_EQ(ladder->GetMoveType(), 0);
	EXPECT_NE(ladder->GetEffects() & 0x20, 0) << "never drawn";
	EXPECT_NE(ladder->GetEFlags() & 0x80, 0);
	ladder->Release();

	C_BaseEntity* dismount = GetClassMap().CreateEntity("info_ladder_dismount");
	EXPECT_NE(dynamic_cast<C_InfoLadderDismount*>(dismount), nullptr);
	// This entity was never initialized as a client entity, and is deleted directly instead of
	// released.
	delete dismount;
}

// Each case sweeps the standing hull from 4 above the point down to it. At z -3.5 the sweep starts
// at 0.5, just clear of the floor; at (350, 0, 100) it starts at 104, inside the tower.
TEST_F(FuncLadderTest, MountPointsSettleOntoTheFloorBelowUnlessInSolid)
{
	struct Case
	{
		Vector point;
		Vector settled;
		const char* why;
	} cases[] = {
		{Vector(-100, 0, -2), Vector(-100, 0, 0), "sunk 2 units into the floor: lifted onto it"},
		{Vector(-100, 0, -3.5f), Vector(-100, 0, 0), "sunk 3.5 units: still within the 4-unit sweep"},
		{Vector(-100, 0, 2), Vector(-100, 0, 2), "2 above the floor: the sweep from 4 above ends at the point"},
		{Vector(350, 0, 100), Vector(350, 0, 100), "inside the tower the sweep starts in solid: kept"},
		{Vector(350, 0, 198), Vector(350, 0, 200), "on the tower's top, sunk 2: lifted onto the landing"},
	};
	for (const Case& c : cases)
	{
		// The top is at z 500, above every case, so the point under test stays the bottom and is
		// not swapped.
		C_FuncLadder* ladder = MakeLadder(Vector(-300, -300, 500), c.point);
		// The wider tolerance below is needed because 1/32 is about 0.031, more than the default
		// 0.01.
		ladder->SettleMountPoints(ladder->m_vecPlayerMountPositionTop, ladder->m_vecPlayerMountPositionBottom);
		// A sweep stops a hair (1/32 unit) short of what it hits.
		ExpectNear(ladder->m_vecPlayerMountPositionBottom, c.settled, c.why, 0.05f);
		ladder->Release();
	}
}

TEST_F(FuncLadderTest, AParentsTurnTurnsTheMountPoints)
{
	C_BaseEntity* parent = new C_BaseEntity;
	parent->InitializeAsClientEntity(nullptr, 0);
	parent->SetAbsOrigin(Vector(50, 0, 0));
	C_FuncLadder* ladder = MakeLadder(Vector(0, 0, 100), Vector(0, 0, 0));
	// Placed before it is parented, so the ladder ends up 10 units along x from the parent, which
	// stands at x 50.
	ladder->SetAbsOrigin(Vector(60, 0, 0));
	ladder->SetParent(parent);
	ExpectNear(ladder->TopMountPoint(), Vector(60, 0, 100), "unturned");
	// A yaw of 90 degrees turns the offset (10, 0) into (0, 10), which moves the mount points from
	// x 60, y 0 to x 50, y 10.
	parent->SetAbsAngles(QAngle(0, 90, 0));
	ExpectNear(ladder->TopMountPoint(), Vector(50, 10, 100), "turned 90 degrees about z with its parent");
	ExpectNear(ladder->BottomMountPoint(), Vector(50, 10, 0), "the bottom too");
	ExpectNear(ladder->LadderAxis(), Vector(0, 0, 100), "the axis stays upright");
	// The child goes before the parent it hangs from.
	ladder->Release();
	parent->Release();
}
