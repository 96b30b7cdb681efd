// The base prop and the breakable prop: prop data at spawn, health and the
// damage rules, the break with its outputs, event, explosion and pieces.
#include "server/physics/props.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/game_events.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/effects/temp_entities.h"
#include "server/entry/recipientfilter.h"
#include "server/effects/explosion_shake.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "server/entity/entitylist.h"
#include "shared/entity/entity_consts.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/util_world.h"
#include "server/animation/basecombatcharacter.h"
#include "platform/engine/studio.h"
#include "brodel1/studio/studio.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"

extern ConVar breakable_disable_gib_limit;
extern ConVar breakable_multiplayer;

namespace
{
constexpr int SF_PHYSPROP_TOUCH = 0x10;
constexpr int SF_PHYSPROP_PRESSURE = 0x20;
constexpr int EFLAG_NO_PHYSCANNON_INTERACTION = 0x40000000;
constexpr int kPropDebugBit = 0x10000000;
// A model header flag: drawn at any distance.
constexpr int kStudioNoForcedFade = 0x800;

// Tells which classes may take their health from the map; KeyValue drops that key for the others.
bool IsOverrideClass(const char* className)
{
	return !strcmp(className, "prop_physics_override") || !strcmp(className, "prop_dynamic_override");
}

// Flips a bit on each existing prop instead of keeping one global mode; DrawDebugGeometryOverlays
// reads the bit prop by prop.
void CC_PropDebug()
{
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		if (dynamic_cast<CBaseProp*>(entity))
			entity->m_debugOverlays ^= kPropDebugBit;
}
ConCommand prop_debug("prop_debug", CC_PropDebug,
					  "Toggle prop debug mode. If on, props will show colorcoded bounding boxes. Red means ignore all "
					  "damage. White means respond physically to damage but never break. Green maps health in the "
					  "range of 100 down to 1.",
					  0x4000);
} // namespace

// --- CBaseProp -----------------------------------------------------------------------------------------------

void CBaseProp::Spawn()
{
	// The order matters: the model is precached before it is set, and prop data is read from the
	// model once set. The prop may be marked for deletion on return, so a derived Spawn has to
	// check that before going on.
	const char* model = STRING(GetModelName());
	if (!model[0])
	{
		const Vector& o = GetAbsOrigin();
		Warning("prop at %.0f %.0f %0.f missing modelname\n", o.x, o.y, o.z);
		UTIL_Remove(this);
		return;
	}
	PrecacheModel(model);
	Precache();
	SetModel(model);
	int result = LoadModelPropData(this);
	// Classes that do not override prop data must match their model. Removed are props whose data
	// is invalid, a prop_physics whose model has no data, and a prop with data that is not a
	// CPhysicsProp.
	if (!OverridesPropData())
	{
		const Vector& o = GetAbsOrigin();
		const char* why = nullptr;
		if (result == PROPDATA_BAD)
			why = "%s at %.0f %.0f %0.f uses model %s, which has an invalid prop_data type. DELETED.\n";
		else if (result == PROPDATA_NONE && !strcmp(GetClassname(), "prop_physics"))
			why = "%s at %.0f %.0f %0.f uses model %s, which has no propdata which means it must be used on a "
				  "prop_static. DELETED.\n";
		else if (result == PROPDATA_OK && !dynamic_cast<CPhysicsProp*>(this))
			why = "%s at %.0f %.0f %0.f uses model %s, which has propdata which means that it be used on a "
				  "prop_physics. DELETED.\n";
		if (why)
		{
			DevWarning(why, GetClassname(), o.x, o.y, o.z, model);
			UTIL_Remove(this);
			return;
		}
	}
	// Inert defaults. A derived class sets its own damage mode after this returns, as
	// CBreakableProp does.
	SetMoveType(MOVETYPE_NONE);
	SetTakeDamage(DAMAGEABLE_NO);
	SetNextThink(-1.0f);
	NetworkSet(m_flAnimTime, Now());
	SetCycle(0.0f);
	SetPlaybackRate(0.0f);
}

void CBaseProp::Precache()
{
	// A missing name is replaced by the error model, so the precache below has something to load.
	if (GetModelName() == STRING_NONE)
	{
		const Vector& o = GetAbsOrigin();
		Msg("%s at (%.3f, %.3f, %.3f) has no model name!\n", GetClassname(), o.x, o.y, o.z);
		m_ModelName = AllocPooledString("models/error.mdl");
		UpdateTransmitState();
	}
	PrecacheModel(STRING(GetModelName()));
	PrecacheScriptSound("Metal.SawbladeStick");
	PrecacheScriptSound("PropaneTank.Burst");
	BaseClass::Precache();
}

