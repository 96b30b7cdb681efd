// The host's file system as a module of its own, "strovafs": code that loads it
// itself (the debug scratch pad) gets the running host's file system, with
// writes that name no path id kept beside the binaries ("BIN").
#include <cstring>

#include "platform/brodel0/platform.h"
#include "platform/engine/ifilesystem.h"

namespace
{
IFileSystem* Host()
{
	HostFileSystemFactory_t factory = Plat_GetHostFileSystemFactory();
	return factory ? static_cast<IFileSystem*>(factory("VFileSystem012", nullptr)) : nullptr;
}

const char* WritePath(const char* options, const char* pathID)
{
	const bool writes = options && (options[0] == 'w' || options[0] == 'a');
	return writes && (!pathID || !*pathID) ? "BIN" : pathID;
}

class CModuleFileSystem final : public IFileSystem
{
public:
	FileRef Open(const char* fileName, const char* options, const char* pathID) override
	{
		IFileSystem* host = Host();
		if (!host)
			return nullptr;
		const bool reads = options && options[0] == 'r';
		// A file written here is read back from the same place first.
		if (reads && (!pathID || !*pathID))
			if (FileRef file = host->Open(fileName, options, "BIN"))
				return file;
		return host->Open(fileName, options, WritePath(options, pathID));
	}
	void Close(FileRef file) override
	{
		if (IFileSystem* host = Host())
			host->Close(file);
	}
	int Read(void* output, int size, FileRef file) override
	{
		IFileSystem* host = Host();
		return host ? host->Read(output, size, file) : 0;
	}
	int Write(const void* input, int size, FileRef file) override
	{
		IFileSystem* host = Host();
		return host ? host->Write(input, size, file) : 0;
	}
	void Flush(FileRef file) override
	{
		if (IFileSystem* host = Host())
			host->Flush(file);
	}
	unsigned int Size(FileRef file) override
	{
		IFileSystem* host = Host();
		return host ? host->Size(file) : 0;
	}
	bool FileExists(const char* fileName, const char* pathID) override
	{
		IFileSystem* host = Host();
		return host && host->FileExists(fileName, pathID);
	}
};
CModuleFileSystem g_moduleFileSystem;
} // namespace

extern "C" __attribute__((visibility("default"))) void* CreateInterface(const char* name, int* returnCode)
{
	const bool known = name && !strcmp(name, "VFileSystem012") && Host();
	if (returnCode)
		*returnCode = known ? 0 : 1;
	return known ? static_cast<IFileSystem*>(&g_moduleFileSystem) : nullptr;
}
