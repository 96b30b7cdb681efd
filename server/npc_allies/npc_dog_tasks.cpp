// The dog's tasks: routing to a prop, pulling it to the hand, throwing it to
// the player and waiting to catch it again, with the animation events that
// fasten and launch it.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/beam.h"
#include "server/effects/temp_entities.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/npc_allies/npc_dog.h"
#include "server/player/player.h"
#include "server/world/toss.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/physics/contents.h"
#include "shared/physics/physics_flags.h"

// Drives a game of fetch through scheduled tasks, where StartTask sets an animation, goal or timer
// and RunTask polls until the task completes or fails. The prop handle is the shared state:
// routing picks a prop and claims it, pulling accelerates it to the hand, and animation events
// fasten and launch it. The throw then sets the two times that the waiting task reads, one for
// when the dog may reach for the prop and one for when it gives up. Having the object and having
// it fastened are separate states, because the has-object flag can be set by distance before the
// animation event parents the prop.
extern ConVar dog_max_wait_time;

namespace
{
// Nearer than this the dog walks to a prop, farther it runs.
constexpr float kWalkDistance = 128.0f;
// A thrown prop this near the hand is pulled in; up to the far limit the dog runs to meet it.
constexpr float kPullDistance = 200.0f;
constexpr float kInterceptDistance = 400.0f;
// How far a thrown player's aim point is scattered on each horizontal axis.
constexpr float kAimScatter = 128.0f;

// A missing physics object counts as not held, so callers that go on to use the object need their
// own null test.
bool DogTasksIsPlayerHeld(IPhysicsObject* physics) { return physics && (physics->GetGameFlags() & PHYSF_PLAYER_HELD) != 0; }

// Works on a copy, so callers can pass a const vector or a temporary.
Vector Normalised(Vector v)
{
	NormalizeVector(v);
	return v;
}

Vector Forward(const QAngle& angles)
{
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	return forward;
}
} // namespace

// The position starts as the dog's own origin, so there is a defined value to return if the
// attachment lookup writes none.
Vector CNPC_Dog::HandPosition()
{
	Vector position = GetAbsOrigin();
	QAngle angles;
	GetAttachment(m_iPhysGunAttachment, position, angles);
	return position;
}

// All three tests are needed: a prop can be parented without being fastened, and a motionless prop
// need not be in this dog's hand.
bool CNPC_Dog::IsFastened(CBaseEntity* prop) const
{
	return prop && prop->GetMoveParent() == this && prop->GetMoveType() == MOVETYPE_NONE;
}

void CNPC_Dog::ReleaseFromHand(CBaseEntity* prop)
{
	// Only a prop the hand fastened gets its kept move type back: one that was merely pulled along (its
	// pickup event never came) still moves as it did.
	const bool fastened = IsFastened(prop);
	// The fastened test has to come before this line. Clearing the parent makes IsFastened false,
	// and the prop would then stay at MOVETYPE_NONE.
	prop->SetParent(nullptr);
	if (fastened)
		prop->SetMoveType(m_iContainerMoveType);
}

void CNPC_Dog::ReleaseOwnership(CBaseEntity* prop)
{
	if (prop)
		prop->SetOwnerEntity(nullptr);
}

// --- routes ----------------------------------------------------------------------------------------------------------

bool CNPC_Dog::GoToStandingPoint(CBaseEntity* prop, Vector* point)
{
	const Vector centre = prop->WorldSpaceCenter();
	Vector away = Normalised(GetAbsOrigin() - centre);
	// Height is dropped after normalising, so kStandOff is the largest horizontal distance, not a
	// fixed one. With the dog 60 units away on the ground plane and 80 below the centre, the unit
	// vector's horizontal part is 0.6 and the point lies 57.6 units out. The point keeps the
	// height of the prop's centre.
	away.z = 0.0f;
	*point = centre + away * kStandOff;
	// The gait depends on the distance to the standing point, not to the prop. A level prop 200
	// units away has its point 104 units away, so the dog walks.
	const int activity = (*point - GetAbsOrigin()).Length() <= kWalkDistance ? ACT_WALK : ACT_RUN;
	const AI_NavGoal_t goal(GOALTYPE_LOCATION, *point, activity, -1.0f, 0, nullptr);
	// The result reports whether a route was found; the route task uses it to drop this prop and
	// try another.
	return GetNavigator()->SetGoal(goal, AIN_NO_PATH_TASK_FAIL);
}

