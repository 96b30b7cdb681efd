// Flares and the concussive blast under the host with clients watching: the
// flare's burn times and touches, the blast's numbers and its burst's bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/engine/convar_registry.h"
#include "brodel1/bitbuf/bitbuf.h"
#include "platform/host/host_entityupdates.h"
#include "server/animation/combat_test_util.h"
#include "server/effects/basetempentity.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/te_particles.h"
#include "server/energy/concussive_blast.h"
#include "server/energy/flare.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entry/createentity.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "shared/entity/entity_consts.h"
#include "shared/sound/soundenvelope.h"

namespace
{
// The fixture makes flares in two ways. MapFlare goes through the spawn keyvalues as a map would,
// and the thrown-flare tests call CreateBurningFlare with m_probe as the thrower. TouchAlong then
// supplies the trace that a flare's touch reads, so no real flight is needed.
class FlareTest : public EffectEntityTest
{
protected:
	CFlare* MapFlare(const char* flags = "0")
	{
		return static_cast<CFlare*>(Make("env_flare", "flare", {{"spawnflags", flags}, {"origin", "0 0 64"}}));
	}
	// Something solid that takes no damage.
	CBaseEntity* Wall()
	{
		// No call here turns damage on, so a flare meeting this box has something solid to stick
		// to or bounce off and nothing to ignite.
		CBaseEntity* wall = CreateTestEntity("wall");
		wall->SetSolid(SHAPE_BBOX);
		wall->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
		return wall;
	}
	// A handle resolves to null once its entity is deleted, so a test asks this before it reads
	// through a flare pointer it kept.
	static bool Gone(const EHANDLE& handle) { return handle.Get() == nullptr; }
	// A thrown flare touching other along a trace from start to the hit point with that normal.
	static void TouchAlong(CFlare* flare, CBaseEntity* other, const Vector& start, const Vector& hit,
						   const Vector& normal)
	{
		TraceResult trace;
		trace.startpos = start;
		trace.endpos = hit;
		// A fraction below 1 marks the trace as having hit something. The exact 0.5 is arbitrary
		// here, since endpos already gives the hit point.
		trace.fraction = 0.5f;
		trace.plane.normal = normal;
		trace.surface.surfaceProps = 0;
		// Reporting the impact runs the flare's touch with this trace.
		flare->PhysicsReportImpact(other, trace);
	}
};
} // namespace

// The rows fit a hiss that starts fading ten seconds before the end, or at once when less time is
// left: Start 20 fades at 10 and ends at 20, while Start 5 fades at 0 and ends at 5. Zero and
// negative times burn without end.
TEST_F(FlareTest, StartAndDieSetHowLongItBurnsAndWhenTheHissFades)
{
	struct Row
	{
		const char* input;
		const char* value;
		float fadeFrom; // -1: never
		float goneAt;   // -1: never
	} rows[] = {
		{"Start", "0", -1.0f, -1.0f},
		{"Start", "-5", -1.0f, -1.0f},
		{"Start", "20", 10.0f, 20.0f},
		{"Start", "5", 0.0f, 5.0f},
		{"Die", "3", 0.0f, 3.0f},
	};
	for (const Row& row : rows)
	{
		CFlare* flare = MapFlare();
		EHANDLE handle = flare;
		// Die needs a flare that is already burning. Start 0 burns without end, so the ending
		// measured below can come only from Die.
		if (strcmp(row.input, "Die") == 0)
			Fire(flare, "Start", "0");
		// The clock is read after that first Start, so both measured times count from the input
		// under test.
		const float start = Now();
		Fire(flare, row.input, row.value);
		// Endless rows have no end to wait for, so they are watched for 25 seconds, past the
		// longest finite row of 20.
		const float horizon = row.goneAt > 0.0f ? row.goneAt : 25.0f;
		float sawFade = -1.0f, sawGone = -1.0f;
		while (Now() - start < horizon + 0.5f && !Gone(handle))
		{
			RunFor(0.1f);
			// Gone is tested first because the flare pointer dangles once the entity is deleted.
			// Only the first sighting of the fade is kept.
			if (!Gone(handle) && flare->m_bFading && sawFade < 0.0f)
				sawFade = Now() - start;
		}
		if (Gone(handle))
			sawGone = Now() - start;
		const std::string what = std::string(row.input) + " " + row.value;
		// sawFade keeps its starting -1 when no fade was seen. Otherwise the 0.25 tolerance covers
		// the 0.1 second sampling step.
		if (row.fadeFrom < 0.0f)
			EXPECT_LT(sawFade, 0.0f) << what;
		else
			EXPECT_NEAR(sawFade, row.fadeFrom, 0.25f) << what;
		if (row.goneAt < 0.0f)
		{
			// An endless flare must still exist at the horizon, with -1 as its burn-out time, so
			// it is removed by hand before the next row.
			EXPECT_FALSE(Gone(handle)) << what;
			EXPECT_EQ(flare->m_flTimeBurnOut, -1.0f) << what;
			UTIL_Remove(flare);
		}
		else
			EXPECT_NEAR(sawGone, row.goneAt, 0.25f) << what;
		RunTicks(1);
	}
}

