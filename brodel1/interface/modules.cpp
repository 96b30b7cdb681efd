#include "brodel1/interface/modules.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/quenlib/commandline.h"
#include "platform/quenlib/qstrings.h"

namespace
{
inline void* ToSystem(ModuleHandle* module) { return reinterpret_cast<void*>(module); }

inline ModuleHandle* FromSystem(void* handle) { return reinterpret_cast<ModuleHandle*>(handle); }

bool EndsWithDll(const char* name, size_t len) { return len >= 4 && Q_strcasecmp(name + len - 4, ".dll") == 0; }

// Windows module names end in ".dll"; this platform's end in ".so".
void MapDllSuffix(char* name)
{
	size_t len = strlen(name);
	if (EndsWithDll(name, len))
		strcpy(name + len - 4, ".so");
}

// A name already carrying a module suffix goes to the system search unchanged;
// a native name ("libfoo.so", "libfoo.so.1") counts like one containing ".dll".
bool HasModuleSuffix(const char* name)
{
	if (Q_stristr(name, ".dll") || strstr(name, ".so."))
		return true;
	size_t len = strlen(name);
	return len >= 3 && strcmp(name + len - 3, ".so") == 0;
}

// Formats into dest; false (and dest emptied) when the text would not fit whole.
bool FormatWhole(char* dest, size_t destSize, const char* fmt, const char* a, const char* b = nullptr)
{
	int n = b ? snprintf(dest, destSize, fmt, a, b) : snprintf(dest, destSize, fmt, a);
	if (n < 0 || static_cast<size_t>(n) >= destSize)
	{
		dest[0] = 0;
		return false;
	}
	return true;
}

void* OpenLoaded(const char* name) { return dlopen(name, RTLD_NOW | RTLD_NOLOAD); }

struct FindByBaseName
{
	const char* wanted;
	char found[ModuleLoadNames::FULL_PATH_SIZE];
};

int MatchBaseName(struct dl_phdr_info* info, size_t, void* data)
{
	auto* find = static_cast<FindByBaseName*>(data);
	const char* path = info->dlpi_name;
	if (!path || !*path)
		return 0;
	const char* slash = strrchr(path, '/');
	const char* base = slash ? slash + 1 : path;
	if (Q_strcasecmp(base, find->wanted) != 0)
		return 0;
	Q_strncpy(find->found, path, sizeof(find->found));
	return 1;
}

// Finds a module the process has already loaded, the way the system's
// "module handle by name" query does: a missing extension means the default
// one, and a bare name matches a loaded module's file name in any case.
// The handle carries a reference the caller must drop with dlclose.
void* FindLoadedModule(const char* moduleName)
{
	if (!moduleName || !*moduleName)
		return nullptr;

	char name[ModuleLoadNames::FULL_PATH_SIZE];
	size_t len = strlen(moduleName);
	if (len + 4 >= sizeof(name))
		return nullptr;
	memcpy(name, moduleName, len + 1);
	const char* slash = strrchr(name, '/');
	const char* base = slash ? slash + 1 : name;
	if (!strchr(base, '.'))
		strcat(name, ".dll");
	MapDllSuffix(name);

	if (void* handle = OpenLoaded(name))
		return handle;
	if (slash)
		return nullptr;

	FindByBaseName find;
	find.wanted = name;
	find.found[0] = 0;
	if (!dl_iterate_phdr(MatchBaseName, &find))
		return nullptr;
	return OpenLoaded(find.found);
}

// The system lookup also searches the module's dependencies; an export counts
// only when it lives in the module itself.
void* OwnExport(void* handle, const char* symbolName)
{
	if (!handle || !symbolName)
		return nullptr;
	void* sym = dlsym(handle, symbolName);
	if (!sym)
		return nullptr;

	struct link_map* moduleMap = nullptr;
	struct link_map* symbolMap = nullptr;
	Dl_info info;
	if (dlinfo(handle, RTLD_DI_LINKMAP, &moduleMap) != 0 || !moduleMap)
		return nullptr;
	if (!dladdr1(sym, &info, reinterpret_cast<void**>(&symbolMap), RTLD_DL_LINKMAP) || !symbolMap)
		return nullptr;
	return symbolMap == moduleMap ? sym : nullptr;
}
} // namespace

