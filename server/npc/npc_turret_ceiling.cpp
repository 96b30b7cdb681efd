// The ceiling turret's chain of thinks: waiting closed, deploying, searching with
// a sweep and a ping, engaging, retiring, and dying in smoke and sparks.
#include "server/npc/npc_turret_ceiling.h"

#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/sprite.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/npc/npc_turret_common.h"
#include "server/player/kr2_classes.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/bulletinfo.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"

// Runs the gun as a state machine whose state is the current think function; each think sets its
// own next time and may hand over to another. An auto-starting turret goes from AutoSearchThink to
// Deploy to SearchThink, which trades places with ActiveThink as enemies come and go and falls to
// Retire on a timeout. Inputs and damage cut in by replacing the think: TurnOn sets Deploy,
// TurnOff sets Retire, a fatal hit sets DeathThink. The thinks share m_vecGoalAngles, which must
// be set before TurnTowardGoal, and m_flLastSight, which StartSearchTimeout must set before
// SearchThink takes over.
ConVar g_debug_turret_ceiling("g_debug_turret_ceiling", "0");

namespace
{
// Used both for the look that finds enemies and for the test that drops the current one, so the
// two distances stay the same.
constexpr float kRange = 1500.0f;
// The cosine of 10 degrees: a dot product of unit vectors at or above it means the gun points
// within that angle.
constexpr float kFireCone = 0.9848f;
constexpr const char* kSounds[] = {"NPC_CeilingTurret.Retire", "NPC_CeilingTurret.Deploy",
								   "NPC_CeilingTurret.Move",   "NPC_CeilingTurret.Active",
								   "NPC_CeilingTurret.Alert",  "NPC_CeilingTurret.ShotSounds",
								   "NPC_CeilingTurret.Ping",   "NPC_CeilingTurret.Die"};

int ActOpen() { return TurretActivity("ACT_CEILING_TURRET_OPEN"); }
int ActClose() { return TurretActivity("ACT_CEILING_TURRET_CLOSE"); }
int ActClosedIdle() { return TurretActivity("ACT_CEILING_TURRET_CLOSED_IDLE"); }
int ActOpenIdle() { return TurretActivity("ACT_CEILING_TURRET_OPEN_IDLE"); }
int ActFire() { return TurretActivity("ACT_CEILING_TURRET_FIRE"); }

void DrawMark(const Vector& at)
{
	const Vector half(2, 2, 2);
	DebugOverlay_Box(at, -half, half, 0, 255, 0, 255, 0.05f);
}
} // namespace

// Ties the names a map uses, such as minhealthdmg, OnDeploy and Enable, to members, and lists the
// six functions this class passes to SetThink. A new think function or input needs its line here
// too.
DATA_BEGIN(CNPC_CeilingTurret)
DATA_FIELD(m_iAmmoType, FIELD_INTEGER)
DATA_KEYFIELD(m_iMinHealthDmg, FIELD_INTEGER, "minhealthdmg")
DATA_FIELD(m_bAutoStart, FIELD_BOOLEAN)
DATA_FIELD(m_bActive, FIELD_BOOLEAN)
DATA_FIELD(m_bBlinkState, FIELD_BOOLEAN)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_FIELD(m_flShotTime, FIELD_TIME)
DATA_FIELD(m_flLastSight, FIELD_TIME)
DATA_FIELD(m_flPingTime, FIELD_TIME)
DATA_FIELD(m_vecGoalAngles, FIELD_VECTOR)
DATA_FIELD(m_pEyeGlow, FIELD_EHANDLE)
DATA_OUTPUT(m_OnDeploy, "OnDeploy")
DATA_OUTPUT(m_OnRetire, "OnRetire")
DATA_OUTPUT(m_OnTipped, "OnTipped")
DATA_THINKFUNC(Retire)
DATA_THINKFUNC(Deploy)
DATA_THINKFUNC(ActiveThink)
DATA_THINKFUNC(SearchThink)
DATA_THINKFUNC(AutoSearchThink)
DATA_THINKFUNC(DeathThink)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_END()

QV_ENTITY_FACTORY(npc_turret_ceiling, CNPC_CeilingTurret);

