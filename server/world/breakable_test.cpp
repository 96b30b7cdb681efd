// Breakable brushes under the host: materials, health through damage and
// inputs, the break with its pieces, output and game event, and pushables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/game_events.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/player/player_pickup.h"
#include "server/world/breakable.h"
#include "server/world/logic_test_util.h"

namespace
{
using Lines = std::vector<std::string>;

// A 64-unit crate and a thin 16 x 16 x 4 tile.
const char* kWorld = "*1 -32 -32 0  32 32 64   1\n"
					 "*2 100 0 0   116 16 4    1\n";

// Fixture for the tests below. The world file is loaded before any brush is made, because the "*1"
// and "*2" model keys refer to its entries. SetUp then clears the recorded effect lines, so a
// piece count covers only what the test itself broke.
class BreakableTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/breakables.world", kWorld);
		ClearEffectLines();
	}
	// Takes the keys by value so that it can append two outputs aimed at the probe. OnBreak sends
	// the fixed word "broken". OnHealthChanged leaves its parameter empty, so the probe hears the
	// output's own value, and its -1 lets it fire without limit. The brush is always named
	// "crate", whatever its class.
	CBreakable* Breakable(KeyList keys, const char* className = "func_breakable")
	{
		keys.push_back({"OnBreak", "probe,Hear,broken"});
		keys.push_back({"OnHealthChanged", "probe,Hear,,0,-1"});
		return static_cast<CBreakable*>(Make(className, "crate", keys));
	}
	// Counts the lines recorded since the last ClearEffectLines, so clear between two breaks that
	// are to be counted apart.
	static int BreakPieces()
	{
		return static_cast<int>(TempEntLines("te BreakModel ").size());
	}
};
} // namespace

TEST_F(BreakableTest, MaterialKeysOutsideTheTableMeanWood)
{
	struct Row
	{
		const char* material;
		int expected;
	};
	// 10 is the last value the table holds, so 11 and -1 are the nearest misses on either side.
	// "crate" is no number and reads as 0, which is glass and inside the table, so it does not
	// fall back to wood.
	for (const Row& row : {Row{"0", matGlass}, Row{"10", matNone}, Row{"11", matWood}, Row{"-1", matWood},
						   Row{"crate", matGlass}})
	{
		CBreakable* breakable = Breakable({{"model", "*1"}, {"health", "10"}, {"material", row.material}});
		EXPECT_EQ(breakable->m_Material, row.expected) << row.material;
		UTIL_Remove(breakable);
	}
}

// Covers the route that bypasses the key check: the number is already in the field when the entity
// is restored. The three values are one far too large, one negative and the first one past the
// end.
TEST_F(BreakableTest, AMaterialASavedGameGivesOutsideTheTableIsWood)
{
	for (const int material : {1929379843, -5, int(matLastMaterial)})
	{
		SCOPED_TRACE(material);
		CBreakable* crate = Breakable({{"model", "*1"}, {"health", "10"}, {"material", "0"}});
		// Written straight into the field, since a "material" key with such a number would already
		// have been turned into wood.
		crate->m_Material = material;
		auto* restored = ReloadWithFieldOutOfRange<CBreakable>("crate", "m_Material", material, 0, 10, matWood);
		ASSERT_NE(restored, nullptr);
		EXPECT_EQ(restored->m_Material, matWood);
		// The damage below needs a probe from the reloaded world, so the fixture's pointer is
		// looked up again by name.
		m_probe = gEntList.FindEntityByName(nullptr, "probe");
		ASSERT_NE(m_probe, nullptr);
		// Damage and the break read the material's row of sounds and gibs.
		restored->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 2.0f, DMG_CRUSH));
		Fire(restored, "Break");
		// The handle reads null once the entity is deleted, where the raw pointer would dangle.
		// The run that follows gives the delayed removal time to happen.
		EHANDLE gone(restored);
		RunFor(0.3f);
		EXPECT_FALSE(gone.Get());
	}
}

TEST_F(BreakableTest, PieceCountsFollowTheBoxFacesAndTheCap)
{
	// This is the count before the cap: the 64-unit cube yields 28 here, yet breaking the crate of
	// that size below sends only 15.
	EXPECT_EQ(CBreakable::PieceCount(Vector(64, 64, 64)), 28);
	EXPECT_EQ(CBreakable::PieceCount(Vector(16, 16, 4)), 0);
	EXPECT_EQ(CBreakable::PieceCount(Vector(0, 0, 0)), 0);

	CBreakable* crate = Breakable({{"model", "*1"}, {"health", "10"}, {"material", "1"}});
	Fire(crate, "Break");
	EXPECT_EQ(BreakPieces(), 15);
	// Without this the crate's 15 pieces would be counted again for the tile.
	ClearEffectLines();
	CBreakable* tile = Breakable({{"model", "*2"}, {"health", "10"}, {"material", "5"}});
	Fire(tile, "Break");
	EXPECT_EQ(BreakPieces(), 0);
}

