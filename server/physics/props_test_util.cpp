#include "server/physics/props_test_util.h"

#include <string>

#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_services.h"
#include "platform/testing/qv_testing.h"

void PropLogicTest::SetUp()
{
	static bool added = false;
	if (!added)
	{
		TestHost();
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/physics/testdata/game").c_str(), "GAME", true);
		added = true;
	}
	LogicTest::SetUp();
}
