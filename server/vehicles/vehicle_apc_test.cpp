// The armoured car under the host: what damage hurts it and when it shows,
// its gun's bursts and its rocket salvos, a target given by the map, the aim
// of its gun, its death in stages, and a game saved with a player in it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/entry/server_game.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_apc.h"
#include "server/vehicles/vehicle_test_util.h"
#include "server/weapons/apc_missile.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
class APCTest : public VehicleYardTest
{
protected:
	CPropAPC* SpawnAPC(const char* name = "apc")
	{
		auto* apc = static_cast<CPropAPC*>(SpawnVehicle("prop_vehicle_apc", Vector(0, 0, 0),
														{{"targetname", name},
														 {"model", "models/combine_apc.mdl"},
														 {"VehicleScript", "scripts/vehicles/apc.txt"}}));
		RunTicks(1);
		return apc;
	}
	static void Hurt(CPropAPC* apc, int type, float amount)
	{
		CTakeDamageInfo info(nullptr, nullptr, amount, type);
		info.SetDamagePosition(apc->WorldSpaceCenter());
		apc->OnTakeDamage(info);
	}
	// One tick with the buttons held, driven as the server vehicle drives it; answers
	// the rockets launched in that step.
	static std::vector<CAPCMissile*> Drive(CPropAPC* apc, int buttons)
	{
		std::set<CAPCMissile*> before;
		for (CAPCMissile* m = g_APCMissileList.m_pClassList; m; m = m->m_pNext)
			before.insert(m);
		CUserCmd command;
		command.buttons = buttons;
		apc->DriveVehicle(0.015f, &command, 0, 0);
		std::vector<CAPCMissile*> fired;
		for (CAPCMissile* m = g_APCMissileList.m_pClassList; m; m = m->m_pNext)
			if (!before.count(m))
				fired.push_back(m);
		return fired;
	}
	static Vector Direction(const Vector& v)
	{
		Vector d = v;
		NormalizeVector(d);
		return d;
	}
};
} // namespace

// Only blast and the boat gun's damage hurt; whole points only; each quarter of
// the health shows once, however many quarters one hit crosses.
TEST_F(APCTest, DamageStagesComeAtEachQuarterOfItsHealth)
{
	CPropAPC* apc = SpawnAPC();
	ASSERT_EQ(apc->GetHealth(), 750);
	const int gibsBefore = CountEntitiesOfClass("gib");
	struct Row
	{
		const char* what;
		int type;
		float amount;
		int health, trails;
	} rows[] = {
		{"a bullet", 0x2, 100, 750, 0},
		{"a club", 0x80, 100, 750, 0},
		{"half a point of blast", 0x40, 0.5f, 750, 0},
		{"the first point of blast", 0x40, 1, 749, 1},
		{"down to 563: the same quarter", 0x40, 186, 563, 1},
		{"562", 0x40, 1, 562, 2},
		{"the boat gun, across two quarters at once", 0x2000000, 375, 187, 3},
		{"within the last quarter", 0x40, 100, 87, 3},
	};
	for (const Row& row : rows)
	{
		Hurt(apc, row.type, row.amount);
		EXPECT_EQ(apc->GetHealth(), row.health) << row.what;
		EXPECT_EQ(apc->SmokeTrailCount(), row.trails) << row.what;
	}
	EXPECT_EQ(CountEntitiesOfClass("env_smoketrail"), 3);
	EXPECT_EQ(CountEntitiesOfClass("gib"), gibsBefore + 3) << "a burning gib with each stage";
	EXPECT_EQ(apc->GetLifeState(), LIFESTATE_ALIVE);
	Hurt(apc, 0x40, 87);
	EXPECT_EQ(apc->GetHealth(), 0);
	EXPECT_EQ(apc->GetLifeState(), LIFESTATE_DYING);
	Hurt(apc, 0x40, 500);
	EXPECT_EQ(apc->GetHealth(), 0) << "a dead car takes nothing more";
}

