#include "platform/host/cvar/host_cvar.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/quenlib/commandline.h"
#include "platform/testing/qv_testing.h"

namespace
{
int g_ran = 0;
void RunCommand() { ++g_ran; }

std::vector<std::string> ChainNames(const CHostCvar& registry)
{
	std::vector<std::string> names;
	for (ConCommandBase* b = registry.ChainHead(); b; b = b->NextLink())
		names.push_back(b->GetName());
	return names;
}
} // namespace

TEST(HostCvar, DeveloperVariableDrivesTheDeveloperLevel)
{
	CommandLine()->CreateCmdLine("qvhost +developer 2 +sv_cheats");
	{
		CHostCvar registry;
		EXPECT_EQ(GetDeveloperLevel(), 2);
		ConVar* developer = registry.FindVar("Developer");
		ASSERT_NE(developer, nullptr);
		EXPECT_STREQ(developer->GetString(), "2");
		// A switch without a value offers nothing.
		EXPECT_STREQ(registry.FindVar("sv_cheats")->GetString(), "0");

		{
			qv::LogCapture log;
			DevMsg(2, "shown\n");
			DevMsg(3, "hidden\n");
			EXPECT_TRUE(log.Contains("shown"));
			EXPECT_FALSE(log.Contains("hidden"));
		}
		EXPECT_TRUE(registry.ExecuteCommand({"developer", "3"}));
		EXPECT_EQ(GetDeveloperLevel(), 3);
		developer->SetValueInt(0);
		EXPECT_EQ(GetDeveloperLevel(), 0);

		// A value given after the registry exists still reaches the host's own variable.
		registry.SetStartupValue("DEVELOPER", "2");
		EXPECT_EQ(GetDeveloperLevel(), 2);
		registry.SetStartupValue("developer", nullptr);
		EXPECT_EQ(GetDeveloperLevel(), 2) << "forgetting a value changes nothing already set";
		developer->SetValueInt(0);
	}
	CommandLine()->CreateCmdLine("qvhost");
}

TEST(HostCvar, RegistryLookupChainAndUnregister)
{
	CHostCvar registry;
	std::unique_ptr<ConVar> a(new ConVar("t_host_a", "1", FCVAR_UNLINKED | 0x4));
	std::unique_ptr<ConVar> dup(new ConVar("T_HOST_A", "2", FCVAR_UNLINKED | 0x8));
	std::unique_ptr<ConCommand> cmd(new ConCommand("t_host_cmd", RunCommand, "", FCVAR_UNLINKED | 0x8));
	{
		qv::LogCapture log;
		registry.RegisterConCommandBase(a.get());
		registry.RegisterConCommandBase(dup.get()); // same name: the first stays in use
		registry.RegisterConCommandBase(cmd.get());
		registry.RegisterConCommandBase(cmd.get()); // the same base twice: ignored
	}
	EXPECT_EQ(registry.Count(),
			  17); // with the host's own "developer", "sv_cheats", "deathmatch", "coop", the audit's switch, four gore,
				   // two sound, the decal and two rate settings
	EXPECT_EQ(ChainNames(registry), (std::vector<std::string>{"t_host_cmd", "T_HOST_A", "t_host_a", "cl_cmdrate",
															  "cl_updaterate", "r_decals", "dsp_volume",
															  "snd_soundmixer", "violence_agibs",
															  "violence_hgibs", "violence_ablood", "violence_hblood",
															  "qvhost_net_audit", "coop", "deathmatch", "sv_cheats", "developer"}));

	EXPECT_EQ(registry.FindVar("t_HOST_a"), a.get());
	EXPECT_EQ(registry.FindVar("t_host_cmd"), nullptr); // a command is no variable
	EXPECT_EQ(registry.FindCommandBase("t_host_cmd"), cmd.get());
	EXPECT_EQ(registry.FindVar("missing"), nullptr);
	EXPECT_EQ(registry.FindVar(nullptr), nullptr);

	g_ran = 0;
	EXPECT_TRUE(registry.ExecuteCommand({"t_host_cmd", "ignored"}));
	EXPECT_EQ(g_ran, 1);
	EXPECT_TRUE(registry.ExecuteCommand({"t_host_a", "42"}));
	EXPECT_EQ(a->GetInt(), 42);
	{
		qv::LogCapture log;
		EXPECT_TRUE(registry.ExecuteCommand({"t_host_a"}));
		EXPECT_TRUE(log.Contains("\"t_host_a\" = \"42\"")) << log.Text();
	}
	EXPECT_FALSE(registry.ExecuteCommand({"nothing_here"}));
	EXPECT_FALSE(registry.ExecuteCommand({}));

	// A library going away takes its bases along; the duplicate's name now
	// finds nothing of the unloaded library.
	registry.UnregisterFlagged(0x4);
	EXPECT_EQ(registry.FindVar("t_host_a"), dup.get());
	EXPECT_EQ(a->NextLink(), nullptr);
	registry.UnregisterFlagged(0x8);
	EXPECT_EQ(registry.FindVar("t_host_a"), nullptr);
	EXPECT_EQ(ChainNames(registry),
			  (std::vector<std::string>{"cl_cmdrate", "cl_updaterate", "r_decals", "dsp_volume", "snd_soundmixer",
										"violence_agibs", "violence_hgibs",
										"violence_ablood", "violence_hblood", "qvhost_net_audit", "coop", "deathmatch", "sv_cheats",
										"developer"}));
}

