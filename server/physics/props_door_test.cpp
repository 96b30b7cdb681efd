// Rotating model doors under the host: the state table and its outputs,
// spawn positions, linked doors, the auto-return that waits for a clear
// sweep, the room a door reserves, use, sounds from the model, and a door
// whose model is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/npc_sample.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/props_door.h"
#include "server/physics/props_test_util.h"

namespace
{
using Lines = std::vector<std::string>;

// An NPC that notes what the doors it opens tell it.
class CDoorWatchingNPC : public CNPC_Sample
{
public:
	QV_CLASS(CDoorWatchingNPC, CNPC_Sample);
	void OnDoorFullyOpen(CBasePropDoor* door) override { m_told.push_back(std::string("open ") + door->GetDebugName()); }
	void OnDoorBlocked(CBasePropDoor* door) override { m_told.push_back(std::string("blocked ") + door->GetDebugName()); }
	Lines m_told;
};
} // namespace

QV_ENTITY_FACTORY(test_door_watching_npc, CDoorWatchingNPC);

namespace
{

class PropDoorTest : public PropLogicTest
{
protected:
	void SetUp() override
	{
		PropLogicTest::SetUp();
		RunTicks(2);
	}
	// A door 48 wide turning at 180 degrees a second (half a second to open);
	// its outputs reach the probe.
	CPropDoorRotating* Door(const char* name = "door", KeyList keys = {})
	{
		keys.insert(keys.begin(), {{"model", "models/tests/door.mdl"},
								   {"hardware", "1"},
								   {"speed", "180"},
								   {"OnOpen", "probe,Hear,OnOpen"},
								   {"OnClose", "probe,Hear,OnClose"},
								   {"OnFullyOpen", "probe,Hear,OnFullyOpen"},
								   {"OnFullyClosed", "probe,Hear,OnFullyClosed"},
								   {"OnBlockedOpening", "probe,Hear,OnBlockedOpening"}});
		return dynamic_cast<CPropDoorRotating*>(Make("prop_door_rotating", name, keys));
	}
	// A solid box nothing moves, standing in a door's way.
	CBaseEntity* Obstacle(const Vector& origin)
	{
		CBaseEntity* box = CreateTestEntity();
		box->SetSolid(SHAPE_BBOX);
		UTIL_SetSize(box, Vector(-8, -8, 0), Vector(8, 8, 64));
		UTIL_SetOrigin(box, origin);
		return box;
	}
	static float Yaw(CBaseEntity* door) { return door->GetLocalAngles().y; }
};
} // namespace

TEST_F(PropDoorTest, OpenFiresOnOpenTwiceFullyOpenOnceAndTheReturnDelayClosesIt)
{
	CPropDoorRotating* door = Door("door", {{"returndelay", "1"}});
	ASSERT_NE(door, nullptr);
	EXPECT_TRUE(door->IsDoorClosed());
	Fire(door, "Open");
	EXPECT_TRUE(door->IsDoorOpening());
	Fire(door, "Open"); // opening already: nothing
	RunFor(0.6f);
	EXPECT_TRUE(door->IsDoorOpen());
	EXPECT_FLOAT_EQ(Yaw(door), -90.0f) << "no entity to open away from: the forward side";
	EXPECT_EQ(Heard(), (Lines{"door:OnOpen", "door:OnOpen", "door:OnFullyOpen"}));

	// Closes 1.1 s after it stood open, then takes half a second.
	RunFor(1.0f);
	EXPECT_TRUE(door->IsDoorOpen());
	RunFor(0.2f);
	EXPECT_TRUE(door->IsDoorClosing());
	RunFor(0.6f);
	EXPECT_TRUE(door->IsDoorClosed());
	EXPECT_FLOAT_EQ(Yaw(door), 0.0f);
}

