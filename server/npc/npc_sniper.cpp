// The sniper's body and mind: keys, inputs, senses, damage and death, and its
// conditions, schedules and tasks. Aiming, the laser and the bullet are in
// npc_sniper_aim.cpp.
#include "server/npc/npc_sniper.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/effects/beam.h"
#include "server/effects/soundent.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "platform/engine/convar_registry.h"
#include "server/physics/ragdoll_gibs.h"
#include "server/player/kr2_classes.h"
#include "shared/gameplay/takedamageinfo.h"

// The sniper thinks in a loop. PrescheduleThink refreshes the sweep and suppression conditions,
// RangeAttack1Conditions judges the shot, SelectSchedule turns the conditions into a schedule, and
// TranslateSchedule swaps shared schedule ids for the sniper's own. Inputs steer that loop by
// changing m_fEnabled and m_hSweepTarget and raising conditions that interrupt the running
// schedule. The schedule's tasks run in npc_sniper_aim.cpp, where ShootAt unloads the weapon, so a
// shot leads back here to a reload. The beam is a separate entity, so schedule changes, death and
// removal must each take it away.
ConVar sniperviewdist("sniperviewdist", "35");
ConVar showsniperdist("showsniperdist", "0");
ConVar sniperspeak("sniperspeak", "0");