bool CBaseProp::KeyValue(const char* keyName, const char* value)
{
	// Returning true reports the key as handled while its value is dropped, so a mapper's health
	// does not reach a prop whose health comes from prop data.
	if (!strcasecmp(keyName, "health") && !IsOverrideClass(GetClassname()))
		return true;
	return BaseClass::KeyValue(keyName, value);
}

void CBaseProp::Activate()
{
	BaseClass::Activate();
	// Health on a prop that takes no damage can have no effect, hence the message to the level
	// designer.
	if (GetTakeDamage() == DAMAGEABLE_NO && GetHealth() != 0)
		Msg("%s has a health specified in model '%s'. Use prop_physics or prop_dynamic instead.\n",
				GetClassname(), STRING(GetModelName()));
}

void CBaseProp::DrawDebugGeometryOverlays()
{
	if (m_debugOverlays & kPropDebugBit)
	{
		if (GetTakeDamage() == DAMAGEABLE_NO)
			DebugOverlay_EntityBounds(this, 255, 0, 0, 0, 0.0f);
		else if (GetTakeDamage() == DAMAGEABLE_EVENTS_ONLY)
			DebugOverlay_EntityBounds(this, 255, 255, 255, 0, 0.0f);
		else
		{
			// Greener the more health it has left, from 1 up to 100.
			const int green = std::clamp(static_cast<int>(64 + 1.91f * GetHealth()), 0, 255);
			// Health 1 gives 65, health 50 gives 159, and 100 or more gives the full 255.
			DebugOverlay_EntityBounds(this, 0, green, 0, 0, 0.0f);
		}
	}
	BaseClass::DrawDebugGeometryOverlays();
}

// Marks props too small to hide anything as not blocking sight: those with one side of 30 or less,
// or with no side over 40. A 100x100x20 panel and a 35x35x35 box let sight through, a 35x35x50 box
// blocks it. The flag is added here but not cleared.
void CBaseProp::CalculateBlockLOS()
{
	Vector size = CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins();
	bool small = size.x <= 30.0f || size.y <= 30.0f || size.z <= 30.0f;
	bool noneLarge = size.x <= 40.0f && size.y <= 40.0f && size.z <= 40.0f;
	if (small || noneLarge)
		AddEFlags(EFLAG_DONTBLOCKLOS);
}

// --- CBreakableProp ------------------------------------------------------------------------------------------