// Attack fires bursts of 10 shots 0.075 s apart, then pauses 2 s; with both
// buttons held only the gun fires.
TEST_F(APCTest, TheGunFiresBurstsOfTen)
{
	CPropAPC* apc = SpawnAPC();
	std::vector<float> shots;
	int rockets = 0;
	for (int tick = 0; tick < 200; ++tick)
	{
		const int left = apc->MachineGunBurstLeft();
		const float time = apc->MachineGunTime();
		rockets += static_cast<int>(Drive(apc, BUTTON_ATTACK | BUTTON_ATTACK2).size());
		if (apc->MachineGunBurstLeft() != left || apc->MachineGunTime() != time)
			shots.push_back(Now());
		RunTicks(1);
	}
	EXPECT_EQ(rockets, 0);
	ASSERT_GE(shots.size(), 11u);
	// Each shot comes on the first tick at or after its time.
	for (size_t i = 1; i < 10; ++i)
	{
		EXPECT_GE(shots[i] - shots[i - 1], 0.075f - 1e-4f) << i;
		EXPECT_LE(shots[i] - shots[i - 1], 0.075f + 0.015f + 1e-4f) << i;
	}
	EXPECT_GE(shots[10] - shots[9], 2.0f - 1e-4f) << "the pause after ten shots";
	EXPECT_LE(shots[10] - shots[9], 2.0f + 0.015f + 1e-4f);
}

// Second attack fires salvos of five rockets 1.5 s apart, 3 to 4 s between
// salvos; each leaves straight up tilted by the next factor in turn along the
// entity's x axis turned a quarter turn: the way the vehicle faces.
TEST_F(APCTest, RocketSalvosTiltInTurn)
{
	CPropAPC* apc = SpawnAPC();
	Vector forward;
	apc->CBaseEntity::GetVectors(&forward, nullptr, nullptr);
	Vector facing;
	apc->GetVectors(&facing, nullptr, nullptr);
	EXPECT_LT((Direction(Vector(-forward.y, forward.x, 0.0f)) - facing).Length(), 1e-4f) << "toward its front";
	std::vector<float> times;
	std::vector<Vector> directions;
	for (int tick = 0; tick < 900 && times.size() < 7; ++tick)
	{
		for (CAPCMissile* rocket : Drive(apc, BUTTON_ATTACK2))
		{
			times.push_back(Now());
			directions.push_back(Direction(rocket->GetAbsVelocity()));
			EXPECT_NEAR(rocket->GetAbsVelocity().Length(), 800.0f, 0.1f);
			EXPECT_EQ(rocket->GetOwnerEntity(), apc);
		}
		RunTicks(1);
	}
	ASSERT_EQ(times.size(), 7u);
	for (size_t i = 0; i < times.size(); ++i)
	{
		const float side = CPropAPC::kRocketSideFactors[i % 6];
		const Vector expected = Direction(Vector(-forward.y * side, forward.x * side, 1.0f));
		EXPECT_LT((directions[i] - expected).Length(), 1e-4f) << "rocket " << i;
	}
	for (size_t i = 1; i < 5; ++i)
		EXPECT_NEAR(times[i] - times[i - 1], 1.5f, 0.016f) << "rocket " << i;
	EXPECT_GE(times[5] - times[4], 3.0f - 0.016f);
	EXPECT_LE(times[5] - times[4], 4.0f + 0.016f);
	EXPECT_NEAR(times[6] - times[5], 1.5f, 0.016f);
}

