// The client library (client.so) beside the server under the host: what its
// start-up asks of the engine, what makes it fail, and whole runs.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/engine_client.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_factory.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The options each host in this file starts from: the libraries beside the test program and the
// source tree's game folder. All else keeps its default, among it the map office1 and 200 ticks,
// so a test that calls Run sets its own tick count when it wants a short run.
HostOptions SampleOptions()
{
	HostOptions options;
	options.binDir = qv::OwnBinDir();
	options.gameDir = qv::SourceDir() + "/game";
	return options;
}

// What the client's start-up asks of the engine, in order.
const char* const kClientInterfaces[] = {"VEngineClient012",
										 "VEngineModel012",
										 "VEngineEffects001",
										 "VEngineCvar002",
										 "EngineTraceClient003",
										 "VEngineRenderView011",
										 "VDebugOverlay003",
										 "VMaterialSystem076",
										 "VEngineCache001",
										 "VModelInfoClient003",
										 "VEnginePanex001",
										 "VEngineClientStringTable001",
										 "SpatialPartition001",
										 "VEngineShadowMgr002",
										 "StaticPropMgrClient004",
										 "IEngineSoundClient003",
										 "VFileSystem012",
										 "VEngineRandom001",
										 "VENGINE_GAMEUIFUNCS_VERSION004",
										 "GAMEEVENTSMANAGER002",
										 "VSoundEmitter001"};

// A client.so of its own beside a running server: each start-up sees fresh
// library state, and its factories can hide what a test takes away.
class ClientLibrary
{
public:
	// Each step depends on the one before, so a library that does not load or has no
	// CreateInterface leaves m_client null. Init then answers false and the test fails on that
	// instead of crashing.
	ClientLibrary()
	{
		std::string path = qv::BinaryDir() + "/bin/client.so";
		// RTLD_NOW makes an unresolved symbol fail here instead of at its first call; RTLD_LOCAL
		// keeps this library's symbols from serving libraries loaded later.
		m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		auto factory =
			m_module ? reinterpret_cast<void* (*)(const char*, int*)>(dlsym(m_module, "CreateInterface")) : nullptr;
		m_client = factory ? static_cast<IBaseClientDLL*>(factory(QV_VERSION_CLIENT_GAME, nullptr)) : nullptr;
	}
	~ClientLibrary()
	{
		// The order matters: Shutdown runs code inside the library, and the console registry is
		// cleared of entries flagged 0x8 while the library is still mapped. After dlclose a
		// pointer into it would dangle. Shutdown also runs after an Init that failed or was never
		// called.
		if (m_client)
			m_client->Shutdown();
		HostCvar().UnregisterFlagged(0x8);
		if (m_module)
			dlclose(m_module);
	}
	ClientLibrary(const ClientLibrary&) = delete;
	ClientLibrary& operator=(const ClientLibrary&) = delete;

	// The hidden names must be in place before the library's Init, which calls the factories. Each
	// call replaces both sets and clears the record, so nothing hidden for one start carries over
	// to the next.
	bool Init(const std::set<std::string>& hiddenEngine = {}, const std::set<std::string>& hiddenPhysics = {})
	{
		s_hiddenEngine = hiddenEngine;
		s_hiddenPhysics = hiddenPhysics;
		s_asked.clear();
		return m_client && m_client->Init(EngineFactory, PhysicsFactory, &m_globals);
	}
	IBaseClientDLL* Client() const { return m_client; }
	static std::vector<std::string> s_asked;

private:
	static void* EngineFactory(const char* name, int* returnCode)
	{
		// The name is recorded before the hidden set is consulted, so a refused interface is still
		// the last entry of s_asked.
		s_asked.push_back(name);
		return s_hiddenEngine.count(name) ? nullptr : HostEngineFactory(name, returnCode);
	}
	static void* PhysicsFactory(const char* name, int* returnCode)
	{
		// Physics requests are not recorded; s_asked holds the engine factory's names alone.
		return s_hiddenPhysics.count(name) ? nullptr : HostPhysicsFactory(name, returnCode);
	}

	void* m_module = nullptr;
	IBaseClientDLL* m_client = nullptr;
	ClientGlobals m_globals;
	// Static because the factories are plain function pointers with no object to reach. All
	// instances share these sets, so only one library should be starting at a time.
	static std::set<std::string> s_hiddenEngine;
	static std::set<std::string> s_hiddenPhysics;
};
std::vector<std::string> ClientLibrary::s_asked;
std::set<std::string> ClientLibrary::s_hiddenEngine;
std::set<std::string> ClientLibrary::s_hiddenPhysics;

// The server runs alone; the test's own client library starts beside it.
class ClientStartUp : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// With serverOnly the host loads no client, so the one a test creates is the only one
		// using the host's services. No level is started.
		HostOptions options = SampleOptions();
		options.serverOnly = true;
		ASSERT_TRUE(host.Load(options)) << host.LastError();
		ASSERT_TRUE(host.StartGame()) << host.LastError();
	}
	// Declared before the host so that it is destroyed after it: what the host logs while shutting
	// down is still captured.
	qv::LogCapture quiet;
	CQvHost host;
};

} // namespace