bool CNPC_Dog::SetGoalNearProp(CBaseEntity* prop)
{
	// A prop that already has an owner keeps it. The collision filter is evaluated again only when
	// the owner really changes here.
	if (!prop->GetOwnerEntity())
	{
		prop->SetOwnerEntity(this);
		if (IPhysicsObject* physics = prop->VPhysicsGetObject())
			physics->RecheckCollisionFilter();
	}
	Vector point;
	return GoToStandingPoint(prop, &point);
}

void CNPC_Dog::StartRouteTask()
{
	// The result is ignored because the handle is what counts, and it is read again on the next
	// line.
	FindPhysicsObject(m_sObjectName != STRING_NONE ? STRING(m_sObjectName) : "");
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	if (!prop)
	{
		// The task is left running on purpose: RunRouteTask routes to whatever this search set, or
		// searches once more and fails if there is still nothing.
		FindPhysicsObject(nullptr);
		return;
	}
	if (SetGoalNearProp(prop))
	{
		TaskComplete();
		return;
	}
	AddUnreachableObject(prop);
	// The prop just tried is excluded and a replacement is looked for at once, but the route to it
	// is left to RunRouteTask.
	FindPhysicsObject(nullptr, prop);
	m_flTimeToCatch = Now() + 0.1f;
	m_flNextSwat = Now() + 0.1f;
	GetNavigator()->ClearGoal();
}

void CNPC_Dog::RunRouteTask()
{
	// Reached with an empty handle after a failed route, since the code below clears it. Each run
	// therefore tries one candidate, and the task fails only when the search finds none.
	if (!m_hPhysicsEnt.Get() && !FindPhysicsObject(nullptr))
	{
		TaskFail("Can't find an object I like!");
		return;
	}
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	if (SetGoalNearProp(prop))
	{
		TaskComplete();
		return;
	}
	m_flTimeToCatch = Now() + 0.1f;
	m_flNextSwat = Now() + 0.1f;
	// Marking the prop before clearing the handle keeps the next run from choosing it again.
	AddUnreachableObject(prop);
	m_hPhysicsEnt = nullptr;
	GetNavigator()->ClearGoal();
}

void CNPC_Dog::RunFollowMovingProp()
{
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	// Scripts control the dog's movement themselves, so the chase stays out of their way.
	if (GetState() == NPC_STATE_SCRIPT || IsInAScript() || !prop)
		return;
	IPhysicsObject* physics = prop->VPhysicsGetObject();
	if (!physics)
	{
		DevWarning("npc_dog TASK_WAIT_FOR_MOVEMENT with NULL m_hPhysicsEnt->VPhysicsGetObject\n");
		return;
	}
	// The wait fails, yet the dog keeps after the prop in the player's hands this think (a completion that
	// follows leaves the task failed).
	if (DogTasksIsPlayerHeld(physics))
		TaskFail("Player picked it up!");
	// A sleeping prop has come to rest and an active goal is already being followed; neither needs
	// a new route.
	if (physics->IsAsleep() || GetNavigator()->IsGoalActive())
		return;
	// The prop rolls away and the dog stands still: it goes after it.
	GetNavigator()->ClearGoal();
	Vector point;
	GoToStandingPoint(prop, &point);
	// Being within 96 units of the standing point is close enough to end the movement, even if the
	// new goal found no route.
	if ((GetAbsOrigin() - point).Length() <= kStandOff)
	{
		TaskComplete();
		GetNavigator()->StopMoving(true);
	}
}

void CNPC_Dog::RunDogWait()
{
	// There is no return here, so the dog still turns to the prop in the think that ends the wait.
	if (IsWaitFinished())
		TaskComplete();
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	// A prop the dog already has moves with it, so turning towards it would serve nothing.
	if (prop && !m_bHasObject)
	{
		GetMotor()->SetIdealYawToTargetWithNoise(prop->GetAbsOrigin(), 0.0f);
		GetMotor()->UpdateYaw(-1.0f);
	}
}

// --- tasks -------------------------------------------------------------------------------------------------------------

