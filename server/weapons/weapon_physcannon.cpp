/*
 * Runs a gun that grabs, carries, throws and punts physics objects, with a stronger upgraded mode
 * chosen through IsSuperPhysGunActive(). ItemPostFrame drives it: it scans for targets to open or
 * close the claws, then passes the secondary button to SearchForObject and HoldObject, and the
 * primary one to a throw or a punt. While m_bActive is set, m_grabController carries the object
 * and ItemPreFrame updates it each frame. LetGoOfObject is the common way out of holding, and
 * restores the player's speed, tells the object and fades the hold sound. Claw movement is queued
 * through m_nChangeState together with the two timers m_flElementDebounce and
 * m_flCheckSuppressTime.
 */
#include "server/weapons/weapon_physcannon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/animation/baseanimating.h"
#include "server/entry/server_clock.h"
#include "server/weapons/baseviewmodel.h"
#include "server/effects/soundent.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/globalstate.h"
#include "server/entity/sendprop.h"
#include "server/entity/eventqueue.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/physics/physics_hook.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/kr2_classes.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"
#include "server/player/player_pickup.h"
#include "server/weapons/physcannon_state.h"
#include "shared/animation/activities.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/gameplay/weapon_parse.h"
#include "shared/physics/physics_flags.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/sound/soundenvelope.h"

// Reach of the ordinary gun's search, and also of punts and of the distance check before a throw,
// which use it even when the gun is upgraded.
ConVar physcannon_tracelength("physcannon_tracelength", "250");
ConVar physcannon_mega_tracelength("physcannon_mega_tracelength", "850");
// Cones are compared with the dot product of the aim and the direction to the target, so larger is
// narrower: 0.97 is about 14 degrees off the aim, 0.997 about 4.4.
ConVar physcannon_cone("physcannon_cone", "0.97");
ConVar physcannon_ball_cone("physcannon_ball_cone", "0.997");
ConVar physcannon_pullforce("physcannon_pullforce", "4000");
ConVar physcannon_mega_pullforce("physcannon_mega_pullforce", "8000");
// ApplyLaunchVelocity uses this as a speed, not a force. PrimaryAttack also passes it to
// ThrowHeldObject, where it sets how far ahead the danger sounds are traced.
ConVar physcannon_maxforce("physcannon_maxforce", "1500");
ConVar physcannon_minforce("physcannon_minforce", "700");
// Serves twice: the heaviest load the ordinary gun accepts in CanGrab, and the load at which
// LoadFactor reaches 1 and the player is slowed to walking speed.
ConVar physcannon_maxmass("physcannon_maxmass", "250");
ConVar physcannon_chargetime("physcannon_chargetime", "2");

namespace
{
constexpr unsigned int kSearchMask = 0x4600400B;
constexpr int kPhyscannonButtonAttack = 0x1;
constexpr int kPhyscannonButtonAttack2 = 0x800;
constexpr int kPhyscannonDebris = 1;
constexpr int kPhyscannonInteractiveDebris = 3;
constexpr int kPhyscannonChannelStatic = 6;
constexpr int kDamageGravityGun = 0x800000;
constexpr int kDamageNoOwnRagdoll = 0x400000;
// Entity flags: what the gun may not touch, and NPCs it never turns into ragdolls.
constexpr int kEFlagNoGravityGun = 0x40000000;
constexpr int kEFlagNoGunRagdoll = 0x10000000;
constexpr int kAISoundPhysicsDanger = 1024;
// Names the separate think used by the upgrade. StartUpgrade and WaitForUpgradeThink must pass the
// same name, or the reschedule and the final clear would miss it.
const char* const kUpgradeContext = "WaitForUpgrade";

// Flesh: a surface of flesh, blood or alien flesh on any of its (at most 64) objects.
bool EntityIsFlesh(CBaseEntity* entity)
{
	IPhysicsObject* list[64];
	const int count = entity->VPhysicsGetObjectList(list, 64);
	// Without surface properties the loop does not run and the entity counts as not flesh, as does
	// one with no physics objects.
	for (int i = 0; i < count && physprops; ++i)
	{
		const surfacedata_t* surface = physprops->GetSurfaceData(list[i]->GetMaterialIndex());
		const int material = surface ? surface->game.material : 0;
		if (material == 'F' || material == 'B' || material == 'H')
			return true;
	}
	return false;
}

// Climbs to the top of the move hierarchy, so that hitting an attached child selects the thing
// that actually moves. Null gives null.
CBaseEntity* RootOf(CBaseEntity* entity)
{
	while (entity && entity->GetMoveParent())
		entity = entity->GetMoveParent();
	return entity;
}

bool IsEnergyBall(CBaseEntity* entity) { return entity->ClassMatches("prop_combine_ball"); }

// Changes plain debris only; an entity in another collision group keeps it. Both grabs and punts
// go through here.
void DebrisBecomesInteractive(CBaseEntity* entity)
{
	if (entity->GetCollisionGroup() == kPhyscannonDebris)
		entity->SetCollisionGroup(kPhyscannonInteractiveDebris);
}
} // namespace

QV_ENTITY_FACTORY(weapon_physcannon, CWeaponPhysCannon);

EXTERN_SEND_TABLE(DT_BaseKRCombatWeapon);
QV_SERVER_CLASS_IMPL(CWeaponPhysCannon, DT_WeaponPhysCannon)
SEND_TABLE_BEGIN(CWeaponPhysCannon, DT_WeaponPhysCannon)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)),
	SendPropBool(SEND_MEMBER(m_bIsCurrentlyUpgrading)), SEND_TABLE_END()

