// Bone followers on a dynamic prop, and push-away, under the host: traces and
// physics events that reach the owner through a follower, followers that track
// their bones, and the steering and pushing of push-away objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_bone_follower.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_pushaway.h"
#include "server/physics/props.h"
#include "server/player/player.h"
#include "server/physics/props_test_util.h"
#include "shared/entry/usercmd.h"

namespace
{
// A dynamic prop that notes which physics object it held when a collision reached it.
class CRecordingProp : public CDynamicProp
{
public:
	QV_CLASS(CRecordingProp, CDynamicProp);
	// Reads the held object inside the handler because the swap is undone as soon as the call
	// returns. The base handler is not called, so an event with only one object filled in is
	// enough.
	void VPhysicsCollision(int, gamevcollisionevent_t*) override { m_heldDuringCollision = VPhysicsGetObject(); }
	IPhysicsObject* m_heldDuringCollision = nullptr;
};

// A networked physics object of a multiplayer game, in the push-away group.
class CNetworkedCrate : public CBaseEntity, public IMultiplayerPhysics
{
public:
	QV_CLASS(CNetworkedCrate, CBaseEntity);
	// The push-away code reads mode and mass through this interface, so a test row can vary them
	// without a model or a real physics object.
	int GetNetworkPhysicsMode() override { return m_mode; }
	float GetNetworkMass() override { return m_mass; }
	bool IsNetworkAsleep() override { return false; }
	int m_mode = 1;
	float m_mass = 50.0f;
};
} // namespace

// Registered names let the tests create these classes through CreateEntityByName and the usual
// spawn path, as with any game entity.
QV_ENTITY_FACTORY(test_recording_prop, CRecordingProp);
QV_ENTITY_FACTORY(test_networked_crate, CNetworkedCrate);

namespace
{
// Holds the shared props: an animated machine whose model lists three follower bones, and a small
// crate for the push-away tests.
class BoneFollowerTest : public PropLogicTest
{
protected:
	void SetUp() override
	{
		PropLogicTest::SetUp();
		RunTicks(2);
	}
	// The class name can be changed so that a recording prop takes the place of the plain one with
	// the same model and keys. Null when the entity made is not a CDynamicProp.
	CDynamicProp* Machine(const char* className = "prop_dynamic")
	{
		return dynamic_cast<CDynamicProp*>(
			Make(className, "machine",
				 {{"model", "models/tests/arm_machine.mdl"}, {"solid", "6"}, {"DefaultAnim", "idle"}}));
	}
	// Null has two causes here: no record at that index, or a record whose follower was never made
	// or is gone. The prop must already have a manager.
	static CBoneFollower* Follower(CDynamicProp* prop, int index)
	{
		physfollower_t* record = prop->GetBoneFollowerManager()->GetBoneFollower(index);
		return record ? record->hFollower.Get() : nullptr;
	}
	static CBaseEntity* Crate(const Vector& origin, int group, float mass, int mode = 1)
	{
		auto* crate = dynamic_cast<CNetworkedCrate*>(CreateEntityByName("test_networked_crate"));
		// Mass and mode are set before the spawn; the solid type, size and group are set after it,
		// so the spawn cannot replace them.
		crate->m_mass = mass;
		crate->m_mode = mode;
		DispatchSpawn(crate);
		crate->SetSolid(SHAPE_BBOX);
		UTIL_SetSize(crate, Vector(-4, -4, -4), Vector(4, 4, 4));
		crate->SetCollisionGroup(group);
		UTIL_SetOrigin(crate, origin);
		return crate;
	}
};
} // namespace

