// The blade drone under the in-process host: its packed and carried forms, the
// damage it takes and how it dies, its motor, charges and throws, its blades
// against people, props and walls, its squad's swarming and its engine whine.
#include "brodel1/math/collision.h"
#include "server/npc/npc_manhack.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/npc/defences_test_util.h"
#include "server/physics/physics_collision.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/player.h"
#include "server/world/world.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/physics/physics_flags.h"

namespace
{
// The clock doesn't move between ticks, so tests can compare deadlines with it exactly.
float Now() { return g_engineGlobals->curtime; }

// Each test gets a level with a ready node graph, a floor and fixed manhack settings. Damage and
// health numbers throughout the file rest on the 25 health and 20 blade damage chosen here.
class ManhackTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		RunUntilNodeGraphReady();
		// The floor's top is at z 0, so the heights used in the tests are heights above ground.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		health = std::make_unique<ConVarValue>("sk_manhack_health", "25");
		blades = std::make_unique<ConVarValue>("sk_manhack_melee_dmg", "20");
	}
	// Returns a spawned, activated manhack that has already run two ticks, so its first thinks are
	// behind it when a test sets fields by hand.
	CNPC_Manhack* MakeManhack(const Vector& origin, int spawnFlags = 0, const char* name = nullptr)
	{
		auto* hack = static_cast<CNPC_Manhack*>(CreateEntityByName("npc_manhack"));
		hack->SetAbsOrigin(origin);
		// The flags and the name go in before the spawn, so the spawn sees them; the flags are
		// added to those already there.
		hack->m_spawnflags |= spawnFlags;
		if (name)
			hack->KeyValue("targetname", name);
		// Lives to the end of the function, so log output from the spawn and from both ticks is
		// captured.
		qv::LogCapture quiet;
		DispatchSpawn(hack);
		hack->Activate();
		// The first think readies the NPC (blades, engine, flight state).
		RunTicks(2);
		return hack;
	}
	// Connects client 1 and looks it up by edict index 1. The result can be null if connecting
	// failed, which is why the position is set under a check.
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Pilot"));
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		if (player)
			player->SetAbsOrigin(origin);
		return player;
	}
	// Needs a manhack with a physics body; a carried one has none.
	static Vector BodyVelocity(CNPC_Manhack* hack)
	{
		Vector velocity(0, 0, 0);
		hack->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
		return velocity;
	}
	void TearDown() override
	{
		// The settings are released before the base fixture takes the level down.
		blades.reset();
		health.reset();
		EntityLevelTest::TearDown();
	}
	// Held by the fixture so that the values last for the whole test, including manhacks made late
	// in it.
	std::unique_ptr<ConVarValue> health, blades;
};
} // namespace

// Follows one manhack from carried to released while still packed, then compares a second one
// spawned flying.
TEST_F(ManhackTest, CarriedAndPackedFormsStayStillUntilReleased)
{
	CNPC_Manhack* carried = MakeManhack(Vector(0, 0, 64), SF_MANHACK_PACKED_UP | SF_MANHACK_CARRIED | 0x80);
	EXPECT_EQ(carried->VPhysicsGetObject(), nullptr);
	EXPECT_TRUE((carried->GetSolidFlags() & SOLIDF_NOT_SOLID) != 0);
	// Without a body of its own its box flags stay the spawn's: not standable, rays meeting the box itself.
	EXPECT_EQ(carried->GetSolidFlags() & (SOLIDF_NOT_STANDABLE | SOLIDF_CUSTOMRAYTEST), SOLIDF_NOT_STANDABLE);
	EXPECT_EQ(carried->GetMoveType(), MOVETYPE_NONE);
	EXPECT_FALSE(carried->m_bBladesActive);
	EXPECT_EQ(carried->m_nEnginePitch1, -1) << "a packed engine is off";
	const Vector before = carried->GetAbsOrigin();
	// True means the manhack handles its own movement, and the twenty ticks below show that this
	// movement is none.
	EXPECT_TRUE(carried->OverrideNavigatorMove(0.1f));
	RunTicks(20);
	EXPECT_EQ(carried->GetAbsOrigin(), before);

	// The officer's release: a body, solid, moved by physics.
	carried->m_spawnflags &= ~SF_MANHACK_CARRIED;
	// The carried flag is cleared first, as the spawn with that flag left the manhack without a
	// body.
	ASSERT_TRUE(carried->CreateVPhysics());
	carried->RemoveSolidFlags(SOLIDF_NOT_SOLID);
	carried->SetMoveType(MOVETYPE_VPHYSICS);
	EXPECT_NE(carried->VPhysicsGetObject(), nullptr);
	// Only the carried flag was removed, so the packed flag still turns an idle request into
	// deploying.
	EXPECT_EQ(carried->TranslateSchedule(SCHED_IDLE_STAND), CNPC_Manhack::SCHED_MANHACK_DEPLOY)
		<< "still packed, it unfolds first";
	EXPECT_EQ(carried->TranslateSchedule(SCHED_WAIT_FOR_SCRIPT), SCHED_WAIT_FOR_SCRIPT) << "a script may hold it";

	CNPC_Manhack* flying = MakeManhack(Vector(100, 0, 64));
	EXPECT_NE(flying->VPhysicsGetObject(), nullptr);
	EXPECT_TRUE(flying->m_bBladesActive);
	// These are the resting pitches, the same pair UpdateEnginePitch returns to when no enemy is
	// near.
	EXPECT_EQ(flying->m_nEnginePitch1, 100);
	EXPECT_EQ(flying->m_nEnginePitch2, 85);
	EXPECT_EQ(flying->GetMaxHealth(), 25);
}

// The three animation events are fed in by hand, in the order unpacking uses them, to show what
// each one changes.
TEST_F(ManhackTest, UnpackingTakesTheInputOrABumpAndTheAnimationsEvents)
{
	CNPC_Manhack* flying = MakeManhack(Vector(0, 0, 64));
	InputData none{};
	// The input shows itself as a light damage condition, so its absence on a flying manhack
	// proves the input was ignored.
	flying->InputUnpack(none);
	EXPECT_FALSE(flying->HasCondition(COND_LIGHT_DAMAGE)) << "only a packed one unpacks";

	CNPC_Manhack* packed = MakeManhack(Vector(100, 0, 64), SF_MANHACK_PACKED_UP);
	EXPECT_FALSE(packed->m_bBladesActive);
	packed->InputUnpack(none);
	EXPECT_TRUE(packed->HasCondition(COND_LIGHT_DAMAGE));

	animevent_t event{};
	event.event = CNPC_Manhack::MANHACK_AE_START_ENGINE;
	packed->HandleAnimEvent(&event);
	EXPECT_FALSE(packed->m_spawnflags & SF_MANHACK_PACKED_UP);
	EXPECT_EQ(packed->m_nEnginePitch1, 100);
	// The start event pushes the next burst out by the largest float, so any ordinary margin
	// passes.
	EXPECT_GT(packed->m_flNextBurstTime, Now() + 1000.0f) << "no charge yet";
	event.event = CNPC_Manhack::MANHACK_AE_DONE_UNPACKING;
	packed->HandleAnimEvent(&event);
	// The done event replaces that far deadline with a real one, two seconds ahead.
	EXPECT_FLOAT_EQ(packed->m_flNextBurstTime, Now() + 2.0f);
	// Neither earlier event touches the blades; they wait for their own.
	EXPECT_FALSE(packed->m_bBladesActive);
	event.event = CNPC_Manhack::MANHACK_AE_OPEN_BLADE;
	packed->HandleAnimEvent(&event);
	EXPECT_TRUE(packed->m_bBladesActive);
}

