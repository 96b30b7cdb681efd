// The Skarneth's hands: the two-handed zap with its charge arcs, the claw,
// kick and stomp, the heal beam and hand glows, the bugbait it pulls out of a
// target, and the bookkeeping of its beams and looping sounds.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_default_ids.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/beam.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/sprite.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc_allies/npc_skarneth.h"
#include "server/physics/ragdoll_boogie.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/effects/effect_data.h"
#include "shared/sound/emitsound.h"

// Animation events drive the attacks here: HandleAnimEvent turns them into claws, kicks, stomps,
// zap stages and heal steps, while the condition methods report when an attack may begin. A zap
// builds up over power-up events, which add arcs to m_pBeam, and ends in ZapShoot, which drops the
// arcs, fires one beam per hand and sets m_flNextAttack. The count m_iBeams is shared: it limits
// new beams and sets arc brightness and sound pitch. Beams made through AddBeam stay until
// ClearBeams, which also silences the loops. Glows go from StartHandGlow through GrowHandGlows to
// FadeHandGlows or RemoveHandGlows.
extern ConVar r_visualizetraces;
extern ConVar sk_skarneth_dmg_zap;
extern ConVar sk_skarneth_dmg_claw;

namespace
{
constexpr const char* kBeamSprite = "sprites/lgtning.vmt";
constexpr int ZAP_MASK = 0x200400b;
constexpr int KICK_MASK = 0x600400b;
constexpr int BUGBAIT_MASK = 0x46004003;
constexpr int CLASS_MANHACK = 13;
constexpr int DMG_SLASH_TYPE = 0x4;
constexpr int DMG_CLUB_TYPE = 0x80;
constexpr int AE_FOOTSTEP_LEFT = 1;
constexpr int AE_FOOTSTEP_RIGHT = 2;
// The sides are signs, so multiplying the right vector by one mirrors an offset: LEFT times 16 is
// 16 units to the left.
constexpr int LEFT = -1;
constexpr int RIGHT = 1;
// ClearBeams stops these by name. A sound started through PlayChargedSound must be listed here, or
// ClearBeams will not stop it.
const char* const kLoopSounds[] = {"NPC_Skarneth.StartHealLoop", "NPC_Skarneth.StartShootLoop",
								   "NPC_Skarneth.SuitCharge", "NPC_Skarneth.Shoot", "NPC_Skarneth.ZapPowerup"};

// An output the caller does not need may be null, as in Kick, which asks for forward alone.
void Basis(CBaseEntity* entity, Vector* forward, Vector* right, Vector* up)
{
	AnglesToVectors(entity->GetAbsAngles(), forward, right, up);
}

void PunchPlayer(CBaseEntity* victim, const QAngle& punch)
{
	if (victim && victim->IsPlayer())
		static_cast<CBasePlayer*>(victim)->ViewPunch(punch);
}
} // namespace

// --- animation events and activities ---------------------------------------------------------------------------

void CNPC_Skarneth::HandleAnimEvent(animevent_t* event)
{
	// The Skarneth's event ids are static variables numbered at registration, not constants, so
	// they are compared in a chain and cannot be switch labels. Events that match nothing go to
	// the base class.
	const int e = event->event;
	if (e == AE_SKARNETH_CLAW_LEFT)
		Claw(m_iLeftHandAttachment);
	else if (e == AE_SKARNETH_CLAW_RIGHT)
		Claw(m_iRightHandAttachment);
	else if (e == AE_SKARNETH_ZAP_POWERUP)
		ZapPowerUp();
	else if (e == AE_SKARNETH_ZAP_SHOOT)
		ZapShoot();
	else if (e == AE_SKARNETH_ZAP_DONE)
		ClearBeams();
	else if (e == AE_SKARNETH_HEAL_STARTGLOW)
		StartHandGlow(true);
	else if (e == AE_SKARNETH_HEAL_STARTBEAMS)
	{
		// The player may have walked off since the heal began, so reach is tested again before the
		// beam appears; a failed check also interrupts the heal.
		if (CheckHealReach())
			HealBeam();
	}
	else if (e == AE_SKARNETH_KICK)
		Kick();
	else if (e == AE_SKARNETH_STOMP)
		Stomp();
	else if (e == AE_SKARNETH_HEAL_STARTSOUND)
		PlayChargedSound("NPC_Skarneth.StartHealLoop");
	else if (e == AE_SKARNETH_SHOOT_SOUNDSTART)
		PlayChargedSound("NPC_Skarneth.StartShootLoop");
	else if (e == AE_SKARNETH_SWING_SOUND)
		EmitSound("NPC_Skarneth.Swing");
	else if (e == AE_SKARNETH_DEFEND_BEAMS)
		DefendBeams();
	else if (e == AE_FOOTSTEP_LEFT)
		EmitSound("NPC_Skarneth.FootstepLeft");
	else if (e == AE_FOOTSTEP_RIGHT)
		EmitSound("NPC_Skarneth.FootstepRight");
	else
		BaseClass::HandleAnimEvent(event);
}

