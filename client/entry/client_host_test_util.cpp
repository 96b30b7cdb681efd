/*
 * Keeps one CQvHost per test program and runs levels on it. The first call to ClientTestHost
 * builds the host through NewClientHost, ClientLevel starts and ends a level on it, and a
 * registered test environment shuts it down after the last test. SetClientTestHostPlayers only
 * writes the count that NewClientHost reads, so it has to run before the host is made.
 */
#include "client/entry/client_host_test_util.h"

#include <gtest/gtest.h>

#include <memory>

#include "brodel1/interface/interface.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/commandline.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"
#include "shared/gameplay/weapon_parse_test_util.h"

namespace
{
std::unique_ptr<CQvHost> g_host;
int g_maxClients = 1;

class HostEnvironment : public ::testing::Environment
{
public:
	void TearDown() override
	{
		qv::LogCapture quiet;
		if (g_host)
			g_host->Shutdown();
		g_host.reset();
	}
};
// The comma expression lets a constant's initialiser do the registering, before main runs the
// tests. GoogleTest owns the environment and deletes it.
const bool g_envRegistered = (::testing::AddGlobalTestEnvironment(new HostEnvironment), true);
} // namespace

CQvHost* NewClientHost(const char* inputScript, int clientFrames)
{
	CommandLine()->CreateCmdLine("qvhost -textmode");
	CQvHost* host = new CQvHost;
	HostOptions options;
	options.binDir = qv::OwnBinDir();
	options.gameDir = qv::SourceDir() + "/game";
	options.clientFactory = CreateInterface;
	options.connectClients = true;
	options.maxClients = g_maxClients;
	// A null script or a frame count of 0 leaves the default of HostOptions in place.
	if (inputScript)
		options.inputScript = inputScript;
	if (clientFrames > 0)
		options.clientFrames = clientFrames;
	qv::LogCapture quiet;
	if (!host->Load(options) || !host->StartGame())
		ADD_FAILURE() << "host: " << host->LastError();
	// The tests' own weapon scripts (the tests' gun) live beside the tests, not in the sample game.
	HostFileSystem().AddSearchPath((qv::SourceDir() + "/" + kTestWeaponScriptRoot).c_str(), "GAME");
	return host;
}

void SetClientTestHostPlayers(int maxClients) { g_maxClients = maxClients; }

CQvHost& ClientTestHost()
{
	if (!g_host)
		g_host.reset(NewClientHost(nullptr, 0));
	return *g_host;
}

ClientLevel::ClientLevel(const char* map)
{
	qv::LogCapture quiet;
	m_started = ClientTestHost().StartLevel(map);
	EXPECT_TRUE(m_started) << ClientTestHost().LastError();
}

ClientLevel::~ClientLevel()
{
	qv::LogCapture quiet;
	ClientTestHost().EndLevel();
}
