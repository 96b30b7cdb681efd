// The rules base: the answers every rules class starts from, the skill level,
// the registry of rules classes by name and their installation at level start.
#include "server/player/gamerules.h"

#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/game_events.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/stringtable.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules_proxy.h"
#include "server/player/player.h"
#include "server/player/player_resource.h"
#include "server/player/voice_gamemgr.h"
#include "shared/gameplay/ammodef.h"

// Installs one rules object per level and gives the default answers that derived rules classes
// override. Factories link themselves into a list as they are constructed; InstallGameRules picks
// a class name from the server settings, and InitGameRules deletes the old object, finds the
// factory and runs it. The base constructor publishes the new object in g_gameRules, which is how
// InitGameRules knows that creation worked. The proxy entity registers itself in the same way, so
// that NotifyRulesProxyChanged can reach it.
CGameRules* g_gameRules = nullptr;
bool g_fGameOver = false;
IStringTable* g_pStringTableGameRulesCreation = nullptr;

namespace
{
ConVar skill("skill", "0");
ConVar mp_forcecamera("mp_forcecamera", "0", 0x2000, "Restricts spectator modes for dead players");
ConVar mp_allowspectators("mp_allowspectators", "1.0", 0x2000,
						  "toggles whether the server allows spectator mode or not");
ConVar mp_friendlyfire("mp_friendlyfire", "0", 0x2100);

// 0 until the first rules object reads "skill".
int g_iSkillLevel = 0;

const ViewVectors g_DefaultViewVectors = {
	Vector(0, 0, 64), Vector(-16, -16, 0),   Vector(16, 16, 72), Vector(-16, -16, 0), Vector(16, 16, 36),
	Vector(0, 0, 28), Vector(-10, -10, -10), Vector(10, 10, 10), Vector(0, 0, 14),
};

// Head of the factory list. It is constant-initialized, so it is already null before the
// constructor of any static factory runs, whatever the order of the source files.
GameRulesFactory* g_gameRulesFactories = nullptr;

CGameRulesProxy* g_gameRulesProxy = nullptr;

// A missing variable, or a missing convar interface, reads as 0, so callers see such a setting as
// switched off.
int ConVarInt(const char* name)
{
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	return var ? var->GetInt() : 0;
}
} // namespace

// --- registry and installation -------------------------------------------------------

GameRulesFactory::GameRulesFactory(const char* className, CreateGameRulesFn fn)
	: m_pClassName(className), m_pFn(fn), m_pNext(g_gameRulesFactories)
{
	// The initializer list has already saved the old head in m_pNext, so this pushes to the front.
	// The search therefore meets the latest registration of a duplicated name first.
	g_gameRulesFactories = this;
}

// Matching ignores case. A null name matches nothing and yields null, as an unknown name does.
GameRulesFactory* GameRulesFactory::FindByName(const char* name)
{
	for (GameRulesFactory* factory = g_gameRulesFactories; factory; factory = factory->m_pNext)
	{
		if (name && Q_strcasecmp(factory->m_pClassName, name) == 0)
			return factory;
	}
	return nullptr;
}

void InitGameRules(const char* className)
{
	// The old rules go before the name is looked up, so a failed lookup leaves g_gameRules null
	// rather than pointing at the previous level's object.
	delete g_gameRules;
	g_gameRules = nullptr;

	GameRulesFactory* factory = GameRulesFactory::FindByName(className);
	if (!factory)
	{
		Error("InitGameRules: missing gamerules class '%s' on the server", className ? className : "");
		return;
	}
	factory->m_pFn();
	// The factory's result is not used: success means that the CGameRules constructor has set the
	// global.
	if (!g_gameRules)
	{
		Error("InitGameRules: game rules entity (%s) not created", className);
		return;
	}
	if (g_pStringTableGameRulesCreation)
	{
		// The length counts the terminating zero, so "CKestrune2" is stored as 11 bytes.
		g_pStringTableGameRulesCreation->AddString("classname", static_cast<int32_t>(strlen(className) + 1), className);
	}
}

