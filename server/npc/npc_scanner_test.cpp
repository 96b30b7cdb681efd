// The surveillance drone's body under the in-process host: repaired spotlight
// keys, its inputs, the mine it carries and drops, and the player's tool
// punting and throwing it.
#include "server/npc/npc_scanner.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util_trace.h"
#include "server/npc/defences_test_util.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/physics/physics_collision.h"
#include "server/player/player.h"
#include "server/world/item.h"
#include "shared/animation/activities.h"
#include "shared/sound/soundenvelope.h"

namespace
{
// Gives each test a level with a floor and scanners of 30 health. MakeScanner spawns one ready for
// use and Input sends it a map input as text.
class ScannerTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The box's top face is z = 0, so heights in these tests are heights above the floor.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		health = std::make_unique<ConVarValue>("sk_scanner_health", "30");
	}
	void TearDown() override
	{
		// Released before the base class takes the level down, the reverse of the order in SetUp.
		health.reset();
		EntityLevelTest::TearDown();
	}
	// Keys go in before the spawn, which reads and repairs them. The two ticks let the scanner
	// think and fly, so a test that needs an exact place, angle or velocity sets it again
	// afterwards.
	CNPC_CScanner* MakeScanner(const Vector& origin,
							   std::initializer_list<std::pair<const char*, const char*>> keys = {})
	{
		auto* scanner = static_cast<CNPC_CScanner*>(CreateEntityByName("npc_cscanner"));
		scanner->SetAbsOrigin(origin);
		for (const auto& key : keys)
			scanner->KeyValue(key.first, key.second);
		// Holds the log until the function returns, so a test that checks spawn messages has to
		// spawn its scanner itself.
		qv::LogCapture quiet;
		DispatchSpawn(scanner);
		scanner->Activate();
		RunTicks(2);
		return scanner;
	}
	// The value travels as a string, as a map would send it, and without one the variant stays at
	// its default. Activator and caller are null, so a test about the sender calls AcceptInput
	// directly.
	static bool Input(CBaseEntity* entity, const char* name, const char* value = nullptr)
	{
		variant_t variant;
		if (value)
			variant.SetString(MAKE_STRING(value));
		return entity->AcceptInput(name, nullptr, nullptr, variant, 0);
	}
	// Counts every mine in the level, carried or dropped.
	int Mines() { return CountEntitiesOfClass("combine_mine"); }
	std::unique_ptr<ConVarValue> health;
};
} // namespace

// A length of 0 or less becomes 500, a width of 0 or less becomes 100, and a width over 102.3 is
// cut to it. The last case sits exactly on the limit and must pass without a warning.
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
		// Opened after the keys are set, so the log holds what the spawn itself reports.
		qv::LogCapture log;
		DispatchSpawn(scanner);
		EXPECT_FLOAT_EQ(scanner->m_flSpotlightMaxLength, c.expectedLength) << c.length;
		EXPECT_FLOAT_EQ(scanner->m_flSpotlightGoalWidth, c.expectedWidth) << c.width;
		// The beam starts at its full, already repaired length.
		EXPECT_FLOAT_EQ(scanner->m_flSpotlightCurLength, c.expectedLength);
		if (c.warning)
			EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
		else
			EXPECT_FALSE(log.Contains("Invalid spotlight")) << log.Text();
	}
}

// Checks the defaults and keys after a normal spawn, the slower speed given by a spawn flag, and
// two keys that contradict each other.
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

	// With this spawn flag the speed is 150 instead of 250.
	CNPC_CScanner* scout = MakeScanner(Vector(0, 100, 100), {{"spawnflags", "131072"}});
	EXPECT_EQ(scout->m_flSpeed, 150.0f);

	// Created by hand, since MakeScanner would keep the error message in its own log.
	auto* torn = static_cast<CNPC_CScanner*>(CreateEntityByName("npc_cscanner"));
	torn->KeyValue("OnlyInspectPlayers", "1");
	torn->KeyValue("NeverInspectPlayers", "1");
	qv::LogCapture log;
	// Raised before the spawn, because the contradiction is reported during it.
	DeveloperLevel developer(1);
	DispatchSpawn(torn);
	EXPECT_TRUE(torn->m_bOnlyInspectPlayers && torn->m_bNeverInspectPlayers) << "both stay set";
	EXPECT_TRUE(log.Contains("ERROR: Scanner set to never and always inspect players!\n")) << log.Text();
}

// Follows one mine from equipping to release: a scanner holds at most one, and letting it go makes
// room for the next.
TEST_F(ScannerTest, OneMineHoweverOftenItIsEquippedDroppedOnDeploy)
{
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 200));
	const int before = Mines();
	// The input is accepted, so the result is true, although there is nothing to drop.
	EXPECT_TRUE(Input(scanner, "DeployMine")) << "without a mine nothing happens";
	EXPECT_EQ(Mines(), before);

	qv::LogCapture quiet;
	Input(scanner, "EquipMine");
	// The repeats must not make a second mine; the count rises by one over all three.
	Input(scanner, "EquipMine");
	Input(scanner, "EquipMine");
	EXPECT_EQ(Mines(), before + 1);
	CBaseEntity* mine = scanner->CarriedMine();
	ASSERT_NE(mine, nullptr);
	EXPECT_EQ(mine->GetMoveParent(), scanner);
	// Carried 32 units below the scanner's origin.
	EXPECT_NEAR(mine->GetAbsOrigin().z, scanner->GetAbsOrigin().z - 32.0f, 0.5f) << "under the body";

	Input(scanner, "DeployMine");
	// Dropping clears the parent and the scanner's hold on the mine, but the scanner stays its
	// owner.
	EXPECT_EQ(mine->GetMoveParent(), nullptr);
	EXPECT_EQ(mine->GetOwnerEntity(), scanner);
	EXPECT_EQ(scanner->CarriedMine(), nullptr);
	Input(scanner, "EquipMine");
	EXPECT_EQ(Mines(), before + 2) << "a new one once the last is dropped";
}

// Covers three stages of the player's tool: a punt, which stalls the engine; a grab and release,
// which swap two conditions; and a throw, whose damage grows with speed.
TEST_F(ScannerTest, PuntedItStopsSteeringThrownIntoAWallItTakesUpToTwiceItsHealth)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Catcher"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 100));
	const float now = g_engineGlobals->curtime;
	// Reason 1 is the punt: it stalls the engine for 2 s and records the player as the one who
	// moved the scanner.
	scanner->OnPhysGunPickup(player, 1);
	EXPECT_FLOAT_EQ(scanner->m_flEngineStallTime, now + 2.0f);
	EXPECT_EQ(scanner->HasPhysicsAttacker(0.75f), player);
	// Zeroed so that any steering in the next call would show; the goal lies 500 units off, far
	// enough to pull.
	scanner->m_vCurrentVelocity.Init(0, 0, 0);
	scanner->MoveToTarget(0.1f, Vector(500, 0, 100));
	EXPECT_EQ(scanner->m_vCurrentVelocity, Vector(0, 0, 0)) << "no steering while stalled";

	scanner->OnPhysGunPickup(player, 0);
	EXPECT_TRUE(scanner->HasCondition(CNPC_CScanner::COND_SCANNER_GRABBED_BY_PHYSCANNON));
	scanner->OnPhysGunDrop(player, 0);
	EXPECT_TRUE(scanner->HasCondition(CNPC_CScanner::COND_SCANNER_RELEASED_FROM_PHYSCANNON));
	// The release has to clear the grab, or both conditions would hold at once.
	EXPECT_FALSE(scanner->HasCondition(CNPC_CScanner::COND_SCANNER_GRABBED_BY_PHYSCANNON));

	struct Case
	{
		// At 100 units per second a scanner of 30 health loses 12 and keeps 18; from 250 on
		// nothing is left.
		float speed;
		int healthLeft;
	} cases[] = {{100.0f, 18}, {250.0f, 0}, {500.0f, 0}, {5000.0f, 0}};
	float y = 300.0f;
	for (const Case& c : cases)
	{
		// Each apart from the last one's wreck, which may still be falling where it died.
		CNPC_CScanner* thrown = MakeScanner(Vector(0, y, 100));
		y += 200.0f;
		const Vector velocity(c.speed, 0, 0), none(0, 0, 0);
		// Set directly before the damage call, so no tick can change the speed in between.
		thrown->VPhysicsGetObject()->SetVelocity(&velocity, &none);
		thrown->TakeThrownImpactDamage(player);
		// Health may end below zero, and how far below does not matter here.
		EXPECT_EQ(std::max(thrown->GetHealth(), 0), c.healthLeft) << c.speed;
	}
}

