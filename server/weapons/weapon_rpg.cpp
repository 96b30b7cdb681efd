/*
 * Runs a rocket launcher together with the laser dot that marks where it points. A launch stores
 * the rocket in m_hMissile, and while that handle is live the launcher neither fires again nor
 * holsters; NotifyRocketDied clears it and starts the reload. For a player, ItemPostFrame keeps
 * the dot, beam and glow up to date each frame, while an NPC's dot is placed by
 * UpdateNPCLaserPosition. The dot, beam and glow are separate entities held by handle, so they are
 * looked up again before each use and may be gone.
 */
#include "server/weapons/weapon_rpg.h"

#include <algorithm>
#include <iterator>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/effects/beam.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/weapons/baseviewmodel.h"
#include "server/weapons/hand_weapon_util.h"
#include "server/world/trigger_rpgfire.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/physics/contents.h"

// CLaserDot::Create spawns the dot by this class name, so the two must stay the same.
QV_ENTITY_FACTORY(env_laserdot, CLaserDot);
QV_ENTITY_FACTORY(weapon_rpg, CWeaponRPG);

// The constructor inserts and the destructor removes, so the list holds every living dot,
// including those switched off.
CEntityClassList<CLaserDot> g_LaserDotList;

namespace
{
constexpr char kDotSprite[] = "sprites/redglow1.vmt";
constexpr char kBeamSprite[] = "effects/laser1_noz.vmt";
constexpr char kLaserContext[] = "LaserThinkContext";
constexpr int kSolidNotSolid = 0x4;
constexpr int kRenderGlow = 3;
constexpr int kRenderAdditive = 5;
constexpr int kRenderFxNoDissipation = 14;
constexpr int kEventFireMissile = 3002;
constexpr int kButtonAttack2 = 0x800;
constexpr int kCapsNeverSaved = static_cast<int>(0x80000000u);
constexpr unsigned int kMaskLaser = 0x46004001;
constexpr unsigned int kMaskNPCSolid = 0x202400B;
constexpr float kLongestTrace = 56755.84f;

const acttable_t kRPGActivities[] = {
	{ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_RPG, true},	{ACT_IDLE_RELAXED, ACT_IDLE_RPG_RELAXED, true},
	{ACT_IDLE_STIMULATED, ACT_IDLE_ANGRY_RPG, true},	{ACT_IDLE_AGITATED, ACT_IDLE_ANGRY_RPG, true},
	{ACT_IDLE, ACT_IDLE_RPG, true},						{ACT_IDLE_ANGRY, ACT_IDLE_ANGRY_RPG, true},
	{ACT_WALK, ACT_WALK_RPG, true},						{ACT_WALK_CROUCH, ACT_WALK_CROUCH_RPG, true},
	{ACT_RUN, ACT_RUN_RPG, true},						{ACT_RUN_CROUCH, ACT_RUN_CROUCH_RPG, true},
	{ACT_COVER_LOW, ACT_COVER_LOW_RPG, true},
};
} // namespace

// --- the laser dot ---------------------------------------------------------------------------------

DATA_BEGIN(CLaserDot)
DATA_FIELD(m_vecSurfaceNormal, FIELD_VECTOR)
DATA_FIELD(m_hTargetEnt, FIELD_EHANDLE)
DATA_FIELD(m_bVisibleLaserDot, FIELD_BOOLEAN)
DATA_FIELD(m_bIsOn, FIELD_BOOLEAN)
DATA_THINKFUNC(LaserThink)
DATA_END()

CLaserDot::CLaserDot() { g_LaserDotList.Insert(this); }
CLaserDot::~CLaserDot() { g_LaserDotList.Remove(this); }

