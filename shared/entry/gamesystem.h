#pragma once
// Game systems: library-wide services with hooks for start-up, levels, saving
// and the library's own beat, kept in one ordered list and dispatched forwards
// or backwards from the points each library's entry fixes. The server drives
// the think and client-update hooks each tick, the client the render and update
// hooks each frame; each library's binding header gives its own hooks, in its own
// slot order, and a system overrides the hooks of the library it lives in.
#include "gamesystem_binding.h"

class IGameSystem
{
public:
	virtual bool Init() = 0;
	virtual void Shutdown() = 0;
	virtual void LevelInitPreEntity() = 0;
	virtual void LevelInitPostEntity() = 0;
	virtual void LevelShutdownPreEntity() = 0;
	virtual void LevelShutdownPostEntity() = 0;
	virtual void OnSave() = 0;
	virtual void OnRestore() = 0;
	// The library's own frame hooks, in its own slot order.
	QV_GAME_SYSTEM_FRAME_HOOKS
	// Takes the system out of the list.
	virtual ~IGameSystem();

	// The name given to the last pre-entity level start; null outside a level.
	static const char* MapName();

	static void Add(IGameSystem* system);
	// The first occurrence; the others keep their order.
	static void Remove(IGameSystem* system);
	static void RemoveAll();
	// Takes up the systems that registered themselves before the list was ready,
	// then Init on each in order; false at the first that fails (the rest stay uninitialised).
	static bool InitAllSystems();
	static void ShutdownAllSystems();
	static void LevelInitPreEntityAllSystems(const char* mapName);
	static void LevelInitPostEntityAllSystems();
	static void LevelShutdownPreEntityAllSystems();
	static void LevelShutdownPostEntityAllSystems();
	static void OnSaveAllSystems();
	static void OnRestoreAllSystems();
	QV_GAME_SYSTEM_FRAME_DISPATCH

	static int SystemCount();
	static IGameSystem* SystemAt(int index);
};

class CBaseGameSystem : public IGameSystem
{
public:
	bool Init() override { return true; }
	void Shutdown() override {}
	void LevelInitPreEntity() override {}
	void LevelInitPostEntity() override {}
	void LevelShutdownPreEntity() override {}
	void LevelShutdownPostEntity() override {}
	void OnSave() override {}
	void OnRestore() override {}
	QV_BASE_GAME_SYSTEM_FRAME_HOOKS
};

// Registers itself when constructed: at once when the list is running, else
// (during static initialisation) on a pending stack that InitAllSystems takes
// up newest first.
class CAutoGameSystem : public CBaseGameSystem
{
public:
	CAutoGameSystem();

	CAutoGameSystem* m_pNext = nullptr;
};