DATA_BEGIN(CWeaponPhysCannon)
DATA_FIELD(m_bOpen, FIELD_BOOLEAN)
DATA_FIELD(m_bActive, FIELD_BOOLEAN)
DATA_FIELD(m_nChangeState, FIELD_INTEGER)
DATA_FIELD(m_flCheckSuppressTime, FIELD_TIME)
DATA_FIELD(m_flLastDenySoundPlayed, FIELD_BOOLEAN)
DATA_FIELD(m_nAttack2Debounce, FIELD_INTEGER)
DATA_FIELD(m_bIsCurrentlyUpgrading, FIELD_BOOLEAN)
DATA_FIELD(m_flElementDebounce, FIELD_TIME)
DATA_FIELD(m_flElementPosition, FIELD_FLOAT)
DATA_FIELD(m_flElementDestination, FIELD_FLOAT)
DATA_AUTO_ARRAY(m_hBeams, FIELD_EHANDLE)
DATA_AUTO_ARRAY(m_hGlowSprites, FIELD_EHANDLE)
DATA_AUTO_ARRAY(m_hEndSprites, FIELD_EHANDLE)
DATA_AUTO_ARRAY(m_flEndSpritesOverride, FIELD_TIME)
DATA_FIELD(m_hCenterSprite, FIELD_EHANDLE)
DATA_FIELD(m_hBlastSprite, FIELD_EHANDLE)
DATA_CUSTOM_FIELD(m_sndMotor, GetSoundSaveRestoreOps())
DATA_EMBEDDED(m_grabController)
DATA_CUSTOM_FIELD(m_grabController.m_controller, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_FIELD(m_EffectState, FIELD_INTEGER)
DATA_THINKFUNC(WaitForUpgradeThink)
DATA_END()

CWeaponPhysCannon::~CWeaponPhysCannon()
{
	if (m_sndMotor)
		CSoundEnvelopeController::GetController().DestroyPatch(m_sndMotor);
	// StopLoopingSounds destroys the same patch, so whichever runs first must clear the pointer to
	// keep the other from destroying it twice.
	m_sndMotor = nullptr;
}

// --- the entity's life ---------------------------------------------------------------------------------

void CWeaponPhysCannon::Spawn()
{
	BaseClass::Spawn();
	CollisionProp()->UseTriggerBounds(false);
	if (IsSuperPhysGunActive())
		SetSkin(1);
}

void CWeaponPhysCannon::Precache()
{
	// Precached whatever the gun's present state, because the upgrade can happen during play and
	// SetViewModel then needs this model.
	PrecacheModel("models/weapons/v_superphyscannon.mdl");
	for (const char* material :
		 {"sprites/orangelight1.vmt", "sprites/glow04_noz.vmt", "sprites/orangeflare1.vmt", "sprites/orangecore1.vmt",
		  "sprites/orangecore2.vmt", "sprites/lgtning_noz.vmt", "sprites/blueflare1_noz.vmt", "effects/fluttercore.vmt"})
		PrecacheModel(material);
	for (const char* sound : {"Weapon_PhysCannon.HoldSound", "Weapon_MegaPhysCannon.DryFire",
							  "Weapon_MegaPhysCannon.Launch", "Weapon_MegaPhysCannon.Pickup",
							  "Weapon_MegaPhysCannon.Drop", "Weapon_MegaPhysCannon.HoldSound",
							  "Weapon_MegaPhysCannon.ChargeZap"})
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CWeaponPhysCannon::OnRestore()
{
	BaseClass::OnRestore();
	// The motion controller is saved as a field of its own, apart from the embedded grab
	// controller, so the two are joined again here after loading.
	m_grabController.RebindController();
	// Passes the saved state through SetEffectState again, as the number alone does not bring the
	// visuals back to it.
	if (m_EffectState != EFFECT_NONE)
		SetEffectState(m_EffectState);
}

void CWeaponPhysCannon::UpdateOnRemove()
{
	RemoveEffectEntities();
	BaseClass::UpdateOnRemove();
}

void CWeaponPhysCannon::StopLoopingSounds()
{
	if (m_sndMotor)
		CSoundEnvelopeController::GetController().DestroyPatch(m_sndMotor);
	m_sndMotor = nullptr;
	BaseClass::StopLoopingSounds();
}

// Letting go comes before the base class drops the weapon, since LetGoOfObject needs the owner to
// give back sprint and normal speed. With nothing held it returns at once.
void CWeaponPhysCannon::Drop(const Vector& velocity)
{
	CloseClaws();
	LetGoOfObject(true, false);
	HideEffects(true);
	BaseClass::Drop(velocity);
}

// Only an upgraded gun with a player owner gets the special view model; otherwise the base class
// chooses.
void CWeaponPhysCannon::SetViewModel()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!IsSuperPhysGunActive() || !player)
	{
		BaseClass::SetViewModel();
		return;
	}
	if (CBaseViewModel* viewModel = player->GetViewModel(m_nViewModelIndex))
		viewModel->SetWeaponModel("models/weapons/v_superphyscannon.mdl", this);
}

bool CWeaponPhysCannon::Deploy()
{
	CloseClaws();
	SetEffectState(EFFECT_READY);
	if (IsSuperPhysGunActive())
		CollisionProp()->UseTriggerBounds(false);
	return BaseClass::Deploy();
}

bool CWeaponPhysCannon::Holster(CBaseCombatWeapon* switchingTo)
{
	// Refuses the weapon switch while something is held; the player has to drop or throw it first.
	if (m_bActive)
		return false;
	CloseClaws();
	LetGoOfObject(true, false);
	HideEffects(true);
	return BaseClass::Holster(switchingTo);
}

// Replaces four sounds for the upgraded gun. Other indices, such as the claw sounds SPECIAL2 and
// MELEE_HIT, still come from the base class.
const char* CWeaponPhysCannon::GetShootSound(int index) const
{
	if (IsSuperPhysGunActive())
	{
		switch (index)
		{
		case EMPTY:
			return "Weapon_MegaPhysCannon.DryFire";
		case SINGLE:
			return "Weapon_MegaPhysCannon.Launch";
		case MELEE_MISS:
			return "Weapon_MegaPhysCannon.Drop";
		case SPECIAL1:
			return "Weapon_MegaPhysCannon.Pickup";
		default:
			break;
		}
	}
	return BaseClass::GetShootSound(index);
}

// --- every frame ---------------------------------------------------------------------------------------

void CWeaponPhysCannon::ItemPreFrame()
{
	BaseClass::ItemPreFrame();
	// Moves by at most 0.1 a call, not by elapsed time, so the claws take ten frames to go from 0
	// to 1. The result feeds the view model's "active" pose.
	m_flElementPosition = ApproachValue(m_flElementDestination, m_flElementPosition, 0.1f);
	if (CBasePlayer* player = GetPlayerOwner())
		if (CBaseViewModel* viewModel = player->GetViewModel(0))
			viewModel->SetPoseParameterByName("active", m_flElementPosition);
	if (m_bActive)
		UpdateHeldObject();
}