int CNPC_Skarneth::NPC_TranslateActivity(int activity)
{
	CBaseEntity* enemy = GetEnemy();
	// Height is measured from the Skarneth's feet to the enemy's eyes: eyes 12 units up select the
	// second melee activity, eyes at 20 or more keep the first.
	if (activity == ACT_MELEE_ATTACK1 && enemy && enemy->EyePosition().z - GetAbsOrigin().z < 20.0f)
		return ACT_MELEE_ATTACK2;
	// ACT_SIGNAL3 counts as idle only when the model has no sequence for it, so a model that does
	// have one still plays the signal.
	const bool idle = activity == ACT_IDLE || (activity == ACT_SIGNAL3 && !HaveSequenceForActivity(ACT_SIGNAL3));
	if (idle && (GetState() == NPC_STATE_ALERT || GetState() == NPC_STATE_COMBAT))
		return ACT_IDLE_ANGRY;
	return BaseClass::NPC_TranslateActivity(activity);
}

// --- attack conditions ---------------------------------------------------------------------------------------

int CNPC_Skarneth::RangeAttack1Conditions(float dot, float distance)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || Now() < m_flNextAttack || enemy->Classify() == CLASS_MANHACK)
		return COND_NONE;
	// The melee test uses the same limit from the other side: at exactly 70 units the zap is too
	// close and the claw is allowed, so no distance falls between the two.
	if (distance <= MELEE_RANGE)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (distance > 18000.0f)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.65f)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_RANGE_ATTACK1;
}

int CNPC_Skarneth::MeleeAttack1Conditions(float dot, float distance)
{
	if (distance > MELEE_RANGE)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.7f)
	{
		// The enemy is within reach here, so a too-far condition that is still set would
		// contradict the not-facing result.
		ClearCondition(COND_TOO_FAR_TO_ATTACK);
		return COND_NOT_FACING_ATTACK;
	}
	CBaseEntity* enemy = GetEnemy();
	if (enemy && std::strcmp(enemy->GetClassname(), "npc_rollermine") == 0)
		return COND_NONE;
	return COND_CAN_MELEE_ATTACK1;
}

// Asks the enemy itself whether it can be stomped; an enemy that is no combat character, or that
// does not accept the interaction, rules the stomp out. Stomp later reports the outcome to the
// enemy as a hit or a failure.
bool CNPC_Skarneth::CanStomp()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || (enemy->GetAbsOrigin() - GetAbsOrigin()).Length() > STOMP_RANGE)
		return false;
	CBaseCombatCharacter* character = enemy->GetCombatCharacter();
	return character && character->DispatchInteraction(g_interactionSkarnethStomp, nullptr, this);
}

// --- beams -------------------------------------------------------------------------------------------------------

