// Particle entities under the host: lifetimes, whom they are sent to, the
// shared entity trail and its count, the trails' keys and tables; the tesla's
// bursts; the charge effects; the AR2 explosion; the under-water bullet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/beam.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/energy_core.h"
#include "server/effects/particle_trails.h"
#include "server/effects/waterbullet.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"

namespace
{
// Helpers for the tests of the shared particle behaviour and of the trails. The base class is
// tested through one of its concrete entities.
class ParticleTest : public EffectEntityTest
{
protected:
	CBaseParticleEntity* Particle()
	{
		// env_fire_trail stands for any particle entity: it adds two settings and does not
		// override the lifetime or transmit functions. The static cast relies on that name making
		// a CFireTrail.
		auto* entity = static_cast<CBaseParticleEntity*>(CreateEntityByName("env_fire_trail"));
		// EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
		// cannot be used in a function that returns one.
		EXPECT_NE(entity, nullptr);
		return entity;
	}
	EntityParticleTrailInfo_t Info(const char* material, float lifetime = 1.0f)
	{
		// The sizes keep the struct's defaults. The helper's lifetime of 1 second replaces the
		// struct's 4, which keeps the lingering tests short.
		EntityParticleTrailInfo_t info;
		// A null material becomes the empty name, which the unknown-material test uses to show
		// that no lookup is made.
		info.m_strMaterialName = material ? AllocPooledString(material) : STRING_NONE;
		info.m_flLifetime = lifetime;
		return info;
	}
};

TEST_F(ParticleTest, ALifetimeEndsTheEntityUnlessItIsMinusOne)
{
	// Handles rather than pointers, because one of the entities is deleted during the test and a
	// handle then reads as null.
	const EHANDLE forever = Particle();
	const EHANDLE brief = Particle();
	static_cast<CBaseParticleEntity*>(forever.Get())->SetLifetime(-1.0f);
	static_cast<CBaseParticleEntity*>(brief.Get())->SetLifetime(2.0f);
	// The two runs stop 0.1 s either side of the 2 s lifetime: present at 1.9 s, gone at 2.1 s.
	RunFor(1.9f);
	EXPECT_NE(brief.Get(), nullptr);
	RunFor(0.2f);
	EXPECT_EQ(brief.Get(), nullptr);
	// Brings the total to 7.1 s, well past the other entity's end, while -1 still keeps this one.
	RunFor(5.0f);
	EXPECT_NE(forever.Get(), nullptr);
}

TEST_F(ParticleTest, WhomAParticleEntityIsSentTo)
{
	// Sent() asks about viewers 1 and 2, so they have to be connected before the tick that sends.
	ConnectViewers();
	CBaseParticleEntity* plain = Particle();
	CBaseParticleEntity* sky = Particle();
	sky->AddEFlags(EFLAG_IN_SKYBOX);
	CBaseParticleEntity* hidden = Particle();
	hidden->AddEffects(EFFECTF_NODRAW);
	// Called by hand after the flags are set, so that the transmit choice is made with the sky box
	// and no-draw flags in place.
	for (CBaseParticleEntity* entity : {plain, sky, hidden})
		entity->UpdateTransmitState();
	RunTicks(1);
	struct Row
	{
		const char* what;
		CBaseEntity* entity;
		// The expected answers for viewer 1 and viewer 2. The plain entity reaches just the first,
		// which shows that view decides; the sky box one reaches both and the hidden one neither.
		bool one, two;
	} rows[] = {{"by view", plain, true, false}, {"sky box", sky, true, true}, {"no-draw", hidden, false, false}};
	for (const Row& row : rows)
	{
		EXPECT_EQ(Sent(1, row.entity), row.one) << row.what;
		EXPECT_EQ(Sent(2, row.entity), row.two) << row.what;
	}
}

TEST_F(ParticleTest, TrailsAreSharedPerEntityAndMaterialAndLingerAfterTheirLastUser)
{
	// Precaching gives the materials an index above 0, which is checked below; an unknown material
	// would get 0.
	PrecacheMaterial("effects/embers");
	PrecacheMaterial("effects/steam");
	CBaseEntity* host = MakeVisible("host", Vector(0, 0, 0));
	CEntityParticleTrail* trail = CEntityParticleTrail::Create(host, Info("effects/embers"), nullptr);
	ASSERT_NE(trail, nullptr);
	// The same host and material give back the same pointer and raise the count from 1 to 2, so
	// two Destroy calls are needed to let go.
	EXPECT_EQ(CEntityParticleTrail::Create(host, Info("effects/embers"), nullptr), trail);
	EXPECT_EQ(trail->RefCount(), 2);
	EXPECT_EQ(trail->GetMoveParent(), host);
	EXPECT_GT(trail->m_iMaterialName, 0);
	CEntityParticleTrail* steam = CEntityParticleTrail::Create(host, Info("effects/steam"), nullptr);
	EXPECT_NE(steam, trail) << "another material is another trail";

	// The trail is deleted near the end of the test, after which only the handle may be used.
	const EHANDLE handle = trail;
	// A fresh info is passed each time: the trail is found by its host and its material, not by
	// the identity of the struct.
	CEntityParticleTrail::Destroy(host, Info("effects/embers"));
	EXPECT_EQ(trail->RefCount(), 1);
	EXPECT_EQ(trail->GetMoveParent(), host) << "one user left";
	CEntityParticleTrail::Destroy(host, Info("effects/embers"));
	// Reading through the pointer is still valid at count 0, since the trail lingers and no time
	// has run.
	EXPECT_EQ(trail->RefCount(), 0);
	EXPECT_EQ(trail->GetMoveParent(), nullptr) << "let go, lingering";
	EXPECT_EQ(steam->RefCount(), 1) << "the other material is untouched";

	// Lingering, it no longer follows: a new create makes a new trail.
	CEntityParticleTrail* again = CEntityParticleTrail::Create(host, Info("effects/embers"), nullptr);
	EXPECT_NE(again, trail);
	EXPECT_EQ(again->RefCount(), 1);
	// The lifetime is 1 s, so 0.9 s finds the trail still there and 1.1 s finds it gone.
	RunFor(0.9f);
	EXPECT_NE(handle.Get(), nullptr);
	RunFor(0.2f);
	EXPECT_EQ(handle.Get(), nullptr) << "gone one lifetime after its release";
}

TEST_F(ParticleTest, ARemovedHostLeavesItsTrailToLingerForItsLifetime)
{
	PrecacheMaterial("effects/embers");
	CBaseEntity* host = MakeVisible("host", Vector(0, 0, 0));
	CEntityParticleTrail* trail = CEntityParticleTrail::Create(host, Info("effects/embers", 2.0f), nullptr);
	// A second user brings the count to 2, so the zero checked below shows that losing the host
	// drops the whole count and not just one user.
	CEntityParticleTrail::Create(host, Info("effects/embers", 2.0f), nullptr);
	const EHANDLE handle = trail;
	UTIL_Remove(host);
	// Lets the host's removal take its course before the trail is examined.
	RunTicks(1);
	// Fatal on purpose: the next checks read through the raw pointer, which must not happen if the
	// trail went with its host.
	ASSERT_NE(handle.Get(), nullptr);
	EXPECT_EQ(trail->RefCount(), 0);
	EXPECT_EQ(trail->GetMoveParent(), nullptr);
	// One tick and 1.8 s stay below the 2 s lifetime; the 0.3 s that follow pass it.
	RunFor(1.8f);
	EXPECT_NE(handle.Get(), nullptr);
	RunFor(0.3f);
	EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(ParticleTest, AnUnknownMaterialIsIndexZeroWithAMessageEachTime)
{
	CBaseEntity* host = MakeVisible("host", Vector(0, 0, 0));
	// The message is looked for with the developer level at 1.
	DeveloperLevel developer(1);
	for (int i = 0; i < 2; ++i)
	{
		// A new capture for each round, so the second round has to produce its own message and
		// cannot pass on the first one's.
		qv::LogCapture log;
		CEntityParticleTrail* trail = CEntityParticleTrail::Create(host, Info("effects/nowhere"), nullptr);
		// An unknown material still gives a trail; just its index is 0.
		ASSERT_NE(trail, nullptr);
		EXPECT_EQ(trail->m_iMaterialName, 0);
		EXPECT_TRUE(log.Contains("Warning! GetMaterialIndex: couldn't find material effects/nowhere\n")) << i;
	}
	qv::LogCapture quiet;
	// With no name the index is 0 as well, but silently, which separates "nothing asked for" from
	// "not found".
	EXPECT_EQ(CEntityParticleTrail::Create(host, Info(nullptr), nullptr)->m_iMaterialName, 0);
	EXPECT_FALSE(quiet.Contains("couldn't find")) << "no name asks nothing";
}

TEST_F(ParticleTest, SmokeTrailKeysAndTheCreatedDefaults)
{
	// Moves the clock on before the keys are read, so a stop time stored as a bare 3 would not
	// equal Now() + 3.
	RunFor(0.5f);
	// The keys mix cases on purpose ("EndColor") and cover both routes: the colours and the emit
	// time are converted by SmokeTrail, while the rate and the opacity go through the base.
	auto* keyed = static_cast<SmokeTrail*>(Make("env_smoketrail", "smoke",
												{{"startcolor", "255 128 0"},
												 {"EndColor", "0 300 255"},
												 {"emittime", "3"},
												 {"spawnrate", "20"},
												 {"opacity", "0.25"}}));
	ASSERT_NE(keyed, nullptr);
	EXPECT_FLOAT_EQ(keyed->m_StartColor.x, 1.0f);
	// 128 / 255 is about 0.50196, not exactly one half.
	EXPECT_NEAR(keyed->m_StartColor.y, 0.50196f, 1e-5f);
	EXPECT_FLOAT_EQ(keyed->m_StartColor.z, 0.0f);
	EXPECT_FLOAT_EQ(keyed->m_EndColor.z, 1.0f);
	EXPECT_NEAR(keyed->m_EndColor.y, 44.0f / 255.0f, 1e-6f) << "a colour number is kept in a byte";
	// Now() is read again here, so the check also relies on the clock not having moved since the
	// key was read.
	EXPECT_NEAR(keyed->m_StopEmitTime, Now() + 3.0f, 1e-4f);
	EXPECT_FLOAT_EQ(keyed->m_SpawnRate, 20.0f);
	EXPECT_FLOAT_EQ(keyed->m_Opacity, 0.25f);

	// Without keys the trail must show the values written in the class, which code that creates
	// trails depends on.
	SmokeTrail* made = SmokeTrail::CreateSmokeTrail();
	ASSERT_NE(made, nullptr);
	EXPECT_TRUE(made->m_bEmit);
	EXPECT_FLOAT_EQ(made->m_SpawnRate, 10.0f);
	EXPECT_FLOAT_EQ(made->m_ParticleLifetime, 5.0f);
	EXPECT_FLOAT_EQ(made->m_StartSize, 35.0f);
	EXPECT_FLOAT_EQ(made->m_EndSize, 55.0f);
	EXPECT_FLOAT_EQ(made->m_Opacity, 0.5f);
	EXPECT_EQ(made->m_StartColor, Vector(0.5f, 0.5f, 0.5f));

	// An attachment name on an entity that does not animate: followed, no attachment.
	CBaseEntity* host = MakeVisible("host", Vector(0, 0, 0));
	// The name is given but the host has no animating part, so the lookup is skipped and the
	// number is 0; the following happens all the same.
	made->FollowEntity(host, "muzzle");
	EXPECT_EQ(made->m_nAttachment, 0);
	EXPECT_EQ(made->GetMoveParent(), host);
	// Null goes through the same overload and must detach the trail without looking up an
	// attachment.
	made->FollowEntity(nullptr);
	EXPECT_EQ(made->GetMoveParent(), nullptr);
}

TEST_F(ParticleTest, EachTrailSendsItsOwnTable)
{
	ConnectViewers();
	SmokeTrail* smoke = SmokeTrail::CreateSmokeTrail();
	RocketTrail* rocket = RocketTrail::CreateRocketTrail();
	SporeTrail* spores = SporeTrail::CreateSporeTrail();
	SporeExplosion* burst = SporeExplosion::CreateSporeExplosion();
	CFireTrail* fire = CFireTrail::CreateFireTrail();
	// The list needs its type spelled out because the five pointers have different types; each is
	// converted to the common base.
	for (CBaseEntity* entity : std::initializer_list<CBaseEntity*>{smoke, rocket, spores, burst, fire})
		ASSERT_NE(entity, nullptr);
	// Turned on so that the missing property below cannot be put down to the switch being off.
	burst->m_bEmit = true;
	// One tick sends the new entities to the viewers, whose property lists are read next.
	RunTicks(1);
	struct Row
	{
		CBaseEntity* entity;
		const char* path;
		// Whether the path must be in the table. The false rows matter as much: the rocket has no
		// directed speed and the burst's switch stays on the server.
		bool present;
	} rows[] = {
		{smoke, "m_bEmit", true},         {smoke, "m_MinDirectedSpeed", true},
		{rocket, "m_flFlareScale", true}, {rocket, "m_MinDirectedSpeed", false},
		{spores, "m_bEmit", true},        {burst, "m_bEmit", false},
		{burst, "m_flSpawnRadius", true}, {fire, "m_nAttachment", true},
	};
	for (const Row& row : rows)
	{
		std::vector<std::string> paths = Clients().PropertyPaths(1, row.entity->entindex());
		const bool found = std::find(paths.begin(), paths.end(), row.path) != paths.end();
		EXPECT_EQ(found, row.present) << row.entity->GetClassname() << " " << row.path;
	}
	// 1.5 is the default flare scale, so an untouched setting is sent too.
	EXPECT_EQ(Clients().Value(1, rocket->entindex(), "m_flFlareScale"), "1.5");
	// A create function never hands back what its name does not make.
	EXPECT_EQ(dynamic_cast<SmokeTrail*>(static_cast<CBaseEntity*>(rocket)), nullptr);
}

// What a trail's owner changes after the trail was first sent reaches the
// clients on the next tick: the setters carry the change notice.
TEST_F(ParticleTest, TrailChangesAfterTheFirstSendReachTheClients)
{
	ConnectViewers();
	RocketTrail* rocket = RocketTrail::CreateRocketTrail();
	SporeTrail* spores = SporeTrail::CreateSporeTrail();
	CFireTrail* fire = CFireTrail::CreateFireTrail();
	// Sends the trails once with their defaults; what follows tests changes rather than the first
	// full send.
	RunTicks(1);
	// Each value set here differs from its default (5, 0.5, false, 16, false and 0 in this order),
	// so a setter that failed to report its change would leave the old value at the client.
	rocket->SetParticleLifetime(0.08f);
	rocket->SetOpacity(0.35f);
	rocket->SetDamaged(true);
	spores->SetSpawnRadius(12.0f);
	spores->SetEmit(true);
	fire->SetFlameLifetime(3.0f);
	RunTicks(1);
	struct Row
	{
		CBaseEntity* entity;
		const char* path;
		const char* value;
	} rows[] = {
		{rocket, "m_ParticleLifetime", "0.08"}, {rocket, "m_Opacity", "0.35"}, {rocket, "m_bDamaged", "1"},
		{spores, "m_flSpawnRadius", "12"},      {spores, "m_bEmit", "1"},      {fire, "m_flLifetime", "3"},
	};
	for (const Row& row : rows)
		EXPECT_EQ(Clients().Value(1, row.entity->entindex(), row.path), row.value)
			<< row.entity->GetClassname() << " " << row.path;
}

// --- the tesla ----------------------------------------------------------------------------------

struct Burst
{
	// Apart from the tick, the fields stand in the order they are read from the message.
	Vector source;
	int sourceIndex = 0;
	float radius = 0.0f;
	int colour[4] = {};
	int beams = 0;
	float thickness = 0.0f;
	float lifetime = 0.0f;
	// Comes from the host's record of the message, not from its bytes, and is used to measure the
	// gap between bursts.
	int tick = 0;
};

// Decodes the messages a tesla sends, so the tests can check what a client would receive.
class TeslaTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		// The base set-up runs first; the viewers join after it, and the list is then cleared so
		// that it starts empty for each test.
		EffectEntityTest::SetUp();
		ConnectViewers();
		Clients().Messages().clear();
	}
	// Collects one tesla's bursts in the order in which the messages were recorded.
	std::vector<Burst> Bursts(CBaseEntity* tesla)
	{
		std::vector<Burst> bursts;
		for (const HostUserMessage& message : Clients().Messages())
		{
			// An entity message is recorded under the entity's index, so this drops messages of
			// other kinds and those of other entities.
			if (message.name != "entity " + std::to_string(tesla->entindex()))
				continue;
			// The bytes carry no field names, so the order and width of the reads must match the
			// writer; one wrong read shifts everything after it.
			CBitBufferReader reader(message.bytes.data(), static_cast<int32_t>(message.bytes.size()));
			Burst burst;
			reader.ReadBitVec3Coord(burst.source);
			burst.sourceIndex = reader.ReadShort();
			burst.radius = reader.ReadFloat();
			for (int& byte : burst.colour)
				byte = reader.ReadByte();
			// Read as a signed byte, whose largest value is 127; the arc count test below depends
			// on this.
			burst.beams = reader.ReadChar();
			burst.thickness = reader.ReadFloat();
			burst.lifetime = reader.ReadFloat();
			burst.tick = message.tick;
			bursts.push_back(burst);
		}
		return bursts;
	}
};

