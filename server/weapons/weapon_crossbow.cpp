/*
 * Turns a trigger pull into a spawned projectile entity and runs that projectile until it is
 * removed. PrimaryAttack goes through FireBolt, which creates the bolt, gives it its speed and
 * sets the reload flag that ItemPostFrame later acts on. The bolt then lives on its own: a think
 * repeats every 0.1 seconds, and each touch is sorted into a damageable or a world strike. On the
 * weapon side, animation events step the charge state, and SetChargerState turns that state into
 * sound, glow sprite and view model skin. Sprites are separate entities held by handle, so every
 * use has to cope with one that has gone.
 */
#include "server/weapons/weapon_crossbow.h"

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_default_ids.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/effects/sprite.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/weapons/baseviewmodel.h"
#include "server/weapons/hand_weapon_util.h"
#include "shared/animation/studio_queries.h"
#include "shared/effects/ieffects.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/takedamageinfo.h"

QV_ENTITY_FACTORY(crossbow_bolt, CCrossbowBolt);
QV_ENTITY_FACTORY(weapon_crossbow, CWeaponCrossbow);

namespace
{
constexpr char kBoltModel[] = "models/crossbow_bolt.mdl";
constexpr char kGlowSprite[] = "sprites/light_glow02_noz.vmt";
constexpr char kLoadSprite[] = "sprites/blueflare1.vmt";
constexpr char kHitBody[] = "Weapon_Crossbow.BoltHitBody";
constexpr char kHitWorld[] = "Weapon_Crossbow.BoltHitWorld";
constexpr char kSkewer[] = "Weapon_Crossbow.BoltSkewer";

// View model animation events. Operator_HandleAnimEvent maps them to the first three charger
// states, so the glow follows the reload animation rather than a timer.
constexpr int kEventStartLoad = 3005;
constexpr int kEventStartCharge = 3013;
constexpr int kEventReady = 3016;
constexpr int kCrossbowSoundCombat = 1;
constexpr int kSoundBoltAhead = 2048;
constexpr int kCrossbowFullyUnderWater = 3;
constexpr int kSolidNotSolid = 0x4;
constexpr int kSolidVolumeContents = 0x20;
constexpr int kCrossbowSolidNotStandable = 0x10;
constexpr int kSurfaceSky = 0x4;
constexpr int kContentsWater = 0x20;
constexpr int kCollisionGroupGlass = 6;
constexpr int kDamageBullet = 0x2;
constexpr int kDamageNeverGib = 0x1000;
constexpr int kRenderGlow = 3;
constexpr int kRenderAdditive = 5;
constexpr int kRenderFxNoDissipation = 14;
constexpr unsigned int kMaskSolidAndOpaque = 0x4081;
constexpr float kBoltSpeed = 2500.0f;
constexpr float kBoltSpeedUnderWater = 1500.0f;
// Walls met more steeply than 60 degrees from their face take the bolt.
constexpr float kGlancingDot = 0.5f;
} // namespace

// --- the bolt -----------------------------------------------------------------------------------------

DATA_BEGIN(CCrossbowBolt)
DATA_ENTITYFUNC(BoltTouch)
DATA_THINKFUNC(BubbleThink)
DATA_FIELD(m_pGlowSprite, FIELD_EHANDLE)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseCombatCharacter);
QV_SERVER_CLASS_IMPL(CCrossbowBolt, DT_CrossbowBolt)
SEND_TABLE_BEGIN(CCrossbowBolt, DT_CrossbowBolt)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseCombatCharacter)), SEND_TABLE_END()

CCrossbowBolt::~CCrossbowBolt()
{
	// The glow is an entity of its own and would outlive the bolt it follows. The handle reads
	// null if the sprite has already gone, for instance after its fade.
	if (CBaseEntity* glow = m_pGlowSprite.Get())
		UTIL_Remove(glow);
}

