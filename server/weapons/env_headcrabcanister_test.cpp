// The headcrab canister under the host: one flight from launch to its third
// headcrab, the blast's falloff, the flights that stay in the sky box, and
// what the keys and inputs refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/weapons/env_headcrabcanister.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// A solid box that keeps the damage it takes.
class CDamageRecorder : public CBaseEntity
{
public:
	QV_CLASS(CDamageRecorder, CBaseEntity);
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		taken.push_back(info.GetDamage());
		return 1;
	}
	std::vector<float> taken;
};
QV_ENTITY_FACTORY(test_damage_recorder, CDamageRecorder);

// The headcrabs of every kind a canister has released: each keeps it as its owner.
std::vector<CBaseEntity*> ReleasedBy(const CBaseEntity* canister)
{
	std::vector<CBaseEntity*> crabs;
	for (const char* kind : {"npc_headcrab", "npc_headcrab_fast", "npc_headcrab_black"})
	{
		for (CBaseEntity* crab = gEntList.FindEntityByClassname(nullptr, kind); crab;
			 crab = gEntList.FindEntityByClassname(crab, kind))
		{
			if (crab->GetOwnerEntity() == canister)
				crabs.push_back(crab);
		}
	}
	return crabs;
}

int CountLines(const std::vector<std::string>& lines, const std::string& text)
{
	int count = 0;
	for (const std::string& line : lines)
		count += line.find(text) != std::string::npos ? 1 : 0;
	return count;
}

class CanisterTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/canister.world", "-4096 -4096 -16 4096 4096 0 1\n");
		Sounds().clear();
	}
	static std::vector<std::string>& Sounds() { return TestHost().EngineSound().m_log; }

	CEnvHeadcrabCanister* Canister(KeyList keys, const char* name = "canister")
	{
		KeyList all = {{"origin", "0 0 0"},
					   {"angles", "-60 0 0"},
					   {"FlightSpeed", "800"},
					   {"FlightTime", "2"},
					   {"OnLaunched", "probe,Hear,launched"},
					   {"OnImpacted", "probe,Hear,impacted"},
					   {"OnOpened", "probe,Hear,opened"}};
		all.insert(all.end(), keys.begin(), keys.end());
		return static_cast<CEnvHeadcrabCanister*>(Make("env_headcrabcanister", name, all));
	}

	CDamageRecorder* Victim(const Vector& origin)
	{
		auto* victim = static_cast<CDamageRecorder*>(CBaseEntity::Create("test_damage_recorder", origin, vec3_angle));
		victim->SetSolid(SHAPE_BBOX);
		victim->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
		victim->SetTakeDamage(2);
		return victim;
	}
};
} // namespace

TEST_F(CanisterTest, FromLaunchToTheThirdHeadcrab)
{
	CEnvHeadcrabCanister* canister =
		Canister({{"spawnflags", "8192"}, {"HeadcrabCount", "3"}, {"HeadcrabType", "1"}, {"SmokeLifetime", "5"}});
	const Vector impact(0, 0, 0);
	Vector up;
	AnglesToForward(QAngle(-60, 0, 0), up);

	const float launched = Now();
	Fire(canister, "FireCanister");
	// No sky camera: one straight line of speed x time, ending at the impact.
	EXPECT_NEAR((canister->GetAbsOrigin() - (impact + up * 1600.0f)).Length(), 0.0f, 0.5f);
	EXPECT_FALSE(canister->m_Shared.IsInSkybox());
	ASSERT_NE(canister->m_hTrail.Get(), nullptr);
	Fire(canister, "FireCanister");
	RunTicks(1);
	EXPECT_EQ(CountLines(Heard(), "launched"), 1) << "a launched canister ignores another launch";

	// In flight it follows the line; within a second of the ground it warns, once.
	float incoming = -1.0f;
	while (!canister->m_bLanded && Now() < launched + 3.0f)
	{
		RunTicks(1);
		if (incoming < 0.0f && CountLines(Sounds(), "canister/incoming.wav") > 0)
			incoming = Now() - launched;
	}
	ASSERT_TRUE(canister->m_bLanded);
	EXPECT_GE(incoming, 0.8f);
	EXPECT_LE(incoming, 1.2f);
	EXPECT_EQ(CountLines(Sounds(), "canister/incoming.wav") - CountLines(Sounds(), "stop "), 1)
		<< "played once (and stopped at the impact)";
	EXPECT_EQ(CountLines(Sounds(), "canister/explosion.wav"), 1);
	EXPECT_EQ(CountLines(Heard(), "impacted"), 1);
	EXPECT_EQ(canister->GetAbsOrigin(), impact);
	EXPECT_STREQ(STRING(canister->GetModelName()), "models/props_combine/headcrabcannister01b.mdl");
	EXPECT_NE(canister->m_hSmokeTrail.Get(), nullptr);

	// The doors take their second, then the headcrabs come at about 3 s and 1 to 2 s apart.
	std::vector<float> releases;
	float opened = -1.0f;
	while (releases.size() < 3 && Now() < launched + 20.0f)
	{
		RunTicks(1);
		if (opened < 0.0f && CountLines(Heard(), "opened") > 0)
			opened = Now();
		while (ReleasedBy(canister).size() > releases.size())
			releases.push_back(Now());
	}
	ASSERT_GT(opened, 0.0f);
	// Landing within a think of the impact, then the doors' second, of which the first
	// step already takes the longest an animation step may (0.2 s): the canister last
	// animated when it was made.
	EXPECT_NEAR(opened - (launched + 2.0f), 0.8f, 0.05f);
	ASSERT_EQ(releases.size(), 3u);
	EXPECT_NEAR(releases[0] - opened, 3.0f, 0.05f);
	for (size_t i = 1; i < releases.size(); ++i)
	{
		EXPECT_GE(releases[i] - releases[i - 1], 1.0f - 0.02f);
		EXPECT_LE(releases[i] - releases[i - 1], 2.0f + 0.02f);
	}
	EXPECT_STREQ(ReleasedBy(canister)[0]->GetClassname(), "npc_headcrab_fast");
	EXPECT_EQ(canister->m_nHeadcrabCount, 0);
	RunFor(3.0f);
	EXPECT_EQ(ReleasedBy(canister).size(), 3u) << "and no more";
	// Each release is a real fast headcrab that has climbed out and left the canister.
	EXPECT_EQ(CountEntitiesOfClass("npc_headcrab_fast"), 3);
	for (CBaseEntity* crab = gEntList.FindEntityByClassname(nullptr, "npc_headcrab_fast"); crab;
		 crab = gEntList.FindEntityByClassname(crab, "npc_headcrab_fast"))
	{
		EXPECT_EQ(crab->GetOwnerEntity(), canister);
		EXPECT_EQ(crab->GetMoveParent(), nullptr);
	}
}