TEST_F(TeslaTest, DefaultsBurstEveryHalfSecondWithSixArcs)
{
	CBaseEntity* tesla = Make("point_tesla", "zap", {{"m_bOn", "1"}, {"origin", "10 20 30"}});
	RunFor(2.6f);
	std::vector<Burst> bursts = Bursts(tesla);
	// In 2.6 s at one burst per half second about five are expected. The bounds of 4 and 6 leave
	// room for when the first one falls.
	ASSERT_GE(bursts.size(), 4u);
	ASSERT_LE(bursts.size(), 6u);
	for (size_t i = 0; i < bursts.size(); ++i)
	{
		EXPECT_EQ(bursts[i].beams, 6);
		EXPECT_FLOAT_EQ(bursts[i].thickness, 5.0f);
		// The lifetime varies from burst to burst, so it is checked against a range.
		EXPECT_GE(bursts[i].lifetime, 0.3f);
		EXPECT_LE(bursts[i].lifetime, 0.55f);
		EXPECT_FLOAT_EQ(bursts[i].radius, 200.0f);
		EXPECT_EQ(bursts[i].sourceIndex, tesla->entindex()) << "no source named: the tesla itself";
		EXPECT_EQ(bursts[i].source, Vector(10, 20, 30));
		if (i > 0)
		{
			// The difference in ticks times the tick length gives seconds; the tolerance allows
			// for rounding to whole ticks.
			EXPECT_NEAR((bursts[i].tick - bursts[i - 1].tick) * g_engineGlobals->interval_per_tick, 0.5f, 0.02f);
		}
	}
	Fire(tesla, "TurnOff");
	// Drops the earlier bursts, so that anything found after the next second was sent while the
	// tesla was off.
	Clients().Messages().clear();
	RunFor(1.0f);
	EXPECT_TRUE(Bursts(tesla).empty());
}