DATA_BEGIN(CBreakableProp)
DATA_KEYFIELD(m_explodeDamage, FIELD_FLOAT, "ExplodeDamage")
DATA_KEYFIELD(m_explodeRadius, FIELD_FLOAT, "ExplodeRadius")
DATA_INPUT(m_impactEnergyScale, FIELD_FLOAT, "physdamagescale")
DATA_KEYFIELD(m_iMinHealthDmg, FIELD_INTEGER, "minhealthdmg")
DATA_FIELD(m_createTick, FIELD_INTEGER)
DATA_KEYFIELD(m_flPressureDelay, FIELD_FLOAT, "PressureDelay")
DATA_FIELD(m_hBreaker, FIELD_EHANDLE)
DATA_KEYFIELD(m_PerformanceMode, FIELD_INTEGER, "PerformanceMode")
DATA_FIELD(m_flDmgModBullet, FIELD_FLOAT)
DATA_FIELD(m_flDmgModClub, FIELD_FLOAT)
DATA_FIELD(m_flDmgModExplosive, FIELD_FLOAT)
DATA_FIELD(m_iszPhysicsDamageTableName, FIELD_STRING)
DATA_FIELD(m_iszBreakableModel, FIELD_STRING)
DATA_FIELD(m_iBreakableSkin, FIELD_INTEGER)
DATA_FIELD(m_iBreakableCount, FIELD_INTEGER)
DATA_FIELD(m_iMaxBreakableSize, FIELD_INTEGER)
DATA_FIELD(m_iszBasePropData, FIELD_STRING)
DATA_FIELD(m_iInteractions, FIELD_INTEGER)
DATA_FIELD(m_iNumBreakableChunks, FIELD_INTEGER)
DATA_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE)
DATA_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME)
DATA_FIELD(m_bBlockLOSSetByPropData, FIELD_BOOLEAN)
DATA_FIELD(m_bIsWalkableSetByPropData, FIELD_BOOLEAN)
DATA_FIELD(m_bOriginalBlockLOS, FIELD_BOOLEAN)
DATA_FIELD(m_nPhysgunState, FIELD_CHARACTER)
DATA_FIELD(m_hLastAttacker, FIELD_EHANDLE)
DATA_INPUT(m_fadeMinDist, FIELD_FLOAT, "fademindist")
DATA_INPUT(m_fadeMaxDist, FIELD_FLOAT, "fademaxdist")
DATA_KEYFIELD(m_flDefaultFadeScale, FIELD_FLOAT, "fadescale")
DATA_FIELD(m_flFadeScale, FIELD_FLOAT)
DATA_FIELD(m_preferredCarryAngles, FIELD_VECTOR)
DATA_INPUTFUNC(FIELD_VOID, "Break", InputBreak)
DATA_INPUTFUNC(FIELD_INTEGER, "SetHealth", InputSetHealth)
DATA_INPUTFUNC(FIELD_INTEGER, "AddHealth", InputAddHealth)
DATA_INPUTFUNC(FIELD_INTEGER, "RemoveHealth", InputRemoveHealth)
DATA_INPUTFUNC(FIELD_VOID, "EnablePhyscannonPickup", InputEnablePhyscannonPickup)
DATA_INPUTFUNC(FIELD_VOID, "DisablePhyscannonPickup", InputDisablePhyscannonPickup)
DATA_OUTPUT(m_OnBreak, "OnBreak")
DATA_OUTPUT(m_OnHealthChanged, "OnHealthChanged")
DATA_OUTPUT(m_OnPhysCannonDetach, "OnPhysCannonDetach")
DATA_THINKFUNC(BreakThink)
DATA_THINKFUNC(RampToDefaultFadeScale)
DATA_ENTITYFUNC(BreakablePropTouch)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseAnimating);

QV_SERVER_CLASS_IMPL(CBreakableProp, DT_BreakableProp)
SEND_TABLE_BEGIN(CBreakableProp, DT_BreakableProp)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
	SendPropFloat(SEND_MEMBER(m_fadeMinDist), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_fadeMaxDist), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flFadeScale), 0, PROPF_NOSCALE),
SEND_TABLE_END()

CBreakableProp::CBreakableProp() { m_takedamage = DAMAGEABLE_YES; }

void CBreakableProp::Spawn()
{
	// Set before the base spawn, which loads the prop data, so that a modifier written during
	// loading is not reset.
	m_flDmgModBullet = m_flDmgModClub = m_flDmgModExplosive = 1.0f;
	BaseClass::Spawn();
	// The base spawn removes props with a missing or unsuitable model; nothing below should run on
	// them.
	if (IsMarkedForDeletion())
		return;
	// A model marked "no forced fade" stays drawn at any distance.
	const StudioHdr* header = GetStudioHeader();
	if (header && (studio::ReadInt(header, studio::kHdrFlags) & kStudioNoForcedFade))
		ForceFadeScaleAlwaysVisible();
	else
		NetworkSet(m_flFadeScale, m_flDefaultFadeScale);
	// Has to come before the damage mode is chosen, which looks at the number of pieces.
	CountChunkGroupPieces();
	bool breaking = HasInteraction(PROPINT_EXPLODE_FIRE_ON_BREAK) || HasInteraction(PROPINT_BREAK_ON_FIRST_IMPACT) ||
					HasInteraction(PROPINT_FLAMMABLE) || HasInteraction(PROPINT_IGNITE_AT_HALF_HEALTH) ||
					HasInteraction(PROPINT_EXPLOSIVE_RESIST);
	// Damage can break the prop only if it has health and something to show for it, either pieces
	// or one of the interactions above. A prop with health 50 and neither is set to health 0 and
	// just reacts to hits.
	if (GetHealth() != 0 && (m_iNumBreakableChunks != 0 || breaking))
	{
		SetTakeDamage(DAMAGEABLE_YES);
	}
	else
	{
		SetHealth(0);
		SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	}
	// At least 1, so the health ratios have a divisor.
	SetMaxHealth(std::max(GetHealth(), 1));
	// BreakableTakeDamage compares this with the current tick to spare a prop that has just been
	// created.
	m_createTick = g_engineGlobals ? g_engineGlobals->tickcount : 0;
	if (m_impactEnergyScale == 0.0f)
		m_impactEnergyScale = 0.1f;
	m_preferredCarryAngles = QAngle(-5, 0, 0);
	// State 2 means the prop can be picked up at once, as its model has no detach animation. State
	// 0 means the animation has yet to start, and 1 that it is playing; CanPhysGunPickup moves it
	// along.
	m_nPhysgunState = LookupActivity("ACT_PHYSCANNON_DETACH") < 0 ? 2 : 0;
	m_hLastAttacker = nullptr;
	m_hBreaker = nullptr;
	SetTouch(&CBreakableProp::BreakablePropTouch);
}

