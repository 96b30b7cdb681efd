// The entity base class: its data description, construction, activation,
// removal and destruction, and the small operations every entity has.
#include "server/entity/baseentity.h"
#include "server/entry/server_clock.h"
#include "shared/physics/physics_saverestore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/command_context.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entity/hierarchy.h"
#include "server/entity/predictablelist.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/physics/entity_links.h"
#include "server/physics/physics_think.h"

// One context think as it is saved: its name and its two ticks. The list of them in CBaseEntity
// goes through custom operations, not through a plain field.
DATA_BEGIN_PLAIN(thinkfunc_t)
DATA_FIELD(m_iszContext, FIELD_STRING)
DATA_FIELD(m_nNextThinkTick, FIELD_TICK)
DATA_FIELD(m_nLastThinkTick, FIELD_TICK)
DATA_END()

DATA_BEGIN_PLAIN(ResponseContext_t)
DATA_FIELD(m_iszName, FIELD_STRING)
DATA_FIELD(m_iszValue, FIELD_STRING)
DATA_END()

ISaveRestoreOps* GetThinkContextsSaveDataOps();

// Saves, map keys and inputs all read this table. A KEYFIELD can also be set from a map under the
// quoted name, while a plain FIELD is only saved. Function pointers such as m_pfnThink are saved
// as FIELD_FUNCTION, so a method stored in one must be listed among the functions at the end.
// Times and ticks have types of their own and must not be listed as plain numbers.
DATA_BEGIN_ROOT(CBaseEntity)
DATA_FIELD(m_pfnMoveDone, FIELD_FUNCTION)
DATA_FIELD(m_pfnThink, FIELD_FUNCTION)
DATA_KEYFIELD(m_iClassname, FIELD_STRING, "classname")
DATA_GLOBAL_KEYFIELD(m_iGlobalname, FIELD_STRING, "globalname")
DATA_KEYFIELD(m_iParent, FIELD_STRING, "parentname")
DATA_KEYFIELD(m_flSpeed, FIELD_FLOAT, "speed")
DATA_KEYFIELD(m_nRenderFX, FIELD_INTEGER, "renderfx")
DATA_KEYFIELD(m_nRenderMode, FIELD_INTEGER, "rendermode")
DATA_KEYFIELD(m_clrRender, FIELD_COLOR32, "rendercolor")
DATA_FIELD(m_flPrevAnimTime, FIELD_TIME)
DATA_FIELD(m_flAnimTime, FIELD_TIME)
DATA_FIELD(m_flSimulationTime, FIELD_TIME)
DATA_FIELD(m_nLastThinkTick, FIELD_TICK)
DATA_GLOBAL_KEYFIELD(m_nModelIndex, FIELD_INTEGER, "modelindex")
DATA_FIELD(touchStamp, FIELD_INTEGER)
DATA_CUSTOM_FIELD(m_aThinkFunctions, GetThinkContextsSaveDataOps())
DATA_UTLVECTOR(m_ResponseContexts, FIELD_EMBEDDED)
DATA_KEYFIELD(m_iszResponseContext, FIELD_STRING, "ResponseContext")
DATA_KEYFIELD(m_nNextThinkTick, FIELD_TICK, "nextthink")
DATA_KEYFIELD(m_fEffects, FIELD_INTEGER, "effects")
DATA_FIELD(m_pfnTouch, FIELD_FUNCTION)
DATA_FIELD(m_pfnUse, FIELD_FUNCTION)
DATA_FIELD(m_pfnBlocked, FIELD_FUNCTION)
DATA_FIELD(m_lifeState, FIELD_INTEGER)
DATA_KEYFIELD(m_target, FIELD_STRING, "target")
DATA_FIELD(m_takedamage, FIELD_INTEGER)
DATA_KEYFIELD(m_iMaxHealth, FIELD_INTEGER, "max_health")
DATA_KEYFIELD(m_iHealth, FIELD_INTEGER, "health")
DATA_KEYFIELD(m_intCameraZone, FIELD_INTEGER, "camera_zone")
DATA_KEYFIELD(m_iszDamageFilterName, FIELD_STRING, "damagefilter")
DATA_FIELD(m_hDamageFilter, FIELD_EHANDLE)
DATA_FIELD(m_debugOverlays, FIELD_INTEGER)
DATA_FIELD(m_nSimulationTick, FIELD_TICK)
DATA_KEYFIELD(m_spawnflags, FIELD_INTEGER, "spawnflags")
DATA_FIELD(m_iEFlags, FIELD_INTEGER)
DATA_FIELD(m_fFlags, FIELD_INTEGER)
DATA_FIELD(m_iName, FIELD_STRING)
DATA_FIELD(m_pParent, FIELD_EHANDLE)
DATA_FIELD(m_iParentAttachment, FIELD_CHARACTER)
DATA_FIELD(m_hMoveParent, FIELD_EHANDLE)
DATA_FIELD(m_hMoveChild, FIELD_EHANDLE)
DATA_FIELD(m_hMovePeer, FIELD_EHANDLE)
DATA_EMBEDDED(m_Collision)
DATA_FIELD(m_MoveType, FIELD_INTEGER)
DATA_PHYSPTR(m_pPhysicsObject)
DATA_FIELD(m_MoveCollide, FIELD_INTEGER)
DATA_FIELD(m_hOwnerEntity, FIELD_EHANDLE)
DATA_FIELD(m_hEffectEntity, FIELD_EHANDLE)
DATA_FIELD(m_CollisionGroup, FIELD_INTEGER)
DATA_FIELD(m_flElasticity, FIELD_FLOAT)
DATA_KEYFIELD(m_flShadowCastDistance, FIELD_FLOAT, "shadowcastdist")
DATA_FIELD(m_flDesiredShadowCastDistance, FIELD_FLOAT)
DATA_INPUT(m_iInitialTeamNum, FIELD_INTEGER, "TeamNum")
DATA_FIELD(m_iTeamNum, FIELD_INTEGER)
DATA_FIELD(m_flNavIgnoreUntilTime, FIELD_TIME)
DATA_FIELD(m_hGroundEntity, FIELD_EHANDLE)
DATA_FIELD(m_flGroundChangeTime, FIELD_TIME)
DATA_GLOBAL_KEYFIELD(m_ModelName, FIELD_MODELNAME, "model")
DATA_KEYFIELD(m_vecBaseVelocity, FIELD_VECTOR, "basevelocity")
DATA_FIELD(m_vecAbsVelocity, FIELD_VECTOR)
DATA_KEYFIELD(m_vecAngVelocity, FIELD_VECTOR, "avelocity")
DATA_FIELD(m_rgflCoordinateFrame, FIELD_MATRIX3X4_WORLDSPACE)
DATA_KEYFIELD(m_nWaterLevel, FIELD_INTEGER, "waterlevel")
DATA_KEYFIELD(m_nWaterType, FIELD_INTEGER, "watertype")
DATA_FIELD(m_pBlocker, FIELD_EHANDLE)
DATA_KEYFIELD(m_flGravity, FIELD_FLOAT, "gravity")
DATA_KEYFIELD(m_flFriction, FIELD_FLOAT, "friction")
DATA_KEYFIELD(m_flLocalTime, FIELD_FLOAT, "ltime")
DATA_FIELD(m_flVPhysicsUpdateLocalTime, FIELD_FLOAT)
DATA_FIELD(m_flMoveDoneTime, FIELD_FLOAT)
DATA_FIELD(m_vecAbsOrigin, FIELD_POSITION_VECTOR)
DATA_KEYFIELD(m_vecVelocity, FIELD_VECTOR, "velocity")
DATA_KEYFIELD(m_iTextureFrameIndex, FIELD_INTEGER, "texframeindex")
DATA_FIELD(m_bSimulatedEveryTick, FIELD_BOOLEAN)
DATA_FIELD(m_bAnimatedEveryTick, FIELD_BOOLEAN)
DATA_OUTPUT(m_OnUser1, "OnUser1")
DATA_OUTPUT(m_OnUser2, "OnUser2")
DATA_OUTPUT(m_OnUser3, "OnUser3")
DATA_OUTPUT(m_OnUser4, "OnUser4")
DATA_FIELD(m_angAbsRotation, FIELD_VECTOR)
DATA_FIELD(m_vecOrigin, FIELD_VECTOR)
DATA_FIELD(m_angRotation, FIELD_VECTOR)
DATA_KEYFIELD(m_vecViewOffset, FIELD_VECTOR, "view_ofs")
DATA_FIELD(cqvIsOurInv, FIELD_BOOLEAN)
DATA_FIELD(cqvIsOurInvTrig, FIELD_BOOLEAN)
DATA_FIELD(cqvType, FIELD_INTEGER)

