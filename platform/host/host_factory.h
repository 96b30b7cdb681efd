#pragma once
#include <map>
#include <string>
#include <vector>

// One table per factory the host hands the game libraries (engine, physics,
// file system): version string to the host's implementation. Tests remove
// entries to see how the game copes with a missing service.
class CHostInterfaceTable
{
public:
	void Register(const char* version, void* iface) { m_ifaces[version] = iface; }
	void Remove(const char* version) { m_ifaces.erase(version); }
	void* Find(const char* version, int* returnCode) const;

	// Every version asked of the table, in order, found or not.
	const std::vector<std::string>& Asked() const { return m_asked; }
	void ClearAsked() { m_asked.clear(); }

private:
	std::map<std::string, void*> m_ifaces;
	mutable std::vector<std::string> m_asked;
};

CHostInterfaceTable& HostEngineInterfaces();
CHostInterfaceTable& HostPhysicsInterfaces();
CHostInterfaceTable& HostFileSystemInterfaces();

// Factories of the shape the game libraries expect.
void* HostEngineFactory(const char* name, int* returnCode);
void* HostPhysicsFactory(const char* name, int* returnCode);
void* HostFileSystemFactory(const char* name, int* returnCode);