TEST_F(TeslaTest, SourcesAndTheArcCountsThatTravelInAByte)
{
	// Must exist before the teslas are made and fired, as the first row names it as the source.
	CBaseEntity* pole = Make("info_target", "pole", {{"origin", "0 0 64"}});
	struct Row
	{
		const char* source;
		const char* low;
		const char* high;
		int beams;
		// The entity the burst should come from; null stands for the tesla itself, used when the
		// name is empty or matches nothing.
		CBaseEntity* from;
	} rows[] = {
		{"pole", "3", "3", 3, pole},
		{"nobody", "300", "300", 127, nullptr},
		{"", "-20", "-20", 0, nullptr},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.source);
		// Equal minimum and maximum leave no room for chance in the arc count. 300 is expected to
		// arrive as 127, the signed byte's limit, and -20 as 0.
		CBaseEntity* tesla = Make("point_tesla", "zap",
								  {{"m_SourceEntityName", row.source},
								   {"beamcount_min", row.low},
								   {"beamcount_max", row.high},
								   {"m_Color", "200 100 50 255"}});
		// Cleared after the tesla is made, so exactly the burst from DoSpark is counted.
		Clients().Messages().clear();
		Fire(tesla, "DoSpark");
		std::vector<Burst> bursts = Bursts(tesla);
		// Fatal, because the checks below index the first burst.
		ASSERT_EQ(bursts.size(), 1u);
		EXPECT_EQ(bursts[0].beams, row.beams);
		EXPECT_EQ(bursts[0].colour[0], 200);
		EXPECT_EQ(bursts[0].colour[2], 50);
		EXPECT_EQ(bursts[0].colour[3], 255);
		EXPECT_EQ(bursts[0].sourceIndex, (row.from ? row.from : tesla)->entindex());
		// Off: the one burst asked for, and nothing scheduled after it.
		EXPECT_EQ(tesla->GetNextThinkTick(), -1);
	}
}