DATA_INPUTFUNC(FIELD_INTEGER, "SetTeam", InputSetTeam)
DATA_INPUTFUNC(FIELD_VOID, "Kill", InputKill)
DATA_INPUTFUNC(FIELD_VOID, "KillHierarchy", InputKillHierarchy)
DATA_INPUTFUNC(FIELD_VOID, "Use", InputUse)
DATA_INPUTFUNC(FIELD_INTEGER, "Alpha", InputAlpha)
DATA_INPUTFUNC(FIELD_COLOR32, "Color", InputColor)
DATA_INPUTFUNC(FIELD_STRING, "SetParent", InputSetParent)
DATA_INPUTFUNC(FIELD_STRING, "SetParentAttachment", InputSetParentAttachment)
DATA_INPUTFUNC(FIELD_VOID, "ClearParent", InputClearParent)
DATA_INPUTFUNC(FIELD_STRING, "SetDamageFilter", InputSetDamageFilter)
DATA_INPUTFUNC(FIELD_VOID, "EnableDamageForces", InputEnableDamageForces)
DATA_INPUTFUNC(FIELD_VOID, "DisableDamageForces", InputDisableDamageForces)
DATA_INPUTFUNC(FIELD_STRING, "DispatchEffect", InputDispatchEffect)
DATA_INPUTFUNC(FIELD_STRING, "DispatchResponse", InputDispatchResponse)
DATA_INPUTFUNC(FIELD_STRING, "AddContext", InputAddContext)
DATA_INPUTFUNC(FIELD_STRING, "RemoveContext", InputRemoveContext)
DATA_INPUTFUNC(FIELD_STRING, "ClearContext", InputClearContext)
DATA_INPUTFUNC(FIELD_VOID, "DisableShadow", InputDisableShadow)
DATA_INPUTFUNC(FIELD_VOID, "EnableShadow", InputEnableShadow)
DATA_INPUTFUNC(FIELD_STRING, "AddOutput", InputAddOutput)
DATA_INPUTFUNC(FIELD_STRING, "FireUser1", InputFireUser1)
DATA_INPUTFUNC(FIELD_STRING, "FireUser2", InputFireUser2)
DATA_INPUTFUNC(FIELD_STRING, "FireUser3", InputFireUser3)
DATA_INPUTFUNC(FIELD_STRING, "FireUser4", InputFireUser4)

DATA_FUNCTION(SUB_Remove)
DATA_FUNCTION(SUB_DoNothing)
DATA_FUNCTION(SUB_StartFadeOut)
DATA_FUNCTION(SUB_StartFadeOutInstant)
DATA_FUNCTION(SUB_FadeOut)
DATA_FUNCTION(SUB_Vanish)
DATA_FUNCTION(SUB_CallUseToggle)
DATA_THINKFUNC(ShadowCastDistThink)
DATA_END()

namespace
{
// The prediction description: one empty field and no base.
fielddesc_t g_PredictionFields[] = {
	{FIELD_VOID, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0.0f}};
// The field count is 1 although the only field is void, which gives the description a valid array
// to point at. The null base ends the chain here.
datadesc_t g_PredictionMap = {g_PredictionFields, 1, "CBaseEntity", nullptr, 0, 0, 0};
} // namespace

// --- memory -----------------------------------------------------------------------

void* CBaseEntity::operator new(size_t size)
{
	// The block comes back zeroed, so a member that has no initialiser and is not set by a
	// constructor starts at zero.
	void* memory = calloc(1, size);
	if (!memory)
		Error("CBaseEntity: out of entity memory");
	return memory;
}

// Pairs with calloc in operator new. Memory from any other allocator must not reach it.
void CBaseEntity::operator delete(void* memory) { free(memory); }

// --- construction and destruction ----------------------------------------------------

