// The antlion's leaps and its life underground: whether to jump at the enemy,
// which jumps are allowed, the launch and the landing, the escape leap of a
// stuck antlion, pushing other antlions aside, and burrowing in and out.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "server/entry/engine_interfaces.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/effects/te_particles.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_world.h"
#include "server/npc_creatures/antlion_repellant.h"
#include "server/npc_creatures/npc_antlion.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/gameplay/takedamageinfo.h"

// Picks landing points for leaps at an enemy, launches the antlion, watches for touchdown, and
// takes it underground and back up. ShouldJump stores a probed launch velocity in m_vecSavedJump,
// StartJump applies it, and CheckLanding is then polled until the landing animation has ended.
// ForcedEscapeJump fills the same velocity without a probe and raises m_bForcedStuckJump so that
// StartJump accepts it without an enemy. A burrow cycle runs PrepareBurrow, Vanish,
// FindBurrowPoint and Emerge, with the gag spawnflag held while the antlion is below. Points to
// emerge from are accepted only if CheckUnburrowClearance finds room, and a failed check may shove
// debris away.
extern ConVar g_debug_antlion;
extern ConVar g_test_new_antlion_jump;
extern ConVar sk_antlion_swipe_damage;

namespace
{
constexpr unsigned int kNpcSolid = 0x0202400B;
// The NPC mask without the monster-clip bit: the overlap test only looks for other antlions.
constexpr unsigned int kDismountOverlapMask = 0x0200400B;
constexpr int kClassAntlion = 4;
constexpr int kClassPlayer = 1;

// The convar and the antlion's own spawnflag must both be set. IsNodeOutsideHintGroup tests the
// convar alone.
bool NewJumpRules(int spawnflags)
{
	return g_test_new_antlion_jump.GetBool() && (spawnflags & SF_ANTLION_USE_GROUNDCHECKS);
}

// Accepts null, because dynamic_cast of a null pointer gives null, so a trace that hit no entity
// can be passed straight in.
CNPC_Antlion* PushableAntlion(CBaseEntity* entity)
{
	auto* antlion = dynamic_cast<CNPC_Antlion*>(entity);
	if (!antlion || antlion->Classify() != kClassAntlion || !antlion->CanBePushed())
		return nullptr;
	return antlion;
}

void PushAside(CNPC_Antlion* blocker, const Vector& toward)
{
	blocker->GetMotor()->SetIdealYawToTargetWithNoise(toward, 0.0f);
	blocker->SetSchedule(SCHED_MOVE_AWAY);
	// The time is stamped on the antlion that gets pushed, not on the one that asks.
	blocker->m_flNextJumpPushTime = Now() + 2.0f;
}
} // namespace

// Returns 0 when there are no surface properties, which matches none of the letters CreateDust
// accepts.
char SurfaceGameMaterial(const TraceResult& trace)
{
	const surfacedata_t* surface = physprops ? physprops->GetSurfaceData(trace.surface.surfaceProps) : nullptr;
	return surface ? static_cast<char>(surface->game.material) : 0;
}

bool CTraceFilterAntlion::ShouldHitEntity(IHandleEntity* handle, int)
{
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	if (!entity || entity == m_pSkip)
		return false;
	// NPCs other than antlions are passed through, but anything that is not an NPC still stops the
	// trace, so callers must check what was hit.
	if (entity->IsNPC())
		return IsAntlion(entity);
	return true;
}

// --- jumping --------------------------------------------------------------------------------------------------------

