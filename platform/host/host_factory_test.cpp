/*
 * Checks that a registered name gives its pointer with code 0, and an unknown one null with code
 * 1.
 */
#include <gtest/gtest.h>

#include "platform/host/host_factory.h"

TEST(HostFactory, FindsRegisteredAndReportsMissing)
{
	int dummy = 0;
	HostEngineInterfaces().Register("TestIface001", &dummy);
	int rc = -1;
	EXPECT_EQ(HostEngineFactory("TestIface001", &rc), &dummy);
	EXPECT_EQ(rc, 0);
	EXPECT_EQ(HostEngineFactory("TestIface002", &rc), nullptr);
	EXPECT_EQ(rc, 1);
	EXPECT_EQ(HostPhysicsFactory("TestIface001", nullptr), nullptr);
	// The table outlives the test, so the entry pointing at a local variable must go.
	HostEngineInterfaces().Remove("TestIface001");
	EXPECT_EQ(HostEngineFactory("TestIface001", nullptr), nullptr);
}