TEST_F(BreakableTest, HealthInputsAndDamageGoThroughUpdateHealth)
{
	// Starting from 10, the unchanged SetHealth and the 2 points of damage leave no trace. The 3
	// points give 7, heard as the fraction 0.7, and removing 7 gives exactly 0, which breaks the
	// crate. Three heard lines therefore prove that the first two steps were silent.
	CBreakable* crate = Breakable({{"model", "*1"}, {"health", "10"}, {"material", "1"}, {"minhealthdmg", "3"}});
	Fire(crate, "SetHealth", "10"); // unchanged: no output
	crate->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 2.0f, DMG_CRUSH)); // below the minimum: ignored
	crate->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 3.0f, DMG_CRUSH)); // exactly the minimum: taken
	EXPECT_EQ(crate->GetHealth(), 7);
	Fire(crate, "RemoveHealth", "7");
	// Outputs travel through the event queue, so nothing is heard until time runs.
	RunFor(0.05f);
	// The break clears the name before the queued outputs arrive.
	EXPECT_EQ(Heard(), (Lines{":0.7", ":0", ":broken"}));
	// The break takes effect in two stages: the crate stops being solid at once, but the entity
	// still exists here and is gone only after the longer run below.
	EXPECT_TRUE(crate->CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID));
	EHANDLE gone(crate);
	RunFor(0.2f);
	EXPECT_FALSE(gone.Get());
}

TEST_F(BreakableTest, TriggerOnlyGlassAndUnbreakableGlass)
{
	// The pane has no health key and still ends up with 1. Fifty points of damage would finish it
	// if the trigger-only flag did not turn damage off.
	CBreakable* pane = Breakable({{"model", "*1"}, {"material", "0"}, {"spawnflags", "1"}});
	EXPECT_EQ(pane->GetHealth(), 1);
	EXPECT_EQ(pane->GetTakeDamage(), DAMAGEABLE_NO);
	pane->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 50.0f, DMG_BULLET));
	EXPECT_EQ(pane->GetHealth(), 1);
	UTIL_Remove(pane);
	RunFor(0.05f);

	CBreakable* armoured = Breakable({{"model", "*1"}, {"health", "5"}, {"material", "7"}, {"rendermode", "2"}});
	EXPECT_TRUE(armoured->GetFlags() & 0x1000000);
	// Neither the input nor the blast may break this pane: it stays solid, keeps its 5 health and
	// fires no output.
	Fire(armoured, "Break");
	armoured->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 50.0f, DMG_BLAST));
	RunFor(0.2f);
	EXPECT_FALSE(armoured->CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID));
	EXPECT_EQ(armoured->GetHealth(), 5);
	// Covers both panes, as nothing cleared what the probe heard in between.
	EXPECT_TRUE(Heard().empty());
}

TEST_F(BreakableTest, OnlyAPlayerBreakingItSendsTheGameEvent)
{
	// Keeps the reported material of each event in order of arrival, so the final comparison
	// checks the number of events as well as their values.
	struct Listener : IGameEventListener2
	{
		void FireGameEvent(IGameEvent* event) override { materials.push_back(event->GetInt("material")); }
		std::vector<int> materials;
	} listener;
	TestHost().GameEvents().AddListener(&listener, "break_breakable", true);
	CBaseEntity* player = CBaseEntity::Create("player", Vector(0, 0, 200), vec3_angle);
	ASSERT_TRUE(player && player->IsPlayer());
	struct Row
	{
		const char* material;
		bool byPlayer;
	};
	// Three rows have the player as the breaker but only two events are expected, so being a
	// player is not enough for every material. The event does not carry the raw key either: 0x40
	// is 64, which no row uses.
	for (const Row& row : {Row{"2", true}, Row{"2", false}, Row{"10", true}, Row{"4", true}})
	{
		CBreakable* crate = Breakable({{"model", "*1"}, {"health", "5"}, {"material", row.material}});
		CBaseEntity* breaker = row.byPlayer ? player : m_probe;
		crate->TakeDamage(CTakeDamageInfo(breaker, breaker, 100.0f, DMG_CRUSH));
	}
	// The listener lives on this function's stack, so it has to be unregistered before the
	// function returns.
	TestHost().GameEvents().RemoveListener(&listener);
	EXPECT_EQ(listener.materials, (std::vector<int>{0x02, 0x40}));
}

TEST_F(BreakableTest, APushableBreaksOnlyWithItsFlag)
{
	CBreakable* plain = Breakable({{"model", "*1"}, {"health", "5"}}, "func_pushable");
	plain->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 100.0f, DMG_CRUSH));
	EXPECT_EQ(plain->GetHealth(), 5);
	UTIL_Remove(plain);
	RunFor(0.05f);
	CBreakable* breakable = Breakable({{"model", "*1"}, {"health", "5"}, {"spawnflags", "128"}}, "func_pushable");
	breakable->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 100.0f, DMG_CRUSH));
	RunFor(0.05f);
	ASSERT_FALSE(Heard().empty());
	// Compares from the colon on, so the sender's name in front does not matter. The assertion
	// above keeps back() from being called on an empty list.
	EXPECT_EQ(Heard().back().substr(Heard().back().find(':')), ":broken");
}