void CWeaponPhysCannon::ItemPostFrame()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
	{
		m_nAttack2Debounce = 0;
		return;
	}
	if (!m_bActive)
	{
		// Runs before the queued change is examined, so a target found in this frame cancels a
		// pending close: LookForTarget resets m_nChangeState to -1 and opens the claws itself.
		LookForTarget();
		// m_nChangeState holds 0 for a queued opening, 1 for a queued closing and -1 for none. The
		// change waits until m_flElementDebounce has passed.
		if (Now() >= m_flElementDebounce && (m_nChangeState == 0 || m_nChangeState == 1))
		{
			if (m_nChangeState == 0)
				OpenClaws();
			else
				CloseClaws();
			m_nChangeState = -1;
		}
	}
	// The debounce mask hides the press that made a grab. Without it, holding the button after a
	// catch would keep calling SecondaryAttack.
	if ((player->m_nButtons & ~m_nAttack2Debounce) & kPhyscannonButtonAttack2)
	{
		SecondaryAttack();
	}
	else
	{
		// Allows the deny sound again. It stays blocked while SecondaryAttack is being called, so
		// a held button plays it once and not at every retry.
		m_flLastDenySoundPlayed = false;
		if (!m_bActive)
			SetEffectState(EFFECT_READY);
	}
	// Releasing the button lifts the mask, so the next press reaches SecondaryAttack and can drop
	// the object.
	if (!(player->m_nButtons & kPhyscannonButtonAttack2))
		m_nAttack2Debounce = 0;
	if (player->m_nButtons & kPhyscannonButtonAttack)
		PrimaryAttack();
	else
		WeaponIdle();
	FlickerEffects();
}

void CWeaponPhysCannon::ItemBusyFrame()
{
	FlickerEffects();
	BaseClass::ItemBusyFrame();
}

void CWeaponPhysCannon::WeaponIdle()
{
	// ACT_VM_RELOAD serves here as the idle animation for a gun that is holding something.
	if (HasWeaponIdleTimeElapsed())
		SendWeaponAnim(m_bActive ? ACT_VM_RELOAD : ACT_VM_IDLE);
}

// Looks along the aim with a small box, without taking anything, and decides whether the claws
// should stand open. It does nothing while an object is held, while the gun is hidden, or for a
// short time after a shot.
void CWeaponPhysCannon::LookForTarget()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player || Now() < m_flCheckSuppressTime || IsEffectActive(EFFECTF_NODRAW) || m_bActive)
		return;
	Vector forward;
	player->EyeVectors(&forward);
	const Vector start = player->Weapon_ShootPosition();
	TraceResult trace;
	UTIL_TraceHull(start, start + forward * SearchRange(), Vector(-4, -4, -4), Vector(4, 4, 4), kSearchMask, player, 0,
				   &trace);
	CBaseEntity* hit = trace.fraction < 1.0f ? UTIL_EntityFromHandle(trace.m_pEnt) : nullptr;
	// An object can ask for open claws even when CanGrab rejects it, hence the second test.
	if (hit && (CanGrab(hit) || PlayerPickupForcesGrabberOpen(hit, player)))
	{
		m_nChangeState = -1;
		OpenClaws();
		return;
	}
	// Queues one close after half a second without a target. Requiring -1 keeps later frames from
	// pushing the timer forward, which would put the close off for ever.
	if (Now() >= m_flElementDebounce && m_nChangeState == -1)
	{
		m_nChangeState = 1;
		m_flElementDebounce = Now() + 0.5f;
	}
}

// --- what may be taken -----------------------------------------------------------------------------

float CWeaponPhysCannon::SearchRange() const
{
	return IsSuperPhysGunActive() ? physcannon_mega_tracelength.GetFloat() : physcannon_tracelength.GetFloat();
}

// Gives the load as a share of physcannon_maxmass, from 0 to 1: 125 against a limit of 250 gives
// 0.5. A limit of zero or less counts as a full load, which also avoids dividing by zero.
float CWeaponPhysCannon::LoadFactor() const
{
	const float maxMass = physcannon_maxmass.GetFloat();
	return maxMass > 0.0f ? std::clamp(m_grabController.GetLoadWeight() / maxMass, 0.0f, 1.0f) : 1.0f;
}

// The common test for scanning, searching and holding. Null, dissolving and specially flagged
// entities are refused in both modes, and the mode decides the rest.
bool CWeaponPhysCannon::CanGrab(CBaseEntity* entity)
{
	if (!entity || (entity->GetFlags() & FL_DISSOLVING) || entity->IsEFlagSet(kEFlagNoGravityGun))
		return false;
	CBasePlayer* player = GetPlayerOwner();
	// Refuses what the player is standing on, so that he cannot lift the ground under his own
	// feet.
	if (player && player->GetGroundEntity() == entity)
		return false;
	if (!IsSuperPhysGunActive())
	{
		if (EntityIsFlesh(entity))
			return false;
		return CBasePlayer::CanPickupObject(entity, physcannon_maxmass.GetFloat(), 0.0f);
	}
	// The upgraded gun takes living NPCs that can become ragdolls; HoldObject then tries to swap
	// them for a ragdoll through RagdollNPC. Neither they nor existing ragdolls go through
	// CanPickupObject.
	if (entity->IsNPC())
	{
		CBaseAnimating* animating = entity->GetBaseAnimating();
		if (animating && animating->CanBecomeRagdoll())
			return true;
	}
	if (dynamic_cast<CRagdollProp*>(entity))
		return true;
	return CBasePlayer::CanPickupObject(entity, 0.0f, 0.0f);
}

CBaseEntity* CWeaponPhysCannon::ConeSearch(const Vector& start, const Vector& direction, float cone)
{
	return SearchCone(start, direction, cone, 0.0f, false, false);
}

CBaseEntity* CWeaponPhysCannon::UpgradedConeSearch(const Vector& start, const Vector& direction, float cone,
												   float ballCone, bool onlyBalls)
{
	return SearchCone(start, direction, cone, ballCone, onlyBalls, true);
}