// Falls back to the count from prop data when the model itself lists no pieces and a breakable
// model is named.
void CBreakableProp::CountChunkGroupPieces()
{
	if (m_iNumBreakableChunks == 0 && m_iszBreakableModel != STRING_NONE && GetBreakableCount() != 0)
		m_iNumBreakableChunks = GetBreakableCount();
}

void CBreakableProp::Precache()
{
	// The base Spawn calls Precache, so this count is ready by the time CBreakableProp::Spawn
	// picks the damage mode.
	m_iNumBreakableChunks = PrecacheBreakPieces(STRING(GetModelName()));
	BaseClass::Precache();
}

void CBreakableProp::SetBlockLOSFromPropData(bool blocks)
{
	// Records that prop data made the choice, whichever way it went.
	m_bBlockLOSSetByPropData = true;
	if (blocks)
		RemoveEFlags(EFLAG_DONTBLOCKLOS);
	else
		AddEFlags(EFLAG_DONTBLOCKLOS);
}

void CBreakableProp::SetWalkableFromPropData(bool walkable)
{
	m_bIsWalkableSetByPropData = true;
	if (walkable)
		RemoveEFlags(EFLAG_DONTWALKON);
	else
		AddEFlags(EFLAG_DONTWALKON);
}

int CBreakableProp::OnTakeDamage(const CTakeDamageInfo& input) { return BreakableTakeDamage(input); }

// Filters and adjusts a hit before the base class applies it. Returns 0 for a hit that is too
// weak, lands on the creation tick or adds fire to a burning prop, and 1 when the damage filter
// refuses it.
int CBreakableProp::BreakableTakeDamage(const CTakeDamageInfo& input)
{
	CTakeDamageInfo info = input;
	// Compares the damage as dealt, before the prop's own modifiers are applied.
	if (info.GetDamage() < static_cast<float>(m_iMinHealthDmg))
		return 0;
	if (!PassesDamageFilter(info))
		return 1;
	CBaseEntity* attacker = info.GetAttacker();
	// Remembered so that BreakWithoutRemoving can credit the explosion to this character even if
	// something else finishes the prop off.
	if (attacker && attacker->GetCombatCharacter())
		m_hLastAttacker = attacker;
	float damage = ScaleBreakableDamage(info, this);
	info.SetDamage(damage);
	if (g_engineGlobals && g_engineGlobals->tickcount == m_createTick)
	{
		// Damage on the tick of creation moves the prop but never breaks it.
		int mode = GetTakeDamage();
		// The mode is swapped just for this call and then put back, so the hit is felt but takes
		// no health.
		SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
		BaseClass::OnTakeDamage(info);
		SetTakeDamage(mode);
		return 0;
	}
	int type = info.GetDamageType();
	if ((GetFlags() & FL_ONFIRE) && (type & DMG_BURN) && !(type & 0x10000000))
		return 0;
	float health = static_cast<float>(GetHealth());
	bool survives = damage < health;
	CBaseEntity* inflictor = info.GetInflictor();
	// A deadly blast leaves a resistant prop with a little health, more the farther away it was,
	// so that it survives and can catch fire below. At 128 units t is 2.5 to 3, which leaves 12.5
	// to 15 health, or all of it if it had less; within 32 units 0.5 to 1 remains.
	if (damage >= health && (type & DMG_BLAST) && HasInteraction(PROPINT_EXPLOSIVE_RESIST) && inflictor)
	{
		float distance = (WorldSpaceCenter() - inflictor->WorldSpaceCenter()).Length();
		float t = distance < 32.0f ? EngineRandomFloat(0.1f, 0.2f)
								   : std::max(0.5f, std::min(distance, 256.0f) / 256.0f * 5.0f) + EngineRandomFloat(0.0f, 0.5f);
		damage = health - std::min(5.0f * t, health);
		info.SetDamage(damage);
		survives = damage < health;
	}
	if (survives)
	{
		// Ignite does nothing unless the prop is flammable and not yet burning, so no test is
		// needed here.
		if (type & DMG_BLAST)
			Ignite(EngineRandomFloat(10.0f, 15.0f), false);
		else if (type & DMG_BURN)
			Ignite(EngineRandomFloat(10.0f, 15.0f), false);
		else if ((type & DMG_BULLET) && HasInteraction(PROPINT_IGNITE_AT_HALF_HEALTH))
		{
			// A bullet finishes off a prop that is already burning.
			if (GetFlags() & FL_ONFIRE)
			{
				info.SetDamage(health);
			}
			else if (health - damage <= static_cast<float>(GetMaxHealth() / 2))
			{
				// Health is refilled as the fire starts, and the bullet's damage is still applied
				// afterwards. With maximum 100 and health 70, a hit of 20 reaches the limit of 50,
				// so the prop catches fire and takes the 20 from 100.
				SetHealth(GetMaxHealth());
				Ignite(EngineRandomFloat(10.0f, 15.0f), false);
			}
		}
	}
	int result = BaseClass::OnTakeDamage(info);
	float ratio = GetMaxHealth() > 0 ? static_cast<float>(GetHealth()) / static_cast<float>(GetMaxHealth()) : 0.0f;
	// Sent as a fraction from 0 to 1, since health can fall below zero.
	m_OnHealthChanged.Set(std::clamp(ratio, 0.0f, 1.0f), attacker, this);
	return result;
}

