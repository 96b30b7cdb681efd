#pragma once
// Library-wide services that follow the level and frame events of the server.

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
	virtual void FrameUpdatePreEntityThink() = 0;
	virtual void FrameUpdatePostEntityThink() = 0;
	virtual void PreClientUpdate() = 0;
	virtual ~IGameSystem();

	// The current map's name while a level runs, else null.
	static const char* MapName();

	static void Add(IGameSystem* system);
	static bool InitAllSystems();
	static void ShutdownAllSystems();
	static void LevelInitPreEntityAllSystems(const char* mapName);
	static void LevelInitPostEntityAllSystems();
	static void LevelShutdownPreEntityAllSystems();
	static void LevelShutdownPostEntityAllSystems();
	static void OnSaveAllSystems();
	static void OnRestoreAllSystems();
	static void FrameUpdatePreEntityThinkAllSystems();
	static void FrameUpdatePostEntityThinkAllSystems();
	static void PreClientUpdateAllSystems();
	static int SystemCount();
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
};

// Registers itself when constructed: at once when the list is running, else
// (during static initialisation) on a pending stack taken up by InitAllSystems.
class CAutoGameSystem : public CBaseGameSystem
{
public:
	CAutoGameSystem();

	CAutoGameSystem* m_pNext = nullptr;
};