// Picks the nearest visible physics entity within the cone, from a box around the start that
// yields at most 256 entities. With ballsCount set, energy balls take precedence over other
// objects. Returns null when nothing qualifies.
CBaseEntity* CWeaponPhysCannon::SearchCone(const Vector& start, const Vector& direction, float cone, float ballCone,
										   bool onlyBalls, bool ballsCount)
{
	const float maxDistance = SearchRange() + 1.0f;
	CBaseEntity* list[256];
	const Vector reach(maxDistance, maxDistance, maxDistance);
	const int count = UTIL_EntitiesInBox(list, 256, start - reach, start + reach, 0);
	CBaseEntity* best = nullptr;
	float bestDistance = maxDistance;
	// Starting as if a ball had already been found makes the loop skip everything else, which is
	// how onlyBalls works.
	bool bestIsBall = ballsCount && onlyBalls;
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = list[i];
		if (!entity || !entity->VPhysicsGetObject())
			continue;
		const bool ball = ballsCount && IsEnergyBall(entity);
		if (bestIsBall && !ball)
			continue;
		Vector toCentre = entity->WorldSpaceCenter() - start;
		// NormalizeVector returns the old length while scaling the vector, so this line gives the
		// distance and also prepares the direction for the dot product.
		const float distance = NormalizeVector(toCentre);
		const float dot = DotProduct(direction, toCentre);
		// A first ball can replace a nearer ordinary object if it lies inside the tight ball cone.
		// With a crate at 100 units, a ball at 200 wins with a dot of 0.998 but not with 0.98.
		// After that, only a nearer ball can replace it.
		if (ball && !bestIsBall)
		{
			if (distance >= maxDistance || dot <= cone || (distance >= bestDistance && dot <= ballCone))
				continue;
		}
		else if (distance >= bestDistance || dot <= cone)
		{
			continue;
		}
		TraceResult trace;
		UTIL_TraceLine(start, entity->WorldSpaceCenter(), kSearchMask, GetOwner(), 0, &trace);
		// The line to the centre must strike the candidate itself, so anything behind a wall or
		// another object is passed over.
		if (UTIL_EntityFromHandle(trace.m_pEnt) != entity)
			continue;
		best = entity;
		bestDistance = distance;
		bestIsBall = ball;
	}
	return best;
}

// Finds a target by line, then by box, then by cone, and either grabs it or pulls it closer. A
// pull reports SEARCH_NOTHING_HELD, so SecondaryAttack tries again shortly and repeated pulls
// bring the object into reach.
CWeaponPhysCannon::SearchResult CWeaponPhysCannon::SearchForObject()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return SEARCH_NOTHING_HELD;
	Vector forward;
	player->EyeVectors(&forward);
	const Vector start = player->Weapon_ShootPosition();
	// Traces four times the grab range, which is why a fraction of 0.25 below marks the edge of
	// it. With a range of 250 the trace is 1000 long: a hit at 200 is grabbed, one at 600 is
	// pulled.
	const float testLength = SearchRange() * 4.0f;
	const Vector end = start + forward * testLength;
	TraceResult trace;
	// What the player owns, a grenade he threw, can be caught.
	CTraceFilterNoOwnerTest filter(player, 0);
	UTIL_TraceLine(start, end, kSearchMask, &filter, &trace);
	if (trace.fraction == 1.0f || !trace.m_pEnt || trace.DidHitWorld())
		UTIL_TraceHull(start, end, Vector(-4, -4, -4), Vector(4, 4, 4), kSearchMask, &filter, &trace);

	CBaseEntity* entity = trace.m_pEnt ? RootOf(UTIL_EntityFromHandle(trace.m_pEnt)) : nullptr;
	bool attach = false, pull = false;
	if (trace.fraction < 1.0f && entity && !trace.DidHitWorld())
	{
		attach = trace.fraction <= 0.25f;
		pull = !attach;
	}
	CBaseEntity* coneEntity = nullptr;
	// The upgraded gun searches the cone even after a direct hit, but then for balls only, so a
	// ball near the aim beats the object hit. The ordinary gun uses the cone only when the traces
	// found nothing.
	if (IsSuperPhysGunActive())
		coneEntity = UpgradedConeSearch(start, forward, physcannon_cone.GetFloat(),
										physcannon_ball_cone.GetFloat(), attach || pull);
	else if (!attach && !pull)
		coneEntity = ConeSearch(start, forward, physcannon_cone.GetFloat());
	if (coneEntity)
	{
		entity = coneEntity;
		attach = (entity->WorldSpaceCenter() - start).LengthSqr() <= testLength * testLength;
		pull = !attach;
	}
	// Also catches the case of no entity at all, as CanGrab returns false for null.
	if (!CanGrab(entity))
	{
		if (!m_flLastDenySoundPlayed)
		{
			m_flLastDenySoundPlayed = true;
			WeaponSound(SPECIAL3);
		}
		return SEARCH_NOTHING_HELD;
	}
	// The object itself may still decline. That has its own result because SecondaryAttack then
	// leaves the claws as they are and retries sooner.
	if (!PlayerPickupCanBePickedUp(entity, player, 0))
		return SEARCH_REFUSED;
	if (attach)
		return HoldObject(entity, trace.endpos) ? SEARCH_HELD : SEARCH_NOTHING_HELD;
	if (pull)
	{
		if (IPhysicsObject* physics = entity->VPhysicsGetObject())
		{
			Vector pullDirection = start - entity->WorldSpaceCenter();
			NormalizeVector(pullDirection);
			Vector force = pullDirection * (IsSuperPhysGunActive() ? physcannon_mega_pullforce.GetFloat()
																	 : physcannon_pullforce.GetFloat());
			const float mass = PhysGetEntityMass(entity);
			// Scales the pull down for light objects so they do not shoot towards the player. A
			// mass of 10 gets a factor of 0.21, so 4000 becomes 840; at 50 the factor would be
			// 1.01, so there is almost no jump at the limit.
			if (mass < 50.0f)
				force *= (mass + 0.5f) * 0.02f;
			physics->ApplyForceCenter(force);
		}
	}
	return SEARCH_NOTHING_HELD;
}

// --- holding -------------------------------------------------------------------------------------------

