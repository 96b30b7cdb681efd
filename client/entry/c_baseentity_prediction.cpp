// The hooks prediction needs of every entity: its saved copies, their save and
// restore around each packet, the comparison that finds prediction errors, the
// list of predicted entities, and entities created while predicting.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_game.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/predictablelist.h"
#include "client/entry/predictableid.h"
#include "client/entry/prediction_fields.h"
#include "client/player/c_baseplayer.h"
#include "client/player/prediction.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/spatial_partition.h"
#include "platform/engine/modelinfo.h"
#include "shared/entry/usercmd.h"

namespace
{
// Keeps, for each predicted entity, the state last received from the server and a ring of saved
// copies, one per predicted command. Around a packet the entity is rolled back from these copies,
// the new networked state is saved, and the acknowledged copy is compared with it to find errors.
// Entities created while predicting are tracked by an id that a replayed command can rebuild,
// until the server's own entity takes over. Both kinds share one sorted list of handles, and all
// copying goes through PredictionFieldCopier.
CPredictableList g_Predictables;

// "cl_showerror": negative reports one entity (minus its index), above 1 all of them.
bool ReportsErrorsFor(int entindex)
{
	int value = CPrediction::ShowErrorLevel();
	return (value < 0 && -value == entindex) || value > 1;
}

bool PredictionOn()
{
	return CPrediction::PredictionEnabled();
}

// The remainder keeps the sign of the command number in C++, so negatives are shifted back into
// range: with 90 slots, 95 gives 5 and -1 gives 89.
int SlotIndex(int commandNumber)
{
	int slot = commandNumber % C_BaseEntity::kPredictionSlots;
	return slot < 0 ? slot + C_BaseEntity::kPredictionSlots : slot;
}

// Sorting key: networked entities by index, the client's own after them.
bool PredictableOrder(const CHandleBase& a, const CHandleBase& b)
{
	C_BaseEntity* ea = ClientEntityFromHandle(a);
	C_BaseEntity* eb = ClientEntityFromHandle(b);
	int ia = ea ? ea->entindex() : -1;
	int ib = eb ? eb->entindex() : -1;
	if ((ia < 0) != (ib < 0))
		return ia >= 0;
	return ia < ib;
}
} // namespace

CPredictableList* predictables() { return &g_Predictables; }

// Null is possible for a slot in range too, when its handle no longer resolves, so callers must
// check each result.
C_BaseEntity* CPredictableList::GetPredictable(int slot)
{
	if (slot < 0 || slot >= CountPredictables())
		return nullptr;
	return ClientEntityFromHandle(m_Predictables[static_cast<size_t>(slot)]);
}

// Adding a handle twice has no effect. Indices are read when sorting, so a later change of index
// does not move an entry until the next add.
void CPredictableList::AddToPredictableList(CHandleBase handle)
{
	if (std::find(m_Predictables.begin(), m_Predictables.end(), handle) != m_Predictables.end())
		return;
	m_Predictables.push_back(handle);
	std::stable_sort(m_Predictables.begin(), m_Predictables.end(), PredictableOrder);
}

void CPredictableList::RemoveFromPredictablesList(CHandleBase handle)
{
	auto it = std::find(m_Predictables.begin(), m_Predictables.end(), handle);
	if (it != m_Predictables.end())
		m_Predictables.erase(it);
}

void C_BaseEntity::SetPredicted(bool predicted)
{
	m_bIsPredicted = predicted;
	Interp_RefreshDelays();
}

// Storage must exist before anything is saved into it. Passing 0 acknowledged commands stores the
// received state without comparing, and filling every slot means a restore from a slot no command
// has written yet gives this state instead of zeros.
void C_BaseEntity::InitPredictable()
{
	SetPredicted(true);
	AllocatePredictionStorage();
	predictables()->AddToPredictableList(GetRefEHandle());
	PostNetworkDataReceived(0);
	for (int slot = 0; slot < kPredictionSlots; ++slot)
		SaveData("InitPredictable", slot, PC_EVERYTHING);
}

void C_BaseEntity::StopPredicting()
{
	predictables()->RemoveFromPredictablesList(GetRefEHandle());
	FreePredictionStorage();
	SetPredicted(false);
}