CBeam* CNPC_Skarneth::AddBeam(float width)
{
	if (m_iBeams >= MAX_BEAMS)
		return nullptr;
	CBeam* beam = CBeam::BeamCreate(kBeamSprite, width);
	if (!beam)
		return nullptr;
	// The count doubles as the next free slot, so slots fill from 0 upward without gaps. It rises
	// only after a beam was really created, and ClearBeams is what takes it back to 0.
	m_pBeam[m_iBeams] = beam;
	++m_iBeams;
	return beam;
}

// Ends the counted beams and everything tied to them: the charge skin, the suit sound and the
// loops. The handles may already be empty if a beam was removed elsewhere, so each is tested
// first.
void CNPC_Skarneth::ClearBeams()
{
	for (EHANDLE& handle : m_pBeam)
	{
		if (CBaseEntity* beam = handle.Get())
			UTIL_Remove(beam);
		handle = nullptr;
	}
	m_iBeams = 0;
	SetSkin(0);
	if (m_iSuitSound > 1)
	{
		StopSound("NPC_Skarneth.SuitCharge");
		m_iSuitSound = 0;
	}
	// The flag spares the stop calls when nothing was started. Code that starts one of the listed
	// sounds has to set it.
	if (m_bStopLoopingSounds)
	{
		for (const char* sound : kLoopSounds)
			StopSound(sound);
		m_bStopLoopingSounds = false;
	}
}

void CNPC_Skarneth::PlayChargedSound(const char* soundName)
{
	SoundScriptParameters params;
	if (GetParametersForSound(soundName, params, nullptr))
	{
		EmitSoundParams emit(params, Now());
		// Pitch climbs with the charge: no beams give 100, four give 140 and a full set of eight
		// gives 180.
		emit.m_nPitch = 100 + 10 * m_iBeams;
		CPASAttenuationFilter filter(this, 0.8f);
		EmitSound(filter, entindex(), emit);
	}
	m_bStopLoopingSounds = true;
}

void CNPC_Skarneth::ZapPowerUp()
{
	if (g_gameRules && g_gameRules->GetSkillLevel() == 3)
		SetPlaybackRate(1.5f);
	ChargeArc(LEFT);
	ChargeArc(RIGHT);
	// Brightness follows the number of arcs: two give 64, seven give 224, and eight would give
	// 256, which is held at 255. The loop below applies it to older arcs too, so the whole charge
	// brightens together.
	const int brightness = 32 * m_iBeams > 224 ? 255 : 32 * m_iBeams;
	for (int i = 0; i < m_iBeams; ++i)
	{
		auto* beam = static_cast<CBeam*>(m_pBeam[i].Get());
		if (beam && beam->GetBrightness() < 255)
			beam->SetBrightness(brightness);
	}
	// An age of 0 means the glows have not begun to grow. Once GrowHandGlows has stamped it, later
	// power-ups leave the glow alone.
	if (m_fGlowAge == 0.0f)
		StartHandGlow(false);
	PlayChargedSound("NPC_Skarneth.ZapPowerup");
}

void CNPC_Skarneth::ChargeArc(int side)
{
	if (m_iBeams >= MAX_BEAMS)
		return;
	Vector forward, right, up;
	Basis(this, &forward, &right, &up);
	// The arc is searched for from a point 36 units up, 32 ahead and 16 out to the given side, not
	// from the hand attachment itself.
	const Vector source = GetAbsOrigin() + up * 36.0f + right * (side * 16.0f) + forward * 32.0f;
	TraceResult best;
	best.fraction = 1.0f;
	// Three random lines of 512 units are tried and the nearest hit wins. The sideways part is
	// never negative before the side's sign is applied, so an arc does not cross to the other
	// hand's side.
	for (int i = 0; i < 3; ++i)
	{
		const float upward = EngineRandomFloat(-1.0f, 1.0f);
		const float sideways = EngineRandomFloat(0.0f, 1.0f);
		const float ahead = EngineRandomFloat(-1.0f, 1.0f);
		Vector direction = up * upward + right * (side * sideways) + forward * ahead;
		NormalizeVector(direction);
		TraceResult trace;
		UTIL_TraceLine(source, source + direction * 512.0f, ZAP_MASK, this, 0, &trace);
		if (r_visualizetraces.GetBool())
			DebugOverlay_Line(trace.startpos, trace.endpos, 255, 0, 0, true, -1.0f);
		if (trace.fraction < best.fraction)
			best = trace;
	}
	// Nothing was in reach of the three lines, so no arc is added and the charge count stays as it
	// was.
	if (best.fraction >= 1.0f)
		return;
	if (CBaseEntity* hit = UTIL_EntityFromHandle(best.m_pEnt))
		hit->ImpactTrace(&best, DMG_CLUB_TYPE);
	CBeam* beam = AddBeam(3.0f);
	if (!beam)
		return;
	// The start is pinned to the surface that was hit while the end is attached to the hand, so
	// the arc stretches as the hand moves.
	beam->PointEntInit(best.endpos, this);
	beam->SetEndAttachment(side == LEFT ? m_iLeftHandAttachment : m_iRightHandAttachment);
	beam->SetColor(96, 128, 16);
	beam->SetBrightness(64);
	beam->SetNoise(12.5f);
}