// Without deathmatch mp_teamplay is not consulted at all. With deathmatch 1 and mp_teamplay 1 the
// choice is CTeamplayRules; with mp_teamplay 0 it is CMultiplayRules.
void InstallGameRules()
{
	if (!g_engineGlobals || !g_engineGlobals->deathmatch)
		InitGameRules("CKestrune2");
	else if (ConVarInt("mp_teamplay") > 0)
		InitGameRules("CTeamplayRules");
	else
		InitGameRules("CMultiplayRules");
}

// Copies mp_teamplay into the engine globals each frame. Changing the variable during a level
// alters only this flag here; the installed rules object stays the same.
void GameStartFrame()
{
	QV_PROFILE_BUDGET("GameStartFrame()", QV_BUDGET_OTHER);
	// After the game ended the flag keeps the value the game was played with.
	if (!g_fGameOver && g_engineGlobals)
		g_engineGlobals->teamplay = ConVarInt("mp_teamplay") != 0;
}

void NotifyRulesProxyChanged()
{
	if (g_gameRulesProxy)
		g_gameRulesProxy->NetworkStateChanged();
}

void CreateGameRulesStringTable()
{
	// The table has room for one entry, the "classname" string that InitGameRules adds.
	g_pStringTableGameRulesCreation = networkstringtable->CreateStringTable("GameRulesCreation", 1);
}

// --- the proxy entity ----------------------------------------------------------------

CGameRulesProxy::CGameRulesProxy() { g_gameRulesProxy = this; }

CGameRulesProxy::~CGameRulesProxy()
{
	// If a newer proxy was constructed before this one is destroyed, the pointer already belongs
	// to the newer one and must not be cleared.
	if (g_gameRulesProxy == this)
		g_gameRulesProxy = nullptr;
}

int CGameRulesProxy::ObjectCaps() { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }

// Sent to clients regardless of where they are, since the state of the rules is not tied to what a
// player can see.
int CGameRulesProxy::UpdateTransmitState() { return SetTransmitState(FL_EDICT_ALWAYS); }

void CGameRulesProxy::Spawn()
{
	BaseClass::Spawn();
	UpdateTransmitState();
}

// The rules' own fields travel in the tables of the proxy classes that derive from this one.
QV_SERVER_CLASS_IMPL(CGameRulesProxy, DT_GameRulesProxy)
SEND_TABLE_BEGIN(CGameRulesProxy, DT_GameRulesProxy)
SEND_TABLE_END()

CGameRulesProxy* CGameRulesProxy::Current() { return g_gameRulesProxy; }

// --- the rules object ----------------------------------------------------------------

CGameRules::CGameRules()
{
	// Set in the base constructor, so every derived rules class is published without code of its
	// own.
	g_gameRules = this;
	// A game that ended on the last level must not end the new one at its first frame.
	g_fGameOver = false;
	GetVoiceGameMgr()->Init(g_pVoiceGameMgrHelper, g_engineGlobals ? g_engineGlobals->maxClients : 1);
	// Drops damage gathered under the previous rules, which EndGameFrame would otherwise deliver
	// in the new game.
	ClearMultiDamage();
}

CGameRules::~CGameRules()
{
	// Clears the global only while it still names this object, so that destroying an old object
	// cannot unpublish its successor.
	if (g_gameRules == this)
		g_gameRules = nullptr;
}

void CGameRules::FrameUpdatePostEntityThink()
{
	QV_PROFILE_BUDGET("CGameRules::FrameUpdatePostEntityThink", QV_BUDGET_OTHER);
	Think();
}

bool CGameRules::SwitchToNextBestWeapon(CBaseCombatCharacter*, CBaseCombatWeapon*) { return false; }
CBaseCombatWeapon* CGameRules::GetNextBestWeapon(CBaseCombatCharacter*, CBaseCombatWeapon*) { return nullptr; }