// Builds a dot that starts thinking after 0.1 s. The result is null if the entity cannot be
// created or is not a CLaserDot, so callers must check it.
CLaserDot* CLaserDot::Create(const Vector& origin, CBaseEntity* owner, bool visible)
{
	auto* dot = dynamic_cast<CLaserDot*>(CBaseEntity::Create("env_laserdot", origin, QAngle(0, 0, 0)));
	if (!dot)
		return nullptr;
	dot->m_bVisibleLaserDot = visible;
	dot->SetMoveType(MOVETYPE_NONE);
	dot->AddSolidFlags(kSolidNotSolid);
	dot->AddEffects(EFFECTF_NOSHADOW);
	UTIL_SetSize(dot, vec3_origin, vec3_origin);
	dot->SpriteInit(kDotSprite, origin);
	dot->SetName(AllocPooledString("TEST"));
	dot->SetTransparency(kRenderGlow, 255, 255, 255, 255, kRenderFxNoDissipation);
	dot->SetScale(0.5f);
	dot->SetOwnerEntity(owner);
	dot->SetThink(&CLaserDot::LaserThink, Now() + 0.1f, kLaserContext);
	dot->NetworkSet(dot->m_bSimulatedEveryTick, true);
	// The sprite is switched off directly, because CLaserDot::TurnOff leaves the sprite of an
	// invisible dot untouched.
	if (!visible)
		dot->CSprite::TurnOff();
	return dot;
}

// A dot neither crosses a level transition nor goes into a save; CWeaponRPG::Activate makes a new
// one when guiding was on.
int CLaserDot::ObjectCaps() { return (BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION) | kCapsNeverSaved; }

// The on state is recorded even for an invisible dot, whose sprite must stay hidden.
void CLaserDot::TurnOn()
{
	m_bIsOn = true;
	if (m_bVisibleLaserDot)
		CSprite::TurnOn();
}

void CLaserDot::TurnOff()
{
	m_bIsOn = false;
	if (m_bVisibleLaserDot)
		CSprite::TurnOff();
}

// Hides the sprite but leaves m_bIsOn as it was, so the dot still counts as on. A later TurnOn
// shows a visible dot again.
void CLaserDot::MakeInvisible() { CSprite::TurnOff(); }

void CLaserDot::SetLaserPosition(const Vector& origin, const Vector& normal)
{
	SetAbsOrigin(origin);
	m_vecSurfaceNormal = normal;
}

void CLaserDot::LaserThink()
{
	// Scheduled before the owner check, so a dot without an owner keeps thinking and resumes
	// scaling if it gets one.
	SetNextThink(Now() + 0.05f, kLaserContext);
	CBaseEntity* owner = GetOwnerEntity();
	if (!owner)
		return;
	// Far dots are drawn larger so they keep about their size on screen.
	const float distance = (GetAbsOrigin() - owner->GetAbsOrigin()).Length();
	// At 1024 units this gives 0.01 + 992 * 0.49 / 992 = 0.5, and the jitter of a quarter either
	// way spreads it over 0.375 to 0.625. Near the owner the formula falls below 0.1, even below
	// zero at very short range, and the clamp after the jitter lifts it back.
	float scale = 0.01f + (distance - 32.0f) * 0.49f / 992.0f;
	scale += EngineRandomFloat(-0.25f * scale, 0.25f * scale);
	SetScale(std::clamp(scale, 0.1f, 32.0f));
}

CBaseEntity* CreateLaserDot(const Vector& origin, CBaseEntity* owner, bool visible)
{
	return CLaserDot::Create(origin, owner, visible);
}

// Lets code that holds the dot as a plain entity set its target. A null pointer or another kind of
// entity is ignored.
void SetLaserDotTarget(CBaseEntity* dot, CBaseEntity* target)
{
	if (auto* laser = dynamic_cast<CLaserDot*>(dot))
		laser->SetTargetEntity(target);
}

void EnableLaserDot(CBaseEntity* dot, bool on)
{
	auto* laser = dynamic_cast<CLaserDot*>(dot);
	if (!laser)
		return;
	if (on)
		laser->TurnOn();
	else
		laser->TurnOff();
}

// --- the launcher ----------------------------------------------------------------------------------

DATA_BEGIN(CWeaponRPG)
DATA_FIELD(m_bInitialStateUpdate, FIELD_BOOLEAN)
DATA_FIELD(m_bGuiding, FIELD_BOOLEAN)
DATA_FIELD(m_bHideGuiding, FIELD_BOOLEAN)
DATA_FIELD(m_vecNPCLaserDot, FIELD_POSITION_VECTOR)
DATA_FIELD(m_hLaserDot, FIELD_EHANDLE)
DATA_FIELD(m_hMissile, FIELD_EHANDLE)
DATA_FIELD(m_hLaserMuzzleSprite, FIELD_EHANDLE)
DATA_FIELD(m_hLaserBeam, FIELD_EHANDLE)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseKRCombatWeapon);
QV_SERVER_CLASS_IMPL(CWeaponRPG, DT_WeaponRPG)
SEND_TABLE_BEGIN(CWeaponRPG, DT_WeaponRPG)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)), SEND_TABLE_END()

