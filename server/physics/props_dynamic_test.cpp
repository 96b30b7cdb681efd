// Dynamic and ornament props on the tests' own models (testdata/game).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/engine_interfaces.h"
#include "server/physics/props.h"
#include "server/physics/props_test_util.h"

namespace
{
using Lines = std::vector<std::string>;

// Dynamic props are spawned from key values, driven with inputs and simulated time, and judged by
// their sequence, effects, solidity and outputs. Lever() ties the two animation outputs to a
// probe, so Heard() returns them in the order they fired, and a test interested in later outputs
// clears that list first. RunFor() moves the clock between checks, by lengths that fall just
// before or after a known moment of an animation. The last two tests look at state left by
// spawning and by attaching, and let no time pass.
class DynamicPropTest : public PropLogicTest
{
protected:
	// A lever whose animation outputs reach the probe.
	CDynamicProp* Lever(KeyList keys = {})
	{
		keys.insert(keys.begin(), {{"model", "models/tests/lever.mdl"},
								   {"OnAnimationBegun", "probe,Hear,begun"},
								   {"OnAnimationDone", "probe,Hear,done"}});
		// The cast gives null when nothing was made or the entity is of another class, so callers
		// check the result before using it.
		return dynamic_cast<CDynamicProp*>(Make("prop_dynamic", "lever", keys));
	}
};

TEST_F(DynamicPropTest, ANamedSequencePlaysOnceAndTheDefaultComesBack)
{
	CDynamicProp* lever = Lever({{"DefaultAnim", "idle"}});
	ASSERT_NE(lever, nullptr);
	RunFor(0.2f);
	EXPECT_EQ(lever->GetSequence(), lever->LookupSequence("idle"));
	EXPECT_FALSE(lever->GetFlags() & FL_STATICPROP);

	Fire(lever, "SetAnimation", "swing");
	RunFor(1.0f);
	EXPECT_EQ(lever->GetSequence(), lever->LookupSequence("swing")) << "two seconds long: still swinging";
	RunFor(1.5f);
	EXPECT_EQ(lever->GetSequence(), lever->LookupSequence("idle"));
	// In order: idle begins at spawn, swing begins, swing ends, idle begins again. Idle being cut
	// short by the input reports no end.
	EXPECT_EQ(Heard(), (Lines{"lever:begun", "lever:begun", "lever:done", "lever:begun"}));

	// The looping idle never reports an end.
	Heard().clear();
	RunFor(3.0f);
	EXPECT_TRUE(Heard().empty());
}

TEST_F(DynamicPropTest, AnUnknownSequenceIsPrintedFallsBackToTheFirstAndBeginsNothing)
{
	CDynamicProp* lever = Lever();
	ASSERT_NE(lever, nullptr);
	EXPECT_TRUE(lever->GetFlags() & FL_STATICPROP) << "nothing to play: the prop stays idle";
	Fire(lever, "SetAnimation", "swing");
	RunFor(0.2f);
	qv::LogCapture log;
	Fire(lever, "SetAnimation", "nosuch");
	RunFor(0.2f);
	EXPECT_TRUE(log.Contains("Dynamic prop lever: no sequence named:nosuch")) << log.Text();
	EXPECT_EQ(log.Warnings().find("no sequence named"), std::string::npos) << "printed, not warned";
	EXPECT_EQ(lever->GetSequence(), 0);
	// The one line is from "swing". The failed request interrupts that sequence, yet adds neither
	// a beginning nor an end.
	EXPECT_EQ(Heard(), (Lines{"lever:begun"}));
}

TEST_F(DynamicPropTest, TheInputEventOfASequenceReachesTheProp)
{
	CDynamicProp* lever = Lever();
	ASSERT_NE(lever, nullptr);
	Fire(lever, "SetAnimation", "pull");
	RunFor(0.3f);
	EXPECT_FALSE(lever->IsEffectActive(EFFECTF_NODRAW));
	// The checks fall at 0.3 and 0.8 seconds, one on each side of the event inside "pull".
	RunFor(0.5f);
	EXPECT_TRUE(lever->IsEffectActive(EFFECTF_NODRAW)) << "the pull's event turns the lever off half way";
	Fire(lever, "Enable");
	EXPECT_FALSE(lever->IsEffectActive(EFFECTF_NODRAW));
	Fire(lever, "Disable");
	EXPECT_TRUE(lever->IsEffectActive(EFFECTF_NODRAW));
}

TEST_F(DynamicPropTest, ARandomAnimatorWaitsItsIntervalBetweenIdles)
{
	CDynamicProp* lever = Lever({{"RandomAnimation", "1"}, {"MinAnimTime", "5"}, {"MaxAnimTime", "10"}});
	ASSERT_NE(lever, nullptr);
	for (int round = 0; round < 3; ++round)
	{
		// The member holds an absolute time, so the current time is taken off to get the wait.
		// From the second round on it is read about 0.3 seconds after an idle began, and must
		// still lie at least 5 seconds ahead.
		float due = lever->m_flNextRandAnim - g_engineGlobals->curtime;
		EXPECT_GE(due, 5.0f - 0.01f);
		EXPECT_LE(due, 10.0f + 0.01f);
		Heard().clear();
		// Stops 0.2 seconds short of the due time; the next 0.5 seconds carry the clock 0.3 past
		// it, for example from 6.8 to 7.3 when 7 is due.
		RunFor(due - 0.2f);
		EXPECT_TRUE(Heard().empty()) << "round " << round << ": no idle before its time";
		RunFor(0.5f);
		EXPECT_EQ(Heard(), (Lines{"lever:begun"})) << "round " << round;
		EXPECT_EQ(lever->GetSequence(), lever->LookupSequence("idle"));
	}
}

TEST_F(DynamicPropTest, SpawnDecidesHowThePropCollides)
{
	CDynamicProp* loose = Lever({{"solid", "0"}});
	ASSERT_NE(loose, nullptr);
	EXPECT_EQ(loose->GetSolid(), SHAPE_OBB) << "an oriented box";
	EXPECT_TRUE(loose->CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID));

