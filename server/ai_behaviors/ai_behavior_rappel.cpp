/*
 * Slides an NPC down from a height and turns its cable into a loose rope that falls and vanishes.
 * BeginRappel raises the condition that breaks the waiting schedule, and the descent schedule then
 * sets the NPC's velocity afresh on each run of its task until the ground flag shows. Landing cuts
 * the cable and hands over to a schedule that sets m_bOnGround and walks the NPC clear, after
 * which the behavior no longer offers itself. Cutting the cable, on landing or on death, spawns a
 * rope_anchor that runs on its own thinks.
 */
#include "server/ai_behaviors/ai_behavior_rappel.h"

#include <algorithm>
#include <cstdlib>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/beam.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/world/rope.h"
#include "shared/animation/activities.h"

namespace
{
const char* const CABLE_MATERIAL = "cable/cable.vmt";
// What stops a falling NPC: solid, window, monster, grate and the NPC clip.
constexpr unsigned int RAPPEL_TRACE_MASK = 0x46004003;
constexpr float RAPPEL_MAX_SPEED = 600.0f;
constexpr float RAPPEL_MIN_SPEED = 60.0f;
constexpr float RAPPEL_DECEL_DIST = 240.0f;
constexpr int FL_ONGROUND_BIT = 0x1;
constexpr int FL_FLY_BIT = 0x400;

CAI_ClassScheduleIdSpace g_rappelSpace;
// A new enemy breaks SCHED_RAPPEL in mid-air. As m_bOnGround is still false, the behavior picks
// the same schedule again and TASK_RAPPEL starts a second time, so its start code has to bear
// repeating.
CAI_ClassSchedules g_rappelSchedules(
	"CAI_RappelBehavior", &g_rappelSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
	{{"SCHED_RAPPEL_WAIT", CAI_RappelBehavior::SCHED_RAPPEL_WAIT},
	 {"SCHED_RAPPEL", CAI_RappelBehavior::SCHED_RAPPEL},
	 {"SCHED_CLEAR_RAPPEL_POINT", CAI_RappelBehavior::SCHED_CLEAR_RAPPEL_POINT}},
	{{"TASK_RAPPEL", CAI_RappelBehavior::TASK_RAPPEL}, {"TASK_HIT_GROUND", CAI_RappelBehavior::TASK_HIT_GROUND}},
	{{"COND_BEGIN_RAPPEL", CAI_RappelBehavior::COND_BEGIN_RAPPEL}},
	{
		"Schedule SCHED_RAPPEL_WAIT Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_RAPPEL_LOOP TASK_WAIT_INDEFINITE 0 "
		"Interrupts COND_BEGIN_RAPPEL",
		"Schedule SCHED_RAPPEL Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_RAPPEL_LOOP TASK_RAPPEL 0 "
		"TASK_SET_SCHEDULE SCHEDULE:SCHED_CLEAR_RAPPEL_POINT Interrupts COND_NEW_ENEMY",
		"Schedule SCHED_CLEAR_RAPPEL_POINT Tasks TASK_HIT_GROUND 0 TASK_MOVE_AWAY_PATH 128 TASK_RUN_PATH 0 "
		"TASK_WAIT_FOR_MOVEMENT 0 Interrupts",
	});
} // namespace

DATA_BEGIN(CAI_RappelBehavior)
DATA_FIELD(m_bWaitingToRappel, FIELD_BOOLEAN)
DATA_FIELD(m_bOnGround, FIELD_BOOLEAN)
DATA_FIELD(m_hLine, FIELD_EHANDLE)
DATA_FIELD(m_vecRopeAnchor, FIELD_POSITION_VECTOR)
DATA_END()

bool CAI_RappelBehavior::LoadClassSchedules() { return g_rappelSchedules.Load(); }
bool CAI_RappelBehavior::AreClassSchedulesLoaded() { return g_rappelSchedules.AreLoaded(); }

CAI_RappelBehavior::CAI_RappelBehavior() { g_rappelSchedules.EnsureBehaviorLoaded(&LoadClassSchedules); }

CAI_ClassScheduleIdSpace* CAI_RappelBehavior::GetClassScheduleIdSpace()
{
	return &g_rappelSpace;
}

