// The headcrab's body: spawning hidden or visible, the aimed leap and the bite
// on landing, hops, burrowing helpers, the climb out of a canister, the damage
// it takes and the creatures that grab, eat or kick it.
#include "server/npc_creatures/npc_headcrab.h"

#include "server/entry/server_clock.h"
#include "server/npc_creatures/creature_names.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/debug_overlay.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/te_particles.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/player/player.h"
#include "server/player/kr2_classes.h"
#include "server/world/toss.h"
#include "server/world/world.h"
#include "server/physics/physics_hook.h"
#include "shared/animation/activities.h"
#include "server/npc_allies/npc_skarneth_interactions.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"
#include "shared/physics/physics_flags.h"

ConVar g_debug_headcrab("g_debug_headcrab", "0", 0x4000);
// Read anew for each bite, so a change counts from the next bite on. Until something sets it, the
// damage handed out is 0.
ConVar sk_headcrab_melee_dmg("sk_headcrab_melee_dmg", "0");

namespace
{
constexpr int kCollisionGroupHeadcrab = 25;
constexpr int kDamagePunt = 0x800000;
constexpr int kDamageNoDamage = 0x100000;
constexpr int kDamageCrushGib = 0x2001;
constexpr int kRenderTransTexture = 2;
constexpr int kHintHeadcrabBurrow = 450;
// Set when the crab starts to crawl from the canister and removed in JumpFromCanister once it has
// left its parent.
constexpr int kCanisterFlag = 0x400;
constexpr float kMaxRagdollForce = 6000.0f;
} // namespace

// The state kept across a save. The think and touch functions that the leap and the canister jump
// install are listed beside the fields, so a new one handed to SetThink or SetTouch needs an entry
// here as well.
DATA_BEGIN(CBaseHeadcrab)
DATA_FIELD(m_bHidden, FIELD_BOOLEAN)
DATA_FIELD(m_flTimeDrown, FIELD_TIME)
DATA_FIELD(m_bCommittedToJump, FIELD_BOOLEAN)
DATA_FIELD(m_vecCommittedJumpPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flNextNPCThink, FIELD_TIME)
DATA_FIELD(m_flIgnoreWorldCollisionTime, FIELD_TIME)
DATA_KEYFIELD(m_bStartBurrowed, FIELD_BOOLEAN, "startburrowed")
DATA_FIELD(m_bBurrowed, FIELD_BOOLEAN)
DATA_FIELD(m_flBurrowTime, FIELD_TIME)
DATA_FIELD(m_nContext, FIELD_INTEGER)
DATA_FIELD(m_bCrawlFromCanister, FIELD_BOOLEAN)
DATA_FIELD(m_bMidJump, FIELD_BOOLEAN)
DATA_FIELD(m_nJumpFromCanisterDir, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "Burrow", InputBurrow)
DATA_INPUTFUNC(FIELD_VOID, "BurrowImmediate", InputBurrowImmediate)
DATA_INPUTFUNC(FIELD_VOID, "Unburrow", InputUnburrow)
DATA_THINKFUNC(EliminateRollAndPitch)
DATA_THINKFUNC(ThrowThink)
DATA_ENTITYFUNC(LeapTouch)
DATA_END()

Vector HeadcrabLeapVelocity(const Vector& from, const Vector& target, float gravity, bool thrown)
{
	// Keeps the divisions and roots below defined when gravity is zero or negative.
	const float g = std::max(gravity, 1.0f);
	float height = target.z - from.z;
	// A target level with the crab or below it still gets a rise of 16, so the crab leaves the
	// ground in an arc; a thrown crab may rise much higher than one leaping by itself.
	height = std::clamp(height, 16.0f, thrown ? 400.0f : 120.0f);
	// Low leaps go 8 units over the target height and come down onto it; leaps of 32 or more meet
	// the target at the top of the arc.
	const float extra = height < 32.0f ? 8.0f : 0.0f;
	height += extra;
	const float up = std::sqrt(2.0f * g * height);
	// Time to the top plus the time to fall the extra height. For a level target 100 ahead at
	// gravity 600 the height is 24, the upward speed 169.7 and the time 0.283 + 0.163 = 0.446 s,
	// so the forward speed is about 224.
	const float time = up / g + std::sqrt(2.0f * extra / g);
	Vector velocity((target.x - from.x) / time, (target.y - from.y) / time, up);
	const float cap = thrown ? 1000.0f : 650.0f;
	const float speed = velocity.Length();
	// Scales the whole vector, so the direction of the launch is kept but a capped leap no longer
	// reaches its target. A level target 400 ahead would need about 912 and is cut to 650.
	if (speed > cap)
		velocity = velocity * (cap / speed);
	return velocity;
}