namespace
{
using S = CProtoSniper;
constexpr int kDamageBurn = 0x8;
// This one is tested as a bit and only decides whether the sniper speaks. kSoundTypeDanger2048 is
// compared for equality and decides whether it is suppressed.
constexpr int kSoundDanger = 8;
constexpr int kSoundTypeDanger2048 = 2048;

// Each text names a schedule, then its tasks with one number apiece, then the conditions that
// break it off. The names must match the tables in SniperSchedules. The number arrives as
// flTaskData: the decoy paint uses its 2.0 as seconds, while the frustrated and no-shot paints set
// their own times. A condition missing from the Interrupts list does not cut that schedule short,
// so a reload yields only to danger.
const char* const kSniperScheduleTexts[] = {
	"Schedule SCHED_PSNIPER_SCAN Tasks TASK_WAIT_INDEFINITE 0 Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD"
	" COND_HEAR_DANGER COND_SNIPER_DISABLED COND_SNIPER_SWEEP_TARGET",
	"Schedule SCHED_PSNIPER_CAMP Tasks TASK_WAIT_INDEFINITE 0 Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD"
	" COND_CAN_RANGE_ATTACK1 COND_SNIPER_CANATTACKDECOY COND_SNIPER_SUPPRESSED COND_HEAR_DANGER"
	" COND_SNIPER_DISABLED COND_SNIPER_FRUSTRATED COND_SNIPER_SWEEP_TARGET",
	"Schedule SCHED_PSNIPER_ATTACK Tasks TASK_SNIPER_PAINT_ENEMY 0 TASK_RANGE_ATTACK1 0 Interrupts"
	" COND_ENEMY_OCCLUDED COND_ENEMY_DEAD COND_HEAR_DANGER COND_SNIPER_DISABLED",
	"Schedule SCHED_PSNIPER_RELOAD Tasks TASK_RELOAD 0 TASK_WAIT 1.0 Interrupts COND_HEAR_DANGER",
	"Schedule SCHED_PSNIPER_ATTACKDECOY Tasks TASK_SNIPER_PAINT_DECOY 2.0 TASK_RANGE_ATTACK2 0 Interrupts"
	" COND_NEW_ENEMY COND_ENEMY_DEAD COND_HEAR_DANGER COND_CAN_RANGE_ATTACK1 COND_SNIPER_DISABLED"
	" COND_SNIPER_SWEEP_TARGET",
	"Schedule SCHED_PSNIPER_SUPPRESSED Tasks TASK_WAIT 2.0 Interrupts",
	"Schedule SCHED_PSNIPER_DISABLEDWAIT Tasks TASK_WAIT 0.5 Interrupts COND_SNIPER_ENABLED COND_NEW_ENEMY"
	" COND_ENEMY_DEAD",
	"Schedule SCHED_PSNIPER_FRUSTRATED_ATTACK Tasks TASK_WAIT 2.0 TASK_SNIPER_PAINT_FRUSTRATED 0.05"
	" TASK_SNIPER_PAINT_FRUSTRATED 0.025 TASK_SNIPER_PAINT_FRUSTRATED 0.0 TASK_SNIPER_FRUSTRATED_ATTACK 0.0"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_SNIPER_DISABLED COND_CAN_RANGE_ATTACK1 COND_SEE_ENEMY"
	" COND_HEAR_DANGER COND_SNIPER_SWEEP_TARGET",
	"Schedule SCHED_PSNIPER_SWEEP_TARGET Tasks TASK_SNIPER_PAINT_SWEEP_TARGET 0.0 Interrupts COND_NEW_ENEMY"
	" COND_SNIPER_DISABLED COND_CAN_RANGE_ATTACK1 COND_HEAR_DANGER COND_SNIPER_NO_SHOT",
	"Schedule SCHED_PSNIPER_SWEEP_TARGET_NOINTERRUPT Tasks TASK_SNIPER_PAINT_SWEEP_TARGET 0.0 Interrupts"
	" COND_SNIPER_DISABLED",
	"Schedule SCHED_PSNIPER_SNAPATTACK Tasks TASK_SNIPER_ATTACK_CURSOR 0 Interrupts COND_ENEMY_OCCLUDED"
	" COND_ENEMY_DEAD COND_NEW_ENEMY COND_HEAR_DANGER COND_SNIPER_DISABLED",
	"Schedule SCHED_PSNIPER_NO_CLEAR_SHOT Tasks TASK_SNIPER_PAINT_NO_SHOT 0.0 TASK_SNIPER_PAINT_NO_SHOT 0.075"
	" TASK_SNIPER_PAINT_NO_SHOT 0.05 TASK_SNIPER_PAINT_NO_SHOT 0.0 Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD"
	" COND_SNIPER_DISABLED COND_CAN_RANGE_ATTACK1 COND_HEAR_DANGER",
};

// One id space serves all snipers. The registration below and GetClassScheduleIdSpace must use the
// same object, or names and numbers would not agree.
CAI_ClassScheduleIdSpace g_sniperSpace;

CAI_ClassSchedules& SniperSchedules()
{
	// Built on the first call, not at program start, so it does not depend on the order in which
	// static objects of different source files are constructed.
	static CAI_ClassSchedules schedules(
		"CProtoSniper", &g_sniperSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_PSNIPER_SCAN", S::SCHED_PSNIPER_SCAN},
			{"SCHED_PSNIPER_CAMP", S::SCHED_PSNIPER_CAMP},
			{"SCHED_PSNIPER_ATTACK", S::SCHED_PSNIPER_ATTACK},
			{"SCHED_PSNIPER_RELOAD", S::SCHED_PSNIPER_RELOAD},
			{"SCHED_PSNIPER_ATTACKDECOY", S::SCHED_PSNIPER_ATTACKDECOY},
			{"SCHED_PSNIPER_SUPPRESSED", S::SCHED_PSNIPER_SUPPRESSED},
			{"SCHED_PSNIPER_DISABLEDWAIT", S::SCHED_PSNIPER_DISABLEDWAIT},
			{"SCHED_PSNIPER_FRUSTRATED_ATTACK", S::SCHED_PSNIPER_FRUSTRATED_ATTACK},
			{"SCHED_PSNIPER_SWEEP_TARGET", S::SCHED_PSNIPER_SWEEP_TARGET},
			{"SCHED_PSNIPER_SWEEP_TARGET_NOINTERRUPT", S::SCHED_PSNIPER_SWEEP_TARGET_NOINTERRUPT},
			{"SCHED_PSNIPER_SNAPATTACK", S::SCHED_PSNIPER_SNAPATTACK},
			{"SCHED_PSNIPER_NO_CLEAR_SHOT", S::SCHED_PSNIPER_NO_CLEAR_SHOT},
		},
		{
			{"TASK_SNIPER_FRUSTRATED_ATTACK", S::TASK_SNIPER_FRUSTRATED_ATTACK},
			{"TASK_SNIPER_PAINT_ENEMY", S::TASK_SNIPER_PAINT_ENEMY},
			{"TASK_SNIPER_PAINT_DECOY", S::TASK_SNIPER_PAINT_DECOY},
			{"TASK_SNIPER_PAINT_FRUSTRATED", S::TASK_SNIPER_PAINT_FRUSTRATED},
			{"TASK_SNIPER_PAINT_SWEEP_TARGET", S::TASK_SNIPER_PAINT_SWEEP_TARGET},
			{"TASK_SNIPER_ATTACK_CURSOR", S::TASK_SNIPER_ATTACK_CURSOR},
			{"TASK_SNIPER_PAINT_NO_SHOT", S::TASK_SNIPER_PAINT_NO_SHOT},
		},
		{
			{"COND_SNIPER_CANATTACKDECOY", S::COND_SNIPER_CANATTACKDECOY},
			{"COND_SNIPER_SUPPRESSED", S::COND_SNIPER_SUPPRESSED},
			{"COND_SNIPER_ENABLED", S::COND_SNIPER_ENABLED},
			{"COND_SNIPER_DISABLED", S::COND_SNIPER_DISABLED},
			{"COND_SNIPER_FRUSTRATED", S::COND_SNIPER_FRUSTRATED},
			{"COND_SNIPER_SWEEP_TARGET", S::COND_SNIPER_SWEEP_TARGET},
			{"COND_SNIPER_NO_SHOT", S::COND_SNIPER_NO_SHOT},
		},
		std::vector<const char*>(std::begin(kSniperScheduleTexts), std::end(kSniperScheduleTexts)));
	return schedules;
}
} // namespace

