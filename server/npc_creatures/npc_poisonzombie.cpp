// The poison zombie: the crabs on its back and their throws, the spit, its
// breathing, and the crabs that leap off when it dies.
#include "server/npc_creatures/npc_poisonzombie.h"

#include <algorithm>
#include <iterator>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/npc_creatures/creature_names.h"
#include "server/npc_creatures/npc_headcrab.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/sound/soundenvelope.h"

// Runs a zombie whose three back slots hold crabs that serve as its ammunition. A range condition
// picks a slot, the attack's pickup event moves that crab to the hand, and the throw event swaps
// the hand's crab for a live one; death ejects those still on the back. The slot flags, the count
// and the body groups must agree, so slots change through EnableCrab. Two breath loops run from
// the spawn on, and PrescheduleThink fades between them as an enemy comes near or leaves, while
// its other voice sounds briefly duck the audible one.
ConVar sk_zombie_poison_health("sk_zombie_poison_health", "0");
ConVar sk_zombie_poison_dmg_spit("sk_zombie_poison_dmg_spit", "0");

namespace
{
constexpr const char* kModel = "models/zombie/poison.mdl";
constexpr int kChannelVoice = 3;
constexpr int kPoisonzombieChannelStatic = 6;
// The body group of the crab in the hand. Groups 2 to 4 belong to the three back slots, see
// EnableCrab.
constexpr int kHandGroup = 5;
constexpr int kDamageDissolveGib = 0x2000;

using P = CNPC_PoisonZombie;

// The threat animation plays before the attack itself. The text lists no damage condition among
// its interrupts, so by itself it lets a hit pass without breaking off the throw.
const char* const kPoisonScheduleTexts[] = {
	"Schedule SCHED_ZOMBIE_POISON_RANGE_ATTACK2 Tasks TASK_STOP_MOVING 0 TASK_FACE_IDEAL 0"
	" TASK_PLAY_PRIVATE_SEQUENCE_FACE_ENEMY ACTIVITY:ACT_ZOMBIE_POISON_THREAT TASK_FACE_IDEAL 0"
	" TASK_RANGE_ATTACK2 0 Interrupts COND_NO_PRIMARY_AMMO",
};

// Pairs each name with the static that receives its number at registration, so a new activity or
// event needs an entry here as well as its static.
const CreatureNamedId kPoisonzombieActivities[] = {{"ACT_ZOMBIE_POISON_THREAT", &P::ACT_ZOMBIE_POISON_THREAT}};
const CreatureNamedId kPoisonzombieEvents[] = {
	{"AE_ZOMBIE_POISON_THROW_WARN_SOUND", &P::AE_ZOMBIE_POISON_THROW_WARN_SOUND},
	{"AE_ZOMBIE_POISON_PICKUP_CRAB", &P::AE_ZOMBIE_POISON_PICKUP_CRAB},
	{"AE_ZOMBIE_POISON_THROW_SOUND", &P::AE_ZOMBIE_POISON_THROW_SOUND},
	{"AE_ZOMBIE_POISON_THROW_CRAB", &P::AE_ZOMBIE_POISON_THROW_CRAB},
	{"AE_ZOMBIE_POISON_SPIT", &P::AE_ZOMBIE_POISON_SPIT},
};

CAI_ClassScheduleIdSpace g_poisonSpace;

CAI_ClassSchedules& PoisonSchedules()
{
	// Built on the first call and not at load time, because it refers to the base zombie's id
	// space, which lives in another source file.
	static CAI_ClassSchedules schedules(
		"CNPC_PoisonZombie", &g_poisonSpace, &CNPC_BaseZombie::ZombieIdSpace(),
		{{"SCHED_ZOMBIE_POISON_RANGE_ATTACK2", P::SCHED_ZOMBIE_POISON_RANGE_ATTACK2}}, {}, {},
		std::vector<const char*>(std::begin(kPoisonScheduleTexts), std::end(kPoisonScheduleTexts)));
	return schedules;
}

bool EnsurePoisonRegistered()
{
	// The base zombie goes first, since this class's ids are laid out on top of its id space.
	CNPC_BaseZombie::EnsureClassRegistered();
	static int namedAtLoad = -1;
	return EnsureCreatureClassLoaded(namedAtLoad, PoisonSchedules(), kPoisonzombieActivities, std::size(kPoisonzombieActivities), kPoisonzombieEvents, std::size(kPoisonzombieEvents));
}

// Each point is a volume range followed by a duration range. The breath drops to 0 in 0.1 s, stays
// there for 2 s and is back at 0.6 after 1 s more, 0.6 being the volume the audible breath
// normally runs at.
EnvelopePoint g_breathPause[3] = {{0.0f, 0.0f, 0.1f, 0.1f}, {0.0f, 0.0f, 2.0f, 2.0f}, {0.6f, 0.6f, 1.0f, 1.0f}};
// Swells to full volume in 0.1 s, then dies away within 0.1 to 0.4 s, so a step gives one short
// moan.
EnvelopePoint g_footstepMoan[2] = {{1.0f, 1.0f, 0.1f, 0.1f}, {0.0f, 0.0f, 0.1f, 0.4f}};

CSoundEnvelopeController& PoisonzombieController() { return CSoundEnvelopeController::GetController(); }
} // namespace