// --- spawning ------------------------------------------------------------------------------------------------

void CBaseHeadcrab::Spawn()
{
	SetHullType(HULL_TINY);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	SetCollisionGroup(kCollisionGroupHeadcrab);
	SetViewOffset(Vector(6, 0, 11));
	SetBloodColor(BLOOD_COLOR_YELLOW);
	m_flFieldOfView = 0.5f;
	m_NPCState = NPC_STATE_NONE;
	m_nContext = 0;
	// Hidden is a state of its own, apart from burrowed: Classify reports CLASS_NONE for as long
	// as it is set, so others do not see a headcrab in it.
	m_bHidden = (m_spawnflags & SF_HEADCRAB_START_HIDDEN) != 0;
	if (m_bHidden)
	{
		AddSolidFlags(SOLIDF_NOT_SOLID);
		NetworkSet(m_clrRender.a, 0);
		NetworkSet(m_nRenderMode, kRenderTransTexture);
		AddEffects(EFFECTF_NODRAW);
	}
	else
	{
		RemoveEffects(EFFECTF_NODRAW);
	}
	// Starts from an empty set, so a kind that wants more abilities has to add them after this has
	// run.
	CapabilitiesClear();
	CapabilitiesAdd(0x20001 | bits_CAP_SQUAD);
}

void CBaseHeadcrab::SpawnKind(const char* model, float health)
{
	// The common first half of spawning a kind; FinishKindSpawn is the second, which leaves room
	// between them for the kind's own settings. Spawn is called with its class name so that an
	// override in a kind is not entered from here.
	Precache();
	SetModel(model);
	CBaseHeadcrab::Spawn();
	// The fraction is dropped, so a health of 10.9 becomes 10, and the maximum is taken from the
	// rounded value to keep the two equal.
	m_iHealth = static_cast<int>(health);
	m_iMaxHealth = m_iHealth;
	NetworkStateChanged();
}

void CBaseHeadcrab::FinishKindSpawn()
{
	// The NPC must be initialised before a schedule can be set on it. A crab that starts burrowed
	// is put into the burrowed state first, so it is already undrawn and cannot be hurt when the
	// waiting schedule begins.
	InitializeNPC();
	if (GetEnemies())
		GetEnemies()->SetFreeKnowledgeDuration(5.0f);
	if (m_bStartBurrowed)
	{
		SetBurrowed(true);
		SetSchedule(SCHED_HEADCRAB_BURROW_WAIT);
	}
}

int CBaseHeadcrab::Classify() { return m_bHidden ? CLASS_NONE : CLASS_HEADCRAB; }

Vector CBaseHeadcrab::BodyTarget(const Vector&, bool) { return GetAbsOrigin() + Vector(0, 0, 6); }

bool CBaseHeadcrab::CorpseGib(const CTakeDamageInfo& info)
{
	EmitSound("NPC_HeadCrab.Gib");
	return BaseClass::CorpseGib(info);
}

void CBaseHeadcrab::ModifyRagdollForce(const Vector& force, Vector& out)
{
	out = force;
	const float length = force.Length();
	// Shortens a strong force without turning it: 12000 is halved to 6000, while a weaker one
	// passes unchanged.
	if (length > kMaxRagdollForce)
		out = force * (kMaxRagdollForce / length);
}

void CBaseHeadcrab::OnChangeActivity(int newActivity)
{
	// Idle and run start at a random point of the animation, so that crabs standing or running
	// together do not move in step. The cycle is set after the base has switched to the new
	// activity.
	const bool random = newActivity == ACT_IDLE || newActivity == ACT_RUN;
	BaseClass::OnChangeActivity(newActivity);
	if (random)
		SetCycle(EngineRandomFloat(0.0f, newActivity == ACT_IDLE ? 0.75f : 0.25f));
}

// A burning crab stays silent in 10 of 11 cases, since the draw covers 0 to 10 with both ends. One
// that is not burning always voices its pain.
bool CBaseHeadcrab::PainIsSilent() { return IsOnFire() && EngineRandomInt(0, 10) > 0; }

// Hands the crab back to the ordinary NPC think after ThrowThink has driven it through the air.
void CBaseHeadcrab::StartNPCThinkAgain()
{
	SetThink(&CAI_BaseNPC::CallNPCThink);
	SetNextThink(Now() + 0.1f);
}