using CImpactRecordingScanner = CDamageRecording<CNPC_CScanner>;
// Gives the recording variant a class name of its own, so it can be spawned like any other entity
// and its list of damage taken read afterwards.
QV_ENTITY_FACTORY(test_recording_scanner, CImpactRecordingScanner);

// Struck by something a player just threw, a scanner takes the physics' impact damage, with twice the energy while
// the charged gravity weapon is in play, knocked along the way it was flying before the blow (or the way the
// striker flew when it stood still); struck by what nobody threw, it takes nothing.
TEST_F(ScannerTest, AThrownObjectHurtsItMoreUnderTheChargedGravityWeaponAndKnocksItAlong)
{
	// The thrower has to be a connected player, because the scanner counts as thrown only when a
	// player's tool let it go.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Thrower"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	// Health far beyond any of these blows, so every struck scanner lives to be examined.
	ConVarValue sturdy("sk_scanner_health", "100000");
	// A failed ASSERT leaves the test early; the destructor still resets the global state for the
	// tests that follow.
	struct GlobalsReset
	{
		~GlobalsReset() { ResetGlobalState(); }
	} charge;
	CNPC_CScanner* striker = MakeScanner(Vector(0, 400, 120));
	const struct
	{
		bool thrown;
		bool charged;
		Vector before; // the struck scanner's velocity before the blow
	} cases[] = {
		{true, false, Vector(0, 40, 0)},
		{true, true, Vector(0, 40, 0)},
		{true, false, Vector(0, 0, 0)},
		{false, false, Vector(0, 40, 0)},
	};
	float damage[std::size(cases)] = {};
	int n = 0;
	for (const auto& c : cases)
	{
		// Set for each case in turn, so the charge of one does not carry into the next.
		GlobalEntity_SetState(GlobalEntity_Add("super_phys_gun", "", GLOBAL_OFF), c.charged ? GLOBAL_ON : GLOBAL_OFF);
		// Each struck scanner stands 150 units further along, clear of where the last one was.
		auto* struck =
			static_cast<CImpactRecordingScanner*>(SpawnSettled("test_recording_scanner", Vector(150.0f * n, 0, 120)));
		// Forgets the throw of the previous case; without this the last case, which nobody threw,
		// would still count as thrown.
		striker->m_hPhysicsAttacker = nullptr;
		striker->m_flLastPhysicsInfluenceTime = -100.0f;
		if (c.thrown)
			striker->OnPhysGunDrop(player, 3);
		gamevcollisionevent_t event;
		CollideForTest(event, struck, striker);
		// Index 0 is the struck scanner and index 1 the striker. The velocities before and after
		// differ, 40 against 20 and 300 against 200, so the force check shows which of them was
		// used.
		event.preVelocity[0] = c.before;
		event.preVelocity[1] = Vector(300, 0, 0);
		event.postVelocity[0] = Vector(0, 20, 0);
		event.postVelocity[1] = Vector(200, 0, 0);
		struck->VPhysicsCollision(0, &event);
		// The damage list is read only after this frame update of the collision queue.
		g_Collisions.FrameUpdate();
		if (!c.thrown)
		{
			EXPECT_TRUE(struck->taken.empty()) << "nobody threw it";
		}
		else
		{
			ASSERT_EQ(struck->taken.size(), 1u) << n;
			damage[n] = struck->taken[0].GetDamage();
			// The force is the velocity before the blow times the mass: the struck scanner's own
			// 40 along y, or the striker's 300 along x when the struck one stood still.
			const Vector expected = c.before.IsZero() ? Vector(300, 0, 0) * striker->VPhysicsGetObject()->GetMass()
													  : c.before * struck->VPhysicsGetObject()->GetMass();
			EXPECT_NEAR((struck->taken[0].GetDamageForce() - expected).Length(), 0.0f, 0.01f) << n;
			EXPECT_EQ(struck->taken[0].GetAttacker(), striker);
		}
		UTIL_Remove(struck);
		RunTicks(1);
		++n;
	}
	EXPECT_GT(damage[0], 0.0f);
	// The first two cases differ only in the charge, so the larger damage comes from it.
	EXPECT_GT(damage[1], damage[0]) << "twice the energy";
}

// Sends each aiming input and checks the fly mode and target it leaves behind, then how a target's
// name is resolved.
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
	// Clearing the target also ends the follow mode, back to patrol.
	Input(scanner, "ClearFollowTarget");
	EXPECT_EQ(scanner->m_nFlyMode, SCANNER_FLY_PATROL);
	EXPECT_EQ(scanner->GetTarget(), nullptr);

	Input(scanner, "SetDistanceOverride", "96");
	EXPECT_FLOAT_EQ(scanner->m_flGoalOverrideDistance, 96.0f);
	// Text that is no number reads as 0, which GetGoalDistance takes as no override.
	Input(scanner, "SetDistanceOverride", "far");
	EXPECT_FLOAT_EQ(scanner->m_flGoalOverrideDistance, 0.0f) << "not a number";

	Input(scanner, "InspectTargetSpotlight", "spot");
	// Turning inspection off also drops the target the scanner was on.
	Input(scanner, "InputShouldInspect", "0");
	EXPECT_FALSE(scanner->m_bShouldInspect);
	EXPECT_EQ(scanner->GetTarget(), nullptr);
	Input(scanner, "InputShouldInspect", "1");
	EXPECT_TRUE(scanner->m_bShouldInspect);

	// Neither speed nor fly mode may move for zero, a large, a negative or a non-numeric value.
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

	// "!activator" names whoever sent the input, not the scanner.
	CBaseEntity* sender = CreateTestEntity("sender", "test_entity");
	variant_t activator;
	activator.SetString(MAKE_STRING("!activator"));
	// Input passes no activator, so this call goes to AcceptInput directly with the sender in its
	// place.
	scanner->AcceptInput("InspectTargetPhoto", sender, nullptr, activator, 0);
	EXPECT_EQ(scanner->GetTarget(), sender);

	// A name no entity carries is tried as a class name.
	CBaseEntity* marker = CreateTestEntity("unnamed_marker", "test_entity");
	// No entity bears this as its name, so only the search by class can find the marker.
	marker->SetClassname("info_scanner_marker");
	Input(scanner, "InspectTargetPhoto", "info_scanner_marker");
	EXPECT_EQ(scanner->GetTarget(), marker);
	Input(scanner, "SetFollowTarget", "info_scanner_marker");
	EXPECT_EQ(scanner->GetTarget(), marker);
	EXPECT_EQ(scanner->m_nFlyMode, SCANNER_FLY_FOLLOW);
}

