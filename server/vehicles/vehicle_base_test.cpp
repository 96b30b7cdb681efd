// Getting into and out of a vehicle seat, the search for a free exit and the
// buttons an NPC driver holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/qvhost.h"
#include "platform/testing/box_recording_overlay.h"
#include "platform/testing/qv_testing.h"
#include "platform/host/world/host_trace.h"
#include "server/effects/player_surface_trigger.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/animation/baseanimating.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "server/world/item.h"
#include "server/world/world.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"

namespace
{
// A server vehicle that can be told it lies on its roof.
class CTestServerVehicle : public CBaseServerVehicle
{
public:
	bool IsVehicleUpright() override { return m_upright; }
	float PassengerDamageModifier(const CTakeDamageInfo&) override { return m_damageFactor; }
	// The driver looks out from the model's eye attachment, as real vehicles do.
	void GetVehicleViewPosition(int role, Vector* origin, QAngle* angles) override
	{
		// The base fills in both values first; after that only the origin is replaced by the
		// attachment's, whose angles are thrown away. A vehicle that is not animating keeps the
		// base position.
		CBaseServerVehicle::GetVehicleViewPosition(role, origin, angles);
		QAngle ignored;
		if (CBaseAnimating* animating = GetVehicleEnt()->GetBaseAnimating())
			animating->GetAttachmentByName("vehicle_driver_eyes", *origin, ignored);
	}
	bool m_upright = true;
	// Multiplies the damage that reaches the driver. At 1 it changes nothing, so only the test
	// that lowers it sees an effect.
	float m_damageFactor = 1.0f;
};

// The least driveable entity: it remembers its driver and what its server vehicle told it.
class CTestSeat : public CBaseAnimating, public IDrivableVehicle
{
public:
	QV_CLASS(CTestSeat, CBaseAnimating);
	DATA_DECLARE();
	// m_vehicle is declared further down but is built before this body runs, as are both base
	// classes, so handing over this is valid here.
	CTestSeat() { m_vehicle.SetVehicle(this); }

	IServerVehicle* GetServerVehicle() override { return &m_vehicle; }

	// The seat itself is the record of who drives: EnterVehicle sets the handle, ExitVehicle
	// empties it, and the server vehicle's GetDriver follows it.
	CBaseEntity* GetDriver() override { return m_hDriver.Get(); }
	void ItemPostFrame(CBasePlayer*) override {}
	void SetupMove(CBasePlayer*, CUserCmd*, IMoveHelper*, PlayerMoveData*) override {}
	// Counts the commands in which the seat, and not the walking code, moved its driver; the tests
	// read the count to tell the two apart.
	void ProcessMovement(CBasePlayer*, PlayerMoveData*) override { ++m_moves; }
	void FinishMove(CBasePlayer*, CUserCmd*, PlayerMoveData*) override {}
	bool CanEnterVehicle(CBaseEntity*) override { return true; }
	bool CanExitVehicle(CBaseEntity*) override { return true; }
	void SetVehicleEntryAnim(bool) override {}
	void SetVehicleExitAnim(bool, const Vector&) override {}
	void EnterVehicle(CBaseCombatCharacter* passenger) override { m_hDriver = passenger; }
	void PreExitVehicle(CBaseCombatCharacter*, int) override {}
	void ExitVehicle(int) override { m_hDriver = nullptr; }
	bool AllowBlockedExit(CBaseCombatCharacter*, int) override { return m_allowBlocked; }
	// With this fixed at false an exit needs ground below its end point, which the test with the
	// drop relies on.
	bool AllowMidairExit(CBaseCombatCharacter*, int) override { return false; }

	CTestServerVehicle m_vehicle;
	EHANDLE m_hDriver;
	bool m_allowBlocked = false;
	int m_moves = 0;
};
// Registers the name for CreateEntityByName. The static_casts on its result are valid only because
// this name makes a CTestSeat.
QV_ENTITY_FACTORY(test_seat, CTestSeat);
} // namespace

// Embeds the server vehicle's own table, so its buttons and chosen exit are saved with the seat.
// The driver handle, the blocked-exit switch and the move counter are not listed and so are not
// saved.
DATA_BEGIN(CTestSeat)
DATA_EMBEDDED(m_vehicle)
DATA_END()

