// Change-level triggers and transition volumes. A trigger names the next map
// and a landmark that both maps hold; the entities near the landmark (inside
// its transition volumes, or in its visible set when the map has none) travel
// along, placed relative to the landmark.
#include "server/world/trigger_changelevel.h"

#include <cstring>
#include <strings.h>
#include <unordered_map>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/saverestoredata.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entity/entitysaverestore.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_blockset.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "shared/physics/contents.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/world/brushes.h"
#include "server/world/triggers.h"

// Carries the player and the entities around a landmark from one map to the next. A touch or an
// input ends in ChangeLevelNow, which tests the player against the landmark, records the chosen
// names in g_nextMap and g_nextLandmark, tells entities that stay behind and asks the engine for
// the change. The save side enters through BuildChangeList, which lists the neighbouring maps and
// flags the travellers of each in the entity table. Both sides rest on InTransitionVolume and
// BoundsInPvsOf. The two names must be set before IsEntityInTransition runs, since it reads the
// landmark from there.
ConVar g_debug_transitions("g_debug_transitions", "0", 0,
						   "Set to 1 and restart the map to be warned if the map has no trigger_transition volumes. "
						   "Set to 2 to see a dump of all entities & associated results during a transition.");

namespace
{
// Counts the terminating zero, so a name has at most 31 characters. The trigger's own buffers and
// the two globals below share this size.
constexpr int kNameLength = 32;
// A limit for one landmark, not for the whole map: the buffers it sizes are filled afresh for each
// adjacent map.
constexpr int kMaxTravellers = 512;
constexpr int kPvsBytes = 8192;
constexpr int CAPS_FORCE_TRANSITION = 0x4;
constexpr int CAPS_NOTIFY_ON_TRANSITION = 0x8;
constexpr uint32_t FENTTABLE_MOVEABLE = 0x20000000u;

// Both names stay empty until ChangeLevelNow has passed its checks on the player and the landmark.
char g_nextMap[kNameLength];
char g_nextLandmark[kNameLength];
// Set anew by BuildChangeLevelList for each landmark, so the trace covers the landmark being left
// by and not the other neighbours.
int g_debugLevel = 0;

const char* DebugName(CBaseEntity* entity)
{
	if (!entity)
		return "<<null>>";
	if (entity->GetEntityName() != STRING_NONE)
		return STRING(entity->GetEntityName());
	const char* className = entity->GetClassname();
	return className ? className : "";
}

bool IsClass(const CBaseEntity* entity, const char* className)
{
	// A null class name matches nothing; strcmp must not be given one.
	const char* name = entity->GetClassname();
	return name && strcmp(name, className) == 0;
}

// The landmark's visible set, as the engine computes it from the landmark's cluster.
bool BoundsInPvsOf(CBaseEntity* entity, CBaseEntity* landmark)
{
	if (!engine)
		return true;
	// Static keeps 8 KB off the stack. The buffer is overwritten on each call, so its content
	// serves this call alone.
	static uint8_t pvs[kPvsBytes];
	int cluster = engine->GetClusterForOrigin(landmark->GetAbsOrigin());
	engine->GetPVSForCluster(cluster, sizeof(pvs), pvs);
	Vector mins, maxs;
	// The whole world box is tested, not the origin, so a large entity that is visible only in
	// part still counts.
	entity->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
	return engine->CheckBoxInPVS(mins, maxs, pvs, sizeof(pvs));
}

// Transition volumes carry the landmark's name too, so a name match is not enough: the search goes
// on until an info_landmark turns up. Answers null after a warning when there is none, which
// callers must check.
CBaseEntity* FindLandmark(const char* landmarkName)
{
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, landmarkName); entity;
		 entity = gEntList.FindEntityByName(entity, landmarkName))
	{
		if (IsClass(entity, "info_landmark"))
			return entity;
	}
	Warning("Can't find landmark %s\n", landmarkName);
	return nullptr;
}

