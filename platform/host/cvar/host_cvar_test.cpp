#include "platform/host/cvar/host_cvar.h"

#include <gtest/gtest.h>

#include <memory>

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
	EXPECT_EQ(registry.Count(), 5); // with "developer" and "sv_cheats"
	EXPECT_EQ(ChainNames(registry),
			  (std::vector<std::string>{"t_host_cmd", "T_HOST_A", "t_host_a", "sv_cheats", "developer"}));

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
	EXPECT_EQ(ChainNames(registry), (std::vector<std::string>{"sv_cheats", "developer"}));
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
