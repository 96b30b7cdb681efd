/*
 * Declares the object through which the engine drives the server game: it implements
 * IServerGameLibrary, so start-up, levels, frames, saving and shutdown arrive as virtual calls on
 * g_ServerGameDLL. The static members need no object and can be called directly by other server
 * code. The string tables and console variables below it are plain global pointers, shared by
 * whatever includes this header.
 */
#pragma once
#include "platform/engine/server_game_library.h"

// Forward declarations are enough because only pointers to these types appear here; a file that
// uses their members has to include the full headers.
class CBaseEntity;
class IStringTable;

class CServerGameDLL : public IServerGameLibrary
{
public:
	bool DLLInit(InterfaceFactoryFn engineFactory, InterfaceFactoryFn physicsFactory, InterfaceFactoryFn fileSystemFactory,
				 ServerGlobals* globals) override;
	bool GameInit() override;
	bool LevelInit(const char* mapName, const char* mapEntities, const char* oldLevel, const char* landmarkName,
				   bool loadGame, bool background) override;
	void ServerActivate(EdictSlot* edictList, int edictCount, int clientMax) override;
	void GameFrame(bool simulating) override;
	void PreClientUpdate(bool simulating) override;
	void LevelShutdown() override;
	void GameShutdown() override;
	void DLLShutdown() override;
	float GetTickInterval() const override;
	ServerClass* GetAllServerClasses() override;
	const char* GetGameDescription() override;
	void CreateNetworkStringTables() override;
	CSaveRestoreData* SaveInit(int size) override;
	// The field array travels with its own count, since the bare pointer carries none.
	// SaveReadFields takes the same arguments in the same order.
	void SaveWriteFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
						 fielddesc_t* fields, int fieldCount) override;
	void SaveReadFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
						fielddesc_t* fields, int fieldCount) override;
	void SaveGlobalState(CSaveRestoreData* saveData) override;
	void RestoreGlobalState(CSaveRestoreData* saveData) override;
	void PreSave(CSaveRestoreData* saveData) override;
	void Save(CSaveRestoreData* saveData) override;
	void GetSaveComment(char* text, int maxLength) override;
	void WriteSaveHeaders(CSaveRestoreData* saveData) override;
	void ReadRestoreHeaders(CSaveRestoreData* saveData) override;
	void Restore(CSaveRestoreData* saveData, bool createPlayers) override;
	bool IsRestoring() override;
	int CreateEntityTransitionList(CSaveRestoreData* saveData, int levelMask) override;
	void BuildAdjacentMapList() override;
	// The name goes into the caller's buffer, whose length comes with it, while size is handed
	// back through the reference.
	bool GetUserMessageInfo(int index, char* name, int maxNameLength, int& size) override;
	SendProxyTable* GetStandardSendProxies() override;

	// Creates and spawns a fresh level's entities from the map's entity text, without activating them.
	void ParseLevelEntities(const char* mapEntities);

	// Used by the save/restore engine and the client interface.
	static void BeginRestoreEntities();
	static void AddRestoredEntity(CBaseEntity* entity);
	static void EndRestoreEntities();
	static void SetNewUnitFlag();
	static void UpdateChapterRestrictions(const char* mapName);
	static void LoadMessageOfTheDay();
};

// Defined in one source file. Constructors of globals in other files must not rely on it, as the
// order of construction between files is not fixed.
extern CServerGameDLL g_ServerGameDLL;

// The network string tables the server creates each level.
extern IStringTable* g_pStringTableEffectDispatch;
// An index has meaning only in the table that gave it, so a saved field keeps the string instead,
// as the operations from GetPanexScreenSaveRestoreOps do.
extern IStringTable* g_pStringTablePanexScreen;
extern IStringTable* g_pStringTableMaterials;
extern IStringTable* g_pStringTableInfoPanel;

class ConVar;
// The engine's "developer" and "sv_cheats", found at start-up.
extern ConVar* g_pDeveloper;
// Both are pointers filled in at start-up, so code that runs earlier, such as a global's
// constructor, must not read through them.
extern ConVar* sv_cheats;

void PrecacheMaterial(const char* name);
// A single-player game that runs its entities every other tick ("sv_alternateticks").
bool IsSimulatingOnAlternateTicks();
int GetMaterialIndex(const char* name);
const char* GetMaterialNameFromIndex(int index);
