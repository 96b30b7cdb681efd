// The ground turret: raised by its parent, it scans with laser beams, fires at
// what it sees and reports the area clear; only missiles hurt it.
#include "server/npc/npc_turret_ground.h"

#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/beam.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/particle_trails.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/player/kr2_classes.h"
#include "shared/animation/activities.h"
#include "shared/effects/effect_data.h"
#include "shared/entity/bulletinfo.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"

// Runs a gun entity that must be attached to a parent and does its fighting from the NPC think.
// Spawn records the resting position, and moving the parent changes the height compared with it,
// which decides the turret's class and whether it scans. GatherConditions senses, reports the area
// clear and fires, so shooting is no schedule task; the idle schedule only draws the beams, and
// m_bSeeEnemy, set while gathering, stops them during a sighting. Death swaps the think for
// DeathEffects, which plays out the death sound and the sparks.
ConVar ai_newgroundturret("ai_newgroundturret", "0");

namespace
{
using G = CNPC_GroundTurret;
constexpr int kDamageNoRagdoll = 0x400000;

// The schedule and task names in these texts must match the ids registered in
// GroundTurretSchedules. The scan task never reports completion, so the idle schedule lasts until
// one of its interrupts arrives.
const char* const kGroundTurretTexts[] = {
	"Schedule SCHED_GROUND_TURRET_IDLE Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_GROUNDTURRET_SCAN 0"
	" Interrupts COND_NEW_ENEMY COND_SEE_ENEMY COND_LOST_ENEMY",
	"Schedule SCHED_GROUND_TURRET_ATTACK Tasks TASK_WAIT_INDEFINITE 0 Interrupts COND_NEW_ENEMY COND_LOST_ENEMY"
	" COND_SEE_ENEMY",
};

CAI_ClassScheduleIdSpace g_groundTurretSpace;

// Built on the first call and shared by all turrets; the constructor and both schedule overrides
// come through here, so whichever runs first does the loading.
CAI_ClassSchedules& GroundTurretSchedules()
{
	static CAI_ClassSchedules schedules(
		"CNPC_GroundTurret", &g_groundTurretSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_GROUND_TURRET_IDLE", G::SCHED_GROUND_TURRET_IDLE},
			{"SCHED_GROUND_TURRET_ATTACK", G::SCHED_GROUND_TURRET_ATTACK},
		},
		{{"TASK_GROUNDTURRET_SCAN", G::TASK_GROUNDTURRET_SCAN}}, {},
		std::vector<const char*>(std::begin(kGroundTurretTexts), std::end(kGroundTurretTexts)));
	return schedules;
}

// Tests the potentially visible set, which is coarser than a line of sight: true means a client is
// in a part of the map that might see the entity.
bool PlayerCanSee(CBaseEntity* entity) { return UTIL_FindClientInPVS(entity->edict()) != nullptr; }
} // namespace

// Each data member of the class is listed, so a restored turret keeps its timers and its resting
// position. DeathEffects is registered as a think function so that a game saved during the death
// sequence can resume it.
DATA_BEGIN(CNPC_GroundTurret)
DATA_FIELD(m_iAmmoType, FIELD_INTEGER)
DATA_FIELD(m_pSmoke, FIELD_EHANDLE)
DATA_FIELD(m_vecSpread, FIELD_VECTOR)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_FIELD(m_flTimeNextShoot, FIELD_TIME)
DATA_FIELD(m_flTimeLastSawEnemy, FIELD_TIME)
DATA_FIELD(m_iDeathSparks, FIELD_INTEGER)
DATA_FIELD(m_bHasExploded, FIELD_BOOLEAN)
DATA_FIELD(m_flSensingDist, FIELD_FLOAT)
DATA_FIELD(m_flTimeNextPing, FIELD_TIME)
DATA_FIELD(m_bSeeEnemy, FIELD_BOOLEAN)
DATA_FIELD(m_vecClosedPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecLightOffset, FIELD_VECTOR)
DATA_OUTPUT(m_OnAreaClear, "OnAreaClear")
DATA_THINKFUNC(DeathEffects)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_END()