CBaseEntity::CBaseEntity(bool serverOnly)
{
	// These two come first because the setters below work through them: SetCollisionBounds, for
	// one, goes straight to m_Collision.
	m_Collision.Init(this);
	m_Network.Init(this);
	// The entity starts out as neither thinking nor simulating. PostConstructor works both out
	// again once the derived class exists, since a virtual call made from here reaches only the
	// base version.
	m_iEFlags |= EFLAG_NO_THINK_FUNCTION | EFLAG_NO_GAME_PHYSICS_SIMULATION;
	m_clrRender = color32{255, 255, 255, 255};
	m_nLastThinkTick = CurrentTick();
	m_nSimulationTick = -1;
	MatrixSetIdentity(m_rgflCoordinateFrame);
	SetSolid(SHAPE_NONE);
	SetSolidFlags(0);
	SetMoveType(MOVETYPE_NONE);
	SetOwnerEntity(nullptr);
	SetModelIndex(0);
	m_ModelName = STRING_NONE;
	UpdateTransmitState();
	SetCollisionBounds(Vector(0, 0, 0), Vector(0, 0, 0));
	ClearFlags();
	m_flFriction = 1.0f;
	m_iEFlags |= EFLAG_DIRTY_PVS_INFORMATION | EFLAG_USE_PARTITION_WHEN_NOT_SOLID;
	// This must be set before PostConstructor runs, because it decides there between an edict and
	// a server-only slot.
	if (serverOnly)
		m_iEFlags |= EFLAG_SERVER_ONLY;
	// With this flag clear, the first SetCheckUntouch(true) puts the entity on the touch list.
	m_iEFlags &= ~EFLAG_CHECK_UNTOUCH;
}

CBaseEntity::~CBaseEntity()
{
	// UpdateOnRemove makes the same call. Here it covers an entity deleted without going through
	// that path.
	VPhysicsDestroyObject();
	{
		// Deletion ended the touches while the entity was whole (see Release);
		// anything left goes silently: the entity is half destroyed now.
		CTouchCallbackSuppressor noTouches;
		PhysicsRemoveAllTouchLinks(this);
		PhysicsRemoveAllGroundLinks(this);
	}
	DestroyAllDataObjects();
	RemoveAllTimedDebugText();
	// The handle is valid only if the entity got into the list. One that found no free slot has
	// nothing to take out.
	if (m_RefEHandle.IsValid())
		gEntList.RemoveEntity(m_RefEHandle);
}

// A change inside the collision property counts as a change of the whole entity, so it is passed
// on to the owner. The property has no owner until Init has run.
void CBaseEntity::NetworkVar_m_Collision::NetworkStateChanged()
{
	if (CBaseEntity* owner = GetOuter())
		owner->NetworkStateChanged();
}

// Runs after the whole class is constructed and gives the entity its place in the list. A
// server-only entity takes a slot without an edict; any other takes the pending edict, or becomes
// server-only if there is none. An early return means no slot was free and the entity is in no
// list.
void CBaseEntity::PostConstructor(const char* className)
{
	if (className)
		m_iClassname = AllocPooledString(className);

	if (IsEFlagSet(EFLAG_SERVER_ONLY))
	{
		if (!AddToServerOnlySlot())
			return;
	}
	else
	{
		// With EFLAG_NO_AUTO_EDICT_ATTACH set and no edict present, neither branch below applies:
		// the entity leaves here without an edict and outside the list.
		if (!IsEFlagSet(EFLAG_NO_AUTO_EDICT_ATTACH))
			m_Network.AttachEdict(ConsumePendingEdict());
		if (edict())
		{
			// The list slot is the edict's own index, so the entity index and the list index stay
			// the same number.
			gEntList.AddNetworkableEntity(this, entindex());
			edict()->m_pNetworkable = &m_Network;
		}
		else if (!IsEFlagSet(EFLAG_NO_AUTO_EDICT_ATTACH))
		{
			// Without a slot the entity could never be queued for deletion; keep it server-side.
			Warning("%s: no free edict, created without one\n", GetClassname());
			m_iEFlags |= EFLAG_SERVER_ONLY;
			if (!AddToServerOnlySlot())
				return;
		}
	}
	// Both checks correct the flags the constructor set, now that virtual calls reach the derived
	// class.
	CheckHasThinkFunction(false);
	CheckHasGamePhysicsSimulation();
}

// Without a free slot the entity stays out of the list, and its factory releases
// it before the list's fatal error, so that nothing half made is left behind.
bool CBaseEntity::AddToServerOnlySlot()
{
	if (!gEntList.HasFreeNonNetworkableSlot())
		return false;
	gEntList.AddNonNetworkableEntity(this);
	return true;
}

void CBaseEntity::SetRefHandle(const CHandleBase& handle)
{
	m_RefEHandle = handle;
	// The handle holds the slot index in its low bits and the serial number above them. The shift
	// drops the index and the mask keeps ten bits of the serial: 1029 would be stored as 5.
	if (edict())
		edict()->m_NetworkSerialNumber = (handle.ToInt() >> NUM_ENT_ENTRY_BITS) & 0x3ff;
}

// Turns names and numbers read from the map into live state. The filter lookup has to wait until
// the entity it names exists, which is why it is not done at construction.
void CBaseEntity::Activate()
{
	// Zero means that no team was given, and the current one stays.
	if (m_iInitialTeamNum)
		ChangeTeam(m_iInitialTeamNum);
	// The search starts at the head of the list and takes the first match. Without one the handle
	// is null, though a filter name was given.
	if (m_iszDamageFilterName)
		m_hDamageFilter = gEntList.FindEntityByName(nullptr, m_iszDamageFilterName);
	if (m_iszResponseContext && STRING(m_iszResponseContext)[0])
		AddContext(STRING(m_iszResponseContext));
}

// Detaches the entity from the rest of the game while it is still whole, so virtual calls and
// listeners still see the derived class. The destructor comes too late for that.
void CBaseEntity::UpdateOnRemove()
{
	StopLoopingSounds();
	// Listeners hear of the removal before the physics object, the parent and the children are
	// taken away.
	gEntList.NotifyRemoveEntity(GetRefHandle());
	if (edict())
		AddFlag(FL_KILLME);
	// The global state outlives this entity, so the death is recorded there under the global name.
	if (m_iGlobalname)
		GlobalEntity_SetState(m_iGlobalname, GLOBAL_DEAD);
	VPhysicsDestroyObject();
	if (IsEffectActive(EFFECTF_BONEMERGE))
		RemoveEffects(EFFECTF_BONEMERGE);
	SetMoveType(MOVETYPE_NONE);
	// The entity leaves its own parent first. After that only the links to its children remain.
	UnlinkFromParent(this);

	// The children are copied into a list before any is removed, because removing one changes the
	// links that a walk over the hierarchy would be following.
	CUtlVector<CBaseEntity*> children;
	GetAllChildren(this, children);
	if (children.Count())
	{
		DevMsg("Warning: Deleting orphaned children of %s\n", GetClassname());
		for (int i = children.Count() - 1; i >= 0; --i)
			UTIL_Remove(children[i]);
	}
	g_Predictables.RemoveFromPredictablesList(GetRefHandle());
	// Standing on something ties two entities together, so that tie is dropped as well.
	SetGroundEntity(nullptr);
}