// Spawns a bolt that belongs to owner but has no velocity yet; the caller has to set that. Returns
// null if the factory yields no entity of this class, so callers check before using the result.
CCrossbowBolt* CCrossbowBolt::Create(const Vector& origin, const QAngle& angles, CBaseCombatCharacter* owner)
{
	auto* bolt = dynamic_cast<CCrossbowBolt*>(CBaseEntity::CreateNoSpawn("crossbow_bolt", origin, angles, owner));
	if (!bolt)
		return nullptr;
	DispatchSpawn(bolt);
	bolt->SetOwnerEntity(owner);
	return bolt;
}

void CCrossbowBolt::Precache()
{
	PrecacheModel("models/weapons/w_missile_closed.mdl");
	PrecacheModel(kBoltModel);
	PrecacheModel(kGlowSprite);
}

unsigned int CCrossbowBolt::PhysicsSolidMaskForEntity() const
{
	// Through grates, and onto hitboxes.
	return (BaseClass::PhysicsSolidMaskForEntity() & ~0x8u) | 0x40000000u;
}

// Sets up flight: a box 2 units on a side, a twentieth of normal gravity, and the touch and think
// callbacks that drive everything afterwards. StrikeWorld raises the gravity to full once the bolt
// has glanced off something.
void CCrossbowBolt::Spawn()
{
	Precache();
	SetModel(kBoltModel);
	SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_CUSTOM);
	UTIL_SetSize(this, Vector(-1, -1, -1), Vector(1, 1, 1));
	SetSolid(SHAPE_BBOX);
	SetGravity(0.05f);
	UpdateWaterState();
	SetTouch(&CCrossbowBolt::BoltTouch);
	SetThink(&CCrossbowBolt::BubbleThink);
	SetNextThink(Now() + 0.1f);
	CreateGlowSprite();
	SetSkin(1);
}

bool CCrossbowBolt::CreateVPhysics()
{
	VPhysicsInitNormal(SHAPE_BBOX, kCrossbowSolidNotStandable, false);
	return true;
}

// Creates the glow switched off, so it does not show in flight; StrikeWorld turns it on when the
// bolt sticks. If no sprite can be made the handle stays empty and the bolt works without one.
void CCrossbowBolt::CreateGlowSprite()
{
	CSprite* glow = CSprite::SpriteCreate(kGlowSprite, GetAbsOrigin(), false);
	if (!glow)
		return;
	m_pGlowSprite = glow;
	glow->FollowEntity(this);
	glow->SetTransparency(kRenderGlow, 255, 255, 255, 128, kRenderFxNoDissipation);
	glow->SetScale(0.2f);
	glow->TurnOff();
}

CSprite* CCrossbowBolt::GlowSprite() { return dynamic_cast<CSprite*>(m_pGlowSprite.Get()); }

// Runs every 0.1 seconds until a strike replaces or clears the think. Turning the model to the
// velocity matters beyond looks, because both strike methods read the bolt's angles to orient
// their impact effects.
void CCrossbowBolt::BubbleThink()
{
	QAngle facing;
	VectorToAngles(GetAbsVelocity(), facing);
	SetAbsAngles(facing);
	SetNextThink(Now() + 0.1f);
	// NPCs hear where the bolt is about to be.
	CSoundEnt::InsertSound(kSoundBoltAhead, GetAbsOrigin() + GetAbsVelocity() * 0.2f, 120, 0.5f, this, 1);
	// The trail covers the last 0.1 seconds of travel, matching the think interval, so successive
	// trails join up. At 1500 units a second each one is 150 units long.
	if (GetWaterLevel() != 0)
		UTIL_BubbleTrail(GetAbsOrigin() - GetAbsVelocity() * 0.1f, GetAbsOrigin(), 5);
}

void CCrossbowBolt::BoltTouch(CBaseEntity* other)
{
	// Triggers and other things without a solid body are passed through without ending the flight.
	if (!other || other->GetSolid() == 0 || (other->GetSolidFlags() & (kSolidNotSolid | kSolidVolumeContents)))
		return;
	if (other->m_takedamage != DAMAGEABLE_NO)
		StrikeDamageable(other);
	else
		StrikeWorld(other);
}