TEST_F(PropDoorTest, InputsFollowTheStateTable)
{
	struct Step
	{
		const char* input;
		int stateAfter;
	};
	using S = CBasePropDoor::DoorState_t;
	// Each row starts from the state the row before left.
	const Step steps[] = {
		{"Lock", S::DOOR_STATE_CLOSED},   {"Open", S::DOOR_STATE_CLOSED},    {"Toggle", S::DOOR_STATE_CLOSED},
		{"Unlock", S::DOOR_STATE_CLOSED}, {"Toggle", S::DOOR_STATE_OPENING}, {"Toggle", S::DOOR_STATE_OPENING},
		{"Close", S::DOOR_STATE_CLOSING}, {"Close", S::DOOR_STATE_CLOSING},  {"Open", S::DOOR_STATE_OPENING},
	};
	CPropDoorRotating* door = Door();
	ASSERT_NE(door, nullptr);
	for (const Step& step : steps)
	{
		Fire(door, step.input);
		EXPECT_EQ(door->GetDoorState(), step.stateAfter) << step.input;
		RunFor(0.1f);
	}
	// Nothing while locked; a Close on a closing door fires only the input's OnClose.
	EXPECT_EQ(Heard(),
			  (Lines{"door:OnOpen", "door:OnClose", "door:OnClose", "door:OnClose", "door:OnOpen", "door:OnOpen"}));
}

TEST_F(PropDoorTest, SpawnPositionsAndDistances)
{
	struct Row
	{
		const char* spawnpos;
		const char* distance;
		const char* flags;
		float yaw;
		int state;
	};
	using S = CBasePropDoor::DoorState_t;
	const Row rows[] = {
		{"0", "90", "0", 0.0f, S::DOOR_STATE_CLOSED}, {"1", "90", "0", -90.0f, S::DOOR_STATE_OPEN},
		{"2", "90", "0", 90.0f, S::DOOR_STATE_OPEN},  {"2", "-45", "0", 45.0f, S::DOOR_STATE_OPEN},
		{"0", "0", "1", -90.0f, S::DOOR_STATE_OPEN},  {"3", "90", "0", 30.0f, S::DOOR_STATE_AJAR},
	};
	for (const Row& row : rows)
	{
		CPropDoorRotating* door = Door("door", {{"spawnpos", row.spawnpos},
												{"distance", row.distance},
												{"spawnflags", row.flags},
												{"ajarangles", "0 30 0"}});
		ASSERT_NE(door, nullptr);
		EXPECT_FLOAT_EQ(Yaw(door), row.yaw) << row.spawnpos << " " << row.distance;
		EXPECT_EQ(door->GetDoorState(), row.state) << row.spawnpos << " " << row.distance;
		UTIL_Remove(door);
	}
	// A negative distance opens that far each way.
	CPropDoorRotating* door = Door("door", {{"distance", "-45"}});
	EXPECT_FLOAT_EQ(door->m_angRotationOpenForward.y, -45.0f);
	EXPECT_FLOAT_EQ(door->m_angRotationOpenBack.y, 45.0f);
}

TEST_F(PropDoorTest, LinkedDoorsMoveAndBlockTogether)
{
	CPropDoorRotating* left = Door("double");
	CPropDoorRotating* right = Door("double", {{"origin", "0 100 0"}, {"angles", "0 180 0"}});
	ASSERT_NE(left, nullptr);
	ASSERT_NE(right, nullptr);
	// The first of the name to activate with the other there leads.
	EXPECT_EQ(left->GetMaster(), right);
	EXPECT_EQ(right->GetLinkedDoorCount(), 1);
	EXPECT_EQ(left->GetOwnerEntity(), right) << "linked doors never block each other";

	Fire(right, "Open");
	EXPECT_TRUE(left->IsDoorOpening());
	EXPECT_TRUE(right->IsDoorOpening());
	RunFor(0.2f);
	left->StartBlocked(m_probe);
	EXPECT_EQ(right->GetLocalAngularVelocity(), vec3_angle) << "the other door halts";
	EXPECT_NE(left->GetLocalAngularVelocity(), vec3_angle) << "the push holds the blocked one";
	left->EndBlocked();
	EXPECT_NE(right->GetLocalAngularVelocity(), vec3_angle) << "and resumes with it";
	RunFor(0.6f);
	EXPECT_TRUE(left->IsDoorOpen());
	EXPECT_TRUE(right->IsDoorOpen());

	Fire(right, "Close");
	RunFor(0.6f);
	EXPECT_TRUE(left->IsDoorClosed());
	EXPECT_TRUE(right->IsDoorClosed());
	// Using the led door is using its leader.
	left->Use(m_probe, m_probe, USEMODE_ON, 0.0f);
	RunFor(0.8f);
	EXPECT_TRUE(left->IsDoorOpen());
	EXPECT_TRUE(right->IsDoorOpen());
}

