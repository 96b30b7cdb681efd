/*
 * Keeps a process-wide list of named states, each with the level it belongs to, and saves and
 * restores it as one field set. Names and levels are symbols in a shared table, so lookups compare
 * symbols and not texts. Callers turn a name into an index with GlobalEntity_GetIndex or
 * GlobalEntity_Add and pass it to the getters and setters, which tolerate a bad one. Entries are
 * only appended, so an index holds until ResetGlobalState or RestoreGlobalState replaces the list.
 */
#include "server/entity/globalstate.h"

#include "brodel1/containers/utlsymbol.h"
#include "brodel1/containers/utlvector.h"
#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/saverestore_utlvector.h"
#include "shared/entity/string_t.h"
#include "shared/entity/datadesc.h"
#include "shared/entry/gamesystem.h"

namespace
{
// A symbol field saved as its text and interned again on restore, so symbols
// in memory need not match those of the run that saved.
class CUtlSymbolDataOps final : public CDefSaveRestoreOps
{
public:
	// Keeps a reference, so the table must outlive this object.
	explicit CUtlSymbolDataOps(CUtlSymbolTable& table) : m_table(table) {}

	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		save->WriteString(m_table.String(*static_cast<CUtlSymbol*>(info.pField)));
	}
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		char text[1024];
		// The text passes through a fixed buffer, whose size is handed to the reader as the limit.
		restore->ReadString(text, sizeof(text), 0);
		*static_cast<CUtlSymbol*>(info.pField) = m_table.AddString(text);
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		// Emptiness means an invalid symbol, not an empty text.
		return !static_cast<CUtlSymbol*>(info.pField)->IsValid();
	}
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		*static_cast<CUtlSymbol*>(info.pField) = CUtlSymbol();
	}

private:
	CUtlSymbolTable& m_table;
};

// A function-local static, so the table exists when the global below asks for it while the library
// is still loading.
CUtlSymbolTable& GlobalNames()
{
	// The last argument turns off case-insensitive matching: "lift" and "Lift" are two names.
	static CUtlSymbolTable names(0, 32, false);
	return names;
}

CUtlSymbolDataOps g_GlobalNameOps(GlobalNames());

struct globalentity_t
{
	DATA_DECLARE_PLAIN();

	CUtlSymbol name;
	CUtlSymbol levelName;
	// Off is the default and also the state a save leaves out, so an entry read back without a
	// state is off.
	int32_t state = GLOBAL_OFF;
};

class CGlobalState final : public CAutoGameSystem
{
public:
	DATA_DECLARE_PLAIN();

	// Between these two calls GlobalEntity_SetState does nothing, so entities being torn down
	// cannot alter states that outlast the level. Adding globals and changing their level still
	// work.
	void LevelShutdownPreEntity() override { m_bDisableStateUpdates = true; }
	void LevelShutdownPostEntity() override { m_bDisableStateUpdates = false; }

	bool IsValid(int index) const { return m_list.IsValidIndex(index); }

	bool m_bDisableStateUpdates = false;
	CUtlVector<globalentity_t> m_list;
};

CGlobalState g_GlobalState;

const char* StateText(int state)
{
	switch (state)
	{
	case GLOBAL_ON:
		return "On";
	case GLOBAL_DEAD:
		return "Dead";
	// Any number other than on or dead prints as off.
	default:
		return "Off";
	}
}

void DumpGlobals()
{
	Msg("-- Globals --\n");
	for (int i = 0; i < g_GlobalState.m_list.Count(); ++i)
	{
		const globalentity_t& global = g_GlobalState.m_list[i];
		Msg("%s: %s (%s)\n", GlobalNames().String(global.name), GlobalNames().String(global.levelName),
			StateText(global.state));
	}
}

ConCommand dump_globals("dump_globals", DumpGlobals, "Dump all global entities/states");
} // namespace

DATA_BEGIN_PLAIN(globalentity_t)
DATA_CUSTOM_FIELD(name, &g_GlobalNameOps)
DATA_CUSTOM_FIELD(levelName, &g_GlobalNameOps)
DATA_FIELD(state, FIELD_INTEGER)
DATA_END()

DATA_BEGIN_PLAIN(CGlobalState)
DATA_UTLVECTOR(m_list, FIELD_EMBEDDED)
DATA_END()