// --- the leap -------------------------------------------------------------------------------------------------

void CBaseHeadcrab::JumpAttack(bool randomJump, const Vector& position, bool thrown)
{
	Vector velocity;
	if (randomJump)
	{
		Vector forward, up;
		AnglesToVectors(GetLocalAngles(), &forward, nullptr, &up);
		// Ignores the position. On level ground this gives 350 forward and 350 up, about 495 in
		// all.
		velocity = Vector(forward.x, forward.y, up.z) * 350.0f;
	}
	else
	{
		velocity = HeadcrabLeapVelocity(GetAbsOrigin(), position, CreatureGravity(), thrown);
	}
	AttackSound();
	Leap(velocity);
}

bool CBaseHeadcrab::CanMoveUp()
{
	TraceResult trace;
	UTIL_TraceHull(GetAbsOrigin(), GetAbsOrigin() + Vector(0, 0, 1), CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), HITS_PLAYERSOLID,
				   this, GetCollisionGroup(), &trace);
	// The start must be free as well: a hull that already begins inside something does not count
	// as having room.
	return trace.fraction == 1.0f && !trace.startsolid;
}

void CBaseHeadcrab::NudgeUp()
{
	if (CanMoveUp())
		SetAbsOrigin(GetAbsOrigin() + Vector(0, 0, 1));
}

// Starts every kind of leap. The crab is taken off its ground and lifted one unit before it gets
// its velocity, since a crab still resting on the floor could be held there. LeapTouch ends the
// leap, and ThrowThink watches for the landing until then.
void CBaseHeadcrab::Leap(const Vector& velocity)
{
	SetTouch(&CBaseHeadcrab::LeapTouch);
	SetCondition(COND_FLOATING_OFF_GROUND);
	SetGroundEntity(nullptr);
	// For half a second LeapTouch ignores contact with things the crab does not hate; without
	// this, brushing the floor it has just left would end the leap at once.
	m_flIgnoreWorldCollisionTime = Now() + 0.5f;
	NudgeUp();
	SetAbsVelocity(velocity);
	m_bMidJump = true;
	SetThink(&CBaseHeadcrab::ThrowThink);
	SetNextThink(Now());
}

// Runs each tick so that a landing is noticed at once, but calls the full NPC think only about ten
// times a second, its usual rate.
void CBaseHeadcrab::ThrowThink()
{
	if (Now() > m_flNextNPCThink)
	{
		NPCThink();
		m_flNextNPCThink = Now() + 0.1f;
	}
	if (GetFlags() & FL_ONGROUND)
		StartNPCThinkAgain();
	else
		SetNextThink(Now());
}

void CBaseHeadcrab::LeapTouch(CBaseEntity* other)
{
	m_bMidJump = false;
	const bool onGround = (GetFlags() & FL_ONGROUND) != 0;
	// A hated entity is bitten only while the crab is still in the air and only if it can take
	// damage; otherwise there is just the sound of the impact. Each of these ways runs on to the
	// end and removes the touch function, so one leap bites once at most.
	if (other && GetRelationshipDisposition(other) == D_HT)
	{
		if (onGround)
			ImpactSound();
		else if (other->GetTakeDamage() != DAMAGEABLE_NO)
		{
			BiteSound();
			TouchDamage(other);
		}
		else
			ImpactSound();
	}
	else if (!onGround)
	{
		// Triggers and other things without a solid body do not stop the crab; it flies on and
		// keeps its touch function.
		const bool passThrough = !other || other->GetSolid() == SHAPE_NONE ||
								 (other->GetSolidFlags() & SOLIDF_NOT_SOLID) != 0;
		if (Now() < m_flIgnoreWorldCollisionTime || passThrough)
			return;
	}
	SetTouch(nullptr);
	StartNPCThinkAgain();
}

CTakeDamageInfo CBaseHeadcrab::GetBiteDamage(CBaseEntity* victim)
{
	CTakeDamageInfo info(this, this, sk_headcrab_melee_dmg.GetFloat(), DMG_SLASH);
	// The push follows the leap; a crab at rest pushes nothing.
	CalculateMeleeDamageForce(&info, GetAbsVelocity(), GetAbsOrigin(), 1.0f);
	return info;
}

void CBaseHeadcrab::TouchDamage(CBaseEntity* victim)
{
	if (victim)
		victim->TakeDamage(GetBiteDamage(victim));
}