TEST_F(ClientStartUp, AsksForItsInterfacesInOrderAndStopsAtTheFirstMissing)
{
	{
		ClientLibrary library;
		ASSERT_TRUE(library.Init());
		// The min keeps the slice inside the record when fewer names were asked for; the
		// comparison below then fails on the length instead of reading past the end.
		std::vector<std::string> first(ClientLibrary::s_asked.begin(),
									   ClientLibrary::s_asked.begin() +
										   std::min(ClientLibrary::s_asked.size(), std::size(kClientInterfaces)));
		EXPECT_EQ(first, std::vector<std::string>(std::begin(kClientInterfaces), std::end(kClientInterfaces)));
		// Optional: neither is offered here, and start-up still succeeds.
		for (const char* optional : {"VMaterialSystemStub001", "VBaseFileSystem007"})
			EXPECT_NE(std::find(ClientLibrary::s_asked.begin(), ClientLibrary::s_asked.end(), optional),
					  ClientLibrary::s_asked.end())
				<< optional;
	}
	// Each name is hidden in turn from a freshly loaded library. With missing = 2 the record must
	// hold exactly three names, ending with the refused VEngineEffects001.
	for (size_t missing = 0; missing < std::size(kClientInterfaces); ++missing)
	{
		ClientLibrary library;
		EXPECT_FALSE(library.Init({kClientInterfaces[missing]})) << kClientInterfaces[missing];
		EXPECT_EQ(ClientLibrary::s_asked, std::vector<std::string>(kClientInterfaces, kClientInterfaces + missing + 1))
			<< "nothing after " << kClientInterfaces[missing] << " is asked for";
	}
}

TEST_F(ClientStartUp, SoundScriptsHardwareSurfaceAndPhysicsAreMandatory)
{
	struct Case
	{
		const char* what;
		// take(true) withdraws a service from the running host and take(false) gives it back. The
		// physics rows leave it empty because their interface is hidden by name in the factory.
		std::function<void(bool)> take;
		std::set<std::string> hiddenPhysics;
	} cases[] = {
		{"sound scripts", [&](bool away) { host.SoundEmitter().m_failInit = away; }, {}},
		{"hardware configuration", [&](bool away) { host.Materials().m_offerHardwareConfig = !away; }, {}},
		{"MatSystemSurface003", [&](bool away) { host.Gui().Surface().m_offerMatSystemSurface = !away; }, {}},
		{"VPhysics030", [](bool) {}, {"VPhysics030"}},
		{"VPhysicsSurfaceProps001", [](bool) {}, {"VPhysicsSurfaceProps001"}},
		{"VPhysicsCollision007", [](bool) {}, {"VPhysicsCollision007"}},
	};
	for (const Case& c : cases)
	{
		c.take(true);
		{
			// The inner block ends the library before the service returns. The check is an EXPECT,
			// so a failure still reaches take(false); otherwise the next case would fail for this
			// case's reason.
			ClientLibrary library;
			EXPECT_FALSE(library.Init({}, c.hiddenPhysics)) << c.what;
		}
		c.take(false);
	}
}

TEST(ClientRuns, AFailedClientStartStopsTheRunWithStatus1)
{
	qv::LogCapture log;
	CQvHost host;
	// The service is taken away before Run, which loads the libraries itself.
	host.Materials().m_offerHardwareConfig = false;
	EXPECT_EQ(host.Run(SampleOptions()), 1);
	EXPECT_EQ(host.LastError(), "the client library failed to initialise");
	EXPECT_TRUE(log.Contains("the client library failed to initialise"));
}

TEST(ClientRuns, ServerOnlyLeavesTheClientOut)
{
	qv::LogCapture quiet;
	HostOptions options = SampleOptions();
	options.serverOnly = true;
	CQvHost host;
	ASSERT_TRUE(host.Load(options));
	EXPECT_EQ(host.Client(), nullptr);
	ASSERT_TRUE(host.StartGame());
	ASSERT_TRUE(host.StartLevel("office1"));
	host.RunTicks(3);
	EXPECT_EQ(host.Gui().FrameCount(), 0) << "no client frame, no GUI frame";
}

TEST(ClientRuns, BothLibrariesStartTickAndStopAndTheScreenIsWritten)
{
	std::string shot = qv::BinaryDir() + "/bin/shots/qvhost_client_test.png";
	// A picture left by an earlier run would satisfy the stat below even if this run wrote none.
	std::remove(shot.c_str());
	qv::LogCapture log;
	HostOptions options = SampleOptions();
	options.ticks = 10;
	options.shotPath = shot;
	options.commands = {"cl_panelanimation Panel"};
	CQvHost host;
	EXPECT_EQ(host.Run(options), 0) << host.LastError();
	EXPECT_EQ(log.Warnings(), "");
	EXPECT_TRUE(log.Contains("float alpha")) << "the client answers its own command";
	// Ten ticks at the default one client frame a tick make ten GUI frames.
	EXPECT_EQ(host.Gui().FrameCount(), 10);
	EXPECT_EQ(host.EngineCache().m_depth, 0);
	struct stat info;
	ASSERT_EQ(stat(shot.c_str(), &info), 0);
	// This tells a picture from an empty or stub file; its contents are not checked.
	EXPECT_GT(info.st_size, 100);
}
