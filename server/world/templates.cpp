/*
 * Keeps the map text of named entities so that copies can be spawned from it, and gives the linked
 * names in each copy a number of their own. Registration stores the text with spare room, the
 * group fixup writes "&0000" markers into that text, and the fixed copy replaces their digits with
 * the current instance counter. The fixup has to run before a record's text is first pooled or
 * copied, since both are made once and then kept. Callers hold records by index, so records are
 * appended one by one and removed only all together. The save block carries the counter and the
 * stored texts, and the store is emptied when the level shuts down.
 */
#include "server/world/templates.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "shared/entity/datadesc.h"
#include "server/entity/ehandle.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_blockset.h"
#include "shared/entry/gamesystem.h"
#include "shared/gameplay/integer_power.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/world/pointtemplate.h"

// One template entity's map text, as the store keeps and saves it.
struct TemplateEntityData_t
{
	DATA_DECLARE_PLAIN();

	char name[MAPKEY_MAXLENGTH];
	std::vector<char> mapData;      // iMapDataLength bytes: the text, its terminator and room to grow
	std::vector<char> fixedMapData; // the same size, made on first request
	// Pooled copy of mapData, made on the first TemplateStore_GetMapData call.
	string_t iszMapData;
	// The size of the buffer with its spare room, not the length of the text in it.
	int32_t iMapDataLength = 0;
	// Set on both ends of a link found inside a group: the entity that refers and the one referred
	// to.
	bool bNeedsEntityIOFixup = false;
};

namespace
{
ConVar template_debug("template_debug", "0");

const char kMarker[] = "&0000";
// The array is 6 bytes with its terminator, so this is 5: the ampersand and four digits.
const int kMarkerLength = sizeof(kMarker) - 1;


// Owns its records; TemplateStore_Clear deletes them. A record's position is the index handed to
// callers.
std::vector<TemplateEntityData_t*> g_Templates;
int g_iCurrentTemplateInstance = 0;

constexpr int16_t kTemplatesBlockVersion = 1;
// The longest name a saved record may carry.
constexpr int kMaxSavedNameLength = 2048;

TemplateEntityData_t* Record(int index)
{
	// Turns a bad index, such as the -1 of a refused registration, into null, which the accessors
	// below then answer with an empty result.
	return index >= 0 && index < static_cast<int>(g_Templates.size()) ? g_Templates[index] : nullptr;
}

class CTemplate_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "Templates"; }
	void WriteSaveHeaders(CSave* save) override;
	void Save(CSave* save) override;
	void ReadRestoreHeaders(CRestore* restore) override;
	void Restore(CRestore* restore, bool createPlayers) override;

private:
	// Carries the version check from ReadRestoreHeaders to Restore, so the headers must be read
	// first.
	bool m_fDoLoad = false;
};
CTemplate_SaveRestoreBlockHandler g_TemplateSaveRestoreBlockHandler;

// Point templates wait here until the level's entities exist, then precache their groups.
class CPointTemplatePrecacher : public CAutoGameSystem
{
public:
	void Shutdown() override { m_pending.clear(); }
	void LevelInitPreEntity() override { m_pending.clear(); }
	// Held as a handle, so a point template removed before the precaching reads as null and is
	// passed over.
	void Add(CPointTemplate* pointTemplate) { m_pending.push_back(EHANDLE(pointTemplate)); }
	void PrecacheAll()
	{
		std::vector<EHANDLE> pending;
		// Emptying the member first means a waiting group is precached once, and an Add made
		// during the loop goes to the new list without disturbing the iteration.
		pending.swap(m_pending);
		for (EHANDLE& handle : pending)
			if (auto* pointTemplate = static_cast<CPointTemplate*>(handle.Get()))
				pointTemplate->PrecacheTemplates();
	}

private:
	std::vector<EHANDLE> m_pending;
};
CPointTemplatePrecacher g_PointTemplatePrecacher;

// Empties the store when a level is over.
class CTemplatesHook : public CAutoGameSystem
{
public:
	void LevelShutdownPostEntity() override { TemplateStore_Clear(); }
};
CTemplatesHook g_TemplatesHook;
} // namespace