// The same citizen is asked about twice, with nothing changed but the time of its next allowed
// inspection.
TEST_F(ScannerTest, ACitizenLookedOverNotLongAgoIsNotReadyToBeInspected)
{
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 100));
	// Turned on before the citizen spawns; the classification asserted below is the precondition
	// for the two answers.
	GlobalEntity_SetState(GlobalEntity_Add("citizens_passive", "", GLOBAL_ON), GLOBAL_ON);
	auto* citizen = dynamic_cast<CNPC_Citizen*>(CreateEntityByName("npc_citizen"));
	ASSERT_NE(citizen, nullptr);
	citizen->SetAbsOrigin(Vector(200, 0, 0));
	{
		qv::LogCapture quiet;
		DispatchSpawn(citizen);
	}
	ASSERT_EQ(citizen->Classify(), 7);
	// 100 s ahead, so it is not due yet; 0 lies in the past and makes it due.
	citizen->m_fNextInspectTime = g_engineGlobals->curtime + 100.0f;
	EXPECT_FALSE(scanner->IsValidInspectTarget(citizen));
	citizen->m_fNextInspectTime = 0.0f;
	EXPECT_TRUE(scanner->IsValidInspectTarget(citizen));
	ResetGlobalState();
}

// Spawn flag 2 silences the first scanner. The other talks at random, so its count is held to a
// wide range: at one in 26, 400 tries give about 15, well over 0 and under 60.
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

// Saves a scanner in an unusual state, with a mine, spotlight mode, a running engine loop and
// recorded killing damage, then checks each on the entity the load creates.
TEST_F(ScannerTest, AScannerWithAMineComesBackFromASavedGame)
{
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 200), {{"targetname", "eye"}, {"SpotlightLength", "320"}});
	{
		qv::LogCapture quiet;
		Input(scanner, "EquipMine");
	}
	scanner->m_nFlyMode = SCANNER_FLY_SPOT;
	// Starts the loop now, so there is a patch to save.
	scanner->PlayFlySound();
	ASSERT_NE(scanner->m_pEngineSound, nullptr);
	scanner->m_KilledInfo = CTakeDamageInfo(scanner, scanner, 42.0f, 0x40);
	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		// Finishes the restore before anything is looked up or checked.
		CServerGameDLL::EndRestoreEntities();
	}
	// Found again by its name, since the pointer from before the load belongs to the old entity.
	auto* restored = dynamic_cast<CNPC_CScanner*>(gEntList.FindEntityByName(nullptr, "eye"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->m_nFlyMode, SCANNER_FLY_SPOT);
	EXPECT_FLOAT_EQ(restored->m_flSpotlightMaxLength, 320.0f);
	EXPECT_NE(restored->m_pEngineSound, nullptr) << "the fly loop is saved with it";
	EXPECT_FLOAT_EQ(restored->m_KilledInfo.GetDamage(), 42.0f) << "so is the damage its burst will report";
	// The reference inside the damage record must point to the restored scanner, not the one that
	// was saved.
	EXPECT_EQ(restored->m_KilledInfo.GetInflictor(), restored);
	CBaseEntity* mine = restored->CarriedMine();
	ASSERT_NE(mine, nullptr);
	EXPECT_EQ(mine->GetOwnerEntity(), restored);
	qv::LogCapture quiet;
	Input(restored, "EquipMine");
	// The restored link must still tell the scanner that it carries a mine, or this equip would
	// make a second.
	EXPECT_EQ(CountEntitiesOfClass("combine_mine"), 1) << "still one mine";
}

namespace
{
// Adds a connected player who can be placed exactly and a way to collect the screen fades sent to
// clients.
class ScannerInspectionTest : public ScannerTest
{
protected:
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		// An EXPECT, because a gtest ASSERT can only be used in a function that returns void.
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Subject"));
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		if (player)
		{
			player->SetAbsOrigin(origin);
			// Without movement of his own, the player stays where a test puts him, in mid-air too.
			player->SetMoveType(MOVETYPE_NONE);
		}
		return player;
	}
	// Gathers every fade recorded so far, so a test clears the message list before the step it
	// wants to observe.
	std::vector<HostUserMessage> Fades()
	{
		std::vector<HostUserMessage> found;
		for (const HostUserMessage& message : TestHost().Clients().Messages())
			if (message.name == "Fade")
				found.push_back(message);
		return found;
	}
};
} // namespace

// Three scanners differing only in their player keys are asked about one player just inside, at
// and just outside 1500 units. At exactly 1500 the general search refuses him and the players-only
// search takes him.
TEST_F(ScannerInspectionTest, TheGeneralSearchTakesPlayersStrictlyInsideTheRadiusThePlayersOnlySearchAtIt)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	CNPC_CScanner* general = MakeScanner(Vector(0, 0, 100));
	CNPC_CScanner* playersOnly = MakeScanner(Vector(0, 0, 100), {{"OnlyInspectPlayers", "1"}});
	CNPC_CScanner* neverPlayers = MakeScanner(Vector(0, 0, 100), {{"NeverInspectPlayers", "1"}});

	// The level's own walls hide most of a 1500-unit reach: look for a clear line along an axis,
	// high above the floor.
	const float eyeHeight = player->EyePosition().z - player->GetAbsOrigin().z;
	Vector start, direction;
	bool clear = false;
	for (float height : {100.0f, 400.0f, 1000.0f})
	{
		for (const Vector& axis : {Vector(1, 0, 0), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, -1, 0)})
		{
			start = Vector(0, 0, height);
			TraceResult trace;
			// Longer than the farthest case of 1501 units, and rising to the player's eye height
			// at its end, so the sight lines asked about later are open too.
			UTIL_TraceLine(start, start + axis * 1600.0f + Vector(0, 0, eyeHeight), 0x4081, nullptr, 0, &trace);
			// A trace that begins inside something solid proves nothing about the way ahead.
			if (trace.fraction >= 1.0f && !trace.startsolid)
			{
				direction = axis;
				clear = true;
				break;
			}
		}
		if (clear)
			break;
	}
	ASSERT_TRUE(clear) << "no open line of 1600 units in the test level";

	struct Case
	{
		float distance;
		bool general, playersOnly;
	} cases[] = {{1499.0f, true, true}, {1500.0f, false, true}, {1501.0f, false, false}};
	for (const Case& c : cases)
	{
		player->SetAbsOrigin(start + direction * c.distance);
		// Measured from the asking scanner's centre to the player's feet, both at exact places; the
		// others wait aside, out of its line of sight.
		auto ask = [&](CNPC_CScanner* asking)
		{
			float aside = 200.0f;
			for (CNPC_CScanner* scanner : {general, playersOnly, neverPlayers})
			{
				scanner->SetAbsOrigin(scanner == asking ? start : start + Vector(0, 0, aside));
				aside += 100.0f;
			}
			return asking->BestInspectTarget() == player;
		};
		EXPECT_EQ(ask(general), c.general) << c.distance;
		EXPECT_EQ(ask(playersOnly), c.playersOnly) << c.distance;
		// The scanner told never to inspect players refuses him at all three distances.
		EXPECT_FALSE(ask(neverPlayers)) << c.distance;
	}

	// Not while another of the squad (or itself) already looks at it; not when told not to inspect.
	player->SetAbsOrigin(start + direction * 300.0f);
	general->SetAbsOrigin(start);
	// Makes sure he is a valid choice first, so the two refusals below come from the changed
	// setting alone.
	ASSERT_EQ(general->BestInspectTarget(), player);
	general->SetTarget(player);
	EXPECT_EQ(general->BestInspectTarget(), nullptr);
	general->SetTarget(nullptr);
	general->m_bShouldInspect = false;
	EXPECT_EQ(general->BestInspectTarget(), nullptr);
}

