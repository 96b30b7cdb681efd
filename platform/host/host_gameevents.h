#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/game_events.h"

class IFileSystem;

// The game-event manager: events are declared in key-value files
// ("resource/gameevents.res" and friends), then created, filled and fired to
// the listeners of both libraries.
class CHostGameEventManager final : public IGameEventHub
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
	// The declared events' names, in name order.
	std::vector<std::string> DeclaredNames() const;
	// A declared key's type in the declared spelling of its name ("" when the event
	// or the key is not declared; keys are found in any letter case).
	std::string DeclaredKeyType(const char* eventName, const char* key) const;
	// Every event fired so far, as "name key=value ..." lines (keys in the order
	// they were set), for tests.
	std::vector<std::string> m_firedLog;
	// The same line for one event this manager made.
	static std::string EventLine(IGameEvent* event);
	// Called with each fired event's log line, before its listeners hear it.
	std::function<void(const std::string& line)> m_onFired;
	// The client's listeners hear an event that was not fired here (what the
	// broadcast relay passes on); it is neither logged nor freed.
	void DeliverToClient(IGameEvent* event) { CallListeners(event, false, true); }

	// A declaration: its keys and their types, in the file's order.
	using KeyList = std::vector<std::pair<std::string, std::string>>;

private:
	struct Listener
	{
		IGameEventListener2* listener;
		std::string name;
		bool serverSide;
	};
	bool Deliver(IGameEvent* event, bool serverSide, bool clientSide);
	void CallListeners(IGameEvent* event, bool serverSide, bool clientSide);

	IFileSystem* m_fileSystem = nullptr;
	// Events share their declaration, so a declaration read again never pulls keys from under one.
	std::map<std::string, std::shared_ptr<const KeyList>> m_declared;
	std::vector<Listener> m_listeners;
	// Counts removals, so a delivery can tell that its copy of the listeners went stale.
	unsigned m_removals = 0;
};