// -1 means not registered yet; HandleAnimEvent relies on it to tell an unset id from a real event.
int P::ACT_ZOMBIE_POISON_THREAT = -1;
int P::AE_ZOMBIE_POISON_THROW_WARN_SOUND = -1, P::AE_ZOMBIE_POISON_PICKUP_CRAB = -1,
	P::AE_ZOMBIE_POISON_THROW_SOUND = -1, P::AE_ZOMBIE_POISON_THROW_CRAB = -1, P::AE_ZOMBIE_POISON_SPIT = -1;

QV_ENTITY_FACTORY(npc_poisonzombie, CNPC_PoisonZombie);

// The breath patches are pointers, so they are saved through the sound operations and not as plain
// fields. m_nCrabCount is both the map's "crabcount" key and the running count, which Spawn
// converts from one to the other.
DATA_BEGIN(CNPC_PoisonZombie)
DATA_CUSTOM_FIELD(m_pFastBreathSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pSlowBreathSound, GetSoundSaveRestoreOps())
DATA_KEYFIELD(m_nCrabCount, FIELD_INTEGER, "crabcount")
DATA_ARRAY(m_bCrabs, FIELD_BOOLEAN, 3)
DATA_FIELD(m_flNextCrabThrowTime, FIELD_TIME)
DATA_FIELD(m_flNextPainSoundTime, FIELD_TIME)
DATA_FIELD(m_bNearEnemy, FIELD_BOOLEAN)
DATA_END()

float PoisonZombieEjectScale(bool blast, float damage) { return blast && damage > 10.0f ? damage * 0.1f : 2.0f; }

// Bit i stands for slot i. One crab draws from 1, 2 and 4, two from 3, 5 and 6; a draw of 5, for
// example, fills slots 0 and 2. Any other count, negative ones included, fills all three.
int PoisonZombieCrabMask(int crabCount)
{
	if (crabCount == 1)
	{
		static const int kOne[] = {1, 2, 4};
		return kOne[EngineRandomInt(0, 2)];
	}
	if (crabCount == 2)
	{
		static const int kTwo[] = {3, 5, 6};
		return kTwo[EngineRandomInt(0, 2)];
	}
	return 7;
}

bool CNPC_PoisonZombie::AreClassSchedulesLoaded() { return EnsurePoisonRegistered(); }

CAI_ClassScheduleIdSpace* CNPC_PoisonZombie::GetClassScheduleIdSpace()
{
	EnsurePoisonRegistered();
	return &g_poisonSpace;
}

// --- body -----------------------------------------------------------------------------------------------------

