#pragma once
// The image library's file access: the client's start-up hands the engine's base
// file system to the TGA writer. The reader keeps its own binding, which no
// start-up path makes: nothing in the client reads TGA files from disk.
typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

// Binds the TGA writer to "VBaseFileSystem007" from the factory; false when it is missing.
bool ImageLoaderInit(InterfaceFactoryFn factory);