// The player stands 200 units along x from the scanner, so a yaw of 180 looks straight at it, 0
// directly away and 90 past it.
TEST_F(ScannerInspectionTest, APhotographBlindsOnlyAPlayerLookingAtTheScanner)
{
	CBasePlayer* player = ConnectPlayer(Vector(200, 0, 0));
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 100), {{"targetname", "eye"}});
	// The player's eye level with the scanner, so that straight on is exactly straight.
	player->SetAbsOrigin(Vector(200, 0, 100 - (player->EyePosition().z - player->GetAbsOrigin().z)));
	// Puts the scanner back at eye height, undoing any drift from the ticks since its spawn.
	scanner->SetAbsOrigin(Vector(0, 0, 100));
	const Vector eye = player->EyePosition();
	struct Case
	{
		const char* what;
		QAngle view;
		int alpha; // -1: no fade
	} cases[] = {
		{"straight at it", QAngle(0, 180, 0), 240},
		{"looking away", QAngle(0, 0, 0), -1},
		{"sideways", QAngle(0, 90, 0), -1},
	};
	for (const Case& c : cases)
	{
		// Straight at the scanner: the pitch that points the eye at its origin.
		const QAngle view = c.view;
		ASSERT_NEAR(eye.z, 100.0f, 0.001f);
		player->SnapEyeAngles(view);
		// Body and eyes are turned together, so the outcome does not depend on which of the two is
		// consulted.
		player->SetAbsAngles(view);
		// Drops the fades of earlier cases, so the count below belongs to this photograph.
		TestHost().Clients().Messages().clear();
		scanner->SetInspectTargetToEnt(player, 5.0f);
		scanner->TakePhoto();
		// The photograph counts as taken whether or not it blinds the player.
		EXPECT_TRUE(scanner->m_bPhotoTaken);
		std::vector<HostUserMessage> fades = Fades();
		if (c.alpha < 0)
		{
			EXPECT_TRUE(fades.empty()) << c.what;
			continue;
		}
		ASSERT_EQ(fades.size(), 1u) << c.what;
		// Byte 9 of the fade message carries its alpha.
		EXPECT_EQ(fades[0].bytes[9], c.alpha) << c.what;
	}
}

// One scanner finds a target and offers it to its squad; then the same offer of a place is made
// directly to a busy and to an idle scanner.
TEST_F(ScannerInspectionTest, ASquadMateTakesASharedTargetUnlessItIsFarOrBusy)
{
	CNPC_CScanner* finder = MakeScanner(Vector(0, 0, 100), {{"squadname", "eyes"}});
	CNPC_CScanner* near = MakeScanner(Vector(100, 0, 100), {{"squadname", "eyes"}});
	// 4000 units from the spot along x and 100 above it, a little over 4000 in all.
	CNPC_CScanner* far = MakeScanner(Vector(3900, 0, 100), {{"squadname", "eyes"}});
	CBaseEntity* spot = CreateTestEntity("spot", "test_entity");
	spot->SetAbsOrigin(Vector(-100, 0, 0));
	finder->SetInspectTargetToEnt(spot, 8.0f);
	finder->ShareInspectTargetWithSquad();
	EXPECT_EQ(near->GetTarget(), spot);
	// The mate also takes over the time left, here the finder's full 8 s.
	EXPECT_NEAR(near->m_fInspectEndTime, g_engineGlobals->curtime + 8.0f, 0.01f);
	EXPECT_EQ(far->GetTarget(), nullptr) << "4000 units from the target";

	// A busy mate refuses; a shared place is taken like an entity.
	CNPC_CScanner* busy = MakeScanner(Vector(0, 200, 100), {{"squadname", "eyes"}});
	// Given an inspection of its own first, which is what makes it refuse.
	busy->SetInspectTargetToPos(Vector(0, 300, 0), 5.0f);
	Vector place(50, 50, 0);
	EXPECT_FALSE(busy->HandleInteraction(CNPC_CScanner::g_interactionScannerSharePosition, &place, finder));
	// In no squad: the interaction is called directly, so membership plays no part in the answer.
	CNPC_CScanner* idle = MakeScanner(Vector(0, -200, 100));
	EXPECT_TRUE(idle->HandleInteraction(CNPC_CScanner::g_interactionScannerSharePosition, &place, finder));
	EXPECT_EQ(idle->InspectTargetPosition(), place);
	EXPECT_TRUE(idle->HaveInspectTarget());
}

namespace
{
// Far from the level's own rooms, so that only the boxes a test adds stop the light.
const Vector kOpenAir(5000, 5000, 500);
} // namespace

// With a spotlight length of 100, the fade length is the distance capped at 100, and the beam is
// 0.32 times the distance wide: 80 gives 80 and 25.6, while 150 gives 100 and 48. Beyond the
// length the marker's alpha is 0.
TEST_F(ScannerTest, TheLitSpotFadesByItsDistanceAgainstTheSpotlightLength)
{
	struct Case
	{
		float distance;
		int alpha;
		float fade, width;
	} cases[] = {{150.0f, 0, 100.0f, 48.0f}, {80.0f, 1, 80.0f, 25.6f}, {100.0f, 1, 100.0f, 32.0f}};
	float wallAt = 0.0f;
	for (const Case& c : cases)
	{
		const Vector origin = kOpenAir + Vector(0, wallAt, 0);
		// Sets the next case 500 units along y, clear of this wall, which reaches only 64 to each
		// side.
		wallAt += 500.0f;
		// A wall across the scanner's view at the distance, so the light stops there.
		TestHost().EngineTrace().AddWorldBox(origin + Vector(c.distance, -64, -64),
											 origin + Vector(c.distance + 16, 64, 64), 1);
		CNPC_CScanner* scanner = MakeScanner(origin, {{"SpotlightLength", "100"}});
		// Back to the exact place and angle after the spawn ticks, because the expected numbers
		// count from here.
		scanner->SetAbsOrigin(origin);
		scanner->SetAbsAngles(QAngle(0, 0, 0));
		// Its own thinks may have lit or blocked the light already: start from a fresh one.
		scanner->SpotlightDestroy();
		// Lifts any waiting time, or the create call below could refuse.
		scanner->m_fNextSpotlightTime = 0.0f;
		scanner->SpotlightCreate();
		ASSERT_NE(scanner->SpotlightBeam(), nullptr);
		ASSERT_NE(scanner->SpotlightEnd(), nullptr);
		// Lighting a place straight ahead, the beam already pointing at it and the marker on it.
		scanner->SetInspectTargetToPos(origin + Vector(c.distance, 0, 0), 5.0f);
		// Direction, turning speed, marker and current length all start at their final values, so
		// a single update has nothing left to turn or stretch.
		scanner->m_vSpotlightDir = Vector(1, 0, 0);
		scanner->m_vSpotlightAngVelocity = Vector(0, 0, 0);
		scanner->SpotlightEnd()->SetAbsOrigin(origin + Vector(c.distance, 0, 0));
		scanner->m_flSpotlightCurLength = c.distance;
		scanner->SpotlightUpdate();
		// An update may itself put the light out, so the beam is checked again before it is read.
		ASSERT_NE(scanner->SpotlightBeam(), nullptr) << c.distance;
		EXPECT_EQ(scanner->SpotlightEnd()->m_clrRender.a, c.alpha) << c.distance;
		EXPECT_NEAR(scanner->SpotlightBeam()->m_fFadeLength, c.fade, 0.1f) << c.distance;
		EXPECT_NEAR(scanner->SpotlightBeam()->GetWidth(), c.width, 0.1f) << c.distance;
		EXPECT_EQ(scanner->SpotlightEnd()->m_vSpotlightOrg, origin);
	}
}