TEST_F(PropDoorTest, AutoReturnWaitsUntilTheSweepIsClear)
{
	CPropDoorRotating* door = Door("door", {{"returndelay", "0.5"}});
	Fire(door, "Open");
	RunFor(0.6f);
	ASSERT_TRUE(door->IsDoorOpen());
	// Standing where the door would swing to the other side: the full sweep is not clear.
	CBaseEntity* box = Obstacle(Vector(-30, 24, 0));
	EXPECT_FALSE(door->CheckDoorClear(CPropDoorRotating::DOOR_CHECK_BACKWARD));
	EXPECT_TRUE(door->CheckDoorClear(CPropDoorRotating::DOOR_CHECK_FORWARD));
	RunFor(2.0f);
	EXPECT_TRUE(door->IsDoorOpen()) << "waits while its sweep is not clear";
	UTIL_Remove(box);
	RunFor(0.7f);
	EXPECT_FALSE(door->IsDoorOpen());
}

TEST_F(PropDoorTest, ADoorOpensAwayFromWhatItIsGivenAndReservesThatRoom)
{
	CPropDoorRotating* door = Door();
	CBaseEntity* watcher = CreateTestEntity("watcher");
	UTIL_SetOrigin(watcher, Vector(100, 24, 0)); // in front of the door
	Fire(door, "OpenAwayFrom", "watcher");
	CBaseEntity* blocker = door->GetDoorBlocker();
	ASSERT_NE(blocker, nullptr);
	EXPECT_STREQ(blocker->GetClassname(), "entity_blocker");
	EXPECT_EQ(blocker->GetCollisionGroup(), 14);
	EXPECT_FALSE(blocker->GetSolidFlags() & SOLIDF_NOT_SOLID);
	Vector mins, maxs;
	door->GetSweptBox(CPropDoorRotating::DOOR_CHECK_BACKWARD, mins, maxs);
	EXPECT_EQ(blocker->CollisionProp()->OBBMins(), mins);
	EXPECT_NEAR(mins.x, -48.0f, 0.01f) << "the back side";
	RunFor(0.6f);
	EXPECT_FLOAT_EQ(Yaw(door), 90.0f);
	EXPECT_TRUE(blocker->GetSolidFlags() & SOLIDF_NOT_SOLID) << "fully open: nothing left to reserve";
	Fire(door, "Close");
	RunFor(0.6f);
	EXPECT_EQ(door->GetDoorBlocker(), nullptr);
	EXPECT_FALSE(gEntList.FindEntityByClassname(nullptr, "entity_blocker"));
}

TEST_F(PropDoorTest, UseOpensThroughTheAnimationEventLockedRattlesAndUseClosesOnlyWithItsFlag)
{
	CPropDoorRotating* door = Door("door", {{"spawnflags", "2048"}});
	door->Use(m_probe, m_probe, USEMODE_ON, 0.0f);
	EXPECT_TRUE(door->IsDoorClosed());
	EXPECT_EQ(door->GetSequence(), door->LookupSequence("rattle"));
	Fire(door, "Unlock");

	door->Use(m_probe, m_probe, USEMODE_ON, 0.0f);
	EXPECT_EQ(door->GetSequence(), door->LookupSequence("open"));
	EXPECT_TRUE(door->IsDoorClosed()) << "the open event comes half way through the sequence";
	RunFor(0.4f);
	EXPECT_FALSE(door->IsDoorClosed());
	RunFor(0.6f);
	ASSERT_TRUE(door->IsDoorOpen());
	door->Use(m_probe, m_probe, USEMODE_ON, 0.0f);
	EXPECT_TRUE(door->IsDoorOpen()) << "without 0x2000 a second use does nothing";

	CPropDoorRotating* closer = Door("closer", {{"spawnflags", "8192"}, {"spawnpos", "1"}, {"origin", "300 0 0"}});
	closer->Use(m_probe, m_probe, USEMODE_ON, 0.0f);
	RunFor(0.4f);
	EXPECT_FALSE(closer->IsDoorOpen()) << "with 0x2000 use closes an open door";
}