CWeaponRPG::CWeaponRPG()
{
	// WeaponRangeAttack1Condition reads these minimums: an NPC's enemy nearer than 480 units is
	// too close to fire at.
	m_fMinRange1 = m_fMinRange2 = 480.0f;
	m_fMaxRange1 = m_fMaxRange2 = 6000.0f;
	m_bReloadsSingly = true;
}

CWeaponRPG::~CWeaponRPG()
{
	// The dot is an entity of its own and would otherwise outlive the launcher.
	if (CBaseEntity* dot = m_hLaserDot.Get())
	{
		UTIL_Remove(dot);
		m_hLaserDot = nullptr;
	}
}

void CWeaponRPG::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound("Missile.Ignite");
	PrecacheScriptSound("Missile.Accelerate");
	PrecacheModel(kDotSprite);
	PrecacheModel(kDotSprite);
	PrecacheModel(kBeamSprite);
	// Rockets are created at the moment of firing, so what they need is loaded along with the
	// weapon.
	UTIL_PrecacheOther("rpg_missile");
}

// Null when the handle is empty, its entity has gone or it is not a laser dot; the methods below
// rely on this single check.
CLaserDot* CWeaponRPG::LaserDot() const { return dynamic_cast<CLaserDot*>(m_hLaserDot.Get()); }

Vector CWeaponRPG::GetBulletSpread() { return Vector(0.02618f, 0.02618f, 0.02618f); }
const acttable_t* CWeaponRPG::ActivityList() { return kRPGActivities; }
int CWeaponRPG::ActivityListCount() { return static_cast<int>(std::size(kRPGActivities)); }

// A rocket in flight counts as ammunition, so the launcher does not pass for empty while its last
// rocket is still being guided.
bool CWeaponRPG::HasAnyAmmo() { return m_hMissile.Get() != nullptr || BaseClass::HasAnyAmmo(); }
bool CWeaponRPG::CanLower() { return !HasAnyAmmo() || BaseClass::CanLower(); }
// Refuses while a rocket is in flight, even where CanLower would allow it.
bool CWeaponRPG::Lower() { return m_hMissile.Get() ? false : BaseClass::Lower(); }

bool CWeaponRPG::Deploy()
{
	// ItemPostFrame reads this flag, calls StartGuiding once the draw activity is over, and clears
	// it so that this happens once per deploy.
	m_bInitialStateUpdate = true;
	return BaseClass::Deploy();
}

bool CWeaponRPG::Holster(CBaseCombatWeapon* switchingTo)
{
	// Returning before StopGuiding leaves the laser working for the rocket in flight, and the
	// false result refuses the switch.
	if (m_hMissile.Get())
		return false;
	StopGuiding();
	return BaseClass::Holster(switchingTo);
}

void CWeaponRPG::Drop(const Vector& velocity)
{
	StopGuiding();
	BaseClass::Drop(velocity);
}

void CWeaponRPG::Activate()
{
	BaseClass::Activate();
	// Dots are never saved: guiding is rebuilt here.
	CBasePlayer* player = GetPlayerOwner();
	// A launcher that is carried but not in hand stays dark, even if its restored state says it
	// was guiding.
	if (m_bGuiding && player && player->GetActiveWeapon() == this)
		StartGuiding();
}

// Moves no rounds: PrimaryAttack takes rockets straight from the owner's reserve, so this plays
// only the sound and animation, and does nothing when the reserve is empty.
bool CWeaponRPG::Reload()
{
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner || owner->GetAmmoCount(m_iPrimaryAmmoType) < 1)
		return false;
	WeaponSound(RELOAD);
	SendWeaponAnim(ACT_VM_RELOAD);
	return true;
}

// Clearing the handle permits the next shot, but PrimaryAttack still waits until the reload
// activity started here has ended.
void CWeaponRPG::NotifyRocketDied()
{
	m_hMissile = nullptr;
	Reload();
}