void C_BaseEntity::UpdatePredictionState(const char*)
{
	if (!PredictionOn())
		return;
	if (!m_bMayPredict)
	{
		CPredictableId id;
		id.SetRaw(static_cast<uint32_t>(m_PredictableID));
		// The id holds a player number from 0 and the engine counts from 1, so id player 0 matches
		// local player 1. CreatePredictedEntity subtracts the 1 when it builds the id.
		if (!id.IsActive() || !engine || id.GetPlayer() + 1 != engine->GetLocalPlayer())
			return;
		m_bMayPredict = true;
	}
	// The storage test keeps a repeated call from running InitPredictable again, which would
	// overwrite every saved slot.
	if (!IsClientCreated() && IsLocalPlayer() && !HasPredictionStorage())
		InitPredictable();
}

int C_BaseEntity::GetPredictionStorageSize() { return std::max(PredictionPackedSize(GetPredictionDescMap()), 4); }

void C_BaseEntity::AllocatePredictionStorage()
{
	if (m_pOriginalNetworkData)
		return;
	// One zero-filled block: the received state first, then the slots.
	size_t size = static_cast<size_t>(GetPredictionStorageSize());
	// With a size of 100 and 90 slots, the block is 9100 bytes: received state at 0, slot 0 at
	// 100, slot 89 at 9000.
	m_pOriginalNetworkData = new uint8_t[size * (kPredictionSlots + 1)]();
	for (int slot = 0; slot < kPredictionSlots; ++slot)
		m_apPredictionSlots[slot] = m_pOriginalNetworkData + size * static_cast<size_t>(slot + 1);
}

// The slots point into the one block, so a single delete frees them all and they must be cleared
// with it. The base pointer is never rotated, so it still marks the start of the block. A second
// call does nothing.
void C_BaseEntity::FreePredictionStorage()
{
	delete[] m_pOriginalNetworkData;
	m_pOriginalNetworkData = nullptr;
	for (uint8_t*& slot : m_apPredictionSlots)
		slot = nullptr;
}

void* C_BaseEntity::GetPredictionSlot(int commandNumber)
{
	if (!m_pOriginalNetworkData)
		return nullptr;
	return m_apPredictionSlots[SlotIndex(commandNumber)];
}

namespace
{
// Here -1 means the received state. It must be caught before GetPredictionSlot, which would wrap
// it to the last slot.
uint8_t* SlotBuffer(C_BaseEntity* entity, int slot)
{
	return static_cast<uint8_t*>(slot == -1 ? entity->GetNetworkStateCopy() : entity->GetPredictionSlot(slot));
}

// Taking the array by reference keeps its size known, so long names are cut at 63 characters. The
// slot printed is the wrapped one.
void OperationName(char (&name)[64], const char* context, const char* what, int slot)
{
	if (slot == -1)
		snprintf(name, sizeof(name), "%s %s(original)", context, what);
	else
		snprintf(name, sizeof(name), "%s %s(slot %02i)", context, what, SlotIndex(slot));
}
} // namespace

int C_BaseEntity::SaveData(const char* context, int slot, int fields)
{
	QV_PROFILE_BUDGET("C_BaseEntity::SaveData", QV_BUDGET_OTHER);
	char name[64];
	OperationName(name, context, "SaveData", slot);
	// Destination comes first, then source, each followed by whether it is a packed buffer.
	// RestoreData passes the same pair the other way round.
	PredictionFieldCopier copy(fields, SlotBuffer(this, slot), true, this, false);
	return copy.TransferData(name, entindex(), GetPredictionDescMap());
}

int C_BaseEntity::RestoreData(const char* context, int slot, int fields)
{
	QV_PROFILE_BUDGET("C_BaseEntity::RestoreData", QV_BUDGET_OTHER);
	char name[64];
	OperationName(name, context, "RestoreData", slot);
	PredictionFieldCopier copy(fields, this, false, SlotBuffer(this, slot), true);
	int result = copy.TransferData(name, entindex(), GetPredictionDescMap());
	// The copier writes fields directly, so what is derived from them has to be brought up to date
	// before anyone reads it.
	AfterRestoreData();
	return result;
}

void C_BaseEntity::AfterRestoreData()
{
	InvalidatePhysicsRecursive(POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED);
	// A negative list index means not listed yet, so a restored parent link adds the entity only
	// once.
	if (GetMoveParent() && m_nParentedListIndex < 0)
		AddToParentedList();
	if (modelinfo && m_pRenderModel != modelinfo->GetModel(m_nModelIndex))
		SetModelPointer(modelinfo->GetModel(m_nModelIndex));
}