CBaseEntity* CWeaponPhysCannon::RagdollNPC(CBaseEntity* npc)
{
	CBaseAnimating* animating = npc ? npc->GetBaseAnimating() : nullptr;
	CBasePlayer* player = GetPlayerOwner();
	if (!animating || !player || !npc->IsNPC() || npc->IsEFlagSet(kEFlagNoGunRagdoll) ||
		!animating->CanBecomeRagdoll())
		return nullptr;
	CTakeDamageInfo info(player, player, 1.0f, 0);
	CRagdollProp* ragdoll = CreateServerRagdoll(animating, 0, info, kPhyscannonInteractiveDebris, true);
	if (!ragdoll)
		return nullptr;
	ragdoll->SetCollisionBounds(npc->CollisionProp()->OBBMins(), npc->CollisionProp()->OBBMaxs());
	// The kill comes after the ragdoll has been copied from the NPC and given its bounds. The flag
	// kDamageNoOwnRagdoll goes with it because the body already exists.
	CTakeDamageInfo kill(player, player, 10000.0f, kDamageGravityGun | kDamageNoOwnRagdoll);
	npc->TakeDamage(kill);
	return ragdoll;
}

// Takes hold of an entity and puts player, sounds and claws into the holding state. Returns false
// if something is already held, the entity may not be grabbed, or it has no physics object.
bool CWeaponPhysCannon::HoldObject(CBaseEntity* entity, const Vector& grabPosition)
{
	if (m_bActive || !CanGrab(entity))
		return false;
	m_grabController.SetIgnoreRelativePitch(false);
	m_grabController.SetAngleAlignment(0.0f);
	bool useGrabPosition = true;
	if (IsSuperPhysGunActive())
	{
		if (CBaseEntity* ragdoll = RagdollNPC(entity))
		{
			entity = ragdoll;
			// The grab point was found on the NPC, not on the ragdoll that has just replaced it,
			// so it is not used.
			useGrabPosition = false;
		}
	}
	IPhysicsObject* physics = entity->VPhysicsGetObject();
	if (!physics)
		return false;
	m_bActive = true;
	CBasePlayer* player = GetPlayerOwner();
	if (player)
	{
		DebrisBecomesInteractive(entity);
		PlayerPickupNotifyPickedUp(entity, player, 0);
	}
	// Must come before the speed change below, because LoadFactor reads the weight from the grab
	// controller.
	m_grabController.GrabEntity(player, entity, physics, IsSuperPhysGunActive(), grabPosition, useGrabPosition);
	if (auto* kr2 = dynamic_cast<CKR2_Player*>(player))
	{
		kr2->EnableSprint(false);
		const float walk = kr2_walkspeed.GetFloat();
		// Slows the player by load between normal and walking speed. A LoadFactor of 0 leaves
		// normal speed, 0.5 lands halfway, and 1 gives walking speed.
		kr2->SetMaxSpeed(walk + (1.0f - LoadFactor()) * (kr2_normspeed.GetFloat() - walk));
	}
	NetworkSet(m_flNextSecondaryAttack, Now() + 0.4f);
	SetEffectState(EFFECT_HOLDING);
	OpenClaws();
	if (CSoundPatch* loop = GetHoldLoop())
	{
		CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
		// Starts silent and at half pitch, then rises over half a second. FadeHoldLoop reverses
		// this and keeps the patch, so the next grab can play it again.
		controller.Play(loop, 0.0f, 50.0f);
		controller.ChangePitch(loop, 100.0f, 0.5f);
		controller.ChangeVolume(loop, 0.8f, 0.5f);
	}
	return true;
}

void CWeaponPhysCannon::FadeHoldLoop(float seconds)
{
	if (!m_sndMotor)
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	controller.ChangeVolume(m_sndMotor, 0.0f, seconds);
	controller.ChangePitch(m_sndMotor, 50.0f, seconds);
}

// Ends a hold; calling it with nothing held is harmless, which the drop and holster paths rely on.
// The launched flag goes to the controller and changes the reason given to the object.
void CWeaponPhysCannon::LetGoOfObject(bool playSound, bool launched)
{
	if (!m_bActive)
		return;
	CBasePlayer* player = GetPlayerOwner();
	if (auto* kr2 = dynamic_cast<CKR2_Player*>(player))
	{
		kr2->EnableSprint(true);
		kr2->SetMaxSpeed(kr2_normspeed.GetFloat());
	}
	// Read before the release, since the controller is about to give the entity up and it must
	// still be notified afterwards.
	CBaseEntity* held = m_grabController.GetHeldEntity();
	m_grabController.ReleaseEntity(launched);
	if (held)
		PlayerPickupNotifyDropped(held, player, launched ? 3 : 2);
	FadeHoldLoop(1.0f);
	m_bActive = false;
	if (playSound)
		WeaponSound(MELEE_MISS);
}

void CWeaponPhysCannon::UpdateHeldObject()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	// A false result means the object can no longer be carried to its place, and it is dropped.
	// The upgraded gun passes a larger limit, 18 instead of 12.
	if (!m_grabController.UpdateHoldTarget(player, IsSuperPhysGunActive() ? 18.0f : 12.0f))
		LetGoOfObject(true, false);
}

// Creates the looping sound on first use and returns the same patch afterwards. The sound name is
// chosen at creation and stays until the patch is destroyed.
CSoundPatch* CWeaponPhysCannon::GetHoldLoop()
{
	if (!m_sndMotor)
	{
		CPASAttenuationFilter filter(this, 0.8f);
		m_sndMotor = CSoundEnvelopeController::GetController().CreatePatch(
			filter, entindex(), kPhyscannonChannelStatic,
			IsSuperPhysGunActive() ? "Weapon_MegaPhysCannon.HoldSound" : "Weapon_PhysCannon.HoldSound", 0.8f);
	}
	return m_sndMotor;
}

void CWeaponPhysCannon::DropEverything()
{
	CloseClaws();
	LetGoOfObject(true, false);
	HideEffects(true);
}

// Drops only if this very entity is held, and says whether it did. Null is refused.
bool CWeaponPhysCannon::DropIfHolding(CBaseEntity* entity)
{
	if (!entity || !m_bActive || m_grabController.GetHeldEntity() != entity)
		return false;
	DropEverything();
	return true;
}

// --- the buttons -------------------------------------------------------------------------------------

void CWeaponPhysCannon::FireEmpty()
{
	SendWeaponAnim(ACT_VM_PRIMARYATTACK);
	WeaponSound(EMPTY);
}

void CWeaponPhysCannon::PlayFireFeedback()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	player->ViewPunch(QAngle(-6.0f, static_cast<float>(EngineRandomInt(-2, 2)), 0.0f));
	color32 white = {245, 245, 255, 32};
	UTIL_ScreenFade(player, white, 0.1f, 0.0f, 1);
	WeaponSound(SINGLE);
}

