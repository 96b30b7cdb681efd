// One client frame: the stages the engine announces, the render start, the
// HUD update, and the lists they work through (data-changed events, entities
// restored from a saved game, entities leaving the visible set).
#include "brodel1/containers/utllinkedlist.h"
#include "brodel1/containers/utlvector.h"
#include "client/animation/bone_setup.h"
#include "client/effects/effects.h"
#include "client/effects/tempentsmgr.h"
#include "client/effects/smoke_fog_overlay.h"
#include "client/entities/c_rope.h"
#include "client/entities/world.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_game.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/client_util.h"
#include "shared/entry/gamesystem.h"
#include "client/entry/interpolatedvar.h"
#include "client/hud/hud.h"
#include "client/hud/voice_status.h"
#include "client/panex/animationcontroller.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/player/input.h"
#include "client/player/prediction.h"
#include "client/view/cliententitylist.h"
#include "client/view/iviewrender.h"
#include "client/view/view_systems.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/iengine_cache.h"
#include "platform/engine/spatial_partition.h"

namespace
{
// The client's entity lists, which stay unanswered while entities move.
constexpr PartitionListMask kClientEntityLists =
	SPATIAL_CLIENT_SOLID_EDICTS | SPATIAL_CLIENT_RESPONSIVE_EDICTS | SPATIAL_CLIENT_STATIC_PROPS |
	SPATIAL_CLIENT_NON_STATIC_EDICTS;

// One pending OnDataChanged call. storedEvent points into the entity itself, so a queued event has
// to be delivered or removed before the entity's memory goes away.
struct DataChangedEvent
{
	IClientNetworkable* networkable;
	int updateType;
	int* storedEvent; // the entity's own slot for the event's index
};
// A linked list, because entities keep the index AddToTail gave them and that index must go on
// naming the same element while others are removed.
CUtlLinkedList<DataChangedEvent, unsigned short> g_DataChangedEvents;
// Handles rather than pointers: an entity released between being recorded and being dispatched
// then resolves to null and is skipped.
CUtlVector<CHandleBase> g_RestoredEntities;

FrameStage g_CurFrameStage = FRAME_UNDEFINED;

void SuppressClientLists(bool suppress)
{
	if (partition)
		partition->SuppressLists(kClientEntityLists, suppress);
}

// Delivers the events in the order they were queued and then empties the list. Each slot is set to
// -1 before its entity is called, so an entity that queues again from its own handler gets a new
// element at the tail. The loop still reaches that element, since Next is read after the call.
void ProcessOnDataChangedEvents()
{
	for (unsigned short i = g_DataChangedEvents.Head(); i != g_DataChangedEvents.InvalidIndex();
		 i = g_DataChangedEvents.Next(i))
	{
		DataChangedEvent& event = g_DataChangedEvents[i];
		*event.storedEvent = -1;
		event.networkable->OnDataChanged(static_cast<DataUpdateKind>(event.updateType));
	}
	g_DataChangedEvents.Purge();
}
} // namespace

FrameStage CurrentFrameStage() { return g_CurFrameStage; }

// Keeps at most one event per slot. A slot holding -1 gets a new element and the result is true;
// otherwise the pending event stays and the result is false. For example, changed followed by
// created leaves one event, now of the created kind.
bool QueueDataChangedEvent(IClientNetworkable* networkable, int updateType, int* storedEvent)
{
	if (*storedEvent >= 0)
	{
		// A created event absorbs a later changed one, never the reverse.
		if (updateType == UPDATE_KIND_CREATED)
			g_DataChangedEvents[static_cast<unsigned short>(*storedEvent)].updateType = UPDATE_KIND_CREATED;
		return false;
	}
	*storedEvent = g_DataChangedEvents.AddToTail(DataChangedEvent{networkable, updateType, storedEvent});
	return true;
}

// Takes an event out undelivered; -1 means none is pending. The entity's slot is not written here,
// so the caller sets it to -1 itself, or the next QueueDataChangedEvent would take the old index
// for a pending event.
void RemoveDataChangedEvent(int index)
{
	if (index == -1)
		return;
	g_DataChangedEvents.Remove(static_cast<unsigned short>(index));
}

int PendingDataChangedEventCount() { return g_DataChangedEvents.Count(); }

void RecordRestoredEntity(C_BaseEntity* entity)
{
	if (entity)
		g_RestoredEntities.AddToTail(entity->GetRefEHandle());
}

// Handles are looked up only now, so entities that died since RecordRestoredEntity drop out. The
// engine cache is held separately around each OnRestore, and emptying the list makes a second call
// do nothing.
void CKRClient::DispatchOnRestore()
{
	for (int i = 0; i < g_RestoredEntities.Count(); ++i)
	{
		C_BaseEntity* entity = ClientEntityList().GetBaseEntityFromHandle(g_RestoredEntities[i]);
		if (!entity)
			continue;
		CEngineCacheScope lock(engineCache);
		entity->OnRestore();
	}
	g_RestoredEntities.RemoveAll();
}

