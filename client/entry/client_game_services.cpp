// The client entry's forwarding operations: HUD, input, view, sprites, voice,
// string tables and precached materials, user messages, save and restore,
// captions.
#include <strings.h>

#include <cstring>
#include <new>

#include "brodel1/containers/utlvector.h"
#include "client/animation/bone_setup.h"
#include "client/effects/spritemodel.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/client_game.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/saverestore.h"
#include "client/entry/usermessages.h"
#include "client/hud/hud.h"
#include "client/hud/hud_closecaption.h"
#include "client/hud/hud_crosshair.h"
#include "client/hud/hud_message.h"
#include "client/hud/voice_status.h"
#include "client/physics/physics.h"
#include "client/player/input.h"
#include "client/view/clientmode.h"
#include "client/view/iviewrender.h"
#include "client/view/panelmetaclassmgr.h"
#include "platform/engine/material_system.h"
#include "platform/engine/stringtable.h"
#include "platform/quenlib/qstrings.h"

// The names of the effects the server dispatches, by index (see clienteffectdispatch.h).
IStringTable* EffectDispatchStringTable = nullptr;

namespace
{
// These stay null until InstallStringTableCallback is told of the table, so code that uses them
// has to allow for null.
IStringTable* g_pStringTablePanexScreen = nullptr;
IStringTable* g_pStringTableMaterials = nullptr;
IStringTable* g_pStringTableInfoPanel = nullptr;

// Each entry stands for one reference taken in PrecacheNamedMaterial. A material precached twice
// is listed twice, which keeps the releases equal to the references.
CUtlVector<IMaterial*> g_PrecachedMaterials;

// The element by name, when the HUD has it.
template <class T> T* HudElement(const char* name) { return static_cast<T*>(gHUD.FindElement(name)); }

// One panel of each screen the server names is made and dropped at once, so that its layout
// files are read before the screen shows.
void OnPanexScreenTableChanged(void*, IStringTable*, int32_t, const char* newString, const void*)
{
	IPanelMetaClassMgr* screens = PanelMetaClassMgr();
	screens->DestroyMetaClassPanel(screens->CreateMetaClassPanel(newString, 0, nullptr, nullptr));
}

// Runs for each name put into the table, so a material the server adds during the level is held
// from then on.
void OnMaterialTableChanged(void*, IStringTable*, int32_t, const char* newString, const void*)
{
	PrecacheNamedMaterial(newString);
}
} // namespace

int CKRClient::HudVidInit()
{
	gHUD.VidInit();
	GetVoiceStatus()->VidInit();
	return 1;
}

// Controller commands are handled even when there is no client mode; only the mode's own input
// depends on it.
void CKRClient::HudProcessInput(bool active)
{
	input->ControllerCommands();
	if (g_pClientMode)
		g_pClientMode->ProcessInput(active);
}

void CKRClient::HudReset()
{
	gHUD.VidInit();
	PhysicsReset();
}

// A null message is a request to clear the element, not an error. If the HUD has no such element,
// both forms do nothing.
void CKRClient::HudText(const char* message)
{
	CHudMessage* element = HudElement<CHudMessage>("CHudMessage");
	if (!element)
		return;
	if (message)
		element->MessageAdd(message);
	else
		element->Reset();
}

void CKRClient::IN_ActivateMouse() { input->ActivateMouse(); }
void CKRClient::IN_DeactivateMouse() { input->DeactivateMouse(); }
void CKRClient::IN_Accumulate() { input->AccumulateMouse(); }
void CKRClient::IN_MouseSample(int mouseButtons, bool down) { input->MouseEvent(mouseButtons, down); }
void CKRClient::IN_ClearStates() { input->ClearStates(); }

// The result says whether the key name is known, and isDown whether it is held. For an unknown
// name isDown keeps the caller's value, so it must not be read after a false result.
bool CKRClient::IN_IsKeyDown(const char* name, bool& isDown)
{
	kbutton* key = input->FindKey(name);
	if (!key)
		return false;
	// The lowest bit of the state means held; the other bits do not count here. A state of 3 is
	// down, a state of 2 is not.
	isDown = (key->state & 1) != 0;
	return true;
}

int CKRClient::IN_KeyEvent(int eventCode, int keyNumber, const char* currentBinding)
{
	return input->KeyEvent(eventCode, keyNumber, currentBinding);
}