// The name and the text are missing from this table because Save writes them as strings after it.
// The fixed copy is not saved at all; it is made again on request.
DATA_BEGIN_PLAIN(TemplateEntityData_t)
DATA_FIELD(iszMapData, FIELD_STRING)
DATA_FIELD(iMapDataLength, FIELD_INTEGER)
DATA_FIELD(bNeedsEntityIOFixup, FIELD_BOOLEAN)
DATA_END()

void AdvanceTemplateInstanceCounter()
{
	// The limit is 10 to the power of 4, so 9999 is followed by 0 and the number keeps fitting the
	// marker's four digits.
	if (++g_iCurrentTemplateInstance >= IntegerPower(10, kMarkerLength - 1))
		g_iCurrentTemplateInstance = 0;
}

void TemplateStore_SetCurrentInstance(int instance) { g_iCurrentTemplateInstance = instance; }

void PointTemplates_AddToPrecache(CPointTemplate* pointTemplate) { g_PointTemplatePrecacher.Add(pointTemplate); }

void CTemplate_SaveRestoreBlockHandler::WriteSaveHeaders(CSave* save)
{
	int16_t version = kTemplatesBlockVersion;
	save->WriteShort(&version);
}

void CTemplate_SaveRestoreBlockHandler::Save(CSave* save)
{
	// Restore reads in this same order: counter, count, then for each record its fields, name and
	// text.
	save->WriteInt(&g_iCurrentTemplateInstance);
	int16_t count = static_cast<int16_t>(g_Templates.size());
	save->WriteShort(&count);
	for (int i = 0; i < count; ++i)
	{
		TemplateEntityData_t* record = g_Templates[static_cast<size_t>(i)];
		save->WriteAll(record, &TemplateEntityData_t::m_DataMap);
		save->WriteString(record->name);
		// Written as a string, so it ends at the terminator and the spare room is left out. The
		// saved iMapDataLength lets Restore rebuild the buffer at full size.
		save->WriteString(record->mapData.data());
	}
}

void CTemplate_SaveRestoreBlockHandler::ReadRestoreHeaders(CRestore* restore)
{
	int16_t version = 0;
	restore->ReadShort(&version);
	m_fDoLoad = version == kTemplatesBlockVersion;
}

void CTemplate_SaveRestoreBlockHandler::Restore(CRestore* restore, bool)
{
	if (!m_fDoLoad)
		return;
	// Comes after the version check, so a block of another version leaves the present store alone.
	TemplateStore_Clear();
	g_iCurrentTemplateInstance = restore->ReadInt();
	const int count = restore->ReadShort();
	for (int i = 0; i < count; ++i)
	{
		auto* record = new TemplateEntityData_t;
		restore->ReadAll(record, &TemplateEntityData_t::m_DataMap);
		char name[kMaxSavedNameLength];
		restore->ReadString(name, sizeof(name), 0);
		Q_strncpy(record->name, name, sizeof(record->name));
		// The length is the saved game's word. It covers the text, its end and the markers' room
		// (six bytes a pair, of at least five bytes of text each): never four times what is left.
		const int length = record->iMapDataLength;
		const int left = restore->BytesLeft();
		// Bounds the allocation by the bytes that remain: a length of 100000 would need at least
		// 25000 bytes left.
		bool fits = length > 0 && left > 0 && length <= 4 * left + 1;
		if (fits)
		{
			record->mapData.assign(static_cast<size_t>(length) + 1, 0);
			restore->ReadString(record->mapData.data(), length + 1, 0);
			// The buffer has one byte more than the length, so a text that does not end within the
			// length shows up as strlen equal to it. A length of 4 for a longer text reads 4
			// characters and is refused. The resize then drops the extra byte.
			fits = strlen(record->mapData.data()) < static_cast<size_t>(length);
			record->mapData.resize(static_cast<size_t>(length));
		}
		if (!fits)
		{
			Warning("Templates: record %d (%s) has a bad map data length %d; the rest of the block is dropped\n", i,
					record->name, length);
			delete record;
			// After a refused record the start of the next one is unknown, so reading ends here;
			// the records before it stay.
			break;
		}
		g_Templates.push_back(record);
	}
}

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
	// Each pair gets 6 spare bytes. Two pairs in 40 bytes of text make 2 * 6 + 40 + 1 = 53. The
	// zero fill below supplies the terminator, as only length bytes are copied.
	size_t size = static_cast<size_t>(pairs) * (kMarkerLength + 1) + static_cast<size_t>(length) + 1;
	record->mapData.assign(size, 0);
	record->iMapDataLength = static_cast<int32_t>(size);
	memcpy(record->mapData.data(), mapData, static_cast<size_t>(length));
	g_Templates.push_back(record);
	return static_cast<int>(g_Templates.size()) - 1;
}

