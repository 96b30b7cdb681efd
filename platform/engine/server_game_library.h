/*
 * Gives the engine one abstract class through which it starts the server library, runs its levels
 * and frames, and saves and restores its state. Calls go by virtual slot, so adding, removing or
 * reordering a method shifts the later ones, and both sides must be rebuilt together. One
 * CSaveRestoreData record is passed through the save and restore calls.
 */
#pragma once
// The server library's main interface as the engine calls it, by slot.
#define QV_VERSION_SERVER_GAME "ServerGameDLL003"

// soundscripts.h declares this alias too; C++ accepts the repeat only while both name the same
// type.
typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

struct ServerGlobals;
struct EdictSlot;
struct CSaveRestoreData;
struct datadesc_t;
struct fielddesc_t;
class ServerClass;
class SendProxyTable;

class IServerGameLibrary
{
public:
	virtual bool DLLInit(InterfaceFactoryFn engineFactory, InterfaceFactoryFn physicsFactory,
						 InterfaceFactoryFn fileSystemFactory, ServerGlobals* globals) = 0;
	virtual bool GameInit() = 0;
	virtual bool LevelInit(const char* mapName, const char* mapEntities, const char* oldLevel, const char* landmarkName,
						   bool loadGame, bool background) = 0;
	virtual void ServerActivate(EdictSlot* edictList, int edictCount, int clientMax) = 0;
	virtual void GameFrame(bool simulating) = 0;
	virtual void PreClientUpdate(bool simulating) = 0;
	virtual void LevelShutdown() = 0;
	virtual void GameShutdown() = 0;
	virtual void DLLShutdown() = 0;
	virtual float GetTickInterval() const = 0;
	virtual ServerClass* GetAllServerClasses() = 0;
	virtual const char* GetGameDescription() = 0;
	virtual void CreateNetworkStringTables() = 0;
	// The buffer sits directly after the record in one allocation, so neither can be freed or
	// resized alone.
	virtual CSaveRestoreData* SaveInit(int size) = 0;
	// base is untyped: nothing here checks that map and fields describe the object it points to.
	virtual void SaveWriteFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
								 fielddesc_t* fields, int fieldCount) = 0;
	virtual void SaveReadFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
								fielddesc_t* fields, int fieldCount) = 0;
	virtual void SaveGlobalState(CSaveRestoreData* saveData) = 0;
	virtual void RestoreGlobalState(CSaveRestoreData* saveData) = 0;
	virtual void PreSave(CSaveRestoreData* saveData) = 0;
	virtual void Save(CSaveRestoreData* saveData) = 0;
	virtual void GetSaveComment(char* text, int maxLength) = 0;
	virtual void WriteSaveHeaders(CSaveRestoreData* saveData) = 0;
	virtual void ReadRestoreHeaders(CSaveRestoreData* saveData) = 0;
	virtual void Restore(CSaveRestoreData* saveData, bool createPlayers) = 0;
	virtual bool IsRestoring() = 0;
	virtual int CreateEntityTransitionList(CSaveRestoreData* saveData, int levelMask) = 0;
	virtual void BuildAdjacentMapList() = 0;
	virtual bool GetUserMessageInfo(int index, char* name, int maxNameLength, int& size) = 0;
	virtual SendProxyTable* GetStandardSendProxies() = 0;

protected:
	// Not virtual, so it takes no slot.
	~IServerGameLibrary() = default;
};