QV_ENTITY_FACTORY(npc_turret_ground, CNPC_GroundTurret);

CNPC_GroundTurret::CNPC_GroundTurret() { GroundTurretSchedules().EnsureLoaded(); }

bool CNPC_GroundTurret::AreClassSchedulesLoaded() { return GroundTurretSchedules().EnsureLoaded(); }

// Loads first, so that a caller does not get the id space before its ids are filled in.
CAI_ClassScheduleIdSpace* CNPC_GroundTurret::GetClassScheduleIdSpace()
{
	GroundTurretSchedules().EnsureLoaded();
	return &g_groundTurretSpace;
}

// The beam material and the shot, ping, death and spark sounds used further down are named again
// here; a name changed in one place must change in both.
void CNPC_GroundTurret::Precache()
{
	PrecacheModel("models/combine_turrets/ground_turret.mdl");
	PrecacheModel("materials/effects/bluelaser2.vmt");
	for (const char* sound : {"NPC_CeilingTurret.Deploy", "NPC_FloorTurret.ShotSounds", "NPC_FloorTurret.Die",
							  "NPC_FloorTurret.Ping", "DoSpark"})
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CNPC_GroundTurret::Spawn()
{
	Precache();
	SetModel("models/combine_turrets/ground_turret.mdl");
	SetNavType(NAV_FLY);
	SetSolid(SHAPE_VPHYSICS);
	SetBloodColor(DONT_BLEED);
	SetHealth(125);
	m_NPCState = NPC_STATE_NONE;
	m_vecSpread = Vector(0.5f, 0.5f, 0.5f);
	// This is the cosine of 30 degrees, the same angle by which the two outer scan beams are
	// turned from the facing.
	m_flFieldOfView = 0.8660254f;
	CapabilitiesClear();
	AddEFlags(EFLAG_NO_DISSOLVE);
	InitializeNPC();
	CapabilitiesAdd(static_cast<int>(0x80000000u));
	m_iAmmoType = GetAmmoDef()->Index("PISTOL");
	m_pSmoke = nullptr;
	m_bHasExploded = false;
	m_bEnabled = false;
	// The sensing distance limits both QuerySeeEntity and the beam length. Only the short range is
	// also handed to the senses object.
	if (ai_newgroundturret.GetBool())
	{
		m_flSensingDist = 384.0f;
		GetSenses()->SetDistLook(384.0f);
	}
	else
	{
		m_flSensingDist = 2048.0f;
	}
	// Without a parent nothing would raise it, so it is removed before the timers, resting
	// position and offsets are set.
	if (!GetMoveParent())
	{
		DevMsg("ERROR! npc_ground_turret with no parent!\n");
		UTIL_Remove(this);
		return;
	}
	m_flTimeNextShoot = Now();
	m_flTimeNextPing = Now();
	// The spawn position becomes the lowered position, so the turret has to be spawned at rest and
	// raised afterwards.
	m_vecClosedPos = GetAbsOrigin();
	StudioFrameAdvance();
	Vector eyes, light;
	QAngle unused;
	GetAttachment(LookupAttachment("eyes"), eyes, unused);
	// Both offsets are world-space differences taken at the spawn angles and later added to the
	// origin unrotated. They suit a turret that is moved, not turned.
	SetViewOffset(eyes - GetAbsOrigin());
	GetAttachment(LookupAttachment("light"), light, unused);
	m_vecLightOffset = light - GetAbsOrigin();
}

bool CNPC_GroundTurret::CreateVPhysics()
{
	if (!VPhysicsInitStatic())
		DevMsg("npc_turret_ground unable to spawn physics object!\n");
	return true;
}

// The class follows the height, so it changes as the parent moves, without any input or event.
int CNPC_GroundTurret::Classify() { return IsRaised() ? CLASS_COMBINE : CLASS_NONE; }

// Movement of up to one unit counts as resting: 10 units up is raised, 0.5 is not. The absolute
// value makes a move below the resting height count too.
bool CNPC_GroundTurret::IsRaised() { return std::fabs(GetAbsOrigin().z - m_vecClosedPos.z) > 1.0f; }

// With the convar on, the Disable input has no effect on this answer.
bool CNPC_GroundTurret::IsActive() { return ai_newgroundturret.GetBool() || m_bEnabled; }

Vector CNPC_GroundTurret::EyePosition()
{
	if (ai_newgroundturret.GetBool())
		return GetAbsOrigin() + Vector(0, 0, 6);
	return GetAbsOrigin() + GetViewOffset();
}

// Only the horizontal distance counts. With a limit of 2048, a target 2000 units out and 500 up
// passes, though it is about 2062 units away in a straight line.
bool CNPC_GroundTurret::QuerySeeEntity(CBaseEntity* entity)
{
	const Vector offset = entity->GetAbsOrigin() - EyePosition();
	return std::sqrt(offset.Length2DSqr()) <= m_flSensingDist;
}

bool CNPC_GroundTurret::FVisible(CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	if (BaseClass::FVisible(entity, traceMask, blocker))
		return true;
	// Close by, a target whose feet it can see counts as seen.
	const Vector origin = entity->GetAbsOrigin();
	// The fallback covers 120 horizontal units. The point tested lies one unit above the target's
	// origin, which keeps the trace from ending in the floor it stands on.
	if (std::sqrt((origin - GetAbsOrigin()).Length2DSqr()) <= 120.0f)
		return FInViewCone(origin) && FVisiblePoint(origin + Vector(0, 0, 1), traceMask);
	return false;
}

void CNPC_GroundTurret::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	// Set after the base call so that this interval wins. Thinking at 0.03 s keeps the beams
	// smooth when a client may be looking; 0.1 s saves work otherwise.
	SetNextThink(Now() + (PlayerCanSee(this) ? 0.03f : 0.1f));
}

