#include "server/world/templates.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/quenlib/strtools.h"
#include "server/entity/baseentity.h"
#include "server/entity/saverestore_blockset.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/world/pointtemplate.h"

namespace
{
ConVar template_debug("template_debug", "0");

const char kMarker[] = "&0000";
const int kMarkerLength = sizeof(kMarker) - 1;

struct TemplateEntityData_t
{
	char name[MAPKEY_MAXLENGTH];
	std::vector<char> mapData;      // iMapDataLength bytes: the text, its terminator and room to grow
	std::vector<char> fixedMapData; // the same size, made on first request
	string_t iszMapData;
	bool bNeedsEntityIOFixup = false;
};

std::vector<TemplateEntityData_t*> g_Templates;
int g_iCurrentTemplateInstance = 0;

TemplateEntityData_t* Record(int index)
{
	return index >= 0 && index < static_cast<int>(g_Templates.size()) ? g_Templates[index] : nullptr;
}

class CTemplate_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "Templates"; }
};
CTemplate_SaveRestoreBlockHandler g_TemplateSaveRestoreBlockHandler;
} // namespace

int RegisterTemplateEntity(CBaseEntity* entity, const char* mapData, int length)
{
	const char* name = STRING(entity->GetEntityName());
	if (!name[0])
	{
		DevWarning("RegisterTemplateEntity: template entity with no name, class %s\n", entity->GetClassname());
		return -1;
	}
	if (length < 0)
		length = 0;

	TemplateEntityData_t* record = new TemplateEntityData_t;
	Q_strncpy(record->name, name, sizeof(record->name));
	// Every value may later grow by a marker and its quotes.
	int pairs = MapEntity_CountKeyValues(mapData);
	size_t size = static_cast<size_t>(pairs) * (kMarkerLength + 1) + static_cast<size_t>(length) + 1;
	record->mapData.assign(size, 0);
	memcpy(record->mapData.data(), mapData, static_cast<size_t>(length));
	g_Templates.push_back(record);
	return static_cast<int>(g_Templates.size()) - 1;
}

int TemplateStore_Count() { return static_cast<int>(g_Templates.size()); }

void TemplateStore_BeginInstance()
{
	if (++g_iCurrentTemplateInstance >= 10000)
		g_iCurrentTemplateInstance = 0;
}

int TemplateStore_CurrentInstance() { return g_iCurrentTemplateInstance; }

bool TemplateStore_NeedsIOFixup(int index)
{
	TemplateEntityData_t* record = Record(index);
	return record && record->bNeedsEntityIOFixup;
}

string_t TemplateStore_GetMapData(int index)
{
	TemplateEntityData_t* record = Record(index);
	if (!record)
		return NULL_STRING;
	if (!record->iszMapData)
		record->iszMapData = AllocPooledString(record->mapData.data());
	return record->iszMapData;
}

string_t TemplateStore_FindMapDataByName(const char* name)
{
	for (int i = 0; i < TemplateStore_Count(); ++i)
	{
		if (Q_strcasecmp(g_Templates[i]->name, name ? name : "") == 0)
			return TemplateStore_GetMapData(i);
	}
	return NULL_STRING;
}

char* TemplateStore_GetFixedMapData(int index)
{
	TemplateEntityData_t* record = Record(index);
	if (!record)
		return nullptr;
	if (record->fixedMapData.empty())
		record->fixedMapData = record->mapData;

	char marker[kMarkerLength + 1];
	snprintf(marker, sizeof(marker), "%c%.4d", '&', g_iCurrentTemplateInstance);
	char* text = record->fixedMapData.data();
	for (size_t i = 0; text[i];)
	{
		bool isMarker = text[i] == '&';
		for (int d = 1; isMarker && d < kMarkerLength; ++d)
			isMarker = text[i + d] >= '0' && text[i + d] <= '9';
		if (isMarker)
		{
			memcpy(text + i, marker, kMarkerLength);
			i += kMarkerLength;
		}
		else
		{
			++i;
		}
	}
	return text;
}

