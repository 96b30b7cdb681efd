// The map's beams and lasers under the host: keys held to their ranges,
// strikes and their timing, touch filters and tripping, lasers that follow
// and hurt, and entities that cannot draw removing themselves.
#include <gtest/gtest.h>

#include <string>

#include "brodel1/convar/convar.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/env_beam.h"
#include "server/effects/sprite.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"

// Spawns beams and lasers from map keys in a test host and checks what they do through their
// getters, the temporary-entity lines the host records and the damage a target collects. Strikes
// are provoked by inputs or by calling the think directly, while pacing, tripping and laser damage
// are observed by letting host time run. Recorded lines pile up, so tests clear them just before
// the step they measure.
extern ConVar r_visualizetraces;

namespace
{
// Supplies a textured beam and a pair of fixed ends, so each test spells out just the keys it is
// about.
class EnvBeamTest : public EffectEntityTest
{
protected:
	CEnvBeam* MapBeam(const char* name, KeyList keys)
	{
		// Without a texture the beam would remove itself on its first think. The name lacks its
		// extension on purpose, so that Precache has to add it.
		keys.push_back({"texture", "sprites/laserbeam"});
		return static_cast<CEnvBeam*>(Make("env_beam", name, keys));
	}
	// Two fixed points 200 units apart along x. At height 36 the line between them crosses the
	// targets that tests stand on the ground.
	void Ends()
	{
		Make("info_target", "left", {{"origin", "0 0 36"}});
		Make("info_target", "right", {{"origin", "200 0 36"}});
	}
};

TEST_F(EnvBeamTest, AContinuousBeamHoldsItsKeysToTheirRanges)
{
	Ends();
	struct Row
	{
		const char* scroll;
		float sent;
	} rows[] = {{"250", 100.0f}, {"-5", 0.0f}, {"40", 40.0f}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.scroll);
		// No life key and no ring flag make the beam continuous, and 512 is the taper flag, 0x200.
		CEnvBeam* beam = MapBeam(nullptr, {{"LightningStart", "left"},
										   {"LightningEnd", "right"},
										   {"TextureScroll", row.scroll},
										   {"BoltWidth", "500"},
										   {"NoiseAmplitude", "90"},
										   {"spawnflags", "512"}});
		ASSERT_NE(beam, nullptr);
		EXPECT_TRUE(beam->IsContinuous());
		EXPECT_FLOAT_EQ(beam->GetScrollRate(), row.sent);
		// The width of 500 and the noise of 90 are cut to their limits, while the end width stays
		// at the 0 that Spawn set for the taper.
		EXPECT_FLOAT_EQ(beam->GetWidth(), 102.3f);
		EXPECT_FLOAT_EQ(beam->GetNoise(), 64.0f);
		EXPECT_FLOAT_EQ(beam->GetEndWidth(), 0.0f) << "tapered";
		EXPECT_STREQ(STRING(beam->GetModelName()), "sprites/laserbeam.vmt");
		EXPECT_EQ(beam->GetAbsStartPos(), Vector(0, 0, 36)) << "a fixed start is a point";
		EXPECT_EQ(beam->GetAbsEndPos(), Vector(200, 0, 36));
		EXPECT_FALSE(beam->IsEffectActive(EFFECTF_NODRAW)) << "unnamed: runs from spawn";
	}
	// Without life it is continuous too, but its name makes it wait for an input.
	CEnvBeam* named = MapBeam("named", {{"LightningStart", "left"}, {"LightningEnd", "right"}});
	EXPECT_TRUE(named->IsEffectActive(EFFECTF_NODRAW)) << "named and not start-on: hidden";
	Fire(named, "TurnOn");
	EXPECT_FALSE(named->IsEffectActive(EFFECTF_NODRAW));
}

TEST_F(EnvBeamTest, WhatAStrikeSendsByItsEnds)
{
	Ends();
	// Unlike the info_targets, these two are expected to count as entities and not as fixed
	// points, which is what separates the row kinds below.
	CBaseEntity* post = MakeVisible("post", Vector(0, 100, 0));
	CBaseEntity* mast = MakeVisible("mast", Vector(200, 100, 0));
	struct Row
	{
		const char* start;
		const char* end;
		const char* flags;
		// The expected start of the one recorded line, or null when the strike should send
		// nothing: a ring (flag 8) with a fixed end, or an end that names nobody.
		const char* kind;
	} rows[] = {
		{"left", "right", "0", "te BeamEntPoint"}, {"left", "right", "8", nullptr},
		{"post", "right", "8", nullptr},           {"post", "mast", "8", "te BeamRing"},
		{"post", "mast", "0", "te BeamEnts"},      {"post", "nobody", "0", nullptr},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(std::string(row.start) + " " + row.end + " flags " + row.flags);
		CEnvBeam* beam = MapBeam(
			"striker",
			{{"LightningStart", row.start}, {"LightningEnd", row.end}, {"life", "0.5"}, {"spawnflags", row.flags}});
		// The life of 0.5 makes this a striker, and its name keeps it quiet until StrikeOnce.
		// Clearing here leaves that one strike to be counted.
		ClearEffectLines();
		Fire(beam, "StrikeOnce");
		std::vector<std::string> lines = Lines("te Beam");
		if (!row.kind)
		{
			EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
			continue;
		}
		ASSERT_EQ(lines.size(), 1u);
		// Searching backwards from position 0 can match nowhere but at the very start, so this is
		// a prefix test.
		EXPECT_EQ(lines[0].rfind(row.kind, 0), 0u) << lines[0];
	}
	(void)post;
	(void)mast;
}

