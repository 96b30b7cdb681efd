// Brush doors and area portals under the host: the door's state table, its
// outputs, which way a rotating door turns, blocking and the portals a door
// opens and closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/physics/props_door.h"
#include "server/world/doors.h"
#include "server/world/func_areaportalbase.h"
#include "server/world/logic_test_util.h"

namespace
{
using Lines = std::vector<std::string>;

// Door slabs 16 wide, 128 long and 128 high, side by side along x.
const char* kDoorsWorld = "*1 -8 -64 0    8 64 128    1\n"
					 "*2 192 -64 0  208 64 128   1\n"
					 "*3 392 -64 0  408 64 128   1\n";

// Every output of a door, heard by the probe as "door:Output".
KeyList DoorKeys(const char* model, KeyList extra)
{
	// The lip of 2 and the speed of 200 give the moves the tests time: 124 units of travel take
	// about 0.62 seconds. Each output line names the probe, its Hear input and the output's own
	// name as the parameter.
	KeyList keys = {{"model", model},
					{"movedir", "0 90 0"},
					{"lip", "2"},
					{"speed", "200"},
					{"OnOpen", "probe,Hear,OnOpen"},
					{"OnClose", "probe,Hear,OnClose"},
					{"OnFullyOpen", "probe,Hear,OnFullyOpen"},
					{"OnFullyClosed", "probe,Hear,OnFullyClosed"},
					{"OnBlockedOpening", "probe,Hear,OnBlockedOpening"},
					{"OnBlockedClosing", "probe,Hear,OnBlockedClosing"}};
	// Extras follow the defaults, so a test that repeats a key, such as a "speed" of 32, has its
	// value come after the 200 above.
	keys.insert(keys.end(), extra.begin(), extra.end());
	return keys;
}

// Fixture for the door tests: Door() makes a wired door on one of the slabs, Fire() gives it
// inputs, RunUntil() or RunFor() moves time on, and Heard() holds what the probe caught, in order.
class DoorTest : public LogicTest
{
protected:
	void SetUp() override
	{
		// The base fixture goes first; the slabs are then loaded as the world that "*1" to "*3"
		// refer to.
		LogicTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/doors.world", kDoorsWorld);
	}
	// The cast is unchecked, so className has to name a class derived from CBaseDoor. A null name
	// makes an unnamed door.
	CBaseDoor* Door(const char* className, const char* name, const char* model, KeyList extra = {})
	{
		return static_cast<CBaseDoor*>(Make(className, name, DoorKeys(model, extra)));
	}
	// Ticks until the door holds that state (at most the seconds given); false when it never does.
	bool RunUntil(CBaseDoor* door, int state, float seconds = 5.0f)
	{
		// The state is looked at before each tick, so a door already there costs no time. The
		// count is cut to a whole number: at an interval of 0.015, 5 seconds would be 333 ticks.
		for (int tick = 0; tick < static_cast<int>(seconds / g_engineGlobals->interval_per_tick); ++tick)
		{
			if (door->m_toggle_state == state)
				return true;
			RunTicks(1);
		}
		// The loop ends on a tick, so the state that last tick produced still has to be looked at.
		return door->m_toggle_state == state;
	}
};
} // namespace

TEST_F(DoorTest, ASlidingDoorOpensWaitsAndClosesWithItsOutputs)
{
	CBaseDoor* door = Door("func_door", "door", "*1", {{"wait", "0.5"}});
	ASSERT_TRUE(door);
	EXPECT_EQ(door->m_toggle_state, TS_AT_BOTTOM);
	// The slab is 128 long in y; the travel is reckoned from 126 and gives up the lip of 2, which
	// puts the open end at y = 124.
	EXPECT_NEAR(door->m_vecPosition2.y, 126 - 2, 0.001f);

	Fire(door, "Open");
	// Read with no tick in between: the input has to change the state at once.
	EXPECT_EQ(door->m_toggle_state, TS_GOING_UP);
	Fire(door, "Open"); // opening: nothing
	ASSERT_TRUE(RunUntil(door, TS_AT_TOP));
	// Compared exactly: the door must land on its end position, not merely near it.
	EXPECT_EQ(door->GetLocalOrigin(), door->m_vecPosition2);
	Fire(door, "Open"); // open: nothing
	// The half-second wait and about 0.62 seconds of travel fit well within the default 5 seconds.
	ASSERT_TRUE(RunUntil(door, TS_AT_BOTTOM));
	// The state changes before the last output reaches the probe, so a few more ticks are run.
	RunFor(0.05f);
	// One entry of each kind also proves that the two extra Open inputs fired nothing.
	EXPECT_EQ(Heard(), (Lines{"door:OnOpen", "door:OnFullyOpen", "door:OnClose", "door:OnFullyClosed"}));
	EXPECT_EQ(door->GetLocalOrigin(), door->m_vecPosition1);
}

