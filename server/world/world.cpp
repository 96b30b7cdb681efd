/*
 * Sets up a level when the world entity spawns and takes the game rules down when it is destroyed.
 * The constructor claims edict 0, KeyValue takes the map's settings, and Spawn ends in Precache,
 * which does the bulk of level start: it publishes the world for GetWorldEntity, then rebuilds the
 * rules, game systems, activity and event lists, sounds, light styles and AI data. Keys must be
 * set before Spawn, because Precache finishes by showing the chapter title. Much of this state is
 * global, so the order of steps in Precache matters.
 */
#include "server/world/world.h"
#include "server/world/sentences.h"
#include "server/animation/basecombatweapon.h"
#include "server/player/kr2_client.h"

#include <cstdio>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "shared/animation/eventlist.h"
#include "server/effects/soundent.h"
#include "server/effects/basetempentity.h"
#include "server/entity/eventqueue.h"
#include "server/entry/client.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "brodel1/math/collision.h"
#include "server/entry/recipientfilter.h"
#include "server/effects/temp_entities.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "shared/animation/activitylist.h"
#include "shared/entry/gamesystem.h"

// The key fields can be set straight from the map under the quoted names. The bounds are plain
// fields, because KeyValue parses their three numbers itself.
DATA_BEGIN(CWorld)
DATA_FIELD(m_flWaveHeight, FIELD_FLOAT)
DATA_KEYFIELD(m_iszChapterTitle, FIELD_STRING, "chaptertitle")
DATA_KEYFIELD(m_bStartDark, FIELD_BOOLEAN, "startdark")
DATA_KEYFIELD(m_bDisplayTitle, FIELD_BOOLEAN, "gametitle")
DATA_FIELD(m_WorldMins, FIELD_VECTOR)
DATA_FIELD(m_WorldMaxs, FIELD_VECTOR)
DATA_KEYFIELD(m_flMaxOccludeeArea, FIELD_FLOAT, "maxoccludeearea")
DATA_KEYFIELD(m_flMinOccluderArea, FIELD_FLOAT, "minoccluderarea")
DATA_KEYFIELD(m_flMaxPropScreenSpaceWidth, FIELD_FLOAT, "maxpropscreenwidth")
DATA_KEYFIELD(m_flMinPropScreenSpaceWidth, FIELD_FLOAT, "minpropscreenwidth")
DATA_END()

// The client's world takes its bounds, wave height and occlusion limits from here: precipitation
// that covers the whole level and the water and prop-fade code read them.
EXTERN_SEND_TABLE(DT_BaseEntity);
// Wave height travels in 8 bits over 0 to 8, so clients see it in steps of about 0.03. The chapter
// title and the title flag are not in this table and stay on the server.
QV_SERVER_CLASS_IMPL(CWorld, DT_WORLD)
SEND_TABLE_BEGIN(CWorld, DT_WORLD)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flWaveHeight), 8, PROPF_ROUNDUP, 0.0f, 8.0f),
	SendPropVector(SEND_MEMBER(m_WorldMins), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_WorldMaxs), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(m_bStartDark), 1, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flMaxOccludeeArea), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flMinOccluderArea), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flMaxPropScreenSpaceWidth), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flMinPropScreenSpaceWidth), 0, PROPF_NOSCALE), SEND_TABLE_END()

QV_ENTITY_FACTORY(worldspawn, CWorld);

namespace
{
// Set by Precache, not by the constructor, so a world that has been created but not yet spawned is
// not found. The destructor clears it only if it still points to that world.
CWorld* g_WorldEntity = nullptr;
const int kFlagWorldBrush = 0x1000000;
} // namespace

CWorld* GetWorldEntity() { return g_WorldEntity; }

namespace
{
// Indexed by style number. Letters run from "a", dark, to "z", brightest, with "m" as normal.
// Precache sends styles up to a literal 12, the last index here, so a pattern added to the table
// needs that loop extended too.
const char* const kDefaultLightStyles[] = {
	"m",
	"mmnmmommommnonmmonqnmmo",
	"abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba",
	"mmmmmaaaaammmmmaaaaaabcdefgabcdefg",
	"mamamamamama",
	"jklmnopqrstuvwxyzyxwvutsrqponmlkj",
	"nmonqnmomnmomomno",
	"mmmaaaabcdefgmmmmaaaammmaamm",
	"mmmaaammmaaammmabcdefaaaammmmabcdefmmmaaaa",
	"aaaaaaaazzzzzzzz",
	"mmamammmmammamamaaamammma",
	"abcdefghijklmnopqrrqponmlkjihgfedcba",
	"mmnnmmnnnmmnn",
};
constexpr int kDarkStyle = 63;
constexpr int kSpawnFlagMessageOnce = 0x1;
} // namespace