// Kicks the view and blocks both attacks for half a second.
void CWeaponPhysCannon::Recoil()
{
	if (CBasePlayer* player = GetPlayerOwner())
	{
		const float pitch = EngineRandomFloat(1.0f, 2.0f);
		const float yaw = EngineRandomFloat(-1.0f, 1.0f);
		player->ViewPunch(QAngle(pitch, yaw, 0.0f));
	}
	const float next = Now() + 0.5f;
	NetworkSet(m_flNextPrimaryAttack, next);
	NetworkSet(m_flNextSecondaryAttack, next);
}

// Common end of the punts. The claws are queued to close in 0.5 seconds, but scanning resumes
// after 0.25, so a new target in between cancels the closing.
void CWeaponPhysCannon::FinishPunt(const Vector& effectPosition)
{
	SetEffectState(EFFECT_LAUNCH, &effectPosition);
	PlayFireFeedback();
	SendWeaponAnim(ACT_VM_SECONDARYATTACK);
	m_nChangeState = 1;
	m_flElementDebounce = Now() + 0.5f;
	m_flCheckSuppressTime = Now() + 0.25f;
}

// Throws the held object or, with empty claws, punts what is in front. A box trace comes first,
// then a line, and the kind of target decides between a punt and the dry-fire click.
void CWeaponPhysCannon::PrimaryAttack()
{
	if (Now() < m_flNextPrimaryAttack)
		return;
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	Vector forward;
	player->EyeVectors(&forward);
	if (m_bActive)
	{
		CBaseEntity* held = m_grabController.GetHeldEntity();
		// An object that has lagged too far behind the player is not thrown; the gun clicks and
		// keeps hold of it.
		if (held && (held->WorldSpaceCenter() - player->WorldSpaceCenter()).Length() >
						physcannon_tracelength.GetFloat())
		{
			FireEmpty();
			return;
		}
		ThrowHeldObject(forward, physcannon_maxforce.GetFloat());
		PlayFireFeedback();
		SendWeaponAnim(ACT_VM_SECONDARYATTACK);
		return;
	}
	// Set before the trace, so a miss costs the same half second as a hit.
	NetworkSet(m_flNextPrimaryAttack, Now() + 0.5f);
	const Vector start = player->Weapon_ShootPosition();
	const Vector end = start + forward * physcannon_tracelength.GetFloat();
	TraceResult trace;
	CTraceFilterNoOwnerTest filter(player, 0);
	UTIL_TraceHull(start, end, Vector(-8, -8, -8), Vector(8, 8, 8), kSearchMask, &filter, &trace);
	CBaseEntity* entity = trace.fraction < 1.0f ? UTIL_EntityFromHandle(trace.m_pEnt) : nullptr;
	const auto usable = [](CBaseEntity* hit) {
		return hit && !hit->IsEFlagSet(kEFlagNoGravityGun) &&
			   (hit->GetMoveType() == MOVETYPE_VPHYSICS || hit->GetTakeDamage() != 0);
	};
	// The wide box can catch on a wall edge or a useless neighbour, so a thin line gets a second
	// try at what lies exactly on the aim.
	if (!usable(entity))
	{
		UTIL_TraceLine(start, end, kSearchMask, &filter, &trace);
		entity = trace.fraction < 1.0f ? UTIL_EntityFromHandle(trace.m_pEnt) : nullptr;
		if (entity && entity->IsEFlagSet(kEFlagNoGravityGun))
			entity = nullptr;
	}
	if (!entity || trace.DidHitWorld())
	{
		FireEmpty();
		return;
	}
	// Tested before damage, so a crate that moves by physics and can also be broken is pushed
	// rather than merely hit.
	if (entity->GetMoveType() == MOVETYPE_VPHYSICS)
	{
		if (IsSuperPhysGunActive() && dynamic_cast<CRagdollProp*>(entity))
			PuntRagdollProp(entity, forward, trace);
		else if (!IsSuperPhysGunActive() && EntityIsFlesh(entity))
			FireEmpty();
		else
			PuntPhysicsObject(entity, forward, trace);
		return;
	}
	if (entity->GetTakeDamage() != 0)
	{
		if (entity->IsNPC())
		{
			if (!IsSuperPhysGunActive())
			{
				// The ordinary gun affects only headcrabs and antlions among NPCs; the others give
				// a dry fire.
				if (entity->Classify() != CLASS_HEADCRAB && !entity->ClassMatches("npc_antlion"))
				{
					FireEmpty();
					return;
				}
			}
			else if (CBaseEntity* ragdoll = RagdollNPC(entity))
			{
				PuntRagdollProp(ragdoll, forward, trace);
				return;
			}
		}
		PuntDamageable(entity, forward, trace);
		return;
	}
	FireEmpty();
}

void CWeaponPhysCannon::SecondaryAttack()
{
	if (Now() < m_flNextSecondaryAttack)
		return;
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	// Dropping needs a fresh press in this frame; a button that is merely still down does not
	// count.
	if (m_bActive && (player->m_afButtonPressed & kPhyscannonButtonAttack2))
	{
		const float next = Now() + 0.5f;
		NetworkSet(m_flNextPrimaryAttack, next);
		NetworkSet(m_flNextSecondaryAttack, next);
		LetGoOfObject(true, false);
		SetEffectState(EFFECT_READY);
		SendWeaponAnim(ACT_VM_PRIMARYATTACK);
		return;
	}
	switch (SearchForObject())
	{
	case SEARCH_HELD:
		WeaponSound(SPECIAL1);
		SendWeaponAnim(ACT_VM_PRIMARYATTACK);
		NetworkSet(m_flNextSecondaryAttack, Now() + 0.5f);
		// Masks the button that is still down, so ItemPostFrame ignores it until it is released.
		m_nAttack2Debounce |= player->m_nButtons;
		break;
	case SEARCH_NOTHING_HELD:
		// While the button stays down the search repeats about every 0.1 seconds, each time with
		// another pull if a target is out of grab range.
		NetworkSet(m_flNextSecondaryAttack, Now() + 0.1f);
		CloseClaws();
		break;
	case SEARCH_REFUSED:
		NetworkSet(m_flNextSecondaryAttack, Now() + 0.01f);
		break;
	}
	// Comes last because OpenClaws and CloseClaws set effect states of their own, and this one
	// must win while the button is in use.
	SetEffectState(EFFECT_HOLDING);
}