// Flag 4 is SF_FLARE_INFINITE, so the same launch runs once with the eight-second burn and once
// with no end.
TEST_F(FlareTest, LaunchFliesAlongItsFacingAndBurnsEightSecondsUnlessEndless)
{
	for (const char* flags : {"0", "4"})
	{
		// A yaw of 90 faces along positive y, so the default launch speed of 1500 must show up in
		// y and leave x at zero.
		auto* flare = static_cast<CFlare*>(
			Make("env_flare", "flare", {{"spawnflags", flags}, {"origin", "0 0 64"}, {"angles", "0 90 0"}}));
		const float start = Now();
		Fire(flare, "Launch");
		EXPECT_NEAR(flare->GetAbsVelocity().y, 1500.0f, 1.0f) << flags;
		EXPECT_NEAR(flare->GetAbsVelocity().x, 0.0f, 1.0f) << flags;
		EXPECT_EQ(flare->GetMoveType(), MOVETYPE_FLYGRAVITY);
		if (strcmp(flags, "4") == 0)
			EXPECT_EQ(flare->m_flTimeBurnOut, -1.0f);
		else
			EXPECT_NEAR(flare->m_flTimeBurnOut, start + 8.0f, 0.02f);
		UTIL_Remove(flare);
		RunTicks(1);
	}
	// A value given to Launch replaces the default speed: 300 instead of 1500.
	CFlare* slow = MapFlare();
	Fire(slow, "Launch", "300");
	EXPECT_NEAR(slow->GetAbsVelocity().Length(), 300.0f, 1.0f);
}

TEST_F(FlareTest, DeepWaterEndsTheSmokeForGood)
{
	CFlare* flare = MapFlare();
	Fire(flare, "Start", "0");
	RunFor(0.3f);
	EXPECT_TRUE(flare->m_bSmoke);
	// The level is set by hand, without any real water. Level 2 turns the smoke off, and going
	// back to 0 must not bring it back.
	flare->SetWaterLevel(2);
	RunFor(0.2f);
	EXPECT_FALSE(flare->m_bSmoke);
	flare->SetWaterLevel(0);
	RunFor(0.5f);
	EXPECT_FALSE(flare->m_bSmoke);
}

