#pragma once
// The toolkit's start: binding the engine GUI library's interfaces.
#include "platform/engine/panex/panex_types.h"

class IFileSystem;
typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

namespace panex
{
class IPanex;
class IPanel;
class ISurface;
class IScheme;
class ISystem;
class IInput;
class ILocalize;

// Binds the eight interfaces from the factories; false when any is missing.
bool InitToolkitInterfaces(const char* moduleName, InterfaceFactoryFn* factories, int factoryCount);
// The name start-up recorded; toolkit objects answer it as their module.
const char* GetControlsModuleName();

// Asks the system shell to open a web or mail address. Addresses come from
// layout files, so only http, https and mailto ones are handed on; any other
// is refused with a warning. Answers whether the address was handed on.
bool OpenAddressInShell(const char* address);

// Screen width over the width proportional layouts are written for, which
// scales a proportional control's own insets and sizes.
float ProportionalWidthRatio();

// Null before start-up or when binding failed.
IPanex* GetCore();
IPanel* GetPanelInterface();
ISurface* GetSurface();
IScheme* GetSchemeManager();
ISystem* GetSystem();
IInput* GetInput();
ILocalize* GetLocalize();
IFileSystem* GetFileSystem();
} // namespace panex
