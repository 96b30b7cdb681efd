/*
 * Carries a client entity from allocation to removal and decides where the engine can find it
 * while it lives. The constructor clears the fields; then Init or InitializeAsClientEntity gives
 * the entity a list slot and a partition handle. Changes of model, effects or dormancy funnel into
 * UpdateVisibility, which joins or leaves the leaf system. Release takes the entity out of the
 * hierarchy, touches and ground links while its handle still resolves, then Teardown returns the
 * remaining handles and the memory is freed. The debug commands and the chain of per-class entity
 * lists stand apart from that path.
 */
#include "client/effects/viewrenderbeams.h"
#include "client/entry/c_baseentity.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/animation/bone_setup.h"
#include "client/entry/client_game.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_util.h"
#include "client/entry/predictablelist.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "client/view/view_systems.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/memalloc.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/spatial_partition.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/random.h"
#include "shared/entity/datadesc.h"

// One switch for the whole library, not one per entity: turning it off affects every entity until
// it is turned on again.
bool C_BaseEntity::s_bAbsRecomputationEnabled = true;
bool C_BaseEntity::s_bAbsQueriesValid = true;

namespace
{
// Render mode 10: nothing to draw.
constexpr int kDrawModeNone = 10;
// The client's partition lists an entity can be in.
constexpr PartitionListMask kEntityLists =
	SPATIAL_CLIENT_SOLID_EDICTS | SPATIAL_CLIENT_RESPONSIVE_EDICTS | SPATIAL_CLIENT_NON_STATIC_EDICTS;
} // namespace

C_BaseEntity* ClientEntityFromHandle(CHandleBase handle) { return g_EntityList.GetBaseEntityFromHandle(handle); }

// --- memory ---------------------------------------------------------------------------

void* C_BaseEntity::operator new(size_t size)
{
	// The block comes from the host allocator, so it must go back through the matching operator
	// delete below.
	void* memory = g_pMemAlloc->Alloc(size);
	if (!memory)
		Error("C_BaseEntity: out of entity memory");
	memset(memory, 0, size);
	return memory;
}

void C_BaseEntity::operator delete(void* memory) { g_pMemAlloc->Free(memory); }

// --- construction and removal ----------------------------------------------------------

C_BaseEntity::C_BaseEntity()
{
	m_clrRender = color32{255, 255, 255, 255};
	MatrixSetIdentity(m_matCoordinateFrame);
	m_Collision.Init(this);
	// Both variables are registered here, ahead of the Interp_SetupAll call that Init or
	// InitializeAsClientEntity makes later.
	RegisterInterpVar(&m_vecOrigin, &m_iv_vecOrigin, LATCH_SIMULATION_VAR);
	RegisterInterpVar(&m_angRotation, &m_iv_angRotation, LATCH_SIMULATION_VAR);
	// Clear is virtual, but during construction this class's own version runs; a derived class has
	// to reset its own fields itself.
	Clear();
}

C_BaseEntity::~C_BaseEntity() { Teardown(); }

// Gives back what the entity holds in other systems. Each handle is left invalid afterwards, which
// is what lets the second run from the destructor pass over the work already done.
void C_BaseEntity::Teardown()
{
	// Runs from Release while the whole object still answers its faces (the
	// entity list asks for its PVS notifier); again from the destructor, harmlessly.
	ReleasePredictionState();
	if (m_bIsPlayerSimulated)
		if (C_BasePlayer* local = C_BasePlayer::GetLocalPlayer(); local && local != this)
			local->RemoveFromPlayerSimulationList(this);
	// Beams tied to a networked entity end with it, its follow trail fading out; the beams
	// know it by its handle, so they are told while the handle still resolves.
	if (beams && m_hSelfRef.IsValid() && entindex() != -1)
		beams->KillBeamsOfEntity(this);
	if (m_hSelfRef.IsValid())
	{
		// The think list knows the entity by its handle, so this has to come before the handle is
		// terminated below.
		if (m_hThink != INVALID_THINK_HANDLE)
			ClientThinkList()->UnscheduleThinkable(m_hSelfRef);
		const CHandleBase self = m_hSelfRef;
		g_EntityList.ReleaseEntitySlot(self);
		m_hSelfRef.Term();
	}
	if (partition && m_Collision.m_hPartitionHandle != SPATIAL_INVALID_HANDLE)
		partition->DestroyHandle(m_Collision.m_hPartitionHandle);
	// Set even when no partition exists, so a later run or EnterPartitionList sees that there is
	// no handle.
	m_Collision.m_hPartitionHandle = SPATIAL_INVALID_HANDLE;
	DestroyShadow();
	ReleaseModelInstance();
	RemoveFromLeafSystem();
	RemoveFromParentedList();
	RemoveDataChangedEvent(m_nDataChangeEventIndex);
	m_nDataChangeEventIndex = -1;
}

