// What map logic can tell any NPC: its health, to ignore danger for a
// while, that a script runs it; and the reserved words scripts and scenes use to
// name the player, the enemy and the NPC itself.
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entry/server_clock.h"
#include "shared/entity/entity_consts.h"
#include "shared/physics/props_data.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
constexpr float kDefaultIgnoreDangerTime = 10.0f;
// Old scene files named targets without the "!": they still resolve, with a few reminders.
constexpr int kOldTargetWordWarnings = 4;
int g_selfWarnings = 0;
int g_playerWarnings = 0;

CBaseEntity* LocalPlayerIfSinglePlayer() { return g_engineGlobals->maxClients <= 1 ? UTIL_PlayerByIndex(1) : nullptr; }
} // namespace

void CAI_BaseNPC::InputSetHealth(InputData& data)
{
	const int wanted = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	// In 64 bits: a map may ask for any int, and the gap to the health can pass either end of an int.
	const long long change = static_cast<long long>(wanted) - GetHealth();
	if (change > 0)
		TakeHealth(static_cast<float>(change), DMG_GENERIC);
	else if (change < 0)
		TakeDamage(CTakeDamageInfo(this, this, static_cast<float>(-change), DMG_GENERIC));
}

void CAI_BaseNPC::InputIgnoreDangerSounds(InputData& data)
{
	float duration = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
	if (!(duration > 0.0f))
		duration = kDefaultIgnoreDangerTime;
	m_flIgnoreDangerSoundsUntil = Now() + duration;
}

void CAI_BaseNPC::InputStartScripting(InputData&) { m_bInAScript = true; }
void CAI_BaseNPC::InputStopScripting(InputData&) { m_bInAScript = false; }

CBaseEntity* CAI_BaseNPC::FindNamedEntity(const char* name)
{
	if (!name)
		return nullptr;
	if (!Q_strcasecmp(name, "!player") || !Q_strcasecmp(name, "!nearestfriend") || !Q_strcasecmp(name, "!friend"))
		return LocalPlayerIfSinglePlayer();
	if (!Q_strcasecmp(name, "!enemy"))
		return GetEnemy();
	if (!Q_strcasecmp(name, "!self") || !Q_strcasecmp(name, "!target1"))
		return this;
	if (!Q_strcasecmp(name, "self"))
	{
		if (g_selfWarnings < kOldTargetWordWarnings)
		{
			++g_selfWarnings;
			DevMsg("ERROR: \"self\" is no longer used, use \"!self\" in vcd instead!\n");
		}
		return this;
	}
	if (!Q_strcasecmp(name, "player"))
	{
		if (g_playerWarnings < kOldTargetWordWarnings)
		{
			++g_playerWarnings;
			DevMsg("ERROR: \"player\" is no longer used, use \"!player\" in vcd instead!\n");
		}
		return LocalPlayerIfSinglePlayer();
	}
	return gEntList.FindEntityByName(nullptr, name, this);
}

void CAI_BaseNPC::InputBreak(InputData&)
{
	m_takedamage = DAMAGEABLE_NO;
	AddSolidFlags(SOLIDF_NOT_SOLID);
	const Vector velocity = GetAbsVelocity();
	const QAngle spin = GetLocalAngularVelocity();
	const Vector angularVelocity(spin.x, spin.y, spin.z);
	breakpieceparams_t params(GetAbsOrigin(), GetAbsAngles(), velocity, angularVelocity);
	params.impactEnergyScale = 1.0f;
	params.defaultBurstScale = 100.0f;
	PropBreakableCreateAll(GetModelIndex(), VPhysicsGetObject(), params, this, -1, false);
	UTIL_Remove(this);
}

void CAI_BaseNPC::InputBeginRappel(InputData&) { BeginRappel(); }

CBaseEntity* CAI_BaseNPC::DropItem(const char* className, const Vector& origin, const QAngle& angles)
{
	if (!className || !*className)
	{
		DevMsg("DropItem() - No item name!\n");
		return nullptr;
	}
	CBaseEntity* item = CBaseEntity::Create(className, origin, angles, this);
	if (!item)
	{
		DevMsg("DropItem() - Didn't create!\n");
		return nullptr;
	}
	if (IPhysicsObject* physics = item->VPhysicsGetObject())
	{
		const float vx = enginerandom->RandomFloat(-64.0f, 64.0f);
		const float vy = enginerandom->RandomFloat(-64.0f, 64.0f);
		const Vector velocity(vx, vy, 0.0f);
		const float sx = enginerandom->RandomFloat(-300.0f, 300.0f);
		const float sy = enginerandom->RandomFloat(-300.0f, 300.0f);
		const float sz = enginerandom->RandomFloat(-300.0f, 300.0f);
		const Vector spin(sx, sy, sz);
		physics->SetVelocity(&velocity, &spin);
	}
	else
	{
		item->SetAbsVelocity(GetAbsVelocity());
		item->SetLocalAngularVelocity(QAngle(0.0f, enginerandom->RandomFloat(0.0f, 100.0f), 0.0f));
	}
	return item;
}

void CAI_BaseNPC::PickupWeapon(CBaseCombatWeapon* weapon)
{
	weapon->OnPickedUp(this);
	Weapon_Equip(weapon);
}

// --- the player's orders -----------------------------------------------------------------------

void CAI_BaseNPC::SetCommandGoal(const Vector& goal)
{
	m_vecCommandGoal = goal;
	// The move toward the old goal is no measure for the new one.
	m_CommandMoveMonitor.ClearMark();
}

// "No goal" is the invalid vector, as the schedule task that clears the goal and the player squad's orders give
// it and test for it; the zero vector, which the orders' own description gives, would send the NPC to the origin.
void CAI_BaseNPC::ClearCommandGoal() { SetCommandGoal(AI_InvalidCommandGoal()); }

CBasePlayer* CAI_BaseNPC::FindPlayerWithinRadius2D(const Vector& point, float radius)
{
	for (int index = 1; index <= g_engineGlobals->maxClients; ++index)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(index));
		if (!player)
			continue;
		const Vector offset = player->WorldSpaceCenter() - point;
		if (offset.x * offset.x + offset.y * offset.y <= radius * radius)
			return player;
	}
	return nullptr;
}