// The scale is 400 divided by the world's gravity: 400 / 800 = 0.5 and 400 / 400 = 1. Zero and
// negative gravity both give 0.
TEST_F(ManhackTest, ARestingPackedManhackFallsByAGravityScaleThatSurvivesNoGravity)
{
	struct Case
	{
		const char* gravity;
		float scale;
	} cases[] = {{"800", 0.5f}, {"400", 1.0f}, {"0", 0.0f}, {"-600", 0.0f}};
	for (const Case& c : cases)
	{
		// Set before the spawn, so that the manhack starts under this gravity, and released at the
		// end of each pass.
		ConVarValue gravity("sv_gravity", c.gravity);
		CNPC_Manhack* packed = MakeManhack(Vector(0, 0, 64), SF_MANHACK_PACKED_UP);
		EXPECT_FLOAT_EQ(packed->GetGravity(), c.scale) << c.gravity;
		// Catches an infinity or a NaN from dividing by zero gravity.
		EXPECT_TRUE(std::isfinite(packed->GetGravity()));
	}
}

// Health is followed from blow to blow, so the order of the blows matters to the numbers.
TEST_F(ManhackTest, DamageBatsStunsAndKills)
{
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
	CDamageTarget* batter = CreateDamageTarget("batter", Vector(-64, 0, 0));

	// A club blow along +x with nothing light ahead: flung along the blow, damage × 1.5.
	CBaseEntity::SetLastAttackDirection(Vector(1, 0, 0));
	CTakeDamageInfo club(batter, batter, 4.0f, 0x80);
	club.SetDamageForce(Vector(1000, 0, 0));
	hack->TakeDamage(club);
	// 4 × 1.5 = 6, and 25 - 6 = 19.
	EXPECT_EQ(hack->GetHealth(), 19);
	// The damage here is the raised one: 6 × 0.5 = 3 along +x.
	EXPECT_NEAR(hack->m_vForceVelocity.x, 3.0f, 0.01f) << "aim × damage × 0.5";
	EXPECT_EQ(hack->m_flBladeSpeed, 10.0f);
	EXPECT_FLOAT_EQ(hack->m_flEngineStallTime, Now() + 0.5f);

	// A light body slightly off the blow's line draws the blow toward it.
	CNPC_Manhack* light = MakeManhack(Vector(120, 20, 64));
	// Clears the first fling, so the direction read below comes from the second blow alone.
	hack->m_vForceVelocity.Init();
	CBaseEntity::SetLastAttackDirection(Vector(1, 0, 0));
	// 6 × 1.5 = 9 takes 19 down to 10, under the integer half of 25, which is 12.
	club.SetDamage(6.0f);
	hack->TakeDamage(club);
	Vector toward = light->WorldSpaceCenter() - hack->WorldSpaceCenter();
	NormalizeVector(toward);
	Vector aimed = hack->m_vForceVelocity;
	NormalizeVector(aimed);
	// The light body lies about 9.5 degrees off the +x blow. An undeflected fling would score only
	// about 0.986 and fail.
	EXPECT_GT(DotProduct(aimed, toward), 0.999f);
	EXPECT_LE(hack->GetHealth(), hack->GetMaxHealth() / 2);
	EXPECT_NE(hack->m_hSmokeTrail.Get(), nullptr) << "smoking at half health";

	// The physics tool's hit costs exactly one; the kill bit always kills.
	CNPC_Manhack* other = MakeManhack(Vector(0, 200, 64));
	other->TakeDamage(CTakeDamageInfo(batter, batter, 50.0f, 0x800000));
	EXPECT_EQ(other->GetHealth(), 24);
	// One point against 24 health could not kill by amount, so the death comes from the damage
	// type.
	other->TakeDamage(CTakeDamageInfo(batter, batter, 1.0f, 0x2000000));
	EXPECT_LE(other->GetHealth(), 0);
}

// Which deaths break the manhack up depends on the damage type, and for some types on chance.
TEST_F(ManhackTest, CrushBlastAndClubKillsBreakItOthersMayLeaveACorpse)
{
	struct Case
	{
		int type;
		bool alwaysGibs;
	} cases[] = {{0x1, true}, {0x40, true}, {0x80, true}, {0x2, false}, {0x4, false}};
	qv::LogCapture manyDeathsFillTheSoundList;
	for (const Case& c : cases)
	{
		int gibs = 0;
		// Sixteen deaths per type: the certain types must break up each time, while the others
		// must show both outcomes, so a fixed answer either way would fail.
		for (int i = 0; i < 16; ++i)
		{
			CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
			// 1000 damage is far over the 25 health, so a single blow kills.
			CTakeDamageInfo kill(hack, hack, 1000.0f, c.type);
			kill.SetDamageForce(Vector(0, 0, -1));
			CBaseEntity::SetLastAttackDirection(Vector(0, 0, -1));
			hack->TakeDamage(kill);
			gibs += hack->m_bGib ? 1 : 0;
			if (hack->m_bGib)
				EXPECT_TRUE(hack->IsMarkedForDeletion()) << "broken up, it goes with its pieces";
			else
				EXPECT_EQ(hack->m_nEnginePitch1 >= 0, true) << "the falling manhack still whines";
		}
		if (c.alwaysGibs)
			EXPECT_EQ(gibs, 16) << c.type;
		else
			EXPECT_TRUE(gibs > 0 && gibs < 16) << c.type << " gave " << gibs << " of 16";
	}
}

// The gag is followed through three steps: a direct pitch update, idle, and alert, where it ends.
TEST_F(ManhackTest, AGaggedManhackStaysSilentUntilItLeavesTheIdleState)
{
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64), SF_NPC_GAG);
	EXPECT_EQ(hack->m_nEnginePitch1, -1);
	// UpdateEnginePitch returns at the gag flag before it sends any pitch.
	hack->UpdateEnginePitch();
	EXPECT_EQ(hack->m_nEnginePitch1, -1) << "a gagged engine never changes";
	hack->SetState(NPC_STATE_IDLE);
	EXPECT_EQ(hack->m_nEnginePitch1, -1);
	// Alert clears the flag and starts the engine at its resting pitch.
	hack->SetState(NPC_STATE_ALERT);
	EXPECT_EQ(hack->m_nEnginePitch1, 100);
	EXPECT_FALSE(hack->m_spawnflags & SF_NPC_GAG);
}

// Checks the limits on the motor's forces for stopped, half-speed, full-speed and stalled blades.
TEST_F(ManhackTest, StoppedBladesGiveOnlyLift)
{
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
	// Full speed limits each linear axis to 3000 either way and half speed to 1500, so -200 passes
	// unchanged. Torque scales too: 10 becomes 5 at half speed. Stopped blades keep only upward
	// force, up to 1200. In the stalled row the linear force goes and the torque stays.
	struct Case
	{
		float bladeSpeed;
		bool stalled;
		Vector linear, angular;
		Vector expectedLinear, expectedAngular;
	} cases[] = {
		{0.0f, false, {500, -500, 5000}, {10, 10, 10}, {0, 0, 1200}, {0, 0, 0}},
		{0.0f, false, {500, -500, -5000}, {10, 10, 10}, {0, 0, 0}, {0, 0, 0}},
		{100.0f, false, {5000, -5000, 5000}, {10, 10, 10}, {3000, -3000, 3000}, {10, 10, 10}},
		{50.0f, false, {5000, -200, 0}, {10, 0, 0}, {1500, -200, 0}, {5, 0, 0}},
		{100.0f, true, {5000, -5000, 0}, {10, 10, 10}, {0, 0, 0}, {10, 10, 10}},
	};
	for (const Case& c : cases)
	{
		hack->m_flBladeSpeed = c.bladeSpeed;
		hack->m_flEngineStallTime = c.stalled ? Now() + 1.0f : Now() - 1.0f;
		// The clamp works in place, so the case's vectors are copied to keep the inputs intact.
		Vector linear = c.linear, angular = c.angular;
		hack->ClampMotorForces(linear, angular);
		for (int i = 0; i < 3; ++i)
		{
			EXPECT_NEAR(linear[i], c.expectedLinear[i], 0.01f) << c.bladeSpeed << " axis " << i;
			EXPECT_NEAR(angular[i], c.expectedAngular[i], 0.01f) << c.bladeSpeed << " axis " << i;
		}
	}
}