bool CNPC_Antlion::ShouldJump()
{
	CBaseEntity* enemy = GetEnemy();
	// These cheap gates run before the prediction and the move probe. Failing here leaves
	// m_flJumpTime alone, so the next think may try again.
	if (!enemy || m_flJumpTime > Now() || !GetGroundEntity() || GetNavigator()->GetNavType() == NAV_JUMP ||
		!(CapabilitiesGet() & 0x2))
		return false;

	Vector enemyForward, forward;
	enemy->GetVectors(&enemyForward, nullptr, nullptr);
	GetVectors(&forward, nullptr, nullptr);
	// The lead depends on how far both face the same way. Equal headings give a dot product of 1
	// and 2.5 seconds; crossing or opposed headings hit the 0.5 floor and give 1.25 seconds.
	const float lead = 2.5f * std::max(0.5f, DotProduct(enemyForward, forward));
	const Vector target = UTIL_PredictedPosition(enemy, lead);
	const Vector origin = GetAbsOrigin();
	if ((target - origin).LengthSqr() < 512.0f * 512.0f)
		return false;

	// A target within 128 units of the last accepted landing is not probed again; it drops through
	// to the delay below.
	if ((target - m_vecLastJumpAttempt).LengthSqr() >= 128.0f * 128.0f)
	{
		Vector direction = target - origin;
		if (direction.Length() < 128.0f)
			return false;
		NormalizeVector(direction);
		// The landing lies beyond the predicted position by four hull widths: with a hull 40 units
		// wide, that is 160 units past the target.
		const Vector landing = target + direction * (4.0f * AI_HullWidth(GetHullType()));
		if (!CAntlionRepellant::IsPositionRepellantFree(landing))
			return false;
		AIMoveTrace_t trace;
		GetMoveProbe()->TestMoveByNavType(NAV_JUMP, origin, landing, kNpcSolid, GetNavTargetEntity(), &trace);
		const bool debug = g_debug_antlion.GetInt() == 2;
		const Vector box = AI_HullMaxs(GetHullType());
		if (!IsMoveBlocked(trace.status))
		{
			if (debug)
			{
				DebugOverlay_Box(landing, AI_HullMins(GetHullType()), box, 0, 255, 0, 0, 5.0f);
				DebugOverlay_Line(origin, landing, 0, 255, 0, false, 5.0f);
			}
			// The velocity waits here for StartJump, and TASK_ANTLION_FACE_JUMP turns the antlion
			// along it. The remembered point is the landing, not the enemy's position.
			m_vecSavedJump = trace.vecJumpVelocity;
			m_vecLastJumpAttempt = landing;
			return true;
		}
		if (debug)
		{
			DebugOverlay_Box(landing, AI_HullMins(GetHullType()), box, 255, 0, 0, 0, 5.0f);
			DebugOverlay_Line(origin, landing, 255, 0, 0, false, 5.0f);
		}
	}
	// Reached after a blocked probe or a repeated target, so the costly probe rests for one to two
	// seconds.
	m_flJumpTime = Now() + EngineRandomFloat(1.0f, 2.0f);
	return false;
}

// Although const, this can change another antlion: one standing on the landing spot is told to
// move away. The push does not decide the result; the limits check at the end does.
bool CNPC_Antlion::IsJumpLegal(const Vector& start, const Vector& apex, const Vector& end) const
{
	if (!CAntlionRepellant::IsPositionRepellantFree(end))
		return false;
	// Measured from where the antlion stands now, not from the start argument.
	if ((end - GetAbsOrigin()).LengthSqr() < 128.0f * 128.0f)
		return false;
	if (NewJumpRules(m_spawnflags))
	{
		TraceResult trace;
		// Start and end are the same point, so the trace reports what already overlaps the landing
		// spot.
		UTIL_TraceHull(end, end, AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), kNpcSolid, this, 0, &trace);
		if (CNPC_Antlion* blocker = PushableAntlion(TraceHitEntity(trace)))
			PushAside(blocker, end);
	}
	return IsJumpLegalWithLimits(start, apex, end, 512.0f, 512.0f, 1024.0f);
}

// The base result is returned unchanged. Pushing the blocker is an extra that happens only while
// there is no enemy.
bool CNPC_Antlion::OnObstructionPreSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result)
{
	const bool handled = BaseClass::OnObstructionPreSteer(moveGoal, distClear, result);
	if (NewJumpRules(m_spawnflags) && moveGoal && !GetEnemy())
	{
		if (CNPC_Antlion* blocker = PushableAntlion(moveGoal->directTrace.pObstruction))
			PushAside(blocker, WorldSpaceCenter());
	}
	return handled;
}

// Looks along the route for the first waypoint that is followed by a jump and locks its node for
// half a second. Later jumps on the route are not reserved.
void CNPC_Antlion::ReserveJumpStartNode()
{
	if (!NewJumpRules(m_spawnflags) || !GetNavigator() || !g_pBigAINet)
		return;
	for (AI_Waypoint_t* waypoint = GetNavigator()->GetCurWaypoint(); waypoint; waypoint = waypoint->GetNext())
	{
		AI_Waypoint_t* next = waypoint->GetNext();
		// A waypoint with a negative iNode is passed over, so that number never reaches GetNode.
		if (next && next->NavType() == NAV_JUMP && waypoint->iNode >= 0)
		{
			if (CAI_Node* node = g_pBigAINet->GetNode(waypoint->iNode))
				node->Lock(0.5f);
			return;
		}
	}
}