// --- punts and launches --------------------------------------------------------------------------------

void CWeaponPhysCannon::HitAlong(CBaseEntity* entity, const Vector& forward, TraceResult& trace, float damage,
								 int damageType)
{
	CTakeDamageInfo info(this, GetOwner(), damage, damageType);
	info.SetDamageForce(forward);
	info.SetDamagePosition(trace.endpos);
	// Trace attacks gather in the shared multi-damage store. It is emptied first so older hits do
	// not mix in, and applied afterwards so that this one takes effect.
	ClearMultiDamage();
	entity->DispatchTraceAttack(info, forward, &trace);
	ApplyMultiDamage();
}

Vector CWeaponPhysCannon::TakenByPunt(CBaseEntity* entity, CBasePlayer* player, const Vector& forward)
{
	DebrisBecomesInteractive(entity);
	PlayerPickupNotifyPickedUp(entity, player, 1);
	// A shot down bounces the object up, flattened.
	Vector push = forward;
	// Turns a downward aim into a weaker upward push: z of -0.8 becomes 0.52. Level and upward
	// aims stay unchanged.
	if (push.z < 0.0f)
		push.z *= -0.65f;
	return push;
}

void CWeaponPhysCannon::PuntDamageable(CBaseEntity* entity, const Vector& forward, TraceResult& trace)
{
	HitAlong(entity, forward, trace, 1.0f, kDamageGravityGun | 1);
	FinishPunt(trace.endpos);
}

// Lets the object see a hit of zero damage, then pushes it. The upgraded gun, and objects that ask
// for launch forces, get a set speed along the aim; the rest get forces shared among their physics
// objects.
void CWeaponPhysCannon::PuntPhysicsObject(CBaseEntity* entity, const Vector& forward, TraceResult& trace)
{
	CBasePlayer* player = GetPlayerOwner();
	HitAlong(entity, forward, trace, 0.0f, kDamageGravityGun);

	if (PlayerPickupCanBePickedUp(entity, player, 1))
	{
		IPhysicsObject* list[64];
		const int count = entity->VPhysicsGetObjectList(list, 64);
		if (count == 0)
		{
			DebrisBecomesInteractive(entity);
			PlayerPickupNotifyPickedUp(entity, player, 1);
			FireEmpty();
			return;
		}
		Vector push = TakenByPunt(entity, player, forward);
		const bool vehicle = entity->GetServerVehicle() != nullptr;
		// A vehicle whose first physics object is held by a static constraint gets no push.
		if ((list[0]->GetGameFlags() & PHYSF_CONSTRAINT_STATIC) && vehicle)
			push.Init();
		if (IsSuperPhysGunActive() || PlayerPickupUsesLaunchForces(entity))
		{
			ApplyLaunchVelocity(entity, forward);
		}
		else
		{
			float total = 0.0f;
			for (int i = 0; i < count; ++i)
				total += list[i]->GetMass();
			// The turning force grows with mass only up to 250, or 625 for vehicles, so very heavy
			// objects are not spun ever harder.
			const float mass = std::min(total, vehicle ? 625.0f : 250.0f);
			IPhysicsObject* main = entity->VPhysicsGetObject();
			for (int i = 0; i < count && total > 0.0f; ++i)
			{
				float ratio = list[i]->GetMass() / total;
				// Favours the main object. With parts of 30 and 70, the 30 being the main one, the
				// shares go from 0.3 and 0.7 to 0.8 and 0.35. A single object has the full share
				// of 1.
				ratio = list[i] == main ? std::min(ratio + 0.5f, 1.0f) : ratio * 0.5f;
				list[i]->ApplyForceCenter(push * 15000.0f * ratio);
				// Applied at the point of impact rather than the centre, so a hit off centre also
				// turns the object.
				list[i]->ApplyForceOffset(push * mass * 600.0f * ratio, trace.endpos);
			}
		}
	}
	Recoil();
	FinishPunt(trace.endpos);
}

void CWeaponPhysCannon::PuntRagdollProp(CBaseEntity* entity, const Vector& forward, TraceResult& trace)
{
	CBasePlayer* player = GetPlayerOwner();
	PlayerPickupNotifyDropped(entity, player, 3);
	HitAlong(entity, forward, trace, 0.0f, kDamageGravityGun);
	if (PlayerPickupCanBePickedUp(entity, player, 1))
	{
		const Vector velocity = TakenByPunt(entity, player, forward) * 1500.0f;
		IPhysicsObject* list[64];
		const int count = entity->VPhysicsGetObjectList(list, 64);
		// Gives all the listed parts the same velocity, so the body flies off as a whole instead
		// of being dragged by one limb.
		for (int i = 0; i < count; ++i)
			list[i]->AddVelocity(&velocity, nullptr);
	}
	Recoil();
	FinishPunt(trace.endpos);
}

// Adds a speed that depends on mass, plus the spin the object asks for. Up to a mass of 100 it is
// the full physcannon_maxforce; a missing entity or physics object is ignored.
void CWeaponPhysCannon::ApplyLaunchVelocity(CBaseEntity* entity, const Vector& forward)
{
	IPhysicsObject* main = entity ? entity->VPhysicsGetObject() : nullptr;
	if (!main)
		return;
	const float maxForce = physcannon_maxforce.GetFloat();
	float speed = maxForce;
	const float mass = main->GetMass();
	if (mass > 100.0f)
	{
		// Not clamped past 600: heavy objects come round to fly faster again.
		const float t = (std::min(mass, 1000.0f) - 100.0f) * 0.002f;
		// A smooth curve from 0 at a mass of 100 to 1 at 600. With the default settings a mass of
		// 350 gives t = 0.5 and s = 0.5, so the speed is 1500 - 400 = 1100; at 600 it is 700.
		const float s = 3.0f * t * t - 2.0f * t * t * t;
		speed = maxForce + s * (physcannon_minforce.GetFloat() - maxForce);
	}
	const Vector velocity = forward * speed;
	const Vector spin = PlayerPickupGetLaunchSpin(entity);
	if (dynamic_cast<CRagdollProp*>(entity))
	{
		IPhysicsObject* list[64];
		const int count = entity->VPhysicsGetObjectList(list, 64);
		for (int i = 0; i < count; ++i)
			list[i]->AddVelocity(&velocity, &spin);
		return;
	}
	main->AddVelocity(&velocity, &spin);
}

