/*
 * Mounts the physics test data folder ahead of the game's files around each test, the fixture
 * mirroring the order of its set-up in its tear-down.
 */
#include "server/physics/props_test_util.h"

#include <string>

#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_services.h"
#include "platform/testing/qv_testing.h"

namespace
{
std::string PropTestDataFolder() { return qv::SourceDir() + "/server/physics/testdata/game"; }
} // namespace

void AddPropTestData()
{
	TestHost();
	// Taking the folder off first keeps a repeated call from stacking a second entry.
	RemovePropTestData();
	HostFileSystem().AddSearchPath(PropTestDataFolder().c_str(), "GAME", true);
}

void RemovePropTestData() { HostFileSystem().RemoveSearchPath(PropTestDataFolder().c_str(), "GAME"); }

void PropLogicTest::SetUp()
{
	AddPropTestData();
	LogicTest::SetUp();
}

void PropLogicTest::TearDown()
{
	LogicTest::TearDown();
	RemovePropTestData();
}