void CNPC_Dog::StartTask(const ScheduleTask* task)
{
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	switch (task->iTask)
	{
	case TASK_DOG_DELAY_SWAT:
		m_flNextSwat = Now() + task->flTaskData;
		TaskComplete();
		break;
	case TASK_DOG_GET_PATH_TO_PHYSOBJ:
		StartRouteTask();
		break;
	case TASK_DOG_PICKUP_ITEM:
		// Starting only selects the animation. PullObject then runs until the prop is in reach,
		// while the animation's event does the fastening through PickupObject.
		if (!prop)
			TaskFail("Physics ent NULL");
		else
			SetIdealActivity(ACT_DOG_PICKUP);
		break;
	case TASK_DOG_LAUNCH_ITEM:
		if (!prop)
			TaskFail("Physics ent NULL");
		else if (m_bHasObject)
			SetIdealActivity(ACT_DOG_THROW);
		else
			TaskFail("Don't have the item!");
		break;
	case TASK_DOG_FACE_OBJECT:
		if (!prop)
		{
			TaskFail("Physics ent NULL");
			break;
		}
		GetMotor()->SetIdealYaw(UTIL_VecToYaw(Normalised(prop->WorldSpaceCenter() - GetAbsOrigin())));
		TaskComplete();
		break;
	case TASK_DOG_WAIT_FOR_OBJECT:
		SetIdealActivity(ACT_DOG_WAITING);
		break;
	case TASK_DOG_CATCH_OBJECT:
		SetIdealActivity(ACT_DOG_CATCH);
		break;
	case TASK_DOG_WAIT_FOR_PLAYER_TO_FACE:
		// Tested at the start as well as in RunTask, so a player who is already looking costs no
		// extra think.
		if (IsPlayerWatching())
			TaskComplete();
		break;
	default:
		BaseClass::StartTask(task);
		break;
	}
}

void CNPC_Dog::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_DOG_GET_PATH_TO_PHYSOBJ:
		RunRouteTask();
		break;
	case TASK_DOG_PICKUP_ITEM:
		PullObject(false);
		break;
	case TASK_DOG_LAUNCH_ITEM:
		if (IsSequenceFinished())
		{
			// The throw itself happens at an animation event inside the sequence. Ownership is
			// kept until the sequence ends, so the prop still belongs to the dog as it leaves the
			// hand.
			ReleaseOwnership(m_hPhysicsEnt.Get());
			TaskComplete();
		}
		break;
	case TASK_DOG_WAIT_FOR_OBJECT:
		RunWaitForObject();
		break;
	case TASK_DOG_CATCH_OBJECT:
		if (IsSequenceFinished())
		{
			m_flTimeToCatch = 0.0f;
			TaskComplete();
		}
		break;
	case TASK_DOG_WAIT_FOR_PLAYER_TO_FACE:
		if (IsPlayerWatching())
			TaskComplete();
		break;
	case TASK_WAIT:
		RunDogWait();
		break;
	case TASK_WAIT_FOR_MOVEMENT:
		// The chase runs first and may already complete or fail the task; the base movement
		// handling still follows in the same think.
		RunFollowMovingProp();
		BaseClass::RunTask(task);
		break;
	default:
		BaseClass::RunTask(task);
		break;
	}
}

// --- pulling, fastening and throwing -------------------------------------------------------------------------------------

void CNPC_Dog::PullObject(bool holding)
{
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	if (!prop)
	{
		TaskFail("Ack! No Phys Object!");
		return;
	}
	IPhysicsObject* physics = prop->VPhysicsGetObject();
	if (!physics)
	{
		TaskFail("Pulling object with no Phys Object?!");
		return;
	}
	SetupPullBeams();
	const Vector toHand = HandPosition() - prop->WorldSpaceCenter();
	const float distance = toHand.Length();
	// When holding is set this exit is skipped, so the call keeps steering the prop and never
	// completes the task.
	if (!holding && distance <= kReachDistance)
	{
		prop->SetOwnerEntity(this);
		GetNavigator()->StopMoving(true);
		m_OnPickup.FireOutput(this, this);
		m_bHasObject = true;
		ClearBeams();
		TaskComplete();
		return;
	}
	Vector velocity, angular;
	physics->GetVelocity(&velocity, &angular);
	// Old velocity is mostly discarded before the pull is added, so speed follows the distance and
	// cannot build up. A prop 100 units away and closing at 50 gets 0.1 * 50 + 4 * 100 = 405 units
	// per second.
	velocity *= holding ? 0.2f : 0.1f;
	angular *= 0.8f;
	physics->SetVelocity(&velocity, &angular);
	const Vector pull = toHand * 4.0f;
	physics->AddVelocity(&pull, nullptr);
}