void CNPC_PoisonZombie::Precache()
{
	PrecacheModel(kModel);
	for (const char* sound :
		 {"NPC_PoisonZombie.Die", "NPC_PoisonZombie.ThrowWarn", "NPC_PoisonZombie.Throw", "NPC_PoisonZombie.Idle",
		  "NPC_PoisonZombie.Pain", "NPC_PoisonZombie.Alert", "NPC_PoisonZombie.FootstepRight",
		  "NPC_PoisonZombie.FootstepLeft", "NPC_PoisonZombie.Attack", "NPC_PoisonZombie.FastBreath",
		  "NPC_PoisonZombie.Moan1", "Zombie.AttackHit", "Zombie.AttackMiss"})
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CNPC_PoisonZombie::Spawn()
{
	Precache();
	m_fIsTorso = false;
	m_fIsHeadless = false;
	SetBloodColor(BLOOD_COLOR_YELLOW);
	SetHealth(sk_zombie_poison_health.GetInt());
	// Taken from the health just set, because OnTakeDamage_Alive measures hits against the
	// maximum.
	m_iMaxHealth = m_iHealth;
	m_flFieldOfView = 0.2f;
	CapabilitiesClear();
	// Crabs are no held weapon, so both range attacks are declared innate; that is what gets the
	// two range condition methods asked.
	CapabilitiesAdd(0x1 | bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_INNATE_RANGE_ATTACK2 |
					bits_CAP_INNATE_MELEE_ATTACK1);
	BaseClass::Spawn();

	CPASAttenuationFilter fastFilter(this, 2.0f);
	// Both loops play from the start, the fast one silent and the slow one at 0.6, which is the
	// state that m_bNearEnemy == false stands for. From then on only volume and pitch change. A
	// patch may be null, so each use checks it.
	m_pFastBreathSound =
		PoisonzombieController().CreatePatch(fastFilter, entindex(), kChannelVoice, "NPC_PoisonZombie.FastBreath", 2.0f);
	if (m_pFastBreathSound)
		PoisonzombieController().Play(m_pFastBreathSound, 0.0f, 100.0f);
	CPASAttenuationFilter slowFilter(this, 0.8f);
	m_pSlowBreathSound =
		PoisonzombieController().CreatePatch(slowFilter, entindex(), kChannelVoice, "NPC_PoisonZombie.Moan1", 0.8f);
	if (m_pSlowBreathSound)
		PoisonzombieController().Play(m_pSlowBreathSound, 0.6f, 100.0f);

	// "crabcount" is only the number to start with: 0 (unset) and anything above 3 mean all three.
	const int mask = PoisonZombieCrabMask(m_nCrabCount);
	// EnableCrab counts changes, so the count and the flags must start from nothing. Left at a map
	// value of 2, the count would end at 4 with two crabs on the back.
	m_nCrabCount = 0;
	for (int i = 0; i < 3; ++i)
	{
		m_bCrabs[i] = false;
		// Called for empty slots too, so that their body group is switched off whatever the model
		// started with.
		EnableCrab(i, (mask & (1 << i)) != 0);
	}
}

Vector CNPC_PoisonZombie::HeadTarget(const Vector& posSrc)
{
	Vector origin;
	QAngle angles;
	// Aims at the crab on the head, which moves with the animation; a model without that
	// attachment falls back to the base class's target.
	const int attachment = LookupAttachment("headcrab1");
	if (attachment > 0 && GetAttachment(attachment, origin, angles))
		return origin;
	return BaseClass::HeadTarget(posSrc);
}

void CNPC_PoisonZombie::SetZombieModel() { SetModelAndHull(kModel, "models/zombie/classic_torso.mdl"); }

void CNPC_PoisonZombie::EnableCrab(int index, bool present)
{
	if (index < 0 || index > 2)
		return;
	// Only a real change moves the count, so setting a slot to what it already is does no harm.
	// Slot 0 shows as body group 2 and slot 2 as group 4.
	if (m_bCrabs[index] != present)
		m_nCrabCount += present ? 1 : -1;
	m_bCrabs[index] = present;
	SetBodygroup(index + 2, present ? 1 : 0);
}

int CNPC_PoisonZombie::RandomThrowCrab()
{
	// Asked while a crab is left; a restored game whose count and positions disagree gets none rather than
	// a draw that never ends.
	if (!m_bCrabs[0] && !m_bCrabs[1] && !m_bCrabs[2])
		return -1;
	int index = EngineRandomInt(0, 2);
	// Draws again until it hits a filled slot, which gives each crab left the same chance. The
	// check above guarantees that the loop can end.
	while (!m_bCrabs[index])
		index = EngineRandomInt(0, 2);
	return index;
}

// --- throwing -------------------------------------------------------------------------------------------------

int CNPC_PoisonZombie::ThrowConditions(float dot, float distance, float nearest, float farthest, int condition)
{
	// With no crab left or the wait still running, no condition is reported at all, not even one
	// about distance or facing.
	if (m_nCrabCount <= 0 || Now() < m_flNextCrabThrowTime)
		return 0;
	if (distance < nearest)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (distance > farthest)
		return COND_TOO_FAR_TO_ATTACK;
	// 0.6 is the cosine of about 53 degrees, so the enemy must be within that angle of straight
	// ahead.
	if (dot < 0.6f)
		return COND_NOT_FACING_ATTACK;
	// Draws anew each time a check passes; the pickup event uses the latest slot. Both range
	// attacks share this one field.
	m_nThrowCrab = RandomThrowCrab();
	return m_nThrowCrab >= 0 ? condition : 0;
}

int CNPC_PoisonZombie::RangeAttack1Conditions(float dot, float distance)
{
	// Overlaps the other attack between 250 and 256 units, so at 253, for example, both conditions
	// can hold and no gap lies between them.
	return ThrowConditions(dot, distance, 12.0f, 256.0f, COND_CAN_RANGE_ATTACK1);
}

int CNPC_PoisonZombie::RangeAttack2Conditions(float dot, float distance)
{
	return ThrowConditions(dot, distance, 250.0f, 800.0f, COND_CAN_RANGE_ATTACK2);
}

void CNPC_PoisonZombie::ThrowCrab()
{
	// The hand is emptied first, so it does not go on showing a crab if none can be created.
	SetBodygroup(kHandGroup, 0);
	auto* crab = dynamic_cast<CBaseHeadcrab*>(CreateEntityByName(GetHeadcrabClassname()));
	if (!crab)
		return;
	crab->SetAbsOrigin(EyePosition());
	crab->SetAbsAngles(QAngle(0, 0, 0));
	// Ownership keeps the crab from colliding with the zombie it starts inside of. It and the
	// spawn flag are set before DispatchSpawn, so they are in place when the crab spawns; the flag
	// matters because it starts in mid-air at eye height.
	crab->SetOwnerEntity(this);
	crab->AddSpawnFlags(SF_NPC_NO_FALL_TO_GROUND);
	DispatchSpawn(crab);
	crab->SetLocalAngles(GetLocalAngles());
	crab->SetActivity(ACT_RANGE_ATTACK1);
	crab->SetNextThink(Now());
	crab->PhysicsSimulate();
	crab->GetMotor()->SetIdealYaw(GetAbsAngles().y);
	if (IsOnFire())
		crab->Ignite(100.0f);
	// Without an enemy the crab is still released, just not aimed, and the wait before the next
	// throw starts either way.
	if (CBaseEntity* enemy = GetEnemy())
		crab->ThrowAt(enemy->EyePosition());
	m_flNextCrabThrowTime = Now() + static_cast<float>(EngineRandomInt(4, 10));
}

void CNPC_PoisonZombie::EjectCrabs(bool blast, float damage, CBaseEntity* attacker)
{
	// A crab in the hand has already left its slot, so the loop below does not see it.
	if (GetBodygroup(kHandGroup))
		SetBodygroup(kHandGroup, 0);
	// Slot i uses attachment i + 2, because "headcrab1" is the one on the head.
	static const char* const kAttachments[3] = {"headcrab2", "headcrab3", "headcrab4"};
	// A blast of 80 damage gives 8. A blast of 10 or less, or any other kind of damage, gives 2.
	const float scale = PoisonZombieEjectScale(blast, damage);
	for (int i = 0; i < 3; ++i)
	{
		if (!m_bCrabs[i])
			continue;
		// The eye position stands in when the model lacks the attachment.
		Vector origin = EyePosition();
		QAngle ignored;
		const int attachment = LookupAttachment(kAttachments[i]);
		if (attachment > 0)
			GetAttachment(attachment, origin, ignored);
		auto* crab = dynamic_cast<CBlackHeadcrab*>(CreateEntityByName(GetHeadcrabClassname()));
		if (!crab)
			continue;
		const QAngle angles(0, EngineRandomFloat(0.0f, 360.0f), 0);
		crab->SetAbsOrigin(origin);
		crab->SetAbsAngles(angles);
		crab->SetOwnerEntity(this);
		DispatchSpawn(crab);
		// Asked after the spawn, at the crab's real place. One without room is removed, and its
		// slot on the body stays filled.
		if (!HeadcrabFits(crab))
		{
			UTIL_Remove(crab);
			continue;
		}
		if (IsOnFire())
			crab->Ignite(100.0f);
		crab->Eject(angles, scale, attacker);
		EnableCrab(i, false);
	}
}

// --- damage and death -----------------------------------------------------------------------------------------

int CNPC_PoisonZombie::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	// One hit of a fifth of the maximum health or more ends the wait, so the zombie may throw back
	// at once: with a maximum of 200, that is a hit of 40. The first test keeps a maximum of 0
	// from being divided by.
	if (GetMaxHealth() > 0 && std::min(info.GetDamage() / GetMaxHealth(), 1.0f) >= 0.2f)
		m_flNextCrabThrowTime = Now();
	return BaseClass::OnTakeDamage_Alive(info);
}

