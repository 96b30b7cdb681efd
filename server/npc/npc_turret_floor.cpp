// The floor turret's upright life: spawn, its glow, the chain of thinks that
// waits, opens, searches, engages, suppresses and retires, aiming and firing.
#include "server/npc/npc_turret_floor.h"

#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/effects/sprite.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "brodel1/math/collision.h"
#include "platform/engine/enginetrace.h"
#include "server/npc/npc_turret_common.h"
#include "server/player/kr2_classes.h"
#include "shared/animation/activities.h"
#include "shared/entity/bulletinfo.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"

// Runs the upright floor turret as a chain of thinks, each choosing its successor with SetThink.
// AutoSearchThink waits closed, Deploy opens the gun, SearchThink sweeps it, ActiveThink aims and
// fires, SuppressThink covers a target just lost and Retire closes up. Every think here first asks
// PreThink whether to stop. The thinks share m_flLastSight as the deadline for giving up,
// m_flShotTime as the earliest time to fire and m_vecGoalAngles as the aim that TurnTowardGoal
// steps toward. TurnOn and TurnOff enter the chain at Deploy and Retire.
ConVar g_debug_turret("g_debug_turret", "0");
// Stays 0 until the first registration takes a real id.
int g_interactionTurretStillStanding = 0;

namespace
{
constexpr float kRange = 1200.0f;
// The cosine of 10 degrees, compared with dot products of unit vectors, so a larger value means a
// tighter cone.
constexpr float kFireCone = 0.9848077f;
// Serves both the body-to-muzzle trace in ActiveThink and the contents test in IsValidEnemy, so a
// change affects both.
constexpr int kShotMask = 0x46004003;
// Precache walks this list, so a sound emitted by this class belongs in it.
constexpr const char* kSounds[] = {
	"NPC_FloorTurret.Retire",	  "NPC_FloorTurret.Deploy", "NPC_FloorTurret.Move",		 "NPC_Combine.WeaponBash",
	"NPC_FloorTurret.Activate",	  "NPC_FloorTurret.Alert",	"NPC_FloorTurret.ShotSounds", "NPC_FloorTurret.Die",
	"NPC_FloorTurret.Retract",	  "NPC_FloorTurret.Alarm",	"NPC_FloorTurret.Ping"};

int ActOpen() { return TurretActivity("ACT_FLOOR_TURRET_OPEN"); }
int ActClose() { return TurretActivity("ACT_FLOOR_TURRET_CLOSE"); }
int ActClosedIdle() { return TurretActivity("ACT_FLOOR_TURRET_CLOSED_IDLE"); }
int ActOpenIdle() { return TurretActivity("ACT_FLOOR_TURRET_OPEN_IDLE"); }
int ActFire() { return TurretActivity("ACT_FLOOR_TURRET_FIRE"); }

CAI_ClassScheduleIdSpace g_floorTurretSpace;

// No schedules of its own: the registration only keeps the class known to the AI core.
CAI_ClassSchedules& FloorTurretSchedules()
{
	static CAI_ClassSchedules schedules("CNPC_FloorTurret", &g_floorTurretSpace,
										&CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(), {}, {}, {}, {});
	return schedules;
}

// Each registration (once per generation of the AI id spaces) takes the still-standing id anew.
bool EnsureFloorTurretRegistered()
{
	// While LoadCount stays the same the id is kept, so many turrets share one id.
	static int registeredAt = -1;
	if (registeredAt != g_AI_SchedulesManager.LoadCount())
	{
		registeredAt = g_AI_SchedulesManager.LoadCount();
		g_interactionTurretStillStanding = CBaseCombatCharacter::NewInteractionId();
	}
	return FloorTurretSchedules().EnsureLoaded();
}

void DrawMark(const Vector& at)
{
	const Vector half(2, 2, 2);
	DebugOverlay_Box(at, -half, half, 0, 255, 0, 255, 0.05f);
}
} // namespace