// A small jump that is no attack: it installs neither LeapTouch nor ThrowThink, so it cannot bite
// and the current think goes on.
void CBaseHeadcrab::Hop(const Vector* direction)
{
	SetGroundEntity(nullptr);
	NudgeUp();
	const float speed = EngineRandomFloat(40.0f, 80.0f);
	Vector up;
	AnglesToVectors(GetLocalAngles(), nullptr, nullptr, &up);
	// The sideways part is four times the upward one. With a unit direction on level ground the
	// crab moves at 160 to 320 along it and rises at 40 to 80.
	if (direction)
		SetAbsVelocity(Vector(4.0f * direction->x, 4.0f * direction->y, up.z) * speed);
	else
	{
		const float x = EngineRandomFloat(-4.0f, 4.0f);
		const float y = EngineRandomFloat(-4.0f, 4.0f);
		SetAbsVelocity(Vector(x, y, up.z) * speed);
	}
}

bool CBaseHeadcrab::HasGroundBelow()
{
	TraceResult trace;
	// A single line down from the origin, so a crab whose edge alone rests on a ledge counts as
	// having no ground below.
	UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() - Vector(0, 0, 12), HITS_PLAYERSOLID, this, GetCollisionGroup(), &trace);
	return trace.fraction < 1.0f;
}

void CBaseHeadcrab::CrawlFromCanister()
{
	AddFlag(kCanisterFlag);
	m_bCrawlFromCanister = true;
	SetNextThink(Now());
}

// --- burrowing ------------------------------------------------------------------------------------------------

void CBaseHeadcrab::SetBurrowed(bool burrowed)
{
	// The two branches mirror each other, so whatever one sets the other must undo; a flag added
	// to one alone would stay with the crab after it has dug itself out.
	if (burrowed)
	{
		AddEffects(EFFECTF_NODRAW);
		AddFlag(FL_NOTARGET);
		AddSpawnFlags(SF_NPC_GAG);
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetTakeDamage(DAMAGEABLE_NO);
		// The field of view is the cosine of the half angle: -1 sees all around, and the usual 0.5
		// sees 60 degrees to either side.
		m_flFieldOfView = -1.0f;
		SetState(NPC_STATE_IDLE);
		SetActivity(ACT_HEADCRAB_BURROW_IDLE);
	}
	else
	{
		RemoveEffects(EFFECTF_NODRAW);
		// Asked once the no-draw effect is gone, so that the answer is based on the crab as it is
		// now, visible again.
		UpdateTransmitState();
		RemoveFlag(FL_NOTARGET);
		RemoveSpawnFlags(SF_NPC_GAG);
		RemoveSolidFlags(SOLIDF_NOT_SOLID);
		SetTakeDamage(DAMAGEABLE_YES);
		m_flFieldOfView = 0.5f;
	}
	m_bBurrowed = burrowed;
}

// Makes the crab solid and open to damage before it comes out, but leaves it undrawn and still
// marked as burrowed. The burrow-out animation event finishes the change through
// SetBurrowed(false).
void CBaseHeadcrab::Unburrow()
{
	RemoveSpawnFlags(SF_NPC_GAG);
	RemoveSolidFlags(SOLIDF_NOT_SOLID);
	SetTakeDamage(DAMAGEABLE_YES);
	SetGroundEntity(nullptr);
	if (CBaseEntity* enemy = GetEnemy())
	{
		const float yaw = UTIL_VecToYaw(enemy->GetAbsOrigin() - GetAbsOrigin());
		// Both the wanted and the actual yaw are set, so the crab comes up already facing its
		// enemy instead of turning afterwards.
		GetMotor()->SetIdealYaw(yaw);
		QAngle angles = GetLocalAngles();
		angles.y = yaw;
		SetLocalAngles(angles);
	}
}

bool CBaseHeadcrab::FindBurrow(const Vector& origin, float distance, bool excludeNear)
{
	CHintCriteria criteria;
	criteria.SetHintType(kHintHeadcrabBurrow);
	criteria.SetFlags(bits_HINT_NODE_NEAREST);
	criteria.AddIncludePosition(origin, distance);
	// Leaves out burrows within 128 units, so the crab does not pick the spot it is already at.
	if (excludeNear)
		criteria.AddExcludePosition(origin, 128.0f);
	CAI_Hint* hint = CAI_HintManager::FindHint(this, criteria);
	if (!hint)
		return false;
	// The previous hint is let go before the new one is taken and locked, as the crab holds one
	// hint at a time.
	ClearHintNode();
	SetHintNode(hint);
	hint->Lock(this);
	AI_NavGoal_t goal(GOALTYPE_LOCATION, hint->GetAbsOrigin(), ACT_RUN);
	return GetNavigator()->SetGoal(goal);
}