TEST_F(ManhackTest, HoverDampingNeverGrowsTheVelocity)
{
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
	struct Case
	{
		float interval, kept;
	} cases[] = {{0.1f, 0.95f}, {0.05f, 0.475f}, {0.2f, 1.0f}, {1.0f, 1.0f}};
	for (const Case& c : cases)
	{
		// Set afresh for each case, as damping overwrites it.
		hack->m_vCurrentVelocity.Init(100, -40, 20);
		hack->DampVelocity(c.interval, 9.5f);
		EXPECT_NEAR(hack->m_vCurrentVelocity.x, 100.0f * c.kept, 0.01f) << c.interval;
		EXPECT_NEAR(hack->m_vCurrentVelocity.y, -40.0f * c.kept, 0.01f) << c.interval;
	}
}

// One flight step is run per case, and each failing case breaks a single requirement of the first
// one.
TEST_F(ManhackTest, AChargeNeedsRangeHeightHeadingAndTwoSecondsSinceTheLast)
{
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(0, 0, 0));
	// A heading 30 degrees off still charges and 45 degrees doesn't, so the limit lies between.
	// The velocity (260, 150) is the 30 degree case.
	struct Case
	{
		const char* what;
		Vector origin, velocity;
		float sinceLastCharge;
		bool charges;
	} cases[] = {
		{"near, level, heading at it", {-150, 0, 36}, {300, 0, 0}, 10.0f, true},
		{"beyond 200 across", {-210, 0, 36}, {300, 0, 0}, 10.0f, false},
		{"above its top", {-150, 0, 90}, {300, 0, 0}, 10.0f, false},
		{"heading 45 degrees off", {-150, 0, 36}, {300, 300, 0}, 10.0f, false},
		{"heading 30 degrees off", {-150, 0, 36}, {260, 150, 0}, 10.0f, true},
		{"too soon after the last", {-150, 0, 36}, {300, 0, 0}, -1.0f, false},
	};
	for (const Case& c : cases)
	{
		CNPC_Manhack* hack = MakeManhack(c.origin);
		hack->SetEnemy(enemy);
		// Sets the next allowed burst that many seconds in the past; -1 puts it one second ahead,
		// which blocks the charge.
		hack->m_flNextBurstTime = Now() - c.sinceLastCharge;
		hack->m_vCurrentVelocity = c.velocity;
		hack->SimulateFlight(0.1f);
		EXPECT_EQ(hack->IsCharging(), c.charges) << c.what;
		if (c.charges)
		{
			EXPECT_TRUE(hack->m_bShowingHostile) << c.what;
			// The next burst is allowed after two seconds while this one lasts one, which leaves a
			// gap between charges.
			EXPECT_FLOAT_EQ(hack->m_flNextBurstTime, Now() + 2.0f);
			EXPECT_FLOAT_EQ(hack->m_flBurstDuration, Now() + 1.0f);
			// A second start within the charge is ignored.
			hack->StartBurst(Vector(0, 1, 0));
			// Had the sideways start been accepted, x would be near 0.
			EXPECT_GT(hack->m_vecBurstDirection.x, 0.9f);
		}
		// Removed so that it isn't in the way of the next case's manhack.
		UTIL_Remove(hack);
	}
}

// A throw opens a short window in which the thrower counts as the attacker and a higher speed
// limit holds.
TEST_F(ManhackTest, AThrownManhackFliesFastThenTheMotorTakesOver)
{
	CBasePlayer* player = ConnectPlayer(Vector(-500, 0, 0));
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
	// Reason 3 is a launch; reason 0, used further down, is a plain drop.
	hack->OnPhysGunDrop(player, 3);
	EXPECT_EQ(hack->HasPhysicsAttacker(0.35f), player);
	EXPECT_FLOAT_EQ(hack->m_flEngineStallTime, Now() + 2.0f);
	hack->m_vCurrentVelocity.Init(2000, 0, 0);
	// Inside the window the limit is 800, so 2000 is cut to 800 instead of 500.
	hack->LimitVelocity(200.0f, hack->HasPhysicsAttacker(0.35f) ? 800.0f : 500.0f);
	EXPECT_NEAR(hack->m_vCurrentVelocity.x, 800.0f, 0.01f);

	// Right after the throw the motor wants what the body does.
	const Vector thrown(700, 0, 0), none(0, 0, 0);
	hack->VPhysicsGetObject()->SetVelocity(&thrown, &none);
	// The wanted velocity starts at zero, so anything above 600 after the step must have come from
	// the body's 700.
	hack->m_vCurrentVelocity.Init(0, 0, 0);
	hack->SimulateFlight(0.1f);
	EXPECT_GT(hack->m_vCurrentVelocity.x, 600.0f);

	// Dropped plainly: no attacker at all.
	hack->OnPhysGunDrop(player, 0);
	// Even an unlimited window finds nobody, so a plain drop clears the attacker instead of
	// leaving an old one.
	EXPECT_EQ(hack->HasPhysicsAttacker(FLT_MAX), nullptr);
	hack->OnPhysGunPickup(player, 0);
	EXPECT_EQ(hack->GetOwnerEntity(), player) << "held, the holder owns it";
	hack->OnPhysGunDrop(player, 0);
	EXPECT_EQ(hack->GetOwnerEntity(), nullptr);
}

// A dead flight step in water must change neither velocity nor position.
TEST_F(ManhackTest, ADeadManhackInWaterStops)
{
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
	hack->m_vCurrentVelocity.Init(100, 0, 0);
	hack->SetWaterLevel(1);
	const Vector before = hack->GetAbsOrigin();
	hack->FlyDead(0.1f);
	EXPECT_EQ(hack->m_vCurrentVelocity, Vector(100, 0, 0));
	EXPECT_EQ(hack->GetAbsOrigin(), before);

	hack->SetWaterLevel(0);
	hack->FlyDead(0.1f);
	// The speed along x grows in a single step, so the same call does work once the water level is
	// 0.
	EXPECT_GT(hack->m_vCurrentVelocity.x, 100.0f) << "out of water it tumbles on";
}