bool CNPC_Antlion::IsNodeOutsideHintGroup(int node, CAI_Hint* hint) const
{
	if (g_test_new_antlion_jump.GetBool() && g_pBigAINet)
	{
		if (CAI_Node* entry = g_pBigAINet->GetNode(node))
		{
			// A node whose next use time is still ahead is reported as outside the group, whatever
			// the hint says.
			if (entry->GetNextUseTime() > Now())
				return true;
		}
	}
	return BaseClass::IsNodeOutsideHintGroup(node, hint);
}

void CNPC_Antlion::StartJump()
{
	// An ordinary leap is dropped if the enemy or the ground was lost since the decision. A forced
	// leap has to skip this test, because ForcedEscapeJump has already cleared the ground entity.
	if (!m_bForcedStuckJump && !(GetEnemy() && GetGroundEntity()))
		return;
	// CheckLanding takes a ground entity as contact, so it must be gone before the flight begins.
	SetGroundEntity(nullptr);
	SetAbsVelocity(m_vecSavedJump);
	m_bForcedStuckJump = false;
	m_flJumpTime = Now() + static_cast<float>(EngineRandomInt(2, 6));
}

// Works over several calls: false while airborne, false on first contact, when the landing effects
// run, then true once the landing sequence has finished.
bool CNPC_Antlion::CheckLanding()
{
	const Vector origin = GetAbsOrigin();
	const Vector ahead = origin + GetAbsVelocity() * 0.1f;
	ConVar* gravity = cvar ? cvar->FindVar("sv_gravity") : nullptr;
	const float scale = GetGravity() != 0.0f ? GetGravity() : 1.0f;
	// Looks 0.1 seconds ahead, and 0.005 is half of 0.1 squared. With gravity 600 and scale 1 the
	// extra drop is 3 units.
	const Vector end = ahead - Vector(0, 0, (gravity ? gravity->GetFloat() : 600.0f) * scale * 0.005f);
	if (g_debug_antlion.GetInt() == 2)
		DebugOverlay_Line(origin, end, 255, 255, 0, false, 0.5f);

	TraceResult trace;
	UTIL_TraceHull(origin, end, AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), kNpcSolid, this, 0, &trace);
	if (trace.fraction == 1.0f && !GetGroundEntity())
		return false;

	const int landSequence = SelectWeightedSequence(ACT_ANTLION_LAND);
	// Once the landing sequence plays, the dust, sound and hit below must not run again.
	if (landSequence >= 0 && GetSequence() == landSequence)
		return IsSequenceFinished();

	if (m_bWingsOpen)
		SetWings(false);
	VacateSquadSlot();
	SetIdealActivity(ACT_ANTLION_LAND);
	CreateDust(false);
	EmitSound("NPC_Antlion.Land");
	if (CBasePlayer* player = ToBasePlayer(GetEnemy()))
	{
		if (!player->IsInAVehicle())
			MeleeAttack(100.0f, sk_antlion_swipe_damage.GetFloat(), QAngle(4, 0, 0), Vector(-250, 1, 1));
	}
	SetAbsVelocity(GetAbsVelocity() * 0.33f);
	// Still false on touchdown, so the jump task stays active while the landing animation plays.
	return false;
}

// Stuck means no ground entity, or that lines dropped from the four hull corners all miss. A
// single hit counts as support.
bool CNPC_Antlion::IsStuckUnsupported()
{
	if (!GetGroundEntity())
		return true;
	const Vector origin = GetAbsOrigin();
	const Vector mins = AI_HullMins(GetHullType());
	// The lines reach down half the hull's height, so a hull 72 units tall is tested 36 units
	// down.
	const float drop = (AI_HullMaxs(GetHullType()).z - mins.z) * 0.5f;
	const float xs[] = {mins.x, -mins.x};
	const float ys[] = {mins.y, -mins.y};
	for (float x : xs)
	{
		for (float y : ys)
		{
			const Vector corner = origin + Vector(x, y, 0);
			TraceResult trace;
			UTIL_TraceLine(corner, corner - Vector(0, 0, drop), kNpcSolid, this, GetCollisionGroup(), &trace);
			if (trace.fraction < 1.0f)
				return false;
		}
	}
	return true;
}

