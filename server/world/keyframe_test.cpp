// Keyframed movement: the interpolator and modifier tables, angle wrapping,
// leg times, and a mover walking its chain under the host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/world/keyframe.h"
#include "server/world/keyframe_interp.h"
#include "server/world/logic_test_util.h"

TEST(KeyframeInterpolators, TablesAndOutOfRangeIndices)
{
	const char* name = nullptr;
	int lo = 0, hi = 0;
	ASSERT_NE(GetPositionInterpolator(0), nullptr);
	GetPositionInterpolator(0)->GetDescription(&name, &lo, &hi);
	EXPECT_STREQ(name, "Linear");
	GetPositionInterpolator(1)->GetDescription(&name, &lo, &hi);
	EXPECT_STREQ(name, "Catmull-Rom Spline");
	EXPECT_EQ(lo, -1);
	EXPECT_EQ(hi, 2);
	// Index 2 would return a rope made anew on each call, which the caller must release. Both 3
	// and -1 reach the default case and allocate nothing.
	EXPECT_EQ(GetPositionInterpolator(3), nullptr);
	EXPECT_EQ(GetPositionInterpolator(-1), nullptr);
	// The lookup by kind caches one interpolator per kind, so repeated requests yield the same
	// pointer.
	EXPECT_EQ(PositionInterpolatorByKind(0), PositionInterpolatorByKind(0));
	EXPECT_EQ(PositionInterpolatorByKind(7), nullptr);

	// Keys outside -3..3 are ignored, not written past the table.
	IPositionInterpolator* linear = GetPositionInterpolator(0);
	linear->SetKey(0, Vector(0, 0, 0));
	linear->SetKey(1, Vector(10, 20, 30));
	linear->SetKey(4, Vector(99, 99, 99));
	linear->SetKey(-100000, Vector(99, 99, 99));
	Vector position;
	linear->Interpolate(0.5f, position);
	EXPECT_EQ(position, Vector(5, 10, 15));
	// Interpolators that read the key table have no settings and refuse every key; "Slack" means
	// something only to the rope.
	EXPECT_FALSE(linear->HandleKeyValue("Slack", "3"));

	EXPECT_TRUE(GetRotationInterpolatorDetails(0, &name, nullptr, nullptr));
	EXPECT_STREQ(name, "Linear");
	EXPECT_FALSE(GetRotationInterpolatorDetails(1, &name, nullptr, nullptr));
	EXPECT_FALSE(SetKeyAngles(5, Quaternion()));
	Quaternion a, b, out;
	AnglesToQuaternion(QAngle(0, 0, 0), a);
	AnglesToQuaternion(QAngle(0, 90, 0), b);
	// Rotations sit in the same table entries as the positions set above, but in their own field,
	// so neither overwrites the other.
	ASSERT_TRUE(SetKeyAngles(0, a));
	ASSERT_TRUE(SetKeyAngles(1, b));
	// A recognisable value shows that a rejected time returns before the output is written.
	Quaternion untouched(1, 2, 3, 4);
	out = untouched;
	EXPECT_FALSE(InterpolateRotation(1.5f, 0, out));
	EXPECT_EQ(out.x, 1.0f);
	// Half-way between yaw 0 and yaw 90 the slerp gives yaw 45.
	ASSERT_TRUE(InterpolateRotation(0.5f, 0, out));
	QAngle angles;
	QuaternionToAngles(out, angles);
	EXPECT_NEAR(angles.y, 45.0f, 0.01f);
}

TEST(KeyframeInterpolators, TimeModifierTable)
{
	struct Row
	{
		int index;
		float t;
		float value;
	};
	// The cosine row eases through 0.5 + 0.5 * cos((t + 1) * pi): t = 0 gives cos(pi) = -1 and so
	// 0, t = 0.5 gives 0.5, t = 1 gives 1. Index 2 squares the time, 0.5 to 0.25.
	const Row rows[] = {{0, 0.3f, 0.3f}, {1, 0, 0}, {1, 0.5f, 0.5f}, {1, 1, 1}, {2, 0.5f, 0.25f}};
	for (const Row& row : rows)
	{
		float value = -1;
		ASSERT_TRUE(EvaluateTimeModifier(row.t, row.index, value));
		EXPECT_NEAR(value, row.value, 1e-5f) << row.index << " at " << row.t;
	}
	float value = 7;
	EXPECT_FALSE(EvaluateTimeModifier(0.5f, 3, value));
	EXPECT_FALSE(EvaluateTimeModifier(0.5f, -1, value));
	EXPECT_EQ(value, 7.0f);
	const char* names[] = {"Linear", "Accel/Deaccel (cosine)", "Accel (time*time)"};
	for (int i = 0; i < 3; ++i)
	{
		const char* name = nullptr;
		ASSERT_TRUE(GetTimeModifierDetails(i, &name));
		EXPECT_STREQ(name, names[i]);
	}
	// The index is rejected before the name pointer is looked at.
	EXPECT_FALSE(GetTimeModifierDetails(3, nullptr));
}