TEST_F(DoorTest, InputsFollowTheStateTable)
{
	struct Row
	{
		const char* keys; // spawnflags
		const char* first;
		const char* second;
		int expected; // state after both inputs (and a second of ticks when settle is set)
		bool settle;
	};
	// 2048 is 0x800, SF_DOOR_LOCKED. Rows that expect no movement settle for a second, so a door
	// that wrongly started would be away from the bottom by then.
	const Row rows[] = {
		{"0", "Toggle", "Toggle", TS_GOING_UP, false},   // toggle while moving: nothing
		{"2048", "Open", "Toggle", TS_AT_BOTTOM, true},  // locked: open and toggle do nothing
		{"0", "Lock", "Open", TS_AT_BOTTOM, true},
		{"2048", "Unlock", "Open", TS_AT_TOP, true},
		{"0", "Open", "Close", TS_AT_BOTTOM, false}, // it has not left yet: closed at once
		{"0", "Close", "Close", TS_AT_BOTTOM, true}, // closed: nothing
	};
	int index = 0;
	for (const Row& row : rows)
	{
		SCOPED_TRACE(index);
		// A wait of -1 keeps the unlocked door at the top: it arrives after about 0.62 seconds and
		// must still be there when the second is over.
		CBaseDoor* door = Door("func_door", nullptr, "*1", {{"spawnflags", row.keys}, {"wait", "-1"}});
		ASSERT_TRUE(door);
		Fire(door, row.first);
		Fire(door, row.second);
		if (row.settle)
			RunFor(1.0f);
		EXPECT_EQ(door->m_toggle_state, row.expected);
		// Each row uses the same slab, so the old door is removed and a tick run before the next
		// is made.
		UTIL_Remove(door);
		RunTicks(1);
		++index;
	}
}

TEST_F(DoorTest, WaitMinusOneStaysOpenAndCloseOnAClosingDoorRestartsTheMove)
{
	CBaseDoor* door = Door("func_door", "door", "*1", {{"wait", "-1"}});
	Fire(door, "Open");
	ASSERT_TRUE(RunUntil(door, TS_AT_TOP));
	RunFor(3.0f);
	EXPECT_EQ(door->m_toggle_state, TS_AT_TOP);
	Fire(door, "Close");
	// At 200 units a second, 0.2 seconds is about 40 units, so the door is still well short of the
	// bottom.
	RunFor(0.2f);
	Vector halfway = door->GetLocalOrigin();
	// Drops the outputs of the opening and of the first Close, so the OnClose expected below can
	// come only from the second Close.
	Heard().clear();
	Fire(door, "Close");
	EXPECT_EQ(door->m_toggle_state, TS_GOING_DOWN);
	ASSERT_TRUE(RunUntil(door, TS_AT_BOTTOM));
	RunFor(0.05f);
	// Shows that the door really had left its open end when the second Close arrived.
	EXPECT_LT(halfway.y, door->m_vecPosition2.y);
	EXPECT_EQ(Heard(), (Lines{"door:OnClose", "door:OnFullyClosed"}));
}

