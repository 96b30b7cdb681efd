#pragma once
// The object through which the engine starts, drives and stops the client
// library ("VClient011"), and the entry's services the rest of the library
// calls: the pending data-changed events, the entities restored from a saved
// game and the materials named by the "Materials" string table.
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientnetworkable.h"

class C_BaseEntity;

class CKRClient final : public IBaseClientDLL
{
public:
	bool Init(InterfaceFactoryFn engineFactory, InterfaceFactoryFn physicsFactory, ClientGlobals* globals) override;
	void Shutdown() override;
	void LevelInitPreEntity(const char* mapName) override;
	void LevelInitPostEntity() override;
	void LevelShutdown() override;
	ClientClass* GetAllClasses() override;
	int HudVidInit() override;
	void HudProcessInput(bool active) override;
	void HudUpdate(bool active) override;
	void HudReset() override;
	void HudText(const char* message) override;
	void IN_ActivateMouse() override;
	void IN_DeactivateMouse() override;
	void IN_Accumulate() override;
	void IN_MouseSample(int mouseButtons, bool down) override;
	void IN_ClearStates() override;
	bool IN_IsKeyDown(const char* name, bool& isDown) override;
	int IN_KeyEvent(int eventCode, int keyNumber, const char* currentBinding) override;
	void CreateMove(int sequenceNumber, float inputSampleFrameTime, bool active) override;
	void ExtraMouseSample(float frameTime, bool active) override;
	bool WriteUsercmdDeltaToBuffer(CBitBufferWriter* buffer, int from, int to, bool isNewCommand) override;
	void EncodeUserCmdToBuffer(CBitBufferWriter& buffer, int slot) override;
	void DecodeUserCmdFromBuffer(CBitBufferReader& buffer, int slot) override;
	void View_Render(vrect_t* rect) override;
	void RenderView(const viewsetup_t& view, int clearFlags, bool drawViewModel) override;
	void View_Fade(ScreenFade_t* fade) override;
	void SetCrosshairAngle(const QAngle& angle) override;
	void InitSprite(CClientSpriteModel* sprite, const char* loadName) override;
	void ShutdownSprite(CClientSpriteModel* sprite) override;
	int GetSpriteSize() override;
	void VoiceStatus(int entityIndex, int talking) override;
	void InstallStringTableCallback(const char* tableName) override;
	void FrameStageNotify(FrameStage stage) override;
	bool DispatchUserMessage(int messageType, CBitBufferReader& messageData) override;
	CSaveRestoreData* SaveInit(int size) override;
	void SaveWriteFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
						 fielddesc_t* fields, int fieldCount) override;
	void SaveReadFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
						fielddesc_t* fields, int fieldCount) override;
	void PreSave(CSaveRestoreData* saveData) override;
	void Save(CSaveRestoreData* saveData) override;
	void WriteSaveHeaders(CSaveRestoreData* saveData) override;
	void ReadRestoreHeaders(CSaveRestoreData* saveData) override;
	void Restore(CSaveRestoreData* saveData, bool createPlayers) override;
	void DispatchOnRestore() override;
	RecvProxyTable* GetStandardRecvProxies() override;
	void WriteSaveGameScreenshot(const char* fileName) override;
	void EmitSentenceCloseCaption(const char* tokenStream) override;
	void EmitCloseCaption(const char* captionName, float duration) override;

private:
	bool BindEngineInterfaces(InterfaceFactoryFn engineFactory);
	void OnRenderStart();
	void SimulateEntities();
	void ProcessPVSNotifications();
};

// Set from "-textmode" on the engine's command line.
bool IsClientTextMode();
// True between a level's first start and its end.
bool IsLevelInitialized();
// The frame stage the engine announced last (stored even when ignored).
FrameStage CurrentFrameStage();

// Queues the entity's data-changed hook for the next render start. One event
// an entity: with one pending, a created event turns it into created and the
// call answers false. storedEvent is the entity's slot (-1 for none).
bool QueueDataChangedEvent(IClientNetworkable* networkable, int updateType, int* storedEvent);
// -1 does nothing.
void RemoveDataChangedEvent(int index);
int PendingDataChangedEventCount();

// Entities restored from the current saved game get their restore hook after it.
void RecordRestoredEntity(C_BaseEntity* entity);

// The material's index in the "Materials" table; 0 for none or one it lacks.
int MaterialIndexFromName(const char* name);
// Null for the table's last possible index, which stands for no material.
const char* MaterialNameFromIndex(int index);
// Finds the material (a name cut at ".vmt") and holds a reference until the level ends.
void PrecacheNamedMaterial(const char* name);
int PrecachedMaterialCount();
// Drops every precached material's reference, newest first.
void ReleasePrecachedMaterials();