// Direction against surface normal decides the outcome. Straight at the wall their dot product is
// -1 and the flare sticks; at the slant it is about -0.71 and it bounces. A ceiling, whose normal
// points down, is bounced off even head-on.
TEST_F(FlareTest, AThrownFlareSticksHeadOnBouncesOffCeilingsAndIgnitesNpcs)
{
	CBaseEntity* world = Wall();
	struct Row
	{
		const char* what;
		Vector normal;
		Vector flight;
		bool sticks;
	} rows[] = {
		{"a wall head-on", Vector(-1, 0, 0), Vector(1000, 0, 0), true},
		{"a wall at a slant", Vector(-1, 0, 0), Vector(1000, 1000, 0), false},
		{"a ceiling head-on", Vector(0, 0, -1), Vector(0, 0, 1000), false},
	};
	for (const Row& row : rows)
	{
		CFlare* flare = CreateBurningFlare(Vector(0, 0, 64), QAngle(0, 0, 0), m_probe, 30.0f);
		ASSERT_NE(flare, nullptr);
		flare->SetAbsVelocity(row.flight);
		Vector direction = row.flight;
		NormalizeVector(direction);
		const Vector hit(100, 0, 64);
		// The trace starts 50 units back along the flight, so its direction agrees with the
		// velocity set above.
		TouchAlong(flare, world, hit - direction * 50.0f, hit, row.normal);
		if (row.sticks)
		{
			EXPECT_EQ(flare->GetMoveType(), MOVETYPE_NONE) << row.what;
			// A stuck flare rests two units off the surface along its normal: a hit at x 100 with
			// normal -1 leaves it at x 98.
			EXPECT_TRUE((flare->GetAbsOrigin() - (hit + row.normal * 2.0f)).Length() < 0.01f) << row.what;
			EXPECT_EQ(flare->GetAbsVelocity().Length(), 0.0f) << row.what;
		}
		else
		{
			EXPECT_EQ(flare->GetMoveType(), MOVETYPE_FLYGRAVITY) << row.what;
			EXPECT_EQ(flare->m_nBounces, 1) << row.what;
			// The touch alone scales the sideways speed, 1000 to 800, and does not turn it round.
			// The ceiling row has no sideways speed, so there it is the untouched z of 1000 that
			// counts.
			EXPECT_NEAR(flare->GetAbsVelocity().x, row.flight.x * 0.8f, 0.5f) << row.what;
			EXPECT_NEAR(flare->GetAbsVelocity().z, row.flight.z, 0.5f) << row.what;
		}
		UTIL_Remove(flare);
		RunTicks(1);
	}

	// An NPC it strikes catches fire and the flare goes out half a second later.
	auto* npc = static_cast<CTestCharacter*>(CreateEntityByName("test_character"));
	DispatchSpawn(npc);
	// These are set after DispatchSpawn so that nothing done while spawning can overwrite them.
	npc->m_bNPC = true;
	npc->SetTakeDamage(DAMAGEABLE_YES);
	npc->SetAbsOrigin(Vector(500, 500, 0));
	npc->SetSolid(SHAPE_BBOX);
	npc->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
	CFlare* flare = CreateBurningFlare(Vector(0, 0, 64), QAngle(0, 0, 0), m_probe, 30.0f);
	EHANDLE handle = flare;
	flare->SetAbsVelocity(Vector(1000, 0, 0));
	flare->FlareTouch(npc);
	// Striking a character leaves a tenth of the speed, 1000 to 100.
	EXPECT_NEAR(flare->GetAbsVelocity().x, 100.0f, 0.5f);
	EXPECT_TRUE(npc->GetFlags() & FL_ONFIRE);
	// The two waits bracket the half second: the flare is still there at 0.45 and gone by 0.75.
	RunFor(0.45f);
	EXPECT_FALSE(Gone(handle));
	RunFor(0.3f);
	EXPECT_TRUE(Gone(handle));
}

TEST_F(FlareTest, ASlowBounceRestsAndBurnsWhoeverStandsInItOnceASecond)
{
	CFlare* flare = CreateBurningFlare(Vector(0, 0, 64), QAngle(0, 0, 0), m_probe, 30.0f);
	// One bounce is already counted and the speed is only 60, so this touch must bring the flare
	// to rest instead of bouncing it again.
	flare->m_nBounces = 1;
	flare->SetAbsVelocity(Vector(60, 0, 0));
	TouchAlong(flare, Wall(), Vector(50, 0, 64), Vector(100, 0, 64), Vector(-1, 0, 0));
	EXPECT_EQ(flare->GetMoveType(), MOVETYPE_NONE);
	EXPECT_EQ(flare->GetAbsVelocity().Length(), 0.0f);

	CDamageTarget* player = CreateDamageTarget("player", Vector(0, 0, 0));
	RunFor(0.1f);
	// The player is touched ten times a second for 2.5 seconds. At one burn a second that gives
	// two or three hits, depending on where the first one falls.
	for (int i = 0; i < 25; ++i)
	{
		flare->FlareBurnTouch(player);
		RunFor(0.1f);
	}
	ASSERT_GE(player->m_taken.size(), 2u);
	EXPECT_LE(player->m_taken.size(), 3u);
	EXPECT_EQ(player->m_taken[0].GetDamage(), 1.0f);
	EXPECT_EQ(player->m_taken[0].GetAttacker(), m_probe);

	// The thrower gone, the burn goes on with no thrower to credit: the flare takes it.
	UTIL_Remove(m_probe);
	// The wait outlasts the one-second gap between burns and lets the thrower's removal finish, so
	// the single touch below must burn exactly once.
	RunFor(1.1f);
	player->m_taken.clear();
	flare->FlareBurnTouch(player);
	ASSERT_EQ(player->m_taken.size(), 1u);
	EXPECT_EQ(player->m_taken[0].GetAttacker(), flare);
}

