/*
 * Holds the client's one rules object and replaces it whenever the server's class name arrives.
 * Registration objects link themselves into a list as they are constructed; the string table
 * callback deletes the old rules, finds the new name in that list and runs its factory. Factories
 * return nothing: the rules constructor publishes the object through the pointer that GameRules()
 * reads. The proxy entity is tracked by a pointer of its own in the same way.
 */
#include "client/entry/c_gamerules.h"

#include <strings.h>

#include <cstring>

#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/stringtable.h"
#include "shared/gameplay/ammodef.h"

namespace
{
C_GameRules* g_gameRules = nullptr;
C_GameRulesProxy* g_gameRulesProxy = nullptr;
// Null before any constructor runs, so registrations can link themselves in during static
// initialisation whatever their order.
CGameRulesRegister* g_pRulesHead = nullptr;

// Collision groups of the shared numbering that the pair test names.
enum
{
	COLGROUP_NONE = 0,
	COLGROUP_DEBRIS = 1,
	COLGROUP_DEBRIS_TRIGGER = 2,
	COLGROUP_INTERACTIVE_DEBRIS = 3,
	COLGROUP_INTERACTIVE = 4,
	COLGROUP_PLAYER = 5,
	COLGROUP_BREAKABLE_GLASS = 6,
	COLGROUP_VEHICLE = 7,
	COLGROUP_PLAYER_MOVEMENT = 8,
	COLGROUP_NPC = 9,
	COLGROUP_IN_VEHICLE = 10,
	COLGROUP_WEAPON = 11,
	COLGROUP_VEHICLE_CLIP = 12,
	COLGROUP_PROJECTILE = 13,
	COLGROUP_DOOR_BLOCKER = 14,
	COLGROUP_PASSABLE_DOOR = 15,
	COLGROUP_DISSOLVING = 16,
};

// Values are matched to the members by position, so their order must follow ViewVectors.
const PlayerViewVectors g_DefaultViewVectors = {
	Vector(0, 0, 64), Vector(-16, -16, 0),   Vector(16, 16, 72), Vector(-16, -16, 0), Vector(16, 16, 36),
	Vector(0, 0, 28), Vector(-10, -10, -10), Vector(10, 10, 10), Vector(0, 0, 14),
};

// The pointer is not lost: the constructor stores it in g_gameRules, and DestroyGameRules deletes
// it from there.
template <class T> void CreateRules() { new T; }

CGameRulesRegister g_MultiplayRules("CMultiplayRules", CreateRules<C_MultiplayRules>);
// A team game answers the client's rule questions as any multiplayer game does; without the
// name a server started with "mp_teamplay" would stop every client that joins it.
CGameRulesRegister g_TeamplayRules("CTeamplayRules", CreateRules<C_MultiplayRules>);
} // namespace

C_GameRules* GameRules() { return g_gameRules; }

C_GameRules::C_GameRules() { g_gameRules = this; }

C_GameRules::~C_GameRules()
{
	// If a newer object has already taken the pointer, destroying the older one must not clear it.
	if (g_gameRules == this)
		g_gameRules = nullptr;
}

bool C_GameRules::ShouldCollide(int group0, int group1)
{
	// Sorting the pair makes the answer independent of argument order and lets each test below
	// assume a <= b. Order matters in those tests: a pair is settled by the first one it matches.
	const int a = group0 < group1 ? group0 : group1;
	const int b = group0 < group1 ? group1 : group0;
	if (a == COLGROUP_IN_VEHICLE || b == COLGROUP_IN_VEHICLE)
		return false;
	if (b == COLGROUP_DOOR_BLOCKER && a != COLGROUP_NPC)
		return false;
	if (a == COLGROUP_PLAYER && b == COLGROUP_PASSABLE_DOOR)
		return false;
	// Debris against group 0 sorts to a = 0, b = 1 and passes this test, so debris still meets the
	// ungrouped world but nothing numbered above it.
	if (a == COLGROUP_DEBRIS || a == COLGROUP_DEBRIS_TRIGGER)
		return false;
	if (a == COLGROUP_DISSOLVING || (b == COLGROUP_DISSOLVING && a != COLGROUP_NONE))
		return false;
	if (a == b && (a == COLGROUP_INTERACTIVE_DEBRIS || a == COLGROUP_BREAKABLE_GLASS))
		return false;
	if (b == COLGROUP_INTERACTIVE && a != COLGROUP_NONE)
		return false;
	if (b == COLGROUP_PROJECTILE &&
		(a == COLGROUP_DEBRIS || a == COLGROUP_WEAPON || a == COLGROUP_PROJECTILE))
		return false;
	if (b == COLGROUP_WEAPON &&
		(a == COLGROUP_PLAYER || a == COLGROUP_VEHICLE || a == COLGROUP_NPC))
		return false;
	// A vehicle clip meets vehicles alone: 7 with 12 gives true, 0 with 12 gives false.
	if (a == COLGROUP_VEHICLE_CLIP || b == COLGROUP_VEHICLE_CLIP)
		return a == COLGROUP_VEHICLE;
	return true;
}

