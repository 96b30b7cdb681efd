// The surveillance drone's body under the in-process host: repaired spotlight
// keys, its inputs, the mine it carries and drops, and the player's tool
// punting and throwing it.
#include "server/npc/npc_scanner.h"

#include <memory>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/player/player.h"

namespace
{
class ScannerTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		health = std::make_unique<ConVarValue>("sk_scanner_health", "30");
	}
	void TearDown() override
	{
		health.reset();
		EntityLevelTest::TearDown();
	}
	CNPC_CScanner* MakeScanner(const Vector& origin,
							   std::initializer_list<std::pair<const char*, const char*>> keys = {})
	{
		auto* scanner = static_cast<CNPC_CScanner*>(CreateEntityByName("npc_cscanner"));
		scanner->SetAbsOrigin(origin);
		for (const auto& key : keys)
			scanner->KeyValue(key.first, key.second);
		qv::LogCapture quiet;
		DispatchSpawn(scanner);
		scanner->Activate();
		RunTicks(2);
		return scanner;
	}
	static bool Input(CBaseEntity* entity, const char* name, const char* value = nullptr)
	{
		variant_t variant;
		if (value)
			variant.SetString(MAKE_STRING(value));
		return entity->AcceptInput(name, nullptr, nullptr, variant, 0);
	}
	int Mines() { return CountEntitiesOfClass("combine_mine"); }
	std::unique_ptr<ConVarValue> health;
};
} // namespace

TEST_F(ScannerTest, BadSpotlightKeysAreRepairedWithTheirWarnings)
{
	struct Case
	{
		const char* length;
		const char* width;
		float expectedLength, expectedWidth;
		const char* warning;
	} cases[] = {
		{"300", "150", 300.0f, 102.3f, "Invalid spotlight width 150.0 (max 102.3).\n"},
		{"0", "50", 500.0f, 50.0f, "Invalid spotlight length <= 0, setting to 500\n"},
		{"-20", "0", 500.0f, 100.0f, "Invalid spotlight width <= 0, setting to 100\n"},
		{"300", "102.3", 300.0f, 102.3f, nullptr},
	};
	for (const Case& c : cases)
	{
		auto* scanner = static_cast<CNPC_CScanner*>(CreateEntityByName("npc_cscanner"));
		scanner->KeyValue("SpotlightLength", c.length);
		scanner->KeyValue("SpotlightWidth", c.width);
		qv::LogCapture log;
		DispatchSpawn(scanner);
		EXPECT_FLOAT_EQ(scanner->m_flSpotlightMaxLength, c.expectedLength) << c.length;
		EXPECT_FLOAT_EQ(scanner->m_flSpotlightGoalWidth, c.expectedWidth) << c.width;
		EXPECT_FLOAT_EQ(scanner->m_flSpotlightCurLength, c.expectedLength);
		if (c.warning)
			EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
		else
			EXPECT_FALSE(log.Contains("Invalid spotlight")) << log.Text();
	}
}

TEST_F(ScannerTest, SpawnsAsAPlainFlyingScannerWithItsKeys)
{
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 100), {{"ShouldInspect", "0"}, {"SpotlightDisabled", "1"}});
	EXPECT_FALSE(scanner->IsClawScanner());
	EXPECT_STREQ(STRING(scanner->GetModelName()), "models/combine_scanner.mdl");
	EXPECT_EQ(scanner->Classify(), CLASS_SCANNER);
	EXPECT_EQ(scanner->GetMaxHealth(), 30);
	EXPECT_EQ(scanner->m_flSpeed, 250.0f);
	EXPECT_FALSE(scanner->m_bShouldInspect);
	EXPECT_TRUE(scanner->m_bNoLight);
	EXPECT_NE(scanner->VPhysicsGetObject(), nullptr);
	EXPECT_NE(scanner->m_hFlashSprite.Get(), nullptr);
	EXPECT_EQ(scanner->m_nFlyMode, SCANNER_FLY_PATROL);

	CNPC_CScanner* scout = MakeScanner(Vector(0, 100, 100), {{"spawnflags", "131072"}});
	EXPECT_EQ(scout->m_flSpeed, 150.0f);

	auto* torn = static_cast<CNPC_CScanner*>(CreateEntityByName("npc_cscanner"));
	torn->KeyValue("OnlyInspectPlayers", "1");
	torn->KeyValue("NeverInspectPlayers", "1");
	qv::LogCapture log;
	DeveloperLevel developer(1);
	DispatchSpawn(torn);
	EXPECT_TRUE(torn->m_bOnlyInspectPlayers && torn->m_bNeverInspectPlayers) << "both stay set";
	EXPECT_TRUE(log.Contains("ERROR: Scanner set to never and always inspect players!\n")) << log.Text();
}