// "FireMissileAt" hands its target to the next rocket only; a name nothing
// carries leaves the rockets as they were.
// A saved game whose rocket side is outside the six tilts starts them again at the first.
TEST_F(APCTest, ARocketSideASavedGameGivesOutOfRangeStartsTheTiltsAgain)
{
	for (const int side : {1929379843, -5, 6})
	{
		SCOPED_TRACE(side);
		// One rocket first: a side of 0 is left out of the save, and there would be no field to damage.
		CPropAPC* apc = SpawnAPC("tilted");
		for (int tick = 0; tick < 10 && apc->RocketSide() == 0; ++tick)
		{
			Drive(apc, BUTTON_ATTACK2);
			RunTicks(1);
		}
		ASSERT_EQ(apc->RocketSide(), 1);
		HostSaveFile save;
		ASSERT_TRUE(ClientsTestHost().CaptureSave(save)) << ClientsTestHost().LastError();
		ASSERT_EQ(PatchSavedInt(save, "m_nRocketSide", side), 1);
		{
			DeveloperLevel developer(1);
			qv::LogCapture log;
			ASSERT_TRUE(ClientsTestHost().LoadGameFrom(WriteHostSaveFile(save), "apc_side"))
				<< ClientsTestHost().LastError();
			CServerGameDLL::EndRestoreEntities();
			EXPECT_NE(log.Warnings().find("tilted: restored m_nRocketSide " + std::to_string(side) +
										  " is out of range (0..5); it becomes 0"),
					  std::string::npos)
				<< log.Warnings();
		}
		auto* restored = dynamic_cast<CPropAPC*>(Named("tilted"));
		ASSERT_NE(restored, nullptr);
		Vector forward;
		restored->CBaseEntity::GetVectors(&forward, nullptr, nullptr);
		std::vector<CAPCMissile*> fired;
		for (int tick = 0; tick < 400 && fired.empty(); ++tick)
		{
			fired = Drive(restored, BUTTON_ATTACK2);
			RunTicks(1);
		}
		ASSERT_EQ(fired.size(), 1u);
		const float first = CPropAPC::kRocketSideFactors[0];
		const Vector expected = Direction(Vector(-forward.y * first, forward.x * first, 1.0f));
		EXPECT_LT((Direction(fired[0]->GetAbsVelocity()) - expected).Length(), 1e-4f);
		EXPECT_EQ(restored->RocketSide(), 1);
		UTIL_Remove(restored);
		RunTicks(1);
	}
}

TEST_F(APCTest, FireMissileAtTargetsOneRocket)
{
	CPropAPC* apc = SpawnAPC();
	CBaseEntity* target = CreateTestEntity("far_mark");
	target->SetAbsOrigin(Vector(2000, 0, 0));
	variant_t name;
	name.SetString(AllocPooledString("far_mark"));
	apc->AcceptInput("FireMissileAt", nullptr, nullptr, name, 0);
	EXPECT_EQ(apc->GetSpecificRocketTarget(), target);
	std::vector<CAPCMissile*> rockets;
	for (int tick = 0; tick < 200 && rockets.size() < 2; ++tick)
	{
		for (CAPCMissile* rocket : Drive(apc, BUTTON_ATTACK2))
			rockets.push_back(rocket);
		RunTicks(1);
	}
	ASSERT_EQ(rockets.size(), 2u);
	EXPECT_EQ(rockets[0]->m_hSpecificTarget.Get(), target);
	EXPECT_EQ(rockets[1]->m_hSpecificTarget.Get(), nullptr);
	EXPECT_EQ(apc->GetSpecificRocketTarget(), nullptr);

	name.SetString(AllocPooledString("nobody"));
	apc->AcceptInput("FireMissileAt", nullptr, nullptr, name, 0);
	EXPECT_EQ(apc->GetSpecificRocketTarget(), nullptr);
}

// The gun turns onto points it can reach; a point within the barrel's length of
// the pivot, or beyond the pitch the model allows, leaves it off target.
TEST_F(APCTest, TheGunAimsOnlyWhereItsBarrelCanPoint)
{
	CPropAPC* apc = SpawnAPC();
	const Vector barrel = apc->GetBarrelPos();
	ASSERT_NEAR(barrel.x, 40.0f, 0.01f) << "the muzzle sits 40 units out from the pivot";
	Vector pivot;
	QAngle pivotAngles;
	ASSERT_TRUE(apc->GetAttachmentByName("gun_base", pivot, pivotAngles));
	Vector gunForward, gunLeft, gunUp;
	AnglesToVectors(pivotAngles, &gunForward, &gunLeft, &gunUp);
	gunLeft = -gunLeft;
	struct Row
	{
		const char* what;
		Vector point;
		bool onTarget;
		float yaw;
	} rows[] = {
		{"straight ahead", pivot + gunForward * 800.0f, true, 0.0f},
		{"to the left", pivot + gunLeft * 800.0f, true, 90.0f},
		{"behind", pivot - gunForward * 800.0f, true, 180.0f},
		{"steeply overhead", pivot + gunUp * 800.0f + gunForward * 100.0f, false, 0.0f},
	};
	for (const Row& row : rows)
	{
		apc->AimPrimaryWeapon(row.point);
		EXPECT_EQ(apc->IsInFiringCone(), row.onTarget) << row.what;
		if (row.onTarget)
		{
			EXPECT_NEAR(std::fabs(apc->GetPoseParameterByName("vehicle_weapon_yaw")), row.yaw, 0.5f) << row.what;
		}
	}
	apc->AimPrimaryWeapon(pivot + gunLeft * 800.0f);
	const float yaw = apc->GetPoseParameterByName("vehicle_weapon_yaw");
	apc->AimPrimaryWeapon(pivot + gunForward * 20.0f);
	EXPECT_FALSE(apc->IsInFiringCone()) << "within the barrel's reach";
	EXPECT_EQ(apc->GetPoseParameterByName("vehicle_weapon_yaw"), yaw) << "the pose is left as it was";
}