namespace
{

class VehicleBaseTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		// The base fixture goes first, as the trace world, the client and the entities below are
		// all used through the host.
		ClientsLevelTest::SetUp();
		Trace().ClearWorld();
		// The floor: a slab 16 thick whose top is at z = 0, so a z of 0 in the tests means
		// standing on the ground.
		Trace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		player = Connect(1);
		// A failed ASSERT leaves only SetUp, but gtest then skips the test body, so no test runs
		// with a null player or seat.
		ASSERT_NE(player, nullptr);
		seat = static_cast<CTestSeat*>(CreateEntityByName("test_seat"));
		ASSERT_NE(seat, nullptr);
		seat->SetAbsOrigin(Vector(0, 0, 0));
		DispatchSpawn(seat);
		seat->SetSolid(SHAPE_BBOX);
		// The top of the box at z = 50 matters to the exit search: its last candidate lies 50
		// above it, at z = 100.
		UTIL_SetSize(seat, Vector(-40, -40, 0), Vector(40, 40, 50));
		player->SetAbsOrigin(Vector(-100, 0, 0));
	}
	void TearDown() override
	{
		// The boxes belong to the host's trace object and not to the fixture, so they are taken
		// down here rather than left standing after the test.
		Trace().ClearWorld();
		ClientsLevelTest::TearDown();
	}
	static CHostEngineTrace& Trace() { return ClientsTestHost().EngineTrace(); }
	// The four walls round the seat that close the four candidate exits, with a roof when asked.
	static void Wall(int side)
	{
		// Walls 0, 1 and 2 stand between the seat and the exit on their side: the first spans x
		// -70 to -60, so the way to x = -90 is cut although the spot itself is clear. Wall 3 spans
		// y -200 to -150 and covers its exit at y = -170. The tables hold four entries; side 4,
		// the roof, is handled before they are indexed.
		static const Vector kMins[] = {{-70, -200, 0}, {60, -200, 0}, {-200, 60, 0}, {-200, -200, 0}};
		static const Vector kMaxs[] = {{-60, 200, 200}, {70, 200, 200}, {200, 70, 200}, {200, -150, 200}};
		if (side == 4)
			Trace().AddWorldBox(Vector(-200, -200, 110), Vector(200, 200, 130), 1);
		else
			Trace().AddWorldBox(kMins[side], kMaxs[side], 1);
	}
	CBasePlayer* player = nullptr;
	CTestSeat* seat = nullptr;
};