// Cutting damage is a rate of 20 a second times the interval, with a floor of 1.
TEST_F(ManhackTest, BladeDamageByIntervalAndVictim)
{
	CBasePlayer* player = ConnectPlayer(Vector(500, 500, 0));
	CDamageTarget* npc = CreateDamageTarget("npc", Vector(300, 0, 0));
	npc->m_isNPC = true;
	// 20 × 0.1 = 2 and 20 × 0.2 = 4, while 20 × 0.015 = 0.3 is raised to 1.
	struct Case
	{
		const char* what;
		CBaseEntity* victim;
		float interval;
		float expected;
	} cases[] = {
		{"an NPC at 0.1 s", npc, 0.1f, 2.0f},
		{"an NPC at 0.015 s: at least 1", npc, 0.015f, 1.0f},
		{"an NPC at 0.2 s", npc, 0.2f, 4.0f},
	};
	for (const Case& c : cases)
	{
		CNPC_Manhack* hack = MakeManhack(Vector(300, -40, 36));
		// The trace is filled in by hand, so Slice is tested without depending on a real
		// collision.
		TraceResult trace{};
		trace.startpos = hack->GetAbsOrigin();
		trace.endpos = c.victim->GetAbsOrigin();
		trace.plane.normal.Init(0, -1, 0);
		// Emptied so that the size check counts this case's cut alone.
		npc->m_taken.clear();
		hack->Slice(c.victim, c.interval, trace);
		ASSERT_EQ(npc->m_taken.size(), 1u) << c.what;
		EXPECT_FLOAT_EQ(npc->m_taken[0].GetDamage(), c.expected) << c.what;
		EXPECT_EQ(npc->m_taken[0].GetDamageType(), 0x4);
		UTIL_Remove(hack);
	}

	// A player takes double: as much as a plain slash of 4 at 0.1 s.
	CNPC_Manhack* hack = MakeManhack(Vector(500, 460, 36));
	int before = player->GetHealth();
	// The player's loss is measured, not assumed, so whatever the player does to incoming damage
	// applies to both sides. 4 is twice the 2 an NPC takes at 0.1 s.
	player->TakeDamage(CTakeDamageInfo(hack, hack, 4.0f, 0x4));
	const int plain = before - player->GetHealth();
	TraceResult trace{};
	trace.startpos = hack->GetAbsOrigin();
	trace.endpos = player->GetAbsOrigin();
	// Read again, because the plain slash has already lowered it.
	before = player->GetHealth();
	hack->Slice(player, 0.1f, trace);
	EXPECT_EQ(before - player->GetHealth(), plain);
}

// A bleeding victim bleeds through the shared bleeding rules: a machine's "blood" (colour 20) is sparks, and with
// the violence settings off a person shows no blood at all.
TEST_F(ManhackTest, BladesBleedTheirVictimsByTheBleedingRules)
{
	// The effect lines sent to clients are counted, since blood and sparks leave no other trace to
	// check.
	CDamageTarget* victim = CreateDamageTarget("victim", Vector(300, 0, 0));
	victim->m_isNPC = true;
	struct Case
	{
		const char* what;
		int colour;
		const char* violence;
		int impacts, sparks;
	} cases[] = {
		{"a person", BLOOD_COLOR_RED, "1", 1, 0},
		{"a person, violence off", BLOOD_COLOR_RED, "0", 0, 0},
		{"a machine", BLOOD_COLOR_MECH, "1", 0, 1},
	};
	for (const Case& c : cases)
	{
		// Both settings get the case's value and hold until the end of the pass.
		ConVarValue human("violence_hblood", c.violence), alien("violence_ablood", c.violence);
		victim->m_bloodColor = c.colour;
		CNPC_Manhack* hack = MakeManhack(Vector(300, -40, 36));
		TraceResult trace{};
		trace.startpos = hack->GetAbsOrigin();
		trace.endpos = victim->GetAbsOrigin();
		// Cleared after the spawn, so that what the spawn itself sent isn't counted.
		ClearEffectLines();
		hack->Slice(victim, 0.1f, trace);
		EXPECT_EQ(TempEntLines("effect bloodimpact").size(), static_cast<size_t>(c.impacts)) << c.what;
		EXPECT_EQ(TempEntLines("te Sparks").size(), static_cast<size_t>(c.sparks)) << c.what;
		UTIL_Remove(hack);
		// A tick between cases lets the removal take effect before the next manhack appears in the
		// same place.
		RunTicks(1);
	}
}

// One manhack goes through all three states in turn, so each state is undone before the next
// begins.
TEST_F(ManhackTest, HeldWetAndThrownBladesCutByTheirOwnRules)
{
	CBasePlayer* player = ConnectPlayer(Vector(500, 500, 0));
	CDamageTarget* npc = CreateDamageTarget("npc", Vector(300, 0, 0));
	npc->m_isNPC = true;
	CNPC_Manhack* hack = MakeManhack(Vector(300, -40, 36));
	TraceResult trace{};
	trace.startpos = hack->GetAbsOrigin();
	trace.endpos = npc->GetAbsOrigin();

	// Under water it never cuts a player.
	hack->SetWaterLevel(1);
	const int playerHealth = player->GetHealth();
	hack->Slice(player, 0.1f, trace);
	EXPECT_EQ(player->GetHealth(), playerHealth);
	// Back out of the water, or the held check below could pass for the wrong reason.
	hack->SetWaterLevel(0);

	// Held: never its holder, anyone else at 100 a second.
	hack->OnPhysGunPickup(player, 0);
	// The held flag is put on the body directly, since no real gravity gun is holding it here.
	hack->VPhysicsGetObject()->SetGameFlags(PHYSF_PLAYER_HELD);
	hack->Slice(player, 0.1f, trace);
	EXPECT_EQ(player->GetHealth(), playerHealth);
	hack->Slice(npc, 0.1f, trace);
	ASSERT_EQ(npc->m_taken.size(), 1u);
	// 100 × 0.1 = 10, against 2 for an ordinary cut.
	EXPECT_FLOAT_EQ(npc->m_taken[0].GetDamage(), 10.0f);
	// The held flag must go before the throw, so that the cut below is judged as thrown.
	hack->VPhysicsGetObject()->SetGameFlags(0);

	// Thrown: an NPC dies at the first touch, and the thrower is the attacker.
	hack->OnPhysGunDrop(player, 3);
	npc->m_taken.clear();
	// Read after the held cut, so the expected damage is what health remains, not the starting
	// amount.
	const int npcHealth = npc->GetHealth();
	hack->Slice(npc, 0.1f, trace);
	ASSERT_EQ(npc->m_taken.size(), 1u);
	EXPECT_FLOAT_EQ(npc->m_taken[0].GetDamage(), static_cast<float>(npcHealth));
	EXPECT_EQ(npc->m_taken[0].GetAttacker(), player);
}

// First the push from a wall at three speeds, then a meeting of two manhacks.
TEST_F(ManhackTest, BouncesOffWallsAndBumpsOtherManhacks)
{
	// A wall across +x.
	TestHost().EngineTrace().AddWorldBox(Vector(64, -256, 0), Vector(96, 256, 256), 1);
	// The push back equals the speed into the wall, held between 100 and 400: 50 becomes 100, 250
	// stays and 900 becomes 400.
	struct Case
	{
		const char* what;
		Vector velocity;
		float minAdded, maxAdded;
	} cases[] = {
		{"slow, face-on: at least 100 back", {50, 0, 0}, 100.0f, 100.0f},
		{"fast, face-on: at most 400 back", {900, 0, 0}, 400.0f, 400.0f},
		{"in between", {250, 0, 0}, 250.0f, 250.0f},
	};
	for (const Case& c : cases)
	{
		CNPC_Manhack* hack = MakeManhack(Vector(40, 0, 100));
		hack->m_vCurrentVelocity = c.velocity;
		TraceResult trace{};
		// A real hull trace is used, so the normal passed to Bump is the wall's own.
		UTIL_TraceHull(hack->GetAbsOrigin(), hack->GetAbsOrigin() + Vector(100, 0, 0),
					   hack->CollisionProp()->OBBMins(), hack->CollisionProp()->OBBMaxs(), 0x202400B, hack, 0,
					   &trace);
		ASSERT_LT(trace.fraction, 1.0f);
		hack->Bump(UTIL_EntityFromHandle(trace.m_pEnt), 0.1f, trace);
		// The change in velocity away from the wall: 50 pushed back by 100 ends at -50, giving
		// 100.
		const float added = c.velocity.x - hack->m_vCurrentVelocity.x;
		EXPECT_GE(added, c.minAdded - 0.5f) << c.what;
		EXPECT_LE(added, c.maxAdded + 0.5f) << c.what;
		EXPECT_NEAR(hack->m_vCurrentVelocity.y, 0.0f, 0.01f) << c.what << ": straight back along the normal";
		UTIL_Remove(hack);
	}

	// Two manhacks meeting: the blades do not cut.
	CNPC_Manhack* first = MakeManhack(Vector(-200, 0, 100));
	CNPC_Manhack* second = MakeManhack(Vector(-180, 0, 100));
	const Vector speed(400, 0, 0), none(0, 0, 0);
	first->VPhysicsGetObject()->SetVelocity(&speed, &none);
	// At 400 units a second, 0.1 s covers 40 units, enough to reach the other manhack 20 units
	// away.
	first->CheckCollisions(0.1f);
	// Full health shows that the contact went through bumping and not through the blades.
	EXPECT_EQ(second->GetHealth(), 25);
	EXPECT_EQ(first->m_flBladeSpeed, 20.0f) << "the blades slow on any contact";
}