// The pair is first sorted so that a <= b, which makes the answer independent of argument order:
// (11, 5) and (5, 11) both become a=5, b=11 and give false. The tests run in order and the first
// match decides, so a new rule must be written for the sorted pair and placed with the earlier
// ones in mind.
bool CGameRules::ShouldCollide(int collisionGroup0, int collisionGroup1)
{
	int a = collisionGroup0 < collisionGroup1 ? collisionGroup0 : collisionGroup1;
	int b = collisionGroup0 < collisionGroup1 ? collisionGroup1 : collisionGroup0;
	if (a == 10 || b == 10)
		return false;
	// Applies only when 14 is the higher group: (9, 14) gets through, (0, 14) does not, and (14,
	// 15) is not caught here.
	if (b == 14 && a != 9)
		return false;
	if (a == 5 && b == 15)
		return false;
	// Group 0 sorts below these two, so (0, 1) and (0, 2) pass this test and end up colliding.
	if (a == 1 || a == 2)
		return false;
	// Group 16 collides with group 0 alone.
	if (a == 16 || (b == 16 && a != 0))
		return false;
	if ((a == 3 && b == 3) || (a == 6 && b == 6))
		return false;
	// Decides only pairs where 4 is the higher group: (0, 4) collides, (3, 4) and (4, 4) do not,
	// while (4, 5) goes on to the later tests.
	if (b == 4)
		return a == 0;
	if (b == 13 && (a == 1 || a == 11 || a == 13))
		return false;
	if (b == 11 && (a == 5 || a == 7 || a == 9))
		return false;
	// Group 12 collides with group 7 alone; even (0, 12) gives false.
	if (a == 12 || b == 12)
		return a == 7;
	return true;
}

int CGameRules::DefaultFOV() { return 90; }
const ViewVectors* CGameRules::GetViewVectors() const { return &g_DefaultViewVectors; }

// A null attacker counts as a non-player and gets the NPC damage value.
float CGameRules::GetAmmoDamage(CBaseEntity* attacker, CBaseEntity*, int ammoIndex)
{
	CAmmoDef* ammo = GetAmmoDef();
	if (attacker && attacker->IsPlayer())
		return static_cast<float>(ammo->PlrDamage(ammoIndex));
	return static_cast<float>(ammo->NPCDamage(ammoIndex));
}

const char* CGameRules::GetWeaponScriptKey() { return nullptr; }
void CGameRules::LevelShutdown() {}
void CGameRules::Precache() {}

// The global entry named "skill.cfg" marks that the config has already been run. While it exists,
// calls without force return early and leave the skill level untouched.
void CGameRules::RefreshSkillData(bool force)
{
	if (!force && GlobalEntity_GetIndex("skill.cfg") >= 0)
		return;
	GlobalEntity_Add("skill.cfg", g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "",
					 GLOBAL_ON);

	ConVar* level = cvar ? cvar->FindVar("skill") : nullptr;
	// The level is read before the config runs, and falls back to 1 if the variable cannot be
	// found.
	SetSkillLevel(level ? level->GetInt() : 1);

	engine->ServerCommand("exec skill.cfg\n");
	// ServerCommand only queues the text; executing the queue here puts the config's values in
	// place before this method returns.
	engine->ServerExecute();
}

// Damage summed during the frame and never applied would be lost silently;
// say so, and deliver it.
void CGameRules::EndGameFrame()
{
	// No target is taken to mean that nothing is pending.
	CBaseEntity* target = g_MultiDamage.GetTarget();
	if (!target)
		return;
	Warning("Unapplied multidamage left in the system:\nTarget: %s\nInflictor: %s\nAttacker: %s\nDamage: %.2f\n",
			CBaseEntity::GetDebugName(target), CBaseEntity::GetDebugName(g_MultiDamage.GetInflictor()),
			CBaseEntity::GetDebugName(g_MultiDamage.GetAttacker()), g_MultiDamage.GetDamage());
	ApplyMultiDamage();
}