TEST_F(DoorTest, StartOpenSwapsTheFullyOpenAndFullyClosedOutputs)
{
	// Spawnflag 1 is SF_DOOR_START_OPEN. The states and positions keep their meaning: the door
	// begins at TS_AT_TOP on m_vecPosition2.
	CBaseDoor* door = Door("func_door", "door", "*1", {{"spawnflags", "1"}, {"wait", "-1"}});
	EXPECT_EQ(door->m_toggle_state, TS_AT_TOP);
	EXPECT_EQ(door->GetLocalOrigin(), door->m_vecPosition2);
	Fire(door, "Close");
	ASSERT_TRUE(RunUntil(door, TS_AT_BOTTOM));
	Fire(door, "Open");
	ASSERT_TRUE(RunUntil(door, TS_AT_TOP));
	RunFor(0.05f);
	// OnClose and OnOpen still follow the direction of the move. Only the arrivals swap: reaching
	// the bottom gives OnFullyOpen and reaching the top OnFullyClosed.
	EXPECT_EQ(Heard(), (Lines{"door:OnClose", "door:OnFullyOpen", "door:OnOpen", "door:OnFullyClosed"}));
}

TEST_F(DoorTest, ARotatingYawDoorTurnsAwayFromItsActivator)
{
	// The expected sign depends on both side and facing: crossing the hinge from x = 300 to 500
	// flips it, and so does turning around from yaw 90 to 270. Flags "32" are
	// SF_DOOR_NO_AUTO_RETURN, and "48" adds SF_DOOR_ONEWAY (16).
	struct Row
	{
		Vector origin;
		float yaw;
		const char* flags;
		bool withActivator;
		float expectedYaw;
	};
	// The hinge is at (400, 0); the activator stands at -x or +x of it and faces +y.
	const Row rows[] = {
		{Vector(300, 0, 0), 90.0f, "32", true, -90.0f},
		{Vector(500, 0, 0), 90.0f, "32", true, 90.0f},
		{Vector(300, 0, 0), 270.0f, "32", true, 90.0f},
		{Vector(300, 0, 0), 90.0f, "48", true, 90.0f}, // one-way
		{Vector(300, 0, 0), 90.0f, "32", false, 90.0f}, // no activator
	};
	int index = 0;
	for (const Row& row : rows)
	{
		SCOPED_TRACE(index++);
		CBaseDoor* door = Door("func_door_rotating", nullptr, "*3", {{"spawnflags", row.flags}, {"distance", "90"}});
		// Puts the hinge in the middle of slab 3, whose x runs from 392 to 408, so the walkers
		// stand 100 units to either side.
		door->SetAbsOrigin(Vector(400, 0, 0));
		CBaseEntity* walker = CreateTestEntity();
		walker->SetAbsOrigin(row.origin);
		walker->SetAbsAngles(QAngle(0, row.yaw, 0));
		// The walker is the caller in every row, so the last one shows that the caller does not
		// choose the direction when the activator is null.
		door->Use(row.withActivator ? walker : nullptr, walker, USEMODE_TOGGLE, 0.0f);
		ASSERT_TRUE(RunUntil(door, TS_AT_TOP));
		EXPECT_NEAR(door->GetLocalAngles().y, row.expectedYaw, 0.01f);
		UTIL_Remove(door);
		UTIL_Remove(walker);
		RunTicks(1);
	}
}

TEST_F(DoorTest, ABlockedDoorReversesAndItsGroupReversesWithIt)
{
	CBaseDoor* blocked = Door("func_door", "pair", "*1", {{"wait", "1"}, {"dmg", "5"}});
	CBaseDoor* other = Door("func_door", "pair", "*2", {{"wait", "1"}, {"origin", "10 0 0"}});
	// Activated again because the second door did not exist when the first was made; the group
	// check can now find both.
	blocked->Activate();
	EXPECT_FALSE(blocked->m_bDoorGroup); // different origins: no shared movement, but still reversed together
	Fire(blocked, "Open");
	Fire(other, "Open");
	// Both doors are about 40 units into their 124, so a reversal has a real way back.
	RunFor(0.2f);
	CBaseEntity* crate = CreateTestEntity();
	crate->SetHealth(100);
	crate->SetTakeDamage(DAMAGEABLE_YES);
	// The block is played by hand, StartBlocked before Blocked, with no real collision needed.
	blocked->StartBlocked(crate);
	blocked->Blocked(crate);
	EXPECT_EQ(blocked->m_toggle_state, TS_GOING_DOWN);
	EXPECT_EQ(other->m_toggle_state, TS_GOING_DOWN);
	// The damage of 5 lands once, 100 - 5 = 95, although two doors reverse.
	EXPECT_EQ(crate->GetHealth(), 95);
	RunFor(0.05f);
	// Both doors are named "pair", so their lines look alike: two OnOpen and two OnClose, but a
	// single OnBlockedOpening, as one door was blocked.
	EXPECT_EQ(Heard(), (Lines{"pair:OnOpen", "pair:OnOpen", "pair:OnBlockedOpening", "pair:OnClose", "pair:OnClose"}));

	// Forced closed: no reversal.
	CBaseDoor* forced = Door("func_door", "forced", "*3", {{"forceclosed", "1"}});
	Fire(forced, "Open");
	forced->Blocked(crate);
	EXPECT_EQ(forced->m_toggle_state, TS_GOING_UP);
}

