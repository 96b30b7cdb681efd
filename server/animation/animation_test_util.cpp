/*
 * Gives the animation tests models built in memory, a started host that finds their data, and
 * registries in a known state. A test model parses its text once into a builder, then lays out an
 * image that the header pointer points into. The comparison helpers return assertion results that
 * print both operands on failure.
 */
#include "server/animation/animation_test_util.h"

#include <cmath>

#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_modeldesc.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/eventlist.h"

CTestModel::CTestModel(const std::string& description)
{
	qv::LogCapture log;
	EXPECT_TRUE(HostModelDesc_Parse("test.mdesc", description.c_str(), builder)) << log.Text();
	EXPECT_EQ(log.Warnings(), "") << "the test's model description reads cleanly";
	Rebuild();
}

const StudioHdr* CTestModel::Rebuild()
{
	// The new image replaces the old bytes, so header pointers taken before a rebuild must not be
	// used afterwards.
	m_image = builder.Build();
	return Header();
}

CQvHost& AnimationTestHost()
{
	// Keeps the search path from being added again at each call.
	static bool searched = false;
	if (!searched)
	{
		searched = true;
		TestHost();
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/animation/testdata/game").c_str(), "GAME", true);
	}
	return TestHost();
}

void ResetAnimationRegistries()
{
	// As a new world does: no private number of an earlier test carries over.
	ActivityList_Free();
	ActivityList_Init();
	ActivityList_RegisterSharedActivities();
	EventList_Clear();
	EventList_ResetHighestNumber();
	EventList_AddSharedEvents();
}

::testing::AssertionResult Near(const Vector& a, const Vector& b, float tolerance)
{
	// The negated comparison makes a NaN component fail, which a plain "greater than" test would
	// let through.
	for (int i = 0; i < 3; ++i)
		if (!(std::fabs(a[i] - b[i]) <= tolerance))
			return ::testing::AssertionFailure()
				   << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tolerance)
{
	// q and -q are one rotation.
	float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
	if (std::fabs(dot - 1.0f) <= tolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
										 << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}
