// The built game libraries, seen from outside as the engine sees them.
#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brodel1/interface/modules.h"

namespace
{
struct Library
{
	const char* path;
	std::set<std::string> allowed; // demangled names of the library's deliberate exports
};

const Library kServer = {
	QV_SERVER_MODULE,
	{"CreateInterface", "CGrenadeAR2::Detonate()", "CGrenadeHomer::Detonate()", "CGrenadePathfollower::Detonate()"}};
const Library kClient = {QV_CLIENT_MODULE, {"CreateInterface"}};

bool RunCommand(const std::string& command, std::string& output)
{
	FILE* pipe = popen(command.c_str(), "r");
	if (!pipe)
		return false;
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
		output.append(buf, n);
	return pclose(pipe) == 0;
}

// Linker-made symbols that are not code or data of ours.
bool IsLinkerSymbol(const std::string& name)
{
	static const std::set<std::string> linker = {"_init", "_fini", "_edata", "_end", "__bss_start"};
	return linker.count(name) != 0;
}

std::set<std::string> DefinedDynamicSymbols(const char* path)
{
	std::string output;
	EXPECT_TRUE(RunCommand(std::string("nm -D -C --defined-only '") + path + "'", output)) << output;
	std::set<std::string> names;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		// "<address> <type> <name>"; the demangled name may contain spaces.
		size_t typeEnd = line.find(' ', line.find(' ') + 1);
		if (typeEnd == std::string::npos)
			continue;
		std::string name = line.substr(typeEnd + 1);
		size_t at = name.find('@');
		if (at != std::string::npos)
			name.resize(at);
		names.insert(name);
	}
	return names;
}
// The kinds of the library's program headers, read from its ELF file.
std::vector<uint32_t> ProgramHeaderKinds(const char* path)
{
	std::vector<uint32_t> kinds;
	std::ifstream file(path, std::ios::binary);
	Elf64_Ehdr header{};
	if (!file.read(reinterpret_cast<char*>(&header), sizeof(header)) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
		header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
	{
		ADD_FAILURE() << path << " is not a 64-bit ELF file";
		return kinds;
	}
	file.seekg(static_cast<std::streamoff>(header.e_phoff));
	for (int i = 0; i < header.e_phnum; ++i)
	{
		Elf64_Phdr program{};
		if (!file.read(reinterpret_cast<char*>(&program), sizeof(program)))
		{
			ADD_FAILURE() << path << " ends inside its program headers";
			break;
		}
		kinds.push_back(program.p_type);
	}
	return kinds;
}
} // namespace

TEST(GameLibraryExports, OnlyCreateInterfaceAndNamedExports)
{
	for (const Library* lib : {&kServer, &kClient})
	{
		std::set<std::string> names = DefinedDynamicSymbols(lib->path);
		EXPECT_EQ(names.count("CreateInterface"), 1u) << lib->path;
		for (const std::string& name : names)
		{
			if (!IsLinkerSymbol(name))
			{
				EXPECT_EQ(lib->allowed.count(name), 1u) << lib->path << " exports " << name;
			}
		}
	}
}

TEST(GameLibraryExports, EngineStyleLoadThroughCreateInterface)
{
	ModuleHandle* server = LoadModule(kServer.path);
	ASSERT_NE(server, nullptr);
	InterfaceFactoryFn factory = GetModuleFactory(server);
	ASSERT_NE(factory, nullptr);
	// The library carries its own registry, not this program's.
	EXPECT_NE(factory, GetOwnFactory());
	EXPECT_EQ(GetFactoryByModuleName("server.dll"), factory);

	int rc = -1;
	void* game = factory("ServerGameDLL003", &rc);
	EXPECT_NE(game, nullptr);
	EXPECT_EQ(rc, 0);
	EXPECT_EQ(factory("ServerGameDLL003", nullptr), game);
	for (const char* missing : {"ServerGameDLL002", "servergamedll003", "NoSuchInterface001"})
	{
		rc = -1;
		EXPECT_EQ(factory(missing, &rc), nullptr) << missing;
		EXPECT_EQ(rc, 1) << missing;
	}

	ModuleHandle* client = LoadModule(kClient.path);
	ASSERT_NE(client, nullptr);
	EXPECT_EQ(GetFactoryByModuleName("client.dll"), GetModuleFactory(client));
	EXPECT_NE(GetModuleFactory(client), factory);

	UnloadModule(client);
	UnloadModule(server);
}

TEST(GameLibraryExports, TheGrenadesDetonateResolvesByItsDecoratedName)
{
	void* server = dlopen(QV_SERVER_MODULE, RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(server, nullptr) << dlerror();
	EXPECT_NE(dlsym(server, "_ZN11CGrenadeAR28DetonateEv"), nullptr) << "CGrenadeAR2::Detonate()";
	EXPECT_NE(dlsym(server, "_ZN13CGrenadeHomer8DetonateEv"), nullptr) << "CGrenadeHomer::Detonate()";
	EXPECT_NE(dlsym(server, "_ZN20CGrenadePathfollower8DetonateEv"), nullptr) << "CGrenadePathfollower::Detonate()";
	// Its neighbours stay hidden.
	EXPECT_EQ(dlsym(server, "_ZN11CGrenadeAR25SpawnEv"), nullptr);
	dlclose(server);
}

// The game runs on one thread. A thread-local of a library the engine loads at run time lives in
// dynamic TLS, whose blocks the sanitizer build's leak check sizes from the bytes before them:
// where those happened to read as a size it scanned gigabytes and crashed at the program's end.
TEST(GameLibraryExports, NeitherLibraryHoldsThreadLocalData)
{
	for (const Library* lib : {&kServer, &kClient})
	{
		const std::vector<uint32_t> kinds = ProgramHeaderKinds(lib->path);
		EXPECT_FALSE(kinds.empty()) << lib->path;
		EXPECT_EQ(std::count(kinds.begin(), kinds.end(), static_cast<uint32_t>(PT_TLS)), 0) << lib->path;
	}
}