void CNPC_Skarneth::ZapShoot()
{
	// The arcs must go first: with all eight slots taken, ZapBeam would return before tracing and
	// the shot would do nothing. It also has to come before the shoot sound below, which it would
	// otherwise cut off.
	ClearBeams();
	// Both beams' hits are gathered between this call and ApplyMultiDamage, so two beams on one
	// victim land as a single combined hit.
	ClearMultiDamage();
	ZapBeam(LEFT);
	ZapBeam(RIGHT);
	FadeHandGlows();
	EmitSound("NPC_Skarneth.Shoot");
	m_bStopLoopingSounds = true;
	ApplyMultiDamage();
	if (m_bExtractingBugbait)
		CreateBugbait();
	// RangeAttack1Conditions refuses a new zap until this time, a random 0.5 to 4 seconds away.
	NetworkSet(m_flNextAttack, Now() + EngineRandomFloat(0.5f, 4.0f));
}

void CNPC_Skarneth::ZapBeam(int side)
{
	if (m_iBeams >= MAX_BEAMS)
		return;
	Vector forward, right, up;
	Basis(this, &forward, &right, &up);
	const Vector source = GetAbsOrigin() + up * 36.0f;
	CBaseEntity* enemy = GetEnemy();
	// Not made unit: the line runs the aim's length many times over, so an enemy at any range it attacks is reached.
	Vector aim = enemy ? enemy->BodyTarget(source) - source : forward;
	// The scatter is added before the aim is stretched by ZAP_RANGE. It is therefore at most 0.01
	// unit per axis at the enemy's distance and about 10 units at the line's far end.
	const float upward = EngineRandomFloat(-0.01f, 0.01f);
	const float sideways = EngineRandomFloat(0.0f, 0.01f);
	aim = aim + up * upward + right * (side * sideways);
	// The damage force needs a unit direction; using the raw aim would make the push grow with the
	// enemy's distance.
	Vector direction = aim;
	NormalizeVector(direction);

	TraceResult trace;
	// Only a ragdoll target during extraction is aimed at directly. With another kind of target
	// the cast gives null and the zap follows the ordinary aim.
	auto* ragdoll = m_bExtractingBugbait ? dynamic_cast<CRagdollProp*>(GetTarget()) : nullptr;
	if (ragdoll)
	{
		// The physics object's position is preferred, with the entity's centre as the fallback
		// when there is none.
		Vector body = ragdoll->WorldSpaceCenter();
		if (IPhysicsObject* physics = ragdoll->VPhysicsGetObject())
			physics->GetPosition(&body, nullptr);
		UTIL_TraceLine(source, body, ZAP_MASK, this, 0, &trace);
		CRagdollBoogie::StartOn(ragdoll, 200.0f, Now(), 1.0f);
	}
	else
	{
		// An enemy 500 units away gives a line of 512,000 units. With no enemy the aim is the unit
		// forward vector, so the line is about 1024 units long.
		UTIL_TraceLine(source, source + aim * ZAP_RANGE, ZAP_MASK, this, 0, &trace);
	}
	CBeam* beam = AddBeam(5.0f);
	// A beam that could not be created costs only the visual, since the hit is taken from the
	// trace.
	if (beam)
	{
		beam->PointEntInit(trace.endpos, this);
		beam->SetEndAttachment(side == LEFT ? m_iLeftHandAttachment : m_iRightHandAttachment);
		beam->SetColor(180, 255, 96);
		beam->SetBrightness(255);
		beam->SetNoise(3.0f);
	}
	CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt);
	if (hit && GetTakeDamage() != 0)
	{
		CTakeDamageInfo info(this, this, sk_skarneth_dmg_zap.GetFloat(), DMG_SHOCK_TYPE);
		info.SetDamageForce(direction * 24000.0f);
		info.SetDamagePosition(trace.endpos);
		hit->DispatchTraceAttack(info, direction, &trace);
	}
}