TEST_F(VehicleBaseTest, BoardingSeatsThePlayerAndLeavingPutsHimBack)
{
	// ASSERT and not EXPECT, since the checks that follow make sense only for a seated player.
	ASSERT_TRUE(player->GetInVehicle(&seat->m_vehicle, VEHICLE_ROLE_DRIVER));
	EXPECT_TRUE(player->IsInAVehicle());
	EXPECT_EQ(player->GetVehicle(), &seat->m_vehicle);
	EXPECT_EQ(seat->m_vehicle.GetDriver(), player);
	EXPECT_EQ(seat->m_vehicle.GetPassengerRole(player), VEHICLE_ROLE_DRIVER);
	EXPECT_EQ(player->GetMoveParent(), seat);
	EXPECT_EQ(player->GetMoveType(), MOVETYPE_NOCLIP);
	EXPECT_TRUE(player->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(player->GetViewOffset(), vec3_origin) << "the vehicle gives the view while seated";
	EXPECT_FALSE(player->GetInVehicle(&seat->m_vehicle, VEHICLE_ROLE_DRIVER)) << "the seat is taken";

	// A point other than the origin is taken as it is, with no search. The roll of 30 in the
	// angles is there to be dropped: the view must end up at (10, 45, 0).
	player->LeaveVehicle(Vector(300, 20, 0), QAngle(10, 45, 30));
	EXPECT_FALSE(player->IsInAVehicle());
	EXPECT_EQ(seat->m_vehicle.GetDriver(), nullptr);
	EXPECT_EQ(player->GetMoveParent(), nullptr);
	EXPECT_EQ(player->GetMoveType(), MOVETYPE_WALK);
	EXPECT_FALSE(player->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(player->GetAbsOrigin(), Vector(300, 20, 0)) << "an explicit exit point wins";
	EXPECT_EQ(player->pl.v_angle, QAngle(10, 45, 0)) << "the view keeps no roll";
	EXPECT_GT(player->GetViewOffset().z, 0.0f) << "the view offset comes back";
}

TEST_F(VehicleBaseTest, TheDirectExitSearchTakesTheFirstFreeCandidateAndNeverABlockedOne)
{
	const struct
	{
		// The walls add up, so each row closes one more candidate and shows the order of the
		// search: left of the origin along x, right of it, then the two along y, and at last the
		// point above.
		int walls;     // how many of the walls (in order) stand, 5 with the roof
		bool found;
		Vector point;
	} cases[] = {
		{0, true, Vector(-90, 0, 12)},
		{1, true, Vector(90, 0, 12)},
		{2, true, Vector(0, 100, 12)},
		{3, true, Vector(0, -170, 12)},
		{4, true, Vector(0, 0, 100)}, // 50 above the box
		{5, false, Vector(0, 0, 100)}, // the point above lies in the roof: never put inside it
	};
	player->SetAbsOrigin(Vector(500, 500, 0)); // standing in no candidate
	for (const auto& c : cases)
	{
		// This removes the floor as well, and the search still succeeds: unlike the exit
		// animations, these candidates need no ground below them.
		Trace().ClearWorld();
		for (int side = 0; side < c.walls; ++side)
			Wall(side);
		Vector point;
		QAngle angles;
		// The point is compared in the failing row too. There it is (0, 0, 100), below the roof's
		// underside at 110, so it is the player's hull above that point that meets the roof.
		EXPECT_EQ(seat->m_vehicle.GetPassengerExitPoint(VEHICLE_ROLE_DRIVER, &point, &angles), c.found) << c.walls;
		EXPECT_LT((point - c.point).Length(), 0.01f) << c.walls;
	}

	// A bar between a tall vehicle's centre and the free point above it stops the sweep; the point
	// is still the answer.
	Trace().ClearWorld();
	for (int side = 0; side < 4; ++side)
		Wall(side);
	// With the box 150 high the point above moves to 150 + 50 = 200. The bar lies between them, at
	// z 160 to 180, and so blocks the way but not the spot.
	UTIL_SetSize(seat, Vector(-40, -40, 0), Vector(40, 40, 150));
	Trace().AddWorldBox(Vector(-200, -10, 160), Vector(200, 10, 180), 1);
	Vector point;
	QAngle angles;
	EXPECT_TRUE(seat->m_vehicle.GetPassengerExitPoint(VEHICLE_ROLE_DRIVER, &point, &angles));
	EXPECT_LT((point - Vector(0, 0, 200)).Length(), 0.01f);
}

TEST_F(VehicleBaseTest, ABlockedExitKeepsTheDriverInUnlessTheVehicleAllowsIt)
{
	// Off the world's origin: an exit point of zero would send the player through the search again.
	seat->SetAbsOrigin(Vector(0, 0, 8));
	for (int side = 0; side < 5; ++side)
		Wall(side);
	ASSERT_TRUE(player->GetInVehicle(&seat->m_vehicle, VEHICLE_ROLE_DRIVER));
	const Vector seated = player->GetAbsOrigin();
	// The press is set by hand because no command is run here; ItemPostFrame reads it as the wish
	// to get out. It stays set, so the second call below asks again.
	player->m_afButtonPressed = BUTTON_USE;
	seat->m_vehicle.ItemPostFrame(player);
	EXPECT_TRUE(player->IsInAVehicle()) << "no free exit";
	EXPECT_EQ(player->GetAbsOrigin(), seated);

	// Only the permission changes between the two calls; the walls still stand. The player must
	// therefore stay where he sat instead of going to the point that the failed search wrote.
	seat->m_allowBlocked = true;
	seat->m_vehicle.ItemPostFrame(player);
	EXPECT_FALSE(player->IsInAVehicle()) << "the vehicle lets him out where he sits";
	EXPECT_EQ(player->GetAbsOrigin(), seated) << "not at the blocked point over the roof";
	player->m_afButtonPressed = 0;
}

TEST_F(VehicleBaseTest, ASeatedPlayerMovesWithTheVehicleIsSparedBlastsAndTakesItsShareOfHits)
{
	ASSERT_TRUE(player->GetInVehicle(&seat->m_vehicle, VEHICLE_ROLE_DRIVER));
	RunTicks(3);
	EXPECT_GT(seat->m_moves, 0) << "the vehicle, not the movement code, moves its driver";
	player->SetHealth(100);
	CTakeDamageInfo blast(GetWorldEntity(), GetWorldEntity(), 40.0f, DMG_BLAST);
	// A blast costs a seated player nothing, whatever the vehicle's factor, which is still 1 at
	// this point.
	EXPECT_EQ(player->OnTakeDamage(blast), 0);
	EXPECT_EQ(player->GetHealth(), 100);
	CTakeDamageInfo shot(GetWorldEntity(), GetWorldEntity(), 40.0f, DMG_BULLET);
	player->OnTakeDamage(shot);
	// The loss is measured instead of assuming 40, so any other scaling of bullet damage drops out
	// of the comparison. If the full hit costs 40, the halved one has to cost 20.
	const int fullLoss = 100 - player->GetHealth();
	// Back to 100, so that both losses are counted from the same health.
	player->SetHealth(100);
	seat->m_vehicle.m_damageFactor = 0.5f;
	player->OnTakeDamage(shot);
	EXPECT_GT(fullLoss, 0);
	EXPECT_EQ(2 * (100 - player->GetHealth()), fullLoss) << "the vehicle halves the hit";
	player->LeaveVehicle(Vector(-100, 0, 0), QAngle());
}

TEST_F(VehicleBaseTest, NPCButtonsCompose)
{
	CBaseServerVehicle& vehicle = seat->m_vehicle;
	vehicle.NPC_TurnLeft(30);
	vehicle.NPC_ThrottleForward();
	EXPECT_EQ(vehicle.GetNPCButtons(), 0x200 | 0x8);
	EXPECT_EQ(vehicle.GetTurnDegrees(), -30.0f);
	// The right turn replaces the left one and the brake replaces the throttle: 0x200 | 0x8
	// becomes 0x400 | 0x2, with nothing left over from before.
	vehicle.NPC_TurnRight(15);
	vehicle.NPC_Brake();
	EXPECT_EQ(vehicle.GetNPCButtons(), 0x400 | 0x2);
	EXPECT_EQ(vehicle.GetTurnDegrees(), 15.0f);
	// Reverse takes the place of the brake (0x2 goes, 0x10 comes), centring the wheel drops 0x400,
	// and the fire bit 0x1 is added to what remains.
	vehicle.NPC_ThrottleReverse();
	vehicle.NPC_TurnCenter();
	vehicle.NPC_PrimaryFire();
	EXPECT_EQ(vehicle.GetNPCButtons(), 0x10 | 0x1);
	// Centring the throttle clears 0x10 but not the fire bit, and the second fire bit joins the
	// first, giving 0x1 | 0x800.
	vehicle.NPC_ThrottleCenter();
	vehicle.NPC_SecondaryFire();
	EXPECT_EQ(vehicle.GetNPCButtons(), 0x1 | 0x800);
	EXPECT_EQ(vehicle.GetPassengerRole(player), VEHICLE_ROLE_NONE) << "not the driver";
}
} // namespace

namespace
{
// The same level with a seat that has a real model, and with it named exits, entry boxes and an
// eye attachment.
class VehicleExitTest : public VehicleBaseTest
{
protected:
	void SetUp() override
	{
		VehicleBaseTest::SetUp();
		CBaseEntity::PrecacheModel("models/test_car.mdl");
		seat->SetModel("models/test_car.mdl");
		// Set after the model, so this box is the one that holds. It is narrower than the plain
		// seat's, with sides at y = -30 and 30.
		UTIL_SetSize(seat, Vector(-40, -30, 0), Vector(40, 30, 50));
		player->SetAbsOrigin(Vector(-100, 0, 0));
		player->SnapEyeAngles(QAngle(0, 0, 0));
	}
	// Seats the player looking along the yaw and answers the exit animation's label, "" for none.
	std::string ExitFacing(float yaw)
	{
		// Boards only when on foot, so a test can ask again and again with the player still in the
		// seat.
		if (!player->IsInAVehicle())
		{
			// EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
			// function that returns a string.
			EXPECT_TRUE(player->GetInVehicle(&seat->m_vehicle, VEHICLE_ROLE_DRIVER));
		}
		player->SnapEyeAngles(QAngle(0, yaw, 0));
		Vector eyes;
		bool blocked = false;
		const int sequence = seat->m_vehicle.GetExitAnimToUse(eyes, blocked);
		// The two answers have to agree on every call: blocked is true exactly when there is no
		// sequence to play.
		EXPECT_EQ(blocked, sequence == -1);
		return sequence < 0 ? std::string() : seat->GetSequenceName(sequence);
	}
};

TEST_F(VehicleExitTest, TheExitNearestTheViewWinsANormalExitBeatsAnEscapeAndARoofUsesOnlyItsOwn)
{
	const struct
	{
		const char* what;
		// Yaw 90 looks along +y, the car's left, and -90 along its right. At 0 the nearest exits
		// on both sides are equally far from the view.
		float yaw;
		int walls;    // 1: a wall along the left side, 2: both sides, 3: a roof over the car as well
		bool upright;
		const char* exit;
	} cases[] = {
		{"looking left", 90, 0, true, "exit_left"},
		{"looking right", -90, 0, true, "exit_right"},
		{"a tie goes to the later exit", 0, 0, true, "exit_front_right"},
		{"a blocked side leaves the other side, not the escape", 90, 1, true, "exit_front_right"},
		{"only the escape exit is free", 90, 2, true, "exit_roof"},
		{"nothing is free", 90, 3, true, ""},
		{"on its roof", -90, 0, false, "exit_flip"},
	};
	for (const auto& c : cases)
	{
		Trace().ClearWorld();
		// Clearing takes the floor away too, and an exit without ground below it would be refused,
		// so each case lays it again.
		Trace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		// The comparisons with >= make the walls pile up: a case with 3 has both side walls and
		// the roof, which leaves not even the escape exit.
		if (c.walls >= 1)
			Trace().AddWorldBox(Vector(-200, 50, 0), Vector(200, 200, 200), 1);
		if (c.walls >= 2)
			Trace().AddWorldBox(Vector(-200, -200, 0), Vector(200, -50, 200), 1);
		if (c.walls >= 3)
			Trace().AddWorldBox(Vector(-200, -200, 90), Vector(200, 200, 120), 1);
		// The last case looks right with no walls, just as the second one does; only this flag
		// turns exit_right into exit_flip.
		seat->m_vehicle.m_upright = c.upright;
		EXPECT_EQ(ExitFacing(c.yaw), c.exit) << c.what;
	}
}

// With "g_debug_vehicleexit" on, an exit that has no room for the hull, neither raised nor at the feet,
// shows a red box where its last test stopped.
TEST_F(VehicleExitTest, TheExitDebugShowsABlockedStartInRed)
{
	Trace().ClearWorld();
	Trace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
	Trace().AddWorldBox(Vector(-200, -200, 0), Vector(200, 200, 200), 1); // the car sits inside a block
	ConVar* debug = cvar->FindVar("g_debug_vehicleexit");
	// Checked before the global overlay is swapped. From the swap to the restore there are only
	// EXPECTs, which do not return, so the overlay is always put back.
	ASSERT_NE(debug, nullptr);
	CBoxRecordingOverlay overlay;
	IDebugOverlay* saved = debugoverlay;
	debugoverlay = &overlay;
	debug->SetValueInt(1);
	EXPECT_EQ(ExitFacing(90), "");
	debug->SetValueInt(0);
	// The recorder is a local object, so the global pointer has to leave it before the test ends
	// or it would dangle.
	debugoverlay = saved;
	const std::vector<std::string> colours = overlay.Colours();
	EXPECT_GT(std::count(colours.begin(), colours.end(), "255/0/0"), 0) << "a red box for the blocked start";
	EXPECT_EQ(std::count(colours.begin(), colours.end(), "0/255/0"), 0) << "no sweep ran, so no start hull";
}

TEST_F(VehicleExitTest, AnExitOverADropOrOutOfSightIsRefused)
{
	Trace().ClearWorld();
	// Ground only under the car and on its right; a low wall hides the right exits from the driver's eyes.
	Trace().AddWorldBox(Vector(-200, -200, -16), Vector(200, 45, 0), 1);
	// The left exit comes down at about y = 70, but the ground ends at y = 45. The driver looks
	// left, so the nearest remaining exit is the front right one.
	EXPECT_EQ(ExitFacing(90), "exit_front_right") << "no ground within reach on the left";
	Trace().AddWorldBox(Vector(-5, -50, 0), Vector(40, -40, 30), 1);
	// The ground from the first half is still there; the wall, only 30 high, is added to it. With
	// left and right both refused, the escape exit is all that is left.
	EXPECT_EQ(ExitFacing(90), "exit_roof") << "the right exits cannot be seen";
}

TEST_F(VehicleExitTest, TheEntryAnimationComesFromTheBoxHoldingTheEyes)
{
	// The lookup takes the eyes and not the feet, so standing beside the car is enough if the eye
	// position falls inside a box.
	player->SetAbsOrigin(Vector(0, 50, 0));
	EXPECT_EQ(seat->GetSequenceName(seat->m_vehicle.GetEntryAnimForPoint(player->EyePosition())), std::string("enter"));
	player->SetAbsOrigin(Vector(300, 0, 0));
	EXPECT_EQ(seat->m_vehicle.GetEntryAnimForPoint(player->EyePosition()), -1);
	seat->m_vehicle.HandlePassengerEntry(player, false);
	EXPECT_FALSE(player->IsInAVehicle()) << "too far to get in";
	// From this same spot the lookup gives -1, yet with the flag set the player boards and the car
	// still plays its entry animation.
	seat->m_vehicle.HandlePassengerEntry(player, true);
	EXPECT_TRUE(player->IsInAVehicle()) << "the caller allows it";
	EXPECT_EQ(std::string(seat->GetSequenceName(seat->GetSequence())), "enter");
}
} // namespace

namespace
{
TEST_F(VehicleExitTest, AnExitAnimationHoldsItsSpotUntilItEndsThenPutsTheDriverThere)
{
	// Not only a check: this call seats the player and turns him to the left, which decides the
	// exit that HandlePassengerExit takes.
	EXPECT_EQ(ExitFacing(90), "exit_left");
	seat->m_vehicle.SoundStart();
	// The engine must not be shut down already, or the state found after the exit would prove
	// nothing.
	ASSERT_NE(seat->m_vehicle.GetSoundState(), SS_SHUTDOWN);
	ASSERT_TRUE(seat->m_vehicle.HandlePassengerExit(player));
	EXPECT_TRUE(player->IsInAVehicle()) << "seated while the animation plays";
	EXPECT_EQ(seat->m_vehicle.GetSoundState(), SS_SHUTDOWN) << "the engine winds down as the driver gets out";
	EXPECT_EQ(std::string(seat->GetSequenceName(seat->GetSequence())), "exit_left");
	CBaseEntity* blocker = gEntList.FindEntityByClassname(nullptr, "entity_blocker");
	ASSERT_NE(blocker, nullptr) << "the exit spot is kept clear";

	// Stands in for the end of the animation: the first flag lets the driver out, the second puts
	// the model back to idle.
	seat->m_vehicle.HandleEntryExitFinish(true, true);
	EXPECT_FALSE(player->IsInAVehicle());
	EXPECT_LT((player->GetAbsOrigin() - Vector(0, 70, 0)).Length(), 1.0f) << "on the ground below the exit";
	EXPECT_EQ(std::string(seat->GetSequenceName(seat->GetSequence())), "idle");
	// The blocker is looked for only after a tick has run, which gives its removal time to take
	// effect.
	RunTicks(1);
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "entity_blocker"), nullptr) << "gone with the driver";
}
} // namespace