TEST_F(DoorTest, AreaPortalsOpenWhenTheDoorStartsOpeningAndCloseAtFullClose)
{
	// Starts open, so the 0 read once the door exists has to be the closed door's doing.
	CBaseEntity* portal = Make("func_areaportal", nullptr, {{"target", "door"}, {"portalnumber", "7"}, {"StartOpen", "1"}});
	CHostEngineServer& engineServer = TestHost().Engine();
	CBaseDoor* door = Door("func_door", "door", "*1", {{"wait", "0.2"}});
	EXPECT_EQ(engineServer.AreaPortalState(7), 0); // a closed door closes its portal at activation
	Fire(door, "Open");
	EXPECT_EQ(engineServer.AreaPortalState(7), 1);
	// The portal must stay open while the door comes down, as there is still a gap to see through.
	ASSERT_TRUE(RunUntil(door, TS_GOING_DOWN));
	EXPECT_EQ(engineServer.AreaPortalState(7), 1);
	ASSERT_TRUE(RunUntil(door, TS_AT_BOTTOM));
	EXPECT_EQ(engineServer.AreaPortalState(7), 0);

	// Turning a portal "on" blocks the view; toggle and set uses leave it alone.
	Fire(portal, "TurnOff");
	EXPECT_EQ(engineServer.AreaPortalState(7), 1);
	Fire(portal, "TurnOn");
	EXPECT_EQ(engineServer.AreaPortalState(7), 0);
	// The portal is closed at this point, so either use would show if it opened it.
	portal->Use(nullptr, nullptr, USEMODE_TOGGLE, 0.0f);
	portal->Use(nullptr, nullptr, USEMODE_SET, 0.0f);
	EXPECT_EQ(engineServer.AreaPortalState(7), 0);
}

TEST_F(DoorTest, AnOpenPortalClosesForViewersMoreThan80UnitsBehindIt)
{
	Make("func_areaportal", nullptr, {{"portalnumber", "3"}});
	Make("func_areaportal", nullptr, {{"portalnumber", "4"}, {"StartOpen", "0"}});
	Make("func_areaportal", nullptr, {}); // no number: never touched
	CHostEngineServer& engineServer = TestHost().Engine();
	// Both planes face +x at distance 100, so a viewer at x is x - 100 units in front of them.
	engineServer.SetAreaPortalPlane(3, Vector(1, 0, 0), 100.0f);
	engineServer.SetAreaPortalPlane(4, Vector(1, 0, 0), 100.0f);
	struct Row
	{
		float x;
		int open3;
	};
	// 21 - 100 = -79 is within the 80 units allowed behind and stays open; 19 - 100 = -81 closes
	// it. At 500 the viewer is in front, and the portal has to open again after the closed row.
	// Portal 4 starts closed and stays so throughout.
	for (const Row& row : {Row{21.0f, 1}, Row{19.0f, 0}, Row{500.0f, 1}})
	{
		UpdateAllAreaPortalVisibility(Vector(row.x, 0, 0), 1.0f);
		EXPECT_EQ(engineServer.AreaPortalState(3), row.open3) << row.x;
		EXPECT_EQ(engineServer.AreaPortalState(4), 0) << row.x;
	}
	EXPECT_EQ(engineServer.AreaPortalState(-1), -1);
}