// Tests whether the crab's hull fits at the point. A blocked spot returns false even when the
// objects on it have just been pushed away, so the caller has to ask again once they have moved.
bool CBaseHeadcrab::ValidBurrowPoint(const Vector& point)
{
	TraceResult trace;
	UTIL_TraceHull(point, point + Vector(0, 0, 1), CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), HITS_PLAYERSOLID, this,
				   GetCollisionGroup(), &trace);
	if (!trace.allsolid && !trace.startsolid && trace.fraction == 1.0f)
		return true;
	auto* hit = static_cast<CBaseEntity*>(trace.m_pEnt);
	if (hit && hit->VPhysicsGetObject() && !hit->GetServerVehicle())
	{
		// Something loose lies on the spot: shake it off before trying again.
		UTIL_ScreenShake(point, 1.0f, 80.0f, 1.0f, 256.0f, 0);
		CBaseEntity* list[64];
		const int count = UTIL_EntitiesInSphere(list, 64, point, 128.0f, 0);
		for (int i = 0; i < count; ++i)
		{
			CBaseEntity* entity = list[i];
			if (!entity || entity->IsPlayer() || entity->GetTakeDamage() == DAMAGEABLE_NO)
				continue;
			IPhysicsObject* object = entity->VPhysicsGetObject();
			if (!object)
				continue;
			// Aiming from the point to 16 units above the object's centre adds lift to the push.
			// An object level with the point and 16 units to the side flies off at 45 degrees,
			// about 177 out and 177 up.
			Vector direction = entity->WorldSpaceCenter() + Vector(0, 0, 16) - point;
			NormalizeVector(direction);
			// A sleeping object is woken first so that it takes part in the simulation. The
			// velocity is then set outright, so light and heavy things leave equally fast.
			object->Wake();
			Vector velocity = direction * 250.0f;
			object->SetVelocity(&velocity, nullptr);
		}
	}
	return false;
}

void CBaseHeadcrab::BurrowEffects(bool withImpactEffect)
{
	TraceResult trace;
	// Starts one unit above the origin so that the line does not begin inside the floor the crab
	// rests on.
	UTIL_TraceLine(GetAbsOrigin() + Vector(0, 0, 1), GetAbsOrigin() - Vector(0, 0, 64), HITS_SOLID_BRUSHONLY, this,
				   GetCollisionGroup(), &trace);
	if (trace.fraction == 1.0f || !physprops)
		return;
	const surfacedata_t* surface = physprops->GetSurfaceData(trace.surface.surfaceProps);
	const int material = surface ? surface->game.material : 0;
	// Dust and impact appear on these two surface materials alone; on others the crab digs without
	// any effect.
	if (material != 'C' && material != 'D')
		return;
	const QAngle& angles = GetLocalAngles();
	SendAntlionDust(trace.endpos + Vector(0, 0, 24), Vector(angles.x, angles.y, angles.z));
	if (withImpactEffect)
		UTIL_ImpactTrace(&trace, DMG_SLASH, "Headcrab.Unburrow");
}

// The three inputs only choose a schedule, and do nothing for a crab that is not alive. Hiding and
// showing happen later, when the animations of those schedules raise their burrow events.
void CBaseHeadcrab::InputBurrow(InputData&)
{
	if (GetLifeState() == LIFESTATE_ALIVE)
		SetSchedule(SCHED_HEADCRAB_RUN_TO_BURROW_IN);
}

void CBaseHeadcrab::InputBurrowImmediate(InputData&)
{
	if (GetLifeState() == LIFESTATE_ALIVE)
		SetSchedule(SCHED_HEADCRAB_BURROW_IN);
}

void CBaseHeadcrab::InputUnburrow(InputData&)
{
	if (GetLifeState() == LIFESTATE_ALIVE)
		SetSchedule(SCHED_HEADCRAB_WAIT_FOR_CLEAR_UNBURROW);
}

// --- the canister ---------------------------------------------------------------------------------------------