// --- energy core, EMP, AR2 explosion ------------------------------------------------------------

TEST_F(EffectEntityTest, TheEnergyCoreStampsEachStateChange)
{
	CBaseEntity* core = Make("env_citadel_energy_core", "core", {{"scale", "2"}});
	variant_t seconds;
	seconds.SetFloat(2.5f);
	// Time passes before the charge starts, so its start stamp can be told from the beginning of
	// the run.
	RunFor(0.3f);
	FireValue(core, "StartCharge", seconds);
	// The viewers join after the charge has begun, so the state has to be right in their first
	// send.
	ConnectViewers();
	RunTicks(1);
	const std::string charged = Clients().Value(1, core->entindex(), "m_flStartTime");
	EXPECT_EQ(Clients().Value(1, core->entindex(), "m_nState"), "1");
	EXPECT_EQ(Clients().Value(1, core->entindex(), "m_flDuration"), "2.5");
	// The stamp was taken before RunTicks(1) moved the clock, so it lies one tick behind Now().
	EXPECT_NEAR(std::stof(charged), Now() - g_engineGlobals->interval_per_tick, 1e-3f);
	RunFor(0.5f);
	Fire(core, "StartDischarge");
	RunTicks(1);
	EXPECT_EQ(Clients().Value(1, core->entindex(), "m_nState"), "2");
	// StartDischarge is fired without a value, so the 2.5 from the charge has to remain.
	EXPECT_EQ(Clients().Value(1, core->entindex(), "m_flDuration"), "2.5") << "kept";
	// Half a second has passed, so a stamp that was not renewed would equal the earlier one and
	// fail.
	EXPECT_GT(std::stof(Clients().Value(1, core->entindex(), "m_flStartTime")), std::stof(charged));

	CBaseEntity* early = Make("env_citadel_energy_core", "early", {{"spawnflags", "2"}});
	RunTicks(1);
	EXPECT_EQ(Clients().Value(1, early->entindex(), "m_nState"), "2") << "spawn flag 2 discharges at once";
}