void CWeaponRPG::PrimaryAttack()
{
	if (m_hMissile.Get() || GetActivity() == ACT_VM_RELOAD)
		return;
	NetworkSet(m_flNextPrimaryAttack, Now() + 0.5f);
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	Vector forward, right, up;
	player->EyeVectors(&forward, &right, &up);
	// The rocket starts 12 units ahead of the shoot position, 6 to the right and 3 down, yet flies
	// parallel to the view.
	const Vector muzzle = player->Weapon_ShootPosition() + forward * 12.0f + right * 6.0f + up * -3.0f;
	QAngle angles;
	VectorToAngles(forward, angles);
	CMissile* missile = CMissile::Create(muzzle, angles, player->edict());
	m_hMissile = missile;
	if (missile)
	{
		missile->m_hOwner = this;
		// Room in front of the eyes: the missile may not blow up in the shooter's face.
		TraceResult trace;
		UTIL_TraceLine(player->EyePosition(), player->EyePosition() + forward * 128.0f, HITS_SHOT, this, 0, &trace);
		// A fraction of 1 means the 128 units ahead are clear. With something nearer, the rocket
		// gets no grace period.
		if (trace.fraction == 1.0f)
			missile->SetGracePeriod(0.3f);
	}
	player->RemoveAmmo(1, m_iPrimaryAmmoType);
	player->m_flFlashTime = Now() + 0.5f;
	SendWeaponAnim(ACT_VM_PRIMARYATTACK);
	WeaponSound(SINGLE);
	CTriggerRPGFire::OnRocketLaunched(player);
}

// The order matters: the base class may fire or change the activity, then the laser's state is
// settled, and last the dot is moved and the beam flickers according to that state.
void CWeaponRPG::ItemPostFrame()
{
	BaseClass::ItemPostFrame();
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	if (m_bInitialStateUpdate && GetActivity() != ACT_VM_DRAW)
	{
		StartGuiding();
		m_bInitialStateUpdate = false;
	}
	// Called every frame, so the dot goes off when the weapon is lowered and comes back when it is
	// raised.
	SuppressGuiding(GetIdealActivity() == ACT_VM_IDLE_LOWERED);
	if (g_gameRules && g_gameRules->IsMultiplayer() && (player->m_afButtonPressed & kButtonAttack2))
		ToggleGuiding();
	UpdateLaserPosition(vec3_origin, vec3_origin);
	UpdateLaserEffects();
}

// Does nothing while guiding is hidden. The new dot is still off afterwards; for a player,
// SuppressGuiding turns it on in the same or the next ItemPostFrame.
void CWeaponRPG::StartGuiding()
{
	if (m_bHideGuiding)
		return;
	m_bGuiding = true;
	WeaponSound(SPECIAL1);
	CreateLaserPointer();
	CreateLaserEffects();
}

void CWeaponRPG::StopGuiding()
{
	m_bGuiding = false;
	WeaponSound(SPECIAL2);
	StopLaserEffects();
	if (CLaserDot* dot = LaserDot())
	{
		dot->TurnOff();
		UTIL_Remove(dot);
		// With the handle cleared at once, LaserDot() reports no dot and the next start makes a
		// fresh one.
		m_hLaserDot = nullptr;
	}
}

void CWeaponRPG::ToggleGuiding()
{
	if (m_bGuiding)
		StopGuiding();
	else
		StartGuiding();
}

// Hiding turns off an existing dot but leaves m_bGuiding set, so showing it again needs no
// restart. If there is no dot, showing creates one with the same steps as StartGuiding, while
// hiding creates nothing.
void CWeaponRPG::SuppressGuiding(bool hide)
{
	m_bHideGuiding = hide;
	if (!LaserDot())
	{
		if (!hide)
		{
			m_bGuiding = true;
			WeaponSound(SPECIAL1);
			CreateLaserPointer();
			CreateLaserEffects();
		}
		// Still no dot: either it was to be hidden anyway or its creation failed.
		if (!LaserDot())
			return;
	}
	if (hide)
		LaserDot()->TurnOff();
	else
		LaserDot()->TurnOn();
}

// May be called at any time, since an existing dot is kept. The handle is stored before the
// position update, which finds the dot through it.
void CWeaponRPG::CreateLaserPointer()
{
	if (LaserDot())
		return;
	CLaserDot* dot = CLaserDot::Create(GetAbsOrigin(), GetOwnerEntity(), true);
	m_hLaserDot = dot;
	if (!dot)
		return;
	dot->TurnOff();
	UpdateLaserPosition(vec3_origin, vec3_origin);
}

