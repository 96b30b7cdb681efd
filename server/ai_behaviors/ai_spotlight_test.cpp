// The NPC searchlight: its turn rate, the cone it keeps to, the width of the
// beam against the world, the entities it builds, and a save in mid-turn.
#include <gtest/gtest.h>

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_spotlight.h"
#include "server/effects/beam.h"
#include "server/entry/engine_interfaces.h"
#include "server/effects/sprite.h"
#include "server/entity/entitylist.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"

namespace
{
// Both vectors must have unit length. The clamp absorbs rounding: a dot product a hair above 1
// would make acos return NaN, and comparisons against NaN fail.
float DegreesBetween(const Vector& a, const Vector& b)
{
	return std::acos(std::clamp(DotProduct(a, b), -1.0f, 1.0f)) * 180.0f / static_cast<float>(M_PI);
}

// A unit vector in the horizontal plane: 0 degrees is +x, 90 is +y, and z stays 0, so a change in
// z shows the beam leaving that plane.
Vector Direction(float yawDegrees)
{
	const float r = yawDegrees * static_cast<float>(M_PI) / 180.0f;
	return Vector(std::cos(r), std::sin(r), 0.0f);
}

// Stands one NPC on a slab and gives the test a searchlight that belongs to the fixture, not to
// the NPC. Each test has to call Init with m_npc before it creates or updates the light.
class SpotlightTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The slab's top is at z 6000, the same height the NPC spawns at.
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, 5984), Vector(4096, 4096, 6000), 1);
		m_npc = SpawnGenericNPC("searcher", Vector(0, 0, 6000)); // far above the office
		RunTicks(1);
		// Read after the tick, so it is the place the NPC really holds when the test starts.
		m_eye = m_npc->GetAbsOrigin();
		// The frame time scales each turn: at 45 degrees per second one update may cover 4.5
		// degrees.
		g_engineGlobals->frametime = 0.1f;
	}
	void TearDown() override
	{
		// The light is a fixture member and outlives TearDown, so its entities are removed while
		// the level still exists.
		m_light.SpotlightDestroy();
		EntityLevelTest::TearDown();
	}
	static int Count(const char* className)
	{
		int count = 0;
		// Passing the last match back in continues the search behind it; null starts it at the
		// beginning.
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, className); e;
			 e = gEntList.FindEntityByClassname(e, className))
			++count;
		return count;
	}

	CAI_BaseNPC* m_npc = nullptr;
	// Where the beam starts: the NPC's origin, without an attachment.
	Vector m_eye;
	CAI_Spotlight m_light;
};
} // namespace

TEST(SpotlightTurnRate, RisesSmoothlyFromTenToFortyFiveDegreesPerSecond)
{
	// The rates follow 10 + 35 * (3x² - 2x³), with x = angle / 45 held at 1 from 45 degrees on. At
	// 2 degrees x is 0.0444 and the rate about 10.2; at 22.5 degrees x is 0.5, the bracket is 0.5
	// and the rate 27.5.
	const struct
	{
		float angle;
		float rate;
	} cases[] = {{0.0f, 10.0f}, {2.0f, 10.0f + 35.0f * (3 * 0.04444f * 0.04444f - 2 * 0.04444f * 0.04444f * 0.04444f)},
				 {22.5f, 27.5f}, {45.0f, 45.0f}, {90.0f, 45.0f}, {180.0f, 45.0f}};
	for (const auto& c : cases)
		EXPECT_NEAR(CAI_Spotlight::TurnRate(c.angle), c.rate, 1e-3f) << c.angle;
	EXPECT_GT(CAI_Spotlight::TurnRate(2.0f), 10.0f);
}

TEST(SpotlightCone, KeepsTheBeamWithinTheConeInThePlaneOfFacingAndTarget)
{
	const Vector facing(1, 0, 0);
	const Vector sixtyOff = Direction(60.0f);
	const Vector onEdge = CAI_Spotlight::ConstrainToCone(sixtyOff, facing, 45.0f);
	EXPECT_NEAR(DegreesBetween(onEdge, facing), 45.0f, 0.01f);
	// The angle to the facing alone would also accept the opposite edge of the cone, which lies
	// 105 degrees from the target. Only the near edge is 60 - 45 = 15 degrees away.
	EXPECT_NEAR(DegreesBetween(onEdge, sixtyOff), 15.0f, 0.01f) << "turned towards the target, not away";
	EXPECT_NEAR(onEdge.z, 0.0f, 1e-5f);

	const Vector inside = Direction(30.0f);
	EXPECT_NEAR(DegreesBetween(CAI_Spotlight::ConstrainToCone(inside, facing, 45.0f), inside), 0.0f, 1e-3f);
	EXPECT_NEAR(DegreesBetween(CAI_Spotlight::ConstrainToCone(inside, facing, 0.0f), facing), 0.0f, 1e-3f)
		<< "no cone means straight ahead";
}

