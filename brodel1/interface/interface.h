/*
 * Lets an object be published without a central table. A macro defines a function returning the
 * object's address and a static CInterfaceRegistration that files the function under a name when
 * statics are initialised; CreateInterface later finds the entry and calls it.
 */
#pragma once
// The registry behind each library's one C export, CreateInterface: every
// interface the engine reaches is found by its version string.

typedef void* (*InterfaceInstanceFn)();
typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

enum
{
	IFACE_OK = 0,
	IFACE_FAILED = 1,
};

class CInterfaceRegistration
{
public:
	CInterfaceRegistration(InterfaceInstanceFn fn, const char* name);

	InterfaceInstanceFn m_CreateFn;
	// Stored as given and not copied, so the text must outlive the registration; a string literal
	// does.
	const char* m_pName;
	CInterfaceRegistration* m_pNext;

	static CInterfaceRegistration* s_pInterfaceRegs;
};

#define QV_DLL_EXPORT extern "C" __attribute__((visibility("default")))

// The result is a bare pointer to the registered interface type, so the caller must cast it to
// that same type. returnCode may be null.
QV_DLL_EXPORT void* CreateInterface(const char* name, int* returnCode);

struct FactorySet
{
	InterfaceFactoryFn engineFactory;
	InterfaceFactoryFn physicsFactory;
	InterfaceFactoryFn fileSystemFactory;
};

// Copies the whole set, replacing the previous one; before the first call all three read back as
// null.
void SetGlobalFactories(const FactorySet& factories);
void GetGlobalFactories(FactorySet& factories);

// Registers one object that lives as long as the library under a version string.
#define QV_INTERFACE_GLOBAL(className, interfaceName, versionName, globalVarName)                                      \
	static void* __Create##className##interfaceName##_interface()                                                      \
	{                                                                                                                  \
		return static_cast<interfaceName*>(&globalVarName);                                                            \
	}                                                                                                                  \
	static CInterfaceRegistration __g_Create##className##interfaceName##_reg(                                          \
		__Create##className##interfaceName##_interface, versionName)

// Defines the object ahead of its registration, so it is constructed first. className is pasted
// into identifiers and must be a plain, unqualified name.
#define QV_INTERFACE_SINGLETON(className, interfaceName, versionName)                                                  \
	static className __g_##className##_singleton;                                                                      \
	QV_INTERFACE_GLOBAL(className, interfaceName, versionName, __g_##className##_singleton)
