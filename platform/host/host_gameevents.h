#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/engine/igameevents.h"

class IFileSystem;

// The game-event manager: events are declared in key-value files
// ("resource/gameevents.res" and friends), then created, filled and fired to
// the listeners of both libraries.
class CHostGameEventManager final : public IGameEventManager2
{
public:
	void SetFileSystem(IFileSystem* fileSystem) { m_fileSystem = fileSystem; }

	int LoadEventsFromFile(const char* fileName) override;
	// Declarations from text; answers how many events it declared.
	int LoadEventsFromText(const char* fileName, const std::string& text);
	void Reset() override;
	bool AddListener(IGameEventListener2* listener, const char* name, bool serverSide) override;
	bool FindListener(IGameEventListener2* listener, const char* name) override;
	void RemoveListener(IGameEventListener2* listener) override;
	IGameEvent* CreateEvent(const char* name, bool force) override;
	bool FireEvent(IGameEvent* event, bool dontBroadcast) override;
	bool FireEventClientSide(IGameEvent* event) override;
	IGameEvent* DuplicateEvent(IGameEvent* event) override;
	void FreeEvent(IGameEvent* event) override;

	bool IsDeclared(const char* name) const;
	int DeclaredCount() const { return static_cast<int>(m_declared.size()); }
	// Every event fired so far, as "name key=value ..." lines, for tests.
	std::vector<std::string> m_firedLog;

private:
	struct Listener
	{
		IGameEventListener2* listener;
		std::string name;
		bool serverSide;
	};
	bool Deliver(IGameEvent* event, bool serverSide, bool clientSide);

	IFileSystem* m_fileSystem = nullptr;
	std::map<std::string, std::map<std::string, std::string>> m_declared; // name -> key -> type
	std::vector<Listener> m_listeners;
};