// Deals the damage first, then decides what becomes of the bolt: glass lets it go on with its
// velocity untouched, while anything else stops it.
void CCrossbowBolt::StrikeDamageable(CBaseEntity* other)
{
	TraceResult trace = GetTouchTrace();
	Vector dir = GetAbsVelocity();
	NormalizeVector(dir);
	// The damage is gathered between this clear and ApplyMultiDamage, so nothing left from an
	// earlier attack is added to this hit.
	ClearMultiDamage();
	CBaseEntity* owner = GetOwnerEntity();
	const float damage = SkillValue("sk_plr_dmg_crossbow");
	CTakeDamageInfo info(this, owner, damage, kDamageBullet | kDamageNeverGib);
	// Only a player's bolt in an NPC loses the bullet bit and is scaled for skill. With a base
	// damage of 100 and a scale of 1.5 the NPC is dealt 150; other pairings keep the plain 100 and
	// both bits.
	if (owner && owner->IsPlayer() && other->IsNPC())
	{
		info.SetDamageType(kDamageNeverGib);
		info.ApplySkillToInflictedDamage();
	}
	CalculateMeleeDamageForce(&info, dir, trace.endpos, 0.7f);
	info.SetDamagePosition(trace.endpos);
	other->DispatchTraceAttack(info, dir, &trace);
	ApplyMultiDamage();

	// Glass breaks and the bolt flies on.
	if (other->GetCollisionGroup() == kCollisionGroupGlass)
		return;

	SetAbsVelocity(Vector(0, 0, 0));
	EmitSound(kHitBody);
	Vector forward;
	AnglesToForward(GetAbsAngles(), forward);
	TraceResult behind;
	// Looks up to 128 units past the victim, which the trace ignores, for something that does not
	// move. Only then is the effect sent that shows the bolt in the surface behind.
	UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() + forward * 128.0f, kMaskSolidAndOpaque, other, 0, &behind);
	CBaseEntity* wall = TraceHitEntity(behind);
	if (behind.fraction < 1.0f && (!wall || wall->GetMoveType() == MOVETYPE_NONE))
	{
		CEffectData data;
		data.m_vOrigin = behind.endpos;
		data.m_vNormal = forward;
		data.m_nEntIndex = 1;
		DispatchEffect("BoltImpact", data);
	}
	// With both callbacks cleared, the stopped bolt can neither strike again nor go on making
	// sounds and bubbles.
	SetTouch(nullptr);
	SetThink(nullptr);
	if (!g_gameRules || !g_gameRules->IsMultiplayer())
		UTIL_Remove(this);
}

