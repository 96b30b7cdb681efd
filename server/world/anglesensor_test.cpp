// The angle sensors under the host: facing a look-at entity for a while, and
// comparing an angular speed with a threshold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "server/entity/entity_test_util.h"
#include "server/entry/util.h"
#include "server/world/logic_test_util.h"

namespace
{
// Puts the wheel at the origin with the mark 100 units along +x. The wheel starts at yaw 180,
// facing directly away, so no sensor sees it facing until a test turns it.
class AngleSensorTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		RunTicks(2);
		wheel = CreateTestEntity("wheel");
		mark = CreateTestEntity("mark");
		wheel->SetAbsOrigin(Vector(0, 0, 0));
		mark->SetAbsOrigin(Vector(100, 0, 0));
		Face(180.0f);
	}
	void Face(float yaw) { wheel->SetAbsAngles(QAngle(0, yaw, 0)); }
	// Counts exact matches only, in the form "sensor:facing": the firing entity's name, then the
	// word its output passes to the probe.
	int Count(const std::string& heard)
	{
		int count = 0;
		for (const std::string& h : Heard())
			count += h == heard ? 1 : 0;
		return count;
	}
	CBaseEntity* wheel = nullptr;
	CBaseEntity* mark = nullptr;
};
} // namespace

TEST_F(AngleSensorTest, FacingForTheDurationFiresOnce)
{
	// The -1 at the end of each connection sets no limit on firings, so a count of one comes from
	// the sensor itself.
	CBaseEntity* sensor = Make("point_anglesensor", "sensor",
							   {{"target", "wheel"},
								{"lookatname", "mark"},
								{"duration", "1"},
								{"tolerance", "10"},
								{"OnFacingLookat", "probe,Hear,facing,0,-1"},
								{"OnNotFacingLookat", "probe,Hear,away,0,-1"}});
	ASSERT_NE(sensor, nullptr);
	RunFor(0.5f);
	EXPECT_EQ(Count("sensor:facing"), 0);
	Face(8.0f); // within 10 degrees
	RunFor(0.9f);
	EXPECT_EQ(Count("sensor:facing"), 0) << "not yet a second";
	// 1.2 seconds of facing in all, past the duration of 1.
	RunFor(0.3f);
	EXPECT_EQ(Count("sensor:facing"), 1);
	RunFor(1.0f);
	EXPECT_EQ(Count("sensor:facing"), 1) << "once per facing period";
	// The Test input answers at once: 12 degrees off is outside the 10 allowed, with no wait for
	// the duration.
	Face(12.0f); // just outside
	Fire(sensor, "Test");
	RunTicks(1);
	EXPECT_EQ(Count("sensor:away"), 1);
}

TEST_F(AngleSensorTest, TheFacingClockKeepsItsFirstStart)
{
	// With no tolerance key the limit is 90 degrees, so yaw 0 faces the mark and yaw 180 does not.
	Make("point_anglesensor", "sensor",
		 {{"target", "wheel"}, {"lookatname", "mark"}, {"duration", "1"}, {"OnFacingLookat", "probe,Hear,facing,0,-1"}});
	Face(0.0f);
	RunFor(0.5f);
	// Turns away after 0.5 seconds, before the output has fired, so the clock is not cleared.
	Face(180.0f);
	RunFor(0.6f);
	Face(0.0f);
	RunFor(0.1f);
	EXPECT_EQ(Count("sensor:facing"), 1) << "the return fires at once: the clock started 1.1 s ago";
}

TEST_F(AngleSensorTest, AngularSpeedComparisonsFireWhenTheyChangeAndStay)
{
	// Spawn makes the threshold 90. The still wheel is below it, and that becomes the silent
	// baseline.
	Make("point_angularvelocitysensor", "spin",
		 {{"target", "wheel"},
		  {"threshold", "-90"},
		  {"OnGreaterThan", "probe,Hear,greater,0,-1"},
		  {"OnGreaterThanOrEqualTo", "probe,Hear,atleast,0,-1"},
		  {"OnLessThan", "probe,Hear,less,0,-1"}});
	RunFor(0.5f);
	EXPECT_TRUE(Heard().empty()) << "the first sample only sets the comparison";
	wheel->SetLocalAngularVelocity(QAngle(0, 120, 0));
	RunFor(0.1f);
	EXPECT_EQ(Count("spin:greater"), 0) << "not yet settled";
	// 0.4 seconds after the change, past the 0.2 the sensor waits.
	RunFor(0.3f);
	EXPECT_EQ(Count("spin:greater"), 1);
	EXPECT_EQ(Count("spin:atleast"), 1);
	RunFor(0.5f);
	EXPECT_EQ(Count("spin:greater"), 1) << "once per change";
	// Below the threshold for only 0.1 seconds. The result then matches the last reported one
	// again, so OnLessThan is not fired.
	wheel->SetLocalAngularVelocity(QAngle(0, 0, 0));
	RunFor(0.1f);
	wheel->SetLocalAngularVelocity(QAngle(0, 120, 0));
	RunFor(0.5f);
	EXPECT_EQ(Count("spin:less"), 0) << "a change that did not stay fires nothing";
}