	// Being disabled hides this prop but leaves it solid with a physics object, and spawn flag 64
	// turns on the hit boxes for its render box.
	CDynamicProp* solid = Lever({{"solid", "6"}, {"StartDisabled", "1"}, {"spawnflags", "64"}});
	ASSERT_NE(solid, nullptr);
	EXPECT_FALSE(solid->CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID));
	EXPECT_NE(solid->VPhysicsGetObject(), nullptr);
	EXPECT_TRUE(solid->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_TRUE(solid->m_bUseHitboxesForRenderBox);

	auto* cranked = dynamic_cast<CDynamicProp*>(
		Make("prop_dynamic", "machine", {{"model", "models/tests/cranked.mdl"}, {"solid", "6"}}));
	ASSERT_NE(cranked, nullptr);
	EXPECT_TRUE(cranked->CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID)) << "its bones collide in its place";
	EXPECT_EQ(cranked->VPhysicsGetObject(), nullptr);

	auto* old = Make("dynamic_prop", "old", {{"model", "models/tests/lever.mdl"}});
	ASSERT_NE(old, nullptr);
	EXPECT_STREQ(old->GetClassname(), "prop_dynamic");
}

TEST_F(DynamicPropTest, AnOrnamentFollowsItsOwnerOrStaysHidden)
{
	auto* lost = dynamic_cast<COrnamentProp*>(Make(
		"prop_dynamic_ornament", "hat", {{"model", "models/tests/lever.mdl"}, {"InitialOwner", "nobody"}}));
	ASSERT_NE(lost, nullptr);
	EXPECT_TRUE(lost->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_TRUE(lost->CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID));
	EXPECT_EQ(lost->GetMoveParent(), nullptr);

	CBaseEntity* owner = Make("prop_dynamic", "owner", {{"model", "models/tests/lever.mdl"}});
	// Naming an existing entity both shows the ornament and parents it; detaching hides it again.
	Fire(lost, "SetAttached", "owner");
	EXPECT_FALSE(lost->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(lost->GetMoveParent(), owner);
	Fire(lost, "Detach");
	EXPECT_TRUE(lost->IsEffectActive(EFFECTF_NODRAW));
}
} // namespace