void CNPC_Dog::HandleAnimEvent(animevent_t* event)
{
	// The event numbers are assigned at registration and are not constants, so they are compared
	// one by one and cannot be case labels.
	if (event->event == AE_DOG_THROW)
	{
		ThrowObject(event->options);
		return;
	}
	if (event->event == AE_DOG_PICKUP || event->event == AE_DOG_CATCH || event->event == AE_DOG_PICKUP_NOEFFECT)
	{
		// The choice made at pickup lasts until the throw, where it decides whether LaunchEffects
		// runs.
		m_bBeamEffects = event->event != AE_DOG_PICKUP_NOEFFECT;
		PickupObject(event->options);
		return;
	}
	BaseClass::HandleAnimEvent(event);
}

void CNPC_Dog::PickupObject(const char* attachmentName)
{
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	if (!prop)
		return;
	const int named = attachmentName && *attachmentName ? LookupAttachment(attachmentName) : 0;
	// An empty or unknown name falls back to the hand attachment, as an index of 0 or less is not
	// a usable one.
	const int attachment = named > 0 ? named : m_iPhysGunAttachment;
	IPhysicsObject* physics = prop->VPhysicsGetObject();
	if (physics)
	{
		// This shadow controller stays on the physics object until ThrowObject removes it.
		physics->SetShadow(10000.0f, 10000.0f, false, false);
		physics->UpdateShadow(GetAbsOrigin(), GetAbsAngles(), false, 0.0f);
	}
	// A prop already fastened to the hand (a pickup sequence that plays again) keeps the move type it had
	// before the first time: taking "none" for its own would freeze it in the air once thrown.
	if (!IsFastened(prop))
		m_iContainerMoveType = prop->GetMoveType();
	prop->SetMoveType(MOVETYPE_NONE);
	prop->SetParent(this, attachment);
	// Local coordinates are relative to the attachment once the parent is set, so zeroing them
	// seats the prop exactly on it.
	prop->SetLocalOrigin(vec3_origin);
	prop->SetLocalAngles(vec3_angle);
	prop->SetGroundEntity(nullptr);
	if (!prop->GetOwnerEntity())
		prop->SetOwnerEntity(this);
	if (physics)
		physics->RecheckCollisionFilter();
	m_bHasObject = true;
	m_OnPickup.FireOutput(this, this);
}