// Places the dot where the line from start to end first hits something. If either point is the
// zero vector, the player's shoot position and view direction are used instead, and without a
// player the dot stays put.
void CWeaponRPG::UpdateLaserPosition(Vector start, Vector end)
{
	if (start == vec3_origin || end == vec3_origin)
	{
		CBasePlayer* player = GetPlayerOwner();
		if (!player)
			return;
		Vector forward;
		player->EyeVectors(&forward, nullptr, nullptr);
		start = player->Weapon_ShootPosition();
		end = start + forward * kLongestTrace;
	}
	TraceResult trace;
	UTIL_TraceLine(start, end, kMaskLaser, this, 0, &trace);
	CLaserDot* dot = LaserDot();
	if (!dot)
		return;
	dot->SetLaserPosition(trace.endpos, trace.plane.normal);
	CBaseEntity* hit = TraceHitEntity(trace);
	// The target is an entity that can take damage; the world, entity index 0, and undamageable
	// things clear it.
	if (hit && hit->entindex() != 0 && hit->m_takedamage != DAMAGEABLE_NO)
		dot->SetTargetEntity(hit);
	else
		dot->SetTargetEntity(nullptr);
}

// Turns the dot on and aims from the owner's shoot position through the target. The line runs on
// past the target to the full trace length, so the dot lands on whatever it meets first, which may
// lie before or behind that point.
void CWeaponRPG::UpdateNPCLaserPosition(const Vector& target)
{
	CreateLaserPointer();
	m_bGuiding = true;
	if (CLaserDot* dot = LaserDot())
		dot->TurnOn();
	CBaseCombatCharacter* owner = GetOwner();
	if (owner)
	{
		const Vector start = owner->Weapon_ShootPosition();
		Vector dir = target - start;
		NormalizeVector(dir);
		UpdateLaserPosition(start, start + dir * kLongestTrace);
	}
	// Keeps the requested point, not the place where the dot ended up.
	m_vecNPCLaserDot = target;
}

// Reading the position creates a dot if there is none, switched off; the zero vector comes back
// only if that fails or the dot sits at the origin.
Vector CWeaponRPG::GetLaserPosition()
{
	CreateLaserPointer();
	CLaserDot* dot = LaserDot();
	return dot ? dot->GetAbsOrigin() : vec3_origin;
}

// Makes the beam and muzzle glow for a player's view model. Both outlive StopLaserEffects, which
// only dims them, so a second call brightens the existing ones instead of making more.
void CWeaponRPG::CreateLaserEffects()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	CBaseViewModel* viewModel = player->GetViewModel();
	if (auto* beam = dynamic_cast<CBeam*>(m_hLaserBeam.Get()))
		beam->SetBrightness(128);
	else if (viewModel)
	{
		beam = CBeam::BeamCreate(kBeamSprite, 1.0f);
		m_hLaserBeam = beam;
		if (beam)
		{
			// Both ends ride on the view model, and the two attachments set below draw the beam
			// between different points on it.
			beam->EntsInit(viewModel, viewModel);
			beam->FollowEntity(viewModel);
			beam->SetStartAttachment(LookupAttachment("laser"));
			beam->SetEndAttachment(LookupAttachment("laser_end"));
			beam->SetNoise(0);
			beam->SetColor(255, 0, 0);
			beam->SetScrollRate(0);
			beam->SetWidth(0.5f);
			beam->SetEndWidth(0.5f);
			beam->SetBrightness(128);
			beam->SetBeamFlags(128);
		}
	}
	auto* glow = dynamic_cast<CSprite*>(m_hLaserMuzzleSprite.Get());
	if (!glow)
	{
		glow = CSprite::SpriteCreate(kDotSprite, GetAbsOrigin(), false);
		m_hLaserMuzzleSprite = glow;
		if (!glow)
			return;
		glow->SetAttachment(viewModel, LookupAttachment("laser"));
		glow->SetTransparency(kRenderAdditive, 255, 255, 255, 255, kRenderFxNoDissipation);
		glow->SetBrightness(255, 0.5f);
		glow->SetScale(0.25f, 0.5f);
		glow->TurnOn();
	}
	else
	{
		glow->TurnOn();
		glow->SetScale(0.25f, 0.25f);
		glow->SetBrightness(255);
	}
}

void CWeaponRPG::StopLaserEffects()
{
	if (auto* beam = dynamic_cast<CBeam*>(m_hLaserBeam.Get()))
		beam->SetBrightness(0);
	if (auto* glow = dynamic_cast<CSprite*>(m_hLaserMuzzleSprite.Get()))
	{
		glow->SetScale(0.01f);
		glow->SetBrightness(0, 0.5f);
	}
}