void CBreakableProp::OnKilled(const CTakeDamageInfo& info)
{
	IPhysicsObject* physics = VPhysicsGetObject();
	// A frozen prop is released and given the killing hit before it breaks, because the pieces
	// take their velocity from the physics object.
	if (physics && !physics->IsMotionEnabled())
	{
		physics->EnableMotion(true);
		VPhysicsTakeDamage(info);
	}
	Break(info.GetInflictor(), info);
	BaseClass::OnKilled(info);
}

void CBreakableProp::Ignite(float lifetime, bool npcOnly, float size, bool calledByLevelDesigner)
{
	if ((GetFlags() & FL_ONFIRE) || !HasInteraction(PROPINT_FLAMMABLE))
		return;
	BaseClass::Ignite(lifetime, npcOnly, size, calledByLevelDesigner);
	CSoundEnt::InsertSound(8, GetAbsOrigin(), 128, 1.0f, this);
}

// Asked repeatedly while a player tries to take the prop. The first call starts the detach
// animation, later ones advance it, and the call that ends it fires the output but still answers
// false; the next one answers true.
bool CBreakableProp::CanPhysGunPickup(CBasePlayer*, int reason)
{
	if (m_nPhysgunState == 2)
		return true;
	int sequence = SelectWeightedSequence(LookupActivity("ACT_PHYSCANNON_DETACH"));
	if (m_nPhysgunState == 0)
	{
		ResetSequence(sequence);
		SetCycle(0.0f);
		ResetClientsideFrame();
		m_nPhysgunState = 1;
		return false;
	}
	// A nonzero reason advances half a second per call instead of one frame.
	AdvanceCycleManually(reason ? 0.5f : (g_engineGlobals ? g_engineGlobals->frametime : 0.015f));
	ResetClientsideFrame();
	DispatchAnimEvents(this);
	if (IsSequenceFinished())
	{
		SetCycle(1.0f);
		m_nPhysgunState = 2;
		m_OnPhysCannonDetach.FireOutput(this, this);
	}
	return false;
}

void CBreakableProp::OnPhysGunPickup(CBasePlayer* player, int reason)
{
	// With a nonzero reason the fade comes back after two seconds. Otherwise the prop is being
	// held: scale 0 turns fading off, and a waiting ramp is cancelled so it cannot bring it back.
	if (reason)
	{
		SetThink(&CBreakableProp::RampToDefaultFadeScale, Now() + 2.0f, "FadeScaleThink");
	}
	else
	{
		NetworkSet(m_flFadeScale, 0.0f);
		SetNextThink(-1.0f, "FadeScaleThink");
	}
	SetPhysicsAttacker(player, Now());
	// Saved before the flag below changes the answer; OnPhysGunDrop uses it to restore sight
	// blocking.
	m_bOriginalBlockLOS = BlocksLineOfSight();
	AddEFlags(EFLAG_DONTBLOCKLOS);
}