// The order matters: stale enemies are dropped, the base class gathers conditions, then the
// sighting time is updated, and only then may a shot be fired. Either early return skips all of
// this, including the shot.
void CNPC_GroundTurret::GatherConditions()
{
	if (!IsActive())
		return;
	if (!IsRaised() && !PlayerCanSee(this))
		return;
	// Enemies not seen for 7 s are let go.
	CAI_Enemies::Iterator it;
	// The record stays in the list and only its handle is cleared, so the iteration is not
	// disturbed. This comes before the base pass so that it no longer finds the old enemy there.
	for (AI_EnemyInfo_t* record = GetEnemies()->GetFirst(&it); record; record = GetEnemies()->GetNext(&it))
		if (Now() - record->timeLastSeen > 7.0f)
			record->hEnemy = nullptr;
	BaseClass::GatherConditions();
	if (GetEnemy() && HasCondition(COND_SEE_ENEMY))
	{
		m_flTimeLastSawEnemy = Now();
	}
	else if (Now() - m_flTimeLastSawEnemy >= 7.0f)
	{
		m_OnAreaClear.FireOutput(this, this);
		// Now() minus FLT_MAX is hugely negative, so the 7 s test cannot pass again until a
		// sighting or the Enable input stores a real time. A last sighting at 100 s thus gives one
		// report, at about 107 s.
		m_flTimeLastSawEnemy = FLT_MAX;
		return;
	}
	m_bSeeEnemy = HasCondition(COND_SEE_ENEMY);
	if (GetEnemy() && m_bSeeEnemy && IsActive() && Now() >= m_flTimeNextShoot)
		FireShot();
}