// The scanner faces along +x throughout. The marker's correction is tried at 30 and at 10 units
// off, then the light is sent behind the scanner, and finally it is disabled.
TEST_F(ScannerTest, TheLightNeverPointsBehindAndAFarMarkerJumps)
{
	CNPC_CScanner* scanner = MakeScanner(kOpenAir, {{"SpotlightLength", "300"}});
	scanner->SetAbsOrigin(kOpenAir);
	scanner->SetAbsAngles(QAngle(0, 0, 0));
	scanner->SpotlightDestroy();
	scanner->m_fNextSpotlightTime = 0.0f;
	scanner->SpotlightCreate();
	ASSERT_NE(scanner->SpotlightBeam(), nullptr);

	// A spot 30 units from where the marker is: it jumps there rather than gliding.
	TestHost().EngineTrace().AddWorldBox(kOpenAir + Vector(200, -64, -64), kOpenAir + Vector(216, 64, 64), 1);
	scanner->SetInspectTargetToPos(kOpenAir + Vector(200, 0, 0), 5.0f);
	scanner->m_vSpotlightDir = Vector(1, 0, 0);
	scanner->m_vSpotlightAngVelocity = Vector(0, 0, 0);
	// 30 units to the side of the lit place, past the 20 within which the marker glides.
	scanner->SpotlightEnd()->SetAbsOrigin(kOpenAir + Vector(200, 30, 0));
	scanner->SpotlightUpdate();
	EXPECT_LT((scanner->SpotlightEnd()->GetAbsOrigin() - (kOpenAir + Vector(200, 0, 0))).Length(), 1.0f);
	// Within 20 units it glides: the velocity, not the place, changes.
	scanner->SpotlightEnd()->SetAbsOrigin(kOpenAir + Vector(200, 10, 0));
	scanner->SpotlightUpdate();
	EXPECT_NEAR(scanner->SpotlightEnd()->GetAbsOrigin().y, kOpenAir.y + 10.0f, 0.01f);
	// Ten units off gives 100 units per second back toward the spot, ten times the offset.
	EXPECT_NEAR(scanner->SpotlightEnd()->GetAbsVelocity().y, -100.0f, 1.0f);

	// Told to light something behind it: the beam goes and stays off for 3 s.
	scanner->SetInspectTargetToPos(kOpenAir - Vector(200, 0, 0), 5.0f);
	// Turned fully backward, against the scanner's forward direction, so the next update must drop
	// the light.
	scanner->m_vSpotlightDir = Vector(-1, 0, 0);
	scanner->SpotlightUpdate();
	EXPECT_EQ(scanner->SpotlightBeam(), nullptr);
	EXPECT_EQ(scanner->SpotlightEnd(), nullptr);
	EXPECT_FLOAT_EQ(scanner->m_fNextSpotlightTime, g_engineGlobals->curtime + 3.0f);
	scanner->SpotlightCreate();
	EXPECT_EQ(scanner->SpotlightBeam(), nullptr) << "not within 3 s";

	// Disabled for good.
	scanner->m_fNextSpotlightTime = 0.0f;
	scanner->SpotlightCreate();
	ASSERT_NE(scanner->SpotlightBeam(), nullptr);
	Input(scanner, "DisableSpotlight");
	scanner->SpotlightUpdate();
	EXPECT_EQ(scanner->SpotlightBeam(), nullptr);
	// A second update must not bring the light back.
	scanner->SpotlightUpdate();
	EXPECT_EQ(scanner->SpotlightBeam(), nullptr) << "never again";
}

// The enemy stands at kOpenAir and the offsets place the scanner around it. A dive needs both
// height and distance, and damage that tears the scanner apart bursts it even where it would
// otherwise dive.
TEST_F(ScannerTest, AKilledScannerDivesOnlyFromHighAboveAndFarElseBursts)
{
	CBaseEntity* enemy = CreateTestEntity("enemy", "test_entity");
	enemy->SetAbsOrigin(kOpenAir);
	struct Case
	{
		const char* what;
		// Relative to the enemy: (370, 0, 150) is about 399 units away in a straight line, (300,
		// 0, 150) about 335.
		Vector offset;
		int damageType;
		bool dives;
	} cases[] = {
		{"150 above, 400 away", {370, 0, 150}, 0x2, true},
		{"100 above", {400, 0, 100}, 0x2, false},
		{"150 above but near", {300, 0, 150}, 0x2, false},
		{"high and far, but torn apart", {370, 0, 150}, 0x4000000, false},
	};
	for (const Case& c : cases)
	{
		CNPC_CScanner* scanner = MakeScanner(kOpenAir + c.offset);
		scanner->SetAbsOrigin(kOpenAir + c.offset);
		// Set by hand, since height and distance are measured against the enemy.
		scanner->SetEnemy(enemy);
		const int gibsBefore = CountEntitiesOfClass("gib");
		qv::LogCapture quiet;
		scanner->TakeDamage(CTakeDamageInfo(enemy, enemy, 1000.0f, c.damageType));
		// A diving scanner is still alive as an entity, while a burst one is already marked for
		// deletion.
		EXPECT_EQ(!scanner->IsMarkedForDeletion(), c.dives) << c.what;
		if (c.dives)
		{
			EXPECT_NE(scanner->m_hSmokeTrail.Get(), nullptr) << c.what << ": smoking as it dives";
			// Shot to pieces in its dive, counted from no health left.
			scanner->SetHealth(0);
			// From 0 health, 30 damage leaves -30, which is above -40; the next 100 take it to
			// -130.
			scanner->OnTakeDamage_Dying(CTakeDamageInfo(enemy, enemy, 30.0f, 0x2));
			EXPECT_FALSE(scanner->IsMarkedForDeletion()) << "still above -40";
			scanner->OnTakeDamage_Dying(CTakeDamageInfo(enemy, enemy, 100.0f, 0x2));
			EXPECT_TRUE(scanner->IsMarkedForDeletion()) << "below -40 it bursts";
		}
		EXPECT_GE(CountEntitiesOfClass("gib"), gibsBefore) << c.what;
		// Lets the marked scanner be deleted before the next case counts gibs.
		RunTicks(1);
	}
}

// The drop is random, so scanners are burst until one leaves a battery. At three in ten, 60 tries
// fail together about once in two billion runs.
TEST_F(ScannerTest, ABatteryItDropsSpinsAsItDidAndSettlesBeforeItCanBeTaken)
{
	CItem* battery = nullptr;
	for (int tries = 0; tries < 60 && !battery; ++tries)
	{
		CNPC_CScanner* scanner = MakeScanner(kOpenAir + Vector(0, 0, 40.0f * tries));
		// An uneven spin, so a swapped or lost axis would show on the battery.
		scanner->SetLocalAngularVelocity(QAngle(10, 20, 30));
		qv::LogCapture quiet;
		scanner->TakeDamage(CTakeDamageInfo(scanner, scanner, 1000.0f, 0x4000000));
		// Walks all batteries and passes over any already marked for deletion.
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "item_battery"); e;
			 e = gEntList.FindEntityByClassname(e, "item_battery"))
			if (!e->IsMarkedForDeletion())
				battery = dynamic_cast<CItem*>(e);
		RunTicks(1);
	}
	ASSERT_NE(battery, nullptr) << "three in ten scanners drop one";
	EXPECT_TRUE(battery->m_bActivateWhenAtRest);
	EXPECT_EQ(battery->GetLocalAngularVelocity(), QAngle(10, 20, 30));
}