// Handles whatever takes no damage. Sky swallows the bolt silently, moving objects take an impact
// mark and remove it, and fixed surfaces either deflect it or hold it.
void CCrossbowBolt::StrikeWorld(CBaseEntity* other)
{
	TraceResult trace = GetTouchTrace();
	const bool sky = (trace.surface.flags & kSurfaceSky) != 0;
	const auto impact = [&trace]() {
		if (CBaseEntity* hit = TraceHitEntity(trace); hit && trace.fraction < 1.0f)
			hit->ImpactTrace(&trace, kDamageBullet);
	};
	// A bolt stuck in something that moves would be left hanging in the air, since sticking only
	// freezes it in place. It is removed here instead.
	if (other->GetMoveType() != MOVETYPE_NONE || sky)
	{
		if (!sky)
			impact();
		UTIL_Remove(this);
		return;
	}

	EmitSound(kHitWorld);
	Vector dir = GetAbsVelocity();
	const float speed = NormalizeVector(dir);
	// The normal points out of the wall, against the flight, so the minus sign makes this the
	// positive cosine of the angle from the normal. At 70 degrees it is 0.34, under 0.5, and the
	// bolt glances; at 45 degrees it is 0.71 and it sticks.
	const float hitDot = -trace.plane.normal.Dot(dir);
	if (hitDot < kGlancingDot && speed > 100.0f)
	{
		// Mirrors the direction about the surface. Against a wall with normal (-1, 0, 0), a
		// heading of (0.34, 0.94, 0) becomes (-0.34, 0.94, 0). The length stays 1, so the speed
		// can be applied directly below.
		const Vector reflected = dir + trace.plane.normal * (2.0f * hitDot);
		QAngle facing;
		VectorToAngles(reflected, facing);
		SetAbsAngles(facing);
		// A quarter of the speed is lost at each glance: 2500 becomes 1875. The touch stays set,
		// so the bolt can glance again or stick later; at 100 units a second or less it sticks at
		// any angle.
		SetAbsVelocity(reflected * (speed * 0.75f));
		SetGravity(1.0f);
	}
	else
	{
		SetMoveType(MOVETYPE_NONE);
		Vector forward;
		AnglesToForward(GetAbsAngles(), forward);
		CEffectData data;
		data.m_vOrigin = trace.endpos;
		data.m_vNormal = forward;
		data.m_nEntIndex = 0;
		DispatchEffect("BoltImpact", data);
		impact();
		// The bolt entity is hidden but kept for 2 more seconds as the glow's parent; SUB_Remove
		// then deletes it, and the destructor takes the glow along.
		AddEffects(EFFECTF_NODRAW);
		SetTouch(nullptr);
		SetThink(&CBaseEntity::SUB_Remove);
		SetNextThink(Now() + 2.0f);
		if (CSprite* glow = GlowSprite())
		{
			glow->TurnOn();
			glow->FadeAndDie(3.0f);
		}
	}
	// Reached after a glance as well as a stick. Sparks are left out when the bolt is in water;
	// without a trace interface the place counts as dry.
	if (!enginetrace || !(enginetrace->GetPointContents(GetAbsOrigin(), nullptr) & kContentsWater))
	{
		if (g_pEffectsInterface)
			g_pEffectsInterface->Sparks(GetAbsOrigin(), 1, 1, nullptr);
	}
}

// --- the crossbow -------------------------------------------------------------------------------------

DATA_BEGIN(CWeaponCrossbow)
DATA_FIELD(m_nChargeState, FIELD_INTEGER)
DATA_FIELD(m_hChargerSprite, FIELD_EHANDLE)
DATA_FIELD(m_bInZoom, FIELD_BOOLEAN)
DATA_FIELD(m_bMustReload, FIELD_BOOLEAN)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseKRCombatWeapon);
QV_SERVER_CLASS_IMPL(CWeaponCrossbow, DT_WeaponCrossbow)
SEND_TABLE_BEGIN(CWeaponCrossbow, DT_WeaponCrossbow)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)), SEND_TABLE_END()

CWeaponCrossbow::CWeaponCrossbow()
{
	m_bReloadsSingly = true;
	// Needed for FireBolt's under-water speed to come into play at all.
	m_bFiresUnderwater = true;
}

void CWeaponCrossbow::Precache()
{
	// Runs the bolt's own precache with the weapon's, so its models are loaded before the first
	// shot creates one.
	UTIL_PrecacheOther("crossbow_bolt");
	PrecacheScriptSound(kHitBody);
	PrecacheScriptSound(kHitWorld);
	PrecacheScriptSound(kSkewer);
	PrecacheModel(kGlowSprite);
	PrecacheModel(kLoadSprite);
	BaseClass::Precache();
}

bool CWeaponCrossbow::SendWeaponAnim(int activity)
{
	// An empty crossbow fidgets instead of idling.
	if (activity == ACT_VM_IDLE && m_iClip1 <= 0)
		activity = ACT_VM_FIDGET;
	return BaseClass::SendWeaponAnim(activity);
}

// The idle time is set after FireBolt because that starts the firing animation whose length
// SequenceDuration reads. ItemPostFrame waits for this time, so the reload does not cut the
// animation short.
void CWeaponCrossbow::PrimaryAttack()
{
	FireBolt();
	m_bMustReload = true;
	SetWeaponIdleTime(Now() + SequenceDuration());
}

