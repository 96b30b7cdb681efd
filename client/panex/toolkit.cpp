/*
 * Binds the engine GUI library's interfaces once at start-up and hands them to the controls
 * through plain getters. InitToolkitInterfaces asks the factories for each interface by version
 * name, stores the results in file-level pointers and then starts the core. The getters return
 * those pointers as they are, so they give useful results only after that call. The two helpers
 * below depend on the bound surface and system interfaces.
 */
#include "client/panex/toolkit.h"

#include <clocale>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/engine/panex/isystem.h"
#include "platform/quenlib/qstrings.h"

// Defined by the foundation's allocation layer; its absence means this library
// was linked without it.
extern "C" const int g_qvFoundationAllocLayer __attribute__((weak));

namespace panex
{
namespace
{
char g_moduleName[256];
IPanex* g_core;
IPanel* g_panels;
ISurface* g_surface;
IScheme* g_schemes;
ISystem* g_system;
IInput* g_input;
ILocalize* g_localize;
IFileSystem* g_fileSystem;

void* Bind(const char* version, InterfaceFactoryFn* factories, int factoryCount)
{
	// Earlier factories win: the search stops at the first one that returns an interface. Null
	// entries are skipped, and a null array finds nothing.
	for (int i = 0; factories && i < factoryCount; ++i)
		if (factories[i])
			if (void* iface = factories[i](version, nullptr))
				return iface;
	return nullptr;
}
} // namespace

bool InitToolkitInterfaces(const char* moduleName, InterfaceFactoryFn* factories, int factoryCount)
{
	// The symbol is weak, so its address is null when nothing defines it. The test must look at
	// the address, since reading the value would then crash.
	if (&g_qvFoundationAllocLayer == nullptr)
		Error("Must include memoverride in your project.");
	// A null name is stored as empty, and a long one is cut to 255 characters plus the terminator.
	Q_strncpy(g_moduleName, moduleName ? moduleName : "", sizeof(g_moduleName));
	// Only these four: number parsing keeps the "C" rules.
	setlocale(LC_CTYPE, "");
	setlocale(LC_TIME, "");
	setlocale(LC_COLLATE, "");
	setlocale(LC_MONETARY, "");

	// Each pointer is overwritten even when its lookup fails, so a repeated call leaves no
	// interface from the previous one behind.
	g_core = static_cast<IPanex*>(Bind(PANEX_CORE_VERSION, factories, factoryCount));
	g_panels = static_cast<IPanel*>(Bind(PANEX_PANEL_VERSION, factories, factoryCount));
	g_surface = static_cast<ISurface*>(Bind(PANEX_SURFACE_VERSION, factories, factoryCount));
	g_schemes = static_cast<IScheme*>(Bind(PANEX_SCHEME_VERSION, factories, factoryCount));
	g_system = static_cast<ISystem*>(Bind(PANEX_SYSTEM_VERSION, factories, factoryCount));
	g_input = static_cast<IInput*>(Bind(PANEX_INPUT_VERSION, factories, factoryCount));
	g_localize = static_cast<ILocalize*>(Bind(PANEX_LOCALIZE_VERSION, factories, factoryCount));
	g_fileSystem = static_cast<IFileSystem*>(Bind(QV_VERSION_FILE_SYSTEM, factories, factoryCount));
	if (!g_core)
		return false;
	// The core starts even if another interface is missing, so a false result can still leave it
	// running.
	g_core->Init(factories, factoryCount);
	return g_panels && g_surface && g_schemes && g_system && g_input && g_localize && g_fileSystem;
}

const char* GetControlsModuleName() { return g_moduleName; }

float ProportionalWidthRatio()
{
	// The surface offers no base width; the scheme scales for a 480-tall screen, 640 wide at 4:3.
	const int baseWide = 640;
	// Without a surface the width stays at 640 and the ratio is 1. A screen 1920 wide gives 3.
	int screenWide = baseWide, screenTall = 0;
	if (GetSurface())
		GetSurface()->GetScreenSize(screenWide, screenTall);
	return static_cast<float>(screenWide) / static_cast<float>(baseWide);
}

bool OpenAddressInShell(const char* address)
{
	static const char* const kSchemes[] = {"http://", "https://", "mailto:"};
	for (const char* scheme : kSchemes)
		if (address && Q_strncasecmp(address, scheme, static_cast<int>(strlen(scheme))) == 0)
		{
			g_system->ShellExecute("open", address);
			return true;
		}
	Warning("Refused to open \"%s\": only http, https and mailto addresses are opened\n", address ? address : "");
	return false;
}

IPanex* GetCore() { return g_core; }
IPanel* GetPanelInterface() { return g_panels; }
ISurface* GetSurface() { return g_surface; }
IScheme* GetSchemeManager() { return g_schemes; }
ISystem* GetSystem() { return g_system; }
IInput* GetInput() { return g_input; }
ILocalize* GetLocalize() { return g_localize; }
IFileSystem* GetFileSystem() { return g_fileSystem; }
} // namespace panex