// Each case sets health, enemy, fly mode and at most one condition by hand, then asks
// SelectSchedule once. The cases differ in few inputs, which shows what outranks what: no health
// comes before a near enemy, and a blocked way before the attack.
TEST_F(ScannerTest, ItsScheduleFollowsHealthEnemyAndFlyMode)
{
	CBaseEntity* enemy = CreateTestEntity("enemy", "test_entity");
	struct Case
	{
		const char* what;
		int health;
		bool enemyNear, enemyFar, shouldInspect;
		int flyMode;
		// -1 stands for no extra condition.
		int condition;
		int expected;
	} cases[] = {
		{"no health: the dive", 0, true, false, true, SCANNER_FLY_PATROL, -1, CNPC_CScanner::SCHED_SCANNER_ATTACK_DIVEBOMB},
		{"enemy within 300: hovers to attack", 30, true, false, true, SCANNER_FLY_PATROL, -1,
		 CNPC_CScanner::SCHED_SCANNER_ATTACK_HOVER},
		{"enemy far: lights it", 30, false, true, true, SCANNER_FLY_PATROL, -1,
		 CNPC_CScanner::SCHED_SCANNER_SPOTLIGHT_HOVER},
		{"blocked on the way to its enemy: chases", 30, true, false, true, SCANNER_FLY_PATROL,
		 CNPC_CScanner::COND_SCANNER_FLY_BLOCKED, CNPC_CScanner::SCHED_SCANNER_CHASE_ENEMY},
		{"told not to inspect: patrols", 30, true, false, false, SCANNER_FLY_PATROL, -1,
		 CNPC_CScanner::SCHED_SCANNER_PATROL},
		{"a spot to photograph, not yet in place", 30, false, false, true, SCANNER_FLY_PHOTO, -1,
		 CNPC_CScanner::SCHED_SCANNER_PHOTOGRAPH_HOVER},
		{"a spot to photograph, in place", 30, false, false, true, SCANNER_FLY_PHOTO,
		 CNPC_CScanner::COND_SCANNER_CAN_PHOTOGRAPH, CNPC_CScanner::SCHED_SCANNER_PHOTOGRAPH},
		{"a spot lit on target", 30, false, false, true, SCANNER_FLY_SPOT, CNPC_CScanner::COND_SCANNER_SPOT_ON_TARGET,
		 CNPC_CScanner::SCHED_SCANNER_SPOTLIGHT_INSPECT_POS},
	};
	for (const Case& c : cases)
	{
		CNPC_CScanner* scanner = MakeScanner(kOpenAir);
		scanner->SetHealth(c.health);
		scanner->m_bShouldInspect = c.shouldInspect;
		// No waiting time before the next attack, so a near enemy may be attacked at once.
		scanner->m_flNextAttack = 0.0f;
		if (c.enemyNear || c.enemyFar)
		{
			// 100 units below the scanner, the enemy is about 224 units away when near and about
			// 608 when far, on either side of 300.
			enemy->SetAbsOrigin(kOpenAir + Vector(c.enemyNear ? 200.0f : 600.0f, 0, -100));
			scanner->SetEnemy(enemy);
			// Tells the scanner's memory where the enemy is, after each move of the shared enemy.
			scanner->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
		}
		else
		{
			scanner->SetEnemy(nullptr);
			scanner->SetInspectTargetToPos(kOpenAir + Vector(100, 0, -150), 5.0f);
		}
		// Set after the target, so that the mode is the one the case names.
		scanner->m_nFlyMode = c.flyMode;
		// The spawn ticks may have left this condition set; it would turn an attack into a chase.
		scanner->ClearCondition(CNPC_CScanner::COND_SCANNER_FLY_BLOCKED);
		if (c.condition >= 0)
			scanner->SetCondition(c.condition);
		EXPECT_EQ(scanner->SelectSchedule(), c.expected) << c.what;
		UTIL_Remove(scanner);
		RunTicks(1);
	}
}

// Both ends are tested exactly: 64 and 128 are refused, and only 100 between them is accepted.
TEST_F(ScannerTest, APhotographNeedsTheTargetStrictlyBetween64And128Away)
{
	for (float distance : {64.0f, 100.0f, 128.0f})
	{
		CNPC_CScanner* scanner = MakeScanner(kOpenAir);
		scanner->SetAbsAngles(QAngle(0, 0, 0));
		// Measured from where the scanner is now, so drift during the spawn ticks does not shift
		// the exact distances.
		scanner->SetInspectTargetToPos(scanner->GetAbsOrigin() + Vector(distance, 0, 0), 5.0f);
		scanner->m_nFlyMode = SCANNER_FLY_PHOTO;
		scanner->m_bPhotoTaken = true;
		scanner->m_fNextPhotographTime = 0.0f;
		// Standing still, so speed cannot decide the outcome.
		scanner->SetCurrentVelocity(Vector(0, 0, 0));
		scanner->GatherConditions();
		EXPECT_EQ(scanner->HasCondition(CNPC_CScanner::COND_SCANNER_CAN_PHOTOGRAPH), distance == 100.0f) << distance;
		UTIL_Remove(scanner);
		RunTicks(1);
	}
}

// Inspection is off, so nothing else gives the scanner an activity while the flare plays.
TEST_F(ScannerTest, AfterAPhotographTheFlareSequencePlaysOutThenItIdles)
{
	CNPC_CScanner* scanner = MakeScanner(kOpenAir, {{"ShouldInspect", "0"}});
	const int flareStart = CAI_BaseNPC::GetActivityID("ACT_SCANNER_FLARE_START");
	// A negative id would mean the activity's name was never registered.
	ASSERT_GE(flareStart, 0);
	scanner->TakePhoto();
	EXPECT_EQ(scanner->GetIdealActivity(), flareStart);
	bool idled = false;
	// Bounded, so a flare that never ends fails the test instead of hanging it.
	for (int i = 0; i < 300 && !idled; ++i)
	{
		RunTicks(1);
		if (scanner->GetIdealActivity() != flareStart)
		{
			EXPECT_TRUE(scanner->IsSequenceFinished() || scanner->GetIdealActivity() == ACT_IDLE);
			// Only the first activity after the flare counts; anything but idling fails.
			idled = scanner->GetIdealActivity() == ACT_IDLE;
			break;
		}
	}
	EXPECT_TRUE(idled) << "the flare's start gives way to idling once it has played";
}

// Checks the stand-off arithmetic without flying: first a photograph's distance and height, then
// the override in every mode tried, then the lift near the floor.
TEST_F(ScannerTest, ItHoversOffWhatItInspectsAtItsModesDistanceAboveTheGround)
{
	CNPC_CScanner* scanner = MakeScanner(kOpenAir);
	const Vector target = kOpenAir + Vector(0, 0, -100);
	// 300 units away along -x, so the goal must fall on that side, 96 units from the target.
	const Vector from = target + Vector(-300, 0, 0);
	scanner->m_nFlyMode = SCANNER_FLY_PHOTO;
	const Vector photo = scanner->GetStandoffPosition(target, from, scanner->GetGoalDistance(), 32.0f);
	EXPECT_NEAR(photo.x, target.x - 96.0f, 0.01f) << "photo mode keeps 96 units off";
	EXPECT_NEAR(photo.z, target.z + 32.0f, 0.01f);

	scanner->m_flGoalOverrideDistance = 200.0f;
	for (int mode : {SCANNER_FLY_PHOTO, SCANNER_FLY_SPOT, SCANNER_FLY_ATTACK, SCANNER_FLY_PATROL})
	{
		scanner->m_nFlyMode = mode;
		EXPECT_FLOAT_EQ(scanner->GetGoalDistance(), 200.0f) << mode;
	}

	// A goal 36 units above the floor is lifted by what its downward sweep of 72 did not cover.
	const float floorToOrigin = -AI_HullMins(scanner->GetHullType()).z;
	const Vector low(100.0f, 100.0f, floorToOrigin + 36.0f);
	// With a target 10 units ahead and a distance of 10 the goal is low itself. Its hull sweeps 36
	// of the 72 units, so the fraction is 0.5 and the lift 36.
	const Vector lifted = scanner->GetStandoffPosition(low + Vector(10, 0, 0), low, 10.0f, 0.0f);
	EXPECT_NEAR(lifted.z, low.z + 36.0f, 0.5f);
}