// Resets the fields to those of a blank entity. The slot, shadow, model instance and leaf handles
// are merely forgotten here, not released; giving them back is Teardown's work.
void C_BaseEntity::Clear()
{
	m_bDormant = true;
	m_hSelfRef.Term();
	m_hModelInstance = 0xFFFF;
	m_hShadow = 0xFFFF;
	m_nEntityIndex = -1;
	m_hLeafRenderable = 0xFFFF;
	m_nParentedListIndex = -1;
	SetLocalOrigin(Vector(0, 0, 0));
	SetLocalAngles(QAngle(0, 0, 0));
	// The absolute values are zeroed by hand to agree with the zero local ones just set.
	m_vecAbsOrigin = Vector(0, 0, 0);
	m_angAbsRotation = QAngle(0, 0, 0);
	m_vecVelocity = Vector(0, 0, 0);
	m_vecViewOffset = Vector(0, 0, 0);
	m_vecBaseVelocity = Vector(0, 0, 0);
	m_ModelName = nullptr;
	m_fFlags = 0;
	m_nModelIndex = 0;
	m_flAnimTime = m_flSimulationTime = 0.0f;
	m_Collision.m_Solid = 0;
	m_Collision.m_usSolidFlags = 0;
	SetMoveType(0, 0);
	m_fEffects = 0;
	UpdateVisibility();
	// Wipes whatever flags the setters above raised, which is why EFLAG_CLEARED is added further
	// down and not before this.
	m_iEFlags = 0;
	m_nRenderMode = m_nPrevRenderMode = 0;
	m_clrRender = color32{255, 255, 255, 255};
	m_nRenderFX = 0;
	m_flFriction = 0.0f;
	m_flGravity = 0.0f;
	m_hGroundEntity.Term();
	m_hShadowParent.Term();
	// Before the engine's globals are there, the last think counts as tick 0.
	m_nLastThinkTick = g_engineGlobals ? g_engineGlobals->tickcount : 0;
	// Deleting null is harmless, and with the pointer null afterwards IsClientCreated answers
	// false.
	delete m_pPredictionRecord;
	m_pPredictionRecord = nullptr;
	m_hOwnerEntity.Term();
	m_hEffectEntity.Term();
	m_hNetworkMoveParent.Term();
	m_hPreUpdateMoveParent.Term();
	AddEFlags(EFLAG_CLEARED);
	UpdateVisibility();
}

bool C_BaseEntity::Init(int entityIndex, int serialNumber)
{
	// The base version always succeeds. An override that returns false makes CreateNetworkedEntity
	// release the entity and hand back null.
	g_EntityList.AddNetworkableEntity(GetIClientUnknown(), entityIndex, serialNumber);
	if (partition)
		m_Collision.m_hPartitionHandle = partition->CreateHandle(GetIClientUnknown());
	Interp_SetupAll();
	// Until now the index was -1, for which IsDormant answers false. From here the dormant flag
	// set by Clear counts, so the entity stays out of the leaf system until SetDormant(false).
	m_nEntityIndex = entityIndex;
	return true;
}