// Places the entity and sets its owner but does not spawn it, so the caller can set more before
// calling DispatchSpawn. An unknown class gives null.
CBaseEntity* CBaseEntity::CreateNoSpawn(const char* className, const Vector& origin, const QAngle& angles,
										CBaseEntity* owner)
{
	CBaseEntity* entity = CreateEntityByName(className);
	if (!entity)
		return nullptr;
	// The new entity has no parent yet, so local and world placement are the same here.
	entity->SetLocalOrigin(origin);
	entity->SetLocalAngles(angles);
	entity->SetOwnerEntity(owner);
	return entity;
}

// Tags an entity made while a player's command runs, so that the client can pair it with the one
// it predicted. Outside a command the entity is still returned, just without the tag. Like
// CreateNoSpawn, it leaves spawning to the caller.
CBaseEntity* CBaseEntity::CreatePredictedEntityByName(const char* className, const char* module, int line)
{
	CBaseEntity* entity = CreateEntityByName(className);
	CBasePlayer* player = CurrentCommandPlayer();
	const CUserCmd* command = player ? player->GetCurrentCommand() : nullptr;
	if (!entity || !command)
		return entity;
	// Player slots count from zero and entity indices from one, so entity 1 is slot 0. Module and
	// line tell apart two entities of one class made by the same command.
	entity->m_PredictableID.Init(player->entindex() - 1, command->commandNumber, className, module, line);
	entity->NetworkStateChanged();
	return entity;
}

// Origin, angles and owner are set before the spawn, so Spawn can already rely on them.
CBaseEntity* CBaseEntity::Create(const char* className, const Vector& origin, const QAngle& angles, CBaseEntity* owner)
{
	CBaseEntity* entity = CreateNoSpawn(className, origin, angles, owner);
	if (entity)
		DispatchSpawn(entity);
	return entity;
}

// Puts the entity to sleep without deleting it. Its shape is kept, since only the not-solid flag
// is added. An entity without an edict stops after losing its think, because the rest concerns
// drawing and collision.
void CBaseEntity::MakeDormant()
{
	AddEFlags(EFLAG_DORMANT);
	m_pfnThink = nullptr;
	if (!edict())
		return;
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_NONE);
	AddEffects(EFFECTF_NODRAW);
	SetNextThink(-1.0f);
}

// Removes the entity a tenth of a second later through its think, replacing any think it had.
// Until then it is hidden, not solid and still, so it already seems gone to players.
void CBaseEntity::ScheduleRemove()
{
	SetThink(&CBaseEntity::SUB_Remove);
	// Without engine globals the time counts from zero.
	SetNextThink((g_engineGlobals ? g_engineGlobals->curtime : 0.0f) + 0.1f);
	AddEffects(EFFECTF_NODRAW);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_NONE);
}

void CBaseEntity::RemoveSelf() { UTIL_Remove(this); }

// A null edict stands for the world, index 0. An edict with no entity attached gives null, so
// callers must still test the result.
CBaseEntity* CBaseEntity::FromEdict(const EdictSlot* edict)
{
	if (!edict)
		edict = engine ? engine->PEntityOfEntIndex(0) : nullptr;
	if (!edict || !edict->m_pUnk)
		return nullptr;
	// The edict holds an untyped pointer to the interface. It has to be cast back to exactly that
	// type before asking for the entity.
	return static_cast<IServerUnknown*>(edict->m_pUnk)->GetBaseEntity();
}

// An index the engine has no edict for falls back to the world. One with an edict but no entity
// still gives null.
CBaseEntity* CBaseEntity::FromEdictIndex(int index)
{
	if (!engine)
		return nullptr;
	EdictSlot* edict = engine->PEntityOfEntIndex(index);
	return FromEdict(edict ? edict : engine->PEntityOfEntIndex(0));
}

// --- names ----------------------------------------------------------------------------

void CBaseEntity::SetClassname(const char* className) { m_iClassname = AllocPooledString(className); }

// The list is told so that it can follow the new name. Writing m_iName directly would skip that.
void CBaseEntity::SetName(string_t name)
{
	m_iName = name;
	gEntList.EntityNameChanged(this);
}

// An unnamed entity is reported by its class, so a message still says what it is about.
const char* CBaseEntity::GetDebugName() const
{
	if (m_iName)
		return STRING(m_iName);
	return STRING(m_iClassname);
}

const char* CBaseEntity::GetDebugName(const CBaseEntity* entity)
{
	return entity ? entity->GetDebugName() : "<<null>>";
}

namespace
{
// Case-insensitive, with a '*' in the pattern matching any rest from that point.
bool WildcardMatches(const char* text, const char* pattern)
{
	// An empty or null text matches only an empty pattern or one that begins with '*'.
	if (!text || !*text)
		return !*pattern || *pattern == '*';
	for (;; ++text, ++pattern)
	{
		char a = static_cast<char>(tolower(static_cast<unsigned char>(*text)));
		char b = static_cast<char>(tolower(static_cast<unsigned char>(*pattern)));
		if (!a && !b)
			return true;
		// The first difference decides. "door_12" against "door_*" differs at '1' and '*', which
		// matches; "door" against "door*" differs at the end of the text and matches too. Whatever
		// follows the '*' is ignored.
		if (a != b)
			return *pattern == '*';
	}
}
} // namespace

bool CBaseEntity::NameMatches(const char* pattern) const
{
	if (!pattern)
		pattern = "";
	// Pooled strings share one pointer for equal text, so this settles the common case without
	// comparing characters.
	if (m_iName.pszValue == pattern)
		return true;
	// This special name asks what the entity is, not what it is called. It is tested before the
	// wildcard, so even an unnamed player matches.
	if (Q_strcasecmp(pattern, "!player") == 0)
		return IsPlayer();
	return WildcardMatches(m_iName.pszValue, pattern);
}

// Works as NameMatches does, but without the special player name.
bool CBaseEntity::ClassMatches(const char* pattern) const
{
	if (!pattern)
		pattern = "";
	if (m_iClassname.pszValue == pattern)
		return true;
	return WildcardMatches(m_iClassname.pszValue, pattern);
}

bool CBaseEntity::NameMatches(string_t name) const { return NameMatches(STRING(name)); }
bool CBaseEntity::ClassMatches(string_t name) const { return ClassMatches(STRING(name)); }

