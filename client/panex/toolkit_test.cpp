// The toolkit's start: binding the eight interfaces of the engine's GUI library.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "client/panex/panex_test_env.h"
#include "client/panex/toolkit.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/panex/ipanex.h"

namespace
{
// In the order InitToolkitInterfaces asks for them; the second test compares the recorded requests
// against this order.
const char* const kVersions[] = {"PANEX_ipanex006", "PANEX_Panel009", "PANEX_Surface028",  "PANEX_Scheme010",
								 "PANEX_System010", "PANEX_Input005", "PANEX_Localize003", "VFileSystem012"};

// One fake engine per start. hidden names the interface to withhold, and asked collects the
// requested names, each followed by a space.
struct Host
{
	CMemoryFileSystem files;
	CHostGui gui;
	const char* hidden = nullptr;
	std::string asked;
};
// A factory is a plain function pointer with no context argument, so it finds its host here. Set
// it before each start.
Host* g_host;

void* HidingFactory(const char* name, int* returnCode)
{
	// Recorded before the hiding check, so withheld names are logged as well.
	g_host->asked += std::string(name) + " ";
	if (g_host->hidden && strcmp(name, g_host->hidden) == 0)
		return nullptr;
	if (strcmp(name, QV_VERSION_FILE_SYSTEM) == 0)
		return static_cast<IFileSystem*>(&g_host->files);
	return g_host->gui.FindInterface(name);
}

void* NothingFactory(const char*, int*) { return nullptr; }

TEST(Toolkit, StartsOnlyWithAllEightInterfaces)
{
	for (const char* hidden : kVersions)
	{
		Host host;
		g_host = &host;
		host.hidden = hidden;
		InterfaceFactoryFn factories[] = {&HidingFactory};
		EXPECT_FALSE(panex::InitToolkitInterfaces("CLIENT", factories, 1)) << hidden;
		// Without the core nothing is started; otherwise the core hears of the start.
		EXPECT_EQ(strcmp(hidden, "PANEX_ipanex006") != 0, host.gui.Core().IsRunning()) << hidden;
		if (strcmp(hidden, "VFileSystem012") == 0)
		{
			// The previous round did bind a file system, so null here shows that a failed lookup
			// replaces the old pointer.
			EXPECT_EQ(nullptr, panex::GetFileSystem());
		}
	}
	g_host = nullptr;
}

TEST(Toolkit, BindsInOrderFromTheFirstFactoryThatAnswers)
{
	Host host;
	g_host = &host;
	// The null entry and the factory that finds nothing must both be passed over before the third
	// one answers.
	InterfaceFactoryFn factories[] = {nullptr, &NothingFactory, &HidingFactory};
	std::string longName(300, 'm');
	ASSERT_TRUE(panex::InitToolkitInterfaces(longName.c_str(), factories, 3));
	std::string expected;
	for (const char* version : kVersions)
		expected += std::string(version) + " ";
	EXPECT_EQ(expected, host.asked);
	// The 300-character name is cut to fit a 256-byte buffer with its terminator.
	EXPECT_EQ(std::string(255, 'm'), panex::GetControlsModuleName());
	EXPECT_EQ(host.gui.FindInterface("PANEX_Surface028"), static_cast<void*>(panex::GetSurface()));
	EXPECT_EQ(static_cast<IFileSystem*>(&host.files), panex::GetFileSystem());
	EXPECT_TRUE(panex::GetCore()->IsRunning());
	// Numbers keep the "C" rules whatever the user's locale.
	EXPECT_STREQ(".", localeconv()->decimal_point);
	// A null locale argument queries the setting without changing it.
	EXPECT_STREQ("C", setlocale(LC_NUMERIC, nullptr));
	host.gui.Core().Shutdown();
	g_host = nullptr;
}
} // namespace