bool C_BaseEntity::InitializeAsClientEntity(const char* modelName, int renderGroup)
{
	// No name means index 0, which is not a failure; a name that cannot be resolved gives -1 and
	// returns before the entity has joined anything.
	int modelIndex = 0;
	if (modelName)
	{
		modelIndex = modelinfo ? modelinfo->GetModelIndex(modelName) : -1;
		if (modelIndex == -1)
			return false;
	}
	Interp_SetupAll();
	m_nModelIndex = modelIndex;
	// Stored directly rather than through SetModelPointer, so OnNewModel is not called for this
	// first model.
	m_pRenderModel = modelinfo ? modelinfo->GetModel(modelIndex) : nullptr;
	g_EntityList.AddNonNetworkableEntity(GetIClientUnknown());
	// Uses the caller's render group. A later UpdateVisibility that finds the entity drawable
	// replaces it with ChooseRenderGroup's answer.
	AddToLeafSystem(renderGroup);
	if (partition)
		m_Collision.m_hPartitionHandle = partition->CreateHandle(GetIClientUnknown());
	m_nEntityIndex = -1;
	// No server update interpolates an entity the client made itself: it is ready to
	// draw as it stands (a ragdoll copy, a client prop), or it would never be drawn.
	m_bReadyToDraw = true;
	OnClientSpawn();
	return true;
}

const char* C_BaseEntity::GetClassname() const
{
	// One buffer serves every entity: two calls within a single print statement would show the
	// same name twice. Copy the text to keep it.
	static char name[256];
	// The table lookup reads nothing of the entity's state.
	datadesc_t* prediction = const_cast<C_BaseEntity*>(this)->GetPredictionDescMap();
	const char* mapName = prediction ? GetClassMap().Lookup(prediction->dataClassName) : nullptr;
	if (mapName && mapName[0])
	{
		snprintf(name, sizeof(name), "%s", mapName);
		return name;
	}
	int status = 0;
	// __cxa_demangle allocates its result with malloc, hence the free below, which also accepts
	// the null of a failed call.
	char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
	snprintf(name, sizeof(name), "%s", status == 0 && demangled ? demangled : typeid(*this).name());
	free(demangled);
	return name;
}

C_BaseEntity* C_BaseEntity::CreateEntityByName(const char* className)
{
	C_BaseEntity* entity = GetClassMap().CreateEntity(className);
	if (!entity)
		Warning("Can't find factory for entity: %s\n", className ? className : "");
	return entity;
}

void C_BaseEntity::Release()
{
	// Done before delete so that virtual calls still reach the derived class; from the destructor
	// they would stop at this one. The pointer is dead once Release returns.
	ReleaseFromGame();
	delete this;
}

void C_BaseEntity::ReleaseFromGame()
{
	// Unlinking may ask a follower for its bones.
	PushAllowBoneAccess(true, true);
	UnlinkFromHierarchy();
	PopBoneAccess();
	UpdateOnRemove();
	// While the handle still resolves: every other entity's touch of this one ends,
	// and nothing stands on it any more.
	AddEFlags(EFLAG_KILLME);
	// The links are cut before Teardown, which gives up the slot through which other entities'
	// handles find this one.
	PhysicsRemoveAllTouchLinks(this);
	PhysicsRemoveAllGroundLinks(this);
	DestroyAllDataObjects();
	Teardown();
}

void C_BaseEntity::UpdateOnRemove()
{
	VPhysicsDestroyObject();
	UnlinkFromHierarchy();
	SetGroundEntity(nullptr);
}

void C_BaseEntity::OnRestore()
{
	// The saved handle came back without its link in the ground's list.
	C_BaseEntity* ground = m_hGroundEntity.Get();
	// Emptied first so that SetGroundEntity starts from no ground and treats the restored one as
	// new.
	m_hGroundEntity.Term();
	SetGroundEntity(ground);
	// The restored fields were not written through the setters, so position, angles and velocity
	// are all marked as changed.
	InvalidatePhysicsRecursive(POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED);
	EnterPartitionList();
	UpdateVisibility();
}