void CBreakableProp::OnPhysGunDrop(CBasePlayer* player, int)
{
	SetThink(&CBreakableProp::RampToDefaultFadeScale, Now() + 2.0f, "FadeScaleThink");
	// Stamped again so that the time during which the player gets the credit counts from the
	// release.
	SetPhysicsAttacker(player, Now());
	if (m_bOriginalBlockLOS)
		RemoveEFlags(EFLAG_DONTBLOCKLOS);
}

Vector CBreakableProp::LaunchAngularImpulse()
{
	if (HasInteraction(PROPINT_LAUNCH_SPIN_NONE) || HasInteraction(PROPINT_LAUNCH_SPIN_Z))
		return Vector();
	return CDefaultPlayerPickupVPhysics::LaunchAngularImpulse();
}

void CBreakableProp::Break(CBaseEntity* breaker, const CTakeDamageInfo& info)
{
	BreakWithoutRemoving(breaker, info);
	UTIL_Remove(this);
}

// Order matters here. Damage is switched off before the output and the explosion, both of which
// may strike this prop again, and the prop stops being solid before its pieces appear. The entity
// itself is left for the caller to remove.
void CBreakableProp::BreakWithoutRemoving(CBaseEntity* breaker, const CTakeDamageInfo& info)
{
	if (gameeventmanager)
		if (IGameEvent* event = gameeventmanager->CreateEvent("break_prop"))
		{
			CBasePlayer* player = breaker && breaker->IsPlayer() ? static_cast<CBasePlayer*>(breaker) : nullptr;
			// User id 0 stands for a breaker that is not a player.
			event->SetInt("userid", player ? player->GetUserID() : 0);
			event->SetInt("entindex", entindex());
			gameeventmanager->FireEvent(event);
		}
	SetTakeDamage(DAMAGEABLE_NO);
	m_OnBreak.FireOutput(breaker, this);
	AddSolidFlags(SOLIDF_NOT_SOLID);

	Vector velocity, angularVelocity, origin = GetAbsOrigin();
	QAngle angles = GetAbsAngles();
	IPhysicsObject* physics = GetBreakPhysicsObject();
	if (physics)
	{
		physics->GetVelocity(&velocity, &angularVelocity);
		// Replaces the entity's origin and angles with those of the physics object, so the pieces
		// start where the body really is.
		physics->GetPosition(&origin, &angles);
		// Makes physics take note of the not-solid flag set above.
		physics->RecheckCollisionFilter();
	}
	else
	{
		velocity = GetAbsVelocity();
		QAngle spin = GetLocalAngularVelocity();
		// Angles are kept as pitch, yaw and roll, but the pieces need spin about x, y and z: roll
		// turns about x, pitch about y, yaw about z. A spin of (10, 20, 30) becomes (30, 10, 20).
		angularVelocity = Vector(spin.z, spin.x, spin.y);
	}
	PhysBreakSound(this, VPhysicsGetObject(), GetAbsOrigin());

	CBaseEntity* owner = info.GetAttacker();
	// Credit goes first to the last character who damaged the prop, then to a player who handled
	// it within two seconds, and failing both to the attacker of this hit.
	if (m_hLastAttacker.Get())
		owner = m_hLastAttacker.Get();
	else if (CBaseEntity* physicsAttacker = HasPhysicsAttacker(2.0f))
		owner = physicsAttacker;
	bool exploded = false;
	if (m_explodeDamage > 0.0f || m_explodeRadius > 0.0f)
	{
		// The burst of a fire-on-break prop plays its own sound instead of the explosion's.
		const bool burst = HasInteraction(PROPINT_EXPLODE_FIRE_ON_BREAK);
		ExplosionCreateByOptions(WorldSpaceCenter(), GetAbsAngles(), owner, static_cast<int>(m_explodeDamage),
								 static_cast<int>(m_explodeRadius), true, 0.0f, true, burst);
		if (burst)
			EmitSound("PropaneTank.Burst");
		exploded = true;
	}
	OnBreaking(velocity, angularVelocity, breaker);

	breakpieceparams_t params(origin, angles, velocity, angularVelocity);
	params.impactEnergyScale = m_impactEnergyScale;
	// Pieces inherit the prop's collision group; group 0 is replaced by 4.
	params.defaultCollisionGroup = GetCollisionGroup() ? GetCollisionGroup() : 4;
	params.defaultBurstScale = 100.0f;
	if (g_engineGlobals && g_engineGlobals->maxClients > 1 && breakable_multiplayer.GetBool())
	{
		// The clients make the pieces themselves; the temporary entity carries what they need.
		Vector sent(0, 0, 0);
		// Without a physics object the clients are sent zero velocity.
		if (physics)
			physics->GetVelocity(&sent, nullptr);
		CPASFilter filter(WorldSpaceCenter());
		g_pTempEntsSystem->PhysicsProp(filter, -1.0f, GetModelIndex(), GetAbsOrigin(), GetAbsAngles(), sent, 1);
	}
	else if (!(m_PerformanceMode == 1 && !breakable_disable_gib_limit.GetBool()))
	{
		// Performance mode 1 makes no pieces unless breakable_disable_gib_limit is set; mode 2 is
		// passed on as a flag.
		PropBreakableCreateAll(GetModelIndex(), physics, params, this, -1, m_PerformanceMode == 2);
	}
	if (HasInteraction(PROPINT_EXPLODE_FIRE_ON_BREAK))
	{
		// A fire-on-break prop with neither damage nor radius set still gets an explosion, of
		// damage 1.
		if (!exploded)
			ExplosionCreateByOptions(origin, angles, owner, 1, static_cast<int>(m_explodeRadius), true);
		IgniteCharactersAround(origin, info);
	}
}

