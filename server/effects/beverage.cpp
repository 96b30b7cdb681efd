// A vending machine's chute: each use drops one soda can, and the next only
// after a player has taken the last.
#include "server/effects/beverage.h"

#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"

namespace
{
const char* const kCanModel = "models/can.mdl";
} // namespace

DATA_BEGIN(CEnvBeverage)
DATA_FIELD(m_CanInDispenser, FIELD_BOOLEAN)
DATA_FIELD(m_nBeverageType, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_END()

QV_ENTITY_FACTORY(env_beverage, CEnvBeverage);

bool CEnvBeverage::KeyValue(const char* key, const char* value)
{
	// The compare ignores case, so a map may write "BeverageType"; keys not matched here fall
	// through to the base class.
	if (!Q_strcasecmp(key, "beveragetype"))
	{
		m_nBeverageType = MapEntity_KeyInteger(key, value);
		return true;
	}
	return BaseClass::KeyValue(key, value);
}

void CEnvBeverage::Precache() { PrecacheModel(kCanModel); }

void CEnvBeverage::Spawn()
{
	Precache();
	SetSolid(SHAPE_NONE);
	AddEffects(EFFECTF_NODRAW);
	m_CanInDispenser = false;
	// Health is the number of cans left. A map that sets none gets ten, while a negative count
	// stays and makes Use refuse.
	if (m_iHealth == 0)
		SetHealth(10);
}

void CEnvBeverage::Use(CBaseEntity*, CBaseEntity*, UseMode, float)
{
	if (m_CanInDispenser || m_iHealth < 1)
		return;
	// The machine is passed as the can's owner, which is how CanTouch finds its way back to the
	// flag.
	auto* can = static_cast<CBaseAnimating*>(Create("item_sodacan", GetAbsOrigin(), GetAbsAngles(), this));
	if (!can)
		return;
	// Type 6 draws a new skin from 0 to 5 for each can; another type is itself the skin, so 3
	// gives skin 3.
	can->NetworkSet(can->m_nSkin, m_nBeverageType == 6 ? EngineRandomInt(0, 5) : m_nBeverageType);
	// Set only once a can exists, so a failed Create uses up no stock and leaves the chute ready.
	m_CanInDispenser = true;
	NetworkSet(m_iHealth, m_iHealth - 1);
}

void CEnvBeverage::InputActivate(InputData& data) { Use(data.pActivator, data.pCaller, USEMODE_ON, 0.0f); }

DATA_BEGIN(CItemSoda)
DATA_THINKFUNC(CanThink)
DATA_ENTITYFUNC(CanTouch)
DATA_END()

QV_ENTITY_FACTORY(item_sodacan, CItemSoda);

void CItemSoda::Precache()
{
	PrecacheModel(kCanModel);
	PrecacheScriptSound("ItemSoda.Bounce");
}

void CItemSoda::Spawn()
{
	Precache();
	SetSolid(SHAPE_NONE);
	SetMoveType(MOVETYPE_FLYGRAVITY);
	SetModel(kCanModel);
	UTIL_SetSize(this, Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f));
	SetThink(&CItemSoda::CanThink);
	// For its first half second the can is not solid and has no touch handler, so it cannot be
	// taken until CanThink runs.
	SetNextThink(Now() + 0.5f);
}

void CItemSoda::CanThink()
{
	EmitSound("ItemSoda.Bounce");
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_TRIGGER);
	UTIL_SetSize(this, Vector(-8.0f, -8.0f, 0.0f), Vector(8.0f, 8.0f, 8.0f));
	SetThink(nullptr);
	SetTouch(&CItemSoda::CanTouch);
}

void CItemSoda::CanTouch(CBaseEntity* other)
{
	if (!other || !other->IsPlayer())
		return;
	other->TakeHealth(1.0f, 0);
	// The cast gives null when the owner is gone or is not a dispenser; the player is still
	// healed.
	if (auto* dispenser = dynamic_cast<CEnvBeverage*>(GetOwnerEntity()))
		dispenser->m_CanInDispenser = false;
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_NONE);
	SetAbsVelocity(Vector(0.0f, 0.0f, 0.0f));
	AddEffects(EFFECTF_NODRAW);
	// Removal is deferred, so clearing the handler keeps a second touch from healing twice.
	SetTouch(nullptr);
	UTIL_Remove(this);
}