// The first half compares banking above and below the reference speed of 250; the second passes
// the same forces through the motor clamp in patrol and in a dive.
TEST_F(ScannerTest, ItBanksOnlyAtItsUsualSpeedsAndItsMotorIsClampedOutsideADive)
{
	CNPC_CScanner* scanner = MakeScanner(kOpenAir);
	scanner->SetAbsAngles(QAngle(0, 0, 0));
	// FlyAlive returns at once while the engine is stalled.
	scanner->m_flEngineStallTime = 0.0f;
	scanner->SetCurrentVelocity(Vector(0, 400, 0)); // 1.6 times its reference speed
	// The tiny interval leaves steering almost no time to change the velocity that was just set.
	scanner->FlyAlive(0.0001f, kOpenAir + Vector(0, 100, 0));
	EXPECT_FLOAT_EQ(scanner->m_vCurrentBanking.z, 0.0f) << "too fast to bank";
	scanner->SetCurrentVelocity(Vector(0, 200, 0));
	// 200 of 250 is 0.8, which gives a share of 0.896. Facing +x, its right is -y, so a goal along
	// +y gives about 120 times -1 times 0.896, near -107.5.
	scanner->FlyAlive(0.0001f, kOpenAir + Vector(0, 100, 0));
	EXPECT_LT(scanner->m_vCurrentBanking.z, 0.0f) << "banks into a turn to its right";

	Vector linear(900, -900, 100), angular(50, 50, 1000);
	scanner->m_nFlyMode = SCANNER_FLY_PATROL;
	scanner->ClampMotorForces(linear, angular);
	// 900 and -900 are cut to 500 and -500; z passes the clamp at 100 and then gains 800.
	EXPECT_EQ(linear, Vector(500, -500, 900)) << "clamped, then lifted";
	EXPECT_FLOAT_EQ(angular.z, 350.0f) << "no enemy, no inspection: the slowest turn";
	EXPECT_FLOAT_EQ(angular.x, 50.0f);

	linear = Vector(900, -900, 100);
	angular = Vector(50, 50, 1000);
	scanner->m_nFlyMode = SCANNER_FLY_DIVE;
	scanner->ClampMotorForces(linear, angular);
	EXPECT_EQ(linear, Vector(900, -900, 100)) << "a dive is left alone";
	// Pitch and roll corrections are zeroed, while the turn is limited as before.
	EXPECT_EQ(angular, Vector(0, 0, 350));
}

// The same sweep is run against a battery and a prop, and only the prop may end the dive.
TEST_F(ScannerTest, ADivingScannerBurstsOnWhatItHitsButNotOnABattery)
{
	struct Case
	{
		const char* classname;
		bool bursts;
	} cases[] = {{"item_battery", false}, {"prop_physics", true}};
	for (const Case& c : cases)
	{
		CNPC_CScanner* scanner = MakeScanner(kOpenAir);
		CBaseEntity* thing = CreateEntityByName(c.classname);
		ASSERT_NE(thing, nullptr) << c.classname;
		thing->KeyValue("model", "models/props/crate.mdl");
		thing->SetAbsOrigin(kOpenAir + Vector(40, 0, 0));
		qv::LogCapture quiet;
		DispatchSpawn(thing);
		// Placed again, because the spawn may have moved it.
		thing->SetAbsOrigin(kOpenAir + Vector(40, 0, 0));
		scanner->m_nFlyMode = SCANNER_FLY_DIVE;
		// At 1000 units per second an interval of 0.1 s sweeps 100 units, well past the thing 40
		// units ahead.
		scanner->SetCurrentVelocity(Vector(1000, 0, 0));
		scanner->DiveBombCollision(0.1f);
		EXPECT_EQ(scanner->IsMarkedForDeletion(), c.bursts) << c.classname;
		UTIL_Remove(thing);
		if (!scanner->IsMarkedForDeletion())
			UTIL_Remove(scanner);
		RunTicks(1);
	}
}

namespace
{
// Each index from 0 to 3 plays its own line once; an index on either side plays none of them.
TEST_F(ScannerTest, ItSpeaksItsFourLinesAndAnInspectionSpeaksThem)
{
	// Told not to inspect, so it does not pick a target and speak on its own.
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 120), {{"ShouldInspect", "0"}});
	const char* lines[] = {"scanner/attention", "scanner/scan", "scanner/proceed", "scanner/curious"};
	auto said = [&]
	{
		int total = 0;
		for (const char* line : lines)
			total += SoundsPlayed(line);
		return total;
	};
	for (int i = 0; i < 4; ++i)
	{
		const int before = SoundsPlayed(lines[i]);
		scanner->SpeakSentence(i);
		EXPECT_EQ(SoundsPlayed(lines[i]), before + 1) << lines[i];
	}
	const int spoken = said();
	scanner->SpeakSentence(4);
	scanner->SpeakSentence(-1);
	EXPECT_EQ(said(), spoken) << "no line of its own";

	// Looking a place over, it says it is curious.
	const int curious = SoundsPlayed("scanner/curious");
	// 200 units to the side and 120 down from the scanner, about floor level.
	scanner->SetInspectTargetToPos(scanner->GetAbsOrigin() + Vector(200, 0, -120), 10.0f);
	scanner->SetSchedule(CNPC_CScanner::SCHED_SCANNER_SPOTLIGHT_INSPECT_POS);
	EXPECT_TRUE(RunTicksUntil([&] { return SoundsPlayed("scanner/curious") > curious; }, 3.0f));
}

// Removal must also release the sound patch, or the hum would outlive the scanner.
TEST_F(ScannerTest, ItsFlyLoopEndsWithIt)
{
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 120));
	ASSERT_TRUE(RunTicksUntil([&] { return scanner->m_pEngineSound != nullptr; }, 3.0f)) << "flying, it hums";
	// Counted while the loop runs, so the drop of one is this scanner's patch.
	const int patches = SoundPatchCount();
	UTIL_Remove(scanner);
	RunTicks(1);
	EXPECT_EQ(SoundPatchCount(), patches - 1);
}

// Removed while it may still be speaking, a scanner cuts its sentence off; one that never spoke, or that burst to
// pieces, has nothing to cut.
TEST_F(ScannerTest, RemovedAfterSpeakingItCutsItsSentenceOff)
{
	CBaseEntity* enemy = CreateTestEntity("enemy", "test_entity");
	enum class End
	{
		RemovedSilent,
		RemovedAfterSpeaking,
		Burst,
	};
	const struct
	{
		End end;
		int cut;
	} cases[] = {{End::RemovedSilent, 0}, {End::RemovedAfterSpeaking, 1}, {End::Burst, 0}};
	float x = 0.0f;
	for (const auto& c : cases)
	{
		// Gagged, so no idle chatter speaks for it.
		CNPC_CScanner* scanner = MakeScanner(Vector(x, 0, 120), {{"spawnflags", "2"}});
		x += 200.0f;
		// Nothing may have been said during the spawn ticks, or the silent case would prove
		// nothing.
		ASSERT_FALSE(scanner->m_bHasSpoken);
		// The sentence stop is a voice-channel sound of its own entity.
		const std::string stop = std::to_string(scanner->entindex()) + " 2 qvsfx/common/null.wav";
		auto cuts = [&stop]
		{
			const auto& log = TestHost().EngineSound().m_log;
			return std::count_if(log.begin(), log.end(),
								 [&stop](const std::string& line) { return line.compare(0, stop.size(), stop) == 0; });
		};
		// Compared before and after, since an earlier entity may have used the same index.
		const auto before = cuts();
		if (c.end == End::RemovedAfterSpeaking)
			scanner->SpeakSentence(1);
		if (c.end == End::Burst)
		{
			qv::LogCapture quiet;
			scanner->TakeDamage(CTakeDamageInfo(enemy, enemy, 1000.0f, 0x4000000));
			// The burst scanner has spoken as well, yet it is expected to cut nothing off.
			EXPECT_TRUE(scanner->m_bHasSpoken) << "its death cry";
		}
		else
		{
			UTIL_Remove(scanner);
		}
		RunTicks(1);
		EXPECT_EQ(cuts() - before, c.cut) << static_cast<int>(c.end);
	}
}