// A pushable the player carries and drops remembers him as the one who set it flying,
// for as long as the asked interval reaches back.
TEST_F(BreakableTest, APushableCarriedByThePlayerRecordsHimWhenPickedUpAndDropped)
{
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(0, 0, 200), vec3_angle));
	ASSERT_TRUE(player && player->IsPlayer());
	CBreakable* pushable = Breakable({{"model", "*1"}, {"origin", "300 0 0"}}, "func_pushable");
	ASSERT_NE(pushable->VPhysicsGetObject(), nullptr);
	EXPECT_EQ(pushable->HasPhysicsAttacker(1.0f), nullptr);
	PlayerPickupObject(player, pushable);
	ASSERT_NE(player->m_hUseEntity.Get(), nullptr) << "carried";
	EXPECT_EQ(pushable->HasPhysicsAttacker(1.0f), player);
	// Two seconds is longer than the one-second interval asked about, so the pickup no longer
	// counts. That way the last check can only be met by the drop.
	RunFor(2.0f);
	EXPECT_EQ(pushable->HasPhysicsAttacker(1.0f), nullptr) << "picked up too long ago";
	// Switching off the entity the player holds in m_hUseEntity is what makes him let go.
	player->m_hUseEntity->Use(player, player, USEMODE_OFF, 0.0f);
	EXPECT_EQ(player->m_hUseEntity.Get(), nullptr) << "dropped";
	EXPECT_EQ(pushable->HasPhysicsAttacker(1.0f), player);
}

TEST_F(BreakableTest, APlayersTouchBreaksByItsSmoothedSpeed)
{
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(0, 0, 200), vec3_angle));
	ASSERT_TRUE(player && player->IsPlayer());
	struct Row
	{
		float speedNow, smoothedSpeed;
		bool breaks; // damage = smoothed speed x 0.01 against health 5
	} rows[] = {{2000, 0, false}, {0, 600, true}, {2000, 400, false}};
	for (const Row& row : rows)
	{
		CBreakable* crate = Breakable({{"model", "*1"}, {"health", "5"}, {"spawnflags", "2"}});
		player->SetAbsVelocity(Vector(row.speedNow, 0, 0));
		player->m_vecSmoothedVelocity = Vector(0, row.smoothedSpeed, 0);
		crate->BreakTouch(player);
		EXPECT_EQ(crate->GetHealth() <= 0, row.breaks) << row.speedNow << " " << row.smoothedSpeed;
		UTIL_Remove(crate);
		RunFor(0.05f);
	}
}

// Hits and the break play their script's wave on its channel and level, but at
// the volume and pitch the breakable draws for each play.
TEST_F(BreakableTest, HitsAndTheBreakPlayTheirWaveAtTheDrawnVolumeAndPitch)
{
	// Health 1000 outlasts the thirty one-point hits, so no break sound mixes with the impacts.
	CBreakable* crate = Breakable({{"model", "*1"}, {"health", "1000"}, {"material", "1"}});
	auto& plays = TestHost().EngineSound().m_plays;
	plays.clear();
	for (int i = 0; i < 30; ++i)
		crate->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 1.0f, DMG_CLUB));
	std::vector<float> volumes;
	int bent = 0;
	for (const auto& play : plays)
	{
		if (play.wave != "qvsfx/physics/wood_impact.wav")
			continue;
		EXPECT_EQ(play.entity, crate->entindex());
		EXPECT_EQ(play.channel, 6);
		EXPECT_EQ(play.soundLevel, 75);
		EXPECT_GE(play.volume, 0.75f);
		EXPECT_LE(play.volume, 1.0f);
		EXPECT_TRUE(play.pitch == 100 || (play.pitch >= 95 && play.pitch <= 129)) << play.pitch;
		bent += play.pitch != 100;
		volumes.push_back(play.volume);
	}
	// Exactly one impact wave per hit.
	ASSERT_EQ(volumes.size(), 30u);
	// If one hit in three is bent, thirty straight hits without a bend have a chance of (2/3)^30,
	// about 1 in 190,000.
	EXPECT_GT(bent, 0) << "about one hit in three is bent";
	EXPECT_LT(bent, 30);
	// Differing extremes show that the volume is drawn anew and not fixed once for the crate.
	EXPECT_NE(*std::min_element(volumes.begin(), volumes.end()), *std::max_element(volumes.begin(), volumes.end()));

	plays.clear();
	Fire(crate, "Break");
	int breaks = 0;
	for (const auto& play : plays)
	{
		if (play.wave != "qvsfx/physics/wood_break.wav")
			continue;
		++breaks;
		EXPECT_EQ(play.channel, 6);
		EXPECT_GE(play.volume, 0.85f);
		// A bent break pitch skips the values next to normal: it is 95 to 97 or 103 to 124, and
		// 98, 99, 101 and 102 are refused.
		EXPECT_TRUE(play.pitch == 100 || (play.pitch >= 95 && play.pitch <= 124 && (play.pitch <= 97 || play.pitch >= 103)))
			<< play.pitch;
	}
	EXPECT_EQ(breaks, 1);
}