namespace
{
TEST_F(VehicleBaseTest, SurfaceTriggersHearOfTheGroundUnderADriver)
{
	CBaseEntity* trigger = CreateEntityByName("env_player_surface_trigger");
	ASSERT_NE(trigger, nullptr);
	trigger->KeyValue("gamematerial", "67"); // 'C', the plain floor's
	DispatchSpawn(trigger);
	ASSERT_TRUE(player->GetInVehicle(&seat->m_vehicle, VEHICLE_ROLE_DRIVER));
	// The ground is reported while ticks run, so the player has to be seated for them, and the
	// trigger has to exist beforehand.
	RunTicks(3);
	EXPECT_EQ(static_cast<CEnvPlayerSurfaceTrigger*>(trigger)->m_iCurrentGameMaterial, 'C');
	player->LeaveVehicle(Vector(-100, 0, 0), QAngle());
}
} // namespace

namespace
{
TEST_F(VehicleBaseTest, BoardingStopsTheSprintAndTheFlashlightAndASeatChangeNeedsAFreeSeat)
{
	// The fixture holds a CBasePlayer, while sprinting and the flashlight are used here through
	// the derived class, hence the checked cast.
	auto* walker = dynamic_cast<CKR2_Player*>(player);
	ASSERT_NE(walker, nullptr);
	walker->EquipSuit();
	walker->StartSprinting();
	walker->FlashlightTurnOn();
	ASSERT_TRUE(walker->GetInVehicle(&seat->m_vehicle, VEHICLE_ROLE_DRIVER));
	EXPECT_FALSE(walker->IsSprinting());
	EXPECT_FALSE(walker->FlashlightIsOn());

	// The only seat is the driver's, which he holds: nothing changes.
	Clients().RunClientCommand(1, "vehicleRole 0");
	// Asking for role 0 while holding it must neither put the player out nor empty the seat.
	EXPECT_TRUE(walker->IsInAVehicle());
	EXPECT_EQ(seat->m_vehicle.GetDriver(), walker);
	walker->LeaveVehicle(Vector(-100, 0, 0), QAngle());
}
} // namespace