bool CAI_RappelBehavior::KeyValue(const char* key, const char* value)
{
	// Keys are matched without regard to case, and false leaves any other key unhandled here.
	if (Q_strcasecmp(key, "waitingtorappel") != 0)
		return false;
	m_bWaitingToRappel = MapEntity_KeyInteger(key, value) != 0;
	// An NPC that isn't waiting counts as already landed, which keeps CanSelectSchedule false for
	// it.
	m_bOnGround = !m_bWaitingToRappel;
	return true;
}

void CAI_RappelBehavior::Precache() { CBaseEntity::PrecacheModel(CABLE_MATERIAL); }

// The anchor point is taken where the descent starts, because by the time the cable is cut the NPC
// is far below it.
void CAI_RappelBehavior::BeginRappel()
{
	SetCondition(COND_BEGIN_RAPPEL);
	m_vecRopeAnchor = GetOuter()->GetAbsOrigin();
}

bool CAI_RappelBehavior::CanSelectSchedule()
{
	if (!GetOuter()->IsInterruptable())
		return false;
	// Two stages qualify: hanging before the start, and the slide itself, when waiting is over but
	// the ground is not yet reached.
	return m_bWaitingToRappel || !m_bOnGround;
}

int CAI_RappelBehavior::SelectSchedule()
{
	if (HasCondition(COND_BEGIN_RAPPEL))
	{
		m_bWaitingToRappel = false;
		return SCHED_RAPPEL;
	}
	return m_bWaitingToRappel ? SCHED_RAPPEL_WAIT : SCHED_RAPPEL;
}

// Within the last 240 units the speed is 2.5 times the height, but at least 60. At 120 units it is
// 300; at 10 units the 25 that comes out is raised to 60, so the NPC still reaches the ground. At
// 240 both branches give 600, so there is no jump.
float CAI_RappelBehavior::DescentSpeed(float height)
{
	if (height > RAPPEL_DECEL_DIST)
		return RAPPEL_MAX_SPEED;
	return std::max(height * RAPPEL_MAX_SPEED / RAPPEL_DECEL_DIST, RAPPEL_MIN_SPEED);
}

void CAI_RappelBehavior::SetDescentSpeed()
{
	CAI_BaseNPC* npc = GetOuter();
	TraceResult trace;
	const Vector origin = npc->GetAbsOrigin();
	// If nothing is hit within 8192 units, the end of the trace serves as the ground and the
	// result is full speed. The velocity is replaced outright, so sideways motion and any gathered
	// fall speed are dropped.
	UTIL_TraceLine(origin, origin - Vector(0, 0, 8192), RAPPEL_TRACE_MASK, npc, 0, &trace);
	const float height = (origin - trace.endpos).Length();
	npc->SetAbsVelocity(Vector(0, 0, -DescentSpeed(height)));
}

void CAI_RappelBehavior::CreateZipline()
{
	// TASK_RAPPEL may start again after an interruption, and the cable already there is kept.
	if (m_hLine.Get())
		return;
	CAI_BaseNPC* npc = GetOuter();
	const int attachment = npc->LookupAttachment("zipline");
	// A model without this attachment slides down with no visible cable.
	if (attachment <= 0)
		return;
	CBeam* beam = CBeam::BeamCreate(CABLE_MATERIAL, 1.0f);
	if (!beam)
		return;
	beam->SetColor(150, 150, 150);
	beam->SetWidth(0.3f);
	beam->SetEndWidth(0.3f);
	beam->PointEntInit(npc->GetAbsOrigin() + Vector(0, 0, 80), npc);
	beam->SetEndAttachment(attachment);
	m_hLine = beam;
}

void CAI_RappelBehavior::CutZipline()
{
	if (CBaseEntity* line = m_hLine.Get())
		UTIL_Remove(line);
	m_hLine = nullptr;
	CBaseEntity* anchor = CreateEntityByName("rope_anchor");
	if (!anchor)
		return;
	// Owner and position must be set before DispatchSpawn, since CRopeAnchor::Spawn works out the
	// rope's length from both.
	anchor->SetOwnerEntity(GetOuter());
	anchor->SetAbsOrigin(m_vecRopeAnchor);
	DispatchSpawn(anchor);
}

void CAI_RappelBehavior::StartTask(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	switch (task->iTask)
	{
	case TASK_RAPPEL:
		CreateZipline();
		SetDescentSpeed();
		break;
	case TASK_HIT_GROUND:
		m_bOnGround = true;
		npc->TaskComplete();
		break;
	case TASK_MOVE_AWAY_PATH:
		// Walk away from the landing spot facing back toward it.
		npc->GetMotor()->SetIdealYaw(AngleNormalizePositive(npc->GetAbsAngles().y + 180.0f));
		BaseClass::StartTask(task);
		break;
	default:
		BaseClass::StartTask(task);
		break;
	}
}

