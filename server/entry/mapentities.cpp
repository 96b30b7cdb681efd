#include "server/entry/mapentities.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/ai_navigation/ai_nodeedit.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/world/pointtemplate.h"
#include "server/world/templates.h"
#include "server/world/lights.h"
#include "server/world/world.h"

namespace
{

struct PriorityRow
{
	const char* className;
	int priority;
};
const PriorityRow kSpawnPriorities[] = {
	{"func_wall", 10},
	{"scripted_sequence", 9},
	{"phys_hinge", 8},
	{"phys_ballsocket", 8},
	{"phys_slideconstraint", 8},
	{"phys_constraint", 8},
	{"phys_pulleyconstraint", 8},
	{"phys_lengthconstraint", 8},
	{"phys_ragdollconstraint", 8},
	{"info_mass_center", 8},
	{"prop_physics", 7},
};

int SpawnPriority(const CBaseEntity* entity)
{
	if (!entity)
		return -1;
	for (const PriorityRow& row : kSpawnPriorities)
	{
		if (Q_strcasecmp(row.className, entity->GetClassname()) == 0)
			return row.priority;
	}
	return -1;
}

// The parent lookups of one spawn pass: the entity list's name search answers
// the first entity of the name in list order, and nothing is created or renamed
// while parents are resolved, so each name's first entity is found once up front
// instead of walking the whole list for every child.
class CParentNameLookup
{
public:
	CParentNameLookup()
	{
		for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		{
			if (entity->GetEntityName() && STRING(entity->GetEntityName())[0])
				m_first.emplace(Key(STRING(entity->GetEntityName())), entity);
		}
	}

	CBaseEntity* Find(string_t name) const
	{
		const char* text = STRING(name);
		// Special names and wildcards keep the list's own search.
		if (!text[0] || text[0] == '!' || strchr(text, '*'))
			return gEntList.FindEntityByName(nullptr, name);
		auto found = m_first.find(Key(text));
		return found != m_first.end() ? found->second : nullptr;
	}

private:
	static std::string Key(const char* name)
	{
		std::string key(name);
		for (char& c : key)
			c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
		return key;
	}
	std::unordered_map<std::string, CBaseEntity*> m_first;
};

// Depth of an entity in its parent chain (1 without a parent). A chain that
// comes back to an entity already on it is cut where it closes, with a warning.
int ComputeSpawnDepth(CBaseEntity* entity, const CParentNameLookup& parents)
{
	std::vector<CBaseEntity*> chain{entity};
	CBaseEntity* current = entity;
	while (current->m_iParent)
	{
		CBaseEntity* parent = parents.Find(current->m_iParent);
		if (!parent)
			break;
		if (std::find(chain.begin(), chain.end(), parent) != chain.end())
		{
			Warning("Entity %s(%s) closes a parent cycle through %s; its parent is ignored\n", current->GetClassname(),
					current->GetDebugName(), STRING(current->m_iParent));
			current->m_iParent = STRING_NONE;
			break;
		}
		chain.push_back(parent);
		current = parent;
	}
	return static_cast<int>(chain.size());
}

void SetupParentsForSpawnList(int count, HierarchySpawnEntry* list, const CParentNameLookup& parents)
{
	for (int i = count - 1; i >= 0; --i)
	{
		CBaseEntity* entity = list[i].m_pEntity;
		if (!entity || !entity->m_iParent)
			continue;
		CBaseEntity* parent = parents.Find(entity->m_iParent);
		if (parent && parent->edict())
			entity->SetParent(parent, -1);
	}
}

void SpawnAllEntities(int count, HierarchySpawnEntry* list, bool activateEntities)
{
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = list[i].m_pEntity;
		if (!entity)
			continue;
		QV_PROFILE_BUDGET("MapEntity_ParseAllEntities_Spawn", QV_BUDGET_OTHER);
		if (DispatchSpawn(entity) < 0)
		{
			// Entities its failure marked for deletion go with it.
			for (int j = i + 1; j < count; ++j)
			{
				if (list[j].m_pEntity && list[j].m_pEntity->IsMarkedForDeletion())
					list[j].m_pEntity = nullptr;
			}
			gEntList.CleanupDeleteList();
			list[i].m_pEntity = nullptr;
		}
	}

	if (activateEntities)
	{
		QV_PROFILE_BUDGET("MapEntity_ParseAllEntities_Activate", QV_BUDGET_OTHER);
		for (int i = 0; i < count; ++i)
		{
			if (CBaseEntity* entity = list[i].m_pEntity)
			{
				CEngineCacheLock lock;
				entity->Activate();
			}
		}
	}
}
} // namespace


// --- the level's text, for the warnings on its keys ------------------------------------------

namespace
{
struct LevelTextSource
{
	const char* start = nullptr;
	const char* end = nullptr;
	const char* key = nullptr; // the end of the key being applied
	std::string file;
};
LevelTextSource g_levelText;
} // namespace

