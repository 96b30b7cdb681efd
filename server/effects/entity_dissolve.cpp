// Dissolving: the dissolver times the glow and the fade, shakes a ragdoll in
// an electrical dissolve, then kills and removes its target.
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/animation/basecombatcharacter.h"
#include "server/effects/entityflame.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/ragdoll_gibs.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/player.h"

EXTERN_SEND_TABLE(DT_BaseEntity);

namespace
{
// Stands in when Create is given a null material, and is what Precache loads when no model name is
// set.
const char* const kDefaultGlow = "sprites/blueglow1.vmt";
const char* const kElectroContext = "ElectroThinkContext";
constexpr int kDamageDissolvePlayer = 0x400800;
constexpr int kDamageRagdolled = 0x400900;
constexpr int kDamageDissolveEnd = 0x1FFC829;
constexpr int kCollisionDissolving = 16;
constexpr int kRagdollCollisionGroup = 1;

// Types 1 and 2 get the ragdoll swap in Create, the shaking think in Spawn and the electrocution
// response; other types just glow and fade.
bool Electrical(int type) { return type == 1 || type == 2; }
// Any ragdoll prop, attached ones too.
bool IsRagdollProp(CBaseEntity* entity) { return dynamic_cast<CRagdollProp*>(entity) != nullptr; }

} // namespace

// The start time is a game time and is saved as one. The fade values are plain floats because they
// are lengths or offsets counted from that start. The think functions are listed so that a pending
// think can be restored by name.
DATA_BEGIN(CEntityDissolve)
DATA_FIELD(m_flStartTime, FIELD_TIME)
DATA_FIELD(m_flFadeInStart, FIELD_FLOAT)
DATA_FIELD(m_flFadeInLength, FIELD_FLOAT)
DATA_FIELD(m_flFadeOutModelStart, FIELD_FLOAT)
DATA_FIELD(m_flFadeOutModelLength, FIELD_FLOAT)
DATA_FIELD(m_flFadeOutStart, FIELD_FLOAT)
DATA_FIELD(m_flFadeOutLength, FIELD_FLOAT)
DATA_FIELD(m_nDissolveType, FIELD_INTEGER)
DATA_FUNCTION(DissolveThink)
DATA_FUNCTION(ElectrocuteThink)
DATA_INPUTFUNC(FIELD_STRING, "Dissolve", InputDissolve)
DATA_END()

QV_SERVER_CLASS_IMPL(CEntityDissolve, DT_EntityDissolve)
SEND_TABLE_BEGIN(CEntityDissolve, DT_EntityDissolve)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flStartTime), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flFadeInStart), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flFadeInLength), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flFadeOutModelStart), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flFadeOutModelLength), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flFadeOutStart), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flFadeOutLength), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_nDissolveType), 2, PROPF_UNSIGNED), SEND_TABLE_END()

QV_ENTITY_FACTORY(env_entity_dissolver, CEntityDissolve);