// The first entity bearing the target's name is returned, even if several share it. No target, or
// no such entity, gives null.
CBaseEntity* CBaseEntity::GetNextTarget()
{
	if (!m_target)
		return nullptr;
	return gEntList.FindEntityByName(nullptr, m_target);
}

// Compares whole names without regard to case. Unlike NameMatches it knows no wildcard, and two
// missing names do not count as equal.
bool CBaseEntity::HasTarget(string_t targetName)
{
	if (!targetName || !m_target)
		return false;
	return Q_strcasecmp(STRING(targetName), STRING(m_target)) == 0;
}

// --- flags, effects, move types --------------------------------------------------------

void CBaseEntity::AddFlag(int flags)
{
	// The old value is kept because the aim-target list is given both states and can tell from
	// them what changed.
	int old = m_fFlags;
	// The notice goes out before the write and carries the coming value, while the member still
	// holds the old one. RemoveFlag and ClearFlags keep the same order.
	NotifyFlagsChange(m_fFlags | flags);
	m_fFlags |= flags;
	gEntList.AimTarget_FlagsChanged(this, old, m_fFlags);
}

void CBaseEntity::RemoveFlag(int flags)
{
	int old = m_fFlags;
	NotifyFlagsChange(m_fFlags & ~flags);
	m_fFlags &= ~flags;
	gEntList.AimTarget_FlagsChanged(this, old, m_fFlags);
}

void CBaseEntity::ClearFlags()
{
	int old = m_fFlags;
	NotifyFlagsChange(0);
	m_fFlags = 0;
	gEntList.AimTarget_FlagsChanged(this, old, m_fFlags);
}

void CBaseEntity::AddEFlags(int flags)
{
	m_iEFlags |= flags;
	// Only these two flags bear on whether the entity is sent to clients, so the others skip that
	// work.
	if (flags & (EFLAG_FORCE_CHECK_TRANSMIT | EFLAG_IN_SKYBOX))
		UpdateTransmitState();
}

void CBaseEntity::AddEffects(int effects)
{
	// The change is sent only if a bit is really new. The two steps below look at the requested
	// bits instead, so asking for EFFECTF_NOINTERP again queues the entity again.
	if ((m_fEffects | effects) != m_fEffects)
	{
		m_fEffects |= effects;
		NetworkStateChanged();
	}
	if (effects & EFFECTF_NOINTERP)
		gEntList.AddPostClientMessageEntity(this);
	if (effects & EFFECTF_NODRAW)
		UpdateTransmitState();
}

void CBaseEntity::RemoveEffects(int effects)
{
	// None of the given bits was set, so there is nothing to send or recompute.
	if ((m_fEffects & ~effects) == m_fEffects)
		return;
	m_fEffects &= ~effects;
	NetworkStateChanged();
	if (effects & EFFECTF_NODRAW)
		UpdateTransmitState();
}

void CBaseEntity::ClearEffects() { SetEffects(0); }

void CBaseEntity::SetEffects(int effects)
{
	if (effects == m_fEffects)
		return;
	// Exclusive or leaves the bits that differ. It must be taken before m_fEffects is overwritten,
	// or old and new would compare equal.
	bool noDrawChanged = ((effects ^ m_fEffects) & EFFECTF_NODRAW) != 0;
	m_fEffects = effects;
	NetworkStateChanged();
	if (effects & EFFECTF_NOINTERP)
		gEntList.AddPostClientMessageEntity(this);
	if (noDrawChanged)
		UpdateTransmitState();
}

void CBaseEntity::SetMoveType(int moveType, int moveCollide)
{
	// The collide mode can change while the type stays, so it is still applied before returning.
	if (moveType == m_MoveType)
	{
		SetMoveCollide(moveCollide);
		return;
	}
	m_MoveType = moveType;
	NetworkStateChanged();
	SetMoveCollide(moveCollide);
	// Collision filters may depend on the move type, so they are checked again only after the new
	// one is stored.
	CollisionRulesChanged();
	m_bAnimatedEveryTick = moveType == MOVETYPE_WALK;
	m_bSimulatedEveryTick = g_bTestStepSimulation;
	// Step-simulation data exists only while this switch is on. Switching it takes effect at the
	// entity's next change of move type.
	if (g_bTestStepSimulation)
		CreateDataObject(STEPSIMULATION);
	else
		DestroyDataObject(STEPSIMULATION);
	// Must come after m_MoveType is stored, because the check reads it. Going to MOVETYPE_NONE
	// takes a non-player out of simulation here.
	CheckHasGamePhysicsSimulation();
}

void CBaseEntity::SetMoveCollide(int moveCollide)
{
	if (moveCollide == m_MoveCollide)
		return;
	m_MoveCollide = moveCollide;
	NetworkStateChanged();
}

// Says whether game code has to move this entity each tick. Players always qualify. Still entities
// do not, nor do those the physics engine moves.
bool CBaseEntity::WillSimulateGamePhysics()
{
	if (IsPlayer())
		return true;
	if (m_MoveType == MOVETYPE_NONE || m_MoveType == MOVETYPE_VPHYSICS)
		return false;
	if (m_MoveType == MOVETYPE_PUSH)
	{
		// A pusher runs only while a move is pending. Done at 5 with local time 3 leaves 2, so it
		// simulates; at local time 5 nothing is left and it stops. A negative done time means no
		// move.
		float timeToMoveDone = m_flMoveDoneTime >= 0.0f ? m_flMoveDoneTime - m_flLocalTime : -1.0f;
		return timeToMoveDone > 0.0f;
	}
	return true;
}

void CBaseEntity::CheckHasGamePhysicsSimulation()
{
	bool simulates = WillSimulateGamePhysics();
	// The flag says "does not simulate", so it is inverted for the comparison. The list hears only
	// of real changes.
	if (simulates == !IsEFlagSet(EFLAG_NO_GAME_PHYSICS_SIMULATION))
		return;
	if (simulates)
		RemoveEFlags(EFLAG_NO_GAME_PHYSICS_SIMULATION);
	else
		AddEFlags(EFLAG_NO_GAME_PHYSICS_SIMULATION);
	gEntList.SimThink_EntityChanged(this);
}

void CBaseEntity::SetMoveDoneTime(float delay)
{
	// The time is on the entity's local clock, the same one WillSimulateGamePhysics subtracts. A
	// negative delay cancels the move with -1.
	m_flMoveDoneTime = delay >= 0.0f ? m_flLocalTime + delay : -1.0f;
	// A pusher starts or stops simulating with this time, so the flag is worked out again at once.
	CheckHasGamePhysicsSimulation();
}

