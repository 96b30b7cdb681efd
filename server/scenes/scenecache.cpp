/*
 * Turns scene files into parsed scenes and into small records of length and sounds. Every parse,
 * whether LoadSceneFile wants the scene itself or CSceneCache::Rebuild only needs its figures,
 * goes through ParseSceneFile, which takes the text from g_InstancedSceneResourceManager and feeds
 * it to the one shared token reader. GetSceneDuration and PrecacheInstancedScene ask g_SceneCache
 * instead, and a scene is parsed for them only when its record has to be rebuilt. Because
 * rebuilding uses the text held in memory, texts and records have to be refreshed together, as
 * scene_flush does.
 */
#include "server/scenes/scenecache.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/convar/convar.h"
#include "brodel1/lru/resourcelru.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/soundscripts.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/sceneentity.h"
#include "server/scenes/scenetokenprocessor.h"

namespace
{
// A repository written with another number is discarded, so raise this whenever the layout that
// Save writes and Restore reads changes.
const int kSceneCacheVersion = 3;
// The largest count that fits the two bytes Save gives it.
const int kMaxSoundsSaved = 0xFFFF;

unsigned int ComputeSoundScriptChecksum() { return soundemitterbase ? soundemitterbase->GetScriptsChecksum() : 0; }


// The key a text is kept under: at most 255 characters, backslashes, lower case.
std::string NormalisedKey(const char* fileName)
{
	std::string key(fileName ? fileName : "");
	if (key.size() > 255)
		key.resize(255);
	// The cast to unsigned char matters: tolower is undefined for the negative values a plain char
	// can hold.
	for (char& c : key)
		c = c == '/' ? '\\' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
	return key;
}

bool ReadWholeFile(const char* fileName, std::string& text)
{
	text.clear();
	if (!filesystem)
		return false;
	// Checked before the file system sees the name, so a refused name is never opened.
	if (!IsSafeSceneName(fileName))
	{
		Warning("Refusing scene '%s': not a file inside the game folder\n", fileName ? fileName : "");
		return false;
	}
	FileRef file = filesystem->Open(fileName, "rb");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;
	unsigned int size = filesystem->Size(file);
	text.resize(size);
	// An empty file counts as read without calling Read; a short read counts as failure and its
	// partial text is dropped.
	bool read = size == 0 || filesystem->Read(&text[0], static_cast<int>(size), file) == static_cast<int>(size);
	filesystem->Close(file);
	if (!read)
		text.clear();
	return read;
}

void ReportMissingScene(const char* name)
{
	// Lives as long as the process, so a flush does not make a missing scene be reported again.
	static std::set<std::string> reported;
	if (reported.insert(name).second)
		Warning("Scene '%s' missing!\n", name);
}

CSceneTokenProcessor g_TokenProcessor;

// A scene parsed from a file's text; null when there is no text.
CChoreoScene* ParseSceneFile(const char* name, IChoreoEventCallback* callback)
{
	std::string text;
	if (!g_InstancedSceneResourceManager.GetSceneData(name, text))
	{
		// An empty file ends up here too, since GetSceneData answers false for both.
		ReportMissingScene(name);
		return nullptr;
	}
	g_TokenProcessor.SetBuffer(engine, text.c_str(), text.size());
	CChoreoScene* scene = ChoreoLoadScene(name, callback, &g_TokenProcessor, Scene_Printf);
	// The reader outlives this call but text does not, so it is detached before returning.
	g_TokenProcessor.SetBuffer(nullptr, nullptr);
	return scene;
}

void CC_SceneFlush()
{
	// Texts go first: a record rebuilt while the old text was still in memory would get the old
	// length and sounds again.
	g_InstancedSceneResourceManager.Flush();
	g_SceneCache.ForceRecheckDiskInfo();
}
ConCommand scene_flush("scene_flush", CC_SceneFlush, "Flush all .vcds from the cache and reload from disk.", 0);
} // namespace

