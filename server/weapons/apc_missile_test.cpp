// The armoured car's rocket: how its homing rate and aim point change in
// flight, which hint sends it elsewhere, the boat gun's cone search, and its
// delayed starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/weapons/apc_missile.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "shared/entity/entity_consts.h"

namespace
{
// A solid box the rockets aim at; its velocity is only reported, it never moves.
class CAPCTestMark : public CBaseEntity
{
public:
	QV_CLASS(CAPCTestMark, CBaseEntity);
	void Spawn() override
	{
		// Traces can only meet the mark if it is solid, and the 32-unit cube is centred on the
		// origin, so aim points can be worked out from the mark's position alone.
		SetSolid(SHAPE_BBOX);
		UTIL_SetSize(this, Vector(-16, -16, -16), Vector(16, 16, 16));
		m_takedamage = DAMAGEABLE_YES;
		// Far more health than the rockets' blasts take, so a mark outlives the test that uses it.
		SetHealth(100000);
	}
};
QV_ENTITY_FACTORY(test_apc_mark, CAPCTestMark);

class APCMissileTest : public HandWeaponTest
{
protected:
	void TearDown() override
	{
		// The list holds handles, not pointers: an entity that went away during the test, such as
		// a rocket that blew up, reads as null here and is skipped.
		for (const EHANDLE& entity : made)
			if (entity.Get())
				UTIL_Remove(entity.Get());
		// Removal is deferred, so one tick has to run for the entities to be gone before the base
		// fixture takes its own world apart.
		RunTicks(1);
		HandWeaponTest::TearDown();
	}
	CBaseEntity* Mark(const Vector& at, const char* name = nullptr)
	{
		CBaseEntity* mark = CBaseEntity::Create("test_apc_mark", at, QAngle());
		if (name)
			mark->SetName(AllocPooledString(name));
		made.push_back(mark);
		return mark;
	}
	CAPCMissile* Rocket(const Vector& at, const Vector& velocity, CBaseEntity* owner)
	{
		QAngle angles;
		// The rocket is turned to face along its velocity, so its heading and its motion agree
		// from the first tick.
		VectorToAngles(velocity, angles);
		CAPCMissile* rocket = CAPCMissile::Create(at, angles, velocity, owner);
		EXPECT_NE(rocket, nullptr);
		made.push_back(rocket);
		return rocket;
	}
	CLaserDot* Dot(const Vector& at, CBaseEntity* owner, CBaseEntity* target)
	{
		auto* dot = static_cast<CLaserDot*>(CreateLaserDot(at, owner, false));
		SetLaserDotTarget(dot, target);
		made.push_back(dot);
		return dot;
	}
	// A hint volume of half-size 200 around the point, activated now.
	CInfoAPCMissileHint* Hint(const Vector& at, const char* name, const char* target)
	{
		// The hint does not go through DispatchSpawn here, so its solidity and bounds are set by
		// hand. Activate looks the target up by name, which means the mark it names must already
		// have been made.
		auto* hint = static_cast<CInfoAPCMissileHint*>(CreateEntityByName("info_apc_missile_hint"));
		hint->SetName(AllocPooledString(name));
		hint->m_target = AllocPooledString(target);
		hint->SetAbsOrigin(at);
		hint->SetSolid(SHAPE_BBOX);
		UTIL_SetSize(hint, Vector(-200, -200, -200), Vector(200, 200, 200));
		hint->Activate();
		made.push_back(hint);
		return hint;
	}