namespace
{
TEST_F(VehicleExitTest, AVehicleKeepsItsNPCButtonsAndChosenExitOverASave)
{
	// Choosing an exit is what fills the stored index and end point that the save has to carry; no
	// animation needs to play.
	EXPECT_EQ(ExitFacing(90), "exit_left");
	player->LeaveVehicle(Vector(-100, 0, 0), QAngle());
	// Loading builds the entities anew, so the old seat pointer is of no use afterwards and the
	// name is the way to find the new one.
	seat->SetName(AllocPooledString("car"));
	seat->m_vehicle.NPC_TurnRight(20);
	seat->m_vehicle.NPC_ThrottleForward();
	// Copied out before the load, as the object it is read from does not outlast it.
	const Vector end = seat->m_vehicle.GetCurrentExitEndPoint();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().SaveGame("vehicle_roundtrip")) << ClientsTestHost().LastError();
		ASSERT_TRUE(ClientsTestHost().LoadGame("vehicle_roundtrip")) << ClientsTestHost().LastError();
	}
	auto* restored = static_cast<CTestSeat*>(gEntList.FindEntityByName(nullptr, "car"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->m_vehicle.GetNPCButtons(), 0x400 | 0x8);
	EXPECT_EQ(restored->m_vehicle.GetTurnDegrees(), 20.0f);
	EXPECT_EQ(restored->m_vehicle.GetCurrentExitAnim(), 0);
	EXPECT_LT((restored->m_vehicle.GetCurrentExitEndPoint() - end).Length(), 0.01f);
}
} // namespace

