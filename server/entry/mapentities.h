#pragma once
// The map entity text: a sequence of brace blocks of quoted key/value pairs,
// one entity per block. Parsing creates each entity, feeds it its keys, lets
// point templates capture their entities' text, orders the rest so parents
// spawn before children, and spawns them.
class CBaseEntity;

// Key and value buffers of the block reader.
constexpr int MAPKEY_MAXLENGTH = 2048;

class IMapEntityFilter
{
public:
	virtual bool ShouldCreateEntity(const char* className) = 0;
	virtual CBaseEntity* CreateNextEntity(const char* className) = 0;

protected:
	~IMapEntityFilter() = default;
};

// A reader over one entity block. It owns nothing; a writable block may be
// rewritten in place by SetValue within the capacity it was given.
class CEntityMapData
{
public:
	// block starts just after the block's "{"; capacity is the writable size of
	// the text from block on (0: read only).
	explicit CEntityMapData(char* block, int capacity = 0)
		: m_pEntData(block), m_pCurrentKey(block), m_nCapacity(capacity)
	{
	}
	explicit CEntityMapData(const char* block)
		: m_pEntData(const_cast<char*>(block)), m_pCurrentKey(block), m_nCapacity(0)
	{
	}

	bool GetFirstKey(char* keyName, char* value);
	bool GetNextKey(char* keyName, char* value);
	// Case-sensitive search for a key from the block start.
	bool ExtractValue(const char* keyName, char* value);
	// Rewrites the value of the given occurrence of a key in place.
	bool SetValue(const char* keyName, const char* newValue, int keyInstance = 0);
	const char* CurrentBufferPosition() const { return m_pCurrentKey; }

private:
	char* m_pEntData;
	const char* m_pCurrentKey;
	int m_nCapacity;
};

// One entry of a spawn list.
struct HierarchicalSpawn_t
{
	CBaseEntity* m_pEntity = nullptr;
	int m_nDepth = 0;
	const char* m_pMapData = nullptr;
	int m_iMapDataLength = 0;
};

// Spawns the entities of a map's entity text; with activate, activates them too.
void MapEntity_ParseAllEntities(const char* mapData, IMapEntityFilter* filter = nullptr, bool activateEntities = false);
// Creates and fills one entity from the block at entData (just after "{").
const char* MapEntity_ParseEntity(CBaseEntity*& entity, const char* entData, IMapEntityFilter* filter);
// Creates the block's entity, precaches it and deletes it at once.
void MapEntity_PrecacheEntity(const char* entData);
// Orders (parents first), parents and spawns a list built elsewhere.
void SpawnHierarchicalList(int count, HierarchicalSpawn_t* list, bool activateEntities);
// The next token into newToken (MAPKEY_MAXLENGTH bytes); null at the end of the text.
const char* MapEntity_ParseToken(const char* data, char* newToken);
// Just after the "}" closing the current block, or null.
const char* MapEntity_SkipToNextEntity(const char* mapData, char* workBuffer);
int MapEntity_CountKeyValues(const char* entData);