TEST_F(CanisterTest, TheBlastFallsOffOverTheLastThreeQuartersOfItsRadius)
{
	struct Row
	{
		float radius, distance, damage;
	} rows[] = {
		{400.0f, 0.0f, 100.0f},	  // at the point
		{400.0f, 100.0f, 100.0f}, // a quarter out: still the whole of it
		{400.0f, 250.0f, 25.0f},  // ((400 - 250) / 300)^2
		{400.0f, 399.0f, 0.0f},	  // at the edge: nothing left
		{400.0f, 406.0f, -1.0f},  // only its box reaches in: untouched, not hurt more the farther it is
		{0.0f, 0.0f, -1.0f},	  // without a radius there is no blast at all
	};
	for (const Row& row : rows)
	{
		CEnvHeadcrabCanister* canister = Canister({{"spawnflags", "8192"}, {"Damage", "100"},
												   {"DamageRadius", std::to_string(row.radius).c_str()}});
		CDamageRecorder* victim = Victim(Vector(row.distance, 0, 0));
		canister->Blast(Vector(0, 0, 0));
		if (row.damage < 0.0f)
		{
			EXPECT_TRUE(victim->taken.empty()) << "radius " << row.radius;
		}
		else
		{
			const float taken = victim->taken.empty() ? 0.0f : victim->taken[0];
			EXPECT_NEAR(taken, row.damage, 0.5f) << "at " << row.distance << " of " << row.radius;
		}
		UTIL_Remove(canister);
		UTIL_Remove(victim);
		RunTicks(1);
	}
}

TEST_F(CanisterTest, ACanisterGetsItsKindOfHeadcrabReadyAtSpawn)
{
	ASSERT_FALSE(engine->IsModelPrecached("models/headcrabblack.mdl")) << "nothing else has it ready yet";
	Canister({{"spawnflags", "8192"}, {"HeadcrabType", "2"}});
	EXPECT_TRUE(engine->IsModelPrecached("models/headcrabblack.mdl"));
}

TEST_F(CanisterTest, FlightsInTheSkyBoxRepeatAsOftenAsTheCountSays)
{
	Make("sky_camera", "sky", {{"origin", "0 0 2000"}, {"scale", "16"}});
	struct Row
	{
		const char* count;
		int launches; // in 30 s of flights of 1 s and pauses of 3 s
	} rows[] = {{"2", 2}, {"0", 8}};
	for (const Row& row : rows)
	{
		Heard().clear();
		CEnvHeadcrabCanister* canister = Canister({{"FlightTime", "1"},
												   {"SkyboxCannisterCount", row.count},
												   {"MinSkyboxRefireTime", "0"},
												   {"MaxSkyboxRefireTime", "0"}});
		Fire(canister, "FireCanister");
		EXPECT_TRUE(canister->m_Shared.IsInSkybox());
		EXPECT_STREQ(STRING(canister->GetModelName()), "models/props_combine/headcrabcannister01a_skybox.mdl");
		RunFor(0.5f);
		Fire(canister, "FireCanister"); // in flight: ignored
		RunFor(29.5f);
		EXPECT_EQ(CountLines(Heard(), "launched"), row.launches) << "count " << row.count;
		EXPECT_FALSE(canister->m_bLanded) << "a sky-box canister never lands";
		UTIL_Remove(canister);
		RunTicks(1);
	}
}