// These beams bypass AddBeam and expire by themselves after 0.2 seconds, so they take no slots and
// do not alter the charge's pitch or brightness.
void CNPC_Skarneth::ClawBeam(CBaseEntity* victim, float noise, int hand)
{
	if (!victim)
		return;
	for (int i = 0; i < 2; ++i)
	{
		CBeam* beam = CBeam::BeamCreate(kBeamSprite, 3.0f);
		if (!beam)
			continue;
		beam->PointEntInit(victim->WorldSpaceCenter(), this);
		beam->SetEndAttachment(hand);
		beam->SetNoise(noise);
		beam->SetBrightness(255);
		beam->SetColor(96, 128, 16);
		beam->LiveForTime(0.2f);
	}
	EmitSound("NPC_Skarneth.ClawBeam");
}

void CNPC_Skarneth::HealBeam()
{
	CBaseEntity* target = GetTarget();
	if (!target)
		return;
	// Counted like a zap beam and given no lifetime, so it stays until ClearBeams. Its start is
	// the target's centre at this moment, not an attachment to the target.
	CBeam* beam = AddBeam(5.0f);
	if (!beam)
		return;
	beam->PointEntInit(target->WorldSpaceCenter(), this);
	beam->SetEndAttachment(m_iLeftHandAttachment);
	beam->SetColor(0, 0, 255);
	beam->SetBrightness(255);
	beam->SetNoise(6.5f);
}

void CNPC_Skarneth::DefendBeams()
{
	// Up to eight brief beams, four for each of attachments 1 and 2, each starting within 8 units
	// per axis of its attachment. They are not counted in m_iBeams, and a model lacking an
	// attachment just skips its four.
	for (int attachment = 1; attachment <= 2; ++attachment)
	{
		Vector origin;
		QAngle angles;
		if (!GetAttachment(attachment, origin, angles))
			continue;
		for (int i = 0; i < 4; ++i)
		{
			CBeam* beam = CBeam::BeamCreate(kBeamSprite, 3.0f);
			if (!beam)
				continue;
			const Vector offset = RandomVectorInRange(-8.0f, 8.0f);
			beam->PointEntInit(origin + offset, this);
			beam->SetEndAttachment(attachment);
			beam->SetColor(96, 128, 16);
			beam->LiveForTime(0.1f);
		}
	}
}

// --- claw, kick and stomp ---------------------------------------------------------------------------------------

void CNPC_Skarneth::Claw(int hand)
{
	// The hull check deals the slash damage itself and returns what it struck, so only the view
	// punch and the beams are left to do here.
	CBaseEntity* victim = CheckTraceHullAttackForward(40.0f, Vector(-10, -10, -10), Vector(10, 10, 10),
													  sk_skarneth_dmg_claw.GetInt(), DMG_SLASH_TYPE);
	if (victim)
	{
		PunchPlayer(victim, QAngle(5, 0, -18));
		if (victim->Classify() == CLASS_MANHACK)
			ClawBeam(victim, 16.0f, hand);
	}
	EmitSound("NPC_Skarneth.Claw");
}