// The stage is stored before any work, so code called from a case already sees it in
// CurrentFrameStage. The start and end of the net update form a pair: the start turns absolute
// recomputation off and suppresses the client's lists, and the end undoes both.
void CKRClient::FrameStageNotify(FrameStage stage)
{
	g_CurFrameStage = stage;
	switch (stage)
	{
	case FRAME_NET_UPDATE_START:
	{
		QV_PROFILE_BUDGET("CKRClient::FrameStageNotify FRAME_NET_UPDATE_START", QV_BUDGET_OTHER);
		C_BaseEntity::EnableAbsRecomputations(false);
		InterpolationContext::s_flLastTimeStamp = engine->GetLastTimeStamp();
		SuppressClientLists(true);
		break;
	}
	case FRAME_NET_UPDATE_POSTDATAUPDATE_START:
	{
		QV_PROFILE_BUDGET("CKRClient::FrameStageNotify FRAME_NET_UPDATE_POSTDATAUPDATE_START",
					 QV_BUDGET_OTHER);
		break;
	}
	case FRAME_NET_UPDATE_POSTDATAUPDATE_END:
	{
		QV_PROFILE_BUDGET("CKRClient::FrameStageNotify FRAME_NET_UPDATE_POSTDATAUPDATE_END",
					 QV_BUDGET_OTHER);
		prediction->PostEntityPacketReceived();
		break;
	}
	case FRAME_NET_UPDATE_END:
		C_BaseEntity::EnableAbsRecomputations(true);
		SuppressClientLists(false);
		break;
	case FRAME_RENDER_START:
	{
		QV_PROFILE_BUDGET("CKRClient::FrameStageNotify FRAME_RENDER_START", QV_BUDGET_OTHER);
		OnRenderStart();
		break;
	}
	case FRAME_RENDER_END:
	{
		QV_PROFILE_BUDGET("CKRClient::FrameStageNotify FRAME_RENDER_END", QV_BUDGET_OTHER);
		// OnRenderStart returns with bone access still open so that drawing can use bones; this
		// closes it for the frame.
		AllowBoneAccess(false, false);
		ProcessPVSNotifications();
		break;
	}
	default:
		// FRAME_START has no work; anything else is not a stage.
		break;
	}
}

// Moves everything to its place for this frame, in a fixed order: interpolation and animation with
// the entity lists suppressed, then data-changed events, thinks, simulation and effects with the
// lists answering again.
void CKRClient::OnRenderStart()
{
	QV_PROFILE_BUDGET("OnRenderStart", QV_BUDGET_OTHER);
	CEngineCacheScope lock(engineCache);

	SuppressClientLists(true);
	RopeManager()->ResetFrameCounters();
	PushGlobalSuppression();
	C_BaseEntity::InterpolateServerEntities();
	PopGlobalSuppression();
	// Interpolation has just moved the entities, so bones cached from their former positions no
	// longer fit.
	InvalidateAllBoneCaches();
	C_BaseEntity::EnableAbsRecomputations(true);
	AllowBoneAccess(true, false);
	C_BaseEntity::MarkFollowersDirty();
	view->OnRenderStart();
	UpdateClientSideAnimations();
	// Lifted before the events and thinks below, which may query the lists.
	SuppressClientLists(false);

	ProcessOnDataChangedEvents();
	g_SmokeFogOverlay.m_flFogAmount = 0.0f;

	input->CAM_Think();
	ClientThinkList()->RunDueThinks();
	SimulateEntities();
	PhysicsSimulateFrame();
	engine->RunFrameEvents();
	g_pTempEnts->Update();
	beams->UpdateTempEntBeams();
	{
		QV_PROFILE_BUDGET("g_ParticleMgr.Update", "Particle/Effect Rendering");
		g_ParticleMgr.Simulate(g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
	}
	// Comes after simulation and physics, so followers are placed against where their parents
	// ended up, and before the visible entities are gathered.
	C_BaseEntity::CalcFollowerPositions();
	C_BaseEntity::AddVisibleEntities();
}

void CKRClient::SimulateEntities()
{
	const CUtlLinkedList<C_BaseEntity*, unsigned short>& list = ClientEntityList().BaseEntities();
	for (unsigned short i = list.Head(); i != list.InvalidIndex();)
	{
		// An entity may release itself while it simulates.
		const unsigned short next = list.Next(i);
		list[i]->FrameSimulate();
		i = next;
	}
}

// INPVS_YES means the entry counts as visible, INPVS_THISFRAME that it was seen this frame. An
// entry with both loses only THISFRAME. If nothing sets that bit again, the next frame finds YES
// alone, clears it and notifies once with false. An entry without YES is passed over.
void CKRClient::ProcessPVSNotifications()
{
	CUtlLinkedList<PVSNotifierEntry_t, unsigned short>& entries = ClientEntityList().PVSNotifiers();
	for (unsigned short i = entries.Head(); i != entries.InvalidIndex(); i = entries.Next(i))
	{
		PVSNotifierEntry_t& entry = entries[i];
		if (!(entry.m_InPVSStatus & INPVS_YES))
			continue;
		if (entry.m_InPVSStatus & INPVS_THISFRAME)
		{
			entry.m_InPVSStatus &= ~INPVS_THISFRAME;
			continue;
		}
		entry.m_InPVSStatus &= ~INPVS_YES;
		entry.m_pNotifier->NotifyPVSStatus(false);
	}
}

// Without engine globals the frame time is 0, so voice status and the game systems still run but
// see no time pass. Bone access is open only around the systems' update.
void CKRClient::HudUpdate(bool active)
{
	float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	CacheScreenSize();
	if (VoiceStatusExists())
		GetVoiceStatus()->Frame(frameTime);
	gHUD.UpdateHud(active);

	AllowBoneAccess(true, false);
	IGameSystem::UpdateAllSystems(frameTime);
	AllowBoneAccess(false, false);

	if (engine)
		panex::GetGlobalAnimationController()->Advance(engine->Time());
	C_BaseTempEntity::PruneDynamicList();
}

// The profile scope opens before the checks, so a call with a null or empty rectangle is still
// recorded though nothing is drawn.
void CKRClient::View_Render(vrect_t* rect)
{
	QV_PROFILE_BUDGET("View_Render", QV_BUDGET_OTHER);
	if (rect && rect->width != 0 && rect->height != 0 && view)
		view->Render(rect);
}