TEST_F(EnvBeamTest, RandomPausesKeepStrikesBetweenLifeAndLifePlusStrikeTime)
{
	Ends();
	CEnvBeam* beam = MapBeam("striker", {{"LightningStart", "left"},
										 {"LightningEnd", "right"},
										 {"life", "0.5"},
										 {"StrikeTime", "2"},
										 {"spawnflags", "4"}});
	float shortest = 10.0f, longest = 0.0f;
	for (int i = 0; i < 200; ++i)
	{
		// Called directly, so host time stands still and each gap is exactly the delay that call
		// scheduled.
		beam->StrikeThink();
		const float gap = beam->GetNextThink() - Now();
		shortest = std::min(shortest, gap);
		longest = std::max(longest, gap);
	}
	// Flag 4 draws the pause from 0 to 2, so gaps lie between 0.5 and 2.5; the 0.02 leaves room
	// for think times rounded to ticks.
	EXPECT_GE(shortest, 0.5f - 0.02f);
	EXPECT_LE(longest, 2.5f + 0.02f);
	// A gap under 0.8 needs a pause under 0.3, about 15 percent of draws, so 200 draws all but
	// surely include one. The same goes for a gap over 2.2.
	EXPECT_LT(shortest, 0.8f);
	EXPECT_GT(longest, 2.2f);

	// Without the flag the pause is always the strike time; the beam strikes by itself a second after spawning.
	CEnvBeam* steady =
		MapBeam(nullptr, {{"LightningStart", "left"}, {"LightningEnd", "right"}, {"life", "0.5"}, {"StrikeTime", "1"}});
	ClearEffectLines();
	// Just past the first strike at one second. The next is due 1.5 seconds after it, so it cannot
	// fall into this window.
	RunFor(1.05f);
	EXPECT_EQ(Lines("te BeamEntPoint").size(), 1u);
	EXPECT_NEAR(steady->GetNextThink() - Now(), 1.5f, 0.1f);
}

TEST_F(EnvBeamTest, TouchTypesChooseWhoTrips)
{
	ConnectViewers();
	// ConnectViewers is expected to put a player in the first slot.
	CBaseEntity* player = CBaseEntity::FromEdictIndex(1);
	ASSERT_NE(player, nullptr);
	CDamageTarget* npc = CreateDamageTarget("npc", Vector(0, 0, 0));
	npc->m_isNPC = true;
	CBaseEntity* prop = CreateTestEntity("crate");
	prop->SetClassname("prop_physics");
	CBaseEntity* otherProp = CreateTestEntity("barrel");
	// Its class name begins with "prop_physics" but is a different class, so it must not count as
	// one.
	otherProp->SetClassname("prop_physics_multiplayer");
	Ends();
	struct Row
	{
		int type;
		bool player, npc, prop, otherProp;
	} rows[] = {
		{1, true, false, false, false},
		{2, false, true, false, false},
		{3, true, true, false, false},
		{4, true, true, true, false},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.type);
		// The temporary string behind c_str lives until the end of this full expression, which
		// covers the whole MapBeam call.
		CEnvBeam* beam = MapBeam(
			nullptr,
			{{"LightningStart", "left"}, {"LightningEnd", "right"}, {"TouchType", std::to_string(row.type).c_str()}});
		EXPECT_EQ(beam->AcceptsToucher(player), row.player);
		EXPECT_EQ(beam->AcceptsToucher(npc), row.npc);
		EXPECT_EQ(beam->AcceptsToucher(prop), row.prop);
		EXPECT_EQ(beam->AcceptsToucher(otherProp), row.otherProp);
	}
	CTraceFilterPlayersNPCs people;
	CTraceFilterPlayersNPCsPhysicsProps peopleAndProps;
	EXPECT_TRUE(people.ShouldHitEntity(npc, 0));
	// The prop is refused without the physics flag and accepted with it; the mask of 0 plays no
	// part in the answer.
	EXPECT_FALSE(people.ShouldHitEntity(prop, 0));
	EXPECT_TRUE(peopleAndProps.ShouldHitEntity(prop, 0));
	EXPECT_FALSE(peopleAndProps.ShouldHitEntity(otherProp, 0));
	EXPECT_EQ(people.GetTraceType(), TRACE_ENTITIES_ONLY);

	// A filter entity has the last word on those that pass.
	Make("filter_activator_name", "only_bob", {{"filtername", "bob"}});
	CEnvBeam* filtered = MapBeam(
		nullptr,
		{{"LightningStart", "left"}, {"LightningEnd", "right"}, {"TouchType", "2"}, {"filtername", "only_bob"}});
	// The NPC has the right touch type but not the name the filter wants. Renaming it below is
	// enough, because the filter is asked again at each call.
	EXPECT_FALSE(filtered->AcceptsToucher(npc));
	npc->SetName(AllocPooledString("bob"));
	EXPECT_TRUE(filtered->AcceptsToucher(npc));
}