CLevelEntityText::CLevelEntityText(const char* text, const char* mapName)
{
	g_levelText = {};
	if (!text)
		return;
	g_levelText.start = text;
	g_levelText.end = text + strlen(text);
	// The map's text is the host's maps/NAME.ent; named as the host names the files it reads.
	g_levelText.file = std::string("maps/") + (mapName ? mapName : "") + ".ent";
	char whole[1024];
	if (filesystem && filesystem->GetLocalPath(g_levelText.file.c_str(), whole, sizeof(whole)))
		g_levelText.file = whole;
}

CLevelEntityText::~CLevelEntityText() { g_levelText = {}; }

void MapEntity_NoteKeyPosition(const char* position) { g_levelText.key = position; }

namespace
{
// The line of the map's text that `at` points into; 0 when it is not the map's text.
long LevelTextLine(const char* at)
{
	if (!g_levelText.start || !at || at < g_levelText.start || at > g_levelText.end)
		return 0;
	return 1 + static_cast<long>(std::count(g_levelText.start, at, '\n'));
}
} // namespace

void MapEntity_WarnUnreadableNumber(const char* key, const char* value, const char* problem, const char* reads)
{
	// A key set at run time, or from a template's copy, is no line of the map: the map's own read said it.
	if (const long line = LevelTextLine(g_levelText.key))
		Warning("%s:%ld: the value of \"%s\" (\"%s\") %s; the game reads %s\n", g_levelText.file.c_str(), line, key,
				value, problem, reads);
}

// --- entities -----------------------------------------------------------------------------

const char* MapEntity_ParseEntity(CBaseEntity*& entity, const char* entData, IMapEntityFilter* filter)
{
	CEntityMapData reader(entData);
	char className[MAPKEY_MAXLENGTH];
	if (!reader.ExtractValue("classname", className))
		Error("classname missing from entity!\n");
	entity = nullptr;
	// A second world would take the first one's edict 0: the block is skipped, as damaged map data.
	const bool secondWorld = !Q_strcasecmp(className, "worldspawn") && gEntList.GetEntInfoPtrByIndex(0)->m_pEntity;
	if (secondWorld)
		Warning("MapEntity_ParseEntity: a second worldspawn, skipped: the world already holds entity slot 0\n");
	if (secondWorld || (filter && !filter->ShouldCreateEntity(className)))
	{
		char key[MAPKEY_MAXLENGTH];
		char value[MAPKEY_MAXLENGTH];
		for (bool more = reader.GetFirstKey(key, value); more; more = reader.GetNextKey(key, value))
		{
		}
		return reader.CurrentBufferPosition();
	}
	entity = filter ? filter->CreateNextEntity(className) : CreateEntityByName(className);

	if (entity)
	{
		entity->ParseMapData(&reader);
		return reader.CurrentBufferPosition();
	}
	Warning("Can't init %s\n", className);
	// The factory's warning names only the class: the map's file and line say which entity it was.
	if (const long line = LevelTextLine(entData))
		if (!EntityFactoryDictionary()->FindFactory(className))
			Warning("%s:%ld: the game has no entity class \"%s\"; the entity starting here is not made\n",
					g_levelText.file.c_str(), line, className);
	return entData;
}

void MapEntity_PrecacheEntity(const char* entData)
{
	CEntityMapData reader(entData ? entData : "");
	char className[MAPKEY_MAXLENGTH];
	// A map block without a class is already fatal when the map is parsed, so only a template text
	// read back from a saved game can lack one here: a damaged save warns and is skipped, not fatal.
	if (!reader.ExtractValue("classname", className))
	{
		Warning("classname missing from entity!\n");
		return;
	}
	CBaseEntity* entity = CreateEntityByName(className);
	if (!entity)
		return;
	entity->ParseMapData(&reader);
	entity->Precache();
	UTIL_RemoveImmediate(entity);
}

void SpawnHierarchicalList(int count, HierarchySpawnEntry* list, bool activateEntities)
{
	const CParentNameLookup parents;
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = list[i].m_pEntity;
		if (entity && !entity->IsDormant() && entity->m_iParent)
			list[i].m_nDepth = ComputeSpawnDepth(entity, parents);
		else
			list[i].m_nDepth = 1;
	}

	// Each entity's priority is looked up once, not at every comparison.
	struct Ordered
	{
		HierarchySpawnEntry spawn;
		int priority;
	};
	std::vector<Ordered> ordered(static_cast<size_t>(count));
	for (int i = 0; i < count; ++i)
		ordered[i] = Ordered{list[i], SpawnPriority(list[i].m_pEntity)};
	std::stable_sort(ordered.begin(), ordered.end(),
					 [](const Ordered& a, const Ordered& b)
					 {
						 if (a.spawn.m_nDepth != b.spawn.m_nDepth)
							 return a.spawn.m_nDepth < b.spawn.m_nDepth;
						 return a.priority > b.priority;
					 });
	for (int i = 0; i < count; ++i)
		list[i] = ordered[i].spawn;

	// The level editor finds an entity by where it was when the map started.
	if (engine && engine->IsInEditMode())
		for (int i = 0; i < count; ++i)
			NodeEdit_RememberEntity(list[i].m_pEntity);

	SetupParentsForSpawnList(count, list, parents);
	SpawnAllEntities(count, list, activateEntities);
}