void C_BaseEntity::PreEntityPacketReceived(int commandsAcknowledged)
{
	if (commandsAcknowledged > 0)
	{
		// Command n is saved in slot n - 1. With 3 acknowledged, non-networked fields come from
		// slot 2 and networked ones from the received state; the two sets do not overlap.
		RestoreData("PreEntityPacketReceived", commandsAcknowledged - 1, PC_NON_NETWORKED_ONLY);
		RestoreData("PreEntityPacketReceived", -1, PC_NETWORKED_ONLY);
	}
	else
	{
		RestoreData("PreEntityPacketReceived(no commands ack)", -1, PC_EVERYTHING);
	}
}

void C_BaseEntity::PostEntityPacketReceived()
{
	QueueDataChangedEvent(this, UPDATE_KIND_CHANGED, &m_nDataChangeEventIndex);
	// Only networked fields are refreshed; the non-networked part of the received copy keeps its
	// earlier values.
	SaveData("PostEntityPacketReceived", -1, PC_NETWORKED_ONLY);
}

// Returns true when a networked field differs from its prediction by more than its tolerance. The
// fresh state is saved first because the comparison reads the two packed copies, not the entity.
// With 2 commands acknowledged it is checked against slot 1. The report flag affects logging and
// not the result.
bool C_BaseEntity::PostNetworkDataReceived(int commandsAcknowledged)
{
	SaveData("PostNetworkDataReceived", -1, PC_EVERYTHING);
	bool report = ReportsErrorsFor(entindex());
	if (commandsAcknowledged <= 0 || !m_pOriginalNetworkData)
		return false;
	PredictionFieldCopier compare(PC_NETWORKED_ONLY, m_pOriginalNetworkData, true,
							GetPredictionSlot(commandsAcknowledged - 1), true, true, report, false);
	return compare.TransferData("", entindex(), GetPredictionDescMap()) > 0;
}

void C_BaseEntity::RotatePredictionSlots(int remove, int inUse)
{
	// std::rotate needs first, middle and last in order and inside the array, so other counts are
	// ignored.
	if (!m_pOriginalNetworkData || remove < 0 || inUse < remove || inUse > kPredictionSlots)
		return;
	// Only pointers move, not the saved data. Removing 3 of 5 turns 0 1 2 3 4 into 3 4 0 1 2: the
	// first command still unacknowledged becomes slot 0 and the freed buffers wait behind it for
	// reuse.
	std::rotate(m_apPredictionSlots, m_apPredictionSlots + remove, m_apPredictionSlots + inUse);
}

void C_BaseEntity::MarkRemovedByPrediction()
{
	m_bRemovedByPrediction = true;
	m_nRemovalCommand = prediction ? prediction->GetCurrentCommandNumber() : 0;
}

bool C_BaseEntity::IsRemovedByPredictionAt() const
{
	return prediction && m_nRemovalCommand == prediction->GetCurrentCommandNumber();
}

// Skips handles that no longer resolve and entities the server created, so a server entity with
// the same id is not mistaken for its predicted copy.
C_BaseEntity* C_BaseEntity::FindPredictedByID(uint32_t predictableId)
{
	CPredictableId wanted;
	wanted.SetRaw(predictableId);
	for (int i = 0; i < predictables()->CountPredictables(); ++i)
	{
		C_BaseEntity* entity = predictables()->GetPredictable(i);
		if (!entity || !entity->IsClientCreated())
			continue;
		CPredictableId id;
		id.SetRaw(static_cast<uint32_t>(entity->m_PredictableID));
		if (id == wanted)
			return entity;
	}
	return nullptr;
}