const char* GetDefaultLightstyleString(int styleIndex)
{
	// Numbers outside the table, negative ones included, fall through: 12 gives the last pattern,
	// 13 and -1 give "m", and 63 gives "a".
	if (styleIndex >= 0 && styleIndex < static_cast<int>(sizeof(kDefaultLightStyles) / sizeof(kDefaultLightStyles[0])))
		return kDefaultLightStyles[styleIndex];
	return styleIndex == kDarkStyle ? "a" : "m";
}

CWorld::CWorld()
{
	AddEFlags(0x400);
	// The world always owns edict 0.
	AddEFlags(EFLAG_NO_AUTO_EDICT_ATTACH);
	// Without an engine, the world is built with no edict.
	if (engine)
		NetworkProp()->AttachEdict(engine->CreateEdict(0));
	ActivityList_Init();
	EventList_ResetHighestNumber();
	SetSolid(SHAPE_BSP);
	SetMoveType(MOVETYPE_NONE);
}

CWorld::~CWorld()
{
	ActivityList_Free();
	EventList_Clear();
	// If another world has been published since, the rules now belong to that one and must survive
	// this destructor.
	if (g_WorldEntity != this)
		return;
	g_WorldEntity = nullptr;
	// The rules live exactly as long as the level's world.
	if (g_gameRules)
	{
		// The rules get their shutdown call while the global pointer still reaches them, and are
		// deleted after it.
		g_gameRules->LevelShutdown();
		delete g_gameRules;
		g_gameRules = nullptr;
	}
}

void CWorld::Spawn()
{
	SetLocalOrigin(Vector(0, 0, 0));
	SetLocalAngles(QAngle(0, 0, 0));
	// Model 1 is the map's own geometry. The entity's model name is read back from it, and a
	// missing or empty name becomes STRING_NONE.
	SetModelIndex(1);
	if (modelinfo)
	{
		const char* name = modelinfo->GetModelName(modelinfo->GetModel(1));
		m_ModelName = name && name[0] ? AllocPooledString(name) : STRING_NONE;
	}
	UpdateTransmitState();
	AddFlag(kFlagWorldBrush);
	// Drops events still queued from an earlier level. The world is the first entity to spawn, so
	// no event of this level is lost.
	g_EventQueue.Reset();
	Precache();
}

void CWorld::Precache()
{
	// A new level is never over, whatever the last one was, and hands out its spawn points afresh.
	g_fGameOver = false;
	ResetLastSpawnPoint();
	// Published before the rules and game systems start, so that code they run can already find
	// the world.
	g_WorldEntity = this;
	if (cvar)
	{
		// Put back to fixed values at each level start, so a change made during the last level
		// does not carry over.
		if (ConVar* stepSize = cvar->FindVar("sv_stepsize"))
			stepSize->SetValueInt(18);
		if (ConVar* roomType = cvar->FindVar("room_type"))
			roomType->SetValueInt(0);
	}

	// Rules left from before are deleted and the pointer cleared before new ones are installed. It
	// therefore never points to freed rules, and the later steps test it for null.
	delete g_gameRules;
	g_gameRules = nullptr;
	InstallGameRules();

	CSoundEnt::InitSoundEnt();
	// Precaching is opened before the game systems start and before the precache calls further
	// down.
	SetAllowPrecache(true);
	IGameSystem::LevelInitPreEntityAllSystems(g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "");
	if (g_gameRules)
		g_gameRules->CreateStandardEntities();
	// Both lists are emptied before the shared entries are registered, so entries from an earlier
	// level neither remain nor appear twice.
	ActivityList_Free();
	ActivityList_RegisterSharedActivities();
	EventList_Clear();
	EventList_AddSharedEvents();
	InitBodyQueue();
	LoadSentenceList();
	PrecacheCommonWeaponEffects();
	if (g_gameRules)
		g_gameRules->Precache();
	PrecacheAllTempEntities();
	// Each level starts in the game's own language, with the gibs and water sounds every level can use.
	if (ConVar* language = cvar ? cvar->FindVar("g_Language") : nullptr)
		language->SetValueInt(0);
	PrecacheModel("models/gibs/hgibs.mdl");
	PrecacheScriptSound("BaseEntity.EnterWater");
	PrecacheScriptSound("BaseEntity.ExitWater");

	if (engine)
	{
		// Styles 13 to 62 are not sent here; only 63, the dark one, follows separately.
		for (int style = 0; style <= 12; ++style)
			engine->LightStyle(style, GetDefaultLightstyleString(style));
		engine->LightStyle(kDarkStyle, GetDefaultLightstyleString(kDarkStyle));
	}

	CAI_NetworkManager::StartUp();
	g_AI_SchedulesManager.LoadAllSchedules();
	if (g_gameRules)
		g_gameRules->InitDefaultAIRelationships();
	PrecacheGameResources();

	// Comes last because it may create and spawn another entity, which needs the rules and systems
	// set up above.
	ShowChapterTitle();
}