	std::vector<EHANDLE> made;
};

TEST_F(APCMissileTest, TheHomingRateCreepsTowardAFixedRateAtABullseyeAndStopsPastTheTarget)
{
	CBaseEntity* gun = Mark(Vector(0, 0, 64));
	CBaseEntity* bullseye = Mark(Vector(3000, 0, 64));
	// The mark stays an ordinary box; only its class name makes the rocket treat it as a bullseye.
	bullseye->SetClassname("npc_bullseye");
	CLaserDot* dot = Dot(Vector(3000, 0, 64), gun, bullseye);
	CAPCMissile* rocket = Rocket(Vector(100, 0, 64), Vector(1500, 0, 0), gun);
	rocket->StartSeeking();
	Vector point;
	float rate = 0.0f;
	// The rate may grow by this much in one call. It scales with the tick length, so the growth
	// per second is the same at any tick rate.
	const float step = 0.01f * g_engineGlobals->interval_per_tick;
	rocket->ComputeSeekPoint(dot, point, rate);
	EXPECT_NEAR(rate, 0.025f + step, 1e-6f);
	// Half a step below the fixed rate: a full step would overshoot 0.125 by half a step, so this
	// call shows the clamp, and the one after it shows that the rate stays there.
	rocket->m_flLastHomingSpeed = 0.125f - step * 0.5f;
	rocket->ComputeSeekPoint(dot, point, rate);
	EXPECT_FLOAT_EQ(rate, 0.125f) << "never past it";
	rocket->ComputeSeekPoint(dot, point, rate);
	EXPECT_FLOAT_EQ(rate, 0.125f);

	// Past an ordinary target as seen from the shooter: no more turning.
	CBaseEntity* mark = Mark(Vector(2000, 0, 64));
	SetLaserDotTarget(dot, mark);
	// Seen from the gun at x = 0, a rocket at x = 2500 has gone past the mark at x = 2000, while
	// one at x = 1500 has not. The sideways offset of 300 does not change which side it is on.
	rocket->SetAbsOrigin(Vector(2500, 300, 64));
	rocket->ComputeSeekPoint(dot, point, rate);
	EXPECT_EQ(rate, 0.0f);
	// The remembered rate is cleared as well, so once the rocket is short of the target again the
	// rate builds up from zero.
	EXPECT_EQ(rocket->m_flLastHomingSpeed, 0.0f);
	rocket->SetAbsOrigin(Vector(1500, 300, 64));
	rocket->ComputeSeekPoint(dot, point, rate);
	EXPECT_GT(rate, 0.0f) << "still short of it";
}

TEST_F(APCMissileTest, AHighFarRocketAimsAtTheTargetsHeightTwoThousandUnitsAhead)
{
	CBaseEntity* gun = Mark(Vector(0, 0, 64));
	CBaseEntity* mark = Mark(Vector(6000, 0, 64));
	CLaserDot* dot = Dot(mark->GetAbsOrigin(), gun, mark);
	struct Row
	{
		// At 600 and 550 up the aim is 2000 ahead of the rocket: 100 + 2000 = 2100. At 400 up it
		// is halfway between that point and the mark itself: (2100 + 6000) / 2 = 4050. The aim
		// point's height is the mark's in every row.
		float height; // above the target
		float expectedX; // of the aim point; the rocket is at x = 100
	} rows[] = {{600.0f, 2100.0f}, {550.0f, 2100.0f}, {400.0f, 4050.0f}};
	for (const Row& row : rows)
	{
		CAPCMissile* rocket = Rocket(Vector(100, 0, 64 + row.height), Vector(1500, 0, 0), gun);
		rocket->StartSeeking();
		rocket->m_flIgnitionTime = Now() - 0.3f; // guiding for a while, but not yet 0.6 s
		Vector point;
		float rate = 0.0f;
		rocket->ComputeSeekPoint(dot, point, rate);
		EXPECT_NEAR(point.x, row.expectedX, 1.0f) << row.height;
		EXPECT_NEAR(point.z, 64.0f, 0.5f) << row.height;
		// Aiming at a point short of the mark must not count as having reached it.
		EXPECT_EQ(rocket->m_flReachedTargetTime, 0.0f);
	}
}

TEST_F(APCMissileTest, TheLastActivatedOfTwoHintsWithOneNameIsTriedFirst)
{
	// The order of creation matters below: the three marks take places 0 to 2 in the list of made
	// entities and the hints follow from place 3.
	CBaseEntity* first = Mark(Vector(3000, 600, 0), "first_crate");
	CBaseEntity* second = Mark(Vector(3000, 700, 0), "second_crate");
	Mark(Vector(3000, 800, 0), "other_crate");
	Hint(Vector(3000, 0, 0), "bend", "first_crate");
	Hint(Vector(3000, 0, 0), "bend", "second_crate");
	Hint(Vector(3000, 0, 0), "elsewhere", "other_crate");
	{
		ConVarValue developer("developer", "1");
		qv::LogCapture log;
		// This hint is the last one activated under the name "bend", but it has no target, so the
		// searches below have to pass it over and still find the crate of the one before.
		Hint(Vector(3000, 0, 0), "bend", "no_such_crate");
		EXPECT_NE(log.Text().find("Could not find target 'no_such_crate'"), std::string::npos);
	}
	CAPCMissile* rocket = Rocket(Vector(0, 0, 0), Vector(1500, 0, 0), nullptr);
	rocket->SetThink(nullptr); // held where it is
	// The aim starts at y = -400, outside the volume, which spans y = -200 to 200. Moving at 200
	// units per second it reaches the near face after one second; with the velocity reversed it
	// only gets farther away.
	const Vector aim(3000, -400, 0);
	const Vector moving(0, 200, 0);
	EXPECT_EQ(CInfoAPCMissileHint::FindHintTarget(rocket, AllocPooledString("bend"), aim, moving), second);
	// Place 4 is the hint that leads to the second crate. With it removed, the older hint of the
	// same name has to answer.
	UTIL_Remove(made[4].Get());
	EXPECT_EQ(CInfoAPCMissileHint::FindHintTarget(rocket, AllocPooledString("bend"), aim, moving), first);
	EXPECT_EQ(CInfoAPCMissileHint::FindHintTarget(rocket, STRING_NONE, aim, moving), nullptr);
	// An aim that never reaches the volume, or one off by more than 30 degrees.
	EXPECT_EQ(CInfoAPCMissileHint::FindHintTarget(rocket, AllocPooledString("bend"), aim, Vector(0, -200, 0)),
			  nullptr);
	EXPECT_EQ(CInfoAPCMissileHint::FindHintTarget(rocket, AllocPooledString("bend"), Vector(0, -3000, 0), moving),
			  nullptr);
}

TEST_F(APCMissileTest, AHintBendsARocketInFlightTowardItsTargetAndKeepsItsOwnCopyOfTheName)
{
	CBaseEntity* gun = Mark(Vector(0, 0, 64));
	CBaseEntity* aimed = Mark(Vector(3000, -400, 64));
	aimed->SetAbsVelocity(Vector(0, 200, 0));
	CBaseEntity* crate = Mark(Vector(3000, 600, 64), "side_crate");
	Hint(Vector(3000, 0, 64), "bend", "side_crate");
	// The dot is not handed to the rocket: the two have only their owner, the gun, in common.
	Dot(aimed->GetAbsOrigin(), gun, aimed);
	CAPCMissile* rocket = Rocket(Vector(100, 0, 64), Vector(1500, 0, 0), gun);
	{
		// The new text has the same length, so it is written over the old in the same storage. Had
		// the rocket kept the pointer, its hint would now read "xxxx".
		std::string name = "bend";
		rocket->SetGuidanceHint(name.c_str());
		name = "xxxx";
	}
	EXPECT_STREQ(STRING(rocket->m_strHint), "bend");
	rocket->StartSeeking();
	RunSeconds(0.5f);
	EXPECT_EQ(rocket->m_hSpecificTarget.Get(), crate);
	// The aimed mark lies at y = -400 and the crate at y = 600, so the sign of the sideways speed
	// alone tells which of them the rocket is following.
	EXPECT_GT(rocket->GetAbsVelocity().y, 0.0f) << "turning toward the hint's crate";
}

TEST_F(APCMissileTest, TheConeSearchFindsOnlySolidRocketsWithinTheAngle)
{
	// From the origin along x the three rockets lie at 0, about 26.6 and about 0.6 degrees. A cone
	// of 2.5 degrees therefore holds the first and the third, and one of 40 degrees holds them
	// all; the third is newest but must be passed over while it is not solid.
	CAPCMissile* ahead = Rocket(Vector(1000, 0, 0), Vector(1500, 0, 0), nullptr);
	CAPCMissile* aside = Rocket(Vector(1000, 500, 0), Vector(1500, 0, 0), nullptr);
	CAPCMissile* starting = Rocket(Vector(1000, -10, 0), Vector(1500, 0, 0), nullptr);
	starting->StartSeeking(); // not solid for its first 0.3 s
	struct Row
	{
		Vector direction;
		float angle;
		CAPCMissile* found;
	} rows[] = {
		{Vector(1, 0, 0), 0.0f, nullptr}, // nothing exactly on the line beats cos 0 strictly
		{Vector(1, 0, 0), 2.5f, ahead},
		{Vector(0, 1, 0), 90.0f, aside}, // newest first
		{Vector(-1, 0, 0), 90.0f, nullptr},
	};
	for (const Row& row : rows)
		EXPECT_EQ(FindAPCMissileInCone(Vector(0, 0, 0), row.direction, row.angle), row.found)
			<< row.direction.x << " " << row.direction.y << " " << row.angle;
	EXPECT_EQ(FindAPCMissileInCone(Vector(0, 0, 0), Vector(1, 0, 0), 40.0f), aside) << "the newer of two in the cone";
}

TEST_F(APCMissileTest, ARocketStartedToExplodeBlowsOnceAndFliesOnUntilItTouchesSomething)
{
	CAPCMissile* rocket = Rocket(Vector(700, 0, 100), Vector(200, 0, 0), nullptr);
	EHANDLE handle = rocket;
	rocket->ExplodeAfter(0.3f);
	EXPECT_TRUE(rocket->m_bGuidingDisabled);
	RunSeconds(0.4f);
	// The test must stop here if the rocket is gone, because the next line reads it through the
	// handle.
	ASSERT_NE(handle.Get(), nullptr) << "the blast leaves the rocket flying";
	// With no think left, nothing can set off a second blast while the rocket flies on.
	EXPECT_EQ(rocket->GetThink(), nullptr);
	// At 200 units per second the 300 units to the wall take 1.5 seconds; the two waits add up to
	// 2.4.
	RunSeconds(2.0f); // the wall at x = 1000
	EXPECT_EQ(handle.Get(), nullptr);
}
TEST_F(APCMissileTest, AHintPlacedByTheMapTakesItsBrushModelAsItsVolume)
{
	// The map's brush model is not precached before the hint spawns: it must see to that itself.
	Mark(Vector(0, 600, 0), "map_crate");
	auto* hint = static_cast<CInfoAPCMissileHint*>(CreateEntityByName("info_apc_missile_hint"));
	hint->KeyValue("targetname", "map_hint");
	hint->KeyValue("model", "*3");
	hint->KeyValue("target", "map_crate");
	// Listed before it spawns, so TearDown removes it even if a later check fails.
	made.push_back(hint);
	{
		qv::LogCapture log;
		// Spawn takes the volume from the model, and Activate then finds the target, which is why
		// the crate was made first.
		DispatchSpawn(hint);
		hint->Activate();
		EXPECT_EQ(log.Text().find("not precached"), std::string::npos) << log.Text();
	}
	EXPECT_STREQ(STRING(hint->GetModelName()), "*3");
	EXPECT_EQ(hint->GetSolid(), SHAPE_BSP);
	EXPECT_TRUE(hint->GetSolidFlags() & 0x4) << "a volume, not something to run into";
	EXPECT_EQ(hint->m_hTarget.Get(), made.front().Get());
}
} // namespace