void CNPC_Skarneth::Kick()
{
	Vector forward;
	Basis(this, &forward, nullptr, nullptr);
	TraceResult trace;
	UTIL_TraceHull(WorldSpaceCenter(), WorldSpaceCenter() + forward * MELEE_RANGE, Vector(-16, -16, -18),
				   Vector(16, 16, 18), KICK_MASK, this, 0, &trace);
	CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt);
	CBaseCombatCharacter* victim = hit ? hit->GetCombatCharacter() : nullptr;
	if (!victim)
		return;
	float damage;
	// A victim that accepts the kick is thrown and takes one point more than its health: at 40
	// health the damage is 41. One that declines takes ordinary claw damage, with a view punch if
	// it is a player.
	if (victim->DispatchInteraction(g_interactionSkarnethKick, nullptr, this))
	{
		victim->ApplyAbsVelocityImpulse(forward * 300.0f + Vector(0, 0, 250));
		damage = static_cast<float>(victim->GetHealth() + 1);
	}
	else
	{
		PunchPlayer(victim, QAngle(15, 0, 0));
		damage = sk_skarneth_dmg_claw.GetFloat();
	}
	CTakeDamageInfo info(this, this, damage, DMG_CLUB_TYPE);
	CalculateMeleeDamageForce(&info, forward, victim->GetAbsOrigin(), 1.0f);
	victim->TakeDamage(info);
	EmitSound("NPC_Skarneth.Kick");
}

void CNPC_Skarneth::Stomp()
{
	CBaseEntity* enemy = GetEnemy();
	CBaseCombatCharacter* character = enemy ? enemy->GetCombatCharacter() : nullptr;
	if (!character)
		return;
	// The enemy may have moved since CanStomp agreed to the attack, so distance is measured again
	// when the foot lands. The stomp deals no damage here; the enemy's handling of the hit or fail
	// interaction decides what happens to it.
	if ((enemy->GetAbsOrigin() - GetAbsOrigin()).Length() > STOMP_RANGE)
	{
		character->DispatchInteraction(g_interactionSkarnethStompFail, nullptr, this);
		return;
	}
	character->DispatchInteraction(g_interactionSkarnethStompHit, nullptr, this);
	EmitSound("NPC_Skarneth.Kick");
}

// --- hand glows --------------------------------------------------------------------------------------------------

void CNPC_Skarneth::StartHandGlow(bool healing)
{
	m_bGlowTurningOn = true;
	// GrowHandGlows acts only while the age is 0, so this reset is what arms it for the new glow.
	m_fGlowAge = 0.0f;
	m_fGlowScale = healing ? 0.6f : 0.8f;
	m_fGlowChangeTime = healing ? 1.4f : 0.5f;
	const auto makeGlow = [this](const char* sprite, int attachment) -> CBaseEntity* {
		CSprite* glow = CSprite::SpriteCreate(sprite, GetAbsOrigin(), false);
		if (!glow)
			return nullptr;
		glow->SetAttachment(this, attachment);
		glow->SetTransparency(3, 255, 200, 200, 0, 14);
		// The sprite starts invisible and without size; GrowHandGlows brings it up afterwards.
		glow->SetBrightness(0);
		glow->SetScale(0.0f);
		return glow;
	};
	// A glow that still exists is kept, so repeated calls do not stack sprites on a hand. Healing
	// lights the left hand only, the one HealBeam uses.
	if (!m_pLeftHandGlow.Get())
		m_pLeftHandGlow = makeGlow(healing ? "sprites/blueglow1.vmt" : "sprites/greenglow1.vmt", 3);
	if (!healing && !m_pRightHandGlow.Get())
		m_pRightHandGlow = makeGlow("sprites/greenglow1.vmt", 4);
}