bool IsSafeSceneName(const char* name)
{
	if (!name || !name[0] || name[0] == '/' || name[0] == '\\' || (isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'))
		return false;
	const char* part = name;
	for (const char* p = name;; ++p)
	{
		// The terminating NUL closes a part just as a slash does, so a trailing ".." is caught as
		// well. In "scenes/../x" the second part starts at 7 and ends at 9, two dots long, and is
		// refused; "a..b" is one part of four characters and passes.
		if (*p == '/' || *p == '\\' || *p == 0)
		{
			if (p - part == 2 && part[0] == '.' && part[1] == '.')
				return false;
			if (*p == 0)
				break;
			part = p + 1;
		}
	}
	return true;
}

CUtlCachedFileData<CSceneCache> g_SceneCache("scene.cache", kSceneCacheVersion, ComputeSoundScriptChecksum);
CInstancedSceneResourceManager g_InstancedSceneResourceManager;

void CSceneCache::Save(CByteBuffer& buffer)
{
	buffer.PutFloat(m_flDuration);
	// Low byte first: 300 sounds are stored as 0x2C, 0x01, and Restore gets 44 + 256 back. Sounds
	// past the limit are left out.
	int count = std::min(static_cast<int>(m_SoundIndices.size()), kMaxSoundsSaved);
	unsigned char countBytes[2] = {static_cast<unsigned char>(count & 0xFF),
								   static_cast<unsigned char>((count >> 8) & 0xFF)};
	buffer.Put(countBytes, 2);
	for (int i = 0; i < count; ++i)
	{
		const char* name = soundemitterbase ? soundemitterbase->GetSoundName(m_SoundIndices[i]) : nullptr;
		// A sound without a name still writes a string, so the number of strings matches the
		// count.
		buffer.PutString(name ? name : "");
	}
}

void CSceneCache::Restore(CByteBuffer& buffer)
{
	m_SoundIndices.clear();
	m_flDuration = buffer.GetFloat();
	unsigned char countBytes[2] = {0, 0};
	if (!buffer.Get(countBytes, 2))
		return;
	int count = countBytes[0] | (countBytes[1] << 8);
	char name[512];
	for (int i = 0; i < count && buffer.IsValid(); ++i)
	{
		buffer.GetString(name, sizeof(name));
		// Tested again after the read, so a name cut off by the end of the data is not looked up.
		if (!buffer.IsValid())
			break;
		// Scripts removed since the repository was written are dropped.
		int index = soundemitterbase ? soundemitterbase->GetSoundIndex(name) : -1;
		if (index != -1)
			m_SoundIndices.push_back(index);
	}
}

void CSceneCache::Rebuild(const char* fileName)
{
	// Cleared before parsing, so a scene that cannot be loaded leaves a record of zero length with
	// no sounds.
	m_SoundIndices.clear();
	m_flDuration = 0.0f;
	std::unique_ptr<CChoreoScene> scene(ParseSceneFile(fileName, nullptr));
	if (!scene)
		return;
	for (int i = 0; i < scene->GetNumEvents(); ++i)
	{
		const CChoreoEvent* event = scene->GetEvent(i);
		// Only spoken lines that are caption masters count; slaves are passed over. The caption
		// token then serves as the sound name, and one that no script knows is dropped.
		if (event->GetType() != CChoreoEvent::SPEAK || event->GetCloseCaptionType() != CChoreoEvent::CC_MASTER)
			continue;
		char token[64];
		if (!event->GetPlaybackCloseCaptionToken(token, sizeof(token)))
			continue;
		int index = soundemitterbase ? soundemitterbase->GetSoundIndex(token) : -1;
		if (index != -1)
			m_SoundIndices.push_back(index);
	}
	// Covers every kind of event, not just speech: a look ending at 4.25 outlasts a last line
	// ending at 4.0.
	m_flDuration = scene->FindStopTime();
}

// One scene file's text: its size and its bytes with a terminating NUL; no bytes for an empty or unreadable file.
struct SceneData_t
{
	int m_nSize = 0;
	char* m_pData = nullptr;
	~SceneData_t() { delete[] m_pData; }
};

// Owns the SceneData_t objects. FreeAll has to run in this destructor, because by the time the
// base destructor runs FreeResource no longer dispatches here.
class CInstancedSceneResourceManager::SceneDataLRU final : public CResourceLRUBase
{
public:
	SceneDataLRU() : CResourceLRUBase(static_cast<uint32_t>(kBudgetBytes)) {}
	~SceneDataLRU() override { FreeAll(); }

protected:
	void FreeResource(void* resource) override { delete static_cast<SceneData_t*>(resource); }
	uint32_t ResourceSize(void* resource) override
	{
		return static_cast<uint32_t>(static_cast<SceneData_t*>(resource)->m_nSize);
	}
};

CInstancedSceneResourceManager::CInstancedSceneResourceManager() : m_SceneDataLRU(new SceneDataLRU) {}

CInstancedSceneResourceManager::~CInstancedSceneResourceManager() { delete m_SceneDataLRU; }

size_t CInstancedSceneResourceManager::BytesInUse() const { return m_SceneDataLRU->MemoryUsed(); }

uint32_t CInstancedSceneResourceManager::Load(scenedataparams_t fileName)
{
	// Room is made for the estimate, before the real size is known, so the budget can be overshot
	// until the next load. With two texts of 921600 bytes held, 5008 more still fit, and a third
	// such text brings the total to 2764800.
	m_SceneDataLRU->MakeRoom(static_cast<uint32_t>(kEstimateBytes));
	const uint16_t index = m_SceneDataLRU->CreateEntry();
	auto* data = new SceneData_t;
	std::string text;
	if (ReadWholeFile(fileName, text) && !text.empty())
	{
		data->m_nSize = static_cast<int>(text.size());
		data->m_pData = new (std::nothrow) char[text.size() + 1];
		if (!data->m_pData)
			Error("Unable to allocate %i bytes for SceneData_t for '%s'", data->m_nSize + 1, fileName);
		memcpy(data->m_pData, text.data(), text.size());
		data->m_pData[text.size()] = '\0';
	}
	// Stored even when nothing was read: the entry of size 0 makes later requests fail without
	// opening the file, until it is evicted or flushed.
	return m_SceneDataLRU->StoreResource(index, data, static_cast<uint32_t>(data->m_nSize));
}

void CInstancedSceneResourceManager::PreLoad(const char* fileName)
{
	const std::string key = NormalisedKey(fileName);
	auto found = m_FileToResource.find(key);
	if (found != m_FileToResource.end())
	{
		m_SceneDataLRU->TouchEntry(found->second);
		return;
	}
	// The file is opened under the caller's spelling; only the map uses the normalised key.
	m_FileToResource[key] = Load(fileName);
}

bool CInstancedSceneResourceManager::GetSceneData(const char* fileName, std::string& text)
{
	text.clear();
	PreLoad(fileName);
	// A reference into the map, so the handle of a reloaded text replaces the stale one.
	uint32_t& handle = m_FileToResource[NormalisedKey(fileName)];
	auto* data = static_cast<SceneData_t*>(m_SceneDataLRU->LockEntry(handle));
	if (!data)
	{
		// Evicted since it was asked for: read again.
		handle = Load(fileName);
		data = static_cast<SceneData_t*>(m_SceneDataLRU->LockEntry(handle));
		if (!data)
			return false;
	}
	if (data->m_nSize > 0)
		text.assign(data->m_pData, static_cast<size_t>(data->m_nSize));
	m_SceneDataLRU->UnlockEntry(handle);
	return data->m_nSize > 0;
}

void CInstancedSceneResourceManager::LevelInitPostEntity()
{
	const size_t inUse = BytesInUse();
	DevMsg("CInstancedSceneResourceManager:  %i .vcds total %s, %.2f %% of capacity\n", Count(),
		   Q_pretifymem(static_cast<float>(inUse), 2),
		   100.0 * static_cast<double>(inUse) / static_cast<double>(kBudgetBytes));
}

void CInstancedSceneResourceManager::Flush()
{
	// The map holds only handles, so the entries must be destroyed before it is cleared.
	for (const auto& entry : m_FileToResource)
		m_SceneDataLRU->DestroyEntry(entry.second);
	m_FileToResource.clear();
}

CChoreoScene* LoadSceneFile(const char* fileName, IChoreoEventCallback* callback)
{
	char name[512];
	Q_strncpy(name, fileName ? fileName : "", sizeof(name));
	Q_SetExtension(name, ".vcd", sizeof(name));
	Q_FixSlashes(name, '\\');
	return ParseSceneFile(name, callback);
}

float GetSceneDuration(const char* fileName)
{
	const CSceneCache* record = g_SceneCache.Get(fileName);
	return record ? record->m_flDuration : 0.0f;
}

void PrecacheInstancedScene(const char* fileName)
{
	// Asked before Get, which creates the record: afterwards the scene would look known and the
	// warning would never come. A late scene is still precached.
	if (!g_SceneCache.EntryExists(fileName) && !CBaseEntity::IsPrecacheAllowed())
		Warning("Late precache of %s\n", fileName);
	const CSceneCache* record = g_SceneCache.Get(fileName);
	g_InstancedSceneResourceManager.PreLoad(fileName);
	if (!record || !soundemitterbase)
		return;
	for (int index : record->m_SoundIndices)
		CBaseEntity::PrecacheScriptSound(soundemitterbase->GetSoundName(index));
}

bool SceneCacheInit()
{
	g_SceneCache.SetFileSystem(filesystem);
	return g_SceneCache.Init();
}

void SceneCacheShutdown()
{
	// Writes changed records, which look up sound names as they are saved, so the sound emitter
	// must still be available.
	g_SceneCache.Shutdown();
	g_InstancedSceneResourceManager.Flush();
}

void SceneCacheReload() { g_SceneCache.Reload(); }