int CNPC_Antlion::ForcedEscapeJump()
{
	int x = 0, y = 0;
	// Zero for both axes would give no direction, so it is rolled again, leaving eight possible
	// headings.
	while (x == 0 && y == 0)
	{
		x = EngineRandomInt(-1, 1);
		y = EngineRandomInt(-1, 1);
	}
	Vector direction(static_cast<float>(x), static_cast<float>(y), 0.0f);
	NormalizeVector(direction);
	SetGroundEntity(nullptr);
	// Normalizing keeps diagonals at the same speed: (1, 1) becomes about (362, 362, 256).
	m_vecSavedJump = direction * 512.0f + Vector(0, 0, 256);
	m_bForcedStuckJump = true;
	return SCHED_ANTLION_JUMP;
}

// --- burrowing ------------------------------------------------------------------------------------------------------

bool CNPC_Antlion::FindBurrowPoint(const Vector& origin, float radius, bool burrowOut, bool excludeNear)
{
	CHintCriteria criteria;
	criteria.SetHintType(HINT_ANTLION_BURROW_POINT);
	criteria.SetFlags(bits_HINT_NODE_NEAREST);
	// Burrowing in needs a route to the hint, so success depends on the navigator accepting the
	// goal.
	if (!burrowOut)
	{
		criteria.AddIncludePosition(origin, radius);
		if (excludeNear)
			criteria.AddExcludePosition(origin, 128.0f);
		CAI_Hint* hint = CAI_HintManager::FindHint(this, origin, criteria);
		if (!hint)
			return false;
		SetHintNode(hint);
		AI_NavGoal_t goal(GOALTYPE_LOCATION, hint->GetPosition(GetHullType()), ACT_RUN);
		return GetNavigator()->SetGoal(goal);
	}

	// Context 1 makes IsValidHintType test each hint it is asked about for clearance. It is reset
	// right after the search, before any return, so later searches are not filtered.
	m_iContext = 1;
	if (CBaseEntity* enemy = GetEnemy())
		criteria.AddIncludePosition(enemy->GetAbsOrigin(), radius);
	CAI_Hint* hint = CAI_HintManager::FindHint(this, origin, criteria);
	m_iContext = -1;
	if (!hint)
		return false;
	SetHintNode(hint);
	// Coming out needs no route: the antlion is placed directly on the hint.
	UTIL_SetOrigin(this, hint->GetPosition(GetHullType()));
	return true;
}

bool CNPC_Antlion::IsValidHintType(CAI_Hint* hint)
{
	if (m_iContext == 1)
		return hint && CheckUnburrowClearance(hint->GetPosition(GetHullType()));
	return true;
}

// Sweeps the hull up one unit. If a physics object other than a vehicle blocks it, the area is
// blasted, but the answer is still false and the caller has to try again later.
bool CNPC_Antlion::CheckUnburrowClearance(const Vector& position)
{
	TraceResult trace;
	UTIL_TraceHull(position, position + Vector(0, 0, 1), AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), kNpcSolid, this, 0, &trace);
	if (!trace.startsolid && !trace.allsolid && trace.fraction == 1.0f)
		return true;
	CBaseEntity* blocker = TraceHitEntity(trace);
	if (blocker && blocker->VPhysicsGetObject() && !blocker->GetServerVehicle())
		ClearBurrowPoint(position);
	return false;
}

void CNPC_Antlion::ClearBurrowPoint(const Vector& position)
{
	UTIL_ScreenShake(position, 1.0f, 80.0f, 1.0f, 256.0f, SHAKE_START);
	CBaseEntity* list[128];
	const int count = UTIL_EntitiesInSphere(list, 128, position, 128.0f, 0);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = list[i];
		if (!entity || entity->GetTakeDamage() == 0 || entity->Classify() == kClassPlayer)
			continue;
		IPhysicsObject* physics = entity->VPhysicsGetObject();
		if (!physics)
			continue;
		// The added 16 units tilt the push upward. An object level with the point and 48 units
		// away is pushed by about 237 sideways and 79 up.
		Vector direction = entity->BodyTarget(position) - position + Vector(0, 0, 16);
		const float distance = NormalizeVector(direction);
		Vector point;
		entity->CollisionProp()->RandomPointInBounds(Vector(0, 0, 0), Vector(1, 1, 1), &point);
		// The sphere query can return an entity whose body target lies farther off, so the
		// distance is tested again, with the upward tilt included.
		if (distance <= 128.0f)
		{
			physics->Wake();
			physics->ApplyForceOffset(direction * 250.0f, point);
		}
	}
}

