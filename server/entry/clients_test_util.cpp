/*
 * Every test gets its own level on one shared host: SetUp starts it and TearDown ends it. Connect
 * and Clients go through that same host, so they belong between the two. The message list is
 * emptied after the level starts and after each successful connect, leaving a test only what its
 * own actions produce.
 */
#include "server/entry/clients_test_util.h"

#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entity/entity_test_util.h"
#include "server/player/player.h"

CQvHost& ClientsTestHost()
{
	// A static initialiser runs once, so kSlots is stored in the options before this function
	// first calls TestHost().
	static const bool slotsSet = (TestHostOptions().maxClients = ClientsLevelTest::kSlots, true);
	static_cast<void>(slotsSet);
	return TestHost();
}

void ClientsLevelTest::SetUp()
{
	qv::LogCapture quiet;
	ASSERT_TRUE(ClientsTestHost().StartLevel("net_demo")) << ClientsTestHost().LastError();
	Clients().Messages().clear();
}

void ClientsLevelTest::TearDown()
{
	qv::LogCapture quiet;
	ClientsTestHost().EndLevel();
}

void ClientsLevelTest::RunTicks(int count) { ClientsTestHost().RunTicks(count); }

CHostClients& ClientsLevelTest::Clients() { return ClientsTestHost().Clients(); }

CBasePlayer* ClientsLevelTest::Connect(int client, const char* name)
{
	if (!Clients().Connect(client, name))
		return nullptr;
	// The spawn's own messages (its screen fade) are not what the tests look at.
	Clients().Messages().clear();
	return ToBasePlayer(CBaseEntity::FromEdictIndex(client));
}

void ClientsLevelTest::Console(const std::string& line)
{
	HostConsole().AddText((line + "\n").c_str());
	HostConsole().Execute();
}
