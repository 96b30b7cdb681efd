#pragma once
// Weapons tests in the open: the sample map's boxes are set aside for the test
// (and put back after), a little time has passed and client 1 is connected.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/clients_test_util.h"

class CBasePlayer;

class OpenWorldTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		m_world = TestHost().EngineTrace().World();
		TestHost().EngineTrace().ClearWorld();
		RunTicks(5);
		player = Connect(1);
		ASSERT_NE(player, nullptr);
	}
	void TearDown() override
	{
		TestHost().EngineTrace().ClearWorld();
		for (const auto& box : m_world)
			TestHost().EngineTrace().AddWorldBox(box.mins, box.maxs, box.contents);
		ClientsLevelTest::TearDown();
	}

	CBasePlayer* player = nullptr;

private:
	std::vector<HostWorldBox> m_world;
};
