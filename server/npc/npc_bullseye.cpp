// The bullseye target and the list of all of them.
#include "server/npc/npc_bullseye.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/kr2_classes.h"
#include "shared/entry/gamesystem.h"
#include "shared/physics/contents.h"

// Keeps a target NPC that other characters can fight, and one shared list through which bullseyes
// are found in a cone. Each bullseye joins the list in PostConstructor and leaves it in its
// destructor; a game system empties it as a level ends. Spawn turns spawn flags into solidity,
// blood and damage settings, and the hit methods consult the flags again. The convar is read in
// the constructor, so a later change does not reach bullseyes already made.
ConVar sk_bullseye_health("sk_bullseye_health", "0");

namespace
{
constexpr int kBloodRed = 247;
constexpr int kNoBlood = -1;
constexpr float kLongestTrace = 56755.84f;

// The list is emptied when a level ends, so no handle of the old level is kept.
class CBullseyeListSystem final : public CAutoGameSystem
{
public:
	void LevelShutdownPostEntity() override { CBullseyeList::Get().Clear(); }
	void Shutdown() override { CBullseyeList::Get().Clear(); }
};
CBullseyeListSystem g_BullseyeListSystem;
} // namespace

CBullseyeList& CBullseyeList::Get()
{
	static CBullseyeList list;
	return list;
}

void CBullseyeList::Add(CNPC_Bullseye* bullseye) { m_list.emplace_back(bullseye); }

void CBullseyeList::Remove(CNPC_Bullseye* bullseye)
{
	for (size_t i = 0; i < m_list.size(); ++i)
	{
		if (m_list[i].Get() != bullseye)
			continue;
		// The last entry fills the hole, so nothing is shifted but the order changes: removing A
		// from A, B, C leaves C, B.
		m_list[i] = m_list.back();
		m_list.pop_back();
		return;
	}
}

void CBullseyeList::Clear()
{
	m_list.clear();
	m_list.shrink_to_fit();
}

// Counts down from the back of the list and stops once capacity is filled. The axis must have unit
// length for minCosine to be a cosine. Distance is measured along the axis, not in a straight
// line: with axis (1,0,0), 0.9 and 500, an offset of (490,200,0) passes at cosine 0.93 and 490
// along, though it lies 529 away.
int CBullseyeList::FindInCone(CNPC_Bullseye** out, int capacity, const Vector& origin, const Vector& axis,
							  float minCosine, float maxDistance)
{
	int count = 0;
	for (size_t i = m_list.size(); i-- > 0 && count < capacity;)
	{
		auto* bullseye = static_cast<CNPC_Bullseye*>(m_list[i].Get());
		if (!bullseye)
			continue;
		Vector toBullseye = bullseye->GetAbsOrigin() - origin;
		float along = DotProduct(toBullseye, axis);
		Vector direction = toBullseye;
		NormalizeVector(direction);
		if (DotProduct(direction, axis) < minCosine || along > maxDistance)
			continue;
		out[count++] = bullseye;
	}
	return count;
}

DATA_BEGIN(CNPC_Bullseye)
DATA_FIELD(m_hPainPartner, FIELD_EHANDLE)
DATA_THINKFUNC(BullseyeThink)
DATA_INPUTFUNC(FIELD_VOID, "InputTargeted", InputTargeted)
DATA_INPUTFUNC(FIELD_VOID, "InputReleased", InputReleased)
DATA_OUTPUT(m_OnTargeted, "OnTargeted")
DATA_OUTPUT(m_OnReleased, "OnReleased")
DATA_END()

QV_ENTITY_FACTORY(npc_bullseye, CNPC_Bullseye);
QV_ENTITY_FACTORY(bullseye_strider_focus, CNPC_Bullseye);

CNPC_Bullseye::CNPC_Bullseye()
{
	SetTakeDamage(DAMAGEABLE_YES);
	SetHealth(sk_bullseye_health.GetInt());
}

void CNPC_Bullseye::PostConstructor(const char* className)
{
	BaseClass::PostConstructor(className);
	// Joins the list once it has a handle to be found by.
	CBullseyeList::Get().Add(this);
}

CNPC_Bullseye::~CNPC_Bullseye() { CBullseyeList::Get().Remove(this); }

void CNPC_Bullseye::Spawn()
{
	Precache();
	UTIL_SetSize(this, Vector(-16, -16, -16), Vector(16, 16, 16));
	SetMoveType(MOVETYPE_NONE);
	// Has to come before AddEffects below, or it would wipe the no-draw effect again.
	ClearEffects();
	UpdateTransmitState();
	m_flFieldOfView = 0.5f;
	SetGravity(0.0f);
	SetBloodColor(HasSpawnFlag(SF_BULLSEYE_BLEED) ? kBloodRed : kNoBlood);
	AddFlag(FL_NPC);
	SetThink(&CNPC_Bullseye::BullseyeThink, g_engineGlobals->curtime + 0.1f);
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	if (HasSpawnFlag(SF_BULLSEYE_NONSOLID))
		AddSolidFlags(SOLIDF_NOT_SOLID);
	SetTakeDamage(HasSpawnFlag(SF_BULLSEYE_NODAMAGE) ? DAMAGEABLE_NO : DAMAGEABLE_YES);
	AddEffects(EFFECTF_NODRAW);
	PhysicsCheckWater();
	CapabilitiesAdd(static_cast<int>(0x80000000u));
}