namespace
{
// The entity's forward direction, and on request its right, laid flat on the ground, so that a
// tilted canister does not send the crab into the air or the floor.
Vector FlatForward(CBaseEntity* entity, Vector* right = nullptr)
{
	Vector forward, side;
	AnglesToVectors(entity->GetAbsAngles(), &forward, &side, nullptr);
	forward.z = 0.0f;
	NormalizeVector(forward);
	if (right)
	{
		side.z = 0.0f;
		NormalizeVector(side);
		*right = side;
	}
	return forward;
}
} // namespace

void CBaseHeadcrab::ClimbFromCanister()
{
	CBaseEntity* canister = GetMoveParent();
	const Vector forward = canister ? FlatForward(canister) : FlatForward(this);
	int direction = 0;
	CAI_Hint* hint = CAI_HintManager::FindHint(this, kHintHeadcrabBurrow, bits_HINT_NODE_NEAREST, 256.0f);
	// Without a free burrow hint nearby one of the three exits is drawn at random, each equally
	// likely.
	if (!hint || hint->IsLocked())
	{
		direction = EngineRandomInt(0, 2);
	}
	else
	{
		SetHintNode(hint);
		hint->Lock(this);
		Vector toHint = hint->GetAbsOrigin() - GetAbsOrigin();
		toHint.z = 0.0f;
		NormalizeVector(toHint);
		// A hint within 45 degrees of straight ahead, cosine 0.707, uses the centre exit.
		if (DotProduct(toHint, forward) >= 0.707f)
			direction = 1;
		else
			direction = (toHint.x * forward.y - toHint.y * forward.x) > 0.0f ? 0 : 2;
	}
	// Kept for JumpFromCanister, which must leap the way this climb faced: 0 is left, 1 centre and
	// 2 right, the same order as the activities below.
	m_nJumpFromCanisterDir = direction;
	const int activities[3] = {ACT_HEADCRAB_CRAWL_FROM_CANISTER_LEFT, ACT_HEADCRAB_CRAWL_FROM_CANISTER_CENTER,
							   ACT_HEADCRAB_CRAWL_FROM_CANISTER_RIGHT};
	SetIdealActivity(activities[direction]);
}

void CBaseHeadcrab::JumpFromCanister()
{
	CBaseEntity* canister = GetMoveParent();
	Vector right;
	// The canister's axes are read while it is still the parent; after SetParent(nullptr) below
	// they could no longer be found this way.
	const Vector forward = canister ? FlatForward(canister, &right) : FlatForward(this, &right);
	Vector direction = m_nJumpFromCanisterDir == 0 ? right * -1.0f : m_nJumpFromCanisterDir == 1 ? forward : right;
	direction.z = 0.0f;
	NormalizeVector(direction);
	QAngle jumpAngles;
	VectorToAngles(direction, jumpAngles);

	SetActivity(ACT_RANGE_ATTACK1);
	SetCycle(0.0f);
	ResetSequenceInfo();
	SetParent(nullptr);
	RemoveFlag(kCanisterFlag);
	GetMotor()->SetIdealYaw(jumpAngles.y);

	CBaseEntity* enemy = BestEnemy();
	bool leapt = false;
	if (enemy)
	{
		Vector toEnemy = enemy->GetAbsOrigin() - GetAbsOrigin();
		toEnemy.z = 0.0f;
		const float distance = toEnemy.Length();
		NormalizeVector(toEnemy);
		// An enemy is worth leaping at when it is closer than 250 units and within 30 degrees,
		// cosine 0.866, of the exit direction.
		if (distance < 250.0f && DotProduct(toEnemy, direction) >= 0.866f)
		{
			// The crab is going for an enemy and not for its burrow, so it gives up the hint it
			// took while climbing out.
			ClearHintNode();
			JumpAttack(false, enemy->EyePosition());
			leapt = true;
		}
	}
	if (!leapt)
	{
		// With no enemy in reach, the hint taken during the climb is the next choice, and failing
		// that a spot 100 units out along the exit direction.
		if (CAI_Hint* hint = GetHintNode())
			JumpToBurrowHint(hint);
		else
			JumpAttack(false, GetAbsOrigin() + direction * 100.0f);
	}
	// Runs under a context of its own, beside the ThrowThink that the leap has just installed as
	// the main think; sharing one slot would replace it.
	SetThink(&CBaseHeadcrab::EliminateRollAndPitch, Now(), "PitchContext");
}

