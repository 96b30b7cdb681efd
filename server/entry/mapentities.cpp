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
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "server/ai_navigation/ai_networkmanager.h"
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
// Each a token by itself.
bool IsBreakChar(char c)
{
	static bool table[256];
	static bool built = false;
	if (!built)
	{
		for (const char* p = "{}()'"; *p; ++p)
			table[static_cast<unsigned char>(*p)] = true;
		built = true;
	}
	return table[static_cast<unsigned char>(c)];
}

// Every character at or below a space counts as white space, bytes above 0x7F included.
bool IsWhite(char c) { return static_cast<signed char>(c) <= ' '; }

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

void SetupParentsForSpawnList(int count, HierarchicalSpawn_t* list, const CParentNameLookup& parents)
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

void SpawnAllEntities(int count, HierarchicalSpawn_t* list, bool activateEntities)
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

// --- tokens ------------------------------------------------------------------------------

const char* MapEntity_ParseToken(const char* data, char* newToken)
{
	newToken[0] = 0;
	if (!data)
		return nullptr;

	for (;;)
	{
		while (IsWhite(*data))
		{
			if (!*data)
				return nullptr;
			++data;
		}
		if (data[0] == '/' && data[1] == '/')
		{
			while (*data && *data != '\n')
				++data;
			continue;
		}
		break;
	}

	int length = 0;
	if (*data == '"')
	{
		++data;
		for (;;)
		{
			char c = *data;
			if (!c)
			{
				// Unterminated: stop at the end of the text, never past it.
				newToken[length] = 0;
				return data;
			}
			++data;
			if (c == '"')
			{
				newToken[length] = 0;
				return data;
			}
			newToken[length++] = c;
			if (length >= MAPKEY_MAXLENGTH - 1)
				break;
		}
		// An over-long quoted string is cut; the rest reads as a bare word and is dropped.
		newToken[length] = 0;
		while (*data && !IsWhite(*data) && !IsBreakChar(*data))
			++data;
		return data;
	}

	if (IsBreakChar(*data))
	{
		newToken[0] = *data;
		newToken[1] = 0;
		return data + 1;
	}

	while (*data && !IsWhite(*data) && !IsBreakChar(*data))
	{
		if (length < MAPKEY_MAXLENGTH - 1)
			newToken[length++] = *data;
		++data;
	}
	newToken[length] = 0;
	return data;
}

const char* MapEntity_SkipToNextEntity(const char* mapData, char* workBuffer)
{
	int depth = 1;
	while (mapData)
	{
		mapData = MapEntity_ParseToken(mapData, workBuffer);
		if (!mapData)
			return nullptr;
		if (workBuffer[0] == '{' && !workBuffer[1])
			++depth;
		else if (workBuffer[0] == '}' && !workBuffer[1] && --depth == 0)
			return mapData;
	}
	return nullptr;
}

int MapEntity_CountKeyValues(const char* entData)
{
	char key[MAPKEY_MAXLENGTH];
	char value[MAPKEY_MAXLENGTH];
	int count = 0;
	CEntityMapData reader(entData);
	for (bool more = reader.GetFirstKey(key, value); more; more = reader.GetNextKey(key, value))
		++count;
	return count;
}

// --- the block reader ---------------------------------------------------------------------

bool CEntityMapData::GetFirstKey(char* keyName, char* value)
{
	m_pCurrentKey = m_pEntData;
	return GetNextKey(keyName, value);
}

bool CEntityMapData::GetNextKey(char* keyName, char* value)
{
	char token[MAPKEY_MAXLENGTH];
	const char* previous = m_pCurrentKey;
	m_pCurrentKey = MapEntity_ParseToken(m_pCurrentKey, token);
	if (token[0] == '}' && !token[1])
	{
		m_pCurrentKey = previous;
		return false;
	}
	if (!m_pCurrentKey)
	{
		Warning("CEntityMapData::GetNextKey: EOF without closing brace\n");
		return false;
	}

	Q_strncpy(keyName, token, MAPKEY_MAXLENGTH);
	for (int n = static_cast<int>(strlen(keyName)); n > 0 && keyName[n - 1] == ' '; --n)
		keyName[n - 1] = 0;

	m_pCurrentKey = MapEntity_ParseToken(m_pCurrentKey, token);
	if (!m_pCurrentKey)
	{
		Warning("CEntityMapData::GetNextKey: EOF without closing brace\n");
		return false;
	}
	if (token[0] == '}' && !token[1])
	{
		Warning("CEntityMapData::GetNextKey: closing brace without data\n");
		return false;
	}
	Q_strncpy(value, token, MAPKEY_MAXLENGTH);
	return true;
}

bool CEntityMapData::ExtractValue(const char* keyName, char* value)
{
	char key[MAPKEY_MAXLENGTH];
	char found[MAPKEY_MAXLENGTH];
	const char* saved = m_pCurrentKey;
	bool result = false;
	for (bool more = GetFirstKey(key, found); more; more = GetNextKey(key, found))
	{
		if (strcmp(key, keyName) == 0)
		{
			Q_strncpy(value, found, MAPKEY_MAXLENGTH);
			result = true;
			break;
		}
	}
	m_pCurrentKey = saved;
	return result;
}