TEST_F(FlareTest, BounceGravityIsGuardedAgainstAWorldWithoutGravity)
{
	ConVar* gravity = cvar->FindVar("sv_gravity");
	// The variable is shared with the other tests, so its value is kept here and put back at the
	// end.
	const float saved = gravity->GetFloat();
	gravity->SetValueInt(0);
	CFlare* flare = CreateBurningFlare(Vector(0, 0, 64), QAngle(0, 0, 0), m_probe, 30.0f);
	flare->SetAbsVelocity(Vector(1000, 1000, 0));
	flare->m_nBounces = 1;
	// A touch reports its own trace: called outside one, the touch would read the last touch's.
	TouchAlong(flare, Wall(), Vector(50, -50, 64), Vector(100, 0, 64), Vector(-1, 0, 0));
	// With sv_gravity at 0, the bounce must give the flare a gravity of exactly 0, never an
	// infinity or NaN.
	EXPECT_EQ(flare->GetGravity(), 0.0f);
	gravity->SetValueFloat(saved);
}

// --- the concussive blast ---------------------------------------------------------------------------------

TEST_F(FlareTest, TheBlastsBurstAndRingGrowWithMagnitudeButItsDamageDoesNot)
{
	ConnectViewers();
	struct Row
	{
		float magnitude;
		float radius, strength, ring;
	} rows[] = {{1.0f, 256.0f, 175.0f, 300.0f}, {0.5f, 128.0f, 87.0f, 150.0f}};
	for (const Row& row : rows)
	{
		// Out in open space, clear of the map's walls.
		const Vector spot(4000, 4000, 4000);
		CDamageTarget* near = CreateDamageTarget("near", spot + Vector(0, 200, -36));
		CDamageTarget* far = CreateDamageTarget("far", spot + Vector(0, 400, -36));
		RunTicks(1);
		// Clearing the lines first lets the counts below cover this blast alone.
		ClearEffectLines();
		SpawnConcussiveBlast(spot, Vector(0, 0, 1), m_probe, row.magnitude);
		RunTicks(1);
		const std::vector<std::string> bursts = Lines("te ConcussiveExplosion to=1");
		ASSERT_EQ(bursts.size(), 1u) << row.magnitude;
		EXPECT_EQ(TempEntValue(bursts[0], "m_nRadius"), row.radius) << bursts[0];
		EXPECT_EQ(TempEntValue(bursts[0], "m_nMagnitude"), row.strength) << bursts[0];
		EXPECT_NEAR(TempEntValue(bursts[0], "m_vecNormal", 2), 1.0f, 0.01f) << bursts[0];
		const std::vector<std::string> rings = Lines("te BeamRingPoint to=1");
		ASSERT_EQ(rings.size(), 1u);
		EXPECT_NEAR(TempEntValue(rings[0], "m_flEndRadius"), row.ring, 0.5f) << rings[0];
		const int sprite = CBaseEntity::PrecacheModel("sprites/lgtning.vmt"); // already precached: its index
		// An index above zero proves the sprite really is precached. Otherwise two zeros would
		// pass as a match.
		EXPECT_GT(sprite, 0);
		EXPECT_EQ(TempEntValue(rings[0], "m_nModelIndex"), static_cast<float>(sprite)) << "the ring's own sprite";
		ASSERT_FALSE(near->m_taken.empty()) << row.magnitude;
		EXPECT_EQ(near->m_taken[0].GetDamageType(), 0x04000040);
		EXPECT_EQ(near->m_taken[0].GetAttacker(), m_probe);
		EXPECT_TRUE(far->m_taken.empty()) << "outside 256 whatever the magnitude";
		// The blast entity must be gone within the tick in which it went off.
		EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "concussiveblast"), nullptr);
		// Both rows use the same spot, so these targets must go before the next blast.
		UTIL_Remove(near);
		UTIL_Remove(far);
		RunTicks(1);
	}
}