// Bone access is open just for this call. An early return added between the two AllowBoneAccess
// calls would leave it open.
void CKRClient::CreateMove(int sequenceNumber, float inputSampleFrameTime, bool active)
{
	AllowBoneAccess(true, false);
	input->CreateMove(sequenceNumber, inputSampleFrameTime, active);
	AllowBoneAccess(false, false);
}

void CKRClient::ExtraMouseSample(float frameTime, bool active)
{
	AllowBoneAccess(true, false);
	input->ExtraMouseSample(frameTime, active);
	AllowBoneAccess(false, false);
}

bool CKRClient::WriteUsercmdDeltaToBuffer(CBitBufferWriter* buffer, int from, int to, bool isNewCommand)
{
	return input->WriteUsercmdDeltaToBuffer(buffer, from, to, isNewCommand);
}

void CKRClient::EncodeUserCmdToBuffer(CBitBufferWriter& buffer, int slot)
{
	input->EncodeUserCmdToBuffer(buffer, slot);
}

void CKRClient::DecodeUserCmdFromBuffer(CBitBufferReader& buffer, int slot)
{
	input->DecodeUserCmdFromBuffer(buffer, slot);
}

void CKRClient::RenderView(const viewsetup_t& setup, int clearFlags, bool drawViewModel)
{
	view->RenderView(setup, drawViewModel);
}

void CKRClient::View_Fade(ScreenFade_t* fade)
{
	if (fade)
		vieweffects->Fade(*fade);
}

// The element is looked up by name on each call, so no pointer to it can go stale; without a
// crosshair the angle is dropped.
void CKRClient::SetCrosshairAngle(const QAngle& angle)
{
	if (CHudCrosshair* crosshair = HudElement<CHudCrosshair>("CHudCrosshair"))
		crosshair->SetCrosshairAngle(angle);
}

// The memory belongs to the engine, which asks GetSpriteSize how much to allocate. Init relies on
// the constructor having run, so the two steps cannot be swapped.
void CKRClient::InitSprite(CClientSpriteModel* sprite, const char* loadName)
{
	if (!sprite)
		return;
	// The engine's bytes become a record before it is filled.
	new (sprite) CClientSpriteModel;
	sprite->Init(loadName);
}

void CKRClient::ShutdownSprite(CClientSpriteModel* sprite)
{
	if (sprite)
		sprite->Shutdown();
}

// The record's real size: it holds pointers.
int CKRClient::GetSpriteSize() { return static_cast<int>(sizeof(CClientSpriteModel)); }

// Any value of talking other than 0 counts as talking.
void CKRClient::VoiceStatus(int entityIndex, int talking)
{
	GetVoiceStatus()->UpdateSpeakerStatus(entityIndex, talking != 0);
}

bool CKRClient::DispatchUserMessage(int messageType, CBitBufferReader& messageData)
{
	return usermessages->DispatchUserMessage(messageType, messageData);
}

void CKRClient::WriteSaveGameScreenshot(const char* fileName) { view->WriteSaveGameScreenshot(fileName); }

// Nothing is processed while captions are switched off, so turning them on later does not bring
// back the ones missed.
void CKRClient::EmitSentenceCloseCaption(const char* tokenStream)
{
	if (!IsCloseCaptionEnabled())
		return;
	ProcessSentenceCaption(tokenStream);
}

void CKRClient::EmitCloseCaption(const char* captionName, float duration)
{
	if (!IsCloseCaptionEnabled())
		return;
	if (CHudCloseCaption* caption = HudElement<CHudCloseCaption>("CHudCloseCaption"))
		caption->ProcessCaption(captionName, duration, false);
}

// --- save and restore -----------------------------------------------------------

CSaveRestoreData* CKRClient::SaveInit(int size) { return ::SaveInit(size); }

// The CSave is a temporary around the engine's save data and lasts for this one call; what has to
// persist between calls lives in saveData.
void CKRClient::SaveWriteFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
								fielddesc_t* fields, int fieldCount)
{
	CSave(saveData).WriteFields(name, base, map, fields, fieldCount);
}

void CKRClient::SaveReadFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
							   fielddesc_t* fields, int fieldCount)
{
	CRestore(saveData).ReadFields(name, base, map, fields, fieldCount);
}

// First step of saving: PreSave, then Save, then WriteSaveHeaders, all over the same block set.
void CKRClient::PreSave(CSaveRestoreData* saveData) { g_pGameSaveRestoreBlockSet->PreSave(saveData); }

void CKRClient::Save(CSaveRestoreData* saveData)
{
	CSave save(saveData);
	g_pGameSaveRestoreBlockSet->Save(&save);
}