TEST_F(EffectEntityTest, TheEmpDischargesOneBeamAndOneBurstPerTarget)
{
	ConnectViewers();
	Make("info_target", "struck", {{"origin", "100 0 0"}});
	CBaseEntity* emp = Make("env_ilvaneemp", "emp", {{"EndTargetName", "struck"}});
	// The later counts take in every recorded line, so the list is emptied just before the
	// discharge.
	ClearEffectLines();
	Fire(emp, "StartDischarge");
	// Counts the beam entities in the world: null starts the search, and each beam found is passed
	// back to find the next.
	auto beams = [&]
	{
		int count = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "beam"); e;
			 e = gEntList.FindEntityByClassname(e, "beam"))
			++count;
		return count;
	};
	EXPECT_EQ(beams(), 1);
	EXPECT_EQ(Lines("te GaussExplosion").size(), 1u);
	const float first = Now();
	// A short wait before the second start, so that it comes at a later time than the first.
	RunFor(0.2f);
	Fire(emp, "StartDischarge");
	EXPECT_EQ(beams(), 1) << "no second beam";
	EXPECT_EQ(Lines("te GaussExplosion").size(), 1u) << "no second spark burst";
	EXPECT_GT(Now(), first);

	Fire(emp, "Stop");
	// A tick lets the beam's removal finish before the count.
	RunTicks(1);
	EXPECT_EQ(beams(), 0);

	DeveloperLevel developer(1);
	qv::LogCapture log;
	Fire(emp, "SetTargetEnt", "nothing_here");
	EXPECT_TRUE(log.Contains("Unable to find env_ilvaneemp (emp) target nothing_here!\n")) << log.Text();
	// The effect searches as itself: "!self" is the effect, "!activator" is nobody.
	log.Clear();
	// "!self" must resolve, which is shown by the absence of the message; the log was cleared so
	// that the earlier miss cannot count.
	Fire(emp, "SetTargetEnt", "!self");
	EXPECT_FALSE(log.Contains("Unable to find")) << log.Text();
	Fire(emp, "SetTargetEnt", "!activator");
	EXPECT_TRUE(log.Contains("Unable to find env_ilvaneemp (emp) target !activator!\n")) << log.Text();
	// Leaves the effect without a target before the last start.
	Fire(emp, "SetTargetEnt", "nothing_here");
	// The burst from the first discharge is still on record and would spoil the emptiness check
	// below.
	ClearEffectLines();
	Fire(emp, "StartDischarge");
	EXPECT_EQ(beams(), 0) << "no target: the state and the sound only";
	EXPECT_TRUE(Lines("te GaussExplosion").empty());
}

