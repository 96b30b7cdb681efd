// The player's physics shadow: the boxes physics objects feel and push, and the
// reconciliation of where the movement put the player with where physics did.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/physics_engine.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/player/player_move.h"
#include "shared/movement/gamemovement.h"
#include "shared/physics/physics_flags.h"
#include "shared/physics/physics_setup.h"
#include "platform/quenlib/qstrings.h"

// When nonzero, VPhysicsShadowUpdate draws two boxes before it compares them: red where the
// movement left the player, blue where the shadow ended up.
ConVar physicsshadowupdate_render("physicsshadowupdate_render", "0", 0);

namespace
{
constexpr float kShadowMass = 85.0f;
constexpr float kPushMassLimit = 350.0f;
constexpr float kPushSpeedLimit = 50.0f;
constexpr int kCollisionGroupPlayerMovement = 8;
constexpr int kMoveTypeVPhysics = 6;
constexpr int kSolidVPhysics = 6;
constexpr int kObjectFlags = 0x11; // the shadow collides only with what pushes it, and is never deleted by physics

// The convar is looked up by name on each call. The fallback answers when there is no registry or
// the name is not registered.
float CvarValue(const char* name, float fallback)
{
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	return var ? var->GetFloat() : fallback;
}

// When this is on, InitVCollision makes no shadows and VPhysicsShadowUpdate returns at once, so
// the movement's result stands alone.
bool TurboPhysics() { return CvarValue("sv_turbophysics", 0.0f) != 0.0f; }

// Returns null without a physics environment or a model, so callers can pass on a model that was
// never built. The new shadow starts with collisions off; SetVCollisionState later turns on the
// one in use.
IPhysicsObject* MakeShadow(CBasePlayer* player, PhysicsShape* model, const char* name)
{
	if (!physenv || !model)
		return nullptr;
	solid_t solid;
	PhysGetDefaultSolid(solid);
	Q_strncpy(solid.surfaceprop, "player", sizeof(solid.surfaceprop));
	solid.params.mass = kShadowMass;
	// With inertia this large, contacts practically cannot turn the box, so it stays upright like
	// the player's hull.
	solid.params.inertia = 1.0e24f;
	solid.params.dragCoefficient = 0.0f;
	solid.params.enableCollisions = false;
	IPhysicsObject* object =
		PhysModelCreateCustom(player, model, player->GetAbsOrigin(), player->GetAbsAngles(), name, false, &solid);
	if (object)
	{
		object->EnableCollisions(false);
		object->SetCallbackFlags(static_cast<uint16_t>(object->GetCallbackFlags() | kObjectFlags));
	}
	return object;
}

// The ground's physics object when physics moves the ground.
IPhysicsObject* GroundObject(CBaseEntity* ground)
{
	// Null stands for any ground that physics does not move, including an object that is currently
	// not moveable.
	if (!ground || ground->GetMoveType() != kMoveTypeVPhysics)
		return nullptr;
	IPhysicsObject* object = ground->VPhysicsGetObject();
	return object && object->IsMoveable() ? object : nullptr;
}

bool Stuck(CBasePlayer* player, const Vector& at)
{
	// Start and end are the same point, so the trace only tests for overlap. It uses the player's
	// current bounds, so the answer for one spot can differ between standing and ducking.
	TraceResult trace;
	UTIL_TraceHull(at, at, player->CollisionProp()->OBBMins(), player->CollisionProp()->OBBMaxs(), HITS_PLAYERSOLID,
				   player, kCollisionGroupPlayerMovement, &trace);
	return trace.allsolid || trace.startsolid;
}
} // namespace