TEST_F(SpotlightTest, TurnsAtTheLimitedRateAndSnapsOnceSettled)
{
	m_light.Init(m_npc, 0, 180.0f, 500.0f);
	m_light.SpotlightCreate(0, Vector(1, 0, 0));

	// Straight behind: the cross product vanishes, so it turns about the vertical at 45 degrees a second.
	m_light.SetSpotlightTargetPos(m_eye + Vector(-400, 0, 0));
	m_light.Update();
	const float firstStep = DegreesBetween(m_light.m_vSpotlightDir, Vector(1, 0, 0));
	// 45 degrees per second over 0.1 seconds allows 4.5 degrees, and 0.4 of that is a first step
	// of 1.8.
	EXPECT_NEAR(firstStep, 0.4f * 4.5f, 0.05f) << "the rotation eases in at 0.4 of the step";
	EXPECT_NEAR(m_light.m_vSpotlightDir.z, 0.0f, 1e-4f);

	// A target 2 degrees off: a little over 10 degrees a second, so it is reached within a few updates.
	m_light.m_vSpotlightDir = Vector(1, 0, 0);
	// The rotation carries over from one update to the next, so it goes back to identity here; the
	// 0.4 below holds only for a start from rest.
	m_light.m_vAngularVelocity = Quaternion(0, 0, 0, 1);
	const Vector target = m_eye + Direction(2.0f) * 400.0f;
	m_light.SetSpotlightTargetPos(target);
	m_light.Update();
	const float step = DegreesBetween(m_light.m_vSpotlightDir, Vector(1, 0, 0));
	// With a rate of about 10.2 degrees per second the first step comes to roughly 0.41 degrees.
	EXPECT_NEAR(step, 0.4f * CAI_Spotlight::TurnRate(2.0f) * 0.1f, 0.01f);
	for (int i = 0; i < 200; ++i)
		m_light.Update();
	// Measured from the beam's own start point, since that is where the light aims from.
	Vector wanted = target - m_light.Beam()->GetAbsStartPos();
	NormalizeVector(wanted);
	EXPECT_LT(DegreesBetween(m_light.m_vSpotlightDir, wanted), 0.1f);

	// On the target with a rotation left below a thousandth of a degree: it snaps and comes to rest.
	m_light.m_vSpotlightDir = wanted;
	AxisAngleToQuaternion(Vector(0, 0, 1), 0.0001f, m_light.m_vAngularVelocity);
	m_light.Update();
	// Compared exactly, because a beam that merely creeps closer would pass a tolerance without
	// ever having snapped.
	EXPECT_EQ(m_light.m_vSpotlightDir, wanted);
	EXPECT_EQ(m_light.m_vAngularVelocity, Quaternion(0, 0, 0, 1)) << "settled: the rotation resets";
}

TEST_F(SpotlightTest, BeamWidthFollowsTheDistanceToTheWorld)
{
	// A wall whose near face is 100 units ahead of the NPC. It crosses the beam at yaw 0, while
	// the beams at yaw 90 and 180 run clear of it and reach the full width.
	TestHost().EngineTrace().AddWorldBox(m_eye + Vector(100, -200, -200), m_eye + Vector(120, 200, 200), 1);
	const struct
	{
		float yaw;
		float width;
	} cases[] = {{0.0f, 19.2f}, {90.0f, 100.0f}, {180.0f, 100.0f}};
	for (const auto& c : cases)
	{
		// SpotlightCreate leaves a live light's direction alone, so without this the later rows
		// would still begin at yaw 0.
		m_light.SpotlightDestroy();
		m_light.Init(m_npc, 0, 180.0f, 500.0f);
		m_light.SpotlightCreate(0, Direction(c.yaw));
		m_light.SetSpotlightTargetPos(m_eye + Direction(c.yaw) * 300.0f);
		m_light.m_nFlags = 0;
		m_light.Update();
		ASSERT_NE(m_light.Beam(), nullptr);

		EXPECT_NEAR(m_light.Beam()->GetWidth(), c.width, 0.05f) << c.yaw;
		EXPECT_NEAR(m_light.End()->m_flLightScale, c.width, 0.05f) << c.yaw;
	}
	// No light at the end whatever the width.
	m_light.m_nFlags = CAI_Spotlight::SPOTLIGHT_NO_DYNAMIC_LIGHT;
	// The same light is updated with the flag now set, which shows that the flag is read on each
	// update and not just at creation.
	m_light.Update();
	EXPECT_EQ(m_light.End()->m_flLightScale, 0.0f);
}