int TemplateStore_Count() { return static_cast<int>(g_Templates.size()); }

void TemplateStore_BeginInstance() { AdvanceTemplateInstanceCounter(); }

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
		return STRING_NONE;
	if (!record->iszMapData)
		record->iszMapData = AllocPooledString(record->mapData.data());
	return record->iszMapData;
}

string_t TemplateStore_FindMapDataByName(const char* name)
{
	for (int i = 0; i < TemplateStore_Count(); ++i)
	{
		// Names need not be unique; the record registered first wins, whatever the letter case.
		if (Q_strcasecmp(g_Templates[i]->name, name ? name : "") == 0)
			return TemplateStore_GetMapData(i);
	}
	return STRING_NONE;
}

char* TemplateStore_GetFixedMapData(int index)
{
	TemplateEntityData_t* record = Record(index);
	if (!record)
		return nullptr;
	// Copied once and then rewritten in place by later calls, so the returned text changes with
	// the next call for the same index. A numbered marker still has the marker's form and is found
	// again.
	if (record->fixedMapData.empty())
		record->fixedMapData = record->mapData;

	char marker[kMarkerLength + 1];
	// Pads to four digits, so instance 7 gives "&0007" and the overwrite keeps the text's length.
	snprintf(marker, sizeof(marker), "%c%.4d", '&', g_iCurrentTemplateInstance);
	char* text = record->fixedMapData.data();
	for (size_t i = 0; text[i];)
	{
		bool isMarker = text[i] == '&';
		// Stops at the first character that is not a digit, and the terminator is one, so the scan
		// stays inside the text.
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
	// Pointers from TemplateStore_GetName and TemplateStore_GetFixedMapData end with their
	// records.
	for (TemplateEntityData_t* record : g_Templates)
		delete record;
	g_Templates.clear();
}

// Works in three passes: collect the original names, mark the values that refer to them, then
// rename the entities referred to. Renaming comes last and the comparisons use the collected
// names, so order within the group does not matter. With a member "lamp", the value "lamp,TurnOn"
// becomes "lamp&0000,TurnOn" and the lamp's targetname "lamp&0000".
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
		// The full buffer size is passed, spare room included, because the values grow in place.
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
			// For two pairs with the same key this gives 0 and then 1. It counts before the
			// targetname test so that no pair is left out.
			const int repeat = earlier[key]++;
			if (Q_strcasecmp(key, "targetname") == 0)
				continue;

			char compared[MAPKEY_MAXLENGTH];
			Q_strncpy(compared, value, sizeof(compared));
			// An output's value names its target before the first comma, so only that part is
			// compared; a value without a comma is compared whole.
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
				// Built from the name as first read, not from the text as it now stands. If two
				// members share a name, the second match writes the same value again and does not
				// add a second marker.
				Q_snprintf(rewritten, sizeof(rewritten), "%s%s%s", compared, kMarker, comma ? comma : "");
				// Every member of that name is renamed: the rewritten value reaches them all.
				reader.SetValue(key, rewritten, repeat);
				nameChanged[static_cast<size_t>(u)] = true;
				record->bNeedsEntityIOFixup = true;
				if (TemplateEntityData_t* other = Record(pointTemplate->GetTemplateIndexForTemplate(u)))
					other->bNeedsEntityIOFixup = true;
			}
		}
	}

	for (int u = 0; u < count; ++u)
	{
		// A name that nothing in the group refers to stays as it was, without a marker.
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

void Templates_LevelInit() { g_PointTemplatePrecacher.PrecacheAll(); }
ISaveRestoreBlockHandler* GetTemplatesBlockHandler() { return &g_TemplateSaveRestoreBlockHandler; }