bool CGameRules::IsSkillLevel(int level) { return GetSkillLevel() == level; }
int CGameRules::GetSkillLevel() { return g_iSkillLevel; }
void CGameRules::OnSkillLevelChanged(int) {}

void CGameRules::SetSkillLevel(int level)
{
	int clamped = level < SKILL_EASY ? SKILL_EASY : (level > SKILL_HARD ? SKILL_HARD : level);
	// Compares the clamped value, so an out-of-range request that clamps to the current level does
	// not trigger the hook. The level lives outside the rules object, so a new object that keeps
	// the old level gets no OnSkillLevelChanged call either.
	if (clamped == g_iSkillLevel)
		return;
	// Stored before the hook runs, so an override that calls GetSkillLevel sees the new level.
	g_iSkillLevel = clamped;
	OnSkillLevelChanged(clamped);
}

bool CGameRules::TeamplayActive() { return false; }
const char* CGameRules::GetGameDescription() { return "Kestrune 2"; }
bool CGameRules::PlayerCanTakeDamage(CBasePlayer*, CBaseEntity*) { return true; }
bool CGameRules::ShouldAutoAim(CBasePlayer*, EdictSlot*) { return true; }
float CGameRules::GetAutoAimScale(CBasePlayer*) { return 1.0f; }
bool CGameRules::ShouldUseRobustRadiusDamage(CBaseEntity*) { return false; }

bool CGameRules::FallDeathFadesScreen(CBasePlayer*) { return true; }

// Returns null for a null player or when no spawn point is found, and in both cases moves nobody.
CBaseEntity* CGameRules::GetPlayerSpawnSpot(CBasePlayer* player)
{
	CBaseEntity* spot = player ? player->EntSelectSpawnPoint() : nullptr;
	if (!spot)
		return spot;
	// One unit above the spot, so that the player does not start embedded in the floor.
	player->SetAbsOrigin(spot->GetAbsOrigin() + Vector(0, 0, 1));
	player->SetAbsVelocity(vec3_origin);
	player->SetLocalAngles(spot->GetLocalAngles());
	player->m_Local.Set(player->m_Local.m_vecPunchAngle, QAngle(0, 0, 0));
	// The punch velocity is zeroed together with the angle; what was left of it could otherwise
	// kick the view again after the spawn.
	player->m_Local.Set(player->m_Local.m_vecPunchAngleVel, QAngle(0, 0, 0));
	player->SnapEyeAngles(spot->GetLocalAngles());
	return spot;
}

bool CGameRules::IsSpawnPointValid(CBaseEntity* spot, CBaseEntity* player)
{
	if (!spot->IsTriggered(player))
		return false;
	// Passing the previous hit back in continues the search through all entities within 128 units.
	// Only other players block the spot; the spawning player may already be standing there.
	for (CBaseEntity* other = gEntList.FindEntityInSphere(nullptr, spot->GetAbsOrigin(), 128.0f); other;
		 other = gEntList.FindEntityInSphere(other, spot->GetAbsOrigin(), 128.0f))
	{
		if (other->IsPlayer() && other != player)
			return false;
	}
	return true;
}

bool CGameRules::AllowAutoTargetCrosshair() { return true; }

// Only commands from players reach the voice manager, whose answer is returned; from anyone else
// the command counts as not handled.
bool CGameRules::ClientCommand(const char* command, CBaseEntity* player)
{
	if (player && player->IsPlayer())
		return GetVoiceGameMgr()->ClientCommand(player, command);
	return false;
}

void CGameRules::ClientSettingsChanged(CBasePlayer* player) { ChangePlayerName(player, true); }