TEST_F(SpotlightTest, CreatesItsEntitiesOnceAndRebuildsThemWhenGone)
{
	qv::LogCapture log;
	DeveloperLevel developer(2);
	// Flag 1 is SPOTLIGHT_NO_DYNAMIC_LIGHT, hence the light scale of 0 expected below. The length
	// of 0 is there to trigger the fallback to 500.
	m_light.Init(m_npc, 1, 45.0f, 0.0f);
	EXPECT_TRUE(log.Contains("ERROR: Invalid spotlight length <= 0, setting to 500\n"));
	EXPECT_EQ(m_light.m_flSpotlightMaxLength, 500.0f);
	EXPECT_EQ(Count("spotlight_end"), 0) << "Init builds nothing";

	// The direction has length 2 on purpose: it must be stored normalized, as (0, 1, 0).
	m_light.SpotlightCreate(0, Vector(0, 2, 0));
	EXPECT_EQ(m_light.m_vSpotlightDir, Vector(0, 1, 0));
	ASSERT_NE(m_light.End(), nullptr);
	EXPECT_EQ(m_light.End()->m_flLightScale, 0.0f);
	// A second create while the light exists must change neither the attachment nor the direction.
	m_light.SpotlightCreate(3, Vector(1, 0, 0));
	EXPECT_EQ(m_light.m_nSpotlightAttachment, 0);
	EXPECT_EQ(m_light.m_vSpotlightDir, Vector(0, 1, 0));

	m_light.SpotlightDestroy();
	// The tick lets the removal take effect before the entities are counted.
	RunTicks(1);
	EXPECT_EQ(Count("spotlight_end"), 0);
	// Update alone has to bring back both the beam and its end, with no new SpotlightCreate.
	m_light.Update();
	EXPECT_NE(m_light.Beam(), nullptr);
	EXPECT_EQ(Count("spotlight_end"), 1);
}

TEST_F(SpotlightTest, ASaveInMidTurnCarriesTheTurnOn)
{
	m_light.Init(m_npc, 1, 45.0f, 500.0f);
	m_light.SpotlightCreate(0, Vector(1, 0, 0));
	// 30 degrees lies inside the 45 degree cone, so the cone does not alter the wanted direction.
	// Two updates leave the beam partway there with a rotation still under way.
	m_light.SetSpotlightTargetPos(m_eye + Direction(30.0f) * 400.0f);
	m_light.Update();
	m_light.Update();

	CTestSaveRecord body;
	CSave save(body.Get());
	ASSERT_TRUE(save.WriteAll(&m_light, m_light.GetDataDescMap()));
	CAI_Spotlight copy;
	CTestSaveRecord record;
	record.Load(body.Written());
	// The reading record needs the writer's symbols to resolve the names in the saved bytes.
	record.CopySymbolsFrom(body);
	CRestore restore(record.Get());
	ASSERT_TRUE(restore.ReadAll(&copy, copy.GetDataDescMap()));
	// The owner is not among the saved fields, so it is set by hand before the copy can update.
	copy.SetOuter(m_npc);

	EXPECT_EQ(copy.m_vSpotlightDir, m_light.m_vSpotlightDir);
	EXPECT_EQ(copy.m_vAngularVelocity, m_light.m_vAngularVelocity);
	EXPECT_EQ(copy.m_flSpotlightCurLength, m_light.m_flSpotlightCurLength);
	EXPECT_EQ(copy.m_flConstraintAngle, 45.0f);
	EXPECT_EQ(copy.m_nFlags, 1);
	EXPECT_EQ(copy.Beam(), nullptr) << "the beam is not saved";

	// The copy builds its own beam, which starts its turn from rest, and goes on towards the target.
	const float before = DegreesBetween(copy.m_vSpotlightDir, Direction(30.0f));
	copy.Update();
	EXPECT_NE(copy.Beam(), nullptr);
	EXPECT_LT(DegreesBetween(copy.m_vSpotlightDir, Direction(30.0f)), before);
	// TearDown clears only m_light, so the copy removes its own entities here.
	copy.SpotlightDestroy();
}

TEST(SpotlightSaveFields, NineFieldsInOrderWithTheRotationAsAQuaternion)
{
	CAI_Spotlight light;
	const datadesc_t* map = light.GetDataDescMap();
	// The order matters as well as the names: each one is compared with the field at the same
	// index, and index 8 must be the quaternion.
	const char* const names[] = {"m_vSpotlightTargetPos", "m_vSpotlightDir",	  "m_flSpotlightCurLength",
								 "m_flSpotlightMaxLength", "m_flConstraintAngle", "m_nHaloSprite",
								 "m_nSpotlightAttachment", "m_nFlags",			  "m_vAngularVelocity"};
	ASSERT_EQ(map->dataNumFields, 9);
	for (int i = 0; i < 9; ++i)
		EXPECT_STREQ(map->dataDesc[i].fieldName, names[i]) << i;
	EXPECT_EQ(map->dataDesc[8].fieldType, FIELD_QUATERNION);
	static_assert(sizeof(Quaternion) == 4 * sizeof(float), "saved as four float32");
}