void CWeaponPhysCannon::ThrowHeldObject(const Vector& direction, float force)
{
	if (CBaseEntity* held = m_grabController.GetHeldEntity(); held && m_bActive)
	{
		// Released before the velocity is added, so the grab controller no longer steers the
		// object. The drop sound is left out because PrimaryAttack plays the firing sound.
		LetGoOfObject(false, true);
		const Vector origin = held->GetAbsOrigin();
		TraceResult trace;
		UTIL_TraceLine(origin, origin + direction * force, kSearchMask, held, 0, &trace);
		const int length = static_cast<int>((trace.endpos - origin).Length());
		// Warns AI along the expected path every 128 units, up to the first obstacle. With a wall
		// 400 units away the warnings lie at 128, 256 and 384; a path of 128 or less gets none.
		for (int step = 128; step < length; step += 128)
			CSoundEnt::InsertSound(kAISoundPhysicsDanger, origin + direction * static_cast<float>(step), 128, 0.5f,
								   held);
		ApplyLaunchVelocity(held, direction);
		const float next = Now() + 0.5f;
		NetworkSet(m_flNextPrimaryAttack, next);
		NetworkSet(m_flNextSecondaryAttack, next);
		const Vector centre = held->WorldSpaceCenter();
		SetEffectState(EFFECT_LAUNCH, &centre);
	}
	FadeHoldLoop(1.0f);
	m_nChangeState = 1;
	// Shorter than the half second after a punt, so the claws close almost at once after a throw.
	m_flElementDebounce = Now() + 0.1f;
	m_flCheckSuppressTime = Now() + 0.25f;
}

// --- the claws ---------------------------------------------------------------------------------------

void CWeaponPhysCannon::OpenClaws()
{
	if (m_bOpen)
		return;
	WeaponSound(SPECIAL2);
	m_flElementPosition = std::max(m_flElementPosition, 0.0f);
	m_flElementDestination = 1.0f;
	SendWeaponAnim(ACT_VM_IDLE);
	m_bOpen = true;
	SetEffectState(EFFECT_READY);
}

// The upgraded gun keeps its claws open, so a request to close opens them instead, or does nothing
// if they are open already.
void CWeaponPhysCannon::CloseClaws()
{
	if (IsSuperPhysGunActive())
	{
		OpenClaws();
		return;
	}
	if (!m_bOpen)
		return;
	WeaponSound(MELEE_HIT);
	m_flElementPosition = std::min(m_flElementPosition, 1.0f);
	m_flElementDestination = 0.0f;
	SendWeaponAnim(ACT_VM_IDLE);
	m_bOpen = false;
	FadeHoldLoop(1.0f);
	SetEffectState(EFFECT_CLOSED);
}

// --- the upgrade -------------------------------------------------------------------------------------

void CWeaponPhysCannon::StartUpgrade()
{
	if (IsSuperPhysGunActive() || m_bIsCurrentlyUpgrading)
		return;
	const int sequence = SelectWeightedSequence(ACT_PHYSCANNON_UPGRADE);
	if (sequence >= 0)
	{
		ResetSequence(sequence);
		ResetSequenceInfo();
	}
	NetworkSet(m_bIsCurrentlyUpgrading, true);
	// The first check comes after six seconds, whatever the length of the animation; after that it
	// repeats every 0.1 seconds until the sequence is finished.
	SetThink(&CWeaponPhysCannon::WaitForUpgradeThink, Now() + 6.0f, kUpgradeContext);
	EmitSound("WeaponDissolve.Charge");
	CollisionProp()->UseTriggerBounds(true, 32.0f);
	SetSkin(1);
}

void CWeaponPhysCannon::WaitForUpgradeThink()
{
	StudioFrameAdvance();
	// With no valid sequence there is nothing to wait for, and the upgrade completes at the first
	// check.
	if (GetSequence() >= 0 && !IsSequenceFinished())
	{
		SetNextThink(Now() + 0.1f, kUpgradeContext);
		return;
	}
	// The upgrade is recorded as a global state, not in this weapon. The entry is created if it is
	// absent, otherwise switched on.
	if (!GlobalEntity_IsInTable("super_phys_gun"))
	{
		const char* map = g_engineGlobals ? g_engineGlobals->mapname : nullptr;
		GlobalEntity_Add("super_phys_gun", map ? map : "", GLOBAL_ON);
	}
	else
	{
		GlobalEntity_SetState(GlobalEntity_GetIndex("super_phys_gun"), GLOBAL_ON);
	}
	NetworkSet(m_bIsCurrentlyUpgrading, false);
	RemoveEffectEntities();
	variant_t empty;
	// Sends "Trigger" to the map entity of that name, so the level can react to the finished
	// upgrade.
	g_EventQueue.AddEvent("script_physcannon_upgrade", "Trigger", empty, 0.0f, this, this);
	StopSound("WeaponDissolve.Charge");
	AddSolidFlags(SOLIDF_TRIGGER);
	SetThink(nullptr, 0.0f, kUpgradeContext);
}

// --- services to the rest of the game ------------------------------------------------------------------

void PhysCannonBeginUpgrade(CBaseEntity* weapon)
{
	if (auto* cannon = dynamic_cast<CWeaponPhysCannon*>(weapon))
		cannon->StartUpgrade();
}

// Given an entity, drops it only if it is the one held; given null, drops whatever is held. A
// weapon of another kind, or null, is ignored because the cast fails.
void PhysCannonForceDrop(CBaseCombatWeapon* weapon, CBaseEntity* entity)
{
	auto* cannon = dynamic_cast<CWeaponPhysCannon*>(weapon);
	if (!cannon)
		return;
	if (entity)
		cannon->DropIfHolding(entity);
	else
		cannon->DropEverything();
}

// Returns the mass the grab controller has stored for the object, or 0 if the weapon is not this
// gun.
float PhysCannonSavedMass(CBaseCombatWeapon* weapon, IPhysicsObject* object)
{
	auto* cannon = dynamic_cast<CWeaponPhysCannon*>(weapon);
	return cannon ? cannon->GetGrabController().GetSavedMass(object) : 0.0f;
}

CBaseEntity* PhysCannonGetHeldEntity(CBaseCombatWeapon* weapon)
{
	auto* cannon = dynamic_cast<CWeaponPhysCannon*>(weapon);
	return cannon ? cannon->GetHeldEntity() : nullptr;
}