// Works once per StartHandGlow: the first call starts a two-second growth and stamps the age, and
// later calls return at once.
void CNPC_Skarneth::GrowHandGlows()
{
	if (!m_bGlowTurningOn || m_fGlowAge != 0.0f)
		return;
	for (EHANDLE* handle : {&m_pLeftHandGlow, &m_pRightHandGlow})
	{
		if (auto* glow = dynamic_cast<CSprite*>(handle->Get()))
		{
			glow->SetScale(0.5f, 2.0f);
			glow->SetBrightness(200, 2.0f);
		}
	}
	// Zero is reserved for not yet grown, so a clock still at 0 is stored as 1 to keep the growth
	// from starting again.
	m_fGlowAge = Now() > 0.0f ? Now() : 1.0f;
}

// Fades the sprites over half a second and lets them remove themselves. Resetting the age to 0
// allows the next zap's power-up to start a glow again.
void CNPC_Skarneth::FadeHandGlows()
{
	m_bGlowTurningOn = false;
	m_fGlowChangeTime = 0.5f;
	for (EHANDLE* handle : {&m_pLeftHandGlow, &m_pRightHandGlow})
	{
		if (auto* glow = dynamic_cast<CSprite*>(handle->Get()))
		{
			glow->SetBrightness(0, 0.5f);
			glow->FadeAndDie(0.5f);
		}
	}
	m_fGlowAge = 0.0f;
}

// Removes the sprites at once, without a fade. The turning-on flag and the age are left as they
// are.
void CNPC_Skarneth::RemoveHandGlows()
{
	for (EHANDLE* handle : {&m_pLeftHandGlow, &m_pRightHandGlow})
	{
		if (CBaseEntity* glow = handle->Get())
			UTIL_Remove(glow);
		*handle = nullptr;
	}
}

// --- bugbait --------------------------------------------------------------------------------------------------

void CNPC_Skarneth::CreateBugbait()
{
	CBaseEntity* target = GetTarget();
	if (!target)
		return;
	const Vector start = target->WorldSpaceCenter() + Vector(0, 0, 32);
	// A third of the way to the Skarneth, so four tries run from above the target to the
	// Skarneth's own centre: over 90 units they stand at 0, 30, 60 and 90.
	const Vector step = (WorldSpaceCenter() - start) * (1.0f / 3.0f);
	Vector place;
	bool found = false;
	// Both bodies are ignored because the tried places can lie inside either of them.
	CTraceFilterSkipTwoEntities filter(target, this, 0);
	for (int i = 0; i < 4 && !found; ++i)
	{
		place = start + step * static_cast<float>(i);
		TraceResult point;
		// A line of no length tests whether the point itself is in something solid, which rejects
		// a bad place before the hull test.
		UTIL_TraceLine(place, place, BUGBAIT_MASK, &filter, &point);
		if (point.startsolid)
			continue;
		TraceResult hull;
		// The space must be clear 16 units to each side, 16 below and 48 above, a box 32 wide and
		// 64 high.
		UTIL_TraceHull(place, place, Vector(-16, -16, -16), Vector(16, 16, 48), BUGBAIT_MASK, &filter, &hull);
		found = !hull.startsolid && !hull.allsolid && hull.fraction >= 1.0f;
	}
	if (!found)
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (!player)
			return;
		// With no clear place found, the bugbait goes to the player's centre without a space test;
		// without a player none is made.
		place = player->WorldSpaceCenter();
	}
	auto* bugbait = dynamic_cast<CBaseCombatWeapon*>(CreateEntityByName("weapon_bugbait"));
	if (!bugbait)
		return;
	// The position is set before spawning so that the weapon's spawn code already runs at its
	// final place.
	bugbait->SetAbsOrigin(place);
	DispatchSpawn(bugbait);
	bugbait->Drop(Vector(0, 0, 1));

	CEffectData data;
	data.m_vOrigin = target->WorldSpaceCenter();
	// The gib effect sprays from the target towards the Skarneth, as if pulled out by its hands.
	data.m_vNormal = WorldSpaceCenter() - target->WorldSpaceCenter();
	NormalizeVector(data.m_vNormal);
	data.m_flScale = 4.0f;
	DispatchEffect("AntlionGib", data);
}