// Covers the model's three bone names: one that resolves fully, one that is not in the model, and
// one whose solid names a bone the model lacks, which falls back to the named bone.
TEST_F(BoneFollowerTest, AFollowerIsMadePerFoundBoneAndATraceThroughItHitsTheOwner)
{
	// Must exist before the machine is made, since the warning checked below is written while the
	// followers are being created.
	qv::LogCapture log;
	CDynamicProp* machine = Machine();
	ASSERT_NE(machine, nullptr);
	ASSERT_NE(machine->GetBoneFollowerManager(), nullptr);
	EXPECT_TRUE(machine->GetSolidFlags() & SOLIDF_NOT_SOLID) << "its followers collide instead";
	// The count is of records, not of live followers: the unknown bone at index 1 still takes a
	// place, so the third name stays at index 2.
	EXPECT_EQ(machine->GetBoneFollowerManager()->GetNumBoneFollowers(), 3);
	ASSERT_NE(Follower(machine, 0), nullptr);
	EXPECT_EQ(Follower(machine, 1), nullptr) << "no bone named nosuch";
	ASSERT_NE(Follower(machine, 2), nullptr);
	EXPECT_TRUE(log.Contains("Can't find ragdoll bone ghost for model models/tests/arm_machine.mdl")) << log.Text();
	EXPECT_EQ(machine->GetBoneFollowerManager()->GetBoneFollower(3), nullptr);
	EXPECT_EQ(machine->GetBreakPhysicsObject(), Follower(machine, 0)->VPhysicsGetObject());
	EXPECT_EQ(Follower(machine, 0)->GetOwnerEntity(), machine);
	EXPECT_TRUE(Follower(machine, 0)->ObjectCaps() & CAPS_DONT_SAVE);
	EXPECT_TRUE(Follower(machine, 0)->VPhysicsGetObject()->IsShadowPhysicallyControlled());

	// Its debug drawing: the arm's hit box in yellow (bits 0x24), the base drawing only with 0x20.
	std::vector<std::string>& drawn = TestHost().DebugOverlay().m_log;
	auto yellowBoxes = [&]() {
		// Counts only box lines in the follower's own colour, so whatever the base drawing adds
		// under 0x20 does not change the result.
		int count = 0;
		for (const std::string& line : drawn)
			count += line.rfind("box ", 0) == 0 && line.find("rgba 255 255 0 0") != std::string::npos;
		return count;
	};
	struct Overlay
	{
		int bits, yellow;
	} overlays[] = {{0x4, 1}, {0x20, 1}, {0x1, 0}};
	for (const Overlay& o : overlays)
	{
		// The log gathers lines across calls, so each row starts from an empty one.
		drawn.clear();
		Follower(machine, 0)->m_debugOverlays = o.bits;
		Follower(machine, 0)->DrawDebugGeometryOverlays();
		EXPECT_EQ(yellowBoxes(), o.yellow) << o.bits;
	}
	drawn.clear();
	Follower(machine, 2)->m_debugOverlays = 0x4;
	Follower(machine, 2)->DrawDebugGeometryOverlays();
	EXPECT_EQ(yellowBoxes(), 0) << "the stub's solid has no hit box";
	// Turned off again so that the ticks run later draw nothing for these followers.
	Follower(machine, 0)->m_debugOverlays = Follower(machine, 2)->m_debugOverlays = 0;

	// The arm stands from 32 to 64 above the machine's origin.
	TraceResult trace;
	// Height 48 is the middle of the arm's 32 to 64 span, so this line must cross it. The later
	// one at 16 passes 16 units below it.
	UTIL_TraceLine(Vector(-50, 0, 48), Vector(50, 0, 48), HITS_ALL, nullptr, 0, &trace);
	ASSERT_LT(trace.fraction, 1.0f);
	// The trace met the follower, yet the entity reported is the machine, as TestCollision puts
	// the owner in the result.
	EXPECT_EQ(UTIL_EntityFromHandle(trace.m_pEnt), machine);
	EXPECT_EQ(trace.hitgroup, 3);
	EXPECT_EQ(trace.physicsbone, 1);
	UTIL_TraceLine(Vector(-50, 0, 16), Vector(50, 0, 16), HITS_ALL, nullptr, 0, &trace);
	EXPECT_EQ(trace.fraction, 1.0f) << "below the arm the machine itself is not solid";

	UTIL_Remove(machine);
	// The removal is given a tick to finish before the entity list is searched.
	RunTicks(1);
	EXPECT_FALSE(gEntList.FindEntityByClassname(nullptr, "phys_bone_follower")) << "removed with the owner";
}

TEST_F(BoneFollowerTest, TheOwnerSeesAFollowersCollisionAsItsOwn)
{
	auto* machine = dynamic_cast<CRecordingProp*>(Machine("test_recording_prop"));
	ASSERT_NE(machine, nullptr);
	CBoneFollower* arm = Follower(machine, 0);
	ASSERT_NE(arm, nullptr);
	// Taken beforehand so that the last check works whether the machine holds an object of its own
	// or none.
	IPhysicsObject* own = machine->VPhysicsGetObject();
	gamevcollisionevent_t event;
	// The event is built by hand with the arm on side 0, matching the index passed in the call,
	// because the follower lends its owner pObjects[index].
	event.pObjects[0] = arm->VPhysicsGetObject();
	arm->VPhysicsCollision(0, &event);
	EXPECT_EQ(machine->m_heldDuringCollision, arm->VPhysicsGetObject());
	EXPECT_EQ(machine->VPhysicsGetObject(), own) << "its own object is back afterwards";
}