TEST_F(ScannerTest, OneMineHoweverOftenItIsEquippedDroppedOnDeploy)
{
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 200));
	const int before = Mines();
	EXPECT_TRUE(Input(scanner, "DeployMine")) << "without a mine nothing happens";
	EXPECT_EQ(Mines(), before);

	qv::LogCapture quiet;
	Input(scanner, "EquipMine");
	Input(scanner, "EquipMine");
	Input(scanner, "EquipMine");
	EXPECT_EQ(Mines(), before + 1);
	CBaseEntity* mine = scanner->CarriedMine();
	ASSERT_NE(mine, nullptr);
	EXPECT_EQ(mine->GetMoveParent(), scanner);
	EXPECT_NEAR(mine->GetAbsOrigin().z, scanner->GetAbsOrigin().z - 32.0f, 0.5f) << "under the body";

	Input(scanner, "DeployMine");
	EXPECT_EQ(mine->GetMoveParent(), nullptr);
	EXPECT_EQ(mine->GetOwnerEntity(), scanner);
	EXPECT_EQ(scanner->CarriedMine(), nullptr);
	Input(scanner, "EquipMine");
	EXPECT_EQ(Mines(), before + 2) << "a new one once the last is dropped";
}

TEST_F(ScannerTest, PuntedItStopsSteeringThrownIntoAWallItTakesUpToTwiceItsHealth)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Catcher"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 100));
	const float now = g_engineGlobals->curtime;
	scanner->OnPhysGunPickup(player, 1);
	EXPECT_FLOAT_EQ(scanner->m_flEngineStallTime, now + 2.0f);
	EXPECT_EQ(scanner->HasPhysicsAttacker(0.75f), player);
	scanner->m_vCurrentVelocity.Init(0, 0, 0);
	scanner->MoveToTarget(0.1f, Vector(500, 0, 100));
	EXPECT_EQ(scanner->m_vCurrentVelocity, Vector(0, 0, 0)) << "no steering while stalled";

	scanner->OnPhysGunPickup(player, 0);
	EXPECT_TRUE(scanner->HasCondition(CNPC_CScanner::COND_SCANNER_GRABBED_BY_PHYSCANNON));
	scanner->OnPhysGunDrop(player, 0);
	EXPECT_TRUE(scanner->HasCondition(CNPC_CScanner::COND_SCANNER_RELEASED_FROM_PHYSCANNON));
	EXPECT_FALSE(scanner->HasCondition(CNPC_CScanner::COND_SCANNER_GRABBED_BY_PHYSCANNON));

	struct Case
	{
		float speed;
		int healthLeft;
	} cases[] = {{100.0f, 18}, {250.0f, 0}, {500.0f, 0}, {5000.0f, 0}};
	for (const Case& c : cases)
	{
		CNPC_CScanner* thrown = MakeScanner(Vector(0, 300, 100));
		const Vector velocity(c.speed, 0, 0), none(0, 0, 0);
		thrown->VPhysicsGetObject()->SetVelocity(&velocity, &none);
		thrown->TakeThrownImpactDamage(player);
		EXPECT_EQ(std::max(thrown->GetHealth(), 0), c.healthLeft) << c.speed;
	}
}