// The damage grows with the body's speed at the moment of impact.
TEST_F(ManhackTest, AThrownManhackSmashedIntoTheWorldTakesUpToTwiceItsHealth)
{
	CBasePlayer* player = ConnectPlayer(Vector(-500, 0, 0));
	// At 250 about half of the 25 health goes, leaving 13; at 500 all of it goes.
	struct Case
	{
		float speed;
		int healthLeft;
	} cases[] = {{250.0f, 13}, {500.0f, 0}, {2000.0f, 0}};
	for (const Case& c : cases)
	{
		CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
		const Vector velocity(c.speed, 0, 0), none(0, 0, 0);
		hack->VPhysicsGetObject()->SetVelocity(&velocity, &none);
		hack->TakeThrownImpactDamage(player);
		// Health may end below zero, so both fatal speeds are compared as 0.
		EXPECT_EQ(std::max(hack->GetHealth(), 0), c.healthLeft) << c.speed;
	}
}

// Asks for translations directly, without running any schedule, on a manhack that has no squad.
TEST_F(ManhackTest, SchedulesTranslateForPackingSwarmingAndAttacking)
{
	CNPC_Manhack* loner = MakeManhack(Vector(0, 0, 64));
	EXPECT_EQ(loner->TranslateSchedule(SCHED_MELEE_ATTACK1), CNPC_Manhack::SCHED_MANHACK_ATTACK_HOVER);
	EXPECT_EQ(loner->TranslateSchedule(SCHED_BACK_AWAY_FROM_ENEMY), CNPC_Manhack::SCHED_MANHACK_REGROUP);
	EXPECT_NE(loner->TranslateSchedule(SCHED_IDLE_STAND), CNPC_Manhack::SCHED_MANHACK_SWARM_IDLE)
		<< "no squad, no swarm";
	// A burst time in the future forces swarming, even for one without a squad.
	loner->m_flNextBurstTime = Now() + 1.0f;
	EXPECT_EQ(loner->TranslateSchedule(SCHED_CHASE_ENEMY), CNPC_Manhack::SCHED_MANHACK_SWARM);
	// Combat facing is passed on as a chase, so it ends in the same swarm schedule.
	EXPECT_EQ(loner->TranslateSchedule(SCHED_COMBAT_FACE), CNPC_Manhack::SCHED_MANHACK_SWARM);
	loner->m_flNextBurstTime = Now() - 1.0f;
	// With the burst time past, a loner isn't held back by the slot test.
	EXPECT_EQ(loner->TranslateSchedule(SCHED_CHASE_ENEMY), SCHED_CHASE_ENEMY);

	// Squad-centre and squad-member tasks fall back to its own position.
	ScheduleTask task;
	task.iTask = CNPC_Manhack::TASK_MANHACK_FIND_SQUAD_CENTER;
	task.flTaskData = 0;
	// The task is started by hand; it stores its point and completes within the call.
	loner->StartTask(&task);
	EXPECT_EQ(loner->GetSavePosition(), loner->GetAbsOrigin());
	task.iTask = CNPC_Manhack::TASK_MANHACK_FIND_SQUAD_MEMBER;
	loner->StartTask(&task);
	EXPECT_EQ(loner->GetSavePosition(), loner->GetAbsOrigin());
}

// The limit comes from the two attack slots: whoever asks while both are taken gets the swarm
// schedule instead.
TEST_F(ManhackTest, AtMostTwoOfASquadOfFourAttackTheOthersSwarm)
{
	CDamageTarget* target = CreateDamageTarget("target", Vector(0, 0, 0));
	target->SetMoveType(MOVETYPE_NONE);
	CNPC_Manhack* hacks[4];
	for (int i = 0; i < 4; ++i)
	{
		// 1.57 is about a quarter turn in radians, so the four stand on a circle of radius 100
		// around the target.
		hacks[i] = MakeManhack(Vector(100.0f * std::cos(i * 1.57f), 100.0f * std::sin(i * 1.57f), 48));
		hacks[i]->AddToSquad("hacks");
		hacks[i]->SetEnemy(target);
		// Gives each one a last known position for the enemy, which the squad centre task uses.
		hacks[i]->UpdateEnemyMemory(target, target->GetAbsOrigin());
		// Past for all four, so only the slots can tell attackers from swarmers.
		hacks[i]->m_flNextBurstTime = Now() - 1.0f;
	}
	int attackers = 0, swarmers = 0;
	for (CNPC_Manhack* hack : hacks)
	{
		// The call claims a slot as it translates, so asking each manhack once also hands the
		// slots out.
		const int schedule = hack->TranslateSchedule(SCHED_CHASE_ENEMY);
		attackers += schedule == SCHED_CHASE_ENEMY ? 1 : 0;
		swarmers += schedule == CNPC_Manhack::SCHED_MANHACK_SWARM ? 1 : 0;
	}
	EXPECT_EQ(attackers, 2);
	EXPECT_EQ(swarmers, 2);
	EXPECT_EQ(hacks[1]->TranslateSchedule(SCHED_IDLE_STAND), CNPC_Manhack::SCHED_MANHACK_SWARM_IDLE);

	// The centre weighs attackers 10, others 1 and the enemy 4.
	ScheduleTask task;
	task.iTask = CNPC_Manhack::TASK_MANHACK_FIND_SQUAD_CENTER;
	task.flTaskData = 0;
	hacks[3]->StartTask(&task);
	Vector expected(0, 0, 0);
	float weight = 0.0f;
	for (CNPC_Manhack* hack : hacks)
	{
		// With two attackers, two others and the enemy, the weights add up to 10 + 10 + 1 + 1 + 4
		// = 26.
		const float w = hack->HasStrategySlotRange(0, 1) ? 10.0f : 1.0f;
		expected += hack->GetAbsOrigin() * w;
		weight += w;
	}
	expected += hacks[3]->GetEnemyLKP() * 4.0f;
	weight += 4.0f;
	expected *= 1.0f / weight;
	EXPECT_LT((hacks[3]->GetSavePosition() - expected).Length(), 0.01f);

	// Run the squad a while: they stay around the target, never more than two in the slots.
	RunTicks(200);
	int slots = 0;
	for (CNPC_Manhack* hack : hacks)
		slots += hack->HasStrategySlotRange(0, 1) ? 1 : 0;
	// At most two, not exactly two, since slots may have been given up during the run.
	EXPECT_LE(slots, 2);
}