void CWeaponCrossbow::FireBolt()
{
	if (m_iClip1 <= 0)
	{
		// On an empty clip the shot becomes a reload, or, when firing on empty is flagged, a click
		// that can repeat every 0.15 seconds.
		if (!m_bFireOnEmpty)
			Reload();
		else
		{
			WeaponSound(EMPTY);
			NetworkSet(m_flNextPrimaryAttack, Now() + 0.15f);
		}
		return;
	}
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	const Vector aim = player->GetAutoaimVector(0.0f);
	QAngle angles;
	VectorToAngles(aim, angles);
	CCrossbowBolt* bolt = CCrossbowBolt::Create(player->Weapon_ShootPosition(), angles, player);
	if (bolt)
		bolt->SetAbsVelocity(aim * (player->GetWaterLevel() == kCrossbowFullyUnderWater ? kBoltSpeedUnderWater : kBoltSpeed));

	NetworkSet(m_iClip1, m_iClip1 - 1);
	player->ViewPunch(QAngle(-2.0f, 0.0f, 0.0f));
	WeaponSound(SINGLE);
	WeaponSound(SPECIAL2);
	// No owner: each shot's sound stands beside the last one's instead of taking its slot.
	CSoundEnt::InsertSound(kCrossbowSoundCombat, GetAbsOrigin(), 200, 0.2f, nullptr, 0);
	SendWeaponAnim(ACT_VM_PRIMARYATTACK);
	if (m_iClip1 == 0 && player->GetAmmoCount(m_iPrimaryAmmoType) <= 0)
		player->SetSuitUpdate("!VUX_AMO0", false, 0);
	const float next = Now() + 0.75f;
	NetworkSet(m_flNextPrimaryAttack, next);
	NetworkSet(m_flNextSecondaryAttack, next);
	// The order matters: DoLoadEffect sets skin 1, and the change to the discharged state then
	// puts it back to 0, leaving the fired weapon looking unloaded.
	DoLoadEffect();
	SetChargerState(CHARGER_STATE_DISCHARGE);
}

// The flag is cleared only when the base class accepts the reload. After a refusal ItemPostFrame
// tries again on later frames.
bool CWeaponCrossbow::Reload()
{
	if (!BaseClass::Reload())
		return false;
	m_bMustReload = false;
	return true;
}

void CWeaponCrossbow::CheckZoomToggle()
{
	CBasePlayer* player = GetPlayerOwner();
	// Tests the press, not the held button, so holding it does not flip the zoom every frame. Both
	// frame methods call this, which keeps the zoom usable while the weapon is busy.
	if (player && (player->m_afButtonPressed & BUTTON_ATTACK2))
		ToggleZoom();
}

void CWeaponCrossbow::ItemPostFrame()
{
	CheckZoomToggle();
	if (m_bMustReload && HasWeaponIdleTimeElapsed())
		Reload();
	BaseClass::ItemPostFrame();
}

void CWeaponCrossbow::ItemBusyFrame() { CheckZoomToggle(); }

void CWeaponCrossbow::ToggleZoom()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	if (m_bInZoom)
	{
		// The flag follows the player's answer: if the view change is refused, it keeps describing
		// the view as it is.
		if (player->SetFOV(this, 0, 0.2f))
			m_bInZoom = false;
	}
	else if (player->SetFOV(this, 20, 0.1f))
		m_bInZoom = true;
}

bool CWeaponCrossbow::Deploy()
{
	if (m_iClip1 <= 0)
		return DefaultDeploy(GetViewModel(), GetWorldModel(), ACT_CROSSBOW_DRAW_UNLOADED, GetAnimPrefix());
	SetViewModelSkin(1);
	return BaseClass::Deploy();
}

bool CWeaponCrossbow::Holster(CBaseCombatWeapon* switchingTo)
{
	// The narrowed view belongs to this weapon, so it is given back before another is drawn.
	if (m_bInZoom)
		ToggleZoom();
	SetChargerState(CHARGER_STATE_OFF);
	return BaseClass::Holster(switchingTo);
}