const char* TemplateStore_GetName(int index)
{
	TemplateEntityData_t* record = Record(index);
	return record ? record->name : nullptr;
}

void TemplateStore_Clear()
{
	for (TemplateEntityData_t* record : g_Templates)
		delete record;
	g_Templates.clear();
}

void TemplateStore_FixupGroupConnections(CPointTemplate* pointTemplate)
{
	int count = pointTemplate->GetNumTemplates();
	if (!count)
		return;

	std::vector<std::string> names(static_cast<size_t>(count));
	std::vector<bool> nameChanged(static_cast<size_t>(count), false);
	char key[MAPKEY_MAXLENGTH];
	char value[MAPKEY_MAXLENGTH];
	for (int i = 0; i < count; ++i)
	{
		TemplateEntityData_t* record = Record(pointTemplate->GetTemplateIndexForTemplate(i));
		if (record && CEntityMapData(record->mapData.data()).ExtractValue("targetname", value))
			names[static_cast<size_t>(i)] = value;
	}
	if (!pointTemplate->AllowNameFixup())
		return;

	for (int t = 0; t < count; ++t)
	{
		TemplateEntityData_t* record = Record(pointTemplate->GetTemplateIndexForTemplate(t));
		if (!record)
			continue;
		CEntityMapData reader(record->mapData.data(), static_cast<int>(record->mapData.size()));
		// How often each key came before: SetValue finds a pair by its key and that
		// count (keys compared as it compares them), whatever other keys lie between.
		std::map<std::string, int> earlier;
		// Each pair is found again by its key and occurrence, since rewriting moves the text behind it.
		for (int pair = 0;; ++pair)
		{
			bool more = pair == 0 ? reader.GetFirstKey(key, value) : false;
			if (pair > 0)
			{
				more = reader.GetFirstKey(key, value);
				for (int skip = 0; more && skip < pair; ++skip)
					more = reader.GetNextKey(key, value);
			}
			if (!more)
				break;
			const int repeat = earlier[key]++;
			if (Q_strcasecmp(key, "targetname") == 0)
				continue;

			char compared[MAPKEY_MAXLENGTH];
			Q_strncpy(compared, value, sizeof(compared));
			const char* comma = strchr(value, ',');
			if (comma)
				compared[comma - value] = 0;

			for (int u = 0; u < count; ++u)
			{
				if (names[static_cast<size_t>(u)].empty() ||
					Q_strcasecmp(compared, names[static_cast<size_t>(u)].c_str()) != 0)
					continue;
				if (template_debug.GetBool())
				{
					Msg("Template Connection Found: Key %s (\"%s\") in entity named \"%s\"(%d) matches entity %d's "
						"targetname\n",
						key, compared, names[static_cast<size_t>(t)].c_str(), t, u);
				}
				char rewritten[MAPKEY_MAXLENGTH];
				Q_snprintf(rewritten, sizeof(rewritten), "%s%s%s", compared, kMarker, comma ? comma : "");
				reader.SetValue(key, rewritten, repeat);
				nameChanged[static_cast<size_t>(u)] = true;
				record->bNeedsEntityIOFixup = true;
				if (TemplateEntityData_t* other = Record(pointTemplate->GetTemplateIndexForTemplate(u)))
					other->bNeedsEntityIOFixup = true;
				break;
			}
		}
	}

	for (int u = 0; u < count; ++u)
	{
		if (!nameChanged[static_cast<size_t>(u)])
			continue;
		TemplateEntityData_t* record = Record(pointTemplate->GetTemplateIndexForTemplate(u));
		if (!record)
			continue;
		CEntityMapData reader(record->mapData.data(), static_cast<int>(record->mapData.size()));
		std::string renamed = names[static_cast<size_t>(u)] + kMarker;
		reader.SetValue("targetname", renamed.c_str(), 0);
	}
}

void Templates_LevelInit() {}
ISaveRestoreBlockHandler* GetTemplateSaveRestoreBlockHandler() { return &g_TemplateSaveRestoreBlockHandler; }