TEST_F(PropDoorTest, SoundsComeFromTheModelUnlessTheMapSetsThem)
{
	CPropDoorRotating* door = Door("door", {{"soundcloseoverride", "Map.Close"}, {"soundmoveoverride", "0"}});
	ASSERT_NE(door, nullptr);
	EXPECT_STREQ(STRING(door->m_SoundOpen), "Door.Skin0Open") << "the skin's own";
	EXPECT_STREQ(STRING(door->m_SoundClose), "Map.Close") << "the map's";
	EXPECT_STREQ(STRING(door->m_SoundMoving), "DoorSound.Null") << "\"0\" is no sound";
	EXPECT_STREQ(STRING(door->m_ls.sLockedSound), "Door.HandleLocked") << "the handle's own";
	EXPECT_STREQ(STRING(door->m_ls.sUnlockedSound), "Door.Unlocked") << "the defaults";
}

TEST_F(PropDoorTest, ADoorWithoutAModelWarnsAndIsRemoved)
{
	qv::LogCapture log;
	Make("prop_door_rotating", "door", {{"model", "models/tests/nosuchdoor.mdl"}, {"origin", "5 6 7"}});
	RunTicks(1);
	EXPECT_TRUE(log.Contains("prop_door with no model at 5.00 6.00 7.00")) << log.Text();
	EXPECT_FALSE(gEntList.FindEntityByClassname(nullptr, "prop_door_rotating"));
	RunTicks(2); // and the level runs on
}

TEST_F(PropDoorTest, TracesMeetTheTurnedSlabAndPassTheReservedRoom)
{
	CPropDoorRotating* door = Door();
	auto hitsAt = [](float x)
	{
		TraceResult trace;
		UTIL_TraceLine(Vector(x, -60, 48), Vector(x, 60, 48), 0x0200400B, nullptr, 0, &trace);
		return trace.fraction < 1.0f ? UTIL_EntityFromHandle(trace.m_pEnt) : nullptr;
	};
	EXPECT_EQ(hitsAt(24.0f), nullptr) << "closed, the slab runs along y at x 0";
	EXPECT_EQ(hitsAt(0.0f), door);
	Fire(door, "Open");
	RunFor(0.6f);
	ASSERT_TRUE(door->IsDoorOpen());
	EXPECT_EQ(hitsAt(24.0f), door) << "open forward, it runs along x";

	CBaseEntity* watcher = CreateTestEntity("watcher");
	UTIL_SetOrigin(watcher, Vector(100, 24, 0));
	Fire(door, "Close");
	RunFor(0.6f);
	Fire(door, "OpenAwayFrom", "watcher");
	ASSERT_NE(door->GetDoorBlocker(), nullptr);
	EXPECT_EQ(hitsAt(-24.0f), nullptr) << "the blocker stops boxes, not rays";
}

TEST_F(PropDoorTest, AForcedClosedDoorPassesInertPhysicsObjectsAndCrushesTheRest)
{
	CPropDoorRotating* door = Door("door", {{"forceclosed", "1"}});
	CBaseEntity* barrel = CreateTestEntity();
	barrel->SetMoveType(MOVETYPE_VPHYSICS);
	barrel->SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	door->Blocked(barrel);
	EXPECT_EQ(barrel->GetCollisionGroup(), 1) << "debris while an entity solver lets it through";
	EXPECT_TRUE(gEntList.FindEntityByClassname(nullptr, "physics_entity_solver"));

	CBaseEntity* crate = CreateTestEntity();
	crate->SetMoveType(MOVETYPE_VPHYSICS);
	crate->SetTakeDamage(DAMAGEABLE_YES);
	crate->SetHealth(30);
	door->Blocked(crate);
	EXPECT_LE(crate->GetHealth(), 0) << "crushed by its whole health";

	CPropDoorRotating* gentle = Door("gentle", {{"origin", "300 0 0"}});
	CBaseEntity* other = CreateTestEntity();
	other->SetMoveType(MOVETYPE_VPHYSICS);
	other->SetTakeDamage(DAMAGEABLE_YES);
	other->SetHealth(30);
	gentle->Blocked(other);
	EXPECT_EQ(other->GetHealth(), 30) << "only a forced-closed door pushes through";
}