// The starting trace settles whether the move may begin, before any flying is done.
TEST_F(ManhackTest, ASwarmMoveBehindAWallFailsAtTheStart)
{
	TestHost().EngineTrace().AddWorldBox(Vector(64, -256, 0), Vector(96, 256, 256), 1);
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 100));
	// The point is beyond the wall, which fills x 64 to 96 on the straight line there.
	hack->SetSavePosition(Vector(200, 0, 100));
	ScheduleTask task;
	task.iTask = CNPC_Manhack::TASK_MANHACK_MOVEAT_SAVEPOSITION;
	task.flTaskData = 1;
	hack->StartTask(&task);
	EXPECT_EQ(hack->ScheduleState().taskFailureCode, FAIL_NO_ROUTE);

	// At y 300 it is past the wall's end at 256, and its point lies the other way.
	CNPC_Manhack* clear = MakeManhack(Vector(0, 300, 100));
	clear->SetSavePosition(Vector(-200, 300, 100));
	clear->StartTask(&task);
	// Task data 1 is multiplied by a random 0.8 to 1.2, so the deadline falls within these bounds.
	EXPECT_GE(clear->m_fSwarmMoveTime, Now() + 0.8f);
	EXPECT_LE(clear->m_fSwarmMoveTime, Now() + 1.2f);
	// Far from the point: ten units along; near: sideways around it.
	clear->RunTask(&task);
	// The point is 200 units away along -x, so the target is 0 - 10 = -10.
	EXPECT_NEAR(clear->m_vSwarmMoveTarget.x, -10.0f, 0.01f);
	clear->SetSavePosition(Vector(-30, 300, 100));
	clear->RunTask(&task);
	// At 30 units, under the 64 limit, the direction (-1, 0) turns into (0, 1), and four units of
	// it give 300 + 4.
	EXPECT_NEAR(clear->m_vSwarmMoveTarget.y, 304.0f, 0.01f);
}

// Ten runs must leave the task open, because its schedule relies on interrupts to end it.
TEST_F(ManhackTest, TheHoverNeverEndsByItsTask)
{
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
	// Whatever its first thinks left finished, the hover starts from a clean slate.
	hack->ClearSchedule();
	ScheduleTask task;
	task.iTask = CNPC_Manhack::TASK_MANHACK_HOVER;
	task.flTaskData = 0;
	hack->StartTask(&task);
	for (int i = 0; i < 10; ++i)
		hack->RunTask(&task);
	EXPECT_FALSE(hack->TaskIsComplete());
}

// Pins the limits of the melee window by values on and just past them.
TEST_F(ManhackTest, MeleeConditionsByRangeAndHeight)
{
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(0, 0, 0));
	CNPC_Manhack* hack = MakeManhack(Vector(-40, 0, 64));
	hack->SetEnemy(enemy);
	hack->m_flNextBurstTime = Now() - 1.0f;
	// Heights in the table are offsets from this eye level, as that is what the condition
	// measures.
	const float eye = enemy->EyePosition().z;
	// At distance 30, -24 is still accepted and -25 isn't; 13 is over the upper limit of 12.
	// Distances 46 and 20 fall outside 24 to 45.
	struct Case
	{
		float distance, height;
		int condition;
	} cases[] = {
		{30, 0, COND_CAN_MELEE_ATTACK1},	 {46, 0, COND_TOO_FAR_TO_ATTACK},		{20, 0, COND_TOO_CLOSE_TO_ATTACK},
		{30, 13, COND_TOO_CLOSE_TO_ATTACK}, {30, -25, COND_TOO_CLOSE_TO_ATTACK}, {30, -24, COND_CAN_MELEE_ATTACK1},
	};
	for (const Case& c : cases)
	{
		// Distance is read from the argument, so the position serves to set the height.
		hack->SetAbsOrigin(Vector(-c.distance, 0, eye + c.height));
		EXPECT_EQ(hack->MeleeAttack1Conditions(1.0f, c.distance), c.condition) << c.distance << " " << c.height;
	}
	hack->m_flNextBurstTime = Now() + 1.0f;
	EXPECT_EQ(hack->MeleeAttack1Conditions(1.0f, 30.0f), COND_NONE) << "between charges";
}

// Checks the pitch formulas at three distances, then the single return to rest.
TEST_F(ManhackTest, EnginePitchesFollowTheEnemysDistanceAndIdleOnce)
{
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(0, 0, 0));
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 0));
	hack->SetEnemy(enemy);
	// At 500 the first pitch is 100 + 60 × 0.023, cut to 101, and the second 85 - 26.25, cut to
	// 58. At 400 the second is exactly 85.
	struct Case
	{
		float distance;
		int pitch1, pitch2;
	} cases[] = {{0, 160, 190}, {400, 113, 85}, {500, 101, 58}};
	for (const Case& c : cases)
	{
		hack->SetAbsOrigin(Vector(c.distance, 0, 0));
		hack->UpdateEnginePitch();
		EXPECT_EQ(hack->m_nEnginePitch1, c.pitch1) << c.distance;
		EXPECT_EQ(hack->m_nEnginePitch2, c.pitch2) << c.distance;
	}
	// Beyond 512, so the resting pair replaces the pitches that followed the enemy.
	hack->SetAbsOrigin(Vector(600, 0, 0));
	hack->UpdateEnginePitch();
	EXPECT_EQ(hack->m_nEnginePitch1, 100);
	EXPECT_EQ(hack->m_nEnginePitch2, 85);
	EXPECT_FLOAT_EQ(hack->m_flEnginePitch1Time, Now() + 0.1f);
	EXPECT_FLOAT_EQ(hack->m_flEnginePitch2Time, Now() + 0.2f);
	// An impossible time serves as a marker: a second send would overwrite it.
	hack->m_flEnginePitch1Time = -5.0f;
	hack->UpdateEnginePitch();
	EXPECT_EQ(hack->m_flEnginePitch1Time, -5.0f) << "the idle pair is sent once";
}

// The blades and panels are driven by direct calls, so each step counts exactly once.
TEST_F(ManhackTest, BladesSpinUpInFlightStopOutsideItAndPanelsCloseByDegrees)
{
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
	hack->m_flEngineStallTime = Now() - 1.0f;
	hack->SetActivity(ACT_FLY);
	hack->m_flBladeSpeed = 0.0f;
	// Under 10 each call doubles the speed and adds 1; from 15 on, 80 × 0.1 adds 8.
	const float expected[] = {1, 3, 7, 15, 23, 31};
	for (float speed : expected)
	{
		hack->SpinBlades(0.1f);
		EXPECT_NEAR(hack->m_flBladeSpeed, speed, 0.01f);
	}
	EXPECT_NEAR(hack->GetPlaybackRate(), 0.31f, 0.001f);
	// Twenty more steps of 8 would pass 160, so the value shows the limit of 100.
	for (int i = 0; i < 20; ++i)
		hack->SpinBlades(0.1f);
	EXPECT_EQ(hack->m_flBladeSpeed, 100.0f);

	hack->m_bBladesActive = false;
	hack->SpinBlades(0.1f);
	EXPECT_EQ(hack->m_flBladeSpeed, 0.0f);
	// Inactive blades set the rate back to 1, as the rate otherwise follows their speed.
	EXPECT_EQ(hack->GetPlaybackRate(), 1.0f);

	hack->m_bShowingHostile = true;
	hack->UpdatePanels();
	EXPECT_NEAR(hack->GetPoseParameter(hack->m_iPanel3), 90.0f, 0.01f) << "open in one think";
	hack->m_bShowingHostile = false;
	hack->UpdatePanels();
	// One closing step: 90 - 25 = 65, and panel 4 must follow panel 1.
	EXPECT_NEAR(hack->GetPoseParameter(hack->m_iPanel1), 65.0f, 0.01f);
	EXPECT_NEAR(hack->GetPoseParameter(hack->m_iPanel4), 65.0f, 0.01f);
}