// Makes the antlion audible, solid and damageable again, and turns it toward its enemy by yaw
// alone. It leaves EFFECTF_NODRAW and FL_NOTARGET as they are.
void CNPC_Antlion::Emerge()
{
	m_bStartBurrowed = false;
	SetWings(false);
	RemoveSpawnFlags(SF_ANTLION_GAG);
	RemoveSolidFlags(SOLIDF_NOT_SOLID);
	SetTakeDamage(2);
	SetGroundEntity(nullptr);
	if (CBaseEntity* enemy = GetEnemy())
	{
		const Vector toward = enemy->GetAbsOrigin() - GetAbsOrigin();
		QAngle angles = GetAbsAngles();
		angles.y = UTIL_VecToYaw(toward);
		SetLocalAngles(angles);
	}
}

void CNPC_Antlion::PrepareBurrow()
{
	SetWings(false);
	AddSpawnFlags(SF_ANTLION_GAG);
}

// Without remove the antlion is only hidden and can come up again. With remove the owner is told
// and the entity is deleted shortly after.
void CNPC_Antlion::Vanish(bool remove)
{
	AddEffects(EFFECTF_NODRAW);
	AddFlag(FL_NOTARGET);
	AddSpawnFlags(SF_ANTLION_GAG);
	if (!remove)
		return;
	if (CBaseEntity* owner = GetOwnerEntity())
	{
		owner->DeathNotice(this);
		SetOwnerEntity(nullptr);
	}
	// Deletion waits for a later think because StartTask still calls TaskComplete on this object
	// after Vanish returns.
	SetThink(&CNPC_Antlion::SubmergeThink);
	SetNextThink(Now() + 0.1f);
}

void CNPC_Antlion::SubmergeThink() { UTIL_Remove(this); }

void CNPC_Antlion::CreateDust(bool impactEffect)
{
	TraceResult trace;
	UTIL_TraceLine(GetAbsOrigin() + Vector(0, 0, 1), GetAbsOrigin() - Vector(0, 0, 64), 0x3400B, this, 0, &trace);
	if (trace.fraction == 1.0f)
		return;
	const char material = SurfaceGameMaterial(trace);
	if (material != 'C' && material != 'D' && material != 'N')
		return;
	const QAngle& angles = GetAbsAngles();
	SendAntlionDust(trace.endpos + Vector(0, 0, 24), Vector(angles.x, angles.y, angles.z));
	if (impactEffect)
		UTIL_ImpactTrace(&trace, 0, "Antlion.Unburrow");
}

void CNPC_Antlion::BurrowUse(CBaseEntity* activator, CBaseEntity* caller, UseMode, float)
{
	// Clearing the use handler first makes the call work once only.
	SetUse(nullptr);
	RemoveSpawnFlags(SF_ANTLION_GAG);
	// Only a player's own use makes the one who set it off the enemy; a relay's use does not.
	if (activator && caller && caller->IsPlayer())
		SetEnemy(activator);
	SetSchedule(SCHED_ANTLION_WAIT_UNBORROW);
}

// StartTask calls this with the overlap test and RunTask repeats it without. The task is completed
// here only if there is no ground entity; otherwise RunTask ends it.
void CNPC_Antlion::StartDismount(bool testOverlap)
{
	CBaseEntity* ground = GetGroundEntity();
	if (!ground)
	{
		TaskComplete();
		return;
	}
	if (testOverlap)
	{
		CTraceFilterAntlion filter(this);
		TraceResult trace;
		UTIL_TraceHull(GetAbsOrigin(), GetAbsOrigin(), AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), kDismountOverlapMask, &filter, &trace);
		// An antlion overlapping another one is killed instead of thrown: at 30 health it takes 31
		// damage.
		if (IsAntlion(TraceHitEntity(trace)))
		{
			CTakeDamageInfo info(this, this, static_cast<float>(GetHealth() + 1), 0);
			OnTakeDamage(info);
			return;
		}
	}
	Vector forward;
	ground->GetVectors(&forward, nullptr, nullptr);
	SetGroundEntity(nullptr);
	UTIL_SetOrigin(this, GetAbsOrigin() + Vector(0, 0, 1));
	// Throws the antlion toward the back of whatever it stands on, with some lift.
	SetAbsVelocity(forward * -200.0f + Vector(0, 0, 100));
	SetActivity(ACT_ANTLION_FLIP);
}