TEST_F(PropDoorTest, AnNPCInTheSwingBlocksTheDoorWhichThenGoesBack)
{
	CPropDoorRotating* door = Door();
	// In the forward swing, a step away from the hinge.
	CBaseEntity* npc = Make("npc_sample", "npc", {{"origin", "30 30 0"}});
	ASSERT_NE(npc, nullptr);
	Fire(door, "Open");
	RunFor(1.0f);
	EXPECT_NE(std::find(Heard().begin(), Heard().end(), "door:OnBlockedOpening"), Heard().end());
	EXPECT_FALSE(door->IsDoorOpen()) << "an NPC blocking the opening makes the door close again";
	EXPECT_GT(Yaw(door), -90.0f);
	RunFor(1.0f);
	EXPECT_TRUE(door->IsDoorClosed());
	EXPECT_EQ(door->GetDoorBlocker(), nullptr);
}

// An NPC walking into a closed door steps aside to where it opens it, and waits while it swings open for it.
TEST_F(PropDoorTest, AnNPCMeetingAClosedDoorGoesToOpenItAndWaitsWhileItSwingsOpen)
{
	TestHost().EngineTrace().AddWorldBox(Vector(-1000, -1000, -16), Vector(1000, 1000, 0), 1);
	CPropDoorRotating* door = Door("door", {{"origin", "0 0 54"}});
	auto* npc = dynamic_cast<CAI_BaseNPC*>(Make("npc_sample", "npc", {{"origin", "-200 24 0"}}));
	ASSERT_NE(npc, nullptr);
	ASSERT_TRUE(door->IsDoorClosed());
	CAI_Path* path = npc->GetNavigator()->GetPath();
	path->SetWaypoints(AI_Waypoint_t::New(Vector(200, 24, 0), 0.0f, NAV_GROUND, bits_WP_TO_GOAL), true);
	AI_Waypoint_t* goalWaypoint = path->GetCurWaypoint();

	struct Ask
	{
		bool handled;
		AIMoveOutcome result;
		float maxDist;
	};
	auto ask = [&](float maxDist, float distClear, unsigned int flags = 0) {
		AILocalMoveGoal_t goal;
		goal.flMaxDist = maxDist;
		goal.flags = flags;
		goal.directTrace.pObstruction = door;
		AIMoveOutcome result = 99;
		const bool handled = npc->OnCalcBaseMove(&goal, distClear, &result);
		return Ask{handled, result, goal.flMaxDist};
	};

	// Not yet: the door lies past the goal, or further than this move reaches.
	EXPECT_FALSE(ask(20, 25, MOVE_GOAL_TARGET_IS_GOAL).handled);
	EXPECT_FALSE(ask(20, 100).handled);
	// Not at all: an NPC that opens no doors, a locked door, a door already open.
	const int caps = npc->CapabilitiesGet();
	npc->CapabilitiesRemove(0xC00);
	EXPECT_FALSE(ask(20, 15).handled);
	npc->CapabilitiesAdd(caps);
	door->m_bLocked = true;
	EXPECT_FALSE(ask(20, 15).handled);
	door->m_bLocked = false;
	door->m_eDoorState = CBasePropDoor::DOOR_STATE_OPEN;
	EXPECT_FALSE(ask(20, 15).handled);
	door->m_eDoorState = CBasePropDoor::DOOR_STATE_CLOSED;
	EXPECT_EQ(path->GetCurWaypoint(), goalWaypoint) << "the route untouched";

	// A closed door just ahead: a way to where the NPC opens it goes in front of the route.
	opendata_t open;
	door->GetNPCOpenInfo(npc, open);
	Ask first = ask(20, 18);
	EXPECT_TRUE(first.handled);
	EXPECT_EQ(first.result, MOVE_STATUS_CHANGE_TYPE);
	EXPECT_FLOAT_EQ(first.maxDist, 18.0f);
	AI_Waypoint_t* toDoor = path->GetCurWaypoint();
	ASSERT_NE(toDoor, goalWaypoint);
	EXPECT_LT(toDoor->vecLocation.DistTo(open.vecStandPos), 1.0f);
	EXPECT_TRUE(toDoor->Flags() & bits_WP_TO_DOOR);
	EXPECT_EQ(toDoor->m_hData.Get(), door);
	EXPECT_EQ(toDoor->GetNext(), goalWaypoint);

	// Reaching that spot, the NPC uses the door; while it swings open for the NPC, the NPC waits short of it.
	npc->GetNavigator()->AdvancePath();
	EXPECT_EQ(path->GetCurWaypoint(), goalWaypoint);
	npc->GetNavigator()->ClearGoal(); // the NPC stays put while the door swings
	RunFor(0.4f);
	ASSERT_TRUE(door->IsNPCOpening(npc));
	Ask waiting = ask(20, 12);
	EXPECT_TRUE(waiting.handled);
	EXPECT_EQ(waiting.result, MOVE_STATUS_OK);
	EXPECT_FLOAT_EQ(waiting.maxDist, 12.0f);
	EXPECT_TRUE(path->IsEmpty()) << "no second way to the door";

	// Fully open, the door is no longer the NPC's concern.
	RunFor(1.0f);
	ASSERT_TRUE(door->IsDoorOpen());
	EXPECT_FALSE(ask(20, 12).handled);
	EXPECT_TRUE(path->IsEmpty());
}

