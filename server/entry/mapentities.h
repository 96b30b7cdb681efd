#pragma once
// The map entity text: a sequence of brace blocks of quoted key/value pairs,
// one entity per block. Parsing creates each entity, feeds it its keys, lets
// point templates capture their entities' text, orders the rest so parents
// spawn before children, and spawns them.
#include "shared/entity/map_text.h"

class CBaseEntity;

class IMapEntityFilter
{
public:
	virtual bool ShouldCreateEntity(const char* className) = 0;
	virtual CBaseEntity* CreateNextEntity(const char* className) = 0;

protected:
	~IMapEntityFilter() = default;
};

// One entry of a spawn list.
struct HierarchySpawnEntry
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
void SpawnHierarchicalList(int count, HierarchySpawnEntry* list, bool activateEntities);

// While the level's own entity text is read (one of these lives through the read), a value
// the game takes as a number but cannot read as one is warned with the map file and line,
// in the form the host's map reader uses: "FILE:LINE: the value of "KEY" ("VALUE") ...".
class CLevelEntityText
{
public:
	CLevelEntityText(const char* text, const char* mapName);
	~CLevelEntityText();
	CLevelEntityText(const CLevelEntityText&) = delete;
	CLevelEntityText& operator=(const CLevelEntityText&) = delete;
};
// Where the key being applied ends in the text being read (just after its value).
void MapEntity_NoteKeyPosition(const char* position);
// What a numeric key's value lacks, for the warning: "is not a number" and what the game reads.
void MapEntity_WarnUnreadableNumber(const char* key, const char* value, const char* problem, const char* reads);
// A key's value read as the game reads a number (atof, atoi), with the warning above when it
// holds none or one beyond its type: for the keys an entity reads itself.
float MapEntity_KeyFloat(const char* key, const char* value);
int MapEntity_KeyInteger(const char* key, const char* value);