TEST_F(EnvBeamTest, ATrippedBeamStopsUntilToggled)
{
	Ends();
	// Flag 1 starts the named beam on, and with no life it is continuous, so UpdateThink runs each
	// tick. The -1 in the output lets it fire without limit, which the second trip needs.
	CEnvBeam* beam = MapBeam("wire", {{"LightningStart", "left"},
									  {"LightningEnd", "right"},
									  {"TouchType", "2"},
									  {"spawnflags", "1"},
									  {"OnTouchedByEntity", "probe,Hear,,0,-1"}});
	RunFor(0.2f);
	EXPECT_TRUE(Heard().empty()) << "nobody in the way";
	EXPECT_GT(beam->GetNextThinkTick(), 0);

	CDamageTarget* npc = CreateDamageTarget("npc", Vector(100, 0, 0));
	// Keeps the NPC in place halfway along the beam, so nothing but the beam's own state decides
	// when it trips.
	npc->SetMoveType(MOVETYPE_NONE);
	npc->m_isNPC = true;
	RunFor(0.2f);
	ASSERT_EQ(Heard().size(), 1u);
	// A tick of -1 means no think is scheduled, although the beam was not turned off.
	EXPECT_EQ(beam->GetNextThinkTick(), -1) << "tripped: no more updates";
	RunFor(0.5f);
	EXPECT_EQ(Heard().size(), 1u);

	// Tripping leaves m_active at 1, so the first toggle turns the beam off and the second starts
	// it again.
	Fire(beam, "Toggle");
	Fire(beam, "Toggle");
	RunTicks(1);
	EXPECT_EQ(Heard().size(), 2u) << "on again, it trips again";
}

TEST_F(EnvBeamTest, ALaserFollowsItsTargetAndKeepsHurtingAlongItsLastEnd)
{
	// The victim stands between the laser at x 0 and its aim at x 300.
	CDamageTarget* victim = CreateDamageTarget("victim", Vector(150, 0, 0));
	victim->SetMoveType(MOVETYPE_NONE);
	Make("info_target", "aim", {{"origin", "300 0 36"}});
	auto* laser = static_cast<CEnvLaser*>(Make("env_laser", nullptr,
											   {{"origin", "0 0 36"},
												{"texture", "sprites/laserbeam.vmt"},
												{"EndSprite", "sprites/glow.vmt"},
												{"LaserTarget", "aim"},
												{"damage", "100"},
												{"width", "500"}}));
	ASSERT_NE(laser, nullptr);
	EXPECT_TRUE(laser->IsOn());
	EXPECT_FLOAT_EQ(laser->GetWidth(), 102.3f);
	ASSERT_NE(laser->EndSprite(), nullptr);
	RunFor(0.5f);
	// The victim's centre is at 150 and its box reaches 16 units towards the laser, which gives
	// 134.
	EXPECT_NEAR(laser->GetAbsEndPos().x, 134.0f, 0.5f) << "stops at the victim's box";
	EXPECT_EQ(laser->EndSprite()->GetAbsOrigin(), laser->GetAbsEndPos());
	ASSERT_FALSE(victim->m_taken.empty());
	float dealt = 0.0f;
	for (const CTakeDamageInfo& hit : victim->m_taken)
		dealt += hit.GetDamage();
	// Damage arrives in portions at least a tenth of a second apart, so the total may be a portion
	// or so away from 50.
	EXPECT_NEAR(dealt, 50.0f, 10.0f) << "100 a second for half a second";

	// Without a target it keeps aiming along the end it has.
	laser->m_iszLaserTarget = STRING_NONE;
	// Out of the way sideways. The laser now traces to its previous end, so x stays at 134 and
	// does not run on to 300.
	victim->SetAbsOrigin(Vector(150, 300, 0));
	RunFor(0.3f);
	EXPECT_NEAR(laser->GetAbsEndPos().x, 134.0f, 0.5f);
	EXPECT_EQ(laser->EndSprite()->GetAbsOrigin(), laser->GetAbsEndPos());
	// Back in the beam's path, so that the lack of damage after TurnOff comes from the laser being
	// off and not from a miss.
	victim->SetAbsOrigin(Vector(100, 0, 0));

	Fire(laser, "TurnOff");
	EXPECT_FALSE(laser->IsOn());
	EXPECT_FALSE(laser->EndSprite()->IsOn());
	victim->m_taken.clear();
	RunFor(0.3f);
	EXPECT_TRUE(victim->m_taken.empty());
}

