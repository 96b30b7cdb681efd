/*
 * Answers interface requests by looking a version string up in one of three separate tables, so a
 * name registered for one factory stays unknown to the others. A table is built on first use, and
 * later calls reach that same one, which lets tests change what a factory answers.
 */
#include "platform/host/host_factory.h"

namespace
{
constexpr int kFound = 0;
constexpr int kNotFound = 1;
} // namespace

void* CHostInterfaceTable::Find(const char* version, int* returnCode) const
{
	// The request is logged before the lookup, a null version as an empty string. Null then skips
	// the map, because its std::string key cannot be built from a null pointer.
	m_asked.emplace_back(version ? version : "");
	auto it = version ? m_ifaces.find(version) : m_ifaces.end();
	if (returnCode)
		*returnCode = it == m_ifaces.end() ? kNotFound : kFound;
	return it == m_ifaces.end() ? nullptr : it->second;
}

CHostInterfaceTable& HostEngineInterfaces()
{
	static CHostInterfaceTable table;
	return table;
}

CHostInterfaceTable& HostPhysicsInterfaces()
{
	static CHostInterfaceTable table;
	return table;
}

CHostInterfaceTable& HostFileSystemInterfaces()
{
	static CHostInterfaceTable table;
	return table;
}

void* HostEngineFactory(const char* name, int* returnCode) { return HostEngineInterfaces().Find(name, returnCode); }
void* HostPhysicsFactory(const char* name, int* returnCode) { return HostPhysicsInterfaces().Find(name, returnCode); }
void* HostFileSystemFactory(const char* name, int* returnCode)
{
	return HostFileSystemInterfaces().Find(name, returnCode);
}