namespace
{
// A box standing still, held as a zero-length ray, starts inside the volume.
bool StartsInside(CBaseEntity* volume, const Vector& mins, const Vector& maxs)
{
	// Turns corners into the centre and half-size form the ray takes: mins (0,0,0) and maxs
	// (32,32,72) give centre (16,16,36) and half (16,16,36).
	const Vector centre = (mins + maxs) * 0.5f;
	const Vector half = (maxs - mins) * 0.5f;
	Ray ray;
	ray.Init(centre, centre, -half, half);
	TraceResult trace;
	enginetrace->ClipRayToCollideable(ray, HITS_ALL, volume->GetCollideable(), &trace);
	return trace.startsolid;
}

// The first solid of a model's collision, or none.
const PhysicsShape* ModelShape(int modelIndex)
{
	const PhysModelCollide_t* collide = modelinfo ? modelinfo->GetVCollide(modelIndex) : nullptr;
	return collide && collide->solidCount > 0 ? collide->solids[0] : nullptr;
}
} // namespace

// Tests in two stages: the world boxes must overlap first, which is cheap and rules out most
// entities, then the volume's solid type decides how exact the second test is. Moves nothing and
// fires nothing; InTransitionVolume calls it for each volume of a landmark.
bool TestEntityTriggerIntersection_Accurate(CBaseEntity* volume, CBaseEntity* entity)
{
	Vector volumeMins, volumeMaxs, mins, maxs;
	volume->CollisionProp()->WorldSpaceAABB(&volumeMins, &volumeMaxs);
	entity->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
	if (!BoxesOverlap(volumeMins, volumeMaxs, mins, maxs))
		return false;
	const int solid = volume->GetSolid();
	if (solid == SHAPE_BSP || solid == SHAPE_VPHYSICS)
	{
		// A volume without a collision model holds nobody, even where the boxes overlap.
		const PhysicsShape* volumeShape = ModelShape(volume->GetModelIndex());
		if (!volumeShape || !physcollision)
			return false;
		// Each physics piece's own shape where the piece is; without pieces, the entity's model where it stands.
		struct Shape
		{
			const PhysicsShape* collide;
			Vector origin;
			QAngle angles;
		};
		constexpr int kMaxPieces = 32;
		Shape shapes[kMaxPieces];
		int shapeCount = 0;
		IPhysicsObject* objects[kMaxPieces];
		// An entity with several physics objects, such as a ragdoll, is inside as soon as one
		// piece is, so the pieces are gathered with their own positions.
		const int count = entity->VPhysicsGetObjectList(objects, kMaxPieces);
		for (int i = 0; i < count; ++i)
		{
			const PhysicsShape* collide = objects[i] ? objects[i]->GetCollide() : nullptr;
			if (!collide)
				continue;
			Shape& shape = shapes[shapeCount++];
			shape.collide = collide;
			objects[i]->GetPosition(&shape.origin, &shape.angles);
		}
		if (!shapeCount)
		{
			// With neither pieces nor a model shape the list stays empty, and the entity counts as
			// outside.
			if (const PhysicsShape* collide = ModelShape(entity->GetModelIndex()))
				shapes[shapeCount++] = {collide, entity->GetAbsOrigin(), entity->GetAbsAngles()};
		}
		for (int i = 0; i < shapeCount; ++i)
		{
			TraceResult trace;
			// Start and end are the same point: the sweep has no length, and startsolid alone says
			// whether the two shapes overlap.
			physcollision->TraceCollide(shapes[i].origin, shapes[i].origin, shapes[i].collide, shapes[i].angles,
										volumeShape, volume->GetAbsOrigin(), volume->GetAbsAngles(), &trace);
			if (trace.startsolid)
				return true;
		}
		return false;
	}
	if (solid == SHAPE_BBOX)
	{
		// The entity's local box is moved to its origin but not turned with its angles.
		const Vector& origin = entity->GetAbsOrigin();
		return StartsInside(volume, origin + entity->CollisionProp()->OBBMins(), origin + entity->CollisionProp()->OBBMaxs());
	}
	// For other solid types the overlap of the world boxes is the whole answer.
	return true;
}