void CWeaponRPG::UpdateLaserEffects()
{
	// Without this check the flicker would light up again the beam that StopLaserEffects had
	// dimmed to 0.
	if (!m_bGuiding)
		return;
	// The laser flickers.
	if (auto* beam = dynamic_cast<CBeam*>(m_hLaserBeam.Get()))
		beam->SetBrightness(128 + EngineRandomInt(-8, 8));
	if (auto* glow = dynamic_cast<CSprite*>(m_hLaserMuzzleSprite.Get()))
		glow->SetScale(0.1f + EngineRandomFloat(-0.025f, 0.025f));
}

// Tells an NPC whether it may fire. The checks run in order: rocket in flight, distance, refire
// time, then room in front of the launcher, so an enemy too close is reported even before the
// weapon is ready.
int CWeaponRPG::WeaponRangeAttack1Condition(float, float distance)
{
	if (m_hMissile.Get())
		return COND_NONE;
	CBaseCombatCharacter* owner = GetOwner();
	auto* npc = dynamic_cast<CAI_BaseNPC*>(owner);
	if (npc)
	{
		CBaseEntity* enemy = npc->GetEnemy();
		if (enemy)
		{
			// Height is left out, and the result replaces the distance passed in. An enemy 100
			// units away across the floor and 600 above counts as 100, which is too close.
			Vector flat = enemy->GetAbsOrigin() - npc->GetAbsOrigin();
			flat.z = 0.0f;
			distance = flat.Length();
		}
	}
	if (distance < std::min(m_fMinRange1, m_fMinRange2))
		return COND_TOO_CLOSE_TO_ATTACK;
	if (m_flNextPrimaryAttack > Now())
		return COND_NONE;
	if (!npc)
		return COND_CAN_RANGE_ATTACK1;
	const Vector start = npc->Weapon_ShootPosition();
	const Vector dir = OperatorShootDirection(npc, start);
	TraceResult trace;
	// Sweeps a box 48 units wide over the first 120 units of the path, so the shot is refused
	// where a thin line would slip past a corner.
	UTIL_TraceHull(start, start + dir * 120.0f, Vector(-24, -24, -24), Vector(24, 24, 24), kMaskNPCSolid, nullptr, 0,
				   &trace);
	return trace.fraction != 1.0f ? COND_WEAPON_SIGHT_OCCLUDED : COND_CAN_RANGE_ATTACK1;
}

void CWeaponRPG::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	if (!event || event->event != kEventFireMissile || !operatorCharacter)
	{
		BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
		return;
	}
	// The event is dropped here rather than passed on, which keeps the launcher to one rocket at a
	// time.
	if (m_hMissile.Get())
		return;
	Vector muzzle = operatorCharacter->Weapon_ShootPosition();
	const Vector dir = OperatorShootDirection(operatorCharacter, muzzle);
	Vector attachment;
	// The rocket leaves from the model's attachment only if the same box sweep from there is
	// clear; otherwise it starts at the shoot position. The direction comes from the shoot
	// position in both cases.
	if (GetAttachmentVectorsByName("missile", attachment, nullptr, nullptr, nullptr))
	{
		TraceResult trace;
		UTIL_TraceHull(attachment, attachment + dir * 120.0f, Vector(-24, -24, -24), Vector(24, 24, 24),
					   kMaskNPCSolid, nullptr, 0, &trace);
		if (trace.fraction == 1.0f)
			muzzle = attachment;
	}
	QAngle angles;
	VectorToAngles(dir, angles);
	CMissile* missile = CMissile::Create(muzzle, angles, operatorCharacter ? operatorCharacter->edict() : nullptr);
	m_hMissile = missile;
	if (missile)
	{
		missile->m_hOwner = this;
		// Unlike a player's rocket, this one gets its grace period without a check for room ahead.
		missile->SetGracePeriod(0.5f);
	}
	operatorCharacter->DoMuzzleFlash();
	WeaponSound(SINGLE_NPC);
	// The dot is switched off but kept, and UpdateNPCLaserPosition turns it and guiding back on
	// when the NPC next aims.
	m_bGuiding = false;
	if (CLaserDot* dot = LaserDot())
		dot->TurnOff();
}