void CNPC_GroundTurret::FireShot()
{
	BulletFireInfo_t info;
	info.m_iShots = 1;
	info.m_vecSrc = EyePosition();
	info.m_flDistance = 16384.0f;
	info.m_iAmmoType = m_iAmmoType;
	info.m_iTracerFreq = 1;
	info.m_pAttacker = this;
	CBaseEntity* enemy = GetEnemy();
	// Against a player the shot follows the computed trajectory with no spread; against anything
	// else it goes along the turret's facing, and the wide m_vecSpread scatters it.
	if (enemy && enemy->IsPlayer())
	{
		info.m_vecDirShooting = GetActualShootTrajectory(info.m_vecSrc);
		info.m_vecSpread = Vector(0, 0, 0);
	}
	else
	{
		AnglesToForward(GetAbsAngles(), info.m_vecDirShooting);
		info.m_vecSpread = m_vecSpread;
	}
	FireBullets(info);
	CEffectData data;
	data.m_nEntIndex = entindex();
	data.m_nAttachmentIndex = LookupAttachment("eyes");
	data.m_flScale = 1.0f;
	data.m_fFlags = 5;
	DispatchEffect("MuzzleFlash", data);
	EmitSound("NPC_FloorTurret.ShotSounds");
	// Firing is checked once per gather, so the real gap is 0.09 s or longer: with thinks 0.1 s
	// apart, one shot per think.
	m_flTimeNextShoot = Now() + 0.09f;
}

// The tracer type passed in is ignored, so every shot draws the same tracer.
void CNPC_GroundTurret::MakeTracer(const Vector& source, const TraceResult& trace, int)
{
	UTIL_Tracer(source, trace.endpos, 0, -1, 5000.0f, true, "AR2Tracer");
}

// SelectSchedule already returns the turret's idle schedule; this catches the general idle when it
// is asked for by its shared id.
int CNPC_GroundTurret::TranslateSchedule(int scheduleType)
{
	if (scheduleType == SCHED_IDLE_STAND)
		return SCHED_GROUND_TURRET_IDLE;
	return BaseClass::TranslateSchedule(scheduleType);
}

void CNPC_GroundTurret::StartTask(const ScheduleTask* task)
{
	if (task->iTask == TASK_GROUNDTURRET_SCAN)
		ScanWithBeams();
	else
		BaseClass::StartTask(task);
}

void CNPC_GroundTurret::RunTask(const ScheduleTask* task)
{
	if (task->iTask == TASK_GROUNDTURRET_SCAN)
		ScanWithBeams();
	else
		BaseClass::RunTask(task);
}

// Nothing is drawn while an enemy is in sight, while the turret moves vertically, or when it is
// lowered or no client may see it.
void CNPC_GroundTurret::ScanWithBeams()
{
	if (m_bSeeEnemy || GetAbsVelocity().z != 0.0f || !IsRaised() || !PlayerCanSee(this))
		return;
	if (Now() >= m_flTimeNextPing)
	{
		EmitSound("NPC_FloorTurret.Ping");
		m_flTimeNextPing = Now() + 1.0f;
	}
	const Vector start = GetAbsOrigin() + m_vecLightOffset;
	const QAngle angles = GetAbsAngles();
	// Swings between -30 and +30 degrees about every 2.1 s. At 0.5236 s the sine is 1, so the
	// middle beam lies on the left outer one.
	const float sweep = 30.0f * std::sin(3.0f * Now());
	Vector direction;
	AnglesToForward(QAngle(angles.x, angles.y + 30.0f, angles.z), direction);
	ProjectBeam(start, direction, 1, 30, 0.1f);
	AnglesToForward(QAngle(angles.x, angles.y - 30.0f, angles.z), direction);
	ProjectBeam(start, direction, 1, 30, 0.1f);
	AnglesToForward(QAngle(angles.x, angles.y + sweep, angles.z), direction);
	// The longer life leaves several older beams visible behind the moving one, giving it a trail;
	// the fixed outer beams need only last until they are redrawn.
	ProjectBeam(start, direction, 1, 30, 0.3f);
}