// Decides whether an entity may travel at all, wherever it stands. Zero means it stays behind; the
// bits are independent, so an entity with a global name that also crosses transitions gets both.
uint32_t ComputeEntitySaveFlags(CBaseEntity* entity)
{
	if (g_debugLevel >= 2)
		Msg("Trying %s (%s): ", entity->GetClassname() ? entity->GetClassname() : "", DebugName(entity));
	int caps = entity->ObjectCaps();
	// Comes before the other tests, so a global name cannot bring along an entity that is not to
	// be saved.
	if (caps & CAPS_DONT_SAVE)
	{
		if (g_debugLevel >= 2)
			Msg("IGNORED due to being marked \"Don't save\".\n");
		return 0;
	}
	uint32_t flags = 0;
	if (caps & CAPS_ACROSS_TRANSITION)
		flags |= FENTTABLE_MOVEABLE;
	if (entity->m_iGlobalname != STRING_NONE && !entity->IsMarkedForDeletion())
		flags |= FENTTABLE_GLOBAL;
	if (flags == 0 && g_debugLevel >= 2)
		Msg("IGNORED, no across_transition flag & no globalname\n");
	return flags;
}

// Writes both arrays at the same index and answers the new count. It does not check for room: the
// caller must have made sure that count is below the capacity.
int AddEntityToTransitionList(CBaseEntity* entity, uint32_t flags, int count, CBaseEntity** entities,
							  uint32_t* entityFlags)
{
	entities[count] = entity;
	entityFlags[count] = flags;
	if (g_debugLevel >= 2)
		Msg("ADDED.\n");
	else if (g_debugLevel == 1)
	{
		Msg("ADDED %s (%s) to transition.\n", entity->GetClassname() ? entity->GetClassname() : "", DebugName(entity));
		entity->m_debugOverlays |= 0x6;
	}
	return count + 1;
}

// Collects the entities that travel with one landmark and answers how many. The entities and
// entityFlags arrays run in parallel and are filled from index 0, so earlier content is lost.
int BuildChangeLevelList(CBaseEntity* landmark, const char* landmarkName, CBaseEntity** entities,
						 uint32_t* entityFlags, int capacity)
{
	g_debugLevel = 0;
	if (g_debug_transitions.GetInt() && Q_strcasecmp(landmarkName, g_nextLandmark) == 0)
	{
		g_debugLevel = g_debug_transitions.GetInt();
		landmark->m_debugOverlays |= 0xe;
	}
	int count = 0;
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		// Visibility is asked of every candidate here, including those inside a volume;
		// IsEntityInTransition asks it only when the landmark has no volume.
		if (!entity->edict() || !BoundsInPvsOf(entity, landmark))
			continue;
		uint32_t flags = ComputeEntitySaveFlags(entity);
		if (!flags)
			continue;
		// Only 0 rules an entity out. An answer of 1 means the landmark has no volumes, and
		// visibility, already passed, is then enough.
		if (InTransitionVolume(entity, landmarkName) == 0)
		{
			if (g_debugLevel >= 2)
				Msg("IGNORED, outside transition volume.\n");
			continue;
		}
		// The check stands before the append, so the arrays are never overrun. Entities later in
		// the global list are left out.
		if (count >= capacity)
		{
			Warning("Too many entities across a transition!\n");
			break;
		}
		count = AddEntityToTransitionList(entity, flags, count, entities, entityFlags);
	}
	return count;
}

// Asks about the landmark in g_nextLandmark, so it has meaning only after ChangeLevelNow has
// stored that name. An entity inside a volume passes without the visibility test.
bool IsEntityInTransition(CBaseEntity* entity)
{
	int inVolume = InTransitionVolume(entity, g_nextLandmark);
	if (inVolume == 0)
		return false;
	CBaseEntity* landmark = FindLandmark(g_nextLandmark);
	if (!landmark)
		return false;
	return inVolume == 2 || BoundsInPvsOf(entity, landmark);
}

// Sends OutsideTransition to entities that asked for it through their caps and will not travel.
// The trigger is passed as both activator and caller.
void NotifyEntitiesOutOfTransition(CBaseEntity* caller)
{
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		if ((entity->ObjectCaps() & CAPS_NOTIFY_ON_TRANSITION) && !IsEntityInTransition(entity))
		{
			variant_t empty;
			entity->AcceptInput("OutsideTransition", caller, caller, empty, 0);
		}
	}
}

// The name cut to what the record holds, said when it does not fit.
void CopyLimitedName(char* out, const char* value, const char* what)
{
	// Warns from 32 characters on, because the terminating zero takes the last place: 31
	// characters fit, 32 do not.
	if (strlen(value) >= kNameLength)
		Warning("%s name '%s' too long (32 chars)\n", what, value);
	Q_strncpy(out, value, kNameLength);
}
} // namespace