void CWeaponCrossbow::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	switch (event ? event->event : 0)
	{
	case kEventStartLoad:
		SetChargerState(CHARGER_STATE_START_LOAD);
		break;
	case kEventStartCharge:
		SetChargerState(CHARGER_STATE_START_CHARGE);
		break;
	case kEventReady:
		SetChargerState(CHARGER_STATE_READY);
		break;
	default:
		BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
		break;
	}
}

void CWeaponCrossbow::SetChargerState(int state)
{
	// Comes before the early return, so a sprite that has gone is replaced even when the state
	// itself does not change.
	CreateChargerEffects();
	// A repeated state does nothing, so an event that arrives twice does not replay the load sound
	// or flare.
	if (state == m_nChargeState || state < 0 || state > CHARGER_STATE_OFF)
		return;
	m_nChargeState = state;
	CSprite* charger = dynamic_cast<CSprite*>(m_hChargerSprite.Get());
	switch (state)
	{
	case CHARGER_STATE_START_LOAD:
		WeaponSound(SPECIAL1);
		DoLoadEffect();
		break;
	case CHARGER_STATE_START_CHARGE:
		if (charger)
		{
			// The glow starts small and dim here, at brightness 32 and scale 0.025, and the ready
			// state raises it to 80 and 0.1.
			charger->SetBrightness(32, 0.5f);
			charger->SetScale(0.025f, 0.5f);
			charger->TurnOn();
		}
		break;
	case CHARGER_STATE_READY:
		if (charger)
		{
			charger->SetBrightness(80, 1.0f);
			charger->SetScale(0.1f, 0.5f);
			charger->TurnOn();
		}
		break;
	default: // discharged or off
		SetViewModelSkin(0);
		if (charger)
		{
			charger->SetBrightness(0);
			charger->TurnOff();
		}
		break;
	}
}

void CWeaponCrossbow::CreateChargerEffects()
{
	CBasePlayer* player = GetPlayerOwner();
	// At most one charger sprite exists per weapon. It hangs on the owner's view model, so nothing
	// is made without a player.
	if (!player || m_hChargerSprite.Get())
		return;
	CSprite* charger = CSprite::SpriteCreate(kGlowSprite, GetAbsOrigin(), false);
	if (!charger)
		return;
	m_hChargerSprite = charger;
	charger->SetAttachment(player->GetViewModel(0), 2);
	charger->SetTransparency(kRenderAdditive, 255, 128, 0, 255, kRenderFxNoDissipation);
	charger->SetBrightness(0);
	charger->SetScale(0.1f);
	charger->TurnOff();
}

void CWeaponCrossbow::DoLoadEffect()
{
	SetViewModelSkin(1);
	CBasePlayer* player = GetPlayerOwner();
	CBaseViewModel* viewModel = player ? player->GetViewModel(0) : nullptr;
	if (!viewModel)
		return;
	CEffectData data;
	data.m_nEntIndex = viewModel->entindex();
	data.m_nAttachmentIndex = 1;
	DispatchEffect("CrossbowLoad", data);
	// A one-shot flare made anew at each call and kept in no member. Its think starts the fade
	// 0.01 seconds later.
	CSprite* flare = CSprite::SpriteCreate(kLoadSprite, GetAbsOrigin(), false);
	if (!flare)
		return;
	flare->SetAttachment(viewModel, 1);
	flare->SetTransparency(kRenderAdditive, 255, 255, 255, 255, 0);
	flare->SetBrightness(128);
	flare->SetScale(0.2f);
	flare->SetThink(&CSprite::BeginFadeOutThink);
	flare->SetNextThink(Now() + 0.01f);
}

void CWeaponCrossbow::SetViewModelSkin(int skin)
{
	CBasePlayer* player = GetPlayerOwner();
	if (CBaseViewModel* viewModel = player ? player->GetViewModel(0) : nullptr)
		viewModel->SetSkin(skin);
}
