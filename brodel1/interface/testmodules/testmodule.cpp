// A small module for the module loader's tests. Which exports it carries is
// chosen by the build: a factory, the debug-build marker, or neither.
#include <cstring>

#define TESTMOD_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
struct TestInterface
{
	int tag;
};
TestInterface g_interface = {QV_TESTMOD_TAG};
} // namespace

TESTMOD_EXPORT int QvTestModuleTag() { return g_interface.tag; }

#ifdef QV_TESTMOD_FACTORY
TESTMOD_EXPORT void* CreateInterface(const char* name, int* returnCode)
{
	bool found = name && strcmp(name, "QvTestModule001") == 0;
	if (returnCode)
		*returnCode = found ? 0 : 1;
	return found ? &g_interface : nullptr;
}
#endif

#ifdef QV_TESTMOD_DEBUG
TESTMOD_EXPORT int IsDebug() { return 1; }
#endif

#ifdef QV_TESTMOD_USES_DEP
// Keeps the dependency on the library that does export a factory.
extern "C" int QvTestDepTag();
TESTMOD_EXPORT int QvTestUsesDep() { return QvTestDepTag(); }
#endif