TEST(HostCvar, OfferedValues)
{
	CommandLine()->CreateCmdLine("qvhost +t_from_line 5 -other");
	CHostCvar registry;
	EXPECT_STREQ(registry.GetCommandLineValue("t_from_line"), "5");
	EXPECT_EQ(registry.GetCommandLineValue("other"), nullptr);
	EXPECT_EQ(registry.GetCommandLineValue("t_unknown"), nullptr);
	EXPECT_EQ(registry.GetCommandLineValue(nullptr), nullptr);
	// A value set by the host wins over the command line.
	registry.SetStartupValue("T_From_Line", "6");
	EXPECT_STREQ(registry.GetCommandLineValue("t_from_line"), "6");
	registry.SetStartupValue("t_from_line", nullptr);
	EXPECT_STREQ(registry.GetCommandLineValue("t_from_line"), "5");
	CommandLine()->CreateCmdLine("qvhost");
}

namespace
{
// A library built twice (brodel1/convar's test module), each copy with its own
// console classes; both declare "module_shared".
struct ConsoleModule
{
	void* handle = nullptr;
	ConVar* (*shared)() = nullptr;
	void (*link)(IConCommandBaseAccessor*) = nullptr;

	explicit ConsoleModule(const char* tag)
	{
		std::string path = qv::BinaryDir() + "/bin/libconvar_test_module_" + tag + ".so";
		handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (!handle)
			return;
		shared = reinterpret_cast<ConVar* (*)()>(dlsym(handle, "QvModule_Shared"));
		link = reinterpret_cast<void (*)(IConCommandBaseAccessor*)>(dlsym(handle, "QvModule_Link"));
	}
	~ConsoleModule()
	{
		if (handle)
			dlclose(handle);
	}
	bool Ok() const { return handle && shared && link; }
};

// What each game library's accessor does: mark, register, pass changes on.
struct LibraryAccessor final : IConCommandBaseAccessor
{
	LibraryAccessor(CHostCvar& registry, int mark) : registry(registry), mark(mark) {}
	bool RegisterConCommandBase(ConCommandBase* base) override
	{
		base->AddFlags(mark);
		base->SetNextLink(nullptr);
		registry.RegisterConCommandBase(base);
		return true;
	}
	void OnConVarChanged(ConVar* var) override { registry.ConVarChanged(var); }
	CHostCvar& registry;
	int mark;
};
} // namespace

TEST(HostCvar, ANameBothLibrariesDeclareHoldsOneValue)
{
	ConsoleModule first("a"), second("b");
	ASSERT_TRUE(first.Ok() && second.Ok()) << dlerror();
	CHostCvar registry;
	LibraryAccessor firstAccessor(registry, 0x4), secondAccessor(registry, 0x8);
	ConVar* a = first.shared();
	ConVar* b = second.shared();

	first.link(&firstAccessor);
	a->SetValueString("5");
	second.link(&secondAccessor);
	// The later declaration takes what the console holds, default and all.
	EXPECT_STREQ(b->GetString(), "5");
	EXPECT_EQ(registry.FindVar("module_shared"), a);

	b->SetValueString("7");
	EXPECT_STREQ(a->GetString(), "7");
	a->SetValueInt(3);
	EXPECT_EQ(b->GetInt(), 3);
	EXPECT_TRUE(registry.ExecuteCommand({"MODULE_SHARED", "9"}));
	EXPECT_EQ(a->GetFloat(), 9.0f);
	EXPECT_EQ(b->GetFloat(), 9.0f);

	// Once the second library is gone, the first keeps its value alone.
	registry.UnregisterFlagged(0x8);
	a->SetValueString("11");
	EXPECT_STREQ(b->GetString(), "9");
	b->SetValueString("12");
	EXPECT_STREQ(a->GetString(), "11");
	registry.UnregisterFlagged(0x4);
}