TEST_F(APCMissileTest, ARocketBlowsUpWithTheSkillDamageOfItsBlast)
{
	ConVar* damage = cvar->FindVar("sk_apc_missile_damage");
	ASSERT_NE(damage, nullptr);
	// The expected magnitude below is the variable's default, so a value left by an earlier test
	// must not remain.
	damage->ResetToDefault();
	CAPCMissile* rocket = Rocket(Vector(300, 0, 100), Vector(100, 0, 0), nullptr);
	// Old effect lines are dropped so that the first explosion found afterwards is this rocket's.
	ClearEffectLines();
	rocket->ExplodeAfter(0.1f);
	RunSeconds(0.2f);
	const std::vector<std::string> blasts = TempEntLines("te Explosion");
	ASSERT_FALSE(blasts.empty());
	EXPECT_EQ(TempEntValue(blasts.front(), "m_nMagnitude"), 15.0f) << blasts.front();
}

// Game code that reads a skill value by its name reads a variable that exists:
// every "sk_" name in the libraries' sources is a registered console variable.
TEST(SkillValues, EveryNameTheCodeUsesIsRegistered)
{
	namespace fs = std::filesystem;
	// Only names written whole between quotes are matched; a name put together at run time is not
	// seen.
	const std::regex name("\"(sk_[a-z0-9_]+)\"");
	int seen = 0;
	for (const char* folder : {"server", "shared"})
	{
		for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(qv::SourceDir()) / folder))
		{
			const std::string path = entry.path().string();
			if (!entry.is_regular_file() || path.find("test") != std::string::npos ||
				(entry.path().extension() != ".cpp" && entry.path().extension() != ".h"))
				continue;
			std::ifstream file(path);
			const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
			// The count goes up for each use, so a name read in two places counts twice.
			for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it, ++seen)
				EXPECT_NE(cvar->FindVar((*it)[1].str().c_str()), nullptr) << (*it)[1].str() << " in " << path;
		}
	}
	// Without this a search that matched nothing would pass, since the loop would have checked no
	// name at all.
	EXPECT_GT(seen, 100) << "the sources were found";
}
