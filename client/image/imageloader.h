#pragma once
// The image library's file access: the engine's base file system, which its
// TGA reader and writer use.
class IBaseFileSystem;
typedef void* (*CreateInterfaceFn)(const char* name, int* returnCode);

// Asks the factory for "VBaseFileSystem007" and keeps it; false when it is missing.
bool ImageLoaderInit(CreateInterfaceFn factory);
IBaseFileSystem* ImageLoaderFileSystem();