bool CEntityMapData::SetValue(const char* keyName, const char* newValue, int keyInstance)
{
	if (m_nCapacity <= 0)
		return false;

	char key[MAPKEY_MAXLENGTH];
	char value[MAPKEY_MAXLENGTH];
	m_pCurrentKey = m_pEntData;
	for (;;)
	{
		const char* keyStart = m_pCurrentKey;
		if (!GetNextKey(key, value))
			return false;
		if (strcmp(key, keyName) != 0)
			continue;
		if (keyInstance-- > 0)
			continue;

		// The value token starts after the key token and the white space behind it.
		char scratch[MAPKEY_MAXLENGTH];
		const char* afterKey = MapEntity_ParseToken(keyStart, scratch);
		while (afterKey && IsWhite(*afterKey) && *afterKey)
			++afterKey;
		if (!afterKey)
			return false;
		char* valueStart = m_pEntData + (afterKey - m_pEntData);
		char* valueEnd = m_pEntData + (m_pCurrentKey - m_pEntData);

		char written[1024 + 3];
		if (newValue[0] == '"')
			Q_strncpy(written, newValue, 1024);
		else
			Q_snprintf(written, 1024, "\"%s\"", newValue);
		size_t writtenLength = strlen(written);
		size_t tailLength = strlen(valueEnd);
		size_t used = static_cast<size_t>(valueStart - m_pEntData);
		if (used + writtenLength + tailLength + 1 > static_cast<size_t>(m_nCapacity))
		{
			Warning("CEntityMapData::SetValue: no room to set %s to %s\n", keyName, newValue);
			return false;
		}
		memmove(valueStart + writtenLength, valueEnd, tailLength + 1);
		memcpy(valueStart, written, writtenLength);
		m_pCurrentKey = valueStart + writtenLength;
		return true;
	}
}

// --- entities -----------------------------------------------------------------------------

const char* MapEntity_ParseEntity(CBaseEntity*& entity, const char* entData, IMapEntityFilter* filter)
{
	CEntityMapData reader(entData);
	char className[MAPKEY_MAXLENGTH];
	if (!reader.ExtractValue("classname", className))
		Error("classname missing from entity!\n");
	// Caught before the second world is half made on the first one's slot.
	if (!Q_strcasecmp(className, "worldspawn") && gEntList.GetEntInfoPtrByIndex(0)->m_pEntity)
		Error("MapEntity_ParseEntity: a second worldspawn; the world already holds entity slot 0\n");

	entity = nullptr;
	if (filter)
	{
		if (filter->ShouldCreateEntity(className))
		{
			entity = filter->CreateNextEntity(className);
		}
		else
		{
			char key[MAPKEY_MAXLENGTH];
			char value[MAPKEY_MAXLENGTH];
			for (bool more = reader.GetFirstKey(key, value); more; more = reader.GetNextKey(key, value))
			{
			}
			return reader.CurrentBufferPosition();
		}
	}
	else
	{
		entity = CreateEntityByName(className);
	}

	if (entity)
	{
		entity->ParseMapData(&reader);
		return reader.CurrentBufferPosition();
	}
	// A known class the entity list had no room for; the entity was not made.
	if (!gEntList.HasFreeNonNetworkableSlot() && EntityFactoryDictionary()->FindFactory(className))
	{
		Error("MapEntity_ParseAllEntities: the map has more server-only entities than the entity list's %d slots "
			  "for them\n",
			  NUM_ENT_ENTRIES - MAX_EDICTS - 1);
	}
	Warning("Can't init %s\n", className);
	return entData;
}

void MapEntity_PrecacheEntity(const char* entData)
{
	CEntityMapData reader(entData);
	char className[MAPKEY_MAXLENGTH];
	if (!reader.ExtractValue("classname", className))
		Error("classname missing from entity!\n");
	CBaseEntity* entity = CreateEntityByName(className);
	if (!entity)
		return;
	entity->ParseMapData(&reader);
	entity->Precache();
	UTIL_RemoveImmediate(entity);
}

void SpawnHierarchicalList(int count, HierarchicalSpawn_t* list, bool activateEntities)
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
		HierarchicalSpawn_t spawn;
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

	SetupParentsForSpawnList(count, list, parents);
	SpawnAllEntities(count, list, activateEntities);
}

void MapEntity_ParseAllEntities(const char* mapData, IMapEntityFilter* filter, bool activateEntities)
{
	QV_PROFILE_BUDGET("MapEntity_ParseAllEntities", QV_BUDGET_OTHER);

	std::vector<HierarchicalSpawn_t> spawnList;
	std::vector<CPointTemplate*> templates;
	char token[MAPKEY_MAXLENGTH];

	for (;;)
	{
		mapData = MapEntity_ParseToken(mapData, token);
		if (!mapData)
			break;
		if (token[0] != '{' || token[1])
			Error("MapEntity_ParseAllEntities: found %s when expecting {", token);

		// Stopped here, before an entity is half made, rather than in the entity list.
		// The client slots are kept for the clients' players.
		const int slots = NUM_ENT_ENTRIES - 1 - (g_engineGlobals ? g_engineGlobals->maxClients : 0);
		if (gEntList.NumberOfEntities() >= slots)
			Error("MapEntity_ParseAllEntities: the map has more entities than the entity list's %d slots\n", slots);

		CBaseEntity* entity = nullptr;
		const char* blockStart = mapData;
		const char* blockEnd = MapEntity_ParseEntity(entity, mapData, filter);
		// The block's text runs through its closing brace.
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
				if (DispatchSpawn(nodeEntity) < 0)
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
				HierarchicalSpawn_t entry;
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
	HierarchicalSpawn_t* list = spawnList.data();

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