void CBreakableProp::IgniteCharactersAround(const Vector& origin, const CTakeDamageInfo& info)
{
	// Those whose damage filter would let the break's own record through catch fire.
	for (CEntitySphereQuery sphere(origin, m_explodeRadius); CBaseEntity* entity = sphere.GetCurrentEntity();
		 sphere.NextEntity())
	{
		// Anything in the sphere that is not a combat character is passed over.
		CBaseCombatCharacter* character = entity->GetCombatCharacter();
		if (character && character->PassesDamageFilter(info))
			character->Ignite(30.0f, true);
	}
}

CBasePlayer* CBreakableProp::HasPhysicsAttacker(float seconds)
{
	// The player counts only while the last contact is recent: handled at 10.0 and asked with 2
	// seconds, the answer is that player at 11.5 and null at 12.5.
	return m_flLastPhysicsInfluenceTime >= Now() - seconds ? m_hPhysicsAttacker.Get() : nullptr;
}

void CBreakableProp::SetPhysicsAttacker(CBasePlayer* entity, float time)
{
	m_hPhysicsAttacker = entity;
	m_flLastPhysicsInfluenceTime = time;
}

void CBreakableProp::SetFadeDistance(float minDistance, float maxDistance)
{
	NetworkSet(m_fadeMinDist, minDistance);
	NetworkSet(m_fadeMaxDist, maxDistance);
}

void CBreakableProp::ForceFadeScaleAlwaysVisible()
{
	NetworkSet(m_flFadeScale, 0.0f);
	// The default goes to zero too, or a later ramp would bring the fading back.
	m_flDefaultFadeScale = 0.0f;
}

void CBreakableProp::CopyFadeFrom(CBreakableProp* other)
{
	m_flDefaultFadeScale = other->m_flDefaultFadeScale;
	NetworkSet(m_flFadeScale, other->m_flFadeScale);
	// Differing values mean the other prop was held or still ramping, so this one has to finish
	// the ramp itself.
	if (m_flFadeScale != m_flDefaultFadeScale)
	{
		// The ramp goes on where the other's would have: never sooner than the next tick.
		const float nextTick = Now() + (g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f);
		SetThink(&CBreakableProp::RampToDefaultFadeScale, std::max(other->GetNextThink("FadeScaleThink"), nextTick),
				 "FadeScaleThink");
	}
}