// The player's standing turns neutral while the global is on and returns once it is reset. Of the
// hint types tried, the scanner accepts type 2 alone.
TEST_F(ScannerTest, BeforeThePlayerIsWantedItOnlyWatchesHimAndItLooksOnlyAtScannerSpots)
{
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 120));
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Watched"));
	CBaseEntity* player = CBaseEntity::FromEdictIndex(1);
	const int usual = scanner->GetRelationshipDisposition(player);
	// Rules out a player who was neutral from the start, which would make the next check empty.
	EXPECT_NE(usual, D_NU);
	GlobalEntity_SetState(GlobalEntity_Add("tamber_precriminal", "", GLOBAL_ON), GLOBAL_ON);
	EXPECT_EQ(scanner->GetRelationshipDisposition(player), D_NU);
	ResetGlobalState();
	EXPECT_EQ(scanner->GetRelationshipDisposition(player), usual);
	TestHost().Clients().Disconnect(1, "done");

	for (int type : {1, 2, 3, 13})
	{
		HintNodeData data;
		data.nHintType = type;
		data.vecPosition = Vector(100.0f * type, 0, 0);
		EXPECT_EQ(scanner->IsValidHintType(CAI_HintManager::CreateHint(&data)), type == 2) << type;
	}
}

// A claw scanner's level: the claw opens on the mine it is given and shuts once the mine is let go, with the
// sounds of its own look.
TEST(ClawScannerLevel, TheClawShutsWhenTheMineIsLetGo)
{
	TestHost();
	// Added before the level starts, because the level is read from this test data.
	HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/npc/testdata/game").c_str(), "GAME", true);
	// Counted before the level starts, so sounds made while it loads are included in the
	// comparison.
	const int deploys = SoundsPlayed("claw_scanner/deploy"), plain = SoundsPlayed("npc/scanner/");
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("d3_v48_claw")) << TestHost().LastError();
	}
	auto* claw = dynamic_cast<CNPC_CScanner*>(gEntList.FindEntityByName(nullptr, "claw"));
	ASSERT_NE(claw, nullptr);
	EXPECT_TRUE(claw->IsClawScanner());
	qv::LogCapture quiet;
	EXPECT_TRUE(RunTicksUntil([&] { return claw->m_bIsOpen; }, 1.0f)) << "the mine in its claw";
	// With the claw open, walking becomes the angry idle, while an activity such as ACT_DISARM
	// passes through unchanged.
	EXPECT_EQ(claw->NPC_TranslateActivity(ACT_WALK), ACT_IDLE_ANGRY);
	EXPECT_EQ(claw->NPC_TranslateActivity(ACT_DISARM), ACT_DISARM);
	// The mine must still exist and no longer be carried, which tells letting go from deletion.
	EXPECT_TRUE(RunTicksUntil([&] { return CountEntitiesOfClass("combine_mine") == 1 && !claw->CarriedMine(); }, 3.0f))
		<< "let go";
	EXPECT_EQ(SoundsPlayed("claw_scanner/deploy"), deploys + 1) << "heard in the claw scanner's own voice";
	EXPECT_EQ(SoundsPlayed("npc/scanner/"), plain) << "never in the plain scanner's";
	EXPECT_TRUE(RunTicksUntil([&] { return !claw->m_bIsOpen; }, 2.0f)) << "the claw shuts";
	EXPECT_EQ(claw->NPC_TranslateActivity(ACT_WALK), ACT_IDLE);
	TestHost().EndLevel();
}

// A new level starts the AI's names afresh, and the scanner's seven interaction ids with them: the
// first scanner of each level takes seven new ones, one after the other in their fixed order.
TEST(ScannerLevels, EachLevelsFirstScannerTakesSevenNewInteractionIds)
{
	// Pointers, so each pass reads the ids as they stand in that level rather than copies from the
	// first.
	const int* const ids[] = {&CNPC_CScanner::g_interactionScannerInspectQuery,
							  &CNPC_CScanner::g_interactionScannerInspectBegin,
							  &CNPC_CScanner::g_interactionScannerInspectEnd,
							  &CNPC_CScanner::g_interactionScannerInspectWait,
							  &CNPC_CScanner::g_interactionScannerInspectWaitAlt,
							  &CNPC_CScanner::g_interactionScannerShareEntity,
							  &CNPC_CScanner::g_interactionScannerSharePosition};
	int lastOfLevelBefore = 0;
	for (int level = 0; level < 2; ++level)
	{
		{
			qv::LogCapture quiet;
			ASSERT_TRUE(TestHost().StartLevel("office1")) << TestHost().LastError();
		}
		CBaseEntity* scanner = CreateEntityByName("npc_cscanner");
		ASSERT_NE(scanner, nullptr);
		CBaseEntity* second = CreateEntityByName("npc_cscanner");
		ASSERT_NE(second, nullptr);
		const int first = *ids[0];
		for (size_t i = 0; i < std::size(ids); ++i)
			EXPECT_EQ(*ids[i], first + static_cast<int>(i)) << "level " << level << ", id " << i;
		if (level > 0)
		{
			EXPECT_GT(first, lastOfLevelBefore) << "the new level's ids are new";
		}
		lastOfLevelBefore = *ids[std::size(ids) - 1];
		// Taking one more id shows where the counter stands: had the second scanner also taken
		// seven, this would be higher by seven.
		const int taken = CBaseCombatCharacter::NewInteractionId();
		EXPECT_EQ(taken, lastOfLevelBefore + 1) << "the second scanner of the level took none";
		UTIL_Remove(scanner);
		UTIL_Remove(second);
		TestHost().EndLevel();
	}
}
} // namespace

namespace
{
// The speed line appears once with overlay bit 1 set and not at all with 0.
TEST_F(ScannerTest, ItsTextOverlayGivesItsSpeedAgainstItsTopSpeed)
{
	CNPC_CScanner* scanner = MakeScanner(Vector(0, 0, 120));
	// A line counts only if it has both the label and the top speed of 250.00, whatever the
	// current speed reads.
	auto speedLines = []
	{
		int n = 0;
		for (const std::string& line : TestHost().DebugOverlay().m_log)
			n += line.find("speed (max): ") != std::string::npos && line.find("(250.00)") != std::string::npos;
		return n;
	};
	for (int overlays : {0, 1})
	{
		// Cleared for each pass, so the count is that of the single draw below.
		TestHost().DebugOverlay().m_log.clear();
		scanner->m_debugOverlays = overlays;
		scanner->DrawDebugTextOverlays();
		EXPECT_EQ(speedLines(), overlays) << overlays;
	}
	// Switched off again, so the scanner draws no overlays after the test's own calls.
	scanner->m_debugOverlays = 0;
}
} // namespace