void CNPC_PoisonZombie::OnKilled(const CTakeDamageInfo& info)
{
	if (!(info.GetDamageType() & (DMG_BLAST | kDamageDissolveGib)))
		EmitSound("NPC_PoisonZombie.Die");
	// A torso has no crabs to give. Here the damage must be DMG_BLAST and nothing else, while the
	// sound test above reacts to the bit in any combination.
	if (!m_fIsTorso)
		EjectCrabs(info.GetDamageType() == DMG_BLAST, info.GetDamage(),
				   static_cast<CBaseEntity*>(info.GetAttacker()));
	BaseClass::OnKilled(info);
}

// --- sounds ---------------------------------------------------------------------------------------------------

void CNPC_PoisonZombie::BreatheOffShort()
{
	// Only the loop that is audible now may be ducked: the envelope ends at 0.6, so running it on
	// the silent one would bring that breath up as well.
	CSoundPatch* breath = m_bNearEnemy ? m_pFastBreathSound : m_pSlowBreathSound;
	if (breath)
		PoisonzombieController().PlayEnvelope(breath, SOUNDCTRL_CHANGE_VOLUME, g_breathPause, 3);
}

void CNPC_PoisonZombie::FootstepSound(bool rightFoot)
{
	EmitSound(rightFoot ? "NPC_PoisonZombie.FootstepRight" : "NPC_PoisonZombie.FootstepLeft");
	if (ShouldPlayFootstepMoan())
	{
		m_flNextMoanSound = Now();
		MoanSound(g_footstepMoan, 2);
	}
}