void CBaseEntity::SetCollisionGroup(int group)
{
	if (group == m_CollisionGroup)
		return;
	m_CollisionGroup = group;
	NetworkStateChanged();
	// Physics objects filtered their contacts under the old group and have to ask again.
	CollisionRulesChanged();
}

// Both halves are needed: the flag can switch off an entity that keeps its shape, as MakeDormant
// does.
bool CBaseEntity::IsSolid() const { return GetSolid() != SHAPE_NONE && !(GetSolidFlags() & SOLIDF_NOT_SOLID); }

// The flag overrules any shape. Shapes other than the three below can be stood on only if the
// model is a brush model.
bool CBaseEntity::IsStandable() const
{
	if (GetSolidFlags() & SOLIDF_NOT_STANDABLE)
		return false;
	int solid = GetSolid();
	if (solid == SHAPE_BSP || solid == SHAPE_VPHYSICS || solid == SHAPE_BBOX)
		return true;
	return IsBSPModel();
}

void CBaseEntity::SetCollisionBounds(const Vector& mins, const Vector& maxs)
{
	m_Collision.SetCollisionBounds(mins, maxs);
}

void CBaseEntity::SetSize(const Vector& mins, const Vector& maxs) { UTIL_SetSize(this, mins, maxs); }

// Enabling asks for a check of touches that have ended. Disabling only clears the flag and does
// not take the entity off the list here.
void CBaseEntity::SetCheckUntouch(bool enable)
{
	if (!enable)
	{
		RemoveEFlags(EFLAG_CHECK_UNTOUCH);
		return;
	}
	// The stamp moves on with each request, so a touch not renewed since then can be recognised by
	// its older stamp.
	++touchStamp;
	// The flag also records that the entity is listed, which keeps repeated calls from adding it
	// twice.
	if (!IsEFlagSet(EFLAG_CHECK_UNTOUCH))
	{
		AddEFlags(EFLAG_CHECK_UNTOUCH);
		gEntList.EntityTouch_Add(this);
	}
}

// The flag stores the exception, so the sense is reversed: blocking sight means clearing it.
// SetNPCStandable works the same way.
void CBaseEntity::SetBlocksLineOfSight(bool blocks)
{
	if (blocks)
		RemoveEFlags(EFLAG_DONTBLOCKLOS);
	else
		AddEFlags(EFLAG_DONTBLOCKLOS);
}

void CBaseEntity::SetNPCStandable(bool standable)
{
	if (standable)
		RemoveEFlags(EFLAG_DONTWALKON);
	else
		AddEFlags(EFLAG_DONTWALKON);
}

// --- ownership, team, health ---------------------------------------------------------------

void CBaseEntity::SetOwnerEntity(CBaseEntity* owner)
{
	// The handle is resolved before comparing, so an owner that has been deleted already counts as
	// null. An owner change also alters what the entity may collide with, hence the recheck below.
	if (m_hOwnerEntity.Get() == owner)
		return;
	m_hOwnerEntity = owner;
	NetworkStateChanged();
	CollisionRulesChanged();
}

void CBaseEntity::SetEffectEntity(CBaseEntity* entity)
{
	if (m_hEffectEntity.Get() == entity)
		return;
	m_hEffectEntity = entity;
	NetworkStateChanged();
}

void CBaseEntity::ChangeTeam(int team)
{
	if (team == m_iTeamNum)
		return;
	m_iTeamNum = team;
	NetworkStateChanged();
}

void CBaseEntity::SetHealth(int health)
{
	if (health == m_iHealth)
		return;
	// The notice comes before the write, while the old value can still be read. The setters for
	// maximum health, damage, life state and camera zone keep this order, and none of them
	// announces an unchanged value.
	NotifyHealthChange();
	m_iHealth = health;
}

void CBaseEntity::SetMaxHealth(int health)
{
	if (health == m_iMaxHealth)
		return;
	NotifyMaxHealthChange();
	m_iMaxHealth = health;
}

void CBaseEntity::SetTakeDamage(int takeDamage)
{
	if (takeDamage == m_takedamage)
		return;
	NotifyTakeDamageChange();
	m_takedamage = takeDamage;
}

void CBaseEntity::SetLifeState(int lifeState)
{
	if (lifeState == m_lifeState)
		return;
	NotifyLifeStateChange();
	m_lifeState = lifeState;
}

void CBaseEntity::SetCameraZone(int zone)
{
	if (zone == m_intCameraZone)
		return;
	NotifyCameraZoneChange();
	NetworkSet(m_intCameraZone, zone);
}

// Returns 1 when healing was accepted and 0 when refused: no edict, not damageable, or already at
// the maximum. Only whole points count, so healing by 0.4 is accepted but adds nothing.
int CBaseEntity::TakeHealth(float health, int)
{
	if (!edict() || m_takedamage < DAMAGEABLE_YES || m_iHealth >= m_iMaxHealth)
		return 0;
	// A NaN cannot be converted to an integer, so it is refused before the sum.
	if (std::isnan(health))
		return 0;
	// Summed wide: a large heal caps at the maximum instead of wrapping the int.
	const double value = static_cast<double>(m_iHealth) + std::trunc(static_cast<double>(health));
	// With health 95 of 100, healing 2.9 gives 97 and healing 7.9 gives 102, cut to 100. The lower
	// bound keeps a huge negative amount within an int.
	SetHealth(value > m_iMaxHealth ? m_iMaxHealth : static_cast<int>(std::max(value, double(INT_MIN))));
	return 1;
}

// Only combat characters can answer an interaction. For anything else, and for types of zero or
// below, the result is false without a call.
bool CBaseEntity::DispatchInteraction(int interactionType, void* data, CBaseCombatCharacter* source)
{
	if (interactionType <= 0)
		return false;
	CBaseCombatCharacter* character = GetCombatCharacter();
	return character && character->HandleInteraction(interactionType, data, source);
}

// Damage is switched off and the entity marked dead before it is removed, so anything that reads
// it until then sees a dead, undamageable entity.
void CBaseEntity::OnKilled(const CTakeDamageInfo&)
{
	SetTakeDamage(DAMAGEABLE_NO);
	SetLifeState(LIFESTATE_DEAD);
	UTIL_Remove(this);
}

void CBaseEntity::AddDamageModifier(CDamageModifier* modifier)
{
	// A modifier is held once, since a second entry would apply its factor twice. Only the pointer
	// is kept, so it must be removed from here before it is destroyed.
	if (modifier && m_DamageModifiers.Find(modifier) < 0)
		m_DamageModifiers.AddToTail(modifier);
}