void C_BaseEntity::SUB_Remove()
{
	if (m_nHealth > 0)
	{
		m_nHealth = 0;
		DevWarning(2, "SUB_Remove called on entity with health > 0\n");
	}
	// Remove ends in Release, which deletes the entity; callers must not touch it afterwards.
	Remove();
}

float C_BaseEntity::GetHealthRatio() const
{
	const int maximum = GetMaxHealth();
	// Keeps the division below from meeting zero.
	if (maximum == 0)
		return 1.0f;
	// Converted before dividing, since 45 / 60 in integers would be 0 instead of 0.75. The clamp
	// then turns 150 of 100 into 1 and -20 of 100 into 0.
	const float ratio = static_cast<float>(GetHealth()) / static_cast<float>(maximum);
	return ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
}

void C_BaseEntity::Remove()
{
	if (IsClientCreated() || m_bIsPredicted)
	{
		m_Collision.m_usSolidFlags |= SOLIDF_NOT_SOLID;
		SetMoveType(0, 0);
		AddEFlags(EFLAG_KILLME);
	}
	Release();
}

// Scheduled by handle, so the entity needs its slot in the entity list first.
void C_BaseEntity::SetNextClientThink(float time) { ClientThinkList()->ScheduleClientThink(m_hSelfRef, time); }

// --- the model ------------------------------------------------------------------------

void C_BaseEntity::SetModelIndex(int index)
{
	m_nModelIndex = index;
	SetModelPointer(modelinfo ? modelinfo->GetModel(index) : nullptr);
}

bool C_BaseEntity::SetModel(const char* name)
{
	// A failed lookup still goes on to SetModelIndex: the old index is replaced by -1, not kept.
	const int index = name ? PrecacheModel(name) : -1;
	SetModelIndex(index);
	return index != -1;
}

void C_BaseEntity::SetModelPointer(const model_t* model)
{
	// Setting the same model again keeps its decals and does not repeat OnNewModel.
	if (model == m_pRenderModel)
		return;
	// The old model's decals and lighting state go with it.
	ReleaseModelInstance();
	m_pRenderModel = model;
	OnNewModel();
	UpdateVisibility();
}

int C_BaseEntity::PrecacheModel(const char* name) { return modelinfo && name ? modelinfo->GetModelIndex(name) : -1; }

// --- state ---------------------------------------------------------------------------

void C_BaseEntity::SetEffects(int effects)
{
	// An unchanged value skips the visibility work. RemoveEffects passes through here, while
	// AddEffects writes the bits itself.
	if (effects == m_fEffects)
		return;
	m_fEffects = effects;
	UpdateVisibility();
}

bool C_BaseEntity::IsDormant()
{
	// An entity of the client's own never goes dormant.
	return m_nEntityIndex == -1 ? false : m_bDormant;
}

void C_BaseEntity::SetDormant(bool dormant)
{
	m_bDormant = dormant;
	UpdateVisibility();
}

// --- visibility -----------------------------------------------------------------------

bool C_BaseEntity::ShouldDraw()
{
	// Index 0 is the world, which is not drawn as an entity; -1, a client-made entity, passes.
	return m_nRenderMode != kDrawModeNone && m_pRenderModel && !IsEffectActive(EFFECTF_NODRAW) && m_nEntityIndex != 0;
}

ShadowKind C_BaseEntity::GetShadowCastType()
{
	// Either bit is enough, because IsEffectActive tests for any overlap with the mask.
	if (IsEffectActive(EFFECTF_NODRAW | EFFECTF_NOSHADOW))
		return SHADOW_CAST_NONE;
	constexpr int kStudioModelType = 3;
	if (m_pRenderModel && modelinfo && modelinfo->GetModelType(m_pRenderModel) == kStudioModelType)
		return SHADOW_CAST_RENDER_TO_TEXTURE;
	return SHADOW_CAST_NONE;
}