void MapEntity_ParseAllEntities(const char* mapData, IMapEntityFilter* filter, bool activateEntities)
{
	QV_PROFILE_BUDGET("MapEntity_ParseAllEntities", QV_BUDGET_OTHER);

	std::vector<HierarchySpawnEntry> spawnList;
	std::vector<CPointTemplate*> templates;
	char token[MAPKEY_MAXLENGTH];

	for (;;)
	{
		mapData = MapEntity_ParseToken(mapData, token);
		if (!mapData)
			break;
		if (token[0] != '{' || token[1])
			Error("MapEntity_ParseAllEntities: found %s when expecting {", token);

		CBaseEntity* entity = nullptr;
		const char* blockStart = mapData;
		const char* blockEnd = MapEntity_ParseEntity(entity, mapData, filter);
		// The block's text runs through its closing brace, wherever it stands: measured from the last value
		// (end + 2), a CRLF or indented map would keep the brace out and every reread warn of the end.
		const char* next = MapEntity_SkipToNextEntity(blockEnd ? blockEnd : blockStart, token);
		int blockLength = static_cast<int>(next ? next - blockStart : static_cast<long>(strlen(blockStart)));

		if (entity)
		{
			if (entity->IsTemplate())
			{
				RegisterTemplateEntity(entity, blockStart, blockLength);
				UTIL_Remove(entity);
				gEntList.CleanupDeleteList();
			}
			else if (CWorld* world = dynamic_cast<CWorld*>(entity))
			{
				QV_PROFILE_BUDGET("MapEntity_ParseAllEntities_SpawnWorld", QV_BUDGET_OTHER);
				world->m_iParent = STRING_NONE;
				DispatchSpawn(world);
			}
			else if (CNodeEnt* nodeEntity = dynamic_cast<CNodeEnt*>(entity))
			{
				// Nodes pair with a loaded graph by their order in the map: they spawn as they are read.
				QV_PROFILE_BUDGET("MapEntity_ParseAllEntities_SpawnTransients", QV_BUDGET_OTHER);
				if (nodeEntity->Spawn(blockStart) < 0)
					gEntList.CleanupDeleteList();
			}
			else if (CLight* light = dynamic_cast<CLight*>(entity))
			{
				// A light sets its style at once, before anything that might switch it spawns.
				QV_PROFILE_BUDGET("MapEntity_ParseAllEntities_SpawnTransients", QV_BUDGET_OTHER);
				if (DispatchSpawn(light) < 0)
					gEntList.CleanupDeleteList();
			}
			else if (CPointTemplate* pointTemplate = dynamic_cast<CPointTemplate*>(entity))
			{
				templates.push_back(pointTemplate);
			}
			else if (static_cast<int>(spawnList.size()) < NUM_ENT_ENTRIES)
			{
				HierarchySpawnEntry entry;
				entry.m_pEntity = entity;
				entry.m_pMapData = blockStart;
				entry.m_iMapDataLength = blockLength;
				spawnList.push_back(entry);
			}
			else
			{
				Warning("MapEntity_ParseAllEntities: more than %d entities; %s is dropped\n", NUM_ENT_ENTRIES,
						entity->GetClassname());
				UTIL_Remove(entity);
			}
		}

		mapData = next;
		if (!mapData)
			break;
	}

	int count = static_cast<int>(spawnList.size());
	HierarchySpawnEntry* list = spawnList.data();

	for (CPointTemplate* pointTemplate : templates)
	{
		QV_PROFILE_BUDGET("MapEntity_ParseAllEntities_SpawnTemplates", QV_BUDGET_OTHER);
		if (DispatchSpawn(pointTemplate) < 0)
		{
			UTIL_Remove(pointTemplate);
			gEntList.CleanupDeleteList();
			continue;
		}
		pointTemplate->CollectTemplateEntities();
		int templateCount = pointTemplate->GetNumTemplateEntities();
		for (int i = 0; i < templateCount; ++i)
		{
			CBaseEntity* templateEntity = pointTemplate->GetTemplateEntity(i);
			for (int j = 0; j < count; ++j)
			{
				if (list[j].m_pEntity != templateEntity)
					continue;
				pointTemplate->AddTemplate(templateEntity, list[j].m_pMapData, list[j].m_iMapDataLength);
				if (pointTemplate->ShouldRemoveTemplateEntities())
				{
					UTIL_Remove(templateEntity);
					gEntList.CleanupDeleteList();
					list[j].m_pEntity = nullptr;
				}
				break;
			}
		}
		pointTemplate->FinishTemplateGroup();
	}

	SpawnHierarchicalList(count, list, activateEntities);
}
