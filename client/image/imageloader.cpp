#include "client/image/imageloader.h"

#include "client/image/tga.h"

bool ImageLoaderInit(CreateInterfaceFn factory) { return BindTgaWriterFileSystem(factory); }