TEST_F(ScannerTest, InputsAimInspectionsAndSetFlightSpeedChangesNothing)
{
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 100));
	CBaseEntity* spot = CreateTestEntity("spot", "test_entity");
	(void)spot;

	Input(scanner, "InspectTargetPhoto", "spot");
	EXPECT_EQ(scanner->m_nFlyMode, SCANNER_FLY_PHOTO);
	EXPECT_EQ(scanner->GetTarget(), gEntList.FindEntityByName(nullptr, "spot"));
	Input(scanner, "SetFollowTarget", "spot");
	EXPECT_EQ(scanner->m_nFlyMode, SCANNER_FLY_FOLLOW);
	Input(scanner, "ClearFollowTarget");
	EXPECT_EQ(scanner->m_nFlyMode, SCANNER_FLY_PATROL);
	EXPECT_EQ(scanner->GetTarget(), nullptr);

	Input(scanner, "SetDistanceOverride", "96");
	EXPECT_FLOAT_EQ(scanner->m_flGoalOverrideDistance, 96.0f);
	Input(scanner, "SetDistanceOverride", "far");
	EXPECT_FLOAT_EQ(scanner->m_flGoalOverrideDistance, 0.0f) << "not a number";

	Input(scanner, "InspectTargetSpotlight", "spot");
	Input(scanner, "InputShouldInspect", "0");
	EXPECT_FALSE(scanner->m_bShouldInspect);
	EXPECT_EQ(scanner->GetTarget(), nullptr);
	Input(scanner, "InputShouldInspect", "1");
	EXPECT_TRUE(scanner->m_bShouldInspect);

	const float speed = scanner->m_flSpeed;
	const int mode = scanner->m_nFlyMode;
	for (const char* value : {"0", "900", "-5", "fast"})
	{
		Input(scanner, "SetFlightSpeed", value);
		EXPECT_EQ(scanner->m_flSpeed, speed) << value;
		EXPECT_EQ(scanner->m_nFlyMode, mode) << value;
	}

	Input(scanner, "DisableSpotlight");
	EXPECT_TRUE(scanner->m_bNoLight);
}

TEST_F(ScannerTest, AGaggedScannerNeverPlaysIdleSounds)
{
	CNPC_CScanner* gagged = MakeScanner(Vector(0, 0, 100), {{"spawnflags", "2"}});
	CNPC_CScanner* talker = MakeScanner(Vector(0, 100, 100));
	int talks = 0;
	for (int i = 0; i < 400; ++i)
	{
		EXPECT_FALSE(gagged->ShouldPlayIdleSound());
		talks += talker->ShouldPlayIdleSound() ? 1 : 0;
	}
	EXPECT_GT(talks, 0);
	EXPECT_LT(talks, 60) << "about one in 26";
}

TEST_F(ScannerTest, AScannerWithAMineComesBackFromASavedGame)
{
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 200), {{"targetname", "eye"}, {"SpotlightLength", "320"}});
	{
		qv::LogCapture quiet;
		Input(scanner, "EquipMine");
	}
	scanner->m_nFlyMode = SCANNER_FLY_SPOT;
	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	auto* restored = dynamic_cast<CNPC_CScanner*>(gEntList.FindEntityByName(nullptr, "eye"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->m_nFlyMode, SCANNER_FLY_SPOT);
	EXPECT_FLOAT_EQ(restored->m_flSpotlightMaxLength, 320.0f);
	CBaseEntity* mine = restored->CarriedMine();
	ASSERT_NE(mine, nullptr);
	EXPECT_EQ(mine->GetOwnerEntity(), restored);
	qv::LogCapture quiet;
	Input(restored, "EquipMine");
	EXPECT_EQ(CountEntitiesOfClass("combine_mine"), 1) << "still one mine";
}