namespace
{
TEST_F(VehicleBaseTest, AnItemTouchedByAVehicleGoesToItsDriver)
{
	player->EquipSuit();
	// Half health leaves the vial something to heal; at full health the last check could not tell
	// the outcomes apart.
	player->SetHealth(50);
	auto* vial = dynamic_cast<CItem*>(CreateEntityByName("item_healthvial"));
	ASSERT_NE(vial, nullptr);
	// Out of reach of player and seat, so the only touches are the two made by hand below.
	vial->SetAbsOrigin(Vector(0, 300, 0));
	DispatchSpawn(vial);
	vial->ItemTouch(seat);
	EXPECT_EQ(player->GetHealth(), 50) << "an empty car takes nothing";
	ASSERT_TRUE(player->GetInVehicle(&seat->m_vehicle, VEHICLE_ROLE_DRIVER));
	// The same vial as before: the touch by the empty car must not have used it up.
	vial->ItemTouch(seat);
	EXPECT_GT(player->GetHealth(), 50) << "the driver is healed";
	player->LeaveVehicle(Vector(-100, 0, 0), QAngle());
}
} // namespace

namespace
{
TEST_F(VehicleBaseTest, ATraceThatHitsTheEnemysVehicleOrWhatItCarriesHitsTheEnemy)
{
	CBaseEntity* owned = CreateEntityByName("test_seat");
	DispatchSpawn(owned);
	// One entity is tied to the seat by ownership alone and the other by parenting alone, so each
	// row below tests a single link.
	owned->SetOwnerEntity(seat);
	CBaseEntity* riding = CreateEntityByName("test_seat");
	DispatchSpawn(riding);
	riding->SetParent(seat);

	EXPECT_FALSE(HitsRiddenVehicle(player, seat, false)) << "on foot";
	ASSERT_TRUE(player->GetInVehicle(&seat->m_vehicle, VEHICLE_ROLE_DRIVER));
	const struct
	{
		CBaseEntity* hit;
		// The flag switches the link that counts instead of adding one: an owned entity matches
		// only with false, a parented one only with true. The vehicle itself matches either way
		// and the world does not match.
		bool viaMoveParent;
		bool answer;
	} cases[] = {
		{seat, false, true}, {seat, true, true},      {owned, false, true},
		{owned, true, false}, {riding, true, true},  {riding, false, false},
		{GetWorldEntity(), false, false},
	};
	for (const auto& c : cases)
		EXPECT_EQ(HitsRiddenVehicle(player, c.hit, c.viaMoveParent), c.answer)
			<< c.hit->GetClassname() << " " << c.viaMoveParent;
	EXPECT_FALSE(HitsRiddenVehicle(seat, seat, false)) << "only a player rides";
	player->LeaveVehicle(Vector(-100, 0, 0), QAngle());
}
} // namespace