// An NPC only ever opens a prop door: one already open stays open, even when a use would close it.
TEST_F(PropDoorTest, AnNPCOpensAClosedDoorAndLeavesAnOpenOneAlone)
{
	auto* npc = dynamic_cast<CAI_BaseNPC*>(Make("npc_sample", "npc", {{"origin", "-200 24 0"}}));
	ASSERT_NE(npc, nullptr);
	CPropDoorRotating* open = Door("open", {{"spawnflags", "8192"}, {"spawnpos", "1"}});
	CPropDoorRotating* closed = Door("closed", {{"spawnflags", "8192"}, {"origin", "300 0 0"}});
	ASSERT_TRUE(open->IsDoorOpen() && closed->IsDoorClosed());
	npc->OpenDoorAndWait(open);
	npc->OpenDoorAndWait(closed);
	RunFor(1.0f);
	EXPECT_TRUE(open->IsDoorOpen());
	EXPECT_TRUE(closed->IsDoorOpen());
}

TEST_F(PropDoorTest, AnNPCThatOpensADoorIsToldWhenItIsOpenOrBlocked)
{
	auto* opener = dynamic_cast<CDoorWatchingNPC*>(Make("test_door_watching_npc", "opener", {{"origin", "-200 24 0"}}));
	ASSERT_NE(opener, nullptr);
	CPropDoorRotating* door = Door("door");
	opener->OpenDoorAndWait(door);
	RunFor(1.0f);
	ASSERT_TRUE(door->IsDoorOpen());
	EXPECT_EQ(opener->m_told, Lines{"open door"});

	// Another NPC in the swing of a second door: its opener hears that it is blocked, not that it opened.
	opener->m_told.clear();
	CPropDoorRotating* blocked = Door("blocked", {{"origin", "300 0 0"}});
	ASSERT_NE(Make("npc_sample", "stander", {{"origin", "330 30 0"}}), nullptr);
	opener->OpenDoorAndWait(blocked);
	RunFor(1.0f);
	EXPECT_FALSE(blocked->IsDoorOpen());
	EXPECT_EQ(opener->m_told, Lines{"blocked blocked"});
}