const PlayerViewVectors* C_GameRules::GetViewVectors() const { return &g_DefaultViewVectors; }

float C_GameRules::GetAmmoDamage(C_BaseEntity* attacker, C_BaseEntity*, int ammoIndex)
{
	CAmmoDef* ammo = GetAmmoDef();
	// A null attacker counts as a non-player and gets the NPC figure.
	if (attacker && attacker->IsPlayer())
		return static_cast<float>(ammo->PlrDamage(ammoIndex));
	return static_cast<float>(ammo->NPCDamage(ammoIndex));
}

// --- the rules by name ------------------------------------------------------------------

CGameRulesRegister::CGameRulesRegister(const char* className, CreateFn create)
	: m_pClassName(className), m_pFn(create), m_pNext(g_pRulesHead)
{
	g_pRulesHead = this;
}

CGameRulesRegister* CGameRulesRegister::FindByName(const char* name)
{
	// The constructor links at the head, so of two registrations with the same name the later one
	// is found. A null name finds nothing.
	for (CGameRulesRegister* r = g_pRulesHead; r && name; r = r->m_pNext)
	{
		if (strcasecmp(r->m_pClassName, name) == 0)
			return r;
	}
	return nullptr;
}

void DestroyGameRules()
{
	delete g_gameRules;
	g_gameRules = nullptr;
}

void OnGameRulesCreationStringChanged(void*, IStringTable*, int32_t, const char*, const void* newData)
{
	// The old rules must go before the factory runs: the new constructor takes over g_gameRules,
	// so a later destroy would delete the new object. An unknown name therefore leaves no rules at
	// all.
	DestroyGameRules();
	const char* className = static_cast<const char*>(newData);
	CGameRulesRegister* factory = CGameRulesRegister::FindByName(className);
	if (!factory)
	{
		Error("OnGameRulesCreationStringChanged: missing gamerules class '%s' on the client",
			  className ? className : "");
		return;
	}
	factory->m_pFn();
	// The factory has no result to test, so the published pointer shows whether it made anything.
	if (!g_gameRules)
		Error("OnGameRulesCreationStringChanged: game rules entity (%s) not created", className);
}

void InstallGameRulesStringTableCallback(const char* tableName)
{
	// The engine makes the tables again for every level, so the table is found again each time it is named.
	if (!tableName || strcasecmp(tableName, "GameRulesCreation") != 0 || !networkstringtable)
		return;
	if (IStringTable* table = networkstringtable->FindTable(tableName))
		table->SetStringChangedCallback(nullptr, OnGameRulesCreationStringChanged);
}

// --- the proxy ---------------------------------------------------------------------------

C_GameRulesProxy::C_GameRulesProxy() { g_gameRulesProxy = this; }

C_GameRulesProxy::~C_GameRulesProxy()
{
	// Guards against an old proxy being destroyed after its replacement was constructed.
	if (g_gameRulesProxy == this)
		g_gameRulesProxy = nullptr;
}

C_GameRulesProxy* C_GameRulesProxy::Current() { return g_gameRulesProxy; }

QV_CLIENT_CLASS_IMPL(C_GameRulesProxy, DT_GameRulesProxy, CGameRulesProxy);
RECV_TABLE_BEGIN(C_GameRulesProxy, DT_GameRulesProxy)
RECV_TABLE_END()