// The laser dot sits on the rocket target and is on only while there is one.
TEST_F(APCTest, TheLaserDotFollowsTheRocketTarget)
{
	CPropAPC* apc = SpawnAPC();
	auto* dot = static_cast<CLaserDot*>(apc->GetLaserDot());
	ASSERT_NE(dot, nullptr);
	EXPECT_FALSE(dot->IsOn());
	CBaseEntity* target = CreateTestEntity("mark");
	target->SetAbsOrigin(Vector(1500, 0, 0));
	apc->AimSecondaryWeaponAt(target);
	EXPECT_TRUE(dot->IsOn());
	EXPECT_LT((dot->GetAbsOrigin() - target->BodyTarget(apc->WorldSpaceCenter(), false)).Length(), 0.01f);
	apc->AimSecondaryWeaponAt(nullptr);
	EXPECT_FALSE(dot->IsOn());
	EHANDLE handle(dot);
	UTIL_Remove(apc);
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr) << "the dot goes with the car";
}

// "Destroy" kills the car at any health; nothing more happens while nobody
// drives it; driven, it fires exactly four wild rockets and breaks into six
// burning chunks with the fourth. Chunks of 200 or more are not thrown.
TEST_F(APCTest, DestroyedItDiesInStages)
{
	CPropAPC* apc = SpawnAPC();
	EHANDLE handle(apc);
	apc->AcceptInput("Destroy", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(apc->GetHealth(), 0);
	EXPECT_EQ(apc->GetLifeState(), LIFESTATE_DYING);
	EXPECT_TRUE(apc->IsOnFire());
	RunTicks(100);
	EXPECT_EQ(apc->RocketSalvoLeft(), CPropAPC::kDyingRockets) << "nobody drives: nothing more";
	const int chunksBefore = CountEntitiesOfClass("prop_physics");
	int rockets = 0;
	int tick = 0;
	for (; tick < 200 && handle.Get() && apc->GetLifeState() == LIFESTATE_DYING; ++tick)
	{
		const std::vector<CAPCMissile*> launched = Drive(apc, 0);
		const int fired = static_cast<int>(launched.size());
		rockets += fired;
		// Only at launch: a rocket whose fuse has run out augers, and may well fall.
		for (CAPCMissile* m : launched)
			EXPECT_GE(m->GetAbsVelocity().z, 0.0f) << "dying rockets are never launched downward";
		if (apc->GetLifeState() == LIFESTATE_DEAD)
		{
			EXPECT_EQ(fired, 1) << "the chunks come with the fourth rocket";
			break;
		}
		RunTicks(1);
	}
	EXPECT_EQ(rockets, 4);
	EXPECT_EQ(apc->GetLifeState(), LIFESTATE_DEAD);
	std::vector<CBaseEntity*> chunks;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "prop_physics"); e;
		 e = gEntList.FindEntityByClassname(e, "prop_physics"))
		chunks.push_back(e);
	ASSERT_EQ(static_cast<int>(chunks.size()), chunksBefore + CPropAPC::kChunkCount);
	for (CBaseEntity* chunk : chunks)
	{
		IPhysicsObject* body = chunk->VPhysicsGetObject();
		ASSERT_NE(body, nullptr);
		Vector velocity;
		body->GetVelocity(&velocity, nullptr);
		if (body->GetMass() >= 200.0f)
			EXPECT_LT(velocity.Length(), 0.01f) << STRING(chunk->GetModelName()) << " is too heavy to throw";
		else
			EXPECT_GE(velocity.z, 100.0f) << STRING(chunk->GetModelName()) << " flies up";
		EXPECT_TRUE(static_cast<CBaseAnimating*>(chunk)->IsOnFire());
	}
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr) << "the car is removed";
}