void CBaseEntity::RemoveDamageModifier(CDamageModifier* modifier) { m_DamageModifiers.FindAndRemove(modifier); }

// Multiplies the factors of outgoing modifiers, so 2 and 0.5 cancel to 1, and none at all gives 1.
// The victim makes no difference here.
float CBaseEntity::GetAttackDamageScale(CBaseEntity*)
{
	float scale = 1.0f;
	for (int i = 0; i < m_DamageModifiers.Count(); ++i)
	{
		if (!m_DamageModifiers[i]->m_bIncoming)
			scale *= m_DamageModifiers[i]->m_flModifier;
	}
	return scale;
}

// The counterpart for damage taken: the same list, but only its incoming modifiers.
float CBaseEntity::GetReceivedDamageScale(CBaseEntity*)
{
	float scale = 1.0f;
	for (int i = 0; i < m_DamageModifiers.Count(); ++i)
	{
		if (m_DamageModifiers[i]->m_bIncoming)
			scale *= m_DamageModifiers[i]->m_flModifier;
	}
	return scale;
}

// --- small virtual operations --------------------------------------------------------------

datadesc_t* CBaseEntity::GetPredictionDescMap() { return &g_PredictionMap; }

// The base leaves both outputs untouched, so a caller must not read them unless a derived class
// fills them.
void CBaseEntity::ComputeSurroundingBox(Vector*, Vector*) {}

bool CBaseEntity::ShouldCollide(int, int contentsMask) const
{
	// Entities in group 1 are hit only when the mask asks for this one content bit. The other
	// groups accept any mask.
	if (m_CollisionGroup == 1)
		return (contentsMask & 0x4000000) != 0;
	return true;
}

void CBaseEntity::Spawn() {}

bool CBaseEntity::ShouldSavePhysics() { return true; }

void CBaseEntity::OnSave(IEntitySaveUtils*)
{
	// Derived values are brought up to date, so that what is saved does not depend on
	// when they were last asked for (a restore marks them all stale).
	GetAbsOrigin();
	GetAbsVelocity();
	Vector mins, maxs;
	// The bounds themselves are not used. Asking for them brings the stored ones up to date before
	// the save.
	m_Collision.WorldSpaceSurroundingBounds(&mins, &maxs);
	m_Collision.UpdatePartition();
}

void CBaseEntity::OnRestore()
{
	// List membership is not part of the save, so the entity has to enter the lists again.
	gEntList.SimThink_EntityChanged(this);
	// The flag came back with the save but the list entry did not. SetCheckUntouch would see the
	// flag and add nothing, so the entity is added directly.
	if (IsEFlagSet(EFLAG_CHECK_UNTOUCH))
	{
		++touchStamp;
		gEntList.EntityTouch_Add(this);
	}
	// Such an entity comes back hidden, with its render effect reset and no longer burning or
	// dissolving.
	if (m_fFlags & FL_FROZEN_ON_RESTORE)
	{
		NetworkSet(m_nRenderFX, 0);
		AddEffects(EFFECTF_NODRAW);
		RemoveFlag(FL_ONFIRE | FL_DISSOLVING);
	}
}

// A derived class that must live in a particular slot returns its index. Here -1 asks for none.
int CBaseEntity::RequiredEdictIndex() { return -1; }

void CBaseEntity::MoveDone()
{
	if (m_pfnMoveDone)
		(this->*m_pfnMoveDone)();
}

void CBaseEntity::Think()
{
	if (m_pfnThink)
		(this->*m_pfnThink)();
}

// The velocity is relative to the parent, so an entity merely carried along does not count as
// moving.
bool CBaseEntity::IsMoving() { return GetLocalVelocity() != Vector(0, 0, 0); }

bool CBaseEntity::IsViewable()
{
	if (IsEffectActive(EFFECTF_NODRAW))
		return false;
	// A brush entity is viewable only if it has a move type. Any other needs a model, and index 0
	// means none.
	if (IsBSPModel())
		return GetMoveType() != MOVETYPE_NONE;
	return GetModelIndex() != 0;
}

// No surface entity counts as ground that can be stood on, and CanStandOnTraceHit relies on this
// when a trace has no edict.
bool CBaseEntity::CanStandOn(CBaseEntity* surface) const { return !surface || surface->IsStandable(); }

bool CBaseEntity::CanStandOnTraceHit(EdictSlot* edict) { return CanStandOn(edict ? FromEdict(edict) : nullptr); }

int CBaseEntity::ObjectCaps()
{
	CBaseEntity* parent = GetMoveParent();
	bool brush = IsBSPModel();
	int caps = brush ? 0 : CAPS_ACROSS_TRANSITION;
	if (parent)
	{
		// A parent's capabilities replace the entity's own, cut to the bits that pass down; a
		// brush entity inherits one bit fewer. The call climbs to the topmost parent.
		caps = parent->ObjectCaps() & (brush ? 0xF0 : 0xF2);
		// Whatever hangs on a player travels with the player, even a brush entity, which would
		// otherwise not get this bit.
		if (parent->IsPlayer())
			caps |= CAPS_ACROSS_TRANSITION;
	}
	return caps;
}

void CBaseEntity::GetDispatchEffectPosition(const char*, Vector* origin, QAngle* angles)
{
	if (origin)
		*origin = GetAbsOrigin();
	if (angles)
		*angles = GetAbsAngles();
}

void CBaseEntity::TouchWaterContents(int event, int contents)
{
	if (event != 0 && event != 1)
		return;
	// Event 0 enters a volume and event 1 leaves it. These are counts and not flags because
	// volumes can overlap: after entering two and leaving one, the count is 1 and the entity is
	// still in water.
	int step = event == 0 ? 1 : -1;
	// Contents of 0 count as water too.
	if (contents == 0 || (contents & 0x20))
		m_nWaterTouch = static_cast<uint8_t>(m_nWaterTouch + step);
	if (contents & 0x10)
		m_nSlimeTouch = static_cast<uint8_t>(m_nSlimeTouch + step);
	// The counts are kept for any entity, but only physics objects take their water level and type
	// from them.
	if (GetMoveType() != MOVETYPE_VPHYSICS)
		return;
	// Through the one setter, so the change is also sent.
	SetWaterLevel((m_nWaterTouch || m_nSlimeTouch) ? 1 : 0);
	m_nWaterType = (m_nWaterTouch ? 0x20 : 0) | (m_nSlimeTouch ? 0x10 : 0);
}