void CNPC_Dog::ThrowObject(const char* attachmentName)
{
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	if (!prop)
		return;
	// The prop must leave the hand before it gets a velocity; a parented prop with no move type
	// would not fly.
	ReleaseFromHand(prop);
	prop->SetOwnerEntity(this);
	m_bHasObject = false;
	IPhysicsObject* physics = prop->VPhysicsGetObject();
	// Without physics the prop is still let go, but no throw output is fired and no timers are
	// set.
	if (!physics)
		return;

	// The same spin on every throw, drawn from a range of no width.
	const float mass = physics->GetMass();
	const Vector spin = EngineRandomVector(Vector(-250.0f, -250.0f, -250.0f), Vector(-250.0f, -250.0f, -250.0f)) /
						(mass > 0.0f ? mass : 1.0f);

	// Discards cached bones so the attachment below is read from the current pose of the throw
	// animation.
	InvalidateBoneCache();
	const int named = attachmentName && *attachmentName ? LookupAttachment(attachmentName) : 0;
	Vector start = GetAbsOrigin();
	QAngle startAngles;
	GetAttachment(named > 0 ? named : m_iPhysGunAttachment, start, startAngles);

	physics->Wake();
	// Undoes the SetShadow of PickupObject; a controller left in place would go on steering the
	// prop against the throw.
	physics->RemoveShadowController();
	physics->SetPosition(prop->GetAbsOrigin(), prop->GetAbsAngles(), true);
	physics->RecheckCollisionFilter();
	physics->RecheckContactPoints();

	// The fallback is stored, so later throws also go to the player until another target is set.
	if (!m_hThrowTarget.Get())
		m_hThrowTarget = UTIL_GetLocalPlayer();
	CBaseEntity* target = m_hThrowTarget.Get();
	if (target)
	{
		Vector aim = target->GetAbsOrigin();
		if (target->IsPlayer())
		{
			aim.x += EngineRandomFloat(-kAimScatter, kAimScatter);
			aim.y += EngineRandomFloat(-kAimScatter, kAimScatter);
		}
		Vector velocity = ComputeTossVelocity(this, start, aim, m_flThrowArcModifier, 1.0f, true);
		// A zero vector means no toss could be worked out. The prop is then thrown forward and up
		// at 45 degrees with a speed of 30 times its mass: 10 kg gives 300 units per second.
		if (velocity == vec3_origin)
		{
			Vector forward, right, up;
			GetVectors(&forward, &right, &up);
			velocity = Normalised(forward + up) * mass * 30.0f;
		}
		CBasePlayer* player = target->IsPlayer() ? static_cast<CBasePlayer*>(target) : nullptr;
		CBaseEntity* vehicle = player ? player->GetVehicleEntity() : nullptr;
		// Leads a moving target by half its velocity. For a player in a vehicle, the vehicle's
		// velocity is the one used.
		velocity += (vehicle ? vehicle->GetSmoothedVelocity() : target->GetSmoothedVelocity()) * 0.5f;

		// The air slows the prop over its flight: add back what the drag along the throw takes.
		// (A throw that comes out without speed, however unlikely, is left as it is instead of dividing by zero.)
		const float speed = velocity.Length();
		if (speed > 0.0f)
		{
			const float flightTime = 1000.0f / speed;
			const Vector direction = velocity / speed;
			const float drag = physics->CalculateLinearDrag(direction);
			velocity += direction * (drag * drag / flightTime);
		}
		physics->SetVelocity(&velocity, &spin);
		m_flTimeToCatch = Now() + dog_max_wait_time.GetFloat();
		const float finalSpeed = velocity.Length();
		// The dog does not reach for the prop before this time, or its pull would cancel the throw
		// at once. A final speed of 500 gives 1000 / 500 = 2 seconds.
		m_flTimeToPull = Now() + (finalSpeed > 0.0f ? 1000.0f / finalSpeed : 0.0f);
	}

	m_OnThrow.FireOutput(this, this);
	ClearBeams();
	if (m_bBeamEffects)
		LaunchEffects(prop, start);
}

void CNPC_Dog::LaunchEffects(CBaseEntity* prop, const Vector& start)
{
	EmitSound("Weapon_PhysCannon.Launch");
	const Vector centre = prop->WorldSpaceCenter();
	if (CBeam* beam = CBeam::BeamCreate("sprites/orangelight1.vmt", 1.8f))
	{
		beam->PointEntInit(centre, this);
		beam->SetEndAttachment(m_iPhysGunAttachment);
		beam->SetWidth(6.4f);
		beam->SetEndWidth(12.8f);
		beam->SetBrightness(255);
		beam->SetColor(255, 255, 255);
		beam->LiveForTime(0.2f);
		beam->RelinkBeam();
		beam->SetNoise(2.0f);
	}
	// The effects interface may be absent, in which case the beam and sound are the whole effect.
	if (g_pTempEntsSystem)
	{
		CPVSFilter filter(centre);
		const Vector scatter = RandomVectorInRange(-1.0f, 1.0f);
		// The burst sits 4 units from the prop's centre towards the hand, on the side the throw
		// came from.
		g_pTempEntsSystem->GaussExplosion(filter, 0.0f, centre - Normalised(centre - start) * 4.0f, scatter, 0);
	}
}

// --- watching and catching --------------------------------------------------------------------------------------------

bool CNPC_Dog::IsPlayerWatching()
{
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!player)
		return false;
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	// Two separate tests: the prop must be in unobstructed sight of the player, while the view
	// cone is checked against the dog. With no prop only the cone counts.
	if (prop && !player->FVisible(prop, HITS_OPAQUE))
		return false;
	return player->FInViewCone(WorldSpaceCenter());
}