void CNPC_PoisonZombie::AttackSound() { EmitSound("NPC_PoisonZombie.Attack"); }
void CNPC_PoisonZombie::AttackHitSound() { EmitSound("Zombie.AttackHit"); }
void CNPC_PoisonZombie::AttackMissSound() { EmitSound("Zombie.AttackMiss"); }

void CNPC_PoisonZombie::IdleSound()
{
	// MoanSound also comes through here on half of its calls, so moans in combat add no idle
	// sound.
	if (m_NPCState == NPC_STATE_COMBAT)
		return;
	BreatheOffShort();
	EmitSound("NPC_PoisonZombie.Idle");
}

void CNPC_PoisonZombie::AlertSound()
{
	BreatheOffShort();
	EmitSound("NPC_PoisonZombie.Alert");
}

void CNPC_PoisonZombie::PainSound(const CTakeDamageInfo*)
{
	if (Now() < m_flNextPainSoundTime)
		return;
	BreatheOffShort();
	EmitSound("NPC_PoisonZombie.Pain");
	// The wait of 4 to 7 seconds also keeps a burst of hits from restarting the breath's pause
	// over and over.
	m_flNextPainSoundTime = Now() + EngineRandomFloat(4.0f, 7.0f);
}

void CNPC_PoisonZombie::MoanSound(EnvelopePoint* envelope, int pointCount)
{
	// The moan loop is made on the first moan. Its base pitch, 98 to 110, is drawn once with it
	// and so stays with this zombie; each later moan strays from it by at most 4.
	if (!m_pMoanSound)
	{
		CPASAttenuationFilter filter(this, 1.5f);
		m_pMoanSound = PoisonzombieController().CreatePatch(filter, entindex(), kPoisonzombieChannelStatic, GetMoanSound(m_iMoanSound), 1.5f);
		m_flMoanPitch = static_cast<float>(EngineRandomInt(98, 110));
		if (m_pMoanSound)
			PoisonzombieController().Play(m_pMoanSound, 0.5f, m_flMoanPitch);
	}
	if (!m_pMoanSound)
		return;
	// This table is shared by all poison zombies, so a value changed here for one would be heard
	// from the others too.
	g_footstepMoan[1].durationMin = 0.1f;
	g_footstepMoan[1].durationMax = 0.4f;
	if (EngineRandomInt(1, 2) == 1)
		IdleSound();
	const float duration = PoisonzombieController().PlayEnvelope(m_pMoanSound, SOUNDCTRL_CHANGE_VOLUME, envelope, pointCount);
	PoisonzombieController().ChangePitch(m_pMoanSound, m_flMoanPitch + EngineRandomInt(-4, 4), 0.3f);
	// Pushes the next timed moan out of reach, hours away. FootstepSound sets the time back to now
	// before it calls here.
	m_flNextMoanSound = Now() + duration + 9999.0f;
}