TEST(KeyframeInterpolators, WrapAngleInto360Table)
{
	// 720 is not beyond the fmod limit, so the loop takes off one turn and stops at 360, which it
	// keeps. 1080 goes through fmod, which leaves 0, and is put back to 360 because it was
	// positive. -360 gains one turn and ends at 0.
	const float rows[][2] = {{-30, 330}, {370, 10},   {720, 360}, {-360, 0},     {360, 360},
							 {0, 0},     {-0.5f, 359.5f}, {1080, 360}, {1e6f, std::fmod(1e6f, 360.0f)}};
	for (const auto& row : rows)
		EXPECT_FLOAT_EQ(WrapAngleInto360(row[0]), row[1]) << row[0];
	// NaN has to return before the wrapping starts.
	EXPECT_TRUE(std::isnan(WrapAngleInto360(std::numeric_limits<float>::quiet_NaN())));
	QAngle angles(-90, 450, 0);
	WrapAnglesInto360(angles);
	EXPECT_EQ(angles, QAngle(270, 90, 0));
}

namespace
{
class KeyframeTest : public LogicTest
{
protected:
	// Keys are made first and activated together, as a map's would be.
	CPathKeyFrame* Key(const char* className, const char* name, const Vector& origin, float yaw, const char* next,
					   const char* speed, KeyList keys = {})
	{
		auto* key = static_cast<CPathKeyFrame*>(CreateEntityByName(className));
		key->KeyValue("targetname", name);
		if (next)
			key->KeyValue("NextKey", next);
		key->KeyValue("MoveSpeed", speed);
		for (const auto& kv : keys)
			key->KeyValue(kv.first, kv.second);
		// The pose must be set before the spawn: Spawn copies it into the key's own origin, angles
		// and quaternion, from which leg times and movement are worked out.
		key->SetLocalOrigin(origin);
		key->SetLocalAngles(QAngle(0, yaw, 0));
		DispatchSpawn(key);
		m_keys.push_back(key);
		return key;
	}
	void ActivateAll()
	{
		// Activate looks up the next key by name and measures the leg from that key's spawned
		// pose, so the whole chain must exist by now.
		for (CPathKeyFrame* key : m_keys)
			key->Activate();
		// Forgetting the keys lets a test call this again for later ones without restarting a
		// mover that is already walking.
		m_keys.clear();
	}
	std::vector<CPathKeyFrame*> m_keys;
};
} // namespace

TEST_F(KeyframeTest, LegTimesFromDistanceOrTurn)
{
	CPathKeyFrame* a = Key("keyframe_track", "a", Vector(0, 0, 0), 0, "b", "45");
	CPathKeyFrame* b = Key("keyframe_track", "b", Vector(0, 0, 0), 90, "c", "45");
	CPathKeyFrame* c = Key("keyframe_track", "c", Vector(0, 0, 0), 0, "d", "45");
	CPathKeyFrame* d = Key("keyframe_track", "d", Vector(90, 0, 0), 0, nullptr, "45");
	CPathKeyFrame* still = Key("keyframe_track", "still", Vector(0, 0, 0), 0, "d", "0");
	ActivateAll();
	// The keys share one spot, so the turn sets the time: 270 degrees at 45 a second is 6 seconds.
	EXPECT_FLOAT_EQ(a->m_flNextTime, 6.0f); // 0 - 90 folds to 270
	EXPECT_FLOAT_EQ(b->m_flNextTime, 2.0f);
	EXPECT_FLOAT_EQ(c->m_flNextTime, 2.0f); // 90 units at 45
	// A key without a next one, or with speed 0, returns before the division and keeps its initial
	// 0.
	EXPECT_EQ(d->m_flNextTime, 0.0f);
	EXPECT_EQ(still->m_flNextTime, 0.0f);
	EXPECT_EQ(b->m_pPrevKey, a);
	EXPECT_EQ(a->NextKey(0), a);
}