void CNPC_Dog::RunWaitForObject()
{
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	if (!prop)
	{
		GetNavigator()->StopMoving(true);
		ClearBeams();
		TaskFail("No Physics Object!");
		return;
	}
	if (!FVisible(prop, HITS_OPAQUE))
	{
		// A time of zero counts as run out for any later wait.
		m_flTimeToCatch = 0.0f;
		ClearBeams();
		TaskFail("Lost sight of the object!");
		ReleaseOwnership(prop);
		return;
	}
	// Claimed again on every run, since the prop may have changed owner while the player had it.
	prop->SetOwnerEntity(this);
	const Vector forward = Forward(GetAbsAngles());
	const Vector hand = HandPosition();
	const Vector centre = prop->WorldSpaceCenter();
	const float distance = (centre - hand).Length();
	const Vector toProp = Normalised(centre - hand);
	SetAimDirection(centre - GetAbsOrigin());

	CBasePlayer* player = UTIL_GetLocalPlayer();
	// With no player this equals the hand distance, so the test 2 * distance < playerDistance
	// below is false and the dog does not reach.
	const float playerDistance = player ? (player->GetAbsOrigin() - centre).Length() : distance;

	IPhysicsObject* physics = prop->VPhysicsGetObject();
	if (!physics)
		DevWarning("npc_dog:  TASK_DOG_WAIT_FOR_OBJECT with m_hPhysicsEnt->VPhysicsGetObject == NULL\n");
	// Once the prop is nearer the hand than half its way from the player, the dog reaches for it.
	else if (!DogTasksIsPlayerHeld(physics) && 2.0f * distance < playerDistance && Now() >= m_flTimeToPull)
	{
		// For example, a prop 150 units from the hand and 400 from the player qualifies, as 300 <
		// 400. At 250 from the player it does not, and the dog leaves it alone.
		Vector velocity, angular;
		physics->GetVelocity(&velocity, &angular);
		const Vector flying = Normalised(velocity);
		if (distance <= kPullDistance)
		{
			Vector slowed = velocity * 0.1f;
			Vector turning = angular * 0.8f;
			physics->SetVelocity(&slowed, &turning);
			// Equals twice the offset to the hand: at 150 units it adds 300 units per second, a
			// gentler pull than PullObject's factor of 4.
			const Vector pull = Normalised(hand - centre) * distance * 2.0f;
			physics->AddVelocity(&pull, nullptr);
			SetupPullBeams();
		}
		// The dot product is near -1 when the prop flies straight at the dog's front, and then it
		// stays put and lets it come. It moves only for a prop crossing its view or heading away.
		if (distance >= kPullDistance && distance <= kInterceptDistance && DotProduct(forward, flying) > -0.3f &&
			!physics->IsAsleep())
		{
			GetNavigator()->ClearGoal();
			Vector point;
			GoToStandingPoint(prop, &point);
		}
	}

	// Below 0.2 the prop is more than about 78 degrees off the facing direction; smaller angles
	// cause no turning.
	if (DotProduct(toProp, forward) < 0.2f)
	{
		GetMotor()->SetIdealYawToTargetWithNoise(prop->GetAbsOrigin(), 0.0f);
		GetMotor()->UpdateYaw(-1.0f);
	}

	// Tested before the catch, so a prop that arrives after the time has run out is not taken. The
	// wait-and-catch mode switches the limit off.
	if (m_flTimeToCatch < Now() && !m_bDoWaitforObjectBehavior)
	{
		ReleaseOwnership(prop);
		m_flTimeToCatch = 0.0f;
		ClearBeams();
		TaskFail("Done waiting!");
		return;
	}

	// The distance is the one measured at the top, before any pull. A prop still in the player's
	// hands is not caught, however near it is.
	if (physics && distance <= kReachDistance && !DogTasksIsPlayerHeld(physics))
	{
		const Vector zero = vec3_origin;
		physics->SetVelocity(&zero, &zero);
		GetNavigator()->StopMoving(true);
		m_OnCatch.FireOutput(this, this);
		// Only the flag is set here; the prop is parented when the catch animation's event calls
		// PickupObject.
		m_bHasObject = true;
		ClearBeams();
		TaskComplete();
	}
}