namespace
{
// A seat the use key boards.
class CUsableTestSeat : public CTestSeat
{
public:
	QV_CLASS(CUsableTestSeat, CTestSeat);
	// Adds the use capability to those of the base, so a press of the use key can reach the
	// entity.
	int ObjectCaps() override { return BaseClass::ObjectCaps() | CAPS_IMPULSE_USE; }
	void Use(CBaseEntity* activator, CBaseEntity*, UseMode, float) override
	{
		// An activator may be missing or not a player, and the cast below is valid only after both
		// checks.
		if (activator && activator->IsPlayer())
			static_cast<CBasePlayer*>(activator)->GetInVehicle(&m_vehicle, VEHICLE_ROLE_DRIVER);
	}
};
QV_ENTITY_FACTORY(test_usable_seat, CUsableTestSeat);

// The command whose use press boards the seat still moves the player by the movement
// code; the seat moves him from the next command on.
TEST_F(VehicleBaseTest, TheCommandThatBoardsASeatIsNotMovedByIt)
{
	auto* usable = static_cast<CUsableTestSeat*>(CreateEntityByName("test_usable_seat"));
	ASSERT_NE(usable, nullptr);
	// The near face of the box is at y = 160, 40 in front of the player at y = 120. He looks along
	// +y and 30 degrees down, which lowers the view by about 23 on the way to a box 50 high.
	usable->SetAbsOrigin(Vector(0, 200, 0));
	DispatchSpawn(usable);
	usable->SetSolid(SHAPE_BBOX);
	UTIL_SetSize(usable, Vector(-40, -40, 0), Vector(40, 40, 50));
	player->SetAbsOrigin(Vector(0, 120, 0));
	player->SnapEyeAngles(QAngle(30, 90, 0));
	{
		qv::LogCapture quiet; // the level's graph is built on the way
		RunTicks(210);        // past the first 3 s of a new game, in which nobody acts
	}
	ASSERT_FALSE(player->IsInAVehicle());

	Clients().NextCommand(1).buttons = BUTTON_USE;
	// A command carries its own view angles, so the aim at the seat is repeated here for the
	// command that presses use.
	Clients().NextCommand(1).viewAngles = QAngle(30, 90, 0);
	RunTicks(1);
	ASSERT_EQ(player->GetVehicle(), &usable->m_vehicle) << "the press boards the seat";
	EXPECT_EQ(usable->m_moves, 0) << "the command began on foot";
	// The button is released, so the second command holds no use press and its single move belongs
	// to the seat.
	Clients().NextCommand(1).buttons = 0;
	RunTicks(1);
	EXPECT_EQ(usable->m_moves, 1) << "the next command is the seat's";
	player->LeaveVehicle(Vector(-100, 0, 0), QAngle());
}
} // namespace