TEST_F(KeyframeTest, AMoverWalksItsChainBackAndForth)
{
	// The mover is itself the first key. Its legs take 200 / 100 = 2 seconds and 100 / 100 = 1
	// second, so it reaches k1 at 2 and k2 at 3.
	auto* mover = static_cast<CBaseMoveBehavior*>(
		Key("move_keyframed", "mover", Vector(0, 0, 0), 0, "k1", "100"));
	Key("keyframe_track", "k1", Vector(200, 0, 0), 0, "k2", "100");
	Key("keyframe_track", "k2", Vector(200, 100, 0), 0, nullptr, "100");
	ActivateAll();
	EXPECT_TRUE(mover->IsMoving());
	RunFor(1.0f);
	EXPECT_NEAR(mover->GetAbsOrigin().x, 100.0f, 4.0f);
	RunFor(1.5f); // past k1, half-way to k2
	EXPECT_NEAR(mover->GetAbsOrigin().x, 200.0f, 0.5f);
	EXPECT_NEAR(mover->GetAbsOrigin().y, 50.0f, 4.0f);
	RunFor(1.0f); // at k2 the walk turns round
	EXPECT_EQ(mover->m_iDirection, -1);
	// A backward leg takes its time from the key it heads for: 1 second to k1, then 2 seconds
	// home. At 5 seconds in all, one of those 2 has passed.
	RunFor(1.5f); // back at k1 after a second, then half-way home
	EXPECT_NEAR(mover->GetAbsOrigin().x, 100.0f, 4.0f);
	EXPECT_NEAR(mover->GetAbsOrigin().y, 0.0f, 0.5f);
}

TEST_F(KeyframeTest, ReversingHalfWayKeepsTheElapsedPart)
{
	auto* mover = static_cast<CBaseMoveBehavior*>(Key("move_keyframed", "mover", Vector(0, 0, 0), 0, "k1", "50"));
	Key("keyframe_track", "k1", Vector(300, 0, 0), 0, nullptr, "50");
	ActivateAll();
	RunFor(2.0f);
	// Read this before reversing, which moves the start time. The leg lasts 300 / 50 = 6 seconds;
	// with 2 spent, the reversed leg counts as 4 seconds in, leaving 2 to go.
	const float spent = mover->Clock() - mover->m_flAnimStartTime;
	ASSERT_TRUE(mover->StartKeyframeWalk(-1));
	EXPECT_NEAR(mover->m_flAnimEndTime - mover->Clock(), spent, 0.02f);
	// A chain of one key has nowhere to go.
	auto* lone = static_cast<CBaseMoveBehavior*>(Key("move_keyframed", "lone", Vector(0, 0, 0), 0, nullptr, "50"));
	ActivateAll();
	EXPECT_FALSE(lone->IsMoving());
	EXPECT_FALSE(lone->StartKeyframeWalk(-1));
}

// Each leg ends on the mover's own clock exactly at its end, and the next leg starts there:
// legs of any length, turning round included, add up without a tick's lateness each.
TEST_F(KeyframeTest, EachLegStartsExactlyWhereTheLastOneEnded)
{
	auto* mover = static_cast<CBaseMoveBehavior*>(Key("move_keyframed", "mover", Vector(0, 0, 0), 0, "k1", "100"));
	Key("keyframe_track", "k1", Vector(101, 0, 0), 0, "k2", "100");
	Key("keyframe_track", "k2", Vector(101, 77, 0), 0, nullptr, "100");
	ActivateAll();
	ASSERT_TRUE(mover->IsMoving());
	const float first = mover->m_flAnimEndTime - mover->m_flAnimStartTime;
	EXPECT_FLOAT_EQ(first, 1.01f);
	// Keep the end time now, since the next leg overwrites it.
	const float end1 = mover->m_flAnimEndTime;
	RunFor(1.2f); // into the second leg
	// Exact equality holds because the last step is cut short at the move-done time and the next
	// leg starts from that same clock value.
	EXPECT_EQ(mover->m_flAnimStartTime, end1);
	EXPECT_FLOAT_EQ(mover->m_flAnimEndTime, end1 + 0.77f);
	const float end2 = mover->m_flAnimEndTime;
	RunFor(0.7f); // at k2 the walk turns round
	ASSERT_EQ(mover->m_iDirection, -1);
	// The failed step forward and the start backward happen in one MoveDone call, so the clock
	// does not advance between them.
	EXPECT_EQ(mover->m_flAnimStartTime, end2);
	EXPECT_FLOAT_EQ(mover->m_flAnimEndTime, end2 + 0.77f);
	EXPECT_NEAR(mover->GetAbsOrigin().y, 77.0f - 100.0f * (mover->Clock() - end2), 2.0f);
}
