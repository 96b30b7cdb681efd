#include "client/entities/world.h"

#include "client/entry/c_gamerules.h"
#include "client/hud/weapon_selection.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/eventlist.h"
#include "shared/gameplay/weapon_parse.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientmode.h"
#include "client/view/iviewrender.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"

int g_nFireballSprite = 0;
int g_nWaterExplosionSprite = 0;
int g_nSmokeSprite = 0;
int g_nBubblesSprite = 0;
int g_nBloodSpraySprite = 0;
int g_nBloodDropSprite = 0;
int g_nLaserBeamSprite = 0;
int g_nLaserDotSprite = 0;

namespace
{
C_World* g_pClientWorld = nullptr;
} // namespace

C_World* ClientWorldFactoryInit()
{
	if (!g_pClientWorld)
		g_pClientWorld = new C_World;
	return g_pClientWorld;
}

void ClientWorldFactoryShutdown()
{
	delete g_pClientWorld;
	g_pClientWorld = nullptr;
}

C_World* GetClientWorldEntity() { return g_pClientWorld; }

EXTERN_RECV_TABLE(DT_BaseEntity);
EXTERN_RECV_TABLE(DT_World);
namespace
{
// The world is made once at start-up: a level's world takes that object over.
IClientNetworkable* CreateClientWorld(int entityIndex, int serialNumber)
{
	C_World* world = GetClientWorldEntity();
	if (!world)
		return nullptr;
	world->Init(entityIndex, serialNumber);
	return world;
}
} // namespace
ClientClass g_C_World_ClassReg("CWorld", CreateClientWorld, nullptr, &REFERENCE_RECV_TABLE(DT_World));
ClientClass* C_World::GetClientClass() { return &g_C_World_ClassReg; }

RECV_TABLE_BEGIN(C_World, DT_World)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropFloat(RECV_MEMBER(m_flWaveHeight)),
	RecvPropVector(RECV_MEMBER(m_WorldMins)), RecvPropVector(RECV_MEMBER(m_WorldMaxs)),
	RecvPropInt(RECV_MEMBER(m_bStartDark)), RecvPropFloat(RECV_MEMBER(m_flMaxOccludeeArea)),
	RecvPropFloat(RECV_MEMBER(m_flMinOccluderArea)), RecvPropFloat(RECV_MEMBER(m_flMaxPropScreenSpaceWidth)),
	RecvPropFloat(RECV_MEMBER(m_flMinPropScreenSpaceWidth)),
RECV_TABLE_END()

bool C_World::Init(int entityIndex, int serialNumber)
{
	m_flWaveHeight = 0.0f;
	// Private activities and events are numbered afresh for the level.
	ActivityList_Init();
	EventList_ResetHighestNumber();
	// Set when the last level's world was released.
	RemoveEFlags(EFLAG_KILLME);
	return C_BaseEntity::Init(entityIndex, serialNumber);
}

// The world made at start-up is taken over by every level's world (CreateClientWorld) and freed only at
// shutdown (ClientWorldFactoryShutdown): a level's end leaves the object in place.
void C_World::Release()
{
	ActivityList_Free();
	ReleaseFromGame();
}

void C_World::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	if (modemanager)
		modemanager->SwitchMode(false, true);
	if (m_bStartDark && vieweffects)
	{
		// A second of black, then five seconds of fading in; fades already running are dropped.
		ScreenFade_t fade;
		fade.duration = 5 << 9;
		fade.holdTime = 1 << 9;
		fade.fadeFlags = FFADE_IN | FFADE_PURGE;
		fade.r = fade.g = fade.b = 0;
		fade.a = 255;
		vieweffects->Fade(fade);
	}
	if (engine)
	{
		engine->SetOcclusionParameters(m_flMaxOccludeeArea, m_flMinOccluderArea);
		engine->SetLevelScreenFadeRange(m_flMinPropScreenSpaceWidth, m_flMaxPropScreenSpaceWidth);
	}
}

void C_World::Precache()
{
	// The activities and animation events models name their sequences and events by.
	ActivityList_Free();
	ActivityList_RegisterSharedActivities();
	EventList_Clear();
	EventList_AddSharedEvents();
	// Every weapon script once, with the rules' key (none in this game, so only plain scripts are read).
	C_GameRules* rules = GameRules();
	PrecacheWeaponScripts(filesystem, rules ? rules->GetScriptKey() : nullptr, WeaponHudResource::LoadWeaponIcons);
	// The server precached these; the client only learns their indices.
	const struct
	{
		int* index;
		const char* name;
	} sprites[] = {
		{&g_nFireballSprite, "sprites/zerogxplode.vmt"}, {&g_nWaterExplosionSprite, "sprites/WXplo1.vmt"},
		{&g_nSmokeSprite, "sprites/steam1.vmt"},		 {&g_nBubblesSprite, "sprites/bubble.vmt"},
		{&g_nBloodSpraySprite, "sprites/bloodspray.vmt"}, {&g_nBloodDropSprite, "sprites/blood.vmt"},
		{&g_nLaserBeamSprite, "sprites/laserbeam.vmt"},	 {&g_nLaserDotSprite, "sprites/laserdot.vmt"},
	};
	for (const auto& sprite : sprites)
		*sprite.index = modelinfo ? modelinfo->GetModelIndex(sprite.name) : 0;
	RunPrecacheRegistrations();
}