// Null does not always mean failure: a player target is killed here and gets no dissolver. For an
// electrical dissolve of an NPC that can become a ragdoll, the ragdoll takes the NPC's place, so
// the returned dissolver may hang on a different entity than the one passed in.
CEntityDissolve* CEntityDissolve::Create(CBaseEntity* target, const char* materialName, float startTime,
										 int dissolveType, bool* ragdollCreated)
{
	// Cleared before the first return, so the caller reads a defined value on each path.
	if (ragdollCreated)
		*ragdollCreated = false;
	if (!target)
		return nullptr;
	// Null and the empty string differ: null picks the default glow, while an empty name leaves
	// the model name unset.
	if (!materialName)
		materialName = kDefaultGlow;
	if (target->IsPlayer())
	{
		// A player dies at once; its own client shows the death.
		if (auto* player = dynamic_cast<CBasePlayer*>(target))
			player->SetArmorValue(0);
		// The damage equals the current health, so a player with 60 health takes 60. Armour is
		// zeroed beforehand so that it has no share to absorb.
		target->TakeDamage(
			CTakeDamageInfo(target, target, static_cast<float>(target->GetHealth()), kDamageDissolvePlayer));
		return nullptr;
	}
	auto* dissolver = dynamic_cast<CEntityDissolve*>(CreateEntityByName("env_entity_dissolver"));
	if (!dissolver)
		return nullptr;
	// Set before the spawn because Spawn reads it to decide on shaking. It is sent in two unsigned
	// bits, so it has to stay within 0 to 3.
	dissolver->NetworkSet(dissolver->m_nDissolveType, dissolveType);

	auto* animating = dynamic_cast<CBaseAnimating*>(target);
	if (Electrical(dissolveType) && target->IsNPC() && animating && animating->CanBecomeRagdoll())
	{
		CTakeDamageInfo none;
		// If no ragdoll can be made, the NPC stays as it is and the dissolver is attached to it
		// instead.
		if (CBaseEntity* ragdoll = CreateServerRagdoll(animating, 0, none, kRagdollCollisionGroup, true))
		{
			ragdoll->SetCollisionBounds(target->CollisionProp()->OBBMins(), target->CollisionProp()->OBBMaxs());
			// Life state 0 means still alive. An NPC that is already dying is not killed a second
			// time.
			if (target->GetLifeState() == 0)
			{
				// Dealt by the first player, whoever began the dissolve.
				CBaseEntity* killer = UTIL_PlayerByIndex(1);
				target->TakeDamage(CTakeDamageInfo(killer, killer, 10000.0f, kDamageRagdolled));
			}
			if (ragdollCreated)
				*ragdollCreated = true;
			UTIL_Remove(target);
			// From here on the ragdoll is the target, so the attachment and the response below go
			// to it and not to the removed NPC.
			target = ragdoll;
		}
	}

	// The name, the parent and the start time must be in place before DispatchSpawn: Spawn loads
	// the model, looks at the parent and compares the start time with the clock.
	dissolver->m_ModelName = materialName[0] ? AllocPooledString(materialName) : STRING_NONE;
	dissolver->UpdateTransmitState();
	dissolver->AttachToEntity(target);
	dissolver->SetStartTime(startTime);
	DispatchSpawn(dissolver);
	dissolver->AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
	dissolver->UpdateTransmitState();
	target->DispatchResponse(Electrical(dissolveType) ? "TLK_ELECTROCUTESCREAM" : "TLK_DISSOLVESCREAM");
	return dissolver;
}

// Takes the first dissolver among the old target's children and makes a new one with the same
// material, type and start time. Keeping the start time lets the dissolve go on where it was:
// begun at 10 and copied at 10.5, it still ends at about 12.
CEntityDissolve* CEntityDissolve::CopyToRagdoll(CBaseEntity* newTarget, CBaseEntity* oldTarget)
{
	if (!oldTarget)
		return nullptr;
	for (CBaseEntity* child = oldTarget->m_hMoveChild.Get(); child; child = child->m_hMovePeer.Get())
	{
		if (auto* old = dynamic_cast<CEntityDissolve*>(child))
		{
			// An unset name is passed as an empty string, since null would make Create choose the
			// default glow.
			const char* model = old->m_ModelName != STRING_NONE ? STRING(old->m_ModelName) : "";
			return Create(newTarget, model, old->m_flStartTime, old->m_nDissolveType, nullptr);
		}
	}
	return nullptr;
}

// The parent link is also how both thinks find their target. The zero local offset keeps the
// dissolver at the target's origin as it moves.
void CEntityDissolve::AttachToEntity(CBaseEntity* target)
{
	SetParent(target);
	SetLocalOrigin(vec3_origin);
	SetLocalAngles(QAngle(0, 0, 0));
}

void CEntityDissolve::Precache()
{
	PrecacheModel(m_ModelName != STRING_NONE ? STRING(m_ModelName) : kDefaultGlow);
}