// Runs once a tick and adds half the default per second, so a ramp from zero takes two seconds.
// With ticks of 0.015 and a default of 1, each step adds 0.0075.
void CBreakableProp::RampToDefaultFadeScale()
{
	NetworkSet(m_flFadeScale, m_flFadeScale + ((g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f) * m_flDefaultFadeScale * 0.5f));
	// The last step may overshoot, so the value is set to the default exactly. A default of zero
	// ends the ramp on its first run.
	if (m_flFadeScale >= m_flDefaultFadeScale)
	{
		NetworkSet(m_flFadeScale, m_flDefaultFadeScale);
		SetNextThink(-1.0f, "FadeScaleThink");
		return;
	}
	SetNextThink(Now() + (g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f), "FadeScaleThink");
}

// Shared by the three health inputs. It bypasses the damage filter, minimum damage and modifiers
// of BreakableTakeDamage; an unchanged value fires no output, and anything below 1 breaks the prop
// at once.
void CBreakableProp::HealthChanged(int health, CBaseEntity* activator)
{
	if (health == GetHealth())
		return;
	SetHealth(health);
	if (GetMaxHealth() == 0)
		SetMaxHealth(1);
	float ratio = static_cast<float>(GetHealth()) / static_cast<float>(GetMaxHealth());
	m_OnHealthChanged.Set(std::clamp(ratio, 0.0f, 1.0f), activator, this);
	if (GetHealth() < 1)
		Break(activator, CTakeDamageInfo(this, this, 0.0f, 0));
}

void CBreakableProp::InputSetHealth(InputData& data)
{
	HealthChanged(data.value.Int(), data.pActivator);
}

void CBreakableProp::InputAddHealth(InputData& data)
{
	// A value that is not an integer is ignored.
	if (data.value.fieldType == FIELD_INTEGER)
		HealthChanged(GetHealth() + data.value.Int(), data.pActivator);
}

void CBreakableProp::InputRemoveHealth(InputData& data)
{
	if (data.value.fieldType == FIELD_INTEGER)
		HealthChanged(GetHealth() - data.value.Int(), data.pActivator);
}

// The prop stands as its own attacker and inflictor, with no damage, since no hit caused this
// break.
void CBreakableProp::InputBreak(InputData& data) { Break(data.pActivator, CTakeDamageInfo(this, this, 0.0f, 0)); }

void CBreakableProp::InputEnablePhyscannonPickup(InputData&) { RemoveEFlags(EFLAG_NO_PHYSCANNON_INTERACTION); }

void CBreakableProp::InputDisablePhyscannonPickup(InputData&) { AddEFlags(EFLAG_NO_PHYSCANNON_INTERACTION); }

// The breaker is held by handle, so it may be null if that entity has gone during the delay.
void CBreakableProp::BreakThink() { Break(m_hBreaker.Get(), CTakeDamageInfo(this, this, 0.0f, 0)); }

void CBreakableProp::BreakablePropTouch(CBaseEntity* other)
{
	if (!other)
		return;
	if (m_spawnflags & SF_PHYSPROP_TOUCH)
	{
		// One point of damage per 100 units of speed: something running into the prop at 300 deals
		// 3, enough to break it at health 3 or less.
		const float speed = other->GetSmoothedVelocity().Length() * 0.01f;
		if (speed >= static_cast<float>(GetHealth()))
		{
			// Spawn may have left the prop reacting to hits without losing health, so full damage
			// is enabled before the hit.
			SetTakeDamage(DAMAGEABLE_YES);
			BreakableTakeDamage(CTakeDamageInfo(other, other, speed, DMG_CRUSH));
			Vector direction = other->GetAbsOrigin() - GetAbsOrigin();
			NormalizeVector(direction);
			// Whoever ran into it is cut for a quarter of that damage, 0.75 in the example, and
			// pushed away from the prop.
			CTakeDamageInfo cut(other, other, speed * 0.25f, DMG_SLASH);
			CalculateMeleeDamageForce(&cut, direction, GetAbsOrigin(), 1.0f);
			other->TakeDamage(cut);
		}
	}
	if ((m_spawnflags & SF_PHYSPROP_PRESSURE) && other->GetGroundEntity() == this)
	{
		m_hBreaker = other;
		// Touches repeat while someone stands on the prop. The delay is started once and not
		// renewed, or the break would keep being put off; the breaker above is still updated to
		// the latest one.
		if (GetThink() != static_cast<BASEPTR>(&CBreakableProp::BreakThink))
		{
			SetThink(&CBreakableProp::BreakThink);
			SetNextThink(Now() + m_flPressureDelay);
		}
	}
}