void ResetGlobalState()
{
	// List and table must be emptied together, since entries hold symbols of that table. Texts
	// obtained from GlobalEntity_GetName or GlobalEntity_GetMap must not be used after this.
	g_GlobalState.m_list.Purge();
	GlobalNames().RemoveAll();
}

int GlobalEntity_GetIndex(const char* globalName)
{
	// Find does not intern, so asking for unknown names leaves the table unchanged. A valid symbol
	// is not yet a hit: levels share the table, so a text known only as a level passes this test
	// and still ends in -1 after the loop.
	CUtlSymbol symbol = GlobalNames().Find(globalName ? globalName : "");
	if (!symbol.IsValid())
		return -1;
	for (int i = g_GlobalState.m_list.Count() - 1; i >= 0; --i)
	{
		if (g_GlobalState.m_list[i].name == symbol)
			return i;
	}
	return -1;
}

int GlobalEntity_GetIndex(string_t globalName) { return GlobalEntity_GetIndex(STRING(globalName)); }

int GlobalEntity_Add(const char* globalName, const char* mapName, GLOBALESTATE state)
{
	globalentity_t global;
	global.name = GlobalNames().AddString(globalName ? globalName : "");
	global.levelName = GlobalNames().AddString(mapName ? mapName : "");
	global.state = state;
	// Interning the name does not put it in the list, so a new name still gives -1 here and is
	// appended. For an existing name the entry built above is discarded.
	int index = GlobalEntity_GetIndex(globalName);
	if (index >= 0)
		return index;
	return g_GlobalState.m_list.AddToTail(global);
}

GLOBALESTATE GlobalEntity_GetState(int index)
{
	return g_GlobalState.IsValid(index) ? static_cast<GLOBALESTATE>(g_GlobalState.m_list[index].state) : GLOBAL_OFF;
}

void GlobalEntity_SetState(int index, GLOBALESTATE state)
{
	// Both cases are ignored silently; a caller that needs to know must read the state back.
	if (g_GlobalState.m_bDisableStateUpdates || !g_GlobalState.IsValid(index))
		return;
	g_GlobalState.m_list[index].state = state;
}

void GlobalEntity_SetState(string_t globalName, GLOBALESTATE state)
{
	// An unknown name gives index -1, which the other overload ignores; no global is created.
	GlobalEntity_SetState(GlobalEntity_GetIndex(globalName), state);
}

const char* GlobalEntity_GetMap(int index)
{
	return g_GlobalState.IsValid(index) ? GlobalNames().String(g_GlobalState.m_list[index].levelName) : nullptr;
}

void GlobalEntity_SetMap(int index, const char* mapName)
{
	// Unlike the state, the level can be changed during a shutdown. The old text stays in the
	// table until the next reset.
	if (g_GlobalState.IsValid(index))
		g_GlobalState.m_list[index].levelName = GlobalNames().AddString(mapName ? mapName : "");
}

const char* GlobalEntity_GetName(int index)
{
	return g_GlobalState.IsValid(index) ? GlobalNames().String(g_GlobalState.m_list[index].name) : nullptr;
}

int GlobalEntity_GetNumGlobals() { return g_GlobalState.m_list.Count(); }

void SaveGlobalState(CSaveRestoreData* data)
{
	CSave save(data);
	save.WriteFields("GLOBAL", &g_GlobalState, nullptr, CGlobalState::m_DataMap.dataDesc,
					 CGlobalState::m_DataMap.dataNumFields);
}

void RestoreGlobalState(CSaveRestoreData* data)
{
	CRestore restore(data);
	// Must come before the read: it drops the current globals and their symbols, and the restored
	// texts are then interned into an empty table.
	ResetGlobalState();
	restore.ReadFields("GLOBAL", &g_GlobalState, nullptr, CGlobalState::m_DataMap.dataDesc,
					   CGlobalState::m_DataMap.dataNumFields);
}

GLOBALESTATE GlobalEntity_GetStateByName(const char* globalName)
{
	// An unknown name becomes index -1 and therefore reads as off; GlobalEntity_IsInTable tells
	// the two apart.
	return GlobalEntity_GetState(GlobalEntity_GetIndex(globalName));
}

bool GlobalEntity_IsInTable(const char* globalName) { return GlobalEntity_GetIndex(globalName) >= 0; }

int GlobalEntity_AddByName(string_t globalName, string_t mapName, GLOBALESTATE state)
{
	return GlobalEntity_Add(STRING(globalName), STRING(mapName), state);
}