void CBaseEntity::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
{
	// An entity's own handler ends the matter. Only without one does the use go to the parent,
	// unlike Touch and Blocked, which run the handler and then pass the event on as well.
	if (m_pfnUse)
	{
		(this->*m_pfnUse)(activator, caller, useType, value);
		return;
	}
	if (CBaseEntity* parent = m_pParent.Get())
		parent->Use(activator, caller, useType, value);
}

// On works only from off, and off only from on, so repeating either does nothing. Other use types
// always go through.
bool CBaseEntity::ShouldToggle(int useType, bool currentlyOn)
{
	if (useType == USEMODE_ON)
		return !currentlyOn;
	if (useType == USEMODE_OFF)
		return currentlyOn;
	return true;
}

void CBaseEntity::StartTouch(CBaseEntity* other)
{
	// Touches climb the hierarchy, so a parent is also told of what touches its children. EndTouch
	// does the same, which keeps starts and ends paired.
	if (CBaseEntity* parent = m_pParent.Get())
		parent->StartTouch(other);
}

void CBaseEntity::Touch(CBaseEntity* other)
{
	// The entity's own handler runs before the parent's.
	if (m_pfnTouch)
		(this->*m_pfnTouch)(other);
	if (CBaseEntity* parent = m_pParent.Get())
		parent->Touch(other);
}

void CBaseEntity::EndTouch(CBaseEntity* other)
{
	if (CBaseEntity* parent = m_pParent.Get())
		parent->EndTouch(other);
}

void CBaseEntity::Blocked(CBaseEntity* other)
{
	if (m_pfnBlocked)
		(this->*m_pfnBlocked)(other);
	if (CBaseEntity* parent = m_pParent.Get())
		parent->Blocked(other);
}

// The offset is added along the world axes and does not turn with the entity.
Vector CBaseEntity::EyePosition() { return GetAbsOrigin() + m_vecViewOffset; }
const QAngle& CBaseEntity::EyeAngles() { return GetAbsAngles(); }
const QAngle& CBaseEntity::LocalEyeAngles() { return GetLocalAngles(); }
Vector CBaseEntity::EarPosition() { return EyePosition(); }

void CBaseEntity::GetVectors(Vector* forward, Vector* right, Vector* up) const
{
	const Matrix3x4& frame = EntityToWorldTransform();
	if (forward)
		MatrixGetColumn(frame, 0, *forward);
	if (right)
	{
		// The frame's second column points left, so it is negated to give right. The first and
		// third are forward and up as they stand.
		MatrixGetColumn(frame, 1, *right);
		*right = *right * -1.0f;
	}
	if (up)
		MatrixGetColumn(frame, 2, *up);
}

void CBaseEntity::GetVelocity(Vector* velocity, QAngle* angularVelocity)
{
	if (GetMoveType() == MOVETYPE_VPHYSICS && m_pPhysicsObject)
	{
		Vector angular;
		m_pPhysicsObject->GetVelocity(velocity, &angular);
		if (angularVelocity)
			angularVelocity->Init(angular.y, angular.z, angular.x);
		return;
	}
	if (velocity)
		*velocity = GetAbsVelocity();
	if (angularVelocity)
		*angularVelocity = m_vecAngVelocity;
}

const Vector& CBaseEntity::WorldSpaceCenter() const { return m_Collision.WorldSpaceCenter(); }

// Asks the physics engine to judge existing contacts anew after something that a filter may depend
// on has changed. At most 32 objects are handled, the size of the list.
void CBaseEntity::CollisionRulesChanged()
{
	IPhysicsObject* list[32];
	int count = VPhysicsGetObjectList(list, 32);
	for (int i = 0; i < count; ++i)
		list[i]->RecheckCollisionFilter();
}

// --- response contexts --------------------------------------------------------------------

void CBaseEntity::AddContext(const char* text)
{
	const char* p = text;
	while (p && *p)
	{
		// Reads pairs such as "mood:calm,level:2" one at a time. Without a further comma the rest
		// of the text is the last pair.
		const char* end = strchr(p, ',');
		size_t length = end ? static_cast<size_t>(end - p) : strlen(p);
		char pair[256];
		// A pair is cut at 255 characters to leave room for the terminator.
		size_t copy = length < sizeof(pair) - 1 ? length : sizeof(pair) - 1;
		memcpy(pair, p, copy);
		pair[copy] = 0;
		char* colon = strchr(pair, ':');
		// One pair without a colon ends the whole call. Pairs before it are already stored, and
		// those after it are not read.
		if (!colon)
		{
			DevWarning("SplitContext:  warning, ignoring context '%s', missing colon separator!\n", pair);
			return;
		}
		*colon = 0;
		char name[128], value[128];
		Q_strncpy(name, pair, sizeof(name));
		// Only the first colon splits, so "a:b:c" gives the value "b:c". Name and value are each
		// cut to 127 characters.
		Q_strncpy(value, colon + 1, sizeof(value));
		// A name already present gets the new value in place, so names stay unique and
		// RemoveContext needs to delete only one entry.
		int index = FindContextByName(name);
		if (index >= 0)
			m_ResponseContexts[index].m_iszValue = AllocPooledString(value);
		else
		{
			ResponseContext_t context;
			context.m_iszName = AllocPooledString(name);
			context.m_iszValue = AllocPooledString(value);
			m_ResponseContexts.AddToTail(context);
		}
		p = end ? end + 1 : nullptr;
	}
}

void CBaseEntity::RemoveContext(const char* name)
{
	int index = FindContextByName(name);
	// Indices obtained before a removal must not be used afterwards, because the entries behind
	// the removed one move.
	if (index >= 0)
		m_ResponseContexts.Remove(index);
}

int CBaseEntity::FindContextByName(const char* name) const
{
	for (int i = 0; i < m_ResponseContexts.Count(); ++i)
	{
		// Case is ignored, and a null name is looked up as an empty one.
		if (Q_strcasecmp(STRING(m_ResponseContexts[i].m_iszName), name ? name : "") == 0)
			return i;
	}
	return -1;
}

const char* CBaseEntity::GetContextName(int index) const
{
	// An index out of range gives an empty string, so the -1 from a failed FindContextByName may
	// be passed straight in. GetContextValue does likewise.
	return m_ResponseContexts.IsValidIndex(index) ? STRING(m_ResponseContexts[index].m_iszName) : "";
}

const char* CBaseEntity::GetContextValue(int index) const
{
	return m_ResponseContexts.IsValidIndex(index) ? STRING(m_ResponseContexts[index].m_iszValue) : "";
}