void CNPC_GroundTurret::ProjectBeam(const Vector& start, const Vector& direction, int width, int brightness,
									float duration)
{
	CBeam* beam = CBeam::BeamCreate("materials/effects/bluelaser2.vmt", static_cast<float>(width));
	if (!beam)
		return;
	TraceResult trace;
	UTIL_TraceLine(start, start + direction * m_flSensingDist, HITS_SHOT, this, 0, &trace);
	// The beam runs from the hit point back to the light, so the full width is at the far end and
	// the 0.1 end width is at the turret.
	beam->PointsInit(trace.endpos, trace.startpos);
	beam->SetWidth(static_cast<float>(width));
	beam->SetEndWidth(0.1f);
	beam->SetFadeLength(16.0f);
	beam->SetBrightness(brightness);
	beam->SetColor(0, 145 + EngineRandomInt(-16, 16), 255);
	beam->RelinkBeam();
	// No handle to the beam is kept, so this timer is what ends it.
	beam->LiveForTime(duration);
}

// The inflictor decides, not the attacker: a missile hurts the turret whoever launched it, while
// other inflictors, or none, do nothing.
int CNPC_GroundTurret::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	CBaseEntity* inflictor = info.GetInflictor();
	if (!inflictor)
		return 0;
	if (inflictor == this)
	{
		// Its own damage ends it: a blow of its whole health, with no ragdoll.
		CTakeDamageInfo own = info;
		own.SetDamage(static_cast<float>(GetHealth()));
		own.SetDamageType(kDamageNoRagdoll);
		return BaseClass::OnTakeDamage_Alive(own);
	}
	if (inflictor->Classify() != CLASS_MISSILE)
		return 0;
	return BaseClass::OnTakeDamage_Alive(info);
}

void CNPC_GroundTurret::OnKilled(const CTakeDamageInfo& info)
{
	BaseClass::OnKilled(info);
	// The handle check keeps a second call from adding another trail while the first exists.
	if (!m_pSmoke.Get())
	{
		if (SmokeTrail* smoke = SmokeTrail::CreateSmokeTrail())
		{
			smoke->SetSpawnRate(18.0f);
			smoke->SetParticleLifetime(3.0f);
			smoke->SetStartSize(8.0f);
			smoke->SetEndSize(32.0f);
			smoke->SetSpawnRadius(16.0f);
			smoke->SetMinSpeed(8.0f);
			smoke->SetMaxSpeed(32.0f);
			smoke->SetOpacity(0.6f);
			smoke->SetStartColor(Vector(0.25f, 0.25f, 0.25f));
			smoke->SetEndColor(Vector(0, 0, 0));
			smoke->SetNextThink(Now() + 30.0f);
			smoke->FollowEntity(this);
			m_pSmoke = smoke;
		}
	}
	m_iDeathSparks = EngineRandomInt(6, 12);
	// Set after the base class has handled the death, so that this think and its delay are the
	// ones left in place.
	SetThink(&CNPC_GroundTurret::DeathEffects);
	SetNextThink(Now() + 1.5f);
}

// The first call plays the death sound, and each later call makes one spark sound. A count of 6
// gives six sparks: the sixth call brings it to 0 and clears the think.
void CNPC_GroundTurret::DeathEffects()
{
	if (!m_bHasExploded)
	{
		// Null is fine here because this class's DeathSound ignores its argument.
		DeathSound(nullptr);
		m_bHasExploded = true;
		SetNextThink(Now() + 0.5f);
		return;
	}
	EmitSound("DoSpark");
	if (--m_iDeathSparks <= 0)
	{
		SetThink(nullptr);
		return;
	}
	SetNextThink(Now() + EngineRandomFloat(0.5f, 2.5f));
}

void CNPC_GroundTurret::InputEnable(InputData&)
{
	m_bEnabled = true;
	// Restarts the 7 s wait; otherwise an old sighting time would report the area clear as soon as
	// the turret is enabled.
	m_flTimeLastSawEnemy = Now();
}

void CNPC_GroundTurret::InputDisable(InputData&) { m_bEnabled = false; }

int CNPC_GroundTurret::NPC_TranslateActivity(int) { return ACT_IDLE; }
