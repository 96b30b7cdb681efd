#include "server/entry/clients_test_util.h"

#include <memory>

#include "brodel1/interface/interface.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/player/player.h"

namespace
{
std::unique_ptr<CQvHost> g_host;

class HostEnvironment : public ::testing::Environment
{
public:
	void TearDown() override
	{
		if (g_host)
			g_host->Shutdown();
		g_host.reset();
	}
};
const bool g_envRegistered = (::testing::AddGlobalTestEnvironment(new HostEnvironment), true);
} // namespace

CQvHost& ClientsTestHost()
{
	if (!g_host)
	{
		g_host.reset(new CQvHost);
		HostOptions options;
		options.binDir = qv::BinaryDir() + "/bin";
		options.gameDir = qv::SourceDir() + "/game";
		options.serverFactory = CreateInterface;
		options.maxClients = ClientsLevelTest::kSlots;
		qv::LogCapture quiet;
		if (!g_host->Load(options) || !g_host->StartGame())
			ADD_FAILURE() << "host: " << g_host->LastError();
	}
	return *g_host;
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
	return ToBasePlayer(CBaseEntity::FromEdictIndex(client));
}

void ClientsLevelTest::Console(const std::string& line)
{
	HostConsole().AddText((line + "\n").c_str());
	HostConsole().Execute();
}