// --- trigger_transition ---------------------------------------------------------------------

class CTriggerVolume : public CPointEntity
{
public:
	QV_CLASS(CTriggerVolume, CPointEntity);
	void Spawn() override
	{
		// The brush shape is needed for the collision model test in
		// TestEntityTriggerIntersection_Accurate. Being not solid, the volume blocks nobody; it is
		// looked up by name when a transition is worked out.
		SetSolid(SHAPE_BSP);
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetMoveType(MOVETYPE_NONE);
		UseOwnModel(this);
		if (!showtriggers.GetInt())
			AddEffects(EFFECTF_NODRAW);
	}
};
QV_ENTITY_FACTORY(trigger_transition, CTriggerVolume);

int InTransitionVolume(CBaseEntity* entity, const char* landmarkName)
{
	// Asked of the entity itself, before the climb to its parent, so a child with this cap travels
	// whatever its parent does.
	if (entity->ObjectCaps() & CAPS_FORCE_TRANSITION)
		return 2;
	// An attached entity is judged by the root of its hierarchy, so that parent and children get
	// the same answer and are not split between maps.
	while (entity->GetMoveParent())
		entity = entity->GetMoveParent();
	// Starts as "no volume", drops to 0 at the first volume that misses and ends at once with 2 on
	// a hit. With two volumes and the entity in the second, it goes 1, 0, then returns 2.
	int result = 1;
	for (CBaseEntity* volume = gEntList.FindEntityByName(nullptr, landmarkName); volume;
		 volume = gEntList.FindEntityByName(volume, landmarkName))
	{
		if (!IsClass(volume, "trigger_transition"))
			continue;
		if (TestEntityTriggerIntersection_Accurate(volume, entity))
			return 2;
		result = 0;
	}
	return result;
}

// --- trigger_changelevel ------------------------------------------------------------------------

class CChangeLevel : public CBaseTrigger
{
public:
	QV_CLASS(CChangeLevel, CBaseTrigger);
	DATA_DECLARE();

