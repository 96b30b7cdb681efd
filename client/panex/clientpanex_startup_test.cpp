// The toolkit's start in the client: everything it binds is mandatory.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "brodel1/keyvalues/kv_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/clientpanex.h"
#include "client/panex/panelanimationvar.h"
#include "client/view/hudtexturehandleproperty.h"
#include "platform/engine/ienginepanex.h"
#include "platform/engine/panex/iinputinternal.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/host/gui/gui_core.h"
#include "platform/host/gui/host_gui.h"
#include "platform/testing/qv_testing.h"

namespace
{
CMemoryFileSystem g_files;
CHostGui* g_gui = nullptr;
std::set<std::string> g_hidden;

void* Factory(const char* name, int*)
{
	if (!name || g_hidden.count(name))
		return nullptr;
	if (std::string(name) == QV_VERSION_FILE_SYSTEM)
		return static_cast<IFileSystem*>(&g_files);
	return g_gui->FindInterface(name);
}

// The engine's bridge, with roots a test can take away.
struct CBridge final : IEnginePanex
{
	panex::PanelHandle GetPanel(int type) override
	{
		return missingRoots.count(type) ? panex::kNoPanel : g_gui->GetRootPanel(type);
	}
	std::set<int> missingRoots;
};
} // namespace

TEST(ClientGuiStartUp, EveryInterfaceTheInputAndTheClientRootAreNeeded)
{
	CHostGui gui;
	g_gui = &gui;
	gui.SetFileSystem(&g_files);
	CBridge bridge;
	enginepanex = &bridge;

	EXPECT_TRUE(Panex_Startup(Factory));
	EXPECT_EQ(panex::FindConverter("CHudTextureHandle"), HudTextureHandleProperty());

	for (const char* name :
		 {"PANEX_ipanex006", "PANEX_Panel009", "PANEX_Surface028", "PANEX_Scheme010", "PANEX_System010",
		  "PANEX_Input005", "PANEX_Localize003", "VFileSystem012", "PANEX_InputInternal001"})
	{
		g_hidden = {name};
		EXPECT_FALSE(Panex_Startup(Factory)) << name;
	}
	g_hidden.clear();

	bridge.missingRoots = {PANEX_ROOT_CLIENT};
	EXPECT_FALSE(Panex_Startup(Factory)) << "no client root";
	bridge.missingRoots = {PANEX_ROOT_GAMELAYER, PANEX_ROOT_TOOLS};
	// The type 2 root is the only one start-up asks for; the converter is registered once.
	qv::LogCapture log;
	EXPECT_TRUE(Panex_Startup(Factory));
	EXPECT_EQ(log.Text(), "");
	EXPECT_EQ(GetInputInternal(), gui.FindInterface(PANEX_INPUTINTERNAL_VERSION));
	// The root is the engine's answer for kind 2, whatever the toolkit's state.
	EXPECT_EQ(GetClientRootPanel(), gui.GetRootPanel(PANEX_ROOT_CLIENT));
	bridge.missingRoots = {PANEX_ROOT_CLIENT};
	EXPECT_EQ(GetClientRootPanel(), panex::kNoPanel);

	gui.Core().Shutdown();
	enginepanex = nullptr;
	g_gui = nullptr;
}
