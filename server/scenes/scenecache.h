#pragma once
// Scene files as the game reads them: their texts kept in memory within a
// budget, and per file the scene's length and the sounds its captioned lines
// use, kept between runs in "scene.cache" so that NPCs need not parse a scene
// to know how long it lasts or what to precache.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "brodel1/containers/utlcachedfiledata.h"
#include "shared/entry/gamesystem.h"

class CBaseEntity;
class CChoreoScene;
class IChoreoEventCallback;

class CSceneCache : public IBaseCacheInfo
{
public:
	// Sounds are stored by name: indices change between runs.
	void Save(CByteBuffer& buffer) override;
	void Restore(CByteBuffer& buffer) override;
	void Rebuild(const char* fileName) override;

	float m_flDuration = 0.0f;
	std::vector<int> m_SoundIndices;
};

extern CUtlCachedFileData<CSceneCache> g_SceneCache;

// What one scene text of the cache is made from: the scene's file name.
using scenedataparams_t = const char*;

// The raw texts of scene files, least recently used evicted first once the
// budget is spent.
class CInstancedSceneResourceManager : public CAutoGameSystem
{
public:
	CInstancedSceneResourceManager();
	~CInstancedSceneResourceManager() override;
	void Shutdown() override { Flush(); }
	// Reports how full the cache is once a level's entities are made.
	void LevelInitPostEntity() override;

	static constexpr size_t kBudgetBytes = 2097152;
	static constexpr size_t kEstimateBytes = 5008;

	void PreLoad(const char* fileName);
	// A copy of the file's text; false (and an empty text) for a missing or empty file.
	bool GetSceneData(const char* fileName, std::string& text);
	// Drops every text; they are read again when next asked for.
	void Flush();
	// The files asked for, their texts kept or evicted.
	int Count() const { return static_cast<int>(m_FileToResource.size()); }
	size_t BytesInUse() const;

private:
	class SceneDataLRU;

	// Reads the file into a new resource of the store; its handle.
	uint32_t Load(scenedataparams_t fileName);

	SceneDataLRU* m_SceneDataLRU;
	std::map<std::string, uint32_t> m_FileToResource;
};

extern CInstancedSceneResourceManager g_InstancedSceneResourceManager;

// Names come from map keys and from clients' requests: only a relative name
// inside the game folder (no drive, no leading slash, no ".." part) is ever opened.
bool IsSafeSceneName(const char* name);
// Reads and parses a scene file (".vcd" is put on the name); null when it is
// missing, reported once per name.
CChoreoScene* LoadSceneFile(const char* fileName, IChoreoEventCallback* callback);
// Seconds the scene lasts; 0 when there is no such scene.
float GetSceneDuration(const char* fileName);
// Readies a scene an NPC may play later: its record, its text and its sounds.
void PrecacheInstancedScene(const char* fileName);

bool SceneCacheInit();
void SceneCacheShutdown();
void SceneCacheReload();
