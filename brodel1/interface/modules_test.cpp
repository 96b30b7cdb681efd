#include "brodel1/interface/modules.h"

#include <dlfcn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/quenlib/commandline.h"
#include "platform/testing/qv_testing.h"

namespace
{
const std::string kModuleDir = QV_TESTMODULE_DIR;

std::vector<std::string> LoadNames(const char* name, const char* dir)
{
	ModuleLoadNames names;
	BuildModuleLoadNames(name, dir, names);
	return std::vector<std::string>(names.names, names.names + names.count);
}

bool IsLoaded(const std::string& file)
{
	void* h = dlopen((kModuleDir + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
	if (h)
		dlclose(h);
	return h != nullptr;
}

int TagOf(ModuleHandle* module)
{
	auto fn = reinterpret_cast<int (*)()>(GetProc("QvTestModuleTag", module));
	return fn ? fn() : -1;
}

// Runs a test body with the module folder as working directory and a
// command line of its own, restoring both afterwards.
class ModuleLoaderTest : public testing::Test
{
protected:
	void SetUp() override
	{
		char buf[4096];
		ASSERT_NE(getcwd(buf, sizeof(buf)), nullptr);
		m_oldDir = buf;
		m_oldCmdLine = CommandLine()->GetCmdLine();
		ASSERT_EQ(chdir(kModuleDir.c_str()), 0);
		CommandLine()->CreateCmdLine("qvtest");
	}
	void TearDown() override
	{
		EXPECT_EQ(chdir(m_oldDir.c_str()), 0);
		CommandLine()->CreateCmdLine(m_oldCmdLine.c_str());
	}

	std::string m_oldDir;
	std::string m_oldCmdLine;
};
} // namespace

TEST(ModuleLoadNames, ThreeAttemptsWithDllMappedToSo)
{
	struct Case
	{
		const char* name;
		const char* dir;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
		{"engine", "/game", {"/game/engine", "/game/engine.so", "engine.so"}},
		// One trailing slash of the working directory is dropped; a backslash is not.
		{"engine", "/game/", {"/game/engine", "/game/engine.so", "engine.so"}},
		{"engine", "/game\\", {"/game\\/engine", "/game\\/engine.so", "engine.so"}},
		// A name ending in .DLL in any case keeps it for the bare attempt, mapped.
		{"engine.DLL", "/game", {"/game/engine.so", "/game/engine.DLL.so", "engine.so"}},
		{"bin/server.dll", "/game", {"/game/bin/server.so", "/game/bin/server.dll.so", "bin/server.so"}},
		{"engine.dll.old", "/game", {"/game/engine.dll.old", "/game/engine.dll.old.so", "engine.dll.old"}},
		{"libnative.so", "/game", {"/game/libnative.so", "/game/libnative.so.so", "libnative.so"}},
		{"/opt/game/server", "/game", {"/opt/game/server", "/opt/game/server.so", "/opt/game/server.so"}},
		// Without a working directory only the system search is left.
		{"engine", nullptr, {"engine.so"}},
		{"", "/game", {}},
		{nullptr, "/game", {}},
	};
	for (const Case& c : cases)
		EXPECT_EQ(LoadNames(c.name, c.dir), c.expected) << (c.name ? c.name : "(null)");
}

TEST(ModuleLoadNames, NamesTooLongForTheirBufferAreSkippedNotCut)
{
	std::string name(600, 'm');
	// The joined path fits its 1024 bytes; the ".dll" forms do not fit 512.
	EXPECT_EQ(LoadNames(name.c_str(), "/game"), std::vector<std::string>{"/game/" + name});

	std::string dir = "/" + std::string(1100, 'd');
	EXPECT_EQ(LoadNames("engine", dir.c_str()), std::vector<std::string>{"engine.so"});

	std::string longer(1030, 'n');
	EXPECT_TRUE(LoadNames(longer.c_str(), "/game").empty());
}

TEST_F(ModuleLoaderTest, LoadsFromWorkingDirectoryUnderWindowsNames)
{
	const std::string absolute = kModuleDir + "/qvtest_module.dll";
	for (const char* name : {"qvtest_module", "qvtest_module.DLL", "qvtest_module.so", absolute.c_str()})
	{
		qv::LogCapture log;
		ModuleHandle* module = LoadModule(name);
		ASSERT_NE(module, nullptr) << name;
		EXPECT_EQ(TagOf(module), 1);
		EXPECT_EQ(log.Text(), "");
		UnloadModule(module);
	}
	EXPECT_FALSE(IsLoaded("qvtest_module.so"));
}

TEST_F(ModuleLoaderTest, MissingModuleGivesNullQuietly)
{
	qv::LogCapture log;
	EXPECT_EQ(LoadModule("qvtest_no_such_module"), nullptr);
	EXPECT_EQ(LoadModule(""), nullptr);
	EXPECT_EQ(LoadModule(nullptr), nullptr);
	EXPECT_EQ(log.Text(), "");
}

TEST_F(ModuleLoaderTest, NullHandlesAreHarmless)
{
	UnloadModule(nullptr);
	EXPECT_EQ(GetModuleFactory(nullptr), nullptr);
	EXPECT_EQ(GetProc("CreateInterface", nullptr), nullptr);
	EXPECT_EQ(GetFactoryByModuleName(nullptr), nullptr);
	EXPECT_EQ(GetFactoryByModuleName("qvtest_no_such_module.dll"), nullptr);
}

TEST_F(ModuleLoaderTest, FactoryOfLoadedModuleByHandleAndByName)
{
	ModuleHandle* module = LoadModule("qvtest_module");
	ASSERT_NE(module, nullptr);
	InterfaceFactoryFn factory = GetModuleFactory(module);
	ASSERT_NE(factory, nullptr);
	EXPECT_NE(factory, GetOwnFactory());

	int rc = -1;
	void* iface = factory("QvTestModule001", &rc);
	EXPECT_NE(iface, nullptr);
	EXPECT_EQ(rc, 0);
	EXPECT_EQ(factory("QvTestModule000", &rc), nullptr);
	EXPECT_EQ(rc, 1);

	// Found among loaded modules by file name, in any case, with or without extension.
	const std::string absolute = kModuleDir + "/qvtest_module.so";
	for (const char* name : {"qvtest_module.dll", "QVTEST_MODULE", "qvtest_module.so", absolute.c_str()})
		EXPECT_EQ(GetFactoryByModuleName(name), factory) << name;
	auto tag = reinterpret_cast<int (*)()>(GetProcFromModuleName("QvTestModuleTag", "qvtest_module.dll"));
	ASSERT_NE(tag, nullptr);
	EXPECT_EQ(tag(), 1);

	UnloadModule(module);
	// The lookups by name took no lasting reference.
	EXPECT_FALSE(IsLoaded("qvtest_module.so"));
	EXPECT_EQ(GetFactoryByModuleName("qvtest_module.dll"), nullptr);
}

TEST_F(ModuleLoaderTest, OwnFactoryIsThisLibrarysCreateInterface) { EXPECT_EQ(GetOwnFactory(), &CreateInterface); }

TEST_F(ModuleLoaderTest, DebugBuildIsFatalUnlessAllowed)
{
	if (IsDebuggerAttached())
		GTEST_SKIP() << "a debugger lets debug builds load";
	try
	{
		LoadModule("qvtest_debugmodule.dll");
		FAIL() << "a debug build loaded without -allowdebug";
	}
	catch (const qv::FatalError& e)
	{
		EXPECT_STREQ(e.what(), "Module qvtest_debugmodule.dll is a debug build\n");
	}
	EXPECT_FALSE(IsLoaded("qvtest_debugmodule.so"));

	CommandLine()->CreateCmdLine("qvtest -allowdebug");
	ModuleHandle* module = LoadModule("qvtest_debugmodule.dll");
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(TagOf(module), 2);
	UnloadModule(module);
}

TEST_F(ModuleLoaderTest, ExportsOfDependenciesAreNotTheModulesOwn)
{
	// qvtest_nofactory depends on a library exporting "IsDebug" and
	// "CreateInterface"; neither belongs to the module itself.
	ModuleHandle* module = LoadModule("qvtest_nofactory");
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(TagOf(module), 4);
	EXPECT_EQ(GetModuleFactory(module), nullptr);
	EXPECT_EQ(GetProc("IsDebug", module), nullptr);
	EXPECT_NE(GetProc("QvTestUsesDep", module), nullptr);
	EXPECT_EQ(GetFactoryByModuleName("qvtest_nofactory.dll"), nullptr);
	UnloadModule(module);
}

TEST_F(ModuleLoaderTest, LoadInterfaceFromModule)
{
	ModuleHandle* module = nullptr;
	void* iface = nullptr;
	ASSERT_TRUE(LoadInterfaceFromModule("qvtest_module", "QvTestModule001", &module, &iface));
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(iface, GetModuleFactory(module)("QvTestModule001", nullptr));
	EXPECT_EQ(*static_cast<int*>(iface), 1);

	// Without an out handle the module stays loaded for the caller to keep.
	void* again = nullptr;
	EXPECT_TRUE(LoadInterfaceFromModule("qvtest_module", "QvTestModule001", nullptr, &again));
	EXPECT_EQ(again, iface);
	UnloadModule(module); // one of the two references

	struct Failure
	{
		const char* module;
		const char* file;
		const char* iface;
	};
	const Failure failures[] = {
		{"qvtest_module", "qvtest_module.so", "QvTestModule002"},       // unknown interface
		{"qvtest_nofactory", "qvtest_nofactory.so", "QvTestModule001"}, // no factory of its own
		{"qvtest_no_such_module", "qvtest_no_such_module.so", "QvTestModule001"},
	};
	for (const Failure& f : failures)
	{
		bool loadedBefore = IsLoaded(f.file);
		ModuleHandle* out = nullptr;
		void* result = &out;
		EXPECT_FALSE(LoadInterfaceFromModule(f.module, f.iface, &out, &result)) << f.module;
		EXPECT_EQ(out, nullptr) << f.module;
		EXPECT_EQ(IsLoaded(f.file), loadedBefore) << f.module << ": left loaded";
		if (std::string(f.module) != "qvtest_no_such_module")
		{
			EXPECT_EQ(result, nullptr) << f.module;
		}
	}

	// Drop the reference of the call without an out handle.
	ModuleHandle* held = LoadModule("qvtest_module");
	UnloadModule(held);
	UnloadModule(held);
	EXPECT_FALSE(IsLoaded("qvtest_module.so"));
}

TEST(DebuggerCheck, SeesATracer)
{
	if (IsDebuggerAttached())
		GTEST_SKIP() << "already under a debugger";

	pid_t child = fork();
	ASSERT_NE(child, -1);
	if (child == 0)
	{
		if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
			_exit(2);
		_exit(IsDebuggerAttached() ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	if (WEXITSTATUS(status) == 2)
		GTEST_SKIP() << "tracing is not permitted here";
	EXPECT_EQ(WEXITSTATUS(status), 0);
}