	enum
	{
		SF_CHANGELEVEL_NOTOUCH = 0x2,
		SF_CHANGELEVEL_CHAPTER = 0x4,
	};

	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "map") == 0)
			CopyLimitedName(m_szMapName, value, "Map");
		else if (Q_strcasecmp(keyName, "landmark") == 0)
			CopyLimitedName(m_szLandmarkName, value, "Landmark");
		else
			return BaseClass::KeyValue(keyName, value);
		return true;
	}
	void Spawn() override
	{
		// A missing name is only reported; the trigger is set up all the same.
		if (!m_szMapName[0])
			Msg("a trigger_changelevel doesn't have a map");
		if (!m_szLandmarkName[0])
			Msg("trigger_changelevel to %s doesn't have a landmark", m_szMapName);
		InitTrigger();
		// With the flag set no touch function is hooked up, and only the ChangeLevel input can
		// start the change.
		if (!(m_spawnflags & SF_CHANGELEVEL_NOTOUCH))
			SetTouch(&CChangeLevel::TouchChangeLevel);
	}
	void Activate() override
	{
		BaseClass::Activate();
		if ((m_spawnflags & SF_CHANGELEVEL_CHAPTER) && g_engineGlobals && g_engineGlobals->eLoadType == MapLoad_NewGame)
		{
			// A new game begins here: the way back is a wall.
			VPhysicsInitStatic();
			RemoveSolidFlags(SOLIDF_NOT_SOLID | SOLIDF_TRIGGER);
			// Only touching is switched off; the ChangeLevel input is still answered. The return
			// also skips the landmark checks below.
			SetTouch(nullptr);
			return;
		}
		if (CBaseEntity* landmark = FindLandmark(m_szLandmarkName))
		{
			// A negative cluster means the point lies in no open part of the map, so no visible
			// set can be worked out from it.
			if (engine && engine->GetClusterForOrigin(landmark->GetAbsOrigin()) < 0)
				Warning("trigger_changelevel to map %s has a landmark embedded in solid!\n"
						"This will break level transitions!\n",
						m_szMapName);
		}
		if (g_debug_transitions.GetInt() && !gEntList.FindEntityByClassname(nullptr, "trigger_transition"))
			Warning("Map has no trigger_transition volumes for landmark %s\n", m_szLandmarkName);
		m_bTouched = false;
	}
	void TouchChangeLevel(CBaseEntity* other)
	{
		if (!other->IsPlayer())
			return;
		// A player flying through walls passes without leaving; one driving a vehicle leaves.
		auto* player = static_cast<CBasePlayer*>(other);
		if (!player->IsInAVehicle() && player->GetMoveType() == MOVETYPE_NOCLIP)
		{
			DevMsg("In level transition: %s %s\n", g_nextMap, g_nextLandmark);
			return;
		}
		ChangeLevelNow(other);
	}
	// In a one-player game a dead player cannot be carried on. Multiplayer is let through here and
	// turned down in ChangeLevelNow.
	void InputChangeLevel(InputData& data)
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (g_gameRules && !g_gameRules->IsMultiplayer() && player && player->GetLifeState() != 0)
			return;
		ChangeLevelNow(data.pActivator);
	}
	void ChangeLevelNow(CBaseEntity* activator)
	{
		if ((g_gameRules && g_gameRules->IsMultiplayer()) || m_bTouched)
			return;
		// Set before the checks below, so repeated touches or inputs run this once, and an attempt
		// they turn down counts as well. Activate clears it.
		m_bTouched = true;
		// A change started by a button or a relay has no player as activator; the local player is
		// tested in its place. Without any player the value 1 below lets the change go ahead
		// untested.
		CBaseEntity* player = activator && activator->IsPlayer() ? activator : UTIL_GetLocalPlayer();
		int inVolume = player ? InTransitionVolume(player, m_szLandmarkName) : 1;
		if (inVolume == 0)
		{
			DevMsg(2, "Player isn't in the transition volume %s, aborting\n", m_szLandmarkName);
			return;
		}
		CBaseEntity* landmark = FindLandmark(m_szLandmarkName);
		if (!landmark)
			return;
		// Visibility matters only when the landmark has no volumes; a player inside one has
		// already qualified.
		if (inVolume == 1 && player && !BoundsInPvsOf(player, landmark))
		{
			Warning("Player isn't in the landmark's (%s) PVS, aborting\n", m_szLandmarkName);
			return;
		}
		g_debugLevel = 0;
		// Must precede the output and the notification: IsEntityInTransition reads this name, and
		// BuildChangeLevelList compares with it to pick the landmark to trace.
		Q_strncpy(g_nextLandmark, m_szLandmarkName, kNameLength);
		Q_strncpy(g_nextMap, m_szMapName, kNameLength);
		m_hActivator = activator;
		m_OnChangeLevel.FireOutput(activator, this);
		NotifyEntitiesOutOfTransition(this);
		if (g_debug_transitions.GetInt())
		{
			Msg("CHANGE LEVEL: %s %s\n", g_nextMap, g_nextLandmark);
			// A dry run: the list is built as a save would build it, and the level stays.
			CSaveRestoreData* data = g_engineGlobals ? g_engineGlobals->pSaveData : nullptr;
			if (!data)
				data = SaveInit(0);
			if (data)
			{
				g_pGameSaveRestoreBlockSet->PreSave(data);
				data->levelCount = BuildChangeList(data->levelList, MAX_LEVEL_CONNECTIONS);
				g_pGameSaveRestoreBlockSet->PostSave();
			}
			// Unhooked so that the player, still standing in the volume, does not start the dry
			// run again.
			SetTouch(nullptr);
			return;
		}
		// A request with the two names, never console text: a name cannot smuggle in commands.
		if (engine)
			engine->ChangeLevel(g_nextMap, g_nextLandmark);
	}

	char m_szMapName[kNameLength] = {};
	char m_szLandmarkName[kNameLength] = {};
	COutputEvent m_OnChangeLevel;
	bool m_bTouched = false;
};
// m_bTouched is not in the table; Activate sets it. The two names have no key here because
// KeyValue fills them.
DATA_BEGIN(CChangeLevel)
DATA_AUTO_ARRAY(m_szMapName, FIELD_CHARACTER)
DATA_AUTO_ARRAY(m_szLandmarkName, FIELD_CHARACTER)
DATA_ENTITYFUNC(TouchChangeLevel)
DATA_INPUTFUNC(FIELD_VOID, "ChangeLevel", InputChangeLevel)
DATA_OUTPUT(m_OnChangeLevel, "OnChangeLevel")
DATA_END()
QV_ENTITY_FACTORY(trigger_changelevel, CChangeLevel);