// Saves a held manhack, loads the save and checks that its fields, handle and physics came back.
TEST_F(ManhackTest, AHeldManhackComesBackFromASavedGame)
{
	CBasePlayer* player = ConnectPlayer(Vector(-100, 0, 0));
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64), 0, "held");
	hack->OnPhysGunPickup(player, 0);
	// Recognisable values are set, so that a restored field can be told from one the spawn filled
	// in.
	hack->m_flBladeSpeed = 42.0f;
	hack->m_bDoSwarmBehavior = false;
	hack->m_nEnginePitch1 = 120;
	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Found again by name, since after the load the test must look at the restored entity and not
	// at the old pointer.
	auto* restored = dynamic_cast<CNPC_Manhack*>(gEntList.FindEntityByName(nullptr, "held"));
	ASSERT_NE(restored, nullptr);
	// No tick has run since the load, so the saved speed must match exactly.
	EXPECT_EQ(restored->m_flBladeSpeed, 42.0f);
	EXPECT_FALSE(restored->m_bDoSwarmBehavior);
	EXPECT_EQ(restored->m_nEnginePitch1, 120);
	// Picking it up recorded the player as physics attacker; the handle must lead to an entity
	// again after the load.
	EXPECT_NE(restored->m_hPhysicsAttacker.Get(), nullptr);
	ASSERT_NE(restored->VPhysicsGetObject(), nullptr);
	ASSERT_NE(restored->GetMotionController(), nullptr);
}

// The motor's steering toward the wanted velocity is enough to hold a hovering manhack up: it neither
// sinks nor, as an extra lift against gravity would make it, climbs away (that would keep it rising at speed; the
// hover's own wobble, which follows the clock, moves it by up to about a hundred units).
TEST_F(ManhackTest, AHoveringManhackHoldsItsHeight)
{
	ConnectPlayer(Vector(-300, 0, 0));
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 200));
	// The height is taken as reference only after the spin-up, because slow blades give less
	// force.
	RunTicks(66); // blades up to speed
	const float start = hack->GetAbsOrigin().z;
	RunTicks(200);
	// The band is uneven: 24 below but 128 above.
	EXPECT_GT(hack->GetAbsOrigin().z, start - 24.0f) << "three seconds of hovering";
	EXPECT_LT(hack->GetAbsOrigin().z, start + 128.0f) << "three seconds of hovering";
}

// Hovering is checked first, then flight toward a point, with the same manhack.
TEST_F(ManhackTest, ItHoversOnItsMotorAndFliesAtItsEnemy)
{
	// The player looks on: the enemy it flies at is the one it is given, whenever its senses run.
	ConnectPlayer(Vector(-300, 0, 0))->AddFlag(FL_NOTARGET);
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
	RunTicks(66);
	EXPECT_GT(hack->GetAbsOrigin().z, 32.0f) << "a second later it still hovers";
	EXPECT_LT(hack->GetAbsOrigin().z, 160.0f) << "near where it was";
	EXPECT_GT(hack->m_flBladeSpeed, 50.0f) << "the blades spun up";

	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(400, 0, 0));
	enemy->SetMoveType(MOVETYPE_NONE);
	hack->SetEnemy(enemy);
	hack->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	// The swarm target and its deadline are set by hand, to give the motor a point to fly at for
	// longer than the 100 ticks need.
	hack->m_fSwarmMoveTime = Now() + 10.0f;
	hack->m_vSwarmMoveTarget = Vector(400, 0, 64);
	RunTicks(100);
	EXPECT_GT(hack->GetAbsOrigin().x, 100.0f) << "it flew toward the point";
	EXPECT_GE(hack->m_nEnginePitch1, 100) << "the engine runs, higher near the enemy";
}

// The same contact is tried twice, inside and after the throw's window, and must give different
// damage and a different attacker.
TEST_F(ManhackTest, AThrownManhackKillsTheNPCItHits)
{
	CBasePlayer* player = ConnectPlayer(Vector(-500, 0, 0));
	CDamageTarget* npc = CreateDamageTarget("npc", Vector(40, 0, 0));
	npc->m_isNPC = true;
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 36));
	hack->OnPhysGunDrop(player, 3);
	const Vector thrown(600, 0, 0), none(0, 0, 0);
	hack->VPhysicsGetObject()->SetVelocity(&thrown, &none);
	// 600 × 0.1 = 60 units of travel, enough to reach the NPC 40 units ahead.
	hack->CheckCollisions(0.1f);
	ASSERT_FALSE(npc->m_taken.empty());
	EXPECT_FLOAT_EQ(npc->m_taken[0].GetDamage(), 100.0f) << "its whole health at once";
	EXPECT_EQ(npc->m_taken[0].GetAttacker(), player);
	EXPECT_EQ(hack->m_flBladeSpeed, 20.0f);

	// Once the throw is over the same touch is an ordinary cut.
	npc->m_taken.clear();
	// The thrown hit took all its health, so health and the ability to take damage are put back
	// before the second touch.
	npc->SetHealth(100);
	npc->SetTakeDamage(DAMAGEABLE_YES);
	// One second ago is outside the throw's window, so the manhack itself becomes the attacker and
	// the damage is 20 × 0.1 = 2.
	hack->m_flLastPhysicsInfluenceTime = Now() - 1.0f;
	hack->CheckCollisions(0.1f);
	ASSERT_FALSE(npc->m_taken.empty());
	EXPECT_FLOAT_EQ(npc->m_taken[0].GetDamage(), 2.0f);
	EXPECT_EQ(npc->m_taken[0].GetAttacker(), hack);
}

TEST_F(ManhackTest, AVehicleHurtsByItsSpeedAndAnyPhysicsHitUnpacks)
{
	// Another manhack plays the vehicle; the damage call needs just an entity and a body with a
	// speed.
	CNPC_Manhack* car = MakeManhack(Vector(-100, 0, 64));
	// Nothing is lost up to 300. In these rows the loss then fits 20 × (speed - 300) / 300: 10 at
	// 450 and 20 at 600, where it stops growing.
	struct Case
	{
		float speed;
		int healthLeft;
	} cases[] = {{200.0f, 25}, {300.0f, 25}, {450.0f, 15}, {600.0f, 5}, {2000.0f, 5}};
	for (const Case& c : cases)
	{
		CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
		gamevcollisionevent_t event;
		// Index 0 is the struck manhack throughout, matching the 0 passed to the damage call.
		event.pObjects[0] = hack->VPhysicsGetObject();
		event.pObjects[1] = car->VPhysicsGetObject();
		event.pEntities[0] = hack;
		event.pEntities[1] = car;
		event.preVelocity[1] = Vector(c.speed, 0, 0);
		event.postVelocity[0] = Vector(c.speed, 0, 0);
		hack->TakeVehicleImpactDamage(0, &event);
		EXPECT_EQ(hack->GetHealth(), c.healthLeft) << c.speed;
		UTIL_Remove(hack);
	}

	CNPC_Manhack* packed = MakeManhack(Vector(0, 200, 64), SF_MANHACK_PACKED_UP);
	// Cleared first, so that the condition seen below can come only from the collision.
	packed->ClearCondition(COND_LIGHT_DAMAGE);
	gamevcollisionevent_t bump;
	bump.pObjects[0] = packed->VPhysicsGetObject();
	bump.pObjects[1] = car->VPhysicsGetObject();
	bump.pEntities[0] = packed;
	bump.pEntities[1] = car;
	// The event carries no velocities of its own here; the contact is enough to unpack.
	packed->VPhysicsCollision(0, &bump);
	EXPECT_TRUE(packed->HasCondition(COND_LIGHT_DAMAGE)) << "it unpacks";
}