void C_BaseEntity::UpdateVisibility()
{
	// The one place that weighs drawing against dormancy. It may be called repeatedly: an entity
	// already in the leaf system is updated there, and one already out stays out.
	if (ShouldDraw() && !IsDormant())
		AddToLeafSystem();
	else
		RemoveFromLeafSystem();
}

void C_BaseEntity::AddToLeafSystem() { AddToLeafSystem(ChooseRenderGroup()); }

void C_BaseEntity::AddToLeafSystem(int renderGroup)
{
	const auto group = static_cast<RenderGroup_t>(renderGroup);
	// The handle is not assigned here; RenderHandle returns a reference to it, through which the
	// leaf system can fill it in.
	if (m_hLeafRenderable == INVALID_CLIENT_RENDER_HANDLE)
		ClientLeafSystem()->CreateRenderable(this, group);
	else
	{
		ClientLeafSystem()->ChangeRenderGroup(m_hLeafRenderable, group);
		ClientLeafSystem()->MarkRenderableDirty(m_hLeafRenderable);
	}
}

void C_BaseEntity::RemoveFromLeafSystem()
{
	// Comes before the early return, so a shadow goes even when the entity holds no leaf handle.
	DestroyShadow();
	if (m_hLeafRenderable == INVALID_CLIENT_RENDER_HANDLE)
		return;
	// Entities left at library unload outlive the system: nothing to leave then.
	if (CClientLeafSystem* leaves = ClientLeafSystem())
		leaves->DestroyRenderable(m_hLeafRenderable);
	m_hLeafRenderable = INVALID_CLIENT_RENDER_HANDLE;
}

bool C_BaseEntity::IsInHierarchyVisible()
{
	if (IsInLeafSystem())
		return true;
	// Searches depth first, so a hidden parent counts as visible as soon as one descendant is in
	// the leaf system. The recursion relies on the hierarchy having no loops.
	for (C_BaseEntity* child = FirstMoveChild(); child; child = child->NextMovePeer())
	{
		if (child->IsInHierarchyVisible())
			return true;
	}
	return false;
}

void C_BaseEntity::EnterPartitionList()
{
	if (!partition || m_Collision.m_hPartitionHandle == SPATIAL_INVALID_HANDLE)
		return;
	// Every entity with a handle goes in this list, whatever its category; category 0, such as the
	// world's, gets nothing more.
	PartitionListMask lists = SPATIAL_CLIENT_NON_STATIC_EDICTS;
	switch (GetPartitionCategory())
	{
	case 1:
		lists |= SPATIAL_CLIENT_SOLID_EDICTS;
		break;
	case 2:
		lists |= SPATIAL_CLIENT_RESPONSIVE_EDICTS;
		break;
	default:
		break;
	}
	// Removes from all three lists before inserting, so no stale entry remains: going from
	// category 1 to 2 leaves the solid list and enters the responsive one.
	partition->RemoveAndInsert(kEntityLists, lists, m_Collision.m_hPartitionHandle);
}

void C_BaseEntity::AddVisibleEntities()
{
	QV_PROFILE_BUDGET("C_BaseEntity::AddVisibleEntities", "World Rendering");
	// Networked entities keep their visibility with each update; an entity prediction made
	// has none until the server's copy takes over.
	constexpr int kAcknowledgedBit = 0x1;
	CPredictableList* list = predictables();
	for (int i = 0; i < list->CountPredictables(); ++i)
	{
		C_BaseEntity* entity = list->GetPredictable(i);
		// Skips empty slots, entities without a prediction record, those the server has
		// acknowledged and those prediction has already removed.
		if (entity && entity->IsClientCreated() && !(entity->m_PredictableID & kAcknowledgedBit) &&
			!entity->m_bRemovedByPrediction)
			entity->UpdateVisibility();
	}
}