// --- the adjacent-map list ----------------------------------------------------------------------

bool AddTransitionToList(levellist_t* list, int count, const char* mapName, const char* landmarkName,
						 CBaseEntity* landmark)
{
	if (!list || !mapName || !mapName[0] || !landmarkName || !landmarkName[0] || !landmark || !landmark->edict())
		return false;
	// A trigger that leads back to the current map is no neighbour. Map names are compared without
	// regard to case.
	if (g_engineGlobals && g_engineGlobals->mapname && strcasecmp(mapName, g_engineGlobals->mapname) == 0)
		return false;
	// An entry is a repeat only if landmark and map both match: two triggers to one map through
	// different landmarks give two entries.
	for (int i = 0; i < count; ++i)
	{
		if (list[i].pentLandmark == landmark->edict() && strcasecmp(list[i].mapName, mapName) == 0)
			return false;
	}
	// Writes at list[count] without knowing the capacity, so the caller must leave room;
	// ChangeList does so in its loop condition.
	Q_strncpy(list[count].mapName, mapName, sizeof(list[count].mapName));
	Q_strncpy(list[count].landmarkName, landmarkName, sizeof(list[count].landmarkName));
	list[count].pentLandmark = landmark->edict();
	list[count].vecLandmarkOrigin = landmark->GetAbsOrigin();
	return true;
}

namespace
{
// Walks the change-level triggers and keeps one entry for each distinct pair of map and landmark.
// Several triggers across one doorway thus share an entry.
int ChangeList(levellist_t* list, int capacity)
{
	int count = 0;
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "trigger_changelevel");
		 entity && count < capacity; entity = gEntList.FindEntityByClassname(entity, "trigger_changelevel"))
	{
		auto* trigger = dynamic_cast<CChangeLevel*>(entity);
		if (!trigger)
			continue;
		CBaseEntity* landmark = FindLandmark(trigger->m_szLandmarkName);
		if (landmark && AddTransitionToList(list, count, trigger->m_szMapName, trigger->m_szLandmarkName, landmark))
			++count;
	}
	return count;
}
} // namespace

int BuildChangeList(levellist_t* list, int capacity)
{
	int count = ChangeList(list, capacity);
	CSaveRestoreData* data = g_engineGlobals ? g_engineGlobals->pSaveData : nullptr;
	// Without a save in progress there is no entity table to mark, and the list of maps is the
	// whole result.
	if (!data || !data->table || data->tableCount <= 0)
		return count;
	// Reused for each level and overwritten each time, so the flags must be written to the table
	// before the next round.
	static CBaseEntity* entities[kMaxTravellers];
	static uint32_t entityFlags[kMaxTravellers];
	// Turns the search for an entity's table row into one lookup; otherwise each traveller of each
	// level would need a walk through the table.
	std::unordered_map<const CBaseEntity*, int> tableIndex;
	for (int i = 0; i < data->tableCount; ++i)
	{
		if (CBaseEntity* entity = data->table[i].hEnt.Get())
			tableIndex[entity] = i;
	}
	for (int level = 0; level < count; ++level)
	{
		CBaseEntity* landmark = CBaseEntity::FromEdict(list[level].pentLandmark);
		if (!landmark)
			continue;
		int travellers =
			BuildChangeLevelList(landmark, list[level].landmarkName, entities, entityFlags, kMaxTravellers);
		for (int j = 0; j < travellers; ++j)
		{
			auto found = tableIndex.find(entities[j]);
			// The low bits say which list entries an entity travels to, by index. A moveable
			// entity near the landmark of entry 2 is passed 0x20000000 | 4. Entities without a
			// table row are skipped.
			if (found != tableIndex.end())
				SetEntityTableFlags(data, found->second, static_cast<int>(entityFlags[j] | (1u << level)));
		}
	}
	return count;
}