void CEntityDissolve::Spawn()
{
	BaseClass::Spawn();
	Precache();
	// Without a glow material the client draws its default glow; there is no model to set.
	if (m_ModelName != STRING_NONE)
		UTIL_SetModel(this, STRING(m_ModelName));
	// The shaking runs in a think context of its own, so its schedule and that of DissolveThink do
	// not overwrite each other.
	if (Electrical(m_nDissolveType) && IsRagdollProp(GetMoveParent()))
		SetThink(&CEntityDissolve::ElectrocuteThink, Now() + 0.01f, kElectroContext);

	// These must be set before DissolveThink can run below. With the fade lengths still at zero, a
	// start time in the past would make it kill the target at once.
	NetworkSet(m_flFadeInStart, 0.0f);
	NetworkSet(m_flFadeInLength, 1.0f);
	NetworkSet(m_flFadeOutModelStart, 1.9f);
	// One float step above 0.1: the client's fade ends a hair after the glow's fade-out starts.
	NetworkSet(m_flFadeOutModelLength, 0.10000002f);
	NetworkSet(m_flFadeOutStart, 2.0f);
	NetworkSet(m_flFadeOutLength, 0.0f);

	NetworkSet(m_nRenderMode, 1);
	NetworkSet(m_clrRender.r, static_cast<uint8_t>(255));
	NetworkSet(m_clrRender.g, static_cast<uint8_t>(255));
	NetworkSet(m_clrRender.b, static_cast<uint8_t>(255));
	NetworkSet(m_clrRender.a, static_cast<uint8_t>(255));
	NetworkSet(m_nRenderFX, 0);

	if (CBaseEntity* parent = GetMoveParent(); dynamic_cast<CBaseAnimating*>(parent))
		parent->SetCollisionGroup(kCollisionDissolving);

	// One placed by the map has no target of its own: it acts on "Dissolve" rather than
	// removing itself at its first think for want of a parent.
	if (!GetMoveParent())
		return;
	SetThink(&CEntityDissolve::DissolveThink);
	// A start time already past, as for a copied dissolver, is caught up with right away instead
	// of a think later.
	if (Now() > m_flStartTime)
		DissolveThink();
	else
		SetNextThink(Now() + 0.01f);
}

// Works in three stages measured from the start time. With a start at 10 it sleeps until 11, then
// thinks each tick until 12, then kills and removes the target and itself.
void CEntityDissolve::DissolveThink()
{
	CBaseEntity* target = GetMoveParent();
	// The cast also fails on a null parent, so a target that has vanished ends the dissolver too.
	if (!dynamic_cast<CBaseAnimating*>(target))
	{
		UTIL_Remove(this);
		return;
	}
	// The glow is hidden while its target is being swapped for a ragdoll, but the timing below
	// carries on.
	if (target->GetFlags() & CBaseAnimating::FL_TRANSRAGDOLL)
		NetworkSet(m_clrRender.a, static_cast<uint8_t>(0));
	const float dt = Now() - m_flStartTime;
	if (dt < m_flFadeInLength)
	{
		SetNextThink(m_flStartTime + m_flFadeInLength);
		return;
	}
	if (dt < m_flFadeOutStart + m_flFadeOutLength)
	{
		SetNextThink(Now() + (g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f));
		return;
	}
	CBaseEntity* killer = UTIL_PlayerByIndex(1);
	target->TakeDamage(CTakeDamageInfo(killer, killer, 10000.0f, kDamageDissolveEnd));
	// The first player's entity is spared removal even when it was the target; the dissolver goes
	// in either case.
	if (target != UTIL_PlayerByIndex(1))
		UTIL_Remove(target);
	UTIL_Remove(this);
}

void CEntityDissolve::ElectrocuteThink()
{
	CBaseEntity* ragdoll = GetMoveParent();
	// Returning without a new think time ends the shaking for good.
	if (!IsRagdollProp(ragdoll))
		return;
	IPhysicsObject* elements[32];
	// The array bounds the work: at most 32 of the ragdoll's physics objects are pushed.
	const int count = ragdoll->VPhysicsGetObjectList(elements, 32);
	for (int i = 0; i < count; ++i)
	{
		const Vector push = RandomVectorInRange(-2400.0f, 2400.0f);
		elements[i]->ApplyForceCenter(push);
	}
	// The context name is needed here, or the default think that drives DissolveThink would be
	// moved instead.
	SetNextThink(Now() + EngineRandomFloat(0.1f, 0.2f), kElectroContext);
}

// Acts on the entities named by m_target, not on the parent. Matches that are not combat
// characters are passed over.
void CEntityDissolve::InputDissolve(InputData& data)
{
	if (m_target == STRING_NONE)
		return;
	for (CBaseEntity* target = gEntList.FindEntityGeneric(nullptr, STRING(m_target), data.pActivator, this); target;
		 target = gEntList.FindEntityGeneric(target, STRING(m_target), data.pActivator, this))
	{
		if (auto* character = dynamic_cast<CBaseCombatCharacter*>(target))
			character->Dissolve(nullptr, Now(), true, 0);
	}
}
