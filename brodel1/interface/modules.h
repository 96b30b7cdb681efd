#pragma once
// Loading another module and taking interfaces and exports from it. Module
// names may be written the Windows way ("engine.dll"); such names are looked
// up with ".so" in place of ".dll".

#include "brodel1/interface/interface.h"

// Opaque handle of a loaded module.
class ModuleHandle;

// Tries the working directory joined to the name, the same with ".dll" added,
// then the bare name for the system's own search. Null when all three fail.
ModuleHandle* LoadModule(const char* moduleName);
void UnloadModule(ModuleHandle* module);

InterfaceFactoryFn GetModuleFactory(ModuleHandle* module);
InterfaceFactoryFn GetOwnFactory();
// The factory of a module the process has already loaded, found by its name.
InterfaceFactoryFn GetFactoryByModuleName(const char* moduleName);

// Only symbols the module itself exports are found, not those of its dependencies.
void* GetProc(const char* symbolName, ModuleHandle* module);
void* GetProcFromModuleName(const char* symbolName, const char* moduleName);

bool LoadInterfaceFromModule(const char* moduleName, const char* interfaceName, ModuleHandle** outModule,
							 void** outInterface);

bool IsDebuggerAttached();

// The names LoadModule hands the system loader, in order. A name that would not
// fit its buffer is left out rather than cut short, so a truncated path can
// never name some other module.
struct ModuleLoadNames
{
	enum
	{
		MAX_NAMES = 3,
		FULL_PATH_SIZE = 1024,
		NAME_SIZE = 512,
	};
	char names[MAX_NAMES][FULL_PATH_SIZE];
	int count;
};
void BuildModuleLoadNames(const char* moduleName, const char* workingDir, ModuleLoadNames& out);