TEST_F(EffectEntityTest, TheAR2ExplosionKeepsItsMaterialNameShortEnough)
{
	AR2Explosion* explosion = AR2Explosion::CreateAR2Explosion(Vector(1, 2, 3));
	ASSERT_NE(explosion, nullptr);
	EXPECT_EQ(explosion->GetAbsOrigin(), Vector(1, 2, 3));
	// Longer than the name may be, to show that it is cut and not refused.
	const std::string longName(300, 'm');
	explosion->SetMaterialName(longName.c_str());
	// The first 254 of the 300 characters are kept.
	EXPECT_EQ(std::string(explosion->m_szMaterialName), longName.substr(0, 254));
	// Null leaves the earlier name in place, as the unchanged length shows.
	explosion->SetMaterialName(nullptr);
	EXPECT_EQ(strlen(explosion->m_szMaterialName), 254u);

	CBaseEntity* trigger = Make("env_ar2explosion", "boom", {{"material", "effects/ar2cloud"}});
	Fire(trigger, "Explode");
	CBaseEntity* made = gEntList.FindEntityByClassname(nullptr, "ar2explosion");
	// The explosion made directly above shares the class name and may be found first; the search
	// then goes on from it to the one the trigger made.
	if (made == explosion)
		made = gEntList.FindEntityByClassname(made, "ar2explosion");
	ASSERT_NE(made, nullptr);
	EXPECT_STREQ(static_cast<AR2Explosion*>(made)->m_szMaterialName, "effects/ar2cloud");
	const EHANDLE handle = made;
	// Just past the explosion's 10 s, so it is the handle that must be read, not the pointer.
	RunFor(10.1f);
	EXPECT_EQ(handle.Get(), nullptr) << "burnt out after 10 s";
}