TEST_F(DoorTest, TheSampleOpensItsDoorPressesItsButtonSwingsAndBreaks)
{
	{
		// Keeps the log of the level change quiet until the end of this block.
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("doors_demo")) << TestHost().LastError();
	}
	auto* door = static_cast<CBaseDoor*>(gEntList.FindEntityByName(nullptr, "door"));
	auto* swing = static_cast<CBaseDoor*>(gEntList.FindEntityByName(nullptr, "swing"));
	auto* button = static_cast<CBaseToggle*>(gEntList.FindEntityByName(nullptr, "button"));
	// Held by handle because the crate is broken during the run: the handle then reads null, where
	// a raw pointer would dangle.
	EHANDLE crate = gEntList.FindEntityByName(nullptr, "crate");
	auto* office = dynamic_cast<CBasePropDoor*>(gEntList.FindEntityByName(nullptr, "office"));
	ASSERT_TRUE(door && swing && button && crate.Get() && office);
	// Latches, as each of these states passes; by the last tick the door is already closed again.
	bool doorOpened = false, buttonIn = false, swung = false, officeOpened = false, officeReturned = false;
	for (int tick = 0; tick < 600; ++tick)
	{
		RunTicks(1);
		doorOpened |= door->m_toggle_state == TS_AT_TOP;
		buttonIn |= button->m_toggle_state == TS_AT_TOP;
		swung |= swing->m_toggle_state == TS_AT_TOP;
		officeOpened |= office->IsDoorOpen();
		// The office door also counts as closed before its first swing, so closed matters only
		// once it has been seen open.
		officeReturned |= officeOpened && office->IsDoorClosed();
	}
	Vector normal;
	float distance = 0.0f;
	EXPECT_TRUE(TestHost().Engine().GetAreaPortalPlane(Vector(-100, 0, 64), 1, &normal, &distance))
		<< "the portal's brush gives its plane";
	EXPECT_EQ(normal, Vector(-1, 0, 0));
	EXPECT_TRUE(officeOpened);
	EXPECT_TRUE(officeReturned) << "back by itself after its return delay";
	EXPECT_TRUE(doorOpened);
	EXPECT_TRUE(buttonIn);
	EXPECT_TRUE(swung);
	EXPECT_EQ(door->m_toggle_state, TS_AT_BOTTOM) << "closed again after its wait";
	EXPECT_FALSE(crate.Get()) << "the timer broke the crate";
}

TEST_F(DoorTest, AForcedClosedDoorLetsAPhysicsBlockerThroughAsDebrisForFourSeconds)
{
	RunTicks(2);
	CBaseDoor* door = Door("func_door", "door", "*1", {{"forceclosed", "1"}, {"dmg", "10"}});
	CBaseEntity* barrel = CreateTestEntity();
	// This move type is what separates the barrel from the crate of the group test, which took
	// damage.
	barrel->SetMoveType(MOVETYPE_VPHYSICS);
	barrel->SetCollisionGroup(0);
	barrel->SetHealth(50);
	Fire(door, "Open");
	door->Blocked(barrel);
	// The collision group goes from 0 to 1 for the passage, and the 0 has to come back at the end.
	EXPECT_EQ(barrel->GetCollisionGroup(), 1);
	EXPECT_EQ(barrel->GetHealth(), 50) << "a solver instead of damage";
	EXPECT_TRUE(gEntList.FindEntityByClassname(nullptr, "physics_entity_solver"));
	door->Blocked(barrel); // already passing through: no second solver
	int solvers = 0;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "physics_entity_solver"); e;
		 e = gEntList.FindEntityByClassname(e, "physics_entity_solver"))
		++solvers;
	EXPECT_EQ(solvers, 1);
	// 3.9 seconds, then 0.3 more to 4.2, bracket the four-second limit.
	RunFor(3.9f);
	EXPECT_EQ(barrel->GetCollisionGroup(), 1);
	RunFor(0.3f);
	EXPECT_EQ(barrel->GetCollisionGroup(), 0);
	EXPECT_FALSE(gEntList.FindEntityByClassname(nullptr, "physics_entity_solver"));
}