// Every function that this file passes to SetThink or SetUse has an entry here, and a new one
// needs its own to survive a save and restore.
DATA_BEGIN(CNPC_FloorTurret)
DATA_FIELD(m_iAmmoType, FIELD_INTEGER)
DATA_FIELD(m_bAutoStart, FIELD_BOOLEAN)
DATA_FIELD(m_bActive, FIELD_BOOLEAN)
DATA_FIELD(m_bBlinkState, FIELD_BOOLEAN)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_FIELD(m_flShotTime, FIELD_TIME)
DATA_FIELD(m_flLastSight, FIELD_TIME)
DATA_FIELD(m_flThrashTime, FIELD_TIME)
DATA_FIELD(m_flPingTime, FIELD_TIME)
DATA_FIELD(m_flNextActivateSoundTime, FIELD_TIME)
DATA_FIELD(m_bCarriedByPlayer, FIELD_BOOLEAN)
DATA_FIELD(m_bUseCarryAngles, FIELD_BOOLEAN)
DATA_FIELD(m_flPlayerDropTime, FIELD_TIME)
DATA_FIELD(m_hLastNPCToKickMe, FIELD_EHANDLE)
DATA_FIELD(m_flKnockOverFailedTime, FIELD_TIME)
DATA_FIELD(m_vecGoalAngles, FIELD_VECTOR)
DATA_FIELD(m_iEyeAttachment, FIELD_INTEGER)
DATA_FIELD(m_iMuzzleAttachment, FIELD_INTEGER)
DATA_FIELD(m_iEyeState, FIELD_INTEGER)
DATA_FIELD(m_hEyeGlow, FIELD_EHANDLE)
DATA_FIELD(m_pMotionController, FIELD_EHANDLE)
DATA_FIELD(m_vecEnemyLKP, FIELD_VECTOR)
DATA_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE)
DATA_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME)
DATA_THINKFUNC(Retire)
DATA_THINKFUNC(Deploy)
DATA_THINKFUNC(ActiveThink)
DATA_THINKFUNC(SearchThink)
DATA_THINKFUNC(AutoSearchThink)
DATA_THINKFUNC(TippedThink)
DATA_THINKFUNC(InactiveThink)
DATA_THINKFUNC(SuppressThink)
DATA_THINKFUNC(DisabledThink)
DATA_USEFUNC(ToggleUse)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_OUTPUT(m_OnDeploy, "OnDeploy")
DATA_OUTPUT(m_OnRetire, "OnRetire")
DATA_OUTPUT(m_OnTipped, "OnTipped")
DATA_OUTPUT(m_OnPhysGunPickup, "OnPhysGunPickup")
DATA_OUTPUT(m_OnPhysGunDrop, "OnPhysGunDrop")
DATA_END()

QV_ENTITY_FACTORY(npc_turret_floor, CNPC_FloorTurret);

// FLT_MAX marks that no enemy position is known yet; SuppressThink tests x for it before firing.
CNPC_FloorTurret::CNPC_FloorTurret() : m_vecEnemyLKP(FLT_MAX, FLT_MAX, FLT_MAX) { EnsureFloorTurretRegistered(); }

bool CNPC_FloorTurret::AreClassSchedulesLoaded() { return EnsureFloorTurretRegistered(); }

CAI_ClassScheduleIdSpace* CNPC_FloorTurret::GetClassScheduleIdSpace()
{
	EnsureFloorTurretRegistered();
	return &g_floorTurretSpace;
}

