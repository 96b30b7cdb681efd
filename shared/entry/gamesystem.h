#pragma once
// Game systems: library-wide services with hooks for start-up, levels, saving
// and the library's own beat, kept in one ordered list and dispatched forwards
// or backwards from the points each library's entry fixes. The server drives
// the think and client-update hooks each tick, the client the render and update
// hooks each frame; a system overrides the hooks of the library it lives in.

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
	// Runs in reverse order so a system may take itself out during the walk.
	virtual void FrameUpdateReverse() = 0;
	// The server's tick.
	virtual void FrameUpdatePreEntityThink() = 0;
	virtual void FrameUpdatePostEntityThink() = 0;
	virtual void PreClientUpdate() = 0;
	// The client's frame.
	virtual void PreRender() = 0;
	virtual void Update(float frameTime) = 0;
	// Takes the system out of the list.
	virtual ~IGameSystem();

	// The name given to the last pre-entity level start; null outside a level.
	static const char* MapName();
	// The client's name for the same stored name.
	static const char* CurrentMapName() { return MapName(); }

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
	// The server's tick: before the entities think; after them the reverse walk,
	// then the post-think hooks; before the clients are sent their updates.
	static void FrameUpdatePreEntityThinkAllSystems();
	static void FrameUpdatePostEntityThinkAllSystems();
	static void PreClientUpdateAllSystems();
	// The client's frame: the reverse walk, then Update on each.
	static void FrameUpdateReverseAllSystems();
	static void PreRenderAllSystems();
	static void UpdateAllSystems(float frameTime);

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
	void FrameUpdateReverse() override {}
	void FrameUpdatePreEntityThink() override {}
	void FrameUpdatePostEntityThink() override {}
	void PreClientUpdate() override {}
	void PreRender() override {}
	void Update(float frameTime) override {}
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