void CBaseHeadcrab::JumpToBurrowHint(CAI_Hint* hint)
{
	const Vector velocity = ComputeTossVelocity(this, GetAbsOrigin(), hint->GetAbsOrigin(), 0.5f, 1.0f, false) * 0.9f;
	// Uses Leap directly and not JumpAttack, so the crab makes no attack sound on its way to a
	// burrow.
	Leap(velocity);
	SetHintNode(hint);
	hint->Lock(this);
}

void CBaseHeadcrab::EliminateRollAndPitch()
{
	const float interval = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
	QAngle angles = GetLocalAngles();
	// The angle is first brought into the range around zero, so 350 degrees turns 10 degrees
	// forward and not 350 back. At a tick of 0.015 s the pitch closes by up to 4.5 degrees a step
	// and the roll by 9.
	angles.x = ApproachAngle(0.0f, AngleNormalize(angles.x), 300.0f * interval);
	angles.z = ApproachAngle(0.0f, AngleNormalize(angles.z), 600.0f * interval);
	SetLocalAngles(angles);
	// Asks for another step only while some tilt is left, so the think ends by itself once the
	// crab is level.
	if (angles.x != 0.0f || angles.z != 0.0f)
		SetNextThink(Now() + interval, "PitchContext");
}

// --- damage ---------------------------------------------------------------------------------------------------

void CBaseHeadcrab::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	CTakeDamageInfo copy = info;
	if (copy.GetDamageType() & kDamagePunt)
	{
		SetGroundEntity(nullptr);
		SetAbsVelocity(copy.GetDamageForce() * 1000.0f);
		PainSound(&copy);
		// A punt takes a third of the maximum health, whatever damage came in. At a maximum of 30
		// that is 10, so a crab with 10 or less left dies of it and gets the much larger force for
		// its body.
		copy.SetDamage(GetMaxHealth() / 3.0f);
		if (copy.GetDamage() >= GetHealth())
			copy.SetDamageForce(copy.GetDamageForce() * 3000.0f);
	}
	BaseClass::TraceAttack(copy, direction, trace);
}

int CBaseHeadcrab::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	CTakeDamageInfo copy = info;
	const int type = copy.GetDamageType();
	if (type & kDamageNoDamage)
		copy.SetDamage(0.0f);
	// Comes after the no-damage case, so a hit carrying both flags still kills: a club blow takes
	// all the health that is left.
	if (type & DMG_CLUB)
		copy.SetDamage(static_cast<float>(GetHealth()));
	if ((type & DMG_BLAST) && EngineRandomInt(0, 1) == 0)
		Ignite(30.0f);
	if (type & DMG_BURN)
	{
		// Fire does a quarter of its damage, so 8 becomes 2, which gives a burning crab time to
		// run about before it dies.
		copy.ScaleDamage(0.25f);
		if (IsOnFire())
		{
			DarkenRenderColor(5, 30);
			// The parity of the entity index picks about half of the crabs, and the same crab gets
			// the same answer each time. The schedule check keeps a leap already begun from
			// starting over.
			if (GetHealth() <= 1 && (entindex() & 1) && !IsCurSchedule(SCHED_HEADCRAB_RANGE_ATTACK1))
				SetSchedule(SCHED_HEADCRAB_RANGE_ATTACK1); // one last leap
		}
		Ignite(30.0f);
	}
	return BaseClass::OnTakeDamage_Alive(copy);
}

void CBaseHeadcrab::Ignite(float lifetime, bool npcOnly, float size, bool calledByLevelDesigner)
{
	// Compared with the state after the base call, so the activity is chosen again just once, when
	// the crab catches fire, and not each time burning damage renews the fire.
	const bool wasBurning = IsOnFire();
	BaseClass::Ignite(lifetime, npcOnly, size, calledByLevelDesigner);
	if (!wasBurning && IsOnFire())
		SetActivity(GetIdealActivity());
}

void CBaseHeadcrab::Touch(CBaseEntity* other)
{
	// Squared lengths are compared, which saves a root; the corpse has to be faster than 250.
	if (m_NPCState == NPC_STATE_DEAD && GetAbsVelocity().LengthSqr() > 250.0f * 250.0f)
	{
		Vector direction = GetAbsVelocity();
		NormalizeVector(direction);
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() + direction * 100.0f, HITS_SOLID_BRUSHONLY, this, GetCollisionGroup(),
					   &trace);
		// The wall must be met almost head on, within about 37 degrees of its normal, so a body
		// that slides along a wall or skims the floor stays whole.
		if (trace.fraction < 1.0f && DotProduct(trace.plane.normal, direction) < -0.8f)
		{
			CTakeDamageInfo info(GetWorldEntity(), GetWorldEntity(), 100.0f, DMG_CRUSH | DMG_ALWAYSGIB);
			TakeDamage(info);
		}
	}
	BaseClass::Touch(other);
}