// --- the under-water bullet ---------------------------------------------------------------------

TEST_F(EffectEntityTest, TheWaterBulletFliesOnAndEndsAtItsFirstTouch)
{
	auto* bullet = static_cast<CWaterBullet*>(CreateEntityByName("waterbullet"));
	ASSERT_NE(bullet, nullptr);
	// The second vector is the direction of flight: a unit vector along x gives a velocity of 1500
	// along x.
	bullet->Spawn(Vector(0, 0, 100), Vector(1, 0, 0));
	EXPECT_EQ(bullet->GetAbsVelocity(), Vector(1500, 0, 0));
	EXPECT_FLOAT_EQ(bullet->GetAbsAngles().y, 0.0f);
	RunFor(0.2f);
	// 1500 units a second for 0.2 s is 300 units. The tolerance of 30 is 0.02 s of flight, which
	// covers rounding to whole ticks.
	EXPECT_NEAR(bullet->GetAbsOrigin().x, 300.0f, 30.0f);
	// The speed along x has to hold under water, so the bullet is not slowed in flight.
	EXPECT_NEAR(bullet->GetAbsVelocity().x, 1500.0f, 1e-2f);

	// Placed relative to where the bullet is now, ahead of it along its path.
	CBaseEntity* wall = CreateDamageTarget("wall", bullet->GetAbsOrigin() + Vector(40, 0, -36));
	ClearEffectLines();
	// Called directly, so the test does not depend on the physics finding the contact.
	bullet->Touch(wall);
	// Being marked is not yet being deleted, which is why the pointer can still be read here.
	EXPECT_TRUE(bullet->IsMarkedForDeletion()) << "removed in the frame it touched";
	EXPECT_EQ(Lines("effect Impact").size(), 1u);
}
} // namespace
