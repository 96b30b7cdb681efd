#include "server/entry/convar_accessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/cvar/host_cvar.h"

namespace
{
std::vector<std::string> g_changes;
void RecordChange(ConVar* var, const char* oldValue)
{
	g_changes.push_back(std::string(var->GetName()) + ":" + oldValue + "->" + var->GetString());
}

int g_ran = 0;
void RunCommand() { ++g_ran; }
} // namespace

TEST(GameDLLConVarAccessor, RegistersWithFlagAndConsoleValue)
{
	CHostCvar registry;
	CGameDLL_ConVarAccessor accessor(&registry);
	registry.SetStartupValue("t_acc_chat", "500");
	registry.SetStartupValue("t_acc_cmd", "1");
	registry.SetStartupValue("t_acc_reapply_offered", "3");
	g_changes.clear();

	ConVar chat("t_acc_chat", "10", FCVAR_UNLINKED, "", true, 1.0f, true, 120.0f, RecordChange);
	ConVar plain("t_acc_plain", "4", FCVAR_UNLINKED | 0x80, "", RecordChange);
	ConVar reapply("t_acc_reapply", "10", FCVAR_UNLINKED | FCVAR_REAPPLY_DEFAULT, "", RecordChange);
	ConVar offered("t_acc_reapply_offered", "10", FCVAR_UNLINKED | FCVAR_REAPPLY_DEFAULT, "", RecordChange);
	ConCommand cmd("t_acc_cmd", RunCommand, "", FCVAR_UNLINKED | FCVAR_REAPPLY_DEFAULT);
	reapply.SetValueString("77");
	g_changes.clear();

	chat.SetNextLink(&plain); // the accessor clears whatever link a base had
	for (ConCommandBase* base : std::initializer_list<ConCommandBase*>{&chat, &plain, &reapply, &offered, &cmd})
	{
		EXPECT_TRUE(accessor.RegisterConCommandBase(base));
		EXPECT_TRUE(base->IsFlagSet(FCVAR_SERVER_LIBRARY)) << base->GetName();
		EXPECT_EQ(registry.FindCommandBase(base->GetName()), base);
	}
	EXPECT_TRUE(plain.IsFlagSet(0x80));

	// The console's value goes through clamping and the callback.
	EXPECT_STREQ(chat.GetString(), "120.000000");
	// No value offered and no reapply flag: untouched.
	EXPECT_STREQ(plain.GetString(), "4");
	// No value offered: back to the default, reported to the callback.
	EXPECT_STREQ(reapply.GetString(), "10");
	// An offered value wins over the default.
	EXPECT_STREQ(offered.GetString(), "3");
	EXPECT_EQ(g_changes, (std::vector<std::string>{"t_acc_chat:10->120.000000", "t_acc_reapply:77->10",
												   "t_acc_reapply_offered:10->3"}));
	// Commands are registered but never set or run.
	EXPECT_EQ(g_ran, 0);

	registry.UnregisterFlagged(FCVAR_SERVER_LIBRARY);
	EXPECT_EQ(registry.FindVar("t_acc_chat"), nullptr);
	EXPECT_NE(registry.FindVar("developer"), nullptr);
}

TEST(GameDLLConVarAccessor, LinkingTheLibraryListIntoTheConsole)
{
	// Kept off the list until linking, so the test can put the list back as it was.
	std::vector<ConCommandBase*> before;
	for (ConCommandBase* b = ConCommandBase::ListHead(); b; b = b->NextLink())
		before.push_back(b);

	CHostCvar registry;
	registry.SetStartupValue("t_link_new", "9");
	{
		auto first = std::make_unique<ConVar>("t_link_old", "1", 0);
		auto second = std::make_unique<ConVar>("t_link_new", "2", 0);
		CGameDLL_ConVarAccessor accessor(&registry);
		ConCommandBase::LinkToConsole(&accessor);

		ASSERT_NE(registry.FindVar("t_link_old"), nullptr);
		EXPECT_TRUE(first->IsRegistered());
		EXPECT_EQ(second->GetInt(), 9);
		// Newest first into the console, so the older one sits nearer the head
		// of the console's chain.
		std::vector<std::string> order;
		for (ConCommandBase* b = registry.ChainHead(); b; b = b->NextLink())
			order.push_back(b->GetName());
		auto pos = [&order](const char* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
		EXPECT_LT(pos("t_link_old"), pos("t_link_new"));
		// The library's own search now runs along the console's chain.
		EXPECT_EQ(ConCommandBase::FindByName("developer"), registry.FindVar("developer"));

		// A variable made after linking registers itself.
		ConVar late("t_link_late", "0", FCVAR_UNLINKED);
		EXPECT_EQ(registry.FindVar("t_link_late"), &late);
		EXPECT_TRUE(late.IsFlagSet(FCVAR_SERVER_LIBRARY));

		ConCommandBase::LinkToConsole(nullptr);
		ConCommandBase::DropFlaggedFromList(~0);
		registry.UnregisterFlagged(~0);
	}
	for (auto it = before.rbegin(); it != before.rend(); ++it)
		ConCommandBase::PushOnList(*it);
}