// Without an engine, a name, a valid decal index or the temp entity system, no decal is shown. A
// trace with a hit box also sends its start point and box number; otherwise the end point alone is
// enough.
void CWorld::DecalTrace(TraceResult* trace, const char* decalName)
{
	const int index = engine && decalName ? engine->PrecacheDecal(decalName) : -1;
	if (index < 0 || !g_pTempEntsSystem)
		return;
	CBroadcastRecipientFilter filter;
	if (trace->hitbox != 0)
		g_pTempEntsSystem->Decal(filter, 0.0f, &trace->endpos, &trace->startpos, 0, trace->hitbox, index);
	else
		g_pTempEntsSystem->WorldDecal(filter, 0.0f, &trace->endpos, index);
}

void CWorld::ShowChapterTitle()
{
	if (!m_iszChapterTitle)
		return;
	DevMsg(2, "Chapter title: %s\n", STRING(m_iszChapterTitle));
	// The message entity belongs to the map effects; a game without it shows no title.
	if (EntityFactoryDictionary()->FindFactory("env_message"))
	{
		if (CBaseEntity* message = CreateEntityByName("env_message"))
		{
			message->KeyValue("message", STRING(m_iszChapterTitle));
			message->AddSpawnFlags(kSpawnFlagMessageOnce);
			DispatchSpawn(message);
			// Set after the spawn, so the message entity's own Spawn cannot replace it. One second
			// later the think uses the entity, and that shows the title.
			message->SetThink(&CBaseEntity::SUB_CallUseToggle);
			message->SetNextThink(Now() + 1.0f);
		}
	}
	// Cleared, so a restored level does not show the title again.
	m_iszChapterTitle = STRING_NONE;
}

// Key names are compared without regard to case. The sky name and the new-unit mark go to a
// console variable and the game DLL, so the world keeps no copy of them.
bool CWorld::KeyValue(const char* keyName, const char* value)
{
	if (Q_strcasecmp(keyName, "skyname") == 0)
	{
		if (ConVar* skyName = cvar ? cvar->FindVar("sv_skyname") : nullptr)
			skyName->SetValueString(value);
	}
	else if (Q_strcasecmp(keyName, "newunit") == 0)
	{
		if (atoi(value) != 0)
			g_ServerGameDLL.SetNewUnitFlag();
	}
	else if (Q_strcasecmp(keyName, "world_mins") == 0)
	{
		// "-1024 -1024 -64" fills x, y and z in that order. A shorter text changes only the
		// numbers it has.
		sscanf(value, "%f %f %f", &m_WorldMins.x, &m_WorldMins.y, &m_WorldMins.z);
	}
	else if (Q_strcasecmp(keyName, "world_maxs") == 0)
	{
		sscanf(value, "%f %f %f", &m_WorldMaxs.x, &m_WorldMaxs.y, &m_WorldMaxs.z);
	}
	else
	{
		// Keys such as "startdark" and "chaptertitle" are left to the base class, which finds them
		// through the data table above.
		BaseClass::KeyValue(keyName, value);
	}
	return true;
}