C_BaseEntity* C_BaseEntity::CreatePredictedEntity(const char* className, const char* module, int line, bool persist)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player || !prediction)
		return nullptr;
	int command = player->GetCurrentCommand() ? player->GetCurrentCommand()->commandNumber : 0;
	CPredictableId id;
	// Built from the player, command, class and call site, so running the same command again gives
	// the same id.
	id.Init(player->entindex() - 1, command, className, module, line);
	// A replay creates nothing: a persistent entity is looked up from the first run, and otherwise
	// the caller gets null and must cope with it.
	if (!prediction->IsFirstTimePredicted())
		return persist ? FindPredictedByID(id.GetRaw()) : nullptr;

	C_BaseEntity* entity = GetClassMap().CreateEntity(className);
	if (!entity)
	{
		Warning("Can't find factory for entity: %s\n", className);
		return nullptr;
	}
	entity->m_bMayPredict = true;
	entity->m_PredictableID = static_cast<int>(id.GetRaw());
	// Owned by the entity and deleted in ReleasePredictionState. The server handle stays empty
	// until OnPredictedEntityRemove fills it in.
	entity->m_pPredictionRecord = new PredictionContext;
	entity->m_pPredictionRecord->m_nCreationCommandNumber = command;
	entity->m_pPredictionRecord->m_pszCreationModule = module;
	entity->m_pPredictionRecord->m_nCreationLineNumber = line;
	entity->m_pPredictionRecord->m_hServerEntity.Term();
	// Comes before the predictable list, which stores the entity's handle and resolves it while
	// sorting.
	g_EntityList.AddNonNetworkableEntity(entity);
	predictables()->AddToPredictableList(entity->GetRefEHandle());
	if (partition && entity->m_Collision.m_hPartitionHandle == SPATIAL_INVALID_HANDLE)
		entity->m_Collision.m_hPartitionHandle = partition->CreateHandle(entity);
	entity->m_nEntityIndex = -1;
	if (QueueDataChangedEvent(entity, UPDATE_KIND_CREATED, &entity->m_nDataChangeEventIndex))
		entity->OnPreDataChanged(UPDATE_KIND_CREATED);
	entity->Interp_RefreshDelays();
	return entity;
}

// Called on the server's entity; the predicted copy may be null when none matched. Returning true
// tells TakeOverPredictedCopy to release the copy.
bool C_BaseEntity::OnPredictedEntityRemove(bool, C_BaseEntity* predicted)
{
	if (predicted && predicted->m_pPredictionRecord)
		predicted->m_pPredictionRecord->m_hServerEntity = GetRefEHandle();
	// Set before the update so that it passes the id check there.
	m_bMayPredict = true;
	UpdatePredictionState("OnPredictedEntityRemove");
	if (predicted)
		predicted->MarkRemovedByPrediction();
	InvalidatePhysicsRecursive(POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED);
	return true;
}

void C_BaseEntity::MarkPredictableAcknowledged()
{
	CPredictableId id;
	id.SetRaw(static_cast<uint32_t>(m_PredictableID));
	id.SetAcknowledged(true);
	m_PredictableID = static_cast<int>(id.GetRaw());
	// Only the client's copy notes the packet, and only the first time, so a second
	// acknowledgement keeps the original number.
	if (IsClientCreated() && !m_bWentDormantAsPredictable)
	{
		m_bWentDormantAsPredictable = true;
		m_nWentDormantAtPacket = prediction ? prediction->GetIncomingPacketNumber() : 0;
	}
}

void C_BaseEntity::TakeOverPredictedCopy()
{
	CPredictableId id;
	id.SetRaw(static_cast<uint32_t>(m_PredictableID));
	if (!id.IsActive())
		return;
	MarkPredictableAcknowledged();
	// The id was read before the marking above, so the search uses the value without the
	// acknowledged change made there.
	C_BaseEntity* predicted = FindPredictedByID(id.GetRaw());
	if (predicted)
		predicted->MarkPredictableAcknowledged();
	// An entity that keeps the copy a while leaves it to prediction, which drops it a packet later.
	if (OnPredictedEntityRemove(false, predicted) && predicted)
		predicted->Release();
}

// Frees what prediction kept when the entity goes.
void C_BaseEntity::ReleasePredictionState()
{
	// Any one of the three can put an entity on the list, so all are tested; the rest skip the
	// search. This has to run while the state is still there to test.
	if (m_bIsPredicted || m_pOriginalNetworkData || m_pPredictionRecord)
		predictables()->RemoveFromPredictablesList(GetRefEHandle());
	FreePredictionStorage();
	delete m_pPredictionRecord;
	m_pPredictionRecord = nullptr;
}

namespace
{
int g_nPredictionRandomSeed = -1;
}

int C_BaseEntity::GetPredictionRandomSeed() { return g_nPredictionRandomSeed; }
void C_BaseEntity::SetPredictionRandomSeed(int seed) { g_nPredictionRandomSeed = seed; }