void CNPC_PoisonZombie::StopLoopingSounds()
{
	// Goes through pointers to the members so that they are cleared as well, which makes a second
	// call harmless.
	for (CSoundPatch** patch : {&m_pFastBreathSound, &m_pSlowBreathSound})
	{
		if (*patch)
		{
			PoisonzombieController().DestroyPatch(*patch);
			*patch = nullptr;
		}
	}
	BaseClass::StopLoopingSounds();
}

// --- events and decisions -------------------------------------------------------------------------------------

void CNPC_PoisonZombie::HandleAnimEvent(animevent_t* event)
{
	const int number = event->event;
	// The ids are assigned at run time, so a switch cannot be used. An id still at -1 matches
	// nothing.
	auto is = [number](int id) { return id >= 0 && number == id; };
	if (is(AE_ZOMBIE_POISON_PICKUP_CRAB))
	{
		// The slot can be -1 when RandomThrowCrab found none; the hand shows a crab either way.
		// The count drops here and not when the crab is thrown.
		if (m_nThrowCrab >= 0 && m_nThrowCrab <= 2)
			EnableCrab(m_nThrowCrab, false);
		SetBodygroup(kHandGroup, 1);
	}
	else if (is(AE_ZOMBIE_POISON_THROW_WARN_SOUND))
	{
		BreatheOffShort();
		EmitSound("NPC_PoisonZombie.ThrowWarn");
	}
	else if (is(AE_ZOMBIE_POISON_THROW_SOUND))
	{
		BreatheOffShort();
		EmitSound("NPC_PoisonZombie.Throw");
	}
	else if (is(AE_ZOMBIE_POISON_THROW_CRAB))
	{
		ThrowCrab();
	}
	else if (is(AE_ZOMBIE_POISON_SPIT))
	{
		Vector forward;
		AnglesToVectors(GetLocalAngles(), &forward, nullptr, nullptr);
		const float yaw = static_cast<float>(EngineRandomInt(-5, 5));
		const float roll = static_cast<float>(EngineRandomInt(-5, 5));
		// The spit is no projectile: it goes through the base's claw attack at claw range, with
		// its own damage, view punch and a push of 200 along the facing.
		ClawAttack(GetClawAttackRange(), sk_zombie_poison_dmg_spit.GetInt(), QAngle(45, yaw, roll), forward * 200.0f, 3);
	}
	else
	{
		BaseClass::HandleAnimEvent(event);
	}
}