// Moments on the clock, such as m_flFrustration, are FIELD_TIME, while lengths of time, such as
// m_flPaintTime, are FIELD_FLOAT; a new field must keep that difference. Patience and misses have
// no key name here because KeyValue parses them by hand.
DATA_BEGIN(CProtoSniper)
DATA_FIELD(m_fWeaponLoaded, FIELD_BOOLEAN)
DATA_FIELD(m_fEnabled, FIELD_BOOLEAN)
DATA_FIELD(m_fIsPatient, FIELD_BOOLEAN)
DATA_FIELD(m_flPatience, FIELD_FLOAT)
DATA_FIELD(m_iMisses, FIELD_INTEGER)
DATA_FIELD(m_hDecoyObject, FIELD_EHANDLE)
DATA_FIELD(m_hSweepTarget, FIELD_EHANDLE)
DATA_FIELD(m_vecDecoyObjectTarget, FIELD_VECTOR)
DATA_FIELD(m_vecFrustratedTarget, FIELD_VECTOR)
DATA_FIELD(m_vecPaintStart, FIELD_VECTOR)
DATA_FIELD(m_flPaintTime, FIELD_FLOAT)
DATA_FIELD(m_vecPaintCursor, FIELD_VECTOR)
DATA_FIELD(m_flFrustration, FIELD_TIME)
DATA_FIELD(m_flThinkInterval, FIELD_FLOAT)
DATA_FIELD(m_flDecoyRadius, FIELD_FLOAT)
DATA_FIELD(m_pBeam, FIELD_EHANDLE)
DATA_FIELD(m_fSnapShot, FIELD_BOOLEAN)
DATA_FIELD(m_iNumGroupTargets, FIELD_INTEGER)
DATA_ARRAY(m_pGroupTarget, FIELD_EHANDLE, SNIPER_MAX_GROUP_TARGETS)
DATA_KEYFIELD(m_iBeamBrightness, FIELD_INTEGER, "beambrightness")
DATA_KEYFIELD(m_flShieldDist, FIELD_FLOAT, "shielddistance")
DATA_KEYFIELD(m_flShieldRadius, FIELD_FLOAT, "shieldradius")
DATA_FIELD(m_flTimeLastAttackedPlayer, FIELD_TIME)
DATA_FIELD(m_bSweepHighestPriority, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "EnableSniper", InputEnableSniper)
DATA_INPUTFUNC(FIELD_VOID, "DisableSniper", InputDisableSniper)
DATA_INPUTFUNC(FIELD_INTEGER, "SetDecoyRadius", InputSetDecoyRadius)
DATA_INPUTFUNC(FIELD_STRING, "SweepTarget", InputSweepTarget)
DATA_INPUTFUNC(FIELD_STRING, "SweepTargetHighestPriority", InputSweepTargetHighestPriority)
DATA_INPUTFUNC(FIELD_STRING, "SweepGroupRandomly", InputSweepGroupRandomly)
DATA_END()