// --- debugging --------------------------------------------------------------------------

namespace
{
// The entity under the local player's crosshair.
C_BaseEntity* CrosshairEntity()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return nullptr;
	constexpr float kCrosshairReach = 16384.0f;
	constexpr unsigned kCrosshairMask = 0x200400B;
	Vector forward;
	AnglesToVectors(player->EyeAngles(), &forward, nullptr, nullptr);
	const Vector eye = player->EyePosition();
	TraceResult trace;
	// Zero mins and maxs shrink the hull to a line from the eye.
	UTIL_TraceHull(eye, eye + forward * kCrosshairReach, vec3_origin, vec3_origin, kCrosshairMask, player, 0, &trace);
	// A fraction of 1 means the trace ran its full length without hitting anything.
	return trace.fraction < 1.0f ? TraceHitEntity(trace) : nullptr;
}

// The entity a box command names by index, else the one under the crosshair.
C_BaseEntity* DebugCommandTarget()
{
	// The count includes the command's own name, so more than 1 means an argument was typed.
	if (engine && engine->Cmd_Argc() > 1)
	{
		// Text that is not a number reads as 0 and so names entity 0; -1 falls through to the
		// crosshair.
		const int index = atoi(engine->Cmd_Argv(1));
		if (index != -1)
			return g_EntityList.GetBaseEntity(index);
	}
	return CrosshairEntity();
}

// Flips one box and leaves the others: with bits at 1, bit 4 gives 5, and the same command again
// gives 1.
void ToggleDebugOverlay(int bit)
{
	if (C_BaseEntity* entity = DebugCommandTarget())
		entity->m_nDebugOverlayBits ^= static_cast<uint8_t>(bit);
}

constexpr int kDebugCommandFlags = 0x4000;
// Asks CrosshairEntity directly, so unlike the box commands below it takes no entity index.
ConCommand cl_removedecals(
	"cl_removedecals",
	[]
	{
		if (C_BaseEntity* entity = CrosshairEntity())
			entity->RemoveModelDecals();
	},
	"Remove the decals from the entity under the crosshair.", kDebugCommandFlags);
ConCommand cl_ent_bbox(
	"cl_ent_bbox", [] { ToggleDebugOverlay(1); },
	"Displays the client's bounding box for the entity under the crosshair.", kDebugCommandFlags);
ConCommand cl_ent_absbox(
	"cl_ent_absbox", [] { ToggleDebugOverlay(2); }, "Displays the client's absbox for the entity under the crosshair.",
	kDebugCommandFlags);
ConCommand cl_ent_rbox(
	"cl_ent_rbox", [] { ToggleDebugOverlay(4); },
	"Displays the client's render box for the entity under the crosshair.", kDebugCommandFlags);
} // namespace

// --- the entity list of one class -------------------------------------------------------

namespace
{
// Initialised with a constant, so it is null before any constructor runs and lists with static
// storage in other source files can link themselves during start-up.
C_BaseEntityClassList* g_pClassLists = nullptr;
} // namespace

// The old head is read in the initialiser, before the body puts this list in its place.
C_BaseEntityClassList::C_BaseEntityClassList() : m_pNextClassList(g_pClassLists) { g_pClassLists = this; }

C_BaseEntityClassList::~C_BaseEntityClassList()
{
	// Walks the addresses of the links rather than the lists, so the head needs no special case.
	// With C, B, A chained, removing B stops at C's next pointer and sets it to A.
	for (C_BaseEntityClassList** link = &g_pClassLists; *link; link = &(*link)->m_pNextClassList)
	{
		if (*link == this)
		{
			*link = m_pNextClassList;
			break;
		}
	}
}

void C_BaseEntityClassList::LevelShutdownAll()
{
	// The lists stay chained for the next level; each only lets go of its own entities.
	for (C_BaseEntityClassList* list = g_pClassLists; list; list = list->m_pNextClassList)
		list->LevelShutdown();
}
