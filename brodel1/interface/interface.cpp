/*
 * Keeps registrations in a linked list that constructors build as statics are initialised, lets
 * CreateInterface search it by exact name, and stores one shared set of factories.
 */
#include "brodel1/interface/interface.h"

#include <cstring>

// Zero-initialised before any static constructor runs, so registrations made
// from other objects' initialisers always find a valid head.
CInterfaceRegistration* CInterfaceRegistration::s_pInterfaceRegs = nullptr;

// Pushing at the head makes a later registration of a name hide an earlier one.
CInterfaceRegistration::CInterfaceRegistration(InterfaceInstanceFn fn, const char* name)
	: m_CreateFn(fn), m_pName(name), m_pNext(s_pInterfaceRegs)
{
	s_pInterfaceRegs = this;
}

void* CreateInterface(const char* name, int* returnCode)
{
	for (CInterfaceRegistration* reg = CInterfaceRegistration::s_pInterfaceRegs; reg; reg = reg->m_pNext)
	{
		// A null name matches nothing and ends in the failure path.
		if (name && strcmp(reg->m_pName, name) == 0)
		{
			if (returnCode)
				*returnCode = IFACE_OK;
			return reg->m_CreateFn();
		}
	}
	if (returnCode)
		*returnCode = IFACE_FAILED;
	return nullptr;
}

namespace
{
FactorySet g_factories = {nullptr, nullptr, nullptr};
}

void SetGlobalFactories(const FactorySet& factories) { g_factories = factories; }
void GetGlobalFactories(FactorySet& factories) { factories = g_factories; }