void CNPC_CeilingTurret::Precache()
{
	PrecacheModel("models/combine_turrets/ceiling_turret.mdl");
	PrecacheModel("sprites/glow1.vmt");
	// The returned activity numbers are dropped; the calls are made only so that each name has
	// been looked up before the turret needs it.
	for (const char* name : {"ACT_CEILING_TURRET_OPEN", "ACT_CEILING_TURRET_CLOSE", "ACT_CEILING_TURRET_CLOSED_IDLE",
							 "ACT_CEILING_TURRET_OPEN_IDLE", "ACT_CEILING_TURRET_FIRE"})
		TurretActivity(name);
	for (const char* sound : kSounds)
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CNPC_CeilingTurret::Spawn()
{
	Precache();
	SetModel("models/combine_turrets/ceiling_turret.mdl");
	// CAI_BaseNPC's own Spawn is passed over, so health, solid shape and the first think are set
	// by hand in this method.
	CBaseEntity::Spawn();
	SetBlocksLineOfSight(false);

	m_HackedGunPos = Vector(0, 0, 12.75f);
	SetViewOffset(GetShootOffset(ACT_IDLE));
	m_flFieldOfView = 0.0f;
	SetTakeDamage(DAMAGEABLE_YES);
	SetHealth(1000);
	SetBloodColor(20);

	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetHullDepth(24.0f);
	AddFlag(FL_AIMTARGET);
	AddEFlags(EFLAG_NO_DISSOLVE);

	SetPoseParameterByName("aim_yaw", 0.0f);
	SetPoseParameterByName("aim_pitch", 0.0f);
	m_iAmmoType = GetAmmoDef()->Index("AR2");

	if (CSprite* glow = CSprite::SpriteCreate("sprites/glow1.vmt", GetLocalOrigin(), false))
	{
		glow->TurnOff();
		glow->SetTransparency(5, 255, 0, 0, 128, 14);
		glow->SetAttachment(this, 2);
		m_pEyeGlow = glow;
	}

	// Flags 0x20 start the watch at once. With 0x60 the turret is auto-starting but disabled, and
	// with 0 it is enabled but not auto-starting; in both cases no think is set and it rests until
	// an input arrives.
	m_bAutoStart = (m_spawnflags & SF_CEILING_TURRET_AUTOSTART) != 0;
	m_bEnabled = (m_spawnflags & SF_CEILING_TURRET_STARTINACTIVE) == 0;
	if (m_bAutoStart && m_bEnabled)
	{
		SetThink(&CNPC_CeilingTurret::AutoSearchThink);
		SetGlowState(CEILING_GLOW_SEARCHING);
	}
	else
	{
		SetGlowState(CEILING_GLOW_DORMANT);
	}
	// The random delay keeps turrets spawned together from all looking on the same tick.
	SetNextThink(Now() + EngineRandomFloat(0.1f, 0.3f));
}

// Follows m_bEnabled rather than m_bActive, so a disabled turret stops counting as Combine at
// once, even while it is still open and closing.
int CNPC_CeilingTurret::Classify() { return m_bEnabled ? CLASS_COMBINE : CLASS_NONE; }

Vector CNPC_CeilingTurret::GetShootOffset(int) { return DefenceShootOffset(this); }

Vector CNPC_CeilingTurret::EyePosition() { return GetAbsOrigin() + GetShootOffset(GetActivity()); }

bool CNPC_CeilingTurret::FVisible(CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	return DefenceFVisible(this, entity, traceMask, blocker);
}

Vector CNPC_CeilingTurret::GetAttackSpread(CBaseCombatWeapon*, CBaseEntity*)
{
	// The cone at the best proficiency, whose spread scale is 1.
	return Vector(0.04362f, 0.04362f, 0.04362f);
}

// Null when no sprite could be made in Spawn, since the cast keeps an empty handle's null.
CSprite* CNPC_CeilingTurret::EyeGlow() const { return static_cast<CSprite*>(m_pEyeGlow.Get()); }

void CNPC_CeilingTurret::SetGlowState(int state)
{
	switch (state)
	{
	case CEILING_GLOW_ENGAGED:
		ApplyTurretGlowLook(EyeGlow(), {255, 0, 0, 164, 0.4f, 0.1f});
		break;
	case CEILING_GLOW_PING:
		// Each ping flips the state, so successive pings alternate between alpha 164 at scale 0.25
		// and alpha 64 at scale 0.2.
		m_bBlinkState = !m_bBlinkState;
		ApplyTurretGlowLook(EyeGlow(),
							{255, 128, 0, m_bBlinkState ? 164 : 64, m_bBlinkState ? 0.25f : 0.2f, 0.1f});
		break;
	case CEILING_GLOW_SEARCHING:
		ApplyTurretGlowLook(EyeGlow(), {0, 255, 0, 64, 0.1f, 0.5f});
		break;
	// Dormant and any unlisted value end here: the glow fades to alpha 0 instead of being switched
	// off.
	default:
		ApplyTurretGlowLook(EyeGlow(), {0, 255, 0, 0, 0.1f, 1.0f});
		break;
	}
}

void CNPC_CeilingTurret::SetHullDepth(float depth) { TurretSetHullDepth(this, depth); }

void CNPC_CeilingTurret::StartSearchTimeout()
{
	// The field holds a deadline, not the time of a sighting. FLT_MAX can never be passed by the
	// clock, which is how the flag prevents a timeout.
	m_flLastSight = (m_spawnflags & SF_CEILING_TURRET_NEVERRETIRE) ? FLT_MAX : Now() + 5.0f;
}

void CNPC_CeilingTurret::LookForEnemy()
{
	if (GetEnemy() && GetEnemy()->GetLifeState() != LIFESTATE_ALIVE)
		SetEnemy(nullptr);
	// A living enemy is kept without a new look, so a better target does not replace it until it
	// dies or ActiveThink drops it.
	if (!GetEnemy())
	{
		GetSenses()->Look(static_cast<int>(kRange));
		SetEnemy(BestEnemy());
	}
}

void CNPC_CeilingTurret::AutoSearchThink()
{
	StudioFrameAdvance();
	// Drawn before the look, so after an enemy is found Deploy first runs 0.2 to 0.4 seconds
	// later.
	SetNextThink(Now() + EngineRandomFloat(0.2f, 0.4f));
	LookForEnemy();
	if (GetEnemy())
	{
		SetThink(&CNPC_CeilingTurret::Deploy);
		EmitSound("NPC_CeilingTurret.Alert");
	}
}

void CNPC_CeilingTurret::Deploy()
{
	StudioFrameAdvance();
	m_vecGoalAngles = GetAbsAngles();
	// Thinks again on the next tick, so the end of the opening sequence is noticed without delay.
	SetNextThink(Now());
	SetGlowState(CEILING_GLOW_ENGAGED);
	// True only on the first pass of an opening, as SetActivity makes it false afterwards. That is
	// what keeps the sound and OnDeploy to one each although Deploy runs every tick.
	if (GetActivity() != ActOpen())
	{
		m_bActive = true;
		SetActivity(ActOpen());
		EmitSound("NPC_CeilingTurret.Deploy");
		m_OnDeploy.FireOutput(nullptr, this);
	}
	if (IsSequenceFinished())
	{
		SetHullDepth(64.0f);
		SetActivity(ActOpenIdle());
		m_flShotTime = Now() + 1.0f;
		SetPlaybackRate(0.0f);
		SetThink(&CNPC_CeilingTurret::SearchThink);
		EmitSound("NPC_CeilingTurret.Move");
	}
	// Renewed on every pass, so the five seconds of searching count from the last Deploy think,
	// not from the start of the opening.
	StartSearchTimeout();
}

void CNPC_CeilingTurret::SearchThink()
{
	StudioFrameAdvance();
	SetNextThink(Now() + 0.05f);
	SetActivity(ActOpenIdle());
	LookForEnemy();
	if (CBaseEntity* enemy = GetEnemy())
	{
		// The reaction time before the first shot: a player gets 0.5 seconds, anything else 0.1.
		// It replaces the one second set at the end of Deploy.
		m_flShotTime = Now() + (enemy->IsPlayer() ? 0.5f : 0.1f);
		m_flLastSight = 0.0f;
		SetThink(&CNPC_CeilingTurret::ActiveThink);
		SetGlowState(CEILING_GLOW_ENGAGED);
		EmitSound("NPC_CeilingTurret.Active");
		return;
	}
	// Tested only when no enemy was found. A deadline left at 0 would send the turret to Retire on
	// its first search think.
	if (Now() > m_flLastSight)
	{
		m_flLastSight = 0.0f;
		SetThink(&CNPC_CeilingTurret::Retire);
		return;
	}
	m_vecGoalAngles.x = 15.0f;
	// Swings 45 degrees to either side of the mount's yaw. With Now() at 0.785 the sine is about 1
	// and the goal is 45 degrees off; a full swing takes about 3.14 seconds.
	m_vecGoalAngles.y = GetAbsAngles().y + 45.0f * std::sin(2.0f * Now());
	TurnTowardGoal();
	EmitSearchPing();
}

void CNPC_CeilingTurret::EmitSearchPing()
{
	// SearchThink calls this every 0.05 seconds; the stored time cuts that down to one ping a
	// second.
	if (m_flPingTime > Now())
		return;
	EmitSound("NPC_CeilingTurret.Ping");
	SetGlowState(CEILING_GLOW_PING);
	m_flPingTime = Now() + 1.0f;
}

void CNPC_CeilingTurret::ActiveThink()
{
	StudioFrameAdvance();
	SetNextThink(Now() + 0.1f);
	CBaseEntity* enemy = GetEnemy();
	// The enemy can vanish between thinks, so it is checked before any use. A new deadline is
	// needed here because SearchThink zeroed the old one when it handed over.
	if (!m_bActive || !enemy)
	{
		SetEnemy(nullptr);
		StartSearchTimeout();
		SetThink(&CNPC_CeilingTurret::SearchThink);
		m_vecGoalAngles = GetAbsAngles();
		return;
	}

	const Vector muzzleReference = EyePosition();
	const Vector enemyPoint = enemy->GetAbsOrigin();
	UpdateEnemyMemory(enemy, enemyPoint);
	const bool visible = FInViewConeEntity(enemy) && FVisible(enemy, 0x4081) &&
						 enemy->GetLifeState() == LIFESTATE_ALIVE;

	// Two directions are kept: the one to the enemy's origin gives the distance and the fire test,
	// the one to its centre gives the angles the gun turns to.
	Vector toEnemy = enemyPoint - muzzleReference;
	const float distance = NormalizeVector(toEnemy);
	Vector toCentre = enemy->WorldSpaceCenter() - muzzleReference;
	NormalizeVector(toCentre);
	QAngle aim;
	VectorToAngles(toCentre, aim);

	if (g_debug_turret_ceiling.GetBool())
	{
		DrawMark(muzzleReference);
		DrawMark(enemy->WorldSpaceCenter());
		DrawMark(enemyPoint);
		DebugOverlay_Line(muzzleReference, enemy->WorldSpaceCenter(), 0, 255, 0, false, 0.05f);
		DebugOverlay_Line(muzzleReference, enemyPoint, 0, 255, 0, false, 0.05f);
	}

	if (!visible || distance > kRange)
	{
		// Clearing the enemy alone is not enough: LookForEnemy picks from memory, so a remembered
		// target out of sight could be chosen again on the next search think.
		ForgetEnemyMemory(enemy);
		SetEnemy(nullptr);
		StartSearchTimeout();
		SetThink(&CNPC_CeilingTurret::SearchThink);
		m_vecGoalAngles = GetAbsAngles();
		return;
	}

	Vector muzzle, muzzleDirection;
	GetAttachmentVectors(LookupAttachment("eyes"), muzzle, &muzzleDirection, nullptr, nullptr);
	// A shot does not move m_flShotTime, so once the reaction time is over the 0.1 second think
	// sets the rate: up to about ten shots a second while the gun is within the cone.
	if (m_flShotTime < Now())
	{
		if (toEnemy.Dot(muzzleDirection) >= kFireCone)
		{
			// Reset first, so the fire sequence starts over on every shot.
			SetActivity(ACT_RESET);
			SetActivity(ActFire());
			FireShot(muzzle, muzzleDirection);
		}
	}
	else
	{
		SetActivity(ActOpenIdle());
	}

	m_vecGoalAngles.x = aim.x;
	m_vecGoalAngles.y = aim.y;
	TurnTowardGoal();
}

void CNPC_CeilingTurret::FireShot(const Vector& muzzle, const Vector& direction)
{
	BulletFireInfo_t info = TurretShot(this, muzzle, m_iAmmoType);
	// With an enemy the bullet follows the computed trajectory with no spread; without one it
	// leaves along the gun's own direction, spread by GetAttackSpread.
	if (GetEnemy())
	{
		info.m_vecDirShooting = GetActualShootTrajectory(muzzle);
		info.m_vecSpread = Vector(0, 0, 0);
	}
	else
	{
		info.m_vecDirShooting = direction;
		info.m_vecSpread = GetAttackSpread(nullptr, nullptr);
	}
	FireBullets(info);
	EmitSound("NPC_CeilingTurret.ShotSounds");
	DoMuzzleFlash();
}

// True while the gun still has to turn, false once it is on the goal. The step is 0.1 * 360 = 36
// degrees per call, not per second, so thinks that run more often turn the gun faster.
bool CNPC_CeilingTurret::TurnTowardGoal()
{
	return TurretTurnTowardGoal(this, LookupAttachment("eyes"), m_vecGoalAngles, 0.1f * MaxYawSpeed(),
								g_debug_turret_ceiling.GetBool());
}

void CNPC_CeilingTurret::Retire()
{
	StudioFrameAdvance();
	m_vecGoalAngles = GetAbsAngles();
	SetNextThink(Now());
	// The first stage, before closing starts. The gun swings back to the mount's angles with the
	// turret open, and the early return repeats this every tick until it is straight; only then do
	// the closing sequence and OnRetire start.
	if (GetActivity() != ActClose())
	{
		SetGlowState(CEILING_GLOW_SEARCHING);
		SetActivity(ActOpenIdle());
		if (TurnTowardGoal())
			return;
		SetActivity(ActClose());
		EmitSound("NPC_CeilingTurret.Retire");
		m_OnRetire.FireOutput(nullptr, this);
		return;
	}
	if (!IsSequenceFinished())
		return;
	SetHullDepth(24.0f);
	// Cleared only once fully closed, so damage counts as on an open turret through the whole
	// retreat.
	m_bActive = false;
	m_flLastSight = 0.0f;
	SetActivity(ActClosedIdle());
	// TurnOff clears m_bAutoStart, so a disabled turret takes the other branch and stops thinking,
	// while a timed-out one goes back to watching.
	if (m_bAutoStart)
	{
		SetThink(&CNPC_CeilingTurret::AutoSearchThink);
		SetNextThink(Now() + 0.05f);
	}
	else
	{
		SetGlowState(CEILING_GLOW_DORMANT);
		SetThink(nullptr);
	}
}

void CNPC_CeilingTurret::DeathThink()
{
	StudioFrameAdvance();
	m_vecGoalAngles = GetAbsAngles();
	SetNextThink(Now());
	// Done on the first pass only; later passes just add smoke and wait.
	if (GetLifeState() != LIFESTATE_DEAD)
	{
		SetLifeState(LIFESTATE_DEAD);
		EmitSound("NPC_CeilingTurret.Die");
		SetActivity(ActClose());
	}
	TurretSmokeAndSparks(this);
	// The turn is not even tried until the closing sequence has finished, because && stops at the
	// first false. Thinking ends when the turret is both closed and straight.
	if (IsSequenceFinished() && !TurnTowardGoal())
	{
		SetHullDepth(24.0f);
		SetPlaybackRate(0.0f);
		SetThink(nullptr);
	}
}

int CNPC_CeilingTurret::OnTakeDamage(const CTakeDamageInfo& info)
{
	// m_bActive decides between full damage and a tenth, and hits below m_iMinHealthDmg are
	// ignored. Only a surviving turret that took damage returns 1; an ignored hit and a fatal one
	// both return 0.
	const DefenceDamage result = DefenceTakeDamage(this, info, m_bActive, m_iMinHealthDmg);
	if (result != DefenceDamage::Killed)
		return result == DefenceDamage::Survived ? 1 : 0;
	// Replaces whatever think was running, so a turret hit while searching, firing or resting dies
	// the same way.
	SetThink(&CNPC_CeilingTurret::DeathThink);
	SetNextThink(Now() + 0.1f);
	StopSound("NPC_CeilingTurret.Alert");
	m_OnDamaged.FireOutput(info.GetInflictor(), this);
	return 0;
}

void CNPC_CeilingTurret::TurnOn()
{
	m_bEnabled = true;
	// TurnOff wiped m_bAutoStart, so it is restored from the spawn flag, which never changes here.
	if (m_spawnflags & SF_CEILING_TURRET_AUTOSTART)
		m_bAutoStart = true;
	SetThink(&CNPC_CeilingTurret::Deploy);
	SetNextThink(Now() + 0.05f);
}

void CNPC_CeilingTurret::TurnOff()
{
	m_bEnabled = false;
	m_bAutoStart = false;
	// Dropped at once, so the turret does not hold a target while it closes.
	SetEnemy(nullptr);
	SetThink(&CNPC_CeilingTurret::Retire);
	SetNextThink(Now() + 0.1f);
}

void CNPC_CeilingTurret::ToggleOnOff()
{
	if (m_bEnabled)
		TurnOff();
	else
		TurnOn();
}

void CNPC_CeilingTurret::InputEnable(InputData&) { TurnOn(); }
void CNPC_CeilingTurret::InputDisable(InputData&) { TurnOff(); }
void CNPC_CeilingTurret::InputToggle(InputData&) { ToggleOnOff(); }