void BuildModuleLoadNames(const char* moduleName, const char* workingDir, ModuleLoadNames& out)
{
	out.count = 0;
	if (!moduleName || !*moduleName)
		return;

	char fullPath[ModuleLoadNames::FULL_PATH_SIZE];
	bool haveFullPath;
	if (Q_IsAbsolutePath(moduleName))
	{
		haveFullPath = FormatWhole(fullPath, sizeof(fullPath), "%s", moduleName);
	}
	else if (workingDir && *workingDir)
	{
		char dir[ModuleLoadNames::FULL_PATH_SIZE];
		haveFullPath = FormatWhole(dir, sizeof(dir), "%s", workingDir);
		size_t dirLen = strlen(dir);
		if (haveFullPath && dirLen > 0 && dir[dirLen - 1] == '/')
			dir[dirLen - 1] = 0;
		haveFullPath = haveFullPath && FormatWhole(fullPath, sizeof(fullPath), "%s/%s", dir, moduleName);
	}
	else
	{
		haveFullPath = false;
	}

	auto add = [&out](size_t size, const char* fmt, const char* arg)
	{
		char* dest = out.names[out.count];
		if (!FormatWhole(dest, size, fmt, arg))
			return;
		MapDllSuffix(dest);
		++out.count;
	};

	if (haveFullPath)
	{
		add(ModuleLoadNames::FULL_PATH_SIZE, "%s", fullPath);
		add(ModuleLoadNames::NAME_SIZE, "%s.dll", fullPath);
	}
	add(ModuleLoadNames::NAME_SIZE, HasModuleSuffix(moduleName) ? "%s" : "%s.dll", moduleName);
}

ModuleHandle* LoadModule(const char* moduleName)
{
	if (!moduleName || !*moduleName)
		return nullptr;

	char cwd[ModuleLoadNames::FULL_PATH_SIZE];
	const char* workingDir = getcwd(cwd, sizeof(cwd));

	ModuleLoadNames names;
	BuildModuleLoadNames(moduleName, workingDir, names);

	void* handle = nullptr;
	for (int i = 0; i < names.count && !handle; ++i)
		handle = dlopen(names.names[i], RTLD_NOW);
	if (!handle)
		return nullptr;

	if (OwnExport(handle, "IsDebug") && !CommandLine()->HasParm("-allowdebug") && !IsDebuggerAttached())
	{
		dlclose(handle);
		Error("Module %s is a debug build\n", moduleName);
	}
	return FromSystem(handle);
}

void UnloadModule(ModuleHandle* module)
{
	if (module)
		dlclose(ToSystem(module));
}

void* GetProc(const char* symbolName, ModuleHandle* module) { return OwnExport(ToSystem(module), symbolName); }

void* GetProcFromModuleName(const char* symbolName, const char* moduleName)
{
	void* handle = FindLoadedModule(moduleName);
	if (!handle)
		return nullptr;
	// The module was loaded before this call and stays loaded after the
	// reference taken by the lookup is dropped.
	void* sym = OwnExport(handle, symbolName);
	dlclose(handle);
	return sym;
}

InterfaceFactoryFn GetModuleFactory(ModuleHandle* module)
{
	return reinterpret_cast<InterfaceFactoryFn>(GetProc("CreateInterface", module));
}

InterfaceFactoryFn GetOwnFactory() { return CreateInterface; }

InterfaceFactoryFn GetFactoryByModuleName(const char* moduleName)
{
	return reinterpret_cast<InterfaceFactoryFn>(GetProcFromModuleName("CreateInterface", moduleName));
}

bool LoadInterfaceFromModule(const char* moduleName, const char* interfaceName, ModuleHandle** outModule,
							 void** outInterface)
{
	ModuleHandle* module = LoadModule(moduleName);
	if (!module)
		return false;

	InterfaceFactoryFn factory = GetModuleFactory(module);
	void* iface = factory ? factory(interfaceName, nullptr) : nullptr;
	if (outInterface)
		*outInterface = iface;
	if (iface)
	{
		if (outModule)
			*outModule = module;
		return true;
	}
	UnloadModule(module);
	return false;
}

bool IsDebuggerAttached()
{
	FILE* f = fopen("/proc/self/status", "r");
	if (!f)
		return false;
	char line[256];
	long tracer = 0;
	while (fgets(line, sizeof(line), f))
	{
		if (strncmp(line, "TracerPid:", 10) == 0)
		{
			tracer = strtol(line + 10, nullptr, 10);
			break;
		}
	}
	fclose(f);
	return tracer != 0;
}
