#include "client/image/imageloader.h"

#include "platform/engine/ibasefilesystem.h"

namespace
{
IBaseFileSystem* g_pImageFileSystem = nullptr;
} // namespace

bool ImageLoaderInit(CreateInterfaceFn factory)
{
	g_pImageFileSystem =
		static_cast<IBaseFileSystem*>(factory ? factory(BASEFILESYSTEM_INTERFACE_VERSION, nullptr) : nullptr);
	return g_pImageFileSystem != nullptr;
}

IBaseFileSystem* ImageLoaderFileSystem() { return g_pImageFileSystem; }