bool CBaseHeadcrab::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* source)
{
	// Id 0 goes straight to the base, so an interaction variable that is still 0 cannot match one
	// of the cases below.
	if (interactionType == 0)
		return BaseClass::HandleInteraction(interactionType, data, source);
	if (interactionType == g_interactionBarnacleDangle)
		return false;
	// The Skarneth pins a headcrab to stomp it, lets it go on a miss, crushes it, or kicks it away.
	if (interactionType == g_interactionSkarnethStomp)
	{
		m_IdealNPCState = NPC_STATE_PRONE;
		return true;
	}
	if (interactionType == g_interactionSkarnethStompFail)
	{
		m_IdealNPCState = NPC_STATE_COMBAT;
		return true;
	}
	if (interactionType == g_interactionSkarnethStompHit)
	{
		TakeDamage(CTakeDamageInfo(source, source, static_cast<float>(GetHealth()), kDamageCrushGib));
		// The stomped crab is gibbed, so a new one is spawned in its place and put into the dead
		// state at once to lie there as the body.
		if (CBaseEntity* corpse = CreateEntityByName("npc_headcrab"))
		{
			corpse->SetLocalOrigin(GetLocalOrigin());
			corpse->SetLocalAngles(GetLocalAngles());
			DispatchSpawn(corpse);
			if (auto* npc = dynamic_cast<CAI_BaseNPC*>(corpse))
				npc->SetState(NPC_STATE_DEAD);
		}
		return true;
	}
	if (interactionType == g_interactionSkarnethKick)
	{
		m_IdealNPCState = NPC_STATE_PRONE;
		NudgeUp();
		// One point more than the health left, so the kick kills; the nudge before it gives the
		// crab room to fly off.
		CTakeDamageInfo info(source, source, static_cast<float>(GetHealth() + 1), DMG_CLUB);
		Vector away = GetAbsOrigin() - (source ? source->GetAbsOrigin() : GetAbsOrigin());
		NormalizeVector(away);
		CalculateMeleeDamageForce(&info, away, GetAbsOrigin(), 1.0f);
		TakeDamage(info);
		return true;
	}
	return BaseClass::HandleInteraction(interactionType, data, source);
}

// --- animation events -------------------------------------------------------------------------------------

void CBaseHeadcrab::HandleAnimEvent(animevent_t* event)
{
	const int number = event->event;
	if (number == AE_HEADCRAB_JUMPATTACK && number >= 0)
	{
		// The crab is already in the air. The canister jump leaps first and plays the attack
		// animation alongside, so without this check the animation's own event would launch it a
		// second time.
		if (m_bMidJump)
			return;
		CBaseEntity* enemy = GetEnemy();
		if (!enemy)
			JumpAttack(true);
		else if (m_bCommittedToJump)
			JumpAttack(false, m_vecCommittedJumpPos);
		else
			JumpAttack(false, enemy->EyePosition());
		// The stored position serves one leap; a later one without a telegraph aims at the enemy
		// afresh.
		m_bCommittedToJump = false;
		return;
	}
	if (number == AE_HEADCRAB_JUMP_TELEGRAPH && number >= 0)
	{
		TelegraphSound();
		if (CBaseEntity* enemy = GetEnemy())
		{
			// Fixes the target at the moment of warning, so an enemy that moves between the
			// telegraph and the leap can get out of the way.
			m_vecCommittedJumpPos = enemy->EyePosition();
			m_bCommittedToJump = true;
		}
		return;
	}
	if (number == AE_HEADCRAB_BURROW_IN && number >= 0)
	{
		EmitSound("NPC_Headcrab.BurrowIn");
		BurrowEffects(true);
		return;
	}
	if (number == AE_HEADCRAB_BURROW_IN_FINISH && number >= 0)
	{
		SetBurrowed(true);
		return;
	}
	if (number == AE_HEADCRAB_BURROW_OUT && number >= 0)
	{
		// SetBurrowed(false) clears this mark, so a repeated event does not play the effects
		// again.
		if (m_bBurrowed)
		{
			EmitSound("NPC_Headcrab.BurrowOut");
			BurrowEffects(false);
			SetBurrowed(false);
			ClearHintNode();
		}
		return;
	}
	BaseClass::HandleAnimEvent(event);
}