namespace
{
using CImpactRecordingManhack = CDamageRecording<CNPC_Manhack>;
// Registers the recording variant under its own class name, so it can be spawned by name like any
// other entity.
QV_ENTITY_FACTORY(test_recording_manhack, CImpactRecordingManhack);

// Struck by a thrown object, a manhack takes the physics' impact damage, ten times the energy while the charged
// gravity weapon is in play, pushed the way it was knocked.
TEST_F(ManhackTest, AThrownObjectHurtsTenfoldUnderTheChargedGravityWeaponAndKnocksItAlong)
{
	// Enough health to survive the strongest blow, so that all three cases finish.
	ConVarValue sturdy("sk_manhack_health", "100000");
	CNPC_Manhack* rock = MakeManhack(Vector(0, 300, 64));
	const struct
	{
		bool charged;
		Vector after; // the struck manhack's velocity after the blow
	} cases[] = {{false, Vector(200, 0, 0)}, {true, Vector(200, 0, 0)}, {false, Vector(0, 0, 0)}};
	float damage[3] = {};
	int n = 0;
	for (const auto& c : cases)
	{
		// Set on every pass, off as well as on, so that the charged case doesn't carry over into
		// the third.
		GlobalEntity_SetState(GlobalEntity_Add("super_phys_gun", "", GLOBAL_OFF), c.charged ? GLOBAL_ON : GLOBAL_OFF);
		auto* hack =
			static_cast<CImpactRecordingManhack*>(SpawnSettled("test_recording_manhack", Vector(100.0f * n, 0, 64)));
		gamevcollisionevent_t event;
		CollideForTest(event, hack, rock);
		event.preVelocity[1] = Vector(600, 0, 0);
		// The struck manhack's velocity after the blow; the third case leaves it at zero to reach
		// the other way of finding the force.
		event.postVelocity[0] = c.after;
		event.postVelocity[1] = Vector(150, 0, 0);
		hack->TakePhysicsImpactDamage(0, &event);
		// The collision system runs its frame before the record is read.
		g_Collisions.FrameUpdate();
		ASSERT_EQ(hack->taken.size(), 1u) << n;
		damage[n] = hack->taken[0].GetDamage();
		// The force is the struck body's new velocity times its mass. When that velocity is zero,
		// the rock's velocity after the blow times the rock's mass is used.
		const Vector expected = c.after.IsZero() ? Vector(150, 0, 0) * rock->VPhysicsGetObject()->GetMass()
												 : c.after * hack->VPhysicsGetObject()->GetMass();
		EXPECT_NEAR((hack->taken[0].GetDamageForce() - expected).Length(), 0.0f, 0.01f) << n;
		EXPECT_EQ(hack->taken[0].GetAttacker(), rock);
		UTIL_Remove(hack);
		RunTicks(1);
		++n;
	}
	// The global state would otherwise last beyond this test.
	ResetGlobalState();
	EXPECT_GT(damage[0], 0.0f);
	EXPECT_GT(damage[1], damage[0] * 5.0f) << "ten times the energy";
}
} // namespace

TEST_F(ManhackTest, ItsFlyingFamilyTurnRateLimitIsFortyFive)
{
	// Called through the base class pointer, as code that knows only the flying family would do.
	CAI_BasePhysicsFlyingBot* bot = MakeManhack(Vector(0, 0, 64));
	EXPECT_EQ(bot->GetHeadTurnRate(), 45.0f);
}

// The splash depends on two things: having been in water at the last think, and finding water
// below.
TEST_F(ManhackTest, LeavingWaterSplashesAtItsCentreAndOnlyWithWaterBelowIt)
{
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 200));
	ClearEffectLines();
	// Pretends it was in water a moment ago, while it actually hangs in the air at z 200.
	hack->m_nLastWaterLevel = 1;
	hack->PrescheduleThink();
	EXPECT_TRUE(TempEntLines("effect watersplash").empty()) << "no water within 256 units below";

	TestHost().EngineTrace().AddWorldBox(Vector(-64, -64, 0), Vector(64, 64, 100), 0x20);
	// Set again, so that the second think starts from the same change as the first.
	hack->m_nLastWaterLevel = 1;
	hack->PrescheduleThink();
	const std::vector<std::string> splashes = TempEntLines("effect watersplash");
	ASSERT_EQ(splashes.size(), 1u);
	const size_t z = splashes[0].find("m_vOrigin[2]=");
	ASSERT_NE(z, std::string::npos);
	// The 13 skips the length of the searched label, leaving the number for atof.
	EXPECT_NEAR(std::atof(splashes[0].c_str() + z + 13), hack->WorldSpaceCenter().z, 0.5f)
		<< "at its centre, not at the water's surface 100 units below";
}

// Bump must judge the way to the waypoint, not the contact itself, which is the same in all three
// cases.
TEST_F(ManhackTest, ABumpOnABlockedWayToItsWaypointGivesTheRouteUp)
{
	// A wall between the manhack and the waypoint it flies at.
	TestHost().EngineTrace().AddWorldBox(Vector(100, -200, 0), Vector(110, 200, 300), 1);
	CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
	// A made-up contact facing -x; the wall that matters is the real box between the manhack and
	// the waypoint.
	TraceResult trace{};
	trace.fraction = 0.5f;
	trace.plane.normal = Vector(-1, 0, 0);
	struct Case
	{
		Vector waypoint;
		int flags;
		bool givenUp;
	} cases[] = {
		{Vector(300, 0, 64), 0, true},						  // behind the wall
		{Vector(-300, 0, 64), 0, false},					  // the way is open
		{Vector(300, 0, 64), bits_WP_TO_PATHCORNER, false}, // a path corner's waypoint is kept
	};
	for (const Case& c : cases)
	{
		CAI_Navigator* navigator = hack->GetNavigator();
		navigator->GetPath()->SetWaypoints(AI_Waypoint_t::New(c.waypoint, 0.0f, navigator->GetNavType(), c.flags), true);
		// Without an active goal before the bump, a route given up could not be told from one that
		// never existed.
		ASSERT_TRUE(navigator->IsGoalActive());
		hack->Bump(GetWorldEntity(), 0.1f, trace);
		EXPECT_EQ(!navigator->IsGoalActive(), c.givenUp) << c.waypoint.x << " flags " << c.flags;
		// A kept route is dropped here, so that the next case starts clean.
		navigator->ClearGoal();
	}
}

// The two passes differ only in the ragdoll's recorded killer, so any difference in damage comes
// from that.
TEST_F(ManhackTest, AThrownManhackIsNotHurtByTheBodyOfWhatItKilled)
{
	CBasePlayer* player = ConnectPlayer(Vector(-300, 0, 0));
	ASSERT_NE(player, nullptr);
	struct Case
	{
		bool itsOwnKill;
		bool hurt;
	} cases[] = {{true, false}, {false, true}};
	for (const Case& c : cases)
	{
		CNPC_Manhack* hack = MakeManhack(Vector(0, 0, 64));
		auto* body = dynamic_cast<CRagdollProp*>(CreateEntityByName("prop_ragdoll"));
		ASSERT_NE(body, nullptr);
		if (c.itsOwnKill)
			body->m_hKiller = hack;
		hack->OnPhysGunDrop(player, 3); // launched: thrown just now
		const Vector fast(600, 0, 0);
		// At this speed a thrown manhack takes impact damage, as the second case confirms.
		hack->VPhysicsGetObject()->SetVelocity(&fast, nullptr);
		gamevcollisionevent_t event;
		event.pObjects[0] = hack->VPhysicsGetObject();
		event.pEntities[0] = hack;
		// The event names the ragdoll as the other entity, so no real contact with it is needed.
		event.pEntities[1] = body;
		const int health = hack->GetHealth();
		hack->VPhysicsCollision(0, &event);
		EXPECT_EQ(hack->GetHealth() < health, c.hurt) << (c.itsOwnKill ? "its own kill" : "another body");
		UTIL_Remove(body);
		UTIL_Remove(hack);
		RunTicks(1);
	}
}