void CNPC_FloorTurret::Precache()
{
	PrecacheModel("models/combine_turrets/floor_turret.mdl");
	PrecacheModel("sprites/glow1.vmt");
	for (const char* name : {"ACT_FLOOR_TURRET_OPEN", "ACT_FLOOR_TURRET_CLOSE", "ACT_FLOOR_TURRET_CLOSED_IDLE",
							 "ACT_FLOOR_TURRET_OPEN_IDLE", "ACT_FLOOR_TURRET_FIRE"})
		TurretActivity(name);
	for (const char* sound : kSounds)
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CNPC_FloorTurret::Spawn()
{
	Precache();
	SetModel("models/combine_turrets/floor_turret.mdl");
	CBaseEntity::Spawn();
	SetBlocksLineOfSight(false);

	m_HackedGunPos = Vector(0, 0, 12.75f);
	SetViewOffset(GetShootOffset(ACT_IDLE));
	m_flFieldOfView = 0.4f;
	SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	SetHealth(100);
	SetMaxHealth(100);
	AddFlag(FL_AIMTARGET);
	AddEFlags(EFLAG_NO_DISSOLVE);

	SetPoseParameterByName("aim_yaw", 0.0f);
	SetPoseParameterByName("aim_pitch", 0.0f);
	m_iAmmoType = GetAmmoDef()->Index("PISTOL");
	// Both attachments must be set before SetGlowState below, which creates the sprite and ties it
	// to m_iEyeAttachment. The gun's direction and EyePosition both come from the muzzle
	// attachment.
	m_iMuzzleAttachment = LookupAttachment("eyes");
	m_iEyeAttachment = 2;

	// A floor turret always looks for enemies by itself.
	AddSpawnFlags(SF_FLOOR_TURRET_AUTOACTIVATE);
	m_bAutoStart = true;
	// Starting inactive clears only m_bEnabled; m_bAutoStart stays true.
	m_bEnabled = (m_spawnflags & SF_FLOOR_TURRET_STARTINACTIVE) == 0;
	if (m_bEnabled)
	{
		SetThink(&CNPC_FloorTurret::AutoSearchThink);
		SetGlowState(TURRET_EYE_SEARCHING);
	}
	else
	{
		SetThink(&CNPC_FloorTurret::DisabledThink);
		SetGlowState(TURRET_EYE_DORMANT);
	}
	// The random delay keeps turrets that spawn together from all searching at the same moment.
	SetNextThink(Now() + EngineRandomFloat(0.1f, 0.3f));
	SetUse(&CNPC_FloorTurret::ToggleUse);
	CreateVPhysics();
}

bool CNPC_FloorTurret::CreateVPhysics()
{
	// A failure is only logged, and the turret still spawns.
	if (!VPhysicsInitNormal(SHAPE_VPHYSICS, 0, false))
		DevMsg("npc_turret_floor unable to spawn physics object!\n");
	return true;
}

void CNPC_FloorTurret::Activate()
{
	BaseClass::Activate();
	// The sprite is made again after a restore.
	SetGlowState(m_iEyeState);
	// A controller that the handle still holds is kept, so a second activation does not create
	// another.
	if (!m_pMotionController.Get())
		m_pMotionController = CreateTipController(this);
	if (CTurretTipController* controller = TipController())
		controller->Enable();
}

int CNPC_FloorTurret::ObjectCaps() { return BaseClass::ObjectCaps() | 0x10; }

// A disabled turret has no class, so the CLASS_COMBINE tests in GetAttackSpread and
// GetAttackDamageScale do not match it.
int CNPC_FloorTurret::Classify() { return m_bEnabled ? CLASS_COMBINE : CLASS_NONE; }

Vector CNPC_FloorTurret::EyePosition()
{
	Vector position;
	QAngle angles;
	// A model without the attachment falls back to an offset from the origin.
	if (!GetAttachment(m_iMuzzleAttachment, position, angles))
		return GetAbsOrigin() + GetShootOffset(ACT_IDLE);
	return position;
}

CSprite* CNPC_FloorTurret::EyeGlow() const { return static_cast<CSprite*>(m_hEyeGlow.Get()); }

CTurretTipController* CNPC_FloorTurret::TipController() const
{
	return static_cast<CTurretTipController*>(m_pMotionController.Get());
}

void CNPC_FloorTurret::SetGlowState(int state)
{
	// The sprite is made on demand, so any state change replaces one that is gone.
	if (!EyeGlow())
	{
		if (CSprite* glow = CSprite::SpriteCreate("sprites/glow1.vmt", GetLocalOrigin(), false))
		{
			glow->TurnOff();
			glow->SetTransparency(9, 255, 0, 0, 128, 14);
			glow->SetAttachment(this, m_iEyeAttachment);
			m_hEyeGlow = glow;
		}
	}
	// Remembered so that Activate can apply the same look again.
	m_iEyeState = state;
	switch (state)
	{
	case TURRET_EYE_ENGAGED:
		ApplyTurretGlowLook(EyeGlow(), {255, 0, 0, 164, 0.4f, 0.1f});
		break;
	case TURRET_EYE_PING_BLINK:
		// Each call flips the blink, so successive pings alternate between brightness 164 at scale
		// 0.25 and brightness 64 at scale 0.2.
		m_bBlinkState = !m_bBlinkState;
		ApplyTurretGlowLook(EyeGlow(),
							{255, 128, 0, m_bBlinkState ? 164 : 64, m_bBlinkState ? 0.25f : 0.2f, 0.1f});
		break;
	case TURRET_EYE_SEARCHING:
		ApplyTurretGlowLook(EyeGlow(), {0, 255, 0, 64, 0.1f, 0.5f});
		break;
	case TURRET_EYE_DEAD:
		ApplyTurretGlowLook(EyeGlow(), {255, 0, 0, 0, 0.1f, 3.0f});
		break;
	// The dormant state lands here: the glow fades to brightness 0 over one second.
	default:
		ApplyTurretGlowLook(EyeGlow(), {0, 255, 0, 0, 0.1f, 1.0f});
		break;
	}
}

bool CNPC_FloorTurret::IsOnSide()
{
	Vector up;
	AnglesToVectors(GetAbsAngles(), nullptr, nullptr, &up);
	// up.z is the cosine of the tilt, so the turret counts as fallen beyond 60 degrees. At 45
	// degrees up.z is 0.71 and it still stands.
	return up.z < 0.5f;
}

void CNPC_FloorTurret::GetMuzzle(Vector& position, Vector& direction)
{
	GetAttachmentVectors(m_iMuzzleAttachment, position, &direction, nullptr, nullptr);
}

float CNPC_FloorTurret::ShortOrLongSearch() const
{
	// Seconds of searching after a target is lost, before SearchThink retires the turret.
	return (m_spawnflags & SF_FLOOR_TURRET_FASTRETIRE) ? 2.0f : 5.0f;
}

void CNPC_FloorTurret::ClearDeadEnemy()
{
	if (GetEnemy() && GetEnemy()->GetLifeState() != LIFESTATE_ALIVE)
		SetEnemy(nullptr);
}

void CNPC_FloorTurret::FindEnemy()
{
	// Memory is refreshed and the surroundings looked at before the choice, so BestEnemy works
	// from current knowledge. It may find none, which clears the enemy.
	GetEnemies()->Refresh();
	GetSenses()->Look(static_cast<int>(kRange));
	SetEnemy(BestEnemy());
}

bool CNPC_FloorTurret::TurnTowardGoal()
{
	// The limit is 0.05 seconds' worth of turning. At a MaxYawSpeed of 360 that is 18 degrees, of
	// which StepAxis applies two thirds, 12 degrees.
	return TurretTurnTowardGoal(this, m_iMuzzleAttachment, m_vecGoalAngles, 0.05f * MaxYawSpeed(),
								g_debug_turret.GetBool());
}

void CNPC_FloorTurret::EmitSearchPing()
{
	// SearchThink calls this every 0.05 seconds; the timer holds the ping and its blink to one a
	// second.
	if (m_flPingTime > Now())
		return;
	EmitSound("NPC_FloorTurret.Ping");
	SetGlowState(TURRET_EYE_PING_BLINK);
	m_flPingTime = Now() + 1.0f;
}

void CNPC_FloorTurret::AutoSearchThink()
{
	// When PreThink returns true this think does nothing more, not even set its own next time.
	if (PreThink(1))
		return;
	SetNextThink(Now() + EngineRandomFloat(0.2f, 0.4f));
	ClearDeadEnemy();
	if (!GetEnemy())
		FindEnemy();
	if (GetEnemy())
	{
		// The next think time set above stands, so opening begins 0.2 to 0.4 seconds after the
		// alert.
		SetThink(&CNPC_FloorTurret::Deploy);
		EmitSound("NPC_FloorTurret.Alert");
	}
}

void CNPC_FloorTurret::Deploy()
{
	if (PreThink(4))
		return;
	m_vecGoalAngles = GetAbsAngles();
	SetNextThink(Now() + 0.05f);
	SetGlowState(TURRET_EYE_ENGAGED);
	// True only on the first step of an opening, so the sound and OnDeploy come once while later
	// steps wait for the sequence.
	if (GetActivity() != ActOpen())
	{
		m_bActive = true;
		SetActivity(ActOpen());
		EmitSound("NPC_FloorTurret.Deploy");
		m_OnDeploy.FireOutput(nullptr, this);
	}
	if (IsSequenceFinished())
	{
		SetActivity(ActOpenIdle());
		m_flShotTime = Now() + 1.0f;
		SetPlaybackRate(0.0f);
		SetThink(&CNPC_FloorTurret::SearchThink);
		EmitSound("NPC_FloorTurret.Move");
	}
	// Pushed forward on each step, so the five seconds of searching count from the end of the
	// opening.
	m_flLastSight = Now() + 5.0f;
}

void CNPC_FloorTurret::SearchThink()
{
	if (PreThink(0))
		return;
	SetNextThink(Now() + 0.05f);
	SetActivity(ActOpenIdle());
	ClearDeadEnemy();
	if (!GetEnemy())
		FindEnemy();
	if (CBaseEntity* enemy = GetEnemy())
	{
		// A player gets half a second before the first shot, other targets a tenth.
		m_flShotTime = Now() + (enemy->IsPlayer() ? 0.5f : 0.1f);
		// Clearing the deadline is harmless because each path that returns to SearchThink sets a
		// new one first.
		m_flLastSight = 0.0f;
		SetThink(&CNPC_FloorTurret::ActiveThink);
		SetGlowState(TURRET_EYE_ENGAGED);
		// A target that keeps slipping in and out of view does not repeat the sound within three
		// seconds.
		if (Now() > m_flNextActivateSoundTime)
		{
			EmitSound("NPC_FloorTurret.Activate");
			m_flNextActivateSoundTime = Now() + 3.0f;
		}
		return;
	}
	if (Now() > m_flLastSight)
	{
		m_flLastSight = 0.0f;
		SetThink(&CNPC_FloorTurret::Retire);
		return;
	}
	// The sweep swings 15 degrees in pitch and 60 in yaw around the turret's current facing. Yaw
	// runs at twice the rate, one cycle in about 3.1 seconds against 6.3.
	m_vecGoalAngles.x = GetAbsAngles().x + 15.0f * std::sin(Now());
	m_vecGoalAngles.y = GetAbsAngles().y + 60.0f * std::sin(2.0f * Now());
	TurnTowardGoal();
	EmitSearchPing();
}

void CNPC_FloorTurret::ActiveThink()
{
	if (PreThink(2))
		return;
	// The choice is made anew on every think, so the turret can switch targets in mid-fight.
	FindEnemy();
	SetNextThink(Now() + 0.1f);
	CBaseEntity* enemy = GetEnemy();
	if (!m_bActive || !enemy)
	{
		SetEnemy(nullptr);
		m_flLastSight = Now() + 5.0f;
		SetThink(&CNPC_FloorTurret::SearchThink);
		m_vecGoalAngles = GetAbsAngles();
		return;
	}

	const Vector muzzleReference = EyePosition();
	// Stored before the visibility tests, so when sight is lost SuppressThink has the position
	// from that very think.
	m_vecEnemyLKP = enemy->BodyTarget(muzzleReference, true);
	const bool inView = FInViewConeEntity(enemy);
	bool visible = FVisible(enemy, 0x4081) && enemy->GetLifeState() == LIFESTATE_ALIVE;
	if (visible)
	{
		// A muzzle inside a wall sees nothing: the line from the body to it must be open.
		Vector body;
		CollisionProp()->CollisionToWorldSpace(Vector(0, 0, 52), &body);
		TraceResult trace;
		UTIL_TraceLine(body, muzzleReference, kShotMask, this, 0, &trace);
		visible = trace.fraction == 1.0f;
	}

	// Two directions are kept: toEnemy, to the body target, decides range and firing, while
	// toCentre gives the angles the gun turns to.
	Vector toEnemy = m_vecEnemyLKP - muzzleReference;
	const float distance = NormalizeVector(toEnemy);
	Vector toCentre = enemy->WorldSpaceCenter() - muzzleReference;
	NormalizeVector(toCentre);
	QAngle aim;
	VectorToAngles(toCentre, aim);

	if (g_debug_turret.GetBool())
	{
		DrawMark(muzzleReference);
		DrawMark(enemy->WorldSpaceCenter());
		DrawMark(m_vecEnemyLKP);
		DebugOverlay_Line(muzzleReference, enemy->WorldSpaceCenter(), 0, 255, 0, false, 0.05f);
		DebugOverlay_Line(muzzleReference, m_vecEnemyLKP, 0, 255, 0, false, 0.05f);
	}

	// A target outside the view cone sends the turret straight back to searching. One that is
	// inside the cone but hidden or too far leads to SuppressThink instead.
	if (!inView)
	{
		ForgetEnemyMemory(enemy);
		SetEnemy(nullptr);
		m_flLastSight = Now() + ShortOrLongSearch();
		SetThink(&CNPC_FloorTurret::SearchThink);
		m_vecGoalAngles = GetAbsAngles();
		return;
	}
	if (!visible || distance > kRange)
	{
		// For SuppressThink this is the end of suppression, two seconds from now.
		m_flLastSight = Now() + 2.0f;
		ForgetEnemyMemory(enemy);
		SetEnemy(nullptr);
		SetThink(&CNPC_FloorTurret::SuppressThink);
		return;
	}

	if (g_debug_turret.GetBool())
	{
		for (float pitch : {-15.0f, 15.0f, -25.0f, 25.0f})
		{
			Vector forward;
			AnglesToForward(GetAbsAngles() + QAngle(pitch, 0, 0), forward);
			DebugOverlay_Line(muzzleReference, muzzleReference + forward * 256.0f, 255, 255, 255, false, 0.1f);
		}
	}

	Vector muzzle, muzzleDirection;
	GetMuzzle(muzzle, muzzleDirection);
	// Firing does not move m_flShotTime. Once it has passed, the 0.1 second think interval sets
	// the pace, at most about ten shots a second.
	if (m_flShotTime < Now())
	{
		const float dot = toEnemy.Dot(muzzleDirection);
		bool onTarget = dot >= kFireCone;
		if (distance < 60.0f)
		{
			// Close in, the gun need only point the right way across the floor.
			Vector flatAim(toEnemy.x, toEnemy.y, 0.0f), flatMuzzle(muzzleDirection.x, muzzleDirection.y, 0.0f);
			NormalizeVector(flatAim);
			NormalizeVector(flatMuzzle);
			// Heading must still match within 10 degrees, but the full error may reach 45. With
			// the heading exact and the pitch 30 degrees off, dot is 0.87 and the gun fires.
			onTarget = flatAim.Dot(flatMuzzle) >= kFireCone && dot >= 0.7071f;
		}
		if (onTarget)
		{
			// The reset makes a firing animation that is already playing start over for this shot.
			SetActivity(ACT_RESET);
			SetActivity(ActFire());
			// A shot allowed only by the close-range rule has dot below kFireCone, so it is passed
			// as not strict and FireShot works out its direction instead of using the gun's.
			FireShot(muzzle, muzzleDirection, dot >= kFireCone);
		}
	}
	else
	{
		SetActivity(ActOpenIdle());
	}
	m_vecGoalAngles.x = aim.x;
	m_vecGoalAngles.y = aim.y;
	// Turning comes after the shot, which therefore used the gun's direction from before this
	// step.
	TurnTowardGoal();
}

void CNPC_FloorTurret::SuppressThink()
{
	if (PreThink(3))
		return;
	SetNextThink(Now() + 0.1f);
	FindEnemy();
	CBaseEntity* enemy = GetEnemy();
	// With no enemy to be found, ActiveThink takes over; if it finds none either, it starts a five
	// second search.
	if (!enemy)
	{
		SetThink(&CNPC_FloorTurret::ActiveThink);
		return;
	}
	// When suppression runs out the target is forgotten as well as dropped, then a fresh search
	// period starts.
	if (Now() > m_flLastSight)
	{
		ForgetEnemyMemory(enemy);
		SetEnemy(nullptr);
		SetThink(&CNPC_FloorTurret::SearchThink);
		m_vecGoalAngles = GetAbsAngles();
		m_flLastSight = Now() + ShortOrLongSearch();
		return;
	}
	const Vector muzzleReference = EyePosition();
	Vector toLKP = m_vecEnemyLKP - muzzleReference;
	NormalizeVector(toLKP);
	QAngle aim;
	VectorToAngles(toLKP, aim);
	Vector muzzle, muzzleDirection;
	GetMuzzle(muzzle, muzzleDirection);
	// Until ActiveThink has stored a position, the vector still holds the constructor's FLT_MAX.
	const bool knowsWhere = m_vecEnemyLKP.x != FLT_MAX;
	if (m_flShotTime < Now() && knowsWhere && toLKP.Dot(muzzleDirection) >= 0.9848f)
	{
		SetActivity(ACT_RESET);
		SetActivity(ActFire());
		// An enemy is certain to be set here, so the non-strict shot takes its direction from
		// GetActualShootTrajectory, without spread.
		FireShot(muzzle, muzzleDirection, false);
	}
	else
	{
		SetActivity(ActOpenIdle());
	}
	m_vecGoalAngles.x = aim.x;
	m_vecGoalAngles.y = aim.y;
	TurnTowardGoal();
}

void CNPC_FloorTurret::Retire()
{
	if (PreThink(5))
		return;
	m_vecGoalAngles = GetAbsAngles();
	SetNextThink(Now() + 0.05f);
	if (GetActivity() != ActClose())
	{
		SetGlowState(TURRET_EYE_SEARCHING);
		SetActivity(ActOpenIdle());
		// The gun first swings back to straight ahead, one step per think, and closing begins only
		// when both axes have settled.
		if (TurnTowardGoal())
			return;
		SetActivity(ActClose());
		EmitSound("NPC_FloorTurret.Retire");
		// OnRetire marks the start of closing; m_bActive stays true until the sequence has
		// finished.
		m_OnRetire.FireOutput(nullptr, this);
		return;
	}
	if (!IsSequenceFinished())
		return;
	m_bActive = false;
	m_flLastSight = 0.0f;
	SetActivity(ActClosedIdle());
	// TurnOff clears m_bAutoStart, so a turret switched off ends in DisabledThink, while one that
	// merely ran out of targets goes back to waiting.
	if (m_bAutoStart)
	{
		SetThink(&CNPC_FloorTurret::AutoSearchThink);
		SetNextThink(Now() + 0.05f);
	}
	else
	{
		SetGlowState(TURRET_EYE_DORMANT);
		SetThink(&CNPC_FloorTurret::DisabledThink);
	}
}

void CNPC_FloorTurret::FireShot(const Vector& muzzle, const Vector& direction, bool strict)
{
	BulletFireInfo_t info = TurretShot(this, muzzle, m_iAmmoType);
	// A strict shot follows the gun's own direction with spread. A non-strict one with an enemy
	// takes a computed trajectory and no spread.
	if (!strict && GetEnemy())
	{
		info.m_vecDirShooting = GetActualShootTrajectory(muzzle);
		info.m_vecSpread = Vector(0, 0, 0);
	}
	else
	{
		Vector position;
		GetAttachmentVectors(m_iMuzzleAttachment, position, &info.m_vecDirShooting, nullptr, nullptr);
		// A zero vector would give the bullet no direction, so the caller's direction stands in.
		if (info.m_vecDirShooting.LengthSqr() == 0.0f)
			info.m_vecDirShooting = direction;
		info.m_vecSpread = GetAttackSpread(nullptr, GetEnemy());
	}
	FireBullets(info);
	EmitSound("NPC_FloorTurret.ShotSounds");
	DoMuzzleFlash();
}

Vector CNPC_FloorTurret::GetAttackSpread(CBaseCombatWeapon*, CBaseEntity* target)
{
	// The spread scales of the weapon-proficiency levels: best against players and antlions,
	// good against soldiers, poor against anything else.
	float scale = 2.0f;
	if (target)
	{
		const int classify = target->Classify();
		if (classify == CLASS_PLAYER || classify == CLASS_ANTLION)
			scale = 1.0f;
		else if (classify == CLASS_COMBINE)
			scale = 1.25f;
	}
	// The scales give cones of about 0.087, 0.109 and 0.174; a null target gets the widest.
	const float cone = scale * 0.08716f;
	return Vector(cone, cone, cone);
}

float CNPC_FloorTurret::GetAttackDamageScale(CBaseEntity* victim)
{
	CBaseCombatCharacter* character = victim ? victim->GetCombatCharacter() : nullptr;
	if (character && (character->Classify() == CLASS_ANTLION || character->Classify() == CLASS_COMBINE))
		return 2.0f;
	return BaseClass::GetAttackDamageScale(victim);
}

bool CNPC_FloorTurret::IsValidEnemy(CBaseEntity* entity)
{
	if (GetState() == NPC_STATE_DEAD)
		return false;
	// With the eye point inside matter that the shot mask covers, no entity is a valid enemy.
	if (enginetrace && (enginetrace->GetPointContents(EyePosition(), nullptr) & kShotMask))
		return false;
	if (entity)
	{
		Vector toTarget = entity->EyePosition() - EyePosition();
		QAngle angles;
		VectorToAngles(toTarget, angles);
		// Targets more than 28 degrees above or below the turret's own pitch are refused. From a
		// level turret, one 100 units away and 50 higher is at 26.6 degrees and passes, while 60
		// higher is 31 and fails. Normalising matters because an upward pitch can come out as 333
		// rather than -27.
		if (std::fabs(AngleNormalize(angles.x - GetAbsAngles().x)) > 28.0f)
			return false;
	}
	return BaseClass::IsValidEnemy(entity);
}

int CNPC_FloorTurret::OnTakeDamage(const CTakeDamageInfo& info)
{
	// A copy, because the force is changed and both the physics and the base class must receive
	// the changed value.
	CTakeDamageInfo taken = info;
	const int type = taken.GetDamageType();
	// The first matching branch wins, so a blow of several types has its force scaled only once.
	if (type & (0x80 | 0x04))
	{
		taken.ScaleDamageForce(2.0f);
		// A club or a blade may knock it over: the controller lets go a while.
		if (CTurretTipController* controller = TipController())
			controller->Suspend(2.0f);
	}
	else if (type & 0x40)
	{
		taken.ScaleDamageForce(2.0f);
	}
	else if ((type & 0x02) && !(type & 0x20000000))
	{
		taken.ScaleDamageForce(2.5f);
	}
	VPhysicsTakeDamage(taken);
	// Being hit counts as a sign of an enemy and allows five more seconds of searching.
	m_flLastSight = Now() + 5.0f;
	// Only a closed, waiting turret is opened by a hit; one already open stays in its current
	// think.
	if (GetLifeState() == LIFESTATE_ALIVE && m_bEnabled && m_bAutoStart && GetActivity() == ActClosedIdle())
		SetThink(&CNPC_FloorTurret::Deploy);
	return BaseClass::OnTakeDamage(taken);
}

void CNPC_FloorTurret::TurnOn()
{
	// A fallen or dead turret ignores switching, so these calls cannot pull it out of the think
	// that handles that state.
	if (IsOnSide() || GetLifeState() != LIFESTATE_ALIVE)
		return;
	m_bEnabled = true;
	// Restores what TurnOff cleared; without it the turret would end in DisabledThink after its
	// first retirement.
	if (m_spawnflags & SF_FLOOR_TURRET_AUTOACTIVATE)
		m_bAutoStart = true;
	SetThink(&CNPC_FloorTurret::Deploy);
	SetNextThink(Now() + 0.05f);
}

void CNPC_FloorTurret::TurnOff()
{
	if (IsOnSide() || GetLifeState() != LIFESTATE_ALIVE)
		return;
	if (m_bEnabled)
	{
		m_bEnabled = false;
		// Cleared before Retire runs, since Retire reads it to choose between waiting and being
		// disabled.
		m_bAutoStart = false;
		SetEnemy(nullptr);
		SetThink(&CNPC_FloorTurret::Retire);
		SetNextThink(Now() + 0.1f);
	}
	else
	{
		SetThink(&CNPC_FloorTurret::DisabledThink);
	}
}

void CNPC_FloorTurret::ToggleOnOff()
{
	if (IsOnSide() || GetLifeState() != LIFESTATE_ALIVE)
		return;
	// m_bEnabled decides, not whether the gun is open, so a closed turret still waiting for
	// enemies is switched off.
	if (m_bEnabled)
		TurnOff();
	else
		TurnOn();
}

void CNPC_FloorTurret::InputEnable(InputData&) { TurnOn(); }
void CNPC_FloorTurret::InputDisable(InputData&) { TurnOff(); }
void CNPC_FloorTurret::InputToggle(InputData&) { ToggleOnOff(); }

void CNPC_FloorTurret::ToggleUse(CBaseEntity*, CBaseEntity*, UseMode useType, float)
{
	switch (useType)
	{
	case USEMODE_OFF:
		TurnOff();
		break;
	case USEMODE_ON:
		TurnOn();
		break;
	case USEMODE_TOGGLE:
		ToggleOnOff();
		break;
	// Other use types leave the turret as it is.
	default:
		break;
	}
}