// Names reach the chat line only as its parameters: a name is never read as a format.
void CGameRules::ChangePlayerName(CBasePlayer* player, bool announceInChat)
{
	if (!player || !engine)
		return;
	const char* wanted = engine->GetClientConVarValue(player->entindex(), "name");
	const char* current = player->GetPlayerName();
	// An empty current name stops here, before SetPlayerName, so this method replaces a name but
	// does not assign the first one. The comparison is case-sensitive: "bob" to "Bob" is a change.
	if (!wanted || !current || !current[0] || strcmp(wanted, current) == 0)
		return;
	const std::string oldName = current;
	if (announceInChat)
		UTIL_ClientPrintAll(PRINT_TO_TALK, "%s1 changed name to %s2\n", oldName.c_str(), wanted);
	// The rename below still happens when no event can be created.
	if (IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("player_changename") : nullptr)
	{
		event->SetInt("userid", player->GetUserID());
		event->SetString("oldname", oldName.c_str());
		event->SetString("newname", wanted);
		gameeventmanager->FireEvent(event);
	}
	// Set last, so code that handles the event still finds the old name on the player.
	player->SetPlayerName(wanted);
}

const char* CGameRules::GetCustomKillText(const CTakeDamageInfo&) { return nullptr; }
float CGameRules::AdjustPlayerDamageInflicted(float damage) { return damage; }
void CGameRules::AdjustPlayerDamageTaken(CTakeDamageInfo*) {}
bool CGameRules::CanHavePlayerItem(CBasePlayer*, CBaseCombatWeapon*) { return true; }

bool CGameRules::CanHaveAmmo(CBaseCombatCharacter* character, const char* ammoName)
{
	// The name is only resolved to an index; the overload below makes the decision and refuses
	// negative indices.
	return CanHaveAmmo(character, GetAmmoDef()->Index(ammoName));
}

bool CGameRules::CanHaveAmmo(CBaseCombatCharacter* character, int ammoIndex)
{
	if (ammoIndex < 0)
		return false;
	int carried = character ? character->GetAmmoCount(ammoIndex) : 0;
	// With a limit of 30, carrying 29 allows more and carrying 30 does not. A null character
	// counts as carrying none.
	return carried < GetAmmoDef()->MaxCarry(ammoIndex);
}

float CGameRules::GetAmmoQuantityScale(int) { return 1.0f; }
void CGameRules::InitDefaultAIRelationships() {}
const char* CGameRules::AIClassText(int) { return nullptr; }
float CGameRules::SuitChargerRechargeTime() { return 0.0f; }
// The base has no teams: no name maps to an index, and team names come back as empty strings, not
// null.
int CGameRules::GetTeamIndex(const char*) { return -1; }
const char* CGameRules::GetIndexedTeamName(int) { return ""; }
bool CGameRules::IsValidTeam(const char*) { return true; }
void CGameRules::ChangePlayerTeam(CBasePlayer*, const char*, bool, bool) {}
const char* CGameRules::SetDefaultPlayerTeam(CBasePlayer*) { return ""; }
void CGameRules::UpdateClientData(CBasePlayer*) {}
bool CGameRules::OffInMultiplayer() { return true; }
bool CGameRules::PlayFootstepSounds(CBasePlayer*) { return true; }
void CGameRules::EndMultiplayerGame() {}

// The return value is constant; the outcome of the move is found in the trace result.
float CGameRules::TraceNPCMove(CBaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
							   TraceResult* trace)
{
	UTIL_TraceEntity(entity, start, end, mask, trace);
	return 1.0f;
}

// If creation fails or yields another class, the cast stores null in the handle, so users of
// g_hPlayerResource must allow for that.
void CGameRules::CreateStandardEntities()
{
	// The resource is never saved, so a level restored from a saved game makes it
	// afresh like a new one.
	g_hPlayerResource = dynamic_cast<CPlayerResource*>(CBaseEntity::Create("player_manager", vec3_origin, vec3_angle));
}

const char* CGameRules::GetChatPrefix(bool teamOnly, CBasePlayer*) { return teamOnly ? "(TEAM)" : ""; }
const char* CGameRules::GetChatLocation(bool, CBasePlayer*) { return nullptr; }
const char* CGameRules::GetChatFormat(bool, CBasePlayer*) { return nullptr; }