void CBasePlayer::InitVCollision()
{
	// Clearing the old set first makes a repeated call replace the shadows instead of adding more.
	// If one of the checks below then fails, the controller stays null, which is what the per-tick
	// methods test before doing anything.
	VPhysicsDestroyObject();
	if (TurboPhysics() || !physenv || !physcollision)
		return;
	const ViewVectors* view = g_gameRules ? g_gameRules->GetViewVectors() : nullptr;
	m_pStandModel = physcollision->BBoxToCollide(CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs());
	m_pCrouchModel = view ? physcollision->BBoxToCollide(view->m_vDuckHullMin, view->m_vDuckHullMax) : nullptr;
	m_pShadowStand = MakeShadow(this, m_pStandModel, "player_stand");
	m_pShadowCrouch = MakeShadow(this, m_pCrouchModel, "player_crouch");
	// Only the standing shadow is required. If the crouching one is missing, SetVCollisionState(1)
	// leaves the standing one in use.
	if (!m_pShadowStand)
		return;
	VPhysicsSetObject(m_pShadowStand);
	PhysAddShadow(this);
	m_pShadowController = physenv->CreatePlayerController(m_pShadowStand);
	if (m_pShadowController)
	{
		m_pShadowController->SetPushMassLimit(kPushMassLimit);
		m_pShadowController->SetPushSpeedLimit(kPushSpeedLimit);
	}
	UpdateVPhysicsPosition(GetAbsOrigin(), vec3_origin, g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
	m_nShadowCollisionState = -1; // whatever the state, it is applied
	SetVCollisionState((GetFlags() & FL_DUCKING) ? 1 : 0);
}

// The order matters: the entity's pointer is cleared first so that the base class finds no
// destroyed shadow, the controller goes before the objects it drives, and the objects go before
// the collision models they were built from. Every pointer ends up null, so a second call does no
// harm.
void CBasePlayer::VPhysicsDestroyObject()
{
	// The entity's object is one of the shadows: it goes with them.
	m_pPhysicsObject = nullptr;
	PhysRemoveShadow(this);
	if (m_pShadowController && physenv)
		physenv->DestroyPlayerController(m_pShadowController);
	m_pShadowController = nullptr;
	for (IPhysicsObject** shadow : {&m_pShadowStand, &m_pShadowCrouch})
	{
		if (*shadow)
			PhysDestroyObject(*shadow, this);
		*shadow = nullptr;
	}
	for (PhysicsShape** model : {&m_pStandModel, &m_pCrouchModel})
	{
		if (*model && physcollision)
			physcollision->DestroyCollide(*model);
		*model = nullptr;
	}
	BaseClass::VPhysicsDestroyObject();
}

// State 0 uses the standing shadow, 1 the crouching one, and 2 turns collisions off on both while
// leaving the controller and the entity's object as they were. Asking for the current state does
// nothing, which lets PostThinkVPhysics call this every time.
void CBasePlayer::SetVCollisionState(int state)
{
	if (state == m_nShadowCollisionState)
		return;
	m_nShadowCollisionState = state;
	IPhysicsObject* active = state == 1 ? m_pShadowCrouch : m_pShadowStand;
	IPhysicsObject* idle = state == 1 ? m_pShadowStand : m_pShadowCrouch;
	if (state == 2)
	{
		for (IPhysicsObject* shadow : {m_pShadowStand, m_pShadowCrouch})
		{
			if (shadow)
				shadow->EnableCollisions(false);
		}
		return;
	}
	if (!active)
		return;
	const Vector velocity = GetAbsVelocity();
	// The controller has been driving the other shadow, so this one may be far behind. It is
	// brought to the player with the player's velocity before its collisions come on.
	active->SetPosition(GetAbsOrigin(), vec3_angle, true);
	active->SetVelocity(&velocity, nullptr);
	if (idle)
		idle->EnableCollisions(false);
	active->EnableCollisions(true);
	if (m_pShadowController)
		m_pShadowController->SetObject(active);
	// The shadow in use becomes the entity's object, in place of the other.
	m_pPhysicsObject = nullptr;
	VPhysicsSetObject(active);
}

// Hands the controller its next target. A moving ground object is passed along only when it is
// rideable; a lighter one is treated as if there were none.
void CBasePlayer::UpdateVPhysicsPosition(const Vector& position, const Vector& velocity, float seconds)
{
	if (!m_pShadowController)
		return;
	CBaseEntity* ground = GetGroundEntity();
	IPhysicsObject* groundObject = GroundObject(ground);
	if (groundObject && !IsRideable(groundObject))
		groundObject = nullptr;
	m_pShadowController->Update(position, velocity, seconds, (GetFlags() & FL_ONGROUND) != 0, groundObject);
}

// The object must weigh strictly more than twice the player's shadow: with a shadow of 85, 170 is
// not enough and 171 is. Null gives false, so the result of GroundObject can be passed in
// unchecked.
bool CBasePlayer::IsRideable(IPhysicsObject* object) const
{
	const IPhysicsObject* own = VPhysicsGetObject();
	return object && own && object->GetMass() > 2.0f * own->GetMass();
}

void CBasePlayer::Touch(CBaseEntity* other)
{
	// The ground is left out because PostThinkVPhysics finds it through GroundObject. The flag set
	// here tells that method the player is up against something movable.
	if (other && other != GetGroundEntity() && other->GetMoveType() == kMoveTypeVPhysics &&
		other->GetSolid() == kSolidVPhysics && !(other->GetSolidFlags() & SOLIDF_TRIGGER))
	{
		IPhysicsObject* object = other->VPhysicsGetObject();
		if (object && object->IsMoveable())
			m_bTouchedPhysObject = true;
	}
	BaseClass::Touch(other);
}

void CBasePlayer::VPhysicsUpdate(IPhysicsObject* physics)
{
	// Physics hits the player softer than other characters.
	const float scale = m_impactEnergyScale;
	// The scale is lowered only for the base class call and then put back, so a scale of 1 acts as
	// 0.125 each time and does not shrink from call to call.
	m_impactEnergyScale *= 0.125f;
	BaseClass::VPhysicsUpdate(physics);
	m_impactEnergyScale = scale;
}

// Turns the finished movement into the shadow's next target, m_vNewVPhysicsPosition and
// m_vNewVPhysicsVelocity. On the way it picks the box that matches the player's stance and passes
// on any step the movement climbed.
void CBasePlayer::PostThinkVPhysics()
{
	if (!m_pShadowController)
		return;
	Vector position = GetAbsOrigin();
	float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.1f;
	// Zero, negative and overlong frames all become 0.1; the negated comparison also catches a
	// value that is not a number.
	if (!(frameTime > 0.0f) || frameTime > 0.1f)
		frameTime = 0.1f;
	PlayerMoveData& move = g_PlayerMoveData;
	IPhysicsObject* ground = GroundObject(GetGroundEntity());
	if (!ground && m_bTouchedPhysObject && move.m_flOutStepHeight <= 0.0f && (GetFlags() & FL_ONGROUND))
	{
		// Against a movable object the target lies halfway between where the player wanted to be
		// and where the movement stopped, so the shadow keeps pressing on it. From x = 0 at a wish
		// speed of 200 over 0.015 s the wish is 3; if the player was stopped at 1, the target is
		// 2.
		position = m_oldOrigin + move.m_vecOutWishVel * frameTime;
		position = (position + GetAbsOrigin()) * 0.5f;
	}
	int state = 0;
	if (GetMoveType() == MOVETYPE_NOCLIP || GetMoveType() == MOVETYPE_OBSERVER)
		state = 2;
	else if (GetFlags() & FL_DUCKING)
		state = 1;
	SetVCollisionState(state);
	if (!m_bTouchedPhysObject && !ground)
	{
		// With no physics object touched or underfoot, the wish velocity gives way to full speed
		// on each axis: m_flMaxspeed if set, else sv_maxspeed, else 320.
		const float speed = m_flMaxspeed > 0.0f ? m_flMaxspeed : CvarValue("sv_maxspeed", 320.0f);
		move.m_vecOutWishVel = Vector(speed, speed, speed);
	}
	if (move.m_flOutStepHeight > 0.1f)
	{
		IPhysicsObject* object = VPhysicsGetObject();
		// A step above 4 units moves the shadow straight to the player. One between 0.1 and 4 goes
		// through StepUp, cut to the free height: a step of 3 with 2 units of room gives 2.
		if (move.m_flOutStepHeight > 4.0f)
		{
			if (object)
				object->SetPosition(GetAbsOrigin(), vec3_angle, true);
		}
		else if (object)
		{
			// The step is as high as the room above the shadow allows.
			Vector at;
			object->GetPosition(&at, nullptr);
			TraceResult trace;
			UTIL_TraceHull(at, at + Vector(0, 0, move.m_flOutStepHeight), GetPlayerMins(), GetPlayerMaxs(),
						   HITS_PLAYERSOLID, this, kCollisionGroupPlayerMovement, &trace);
			m_pShadowController->StepUp(trace.endpos.z - at.z);
		}
		m_pShadowController->Jump();
	}
	// The move data is a global that outlives this call, so a height left in it would be applied
	// again next time.
	move.m_flOutStepHeight = 0.0f;
	m_vNewVPhysicsPosition = position;
	m_vNewVPhysicsVelocity = move.m_vecOutWishVel;
	m_oldOrigin = GetAbsOrigin();
}

// Runs the other way from PostThinkVPhysics: it compares where physics left the shadow with where
// the player is. Contact or moving ground lets physics win a large disagreement; without either,
// the movement's result stands unless the player is stuck there. A small disagreement is corrected
// only on moving ground with nothing else touched.
void CBasePlayer::VPhysicsShadowUpdate(IPhysicsObject* physics)
{
	if (TurboPhysics() || !m_pShadowController || !physics)
		return;
	Vector position;
	const int updates = m_pShadowController->GetShadowPosition(&position, nullptr);
	bool touched = false;
	if (physics->GetGameFlags() & PHYSF_PENETRATING)
	{
		CUtlVector<CBaseEntity*> penetrating;
		PhysGetListOfPenetratingEntities(this, penetrating);
		for (int i = 0; i < penetrating.Count() && !touched; ++i)
			touched = penetrating[i]->GetMoveType() == kMoveTypeVPhysics;
	}
	touched = touched || m_pShadowController->IsInContact() ||
			  (m_afPhysicsFlags & PLAYERF_VPHYSICS_MOTIONCONTROLLER) || IsPulledByPhysics();
	// Noclip ignores physics entirely, but m_oldOrigin is kept current so that later calls do not
	// start from a stale spot.
	if (GetMoveType() == MOVETYPE_NOCLIP)
	{
		m_oldOrigin = GetAbsOrigin();
		return;
	}
	if (CvarValue("phys_timescale", 1.0f) == 0.0f || updates == 0)
		return;
	IPhysicsObject* ground = GroundObject(GetGroundEntity());
	Vector newVelocity;
	m_pShadowController->GetShadowVelocity(&newVelocity);
	if (physicsshadowupdate_render.GetInt())
	{
		DebugOverlay_Box(GetAbsOrigin(), CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), 255, 0, 0, 24, 15.0f);
		DebugOverlay_Box(position, CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), 0, 0, 255, 24, 15.0f);
	}
	Vector delta = GetAbsOrigin() - position;
	// In the air with no contact, height counts half: a gap of 3 units becomes 1.5, whose square
	// of 2.25 stays under the limit of 4.
	if (!touched && !(GetFlags() & FL_ONGROUND))
		delta.z *= 0.5f;
	const float distanceError = delta.LengthSqr();
	const float velocityError = (newVelocity - GetAbsVelocity()).LengthSqr();
	const bool rideable = IsRideable(ground);
	// These limits are compared with squared lengths: 2 units and 10 units per second normally, 1
	// and 5 on rideable ground, where the player has to follow more closely.
	const float distanceLimit = rideable ? 1.0f : 4.0f;
	const float velocityLimit = rideable ? 25.0f : 100.0f;
	const bool large = distanceError >= distanceLimit || velocityError >= velocityLimit;

	bool correct = false;
	if (large)
	{
		if (touched || ground)
			correct = true;
		else if (Stuck(this, GetAbsOrigin()))
			UTIL_SetOrigin(this, position, true);
	}
	else if (!ground || touched)
	{
		if (touched && Stuck(this, GetAbsOrigin()))
		{
			UTIL_SetOrigin(this, position, true);
			// If the shadow's spot is blocked as well, the last resort is the origin saved by the
			// previous update.
			if (Stuck(this, position))
				UTIL_SetOrigin(this, m_oldOrigin, true);
		}
	}
	else
	{
		correct = true;
	}
	if (correct)
	{
		if (velocityError >= velocityLimit)
		{
			Vector dir = GetAbsVelocity();
			const float length = NormalizeVector(dir);
			float dot = DotProduct(newVelocity, dir);
			// Removes the part of the shadow's velocity the player already has, leaving what
			// physics added. A player at 100 along x with a shadow at (150, 30) gets (50, 30). A
			// shadow at (60, 0) gives nothing, so a mere slowdown is not passed on.
			dot = dot > length ? length : (dot < -length ? -length : dot);
			newVelocity -= dir * dot;
			// A motion controller may also slow the player, by a tenth of the shortfall: 60
			// against 100 gives -4 along the direction of travel.
			if (m_afPhysicsFlags & PLAYERF_VPHYSICS_MOTIONCONTROLLER)
				newVelocity += dir * (0.1f * (dot - length));
			// On rideable ground only the position is corrected; no impulse is added.
			if (!rideable)
			{
				const bool alternate = IsSimulatingOnAlternateTicks();
				if (!(m_afPhysicsFlags & PLAYERF_VPHYSICS_MOTIONCONTROLLER) && alternate)
					newVelocity *= 0.5f;
				ApplyAbsVelocityImpulse(newVelocity);
			}
		}
		// A blocked shadow position is not taken, though the impulse above still applies.
		if (!Stuck(this, position))
			UTIL_SetOrigin(this, position, true);
	}
	m_oldOrigin = GetAbsOrigin();
}
