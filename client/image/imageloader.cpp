/*
 * Passes the factory unchecked to the TGA writer's binding, whose result is returned unchanged.
 */
#include "client/image/imageloader.h"

#include "client/image/tga.h"

bool ImageLoaderInit(InterfaceFactoryFn factory) { return BindTgaWriterFileSystem(factory); }