TEST_F(FlareTest, TheBurstWithoutANormalPointsUp)
{
	ConnectViewers();
	ClearEffectLines();
	CBroadcastRecipientFilter everyone;
	// A null normal is the case under test. Scale 2 is checked too, to show that the other
	// arguments still arrive.
	SendConcussiveExplosionTE(everyone, 0.0f, Vector(10, 20, 30), 2.0f, 64, 40, nullptr);
	RunTicks(1);
	const std::vector<std::string> bursts = Lines("te ConcussiveExplosion to=1");
	ASSERT_EQ(bursts.size(), 1u);
	EXPECT_NEAR(TempEntValue(bursts[0], "m_vecNormal", 0), 0.0f, 0.01f) << bursts[0];
	EXPECT_NEAR(TempEntValue(bursts[0], "m_vecNormal", 2), 1.0f, 0.01f) << bursts[0];
	EXPECT_EQ(TempEntValue(bursts[0], "m_flScale"), 2.0f) << bursts[0];
}

namespace
{
// Every property of a table, the base table's first, encoded from object as the engine encodes them.
void EncodeTable(CBitBufferWriter& writer, const SendTable& table, const void* object, std::vector<std::string>& names)
{
	for (int i = 0; i < table.GetNumProps(); ++i)
	{
		const SendProp& prop = *table.GetProp(i);
		// A nested table holds no value of its own. Its properties are encoded in place, with the
		// object pointer moved on by the table's offset, and its own name is not recorded.
		if (prop.m_Type == DPT_DataTable)
		{
			EncodeTable(writer, *prop.GetDataTable(), static_cast<const char*>(object) + prop.m_Offset, names);
			continue;
		}
		names.push_back(prop.GetName());
		PropValue value;
		value.m_Type = prop.m_Type;
		// The proxy turns the member into the value to send, so the test encodes what a client
		// would be sent and not the raw member.
		prop.m_ProxyFn(&prop, object, static_cast<const char*>(object) + prop.m_Offset, &value, 0, 0);
		uint32_t words[3] = {0, 0, 0};
		// The encoder takes raw 32-bit words. A vector fills three of them; an integer or a float
		// fills only the first.
		memcpy(words, prop.m_Type == DPT_Int ? static_cast<const void*>(&value.m_Int) : value.m_Vector,
			   prop.m_Type == DPT_Vector ? sizeof(words) : sizeof(words[0]));
		EncodePropertyValue(writer, prop, words, std::string());
	}
}
} // namespace

TEST_F(FlareTest, TheBurstEncodesToItsGoldenBits)
{
	// Temporary entities are found by name on a global list. The burst found here is the same
	// object that the send function fills in.
	CBaseTempEntity* burst = CBaseTempEntity::GetList();
	while (burst && strcmp(burst->GetName(), "ConcussiveExplosion") != 0)
		burst = burst->GetNext();
	ASSERT_NE(burst, nullptr);
	ASSERT_STREQ(burst->GetServerClass()->m_pTable->GetName(), "DT_TEConcussiveExplosion");

	// With no recipients nothing goes out, but the send still stores its arguments in the burst,
	// and those are encoded below.
	CRecipientFilter nobody;
	nobody.RemoveAllRecipients();
	const Vector normal(0, 1, 0);
	SendConcussiveExplosionTE(nobody, 0.0f, Vector(100, -200, 32), 1.5f, 256, 175, &normal);

	std::vector<uint8_t> bytes(64, 0);
	CBitBufferWriter writer("burst", bytes.data(), static_cast<int32_t>(bytes.size()));
	std::vector<std::string> names;
	EncodeTable(writer, *burst->GetServerClass()->m_pTable, burst, names);
	// The names pin the order on the wire: the base table's origin comes first, then the burst's
	// own properties.
	EXPECT_EQ(names, (std::vector<std::string>{"m_vecOrigin[0]", "m_vecOrigin[1]", "m_vecOrigin[2]", "m_vecNormal",
											   "m_flScale", "m_nRadius", "m_nMagnitude"}));
	// The bit count leads the string, so a change in length shows even when the bytes look alike.
	// Of the 168 bits, 96 are the last three values, leaving 72 for origin and normal.
	std::string hex = std::to_string(writer.GetNumBitsWritten()) + ":";
	char digits[3];
	for (int i = 0; i < writer.GetNumBytesWritten(); ++i)
	{
		snprintf(digits, sizeof(digits), "%02x", bytes[i]);
		hex += digits;
	}
	// Four coordinates (origin and the normal's three parts), then scale 1.5 as a raw float
	// (0000c03f), radius 256 (00010000) and magnitude 175 (af000000), 32 bits each.
	EXPECT_EQ(hex, "168:19037a0ce4032000000000c03f00010000af000000");
}