void CAI_RappelBehavior::RunTask(const ScheduleTask* task)
{
	if (task->iTask != TASK_RAPPEL)
	{
		BaseClass::RunTask(task);
		return;
	}
	CAI_BaseNPC* npc = GetOuter();
	if (auto* line = static_cast<CBeam*>(m_hLine.Get()))
		line->RelinkBeam();
	if (npc->GetEnemy())
		npc->GetMotor()->SetIdealYawToTarget(npc->GetEnemyLKP(), -1.0f);
	// Set anew on every run, as the speed has to shrink with the height that is left.
	SetDescentSpeed();
	if (npc->GetFlags() & FL_ONGROUND_BIT)
	{
		npc->m_OnRappelTouchdown.FireOutput(npc, npc, 0.0f);
		npc->RemoveFlag(FL_FLY_BIT);
		CutZipline();
		npc->TaskComplete();
	}
}

void CAI_RappelBehavior::GatherConditions()
{
	BaseClass::GatherConditions();
	CAI_BaseNPC* npc = GetOuter();
	CBaseEntity* enemy = npc->GetEnemy();
	if (!enemy || !npc->HasCondition(COND_CAN_RANGE_ATTACK1))
		return;
	// Shots are fired only at an enemy at least 36 units below, and only when the shot regulator
	// allows one.
	if (npc->GetAbsOrigin().z - enemy->GetAbsOrigin().z < 36.0f || !npc->GetShotRegulator().ShouldShoot())
		return;
	// Fire downward while hanging.
	npc->AddGesture(npc->NPC_TranslateActivity(ACT_GESTURE_RANGE_ATTACK1), true);
	if (CBaseCombatWeapon* weapon = npc->GetActiveWeapon())
		weapon->SetActivity(npc->Weapon_TranslateActivity(ACT_RANGE_ATTACK1));
	npc->OnRangeAttack1();
}

void CAI_RappelBehavior::CleanupOnDeath(CBaseEntity*, bool)
{
	// Landing clears m_hLine, so an NPC that dies later on the ground drops no second rope.
	if (m_hLine.Get())
		CutZipline();
}

// --- rope_anchor --------------------------------------------------------------------------

DATA_BEGIN(CRopeAnchor)
DATA_FIELD(m_hRope, FIELD_EHANDLE)
DATA_THINKFUNC(FallThink)
DATA_THINKFUNC(RemoveThink)
DATA_END()

QV_ENTITY_FACTORY(rope_anchor, CRopeAnchor);

void CRopeAnchor::Spawn()
{
	BaseClass::Spawn();
	CBaseEntity* owner = GetOwnerEntity();
	// The rope is as long as the drop so far: begun at z 600 and cut at z 250, it is 350 units.
	// Without an owner it is 384.
	const int length = owner ? static_cast<int>(std::abs(owner->GetAbsOrigin().z - GetAbsOrigin().z)) : 384;
	m_hRope = CRopeKeyframe::CreateHangingRope(this, 0, length, 1, CABLE_MATERIAL, 5, false);
	SetThink(&CRopeAnchor::FallThink);
	SetNextThink(Now() + 0.2f);
}

void CRopeAnchor::FallThink()
{
	SetMoveType(MOVETYPE_FLYGRAVITY);
	// The vertical speed is kept; only the sideways drift is replaced, by up to 30 units per
	// second on each axis.
	Vector velocity = GetAbsVelocity();
	velocity.x = (enginerandom ? enginerandom->RandomFloat(-30.0f, 30.0f) : 0.0f);
	velocity.y = (enginerandom ? enginerandom->RandomFloat(-30.0f, 30.0f) : 0.0f);
	SetAbsVelocity(velocity);
	SetThink(&CRopeAnchor::RemoveThink);
	SetNextThink(Now() + 3.0f);
}

void CRopeAnchor::RemoveThink()
{
	// The rope is an entity of its own and would outlive the anchor if it were not removed here.
	if (CBaseEntity* rope = m_hRope.Get())
		UTIL_Remove(rope);
	SetThink(&CBaseEntity::SUB_Remove);
	SetNextThink(Now());
}