void CNPC_Bullseye::Activate()
{
	BaseClass::Activate();
	m_bPerfectAccuracy = HasSpawnFlag(SF_BULLSEYE_PERFECTACC);
}

int CNPC_Bullseye::Classify() { return CLASS_BULLSEYE; }

bool CNPC_Bullseye::IsTargetedBy(CBaseEntity* attacker)
{
	return attacker && attacker->IsNPC() && attacker->GetEnemy() == this;
}

void CNPC_Bullseye::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	if (HasSpawnFlag(SF_BULLSEYE_ENEMYDAMAGEONLY) && !IsTargetedBy(info.GetAttacker()))
		return;
	// Blood is drawn here only for a bullseye that cannot be hurt, which lets it bleed without
	// harm.
	if (HasSpawnFlag(SF_BULLSEYE_BLEED) && m_takedamage == DAMAGEABLE_NO)
		TraceBleed(info.GetDamage(), direction, trace, info.GetDamageType());
	BaseClass::TraceAttack(info, direction, trace);
}

int CNPC_Bullseye::OnTakeDamage(const CTakeDamageInfo& info)
{
	// Asked for before the early returns, so even a refused hit gets the think that clears the
	// damage conditions.
	SetNextThink(g_engineGlobals->curtime);
	// Checked again for damage that arrives without passing through TraceAttack.
	if (HasSpawnFlag(SF_BULLSEYE_ENEMYDAMAGEONLY) && !IsTargetedBy(info.GetAttacker()))
		return 0;
	// The record came round a ring of partners back to one already passing it.
	if (m_bPassingDamage)
		return 0;
	CTakeDamageInfo own = info;
	if (CBaseEntity* partner = m_hPainPartner.Get())
	{
		m_bPassingDamage = true;
		partner->TakeDamage(info);
		m_bPassingDamage = false;
		// The partner was handed the whole amount, so a hit of 12 goes on here as 0.
		own.SetDamage(0.0f);
	}
	// Names CBaseCombatCharacter directly, which bypasses any handling in CAI_BaseNPC.
	return CBaseCombatCharacter::OnTakeDamage(own);
}

void CNPC_Bullseye::OnKilled(const CTakeDamageInfo& info)
{
	BaseClass::OnKilled(info);
	SetMoveType(MOVETYPE_NONE);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	UTIL_SetSize(this, vec3_origin, vec3_origin);
}

void CNPC_Bullseye::TraceBehind(const TraceResult& incoming, TraceResult* behind)
{
	Vector direction = incoming.endpos - incoming.startpos;
	NormalizeVector(direction);
	// Ignores the bullseye itself and starts one unit short of the hit: a trace along +x that
	// ended at x 264 goes on from x 263.
	UTIL_TraceLine(incoming.endpos - direction, incoming.endpos + direction * kLongestTrace, HITS_SHOT, this,
				   0, behind);
}

void CNPC_Bullseye::DecalTrace(TraceResult* trace, const char* decalName)
{
	TraceResult behind;
	TraceBehind(*trace, &behind);
	CBaseEntity::DecalTrace(&behind, decalName);
}

void CNPC_Bullseye::ImpactTrace(TraceResult* trace, int damageType, const char* customImpactName)
{
	TraceResult behind;
	TraceBehind(*trace, &behind);
	CBaseEntity* hit = TraceHitEntity(behind);
	// What lies behind only decides whether there is an impact; the impact itself uses the
	// incoming trace.
	if (!hit || hit->IsBSPModel())
		BaseClass::ImpactTrace(trace, damageType, customImpactName);
}

bool CNPC_Bullseye::IsLightDamage(const CTakeDamageInfo& info) { return info.GetDamage() > 0.0f; }

// Does not schedule itself again: it runs 0.1 seconds after Spawn, then when OnTakeDamage asks for
// it.
void CNPC_Bullseye::BullseyeThink()
{
	ClearCondition(COND_LIGHT_DAMAGE);
	ClearCondition(COND_HEAVY_DAMAGE);
}

void CNPC_Bullseye::InputTargeted(InputData& data) { m_OnTargeted.FireOutput(data.pActivator, data.pCaller); }

void CNPC_Bullseye::InputReleased(InputData& data) { m_OnReleased.FireOutput(data.pActivator, data.pCaller); }
