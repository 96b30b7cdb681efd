// A library other test modules depend on. It exports a factory and the
// debug-build marker, which must not be taken for its dependents' own.
#define TESTMOD_EXPORT extern "C" __attribute__((visibility("default")))

TESTMOD_EXPORT int QvTestDepTag() { return 3; }

TESTMOD_EXPORT void* CreateInterface(const char*, int* returnCode)
{
	if (returnCode)
		*returnCode = 1;
	return nullptr;
}

TESTMOD_EXPORT int IsDebug() { return 1; }