TEST_F(DoorTest, ALoopingMoveSoundRestartsAfterItsScriptDurationOrEverySecond)
{
	// Eight plays within 1.95 seconds mean a repeat of about 0.25 seconds (0, 0.25 and on to
	// 1.75); two mean one each second, at 0 and 1.
	struct Row
	{
		const char* sound;
		int playsInTwoSeconds;
	};
	// Plays at 0, then every duration while the 4-second move lasts. A mark in front of a name is not part of it.
	const Row rows[] = {{"DoorSound.Creak", 8}, {"DoorSound.DefaultMove", 2}, {"!DoorSound.Creak", 8}};
	RunTicks(2);
	for (const Row& row : rows)
	{
		// At speed 32 the 124 units take about 3.9 seconds, so the door is moving for the whole
		// count.
		CBaseDoor* door =
			Door("func_door", "door", "*1", {{"noise1", row.sound}, {"loopmovesound", "1"}, {"speed", "32"}});
		std::vector<std::string>& log = TestHost().EngineSound().m_log;
		log.clear();
		Fire(door, "Open");
		// Stops just short of 2 seconds, so a play due exactly then cannot tip the count.
		RunFor(1.95f);
		int plays = 0;
		// Lines that begin with "stop" also name the sound but are not plays. The search keeps the
		// "!" of the third row, so the log must hold the name as it was given.
		for (const std::string& line : log)
			plays += line.find(row.sound) != std::string::npos && line.rfind("stop", 0) != 0;
		EXPECT_EQ(plays, row.playsInTwoSeconds) << row.sound;
		UTIL_Remove(door);
		RunTicks(1);
	}
}

// Moving and arriving are sent so that no player misses them; a locked rattle may be dropped.
TEST_F(DoorTest, MoveAndArrivalSoundsAreReliable)
{
	RunTicks(2);
	CBaseDoor* door = Door("func_door", "door", "*1",
						   {{"noise1", "DoorSound.DefaultMove"}, {"noise2", "DoorSound.DefaultArrive"}, {"speed", "200"}});
	auto& plays = TestHost().EngineSound().m_plays;
	plays.clear();
	Fire(door, "Open");
	// Long enough for the 0.62 seconds of travel, so both the start and the arrival fall inside
	// it.
	RunFor(1.0f);
	int moves = 0, arrivals = 0;
	// A reliable play adds 1 and an unreliable one 100, so a total of exactly 1 means one play,
	// and a reliable one.
	for (const auto& play : plays)
	{
		if (play.wave == "qvsfx/doors/default_move.wav")
			moves += play.reliable ? 1 : 100;
		if (play.wave == "qvsfx/doors/default_stop.wav")
			arrivals += play.reliable ? 1 : 100;
	}
	EXPECT_EQ(moves, 1);
	EXPECT_EQ(arrivals, 1);
}

TEST_F(DoorTest, TheSamplesOfficeDoorComesBackOpenFromASaveAndStillReturns)
{
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("doors_demo")) << TestHost().LastError();
	}
	auto* office = dynamic_cast<CPropDoorRotating*>(gEntList.FindEntityByName(nullptr, "office"));
	ASSERT_NE(office, nullptr);
	// Stops on the first open tick, so the save is made with the return delay still running.
	for (int tick = 0; tick < 600 && !office->IsDoorOpen(); ++tick)
		RunTicks(1);
	ASSERT_TRUE(office->IsDoorOpen());
	Vector savedMins, savedMaxs;
	office->GetSweptBox(CPropDoorRotating::DOOR_CHECK_FULL, savedMins, savedMaxs);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("doors_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("doors_roundtrip")) << TestHost().LastError();
		// Finishes the restore before the entities are looked up and checked.
		CServerGameDLL::EndRestoreEntities();
	}
	// Loading makes the entities anew, so the pointer from before the save must not be used again.
	office = dynamic_cast<CPropDoorRotating*>(gEntList.FindEntityByName(nullptr, "office"));
	ASSERT_NE(office, nullptr);
	EXPECT_TRUE(office->IsDoorOpen());
	EXPECT_NE(office->VPhysicsGetObject(), nullptr);
	Vector mins, maxs;
	office->GetSweptBox(CPropDoorRotating::DOOR_CHECK_FULL, mins, maxs);
	EXPECT_EQ(mins, savedMins) << "the swept room is worked out again";
	EXPECT_EQ(maxs, savedMaxs);
	bool closed = false;
	// The door gets no input here; closing within 300 ticks has to come from the delay that was
	// saved.
	for (int tick = 0; tick < 300 && !closed; ++tick)
	{
		RunTicks(1);
		closed = office->IsDoorClosed();
	}
	EXPECT_TRUE(closed) << "its return delay carried over";
}