TEST_F(EnvBeamTest, WithoutATextureOrModelTheEntityRemovesItself)
{
	// Made without MapBeam, which would add a texture. Handles are held because they read null
	// once the entity is gone, where a plain pointer would dangle.
	const EHANDLE beam = Make("env_beam", "bare", {{"LightningStart", "a"}});
	const EHANDLE laser = Make("env_laser", "bare", {});
	ASSERT_NE(beam.Get(), nullptr);
	ASSERT_NE(laser.Get(), nullptr);
	// Both are still there after spawning; the removal was left to their first think.
	RunTicks(2);
	EXPECT_EQ(beam.Get(), nullptr);
	EXPECT_EQ(laser.Get(), nullptr);
}

TEST_F(EnvBeamTest, AStartNameThatMatchesNothingIsReported)
{
	// A start name without an end name leads to the random-point strike, the path that reports a
	// name it cannot find.
	CEnvBeam* beam = MapBeam(nullptr, {{"LightningStart", "ghost"}, {"life", "1"}, {"Radius", "100"}});
	qv::LogCapture log;
	beam->StrikeThink();
	EXPECT_TRUE(log.Contains("env_beam: unknown entity \"ghost\"\n")) << log.Text();
	// The next think is set before the lookup, so a missing start does not end the series.
	EXPECT_GT(beam->GetNextThinkTick(), 0) << "the schedule goes on";
}
} // namespace

namespace
{
TEST_F(EnvBeamTest, RandomStrikesFindSurfacesAndShowTheirTraces)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	// A floor of boxes the strikes can land on, around a source just above it.
	for (int i = 0; i < 9; ++i)
	{
		CDamageTarget* slab =
			CreateDamageTarget("slab", Vector(-96.0f + 96.0f * (i % 3), -96.0f + 96.0f * (i / 3), -8), 48.0f, 8.0f);
		slab->SetMoveType(MOVETYPE_NONE);
	}
	Make("info_target", "spark_source", {{"origin", "0 0 20"}});
	// The source is 20 units above the floor, so a hit there is beyond the 10-unit minimum for
	// radius 100, and directions that miss are tried again.
	CEnvBeam* fromPoint = MapBeam(nullptr, {{"LightningStart", "spark_source"}, {"life", "1"}, {"Radius", "100"}});
	r_visualizetraces.SetValueInt(1);
	std::vector<std::string>& overlay = TestHost().DebugOverlay().m_log;
	overlay.clear();
	ClearEffectLines();
	fromPoint->StrikeThink();
	r_visualizetraces.SetValueInt(0);
	std::vector<std::string> bolts = Lines("te BeamPoints");
	ASSERT_EQ(bolts.size(), 1u);
	EXPECT_NEAR(TempEntValue(bolts[0], "m_vecStartPoint", 2), 20.0f, 0.2f) << bolts[0];
	// The bolt starts at the source's height and must end on top of the slabs or lower.
	EXPECT_LE(TempEntValue(bolts[0], "m_vecEndPoint", 2), 0.2f) << "on the floor: " << bolts[0];
	ASSERT_FALSE(overlay.empty());
	EXPECT_NE(overlay.back().find("rgb 255 0 0"), std::string::npos) << overlay.back();

	// With no ends named the strike joins two surfaces around the beam.
	CEnvBeam* area = MapBeam(nullptr, {{"life", "1"}, {"Radius", "100"}, {"origin", "0 0 20"}});
	ClearEffectLines();
	// One think can use up its ten tries without finding a pair of surfaces, so a few are allowed.
	// The loop stops at the first bolt, which keeps the count below at one.
	for (int i = 0; i < 5 && Lines("te BeamPoints").empty(); ++i)
		area->StrikeThink();
	EXPECT_EQ(Lines("te BeamPoints").size(), 1u);
}
} // namespace