TEST_F(BoneFollowerTest, FollowersTrackTheirBonesAsTheOwnerAnimates)
{
	CDynamicProp* machine = Machine();
	CBoneFollower* arm = Follower(machine, 0);
	ASSERT_NE(arm, nullptr);
	// The new sequence moves the arm's bone; the half second that follows lets the animation
	// advance and the followers be updated.
	Fire(machine, "SetAnimation", "raised");
	RunFor(0.5f);
	Vector target;
	QAngle angles;
	// Reads the target the shadow was given, not where the body has got to, so the check does not
	// depend on how far the body lags behind.
	ASSERT_TRUE(arm->VPhysicsGetObject()->GetShadowPosition(&target, &angles));
	EXPECT_NEAR(target.z, 40.0f, 0.01f);
}

TEST_F(BoneFollowerTest, PushAwayGathersItsGroupSteersThePlayerAndPushesLooseObjects)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(0, 0, 0));
	// Crates are placed relative to the player's centre, so the offset is level and runs along one
	// axis.
	const Vector centre = player->WorldSpaceCenter();

	struct Row
	{
		float mass;
		int mode;
		float forward; // the command's forward move after steering (the object straight ahead)
	};
	// 10 units ahead: 200000 x (mass / 30) / 10, at most 10000; 5 kg counts as 10; a non-solid one is skipped.
	const Row rows[] = {{50.0f, 1, -10000.0f}, {5.0f, 1, -6666.67f}, {50.0f, 0, 0.0f}};
	// For 50 kg the sum is 200000 x 1.667 / 10 = 33333, cut to 10000; for 5 kg, counted as 10, it
	// is 200000 x 0.333 / 10 = 6666.67. The sign is negative because the crate is ahead and the
	// player is steered back.
	for (const Row& row : rows)
	{
		CBaseEntity* crate = Crate(centre + Vector(10, 0, 0), 17, row.mass, row.mode);
		// A new command for each row, so steering from the row before is not carried over.
		CUserCmd command;
		AvoidPushawayProps(player, &command);
		EXPECT_NEAR(command.forwardMove, row.forward, 1.0f) << row.mass << " kg, mode " << row.mode;
		EXPECT_NEAR(command.sideMove, 0.0f, 1.0f);
		UTIL_Remove(crate);
		// The crate has to be gone before the next row, or two would steer the player together.
		RunTicks(1);
	}

	CBaseEntity* near = Crate(centre + Vector(10, 0, 0), 17, 50.0f);
	// As near as the first crate but in group 0, so only its group can keep it out of the result.
	Crate(centre + Vector(0, 10, 0), 0, 50.0f);
	CBaseEntity* found[4];
	// There is room for four, so a count of 1 comes from the group filter and not from a full
	// array.
	EXPECT_EQ(GetPushawayEnts(player, found, 4, 0.0f, 1), 1) << "only the push-away group";
	EXPECT_EQ(found[0], near);
	CPushAwayEnumerator full(found, 0);
	EXPECT_EQ(GetPushawayEnts(player, found, 0, 0.0f, 1, &full), 0) << "a full enumerator stores nothing";
	UTIL_Remove(near);

	// A loose object beside the player is pushed away from it along the ground.
	CBaseEntity* cube = Make("prop_physics", "cube", {{"model", "models/tests/cube20.mdl"}, {"origin", "20 0 30"}});
	ASSERT_NE(cube, nullptr);
	cube->SetCollisionGroup(17);
	IPhysicsObject* object = cube->VPhysicsGetObject();
	ASSERT_NE(object, nullptr);
	// Without gravity the cube does not fall while the push takes effect.
	object->EnableGravity(false);
	PerformObstaclePushaway(player);
	RunTicks(1);
	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	// The player stands at x = 0 and the cube at x = 20, so away from the player is positive x.
	EXPECT_GT(velocity.x, 0.0f);
	TestHost().Clients().Disconnect(1, "done");
}

TEST_F(BoneFollowerTest, ARestoredOwnerMakesItsFollowersAgain)
{
	ASSERT_NE(Machine(), nullptr);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("followers_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("followers_roundtrip")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Looked up again by name, as loading replaces the entities and a pointer from before the load
	// is no use.
	auto* machine = dynamic_cast<CDynamicProp*>(gEntList.FindEntityByName(nullptr, "machine"));
	ASSERT_NE(machine, nullptr);
	ASSERT_NE(machine->GetBoneFollowerManager(), nullptr);
	EXPECT_NE(Follower(machine, 0), nullptr);
	int followers = 0;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "phys_bone_follower"); e;
		 e = gEntList.FindEntityByClassname(e, "phys_bone_follower"))
		++followers;
	// Three names give two live followers, since one bone is not in the model. Had they been saved
	// as well, the restored ones would add to the two made anew.
	EXPECT_EQ(followers, 2) << "followers are not saved: none left over";
}