// A game saved with a player in the car comes back with him in it, the gun's
// burst where it was, the barrel measured again and a new laser dot on demand.
TEST_F(APCTest, SavedWithAPlayerInside)
{
	CPropAPC* apc = SpawnAPC();
	ASSERT_NE(SeatDriver(apc), nullptr);
	for (int i = 0; i < 3; ++i)
	{
		Clients().NextCommand(1).buttons = BUTTON_ATTACK;
		RunTicks(5);
	}
	const int burstLeft = apc->MachineGunBurstLeft();
	EXPECT_LT(burstLeft, CPropAPC::kBurstShots) << "the player's attack button fires the gun";
	const Vector barrel = apc->GetBarrelPos();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().SaveGame("apc_roundtrip")) << ClientsTestHost().LastError();
		ASSERT_TRUE(ClientsTestHost().LoadGame("apc_roundtrip")) << ClientsTestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	auto* restored = dynamic_cast<CPropAPC*>(Named("apc"));
	ASSERT_NE(restored, nullptr);
	CBasePlayer* driver = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(driver, nullptr);
	EXPECT_EQ(restored->GetDriver(), driver);
	EXPECT_EQ(restored->MachineGunBurstLeft(), burstLeft);
	EXPECT_LT((restored->GetBarrelPos() - barrel).Length(), 0.01f);
	EXPECT_EQ(restored->GetHealth(), 750);
	// The dot is never saved: the car makes a new one when it next aims its rockets.
	EXPECT_EQ(restored->GetLaserDot(), nullptr);
	restored->AimSecondaryWeaponAt(driver);
	ASSERT_NE(restored->GetLaserDot(), nullptr);
	EXPECT_TRUE(static_cast<CLaserDot*>(restored->GetLaserDot())->IsOn());
}

// An NPC driver works the guns through the server vehicle's buttons: a press of
// either acts in the next drive step only.
TEST_F(APCTest, TheNPCButtonsFireTheGuns)
{
	CPropAPC* apc = SpawnAPC();
	auto* vehicle = static_cast<CFourWheelServerVehicle*>(apc->GetServerVehicle());
	ASSERT_TRUE(vehicle->NPC_HasPrimaryWeapon() && vehicle->NPC_HasSecondaryWeapon());
	float low = 0.0f, high = 0.0f;
	vehicle->Weapon_SecondaryRanges(&low, &high);
	EXPECT_EQ(low, 1250.0f);
	EXPECT_EQ(high, apc->MaxAttackRange());

	vehicle->NPC_PrimaryFire();
	vehicle->NPC_DriveVehicle();
	EXPECT_EQ(apc->MachineGunBurstLeft(), CPropAPC::kBurstShots - 1);
	EXPECT_FLOAT_EQ(vehicle->Weapon_PrimaryCanFireAt(), Now() + 0.075f);
	RunTicks(10);
	vehicle->NPC_DriveVehicle();
	EXPECT_EQ(apc->MachineGunBurstLeft(), CPropAPC::kBurstShots - 1) << "the press was spent";

	const int rockets = CountEntitiesOfClass("apc_missile");
	vehicle->NPC_SecondaryFire();
	vehicle->NPC_DriveVehicle();
	EXPECT_EQ(CountEntitiesOfClass("apc_missile"), rockets + 1);
	EXPECT_EQ(apc->RocketSalvoLeft(), CPropAPC::kSalvoRockets - 1);
	EXPECT_FLOAT_EQ(vehicle->Weapon_SecondaryCanFireAt(), Now() + 1.5f);
}