// The last step of a save. The headers come after the blocks' data, and PostSave ends the pass, so
// Save must not be called again without a new PreSave.
void CKRClient::WriteSaveHeaders(CSaveRestoreData* saveData)
{
	CSave save(saveData);
	g_pGameSaveRestoreBlockSet->WriteSaveHeaders(&save);
	g_pGameSaveRestoreBlockSet->PostSave();
}

// Opens a restore: PreRestore prepares the blocks before any header is read. Restore, which must
// follow, closes the pass with PostRestore.
void CKRClient::ReadRestoreHeaders(CSaveRestoreData* saveData)
{
	CRestore restore(saveData);
	g_pGameSaveRestoreBlockSet->PreRestore();
	g_pGameSaveRestoreBlockSet->ReadRestoreHeaders(&restore);
}

void CKRClient::Restore(CSaveRestoreData* saveData, bool createPlayers)
{
	CRestore restore(saveData);
	g_pGameSaveRestoreBlockSet->Restore(&restore, createPlayers);
	g_pGameSaveRestoreBlockSet->PostRestore();
}

// --- string tables and materials ---------------------------------------------------

void CKRClient::InstallStringTableCallback(const char* tableName)
{
	// Without a name or the engine's table interface there is nothing to look up, and the game
	// rules are not told either.
	if (!tableName || !networkstringtable)
		return;
	// Names are compared without regard to case. For the screens and materials a change callback
	// is set as well; the other two tables are just remembered for lookups.
	if (!strcasecmp(tableName, "PanexScreen"))
	{
		g_pStringTablePanexScreen = networkstringtable->FindTable(tableName);
		if (g_pStringTablePanexScreen)
			g_pStringTablePanexScreen->SetStringChangedCallback(nullptr, OnPanexScreenTableChanged);
	}
	else if (!strcasecmp(tableName, "Materials"))
	{
		g_pStringTableMaterials = networkstringtable->FindTable(tableName);
		if (g_pStringTableMaterials)
			g_pStringTableMaterials->SetStringChangedCallback(nullptr, OnMaterialTableChanged);
	}
	else if (!strcasecmp(tableName, "EffectDispatch"))
		EffectDispatchStringTable = networkstringtable->FindTable(tableName);
	else if (!strcasecmp(tableName, "InfoPanel"))
		g_pStringTableInfoPanel = networkstringtable->FindTable(tableName);
	// Called for every table name, including those handled above, so the game rules can pick out
	// their own.
	InstallGameRulesStringTableCallback(tableName);
}

// Returns 0 when there is no table, no name or no match. Since 0 is also a valid index, a caller
// cannot tell a miss from the table's first entry.
int MaterialIndexFromName(const char* name)
{
	if (!g_pStringTableMaterials || !name)
		return 0;
	int32_t index = g_pStringTableMaterials->FindStringIndex(name);
	return index == INVALID_STRING_INDEX ? 0 : index;
}

// The table's last index is reserved to mean no material: in a table of 1024 strings, 1023 gives
// null. Without a table the result is null as well.
const char* MaterialNameFromIndex(int index)
{
	if (!g_pStringTableMaterials || index == g_pStringTableMaterials->GetMaxStrings() - 1)
		return nullptr;
	return g_pStringTableMaterials->GetString(index);
}

// Holds a material for as long as it stays in g_PrecachedMaterials. Null names, and materials that
// are missing, take no reference and no entry.
void PrecacheNamedMaterial(const char* name)
{
	if (!name || !materials)
		return;
	char cut[256];
	// The name is cut in a local copy because the original belongs to the caller.
	// "decals/Test.vmt" becomes "decals/Test", and a name without the extension passes unchanged.
	Q_strncpy(cut, name, sizeof(cut));
	if (char* extension = strstr(cut, ".vmt"))
		*extension = 0;
	IMaterial* material = materials->LookupMaterial(cut, TEXTURE_GROUP_PRECACHED, true);
	if (!material || material->IsMissingMaterial())
		return;
	material->AddReference();
	g_PrecachedMaterials.AddToTail(material);
}

int PrecachedMaterialCount() { return g_PrecachedMaterials.Count(); }

// Gives back one reference per entry and then frees the list's storage. Working from the tail
// means no remaining entry has to be moved.
void ReleasePrecachedMaterials()
{
	while (g_PrecachedMaterials.Count() > 0)
	{
		g_PrecachedMaterials.Tail()->ReleaseReference();
		g_PrecachedMaterials.Remove(g_PrecachedMaterials.Count() - 1);
	}
	g_PrecachedMaterials.Purge();
}