TEST_F(CanisterTest, KeysAndInputsThatAreRefused)
{
	// "HeadcrabType" picks one of three classes; other values become the first, with a warning.
	struct Row
	{
		const char* type;
		int kept;
		bool warns;
	} rows[] = {{"0", 0, false}, {"2", 2, false}, {"3", 0, true}, {"-1", 0, true}};
	for (const Row& row : rows)
	{
		qv::LogCapture log;
		CEnvHeadcrabCanister* canister = Canister({{"HeadcrabType", row.type}}, "odd");
		EXPECT_EQ(canister->m_nHeadcrabType, row.kept) << row.type;
		EXPECT_EQ(log.Contains("env_headcrabcanister odd: \"HeadcrabType\""), row.warns) << log.Text();
		UTIL_Remove(canister);
	}

	// A canister lying there from the start releases when fired, or on "SpawnHeadcrabs"
	// only when it waits for that input.
	for (int flags : {0x1000, 0x1000 | 0x8000})
	{
		CEnvHeadcrabCanister* canister =
			Canister({{"spawnflags", std::to_string(flags).c_str()}, {"HeadcrabCount", "2"}}, "lying");
		EXPECT_TRUE(canister->m_bLanded);
		EXPECT_TRUE(canister->m_bOpened);
		Fire(canister, "SpawnHeadcrabs");
		RunFor(0.5f);
		EXPECT_EQ(ReleasedBy(canister).size(), (flags & 0x8000) ? 1u : 0u) << flags;
		UTIL_Remove(canister);
		RunTicks(1);
	}

	// A model without "open" opens at once; without "headcrab" a release still counts.
	CEnvHeadcrabCanister* plain = Canister({{"spawnflags", std::to_string(0x1000 | 0x4000).c_str()},
											{"HeadcrabCount", "2"}}, "plain");
	EXPECT_FALSE(plain->m_bOpened) << "waits for its input";
	CBaseEntity::PrecacheModel("models/props/crate.mdl");
	plain->SetModel("models/props/crate.mdl");
	Fire(plain, "OpenCanister");
	EXPECT_TRUE(plain->m_bOpened);
	plain->HeadcrabCanisterSpawnHeadcrabThink();
	EXPECT_EQ(plain->m_nHeadcrabCount, 1);
	EXPECT_TRUE(ReleasedBy(plain).empty());
}

TEST_F(CanisterTest, AHeadcrabTypeASavedGameGivesOutOfRangeReleasesTheFirstKind)
{
	for (const int type : {1929379843, -5, 3})
	{
		SCOPED_TRACE(type);
		CEnvHeadcrabCanister* canister = Canister(
			{{"spawnflags", std::to_string(0x1000 | 0x8000).c_str()}, {"HeadcrabCount", "1"}, {"HeadcrabType", "2"}},
			"waiting");
		canister->m_nHeadcrabType = type;
		auto* restored = ReloadWithFieldOutOfRange<CEnvHeadcrabCanister>("waiting", "m_nHeadcrabType", type, 0, 2, 0);
		ASSERT_NE(restored, nullptr);
		m_probe = gEntList.FindEntityByName(nullptr, "probe");
		Fire(restored, "SpawnHeadcrabs");
		RunFor(0.5f);
		const std::vector<CBaseEntity*> crabs = ReleasedBy(restored);
		ASSERT_EQ(crabs.size(), 1u);
		EXPECT_STREQ(crabs[0]->GetClassname(), "npc_headcrab");
		UTIL_Remove(restored);
		RunTicks(1);
	}
}

TEST_F(CanisterTest, AFlightSavedHalfWayLandsAfterTheLoad)
{
	CEnvHeadcrabCanister* canister = Canister({{"spawnflags", "8192"}, {"HeadcrabCount", "1"}});
	Fire(canister, "FireCanister");
	RunFor(1.0f);
	const Vector midway = canister->GetAbsOrigin();
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	auto* restored = static_cast<CEnvHeadcrabCanister*>(gEntList.FindEntityByName(nullptr, "canister"));
	ASSERT_NE(restored, nullptr);
	EXPECT_LT((restored->GetAbsOrigin() - midway).Length(), 1.0f);
	EXPECT_FALSE(restored->m_bLanded);
	EXPECT_EQ(restored->m_Shared.m_flFlightSpeed, 800.0f);
	RunFor(7.0f);
	EXPECT_TRUE(restored->m_bLanded);
	EXPECT_LT(restored->GetAbsOrigin().Length(), 0.5f) << "on its impact point";
	EXPECT_EQ(ReleasedBy(restored).size(), 1u);
}