QV_ENTITY_FACTORY(npc_sniper, CProtoSniper);
QV_ENTITY_FACTORY(proto_sniper, CProtoSniper);

DATA_BEGIN(CSniperTarget)
DATA_FIELD(m_iszGroupName, FIELD_STRING)
DATA_END()
QV_ENTITY_FACTORY(info_snipertarget, CSniperTarget);

bool CSniperTarget::KeyValue(const char* keyName, const char* value)
{
	// The key is matched without regard to case, but InputSweepGroupRandomly compares the stored
	// group name with strcmp, so the case of the name itself matters.
	if (strcasecmp(keyName, "groupname") == 0)
	{
		m_iszGroupName = AllocPooledString(value ? value : "");
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

CProtoSniper::CProtoSniper() { LoadClassSchedules(); }

bool CProtoSniper::LoadClassSchedules() { return SniperSchedules().EnsureLoaded(); }

bool CProtoSniper::AreClassSchedulesLoaded() { return LoadClassSchedules(); }

CAI_ClassScheduleIdSpace* CProtoSniper::GetClassScheduleIdSpace()
{
	// Loading comes first, so that a caller does not get the space before the sniper's names have
	// been registered in it.
	LoadClassSchedules();
	return &g_sniperSpace;
}

bool CProtoSniper::KeyValue(const char* keyName, const char* value)
{
	// The "radius" key becomes the range of the opening shot: "512" makes the sniper hold fire on
	// an enemy more than 512 units away. A value of 0, or text that is no number, leaves it
	// impatient. ShootAt clears the patience after the first shot.
	if (strcasecmp(keyName, "radius") == 0)
	{
		m_flPatience = static_cast<float>(std::atof(value ? value : "0"));
		m_fIsPatient = m_flPatience != 0.0f;
		return true;
	}
	if (strcasecmp(keyName, "misses") == 0)
	{
		m_iMisses = std::atoi(value ? value : "0");
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

void CProtoSniper::Precache()
{
	PrecacheModel("models/combine_soldier.mdl");
	PrecacheSniperSprites();
	PrecacheModel("effects/bluelaser1.vmt");
	UTIL_PrecacheOther("sniperbullet");
	// These are the sounds that both source files play by name. A new EmitSound name belongs in
	// this list too.
	for (const char* sound : {"NPC_Sniper.Die", "NPC_Sniper.TargetDestroyed", "NPC_Sniper.HearDanger",
							  "NPC_Sniper.FireBullet", "NPC_Sniper.Reload", "NPC_Sniper.SonicBoom"})
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CProtoSniper::Spawn()
{
	Precache();
	SetModel("models/combine_soldier.mdl");
	SetHullType(0);
	SetHullSizeNormal(true);
	// The box is 32 units wide and 64 high with the origin at its feet, so its centre, from which
	// GetMuzzlePoint measures, lies 32 units up.
	UTIL_SetSize(this, Vector(-16, -16, 0), Vector(16, 16, 64));
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	// Flying movement knows no gravity, so the sniper stays where the level put it, even with no
	// floor beneath.
	SetMoveType(MOVETYPE_FLY);
	SetBloodColor(DONT_BLEED);
	SetHealth(10);
	// Set before InitializeNPC, because Classify and GetSoundInterests answer from it.
	m_fEnabled = (m_spawnflags & SF_SNIPER_STARTDISABLED) == 0;
	m_flFieldOfView = 0.2f;
	m_NPCState = NPC_STATE_NONE;
	CapabilitiesClear();
	// The attack is innate because the sniper holds no weapon entity: RangeAttack1Conditions
	// judges the shot and ShootAt creates the bullet.
	CapabilitiesAdd(bits_CAP_INNATE_RANGE_ATTACK1 | 0x80000000);
	AddSpawnFlags(0x100 | 0x400);
	m_pBeam = nullptr;
	m_bSweepHighestPriority = false;
	InitializeNPC();
	if (m_spawnflags & SF_SNIPER_HIDDEN)
	{
		AddEffects(EFFECTF_NODRAW);
		AddSolidFlags(0x4);
	}
	Vector forward;
	AnglesToForward(GetAbsAngles(), forward);
	// The cursor needs a sensible place before any painting: the first laser may start from it,
	// and the view cone test draws its line through it. It starts 1024 units straight ahead of the
	// muzzle.
	m_vecPaintCursor = GetMuzzlePoint() + forward * 1024.0f;
	m_fWeaponLoaded = true;
	// With no free knowledge, an enemy's remembered position stops following it once it is out of
	// sight, so near misses land around where it was last known to be.
	GetEnemies()->SetFreeKnowledgeDuration(0.0f);
	m_flTimeLastAttackedPlayer = 0.0f;
	// The speed divides flight and boom times: a level that set it to nothing hears of it here.
	ConVar* speed = cvar ? cvar->FindVar("bulletspeed") : nullptr;
	if (speed && speed->GetFloat() <= 0.0f)
		DevWarning("sniper %s: bulletspeed %s is not a speed; %g is used\n", GetDebugName(), speed->GetString(),
				   SniperBulletSpeed());
}

// The class follows m_fEnabled at once, so a disabled sniper no longer counts as CLASS_PROTOSNIPER
// to whoever asks.
int CProtoSniper::Classify() { return m_fEnabled ? CLASS_PROTOSNIPER : CLASS_NONE; }

Vector CProtoSniper::EyePosition()
{
	// A hidden sniper sees from the same point it shoots from, since GetMuzzlePoint also returns
	// the bare origin for it.
	if (m_spawnflags & SF_SNIPER_HIDDEN)
		return GetAbsOrigin();
	return BaseClass::EyePosition();
}

// Sight is tied to the shot: an entity passes only when IsShotClear accepts it, which includes one
// behind something that can be damaged.
bool CProtoSniper::QuerySeeEntity(CBaseEntity* entity) { return IsShotClear(entity); }

void CProtoSniper::UpdateEfficiency(bool)
{
	// Always fully alert: a sniper watches from afar, seen or not.
	m_Efficiency = GetSleepState() != AISS_AWAKE ? AIE_DORMANT : AIE_NORMAL;
	m_MoveEfficiency = AIME_NORMAL;
}

void CProtoSniper::ProcessHeardSounds()
{
	BaseClass::ProcessHeardSounds();
	int iterator = 0;
	for (CSound* sound = GetSenses()->FirstHeard(&iterator); sound;
		 sound = GetSenses()->NextHeard(&iterator))
	{
		// Only the low 20 bits are compared, and they must equal 2048 exactly. A type of 0x100800
		// passes, since 0x800 is 2048, but 0x808 does not. The 0x100008 sound that a bullet
		// inserts leaves 8 and is ignored as well.
		if (sound->FIsSound() && (sound->m_iType & 0x000FFFFF) == kSoundTypeDanger2048)
			SetCondition(COND_HEAR_DANGER);
	}
}

void CProtoSniper::InputEnableSniper(InputData&)
{
	// The two conditions exclude each other, so the opposite one is cleared first. The condition
	// breaks a running schedule that lists it, while m_fEnabled is what SelectSchedule and the
	// damage code read.
	ClearCondition(COND_SNIPER_DISABLED);
	SetCondition(COND_SNIPER_ENABLED);
	m_fEnabled = true;
}

void CProtoSniper::InputDisableSniper(InputData&)
{
	ClearCondition(COND_SNIPER_ENABLED);
	SetCondition(COND_SNIPER_DISABLED);
	m_fEnabled = false;
}

void CProtoSniper::InputSetDecoyRadius(InputData& data)
{
	// This is half the side of PickDecoy's search box, so 256 searches a cube 512 units wide. A
	// value that is not an integer gives 0, which shrinks the box to a point.
	m_flDecoyRadius = data.value.FieldType() == FIELD_INTEGER ? static_cast<float>(data.value.Int()) : 0.0f;
}

void CProtoSniper::SetSweepTargetByName(const char* name)
{
	// Emptying the group makes the sweep follow each target's m_target link instead of picking
	// members at random.
	m_iNumGroupTargets = 0;
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, name ? name : "", nullptr, this);
	// Stored before the check, so a name that is not found also ends the sweep that was running.
	m_hSweepTarget = target;
	if (!target)
		DevMsg("**Sniper %s cannot find sweep target %s\n", m_iName != STRING_NONE ? STRING(m_iName) : "",
			   name ? name : "");
}

void CProtoSniper::InputSweepTarget(InputData& data) { SetSweepTargetByName(data.value.String()); }

void CProtoSniper::InputSweepTargetHighestPriority(InputData& data)
{
	SetSweepTargetByName(data.value.String());
	m_bSweepHighestPriority = true;
	// Dropping the schedule lets the sweep be selected at the next choice, without waiting for an
	// interrupt. A reload is spared, so its one-second wait is not cut short.
	if (!IsCurSchedule(SCHED_PSNIPER_RELOAD))
		ClearSchedule();
}

void CProtoSniper::InputSweepGroupRandomly(InputData& data)
{
	const char* group = data.value.String();
	m_iNumGroupTargets = 0;
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		auto* target = dynamic_cast<CSniperTarget*>(entity);
		if (!target || target->m_iszGroupName == STRING_NONE || strcmp(STRING(target->m_iszGroupName), group) != 0)
			continue;
		// The list has room for 16: further members of the group are left out.
		if (m_iNumGroupTargets >= SNIPER_MAX_GROUP_TARGETS)
			break;
		m_pGroupTarget[m_iNumGroupTargets++] = target;
	}
	// RandomInt includes both ends, hence the minus one: three members give an index from 0 to 2.
	// When no member matches, the current sweep target is dropped.
	if (m_iNumGroupTargets > 0)
		m_hSweepTarget = m_pGroupTarget[enginerandom ? enginerandom->RandomInt(0, m_iNumGroupTargets - 1) : 0];
	else
		m_hSweepTarget = nullptr;
}

void CProtoSniper::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	// A sweep normally waits while the enemy can be shot or is seen without a clear shot. The
	// highest priority overrides both.
	if (!m_hSweepTarget.Get())
		ClearCondition(COND_SNIPER_SWEEP_TARGET);
	else if (m_bSweepHighestPriority || (!HasCondition(COND_CAN_RANGE_ATTACK1) && !HasCondition(COND_SNIPER_NO_SHOT)))
		SetCondition(COND_SNIPER_SWEEP_TARGET);
	// While the laser shows, the sniper thinks about 33 times a second so that the beam glides;
	// otherwise ten times is enough.
	SetNextThink(Now() + (Laser() ? 0.03f : 0.1f));
	if (CBaseEntity* enemy = GetEnemy())
	{
		// After 30 seconds unseen the enemy leaves both the memory and GetEnemy, and
		// SelectSchedule falls back to scanning.
		if (Now() - GetEnemies()->LastTimeSeen(enemy) > 30.0f)
		{
			ForgetEnemyMemory(enemy);
			SetEnemy(nullptr);
		}
	}
	if (HasCondition(COND_HEAR_DANGER))
		SetCondition(COND_SNIPER_SUPPRESSED);
}

int CProtoSniper::RangeAttack1Conditions(float, float)
{
	// Seconds since the last shot, because ShootAt restarts the clock. Before the first shot it
	// counts from time zero.
	const float frustration = Now() - m_flFrustration;
	CBaseEntity* enemy = GetEnemy();
	if (enemy && HasCondition(COND_SEE_ENEMY) && !HasCondition(COND_ENEMY_OCCLUDED))
	{
		if (IsShotClear(enemy))
		{
			ClearCondition(COND_SNIPER_NO_SHOT);
			if (m_fIsPatient)
			{
				// Only the horizontal distance counts. With a patience of 500, an enemy at offset
				// (300, 400, 900) is exactly 500 away and may be shot, despite its height.
				const Vector offset = enemy->GetAbsOrigin() - GetAbsOrigin();
				if (std::sqrt(offset.Length2DSqr()) > m_flPatience)
					return COND_NONE;
			}
			return COND_CAN_RANGE_ATTACK1;
		}
		SetCondition(COND_SNIPER_NO_SHOT);
		return COND_NONE;
	}
	// With the enemy out of sight, the sniper looks for a decoy after 2 seconds and settles for a
	// near miss from 2.5 seconds on. A patient sniper does neither until its first shot has
	// cleared the patience.
	if (frustration >= 2.0f && !m_fIsPatient)
	{
		if (!m_hDecoyObject.Get() && PickDecoy())
			return COND_SNIPER_CANATTACKDECOY;
		if (frustration >= 2.5f)
			return COND_SNIPER_FRUSTRATED;
	}
	return COND_NONE;
}

int CProtoSniper::SelectSchedule()
{
	if (HasCondition(COND_ENEMY_DEAD) && sniperspeak.GetBool())
		EmitSound("NPC_Sniper.TargetDestroyed");
	// The order of these tests is the order of priority. Reloading comes before even danger, so no
	// later branch can choose an attack with an empty weapon.
	if (!m_fWeaponLoaded)
		return SCHED_RELOAD;
	if (HasCondition(COND_HEAR_DANGER))
	{
		SendPointerEffect();
		CSound* sound = GetBestSound(0xFFF1F);
		if (sound && (sound->m_iType & kSoundDanger) && FVisiblePoint(sound->GetSoundReactOrigin(), 0x4081))
			EmitSound("NPC_Sniper.HearDanger");
		return SCHED_PSNIPER_SUPPRESSED;
	}
	if (!m_fEnabled)
		return SCHED_PSNIPER_DISABLEDWAIT;
	if (HasCondition(COND_SNIPER_SWEEP_TARGET))
	{
		CBaseEntity* target = m_hSweepTarget.Get();
		// The uninterruptible version yields only to COND_SNIPER_DISABLED, so even a clear shot at
		// an enemy waits for the sweep to end.
		if ((target && (target->m_spawnflags & SF_SNIPERTARGET_NOINTERRUPT)) || m_bSweepHighestPriority)
			return SCHED_PSNIPER_SWEEP_TARGET_NOINTERRUPT;
		return SCHED_PSNIPER_SWEEP_TARGET;
	}
	if (!GetEnemy() || HasCondition(COND_ENEMY_DEAD))
	{
		SetEnemy(nullptr);
		return SCHED_PSNIPER_SCAN;
	}
	if (HasCondition(COND_SNIPER_FRUSTRATED))
		return SCHED_PSNIPER_FRUSTRATED_ATTACK;
	if (HasCondition(COND_SNIPER_CANATTACKDECOY))
		return SCHED_RANGE_ATTACK2;
	if (HasCondition(COND_SNIPER_NO_SHOT))
		return SCHED_PSNIPER_NO_CLEAR_SHOT;
	if (HasCondition(COND_CAN_RANGE_ATTACK1))
		return SCHED_RANGE_ATTACK1;
	// There is an enemy but nothing to do about it yet. Camping waits until one of its interrupts,
	// such as a clear shot or frustration, brings the choice back here.
	return SCHED_PSNIPER_CAMP;
}

int CProtoSniper::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_RANGE_ATTACK1:
		// A snap shot skips the painting and fires at the laser's cursor. It needs a sweep target
		// still held and m_fSnapShot, which painting a target with the snapshot flag sets.
		if (m_hSweepTarget.Get() && m_fSnapShot && ShouldSnapShoot())
			return SCHED_PSNIPER_SNAPATTACK;
		return SCHED_PSNIPER_ATTACK;
	case SCHED_RANGE_ATTACK2:
		return SCHED_PSNIPER_ATTACKDECOY;
	case SCHED_RELOAD:
		return SCHED_PSNIPER_RELOAD;
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

bool CProtoSniper::ShouldSnapShoot()
{
	CBaseEntity* enemy = GetEnemy();
	// Any enemy that is not a player qualifies. A player must move at 125 units a second or more;
	// a slower one gets the full painted attack.
	return enemy && (!enemy->IsPlayer() || enemy->GetSmoothedVelocity().Length() >= 125.0f);
}

void CProtoSniper::OnScheduleChange()
{
	// No beam outlives the schedule that painted it. Painting and firing are tasks of one
	// schedule, so the laser stays on up to the shot.
	RemoveLaser();
	BaseClass::OnScheduleChange();
}

int CProtoSniper::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	CBaseEntity* inflictor = info.GetInflictor();
	if (!m_fEnabled || !inflictor)
		return 0;
	const int type = info.GetDamageType();
	if (!(type & (kDamageBurn | DMG_BLAST)))
		return 0;
	// A blast kills outright or does nothing: at 10 health, 9 damage is ignored and 10 is fatal.
	// Damage that is both burn and blast must pass this test too.
	if ((type & DMG_BLAST) && info.GetDamage() < GetHealth())
		return 0;
	// The distance is measured to the inflictor, such as the exploding object, not to the
	// attacker, and anything over 180 units away is ignored.
	if ((inflictor->GetAbsOrigin() - GetAbsOrigin()).Length() > 180.0f)
		return 0;
	CTakeDamageInfo taken = info;
	// Any burn that gets this far is raised to the full remaining health, so a single touch of
	// fire kills. The copy is needed because the incoming info is const.
	if (type & kDamageBurn)
		taken.SetDamage(static_cast<float>(GetHealth()));
	return BaseClass::OnTakeDamage_Alive(taken);
}

void CProtoSniper::OnKilled(const CTakeDamageInfo& info)
{
	// The base version is not called, so corpse, output, sound and removal all happen here. The
	// output fires while the sniper still exists, and UTIL_Remove comes last.
	if (!(m_spawnflags & SF_SNIPER_NOCORPSE))
	{
		Vector forward;
		AnglesToForward(QAngle(GetAbsAngles().x, GetAbsAngles().y, 0.0f), forward);
		const float push = 10.0f * EngineRandomFloat(500.0f, 700.0f);
		const Vector force = forward * push + Vector(0, 0, 600);
		CBaseEntity* gib = CreateRagGib("models/combine_soldier.mdl", GetAbsOrigin(), GetAbsAngles(), force,
										(m_spawnflags & 0x200) ? 5.0f : -1.0f);
		// A sniper that was burning passes the fire on to its corpse for 10 seconds.
		if (gib && (GetFlags() & FL_ONFIRE))
			if (auto* animating = dynamic_cast<CBaseAnimating*>(gib))
				animating->Ignite(10.0f);
	}
	m_OnDeath.FireOutput(info.GetAttacker(), this);
	RemoveLaser();
	EmitSound("NPC_Sniper.Die");
	UTIL_Remove(this);
}

void CProtoSniper::UpdateOnRemove()
{
	// Covers removal without a death. After OnKilled the beam is already gone, and the second call
	// finds nothing to remove.
	RemoveLaser();
	BaseClass::UpdateOnRemove();
}