void CNPC_PoisonZombie::PrescheduleThink()
{
	// The first throw at a new enemy comes after 1 to 2 seconds at the earliest, and this replaces
	// whatever wait was still running.
	if (HasCondition(COND_NEW_ENEMY))
		m_flNextCrabThrowTime = Now() + static_cast<float>(EngineRandomInt(1, 2));
	CBaseEntity* enemy = GetEnemy();
	// Having no enemy counts as far, so losing one also calms the breathing. The flag makes each
	// fade start once per crossing of the 300 units and not on each think.
	const bool near = enemy && (enemy->GetAbsOrigin() - GetAbsOrigin()).Length() < 300.0f;
	if (near && !m_bNearEnemy)
	{
		// Both volumes share one fade time, so one breath rises as the other falls; the pitch
		// change draws its own.
		const float time = EngineRandomFloat(1.0f, 2.0f);
		if (m_pFastBreathSound)
		{
			PoisonzombieController().ChangeVolume(m_pFastBreathSound, 0.6f, time);
			const float pitch = static_cast<float>(EngineRandomInt(100, 120));
			PoisonzombieController().ChangePitch(m_pFastBreathSound, pitch, EngineRandomFloat(1.0f, 2.0f));
		}
		if (m_pSlowBreathSound)
			PoisonzombieController().ChangeVolume(m_pSlowBreathSound, 0.0f, time);
		m_bNearEnemy = true;
	}
	else if (!near && m_bNearEnemy)
	{
		// Calming down takes 2 to 4 seconds, twice as long as the 1 to 2 of getting excited.
		const float time = EngineRandomFloat(2.0f, 4.0f);
		if (m_pFastBreathSound)
			PoisonzombieController().ChangeVolume(m_pFastBreathSound, 0.0f, time);
		if (m_pSlowBreathSound)
			PoisonzombieController().ChangeVolume(m_pSlowBreathSound, 0.6f, time);
		m_bNearEnemy = false;
	}
	BaseClass::PrescheduleThink();
}

int CNPC_PoisonZombie::SelectSchedule()
{
	const int schedule = BaseClass::SelectSchedule();
	// Spaces out flinches, so steady fire does not keep the zombie flinching without pause.
	if (schedule == SCHED_SMALL_FLINCH)
		m_flNextFlinchTime = Now() + EngineRandomFloat(1.0f, 3.0f);
	return schedule;
}

int CNPC_PoisonZombie::TranslateSchedule(int scheduleType)
{
	if (scheduleType == SCHED_RANGE_ATTACK2)
		return SCHED_ZOMBIE_POISON_RANGE_ATTACK2;
	// An enemy it cannot get to is not just stared at; the zombie goes for cover instead.
	if (scheduleType == SCHED_COMBAT_FACE && IsUnreachable(GetEnemy()))
		return SCHED_TAKE_COVER_FROM_ENEMY;
	return BaseClass::TranslateSchedule(scheduleType);
}

int CNPC_PoisonZombie::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	const int schedule = BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
	// With crabs left, an enemy it cannot walk to may still be hit from a distance, so it looks
	// for a place with a clear line. Without any, the base's choice stands.
	if (schedule == SCHED_CHASE_ENEMY_FAILED && m_nCrabCount > 0)
		return SCHED_ESTABLISH_LINE_OF_FIRE;
	return schedule;
}

void CNPC_PoisonZombie::AddCustomInterruptConditions()
{
	// The base goes first, so the changes below have the last word. Damage may break off a chase,
	// which lets a heavy hit lead to a throw, but not a range attack under way.
	BaseClass::AddCustomInterruptConditions();
	if (IsCurSchedule(SCHED_CHASE_ENEMY))
	{
		SetCustomInterruptCondition(COND_LIGHT_DAMAGE);
		SetCustomInterruptCondition(COND_HEAVY_DAMAGE);
	}
	else if (IsCurSchedule(SCHED_RANGE_ATTACK1) || IsCurSchedule(SCHED_RANGE_ATTACK2))
	{
		ClearCustomInterruptCondition(COND_LIGHT_DAMAGE);
		ClearCustomInterruptCondition(COND_HEAVY_DAMAGE);
	}
}
