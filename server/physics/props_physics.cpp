// Physics props: model props the physics engine moves, their spheres, the
// respawning and the multiplayer variants.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "server/entry/server_clock.h"
#include "server/effects/soundent.h"
#include "shared/entity/entity_consts.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_impact.h"
#include "shared/physics/entity_links.h"
#include "server/physics/physics_solids.h"
#include "server/physics/physics_pushaway.h"
#include "server/physics/props.h"
#include "server/physics/ragdoll_prop.h"
#include "server/entry/util_shared.h"
#include "brodel1/studio/studio.h"
#include "server/player/player.h"

// Physics-driven props are built here: spawning reads the model's solid, applies the map's scales
// and overrides and creates a physics object, which collisions, damage, inputs and the physics gun
// then act on. Spawn flags double as state, since waking, sticking to a wall and impaling change
// them at run time. A prop frozen at spawn is released through EnableMotion() by pickup, damage or
// a hard hit. A launch leaves marks that the first collision reads and then clears, so the order
// inside VPhysicsCollision() matters. The derived classes replace the solid with a sphere, bring a
// broken prop back, or choose a multiplayer mode.
ConVar sv_turbophysics("sv_turbophysics", "0", 0, "Turns on turbo physics");

namespace
{
// Bits of m_spawnflags, set by the map but also changed here: the first wake removes START_ASLEEP,
// StickToWorld() adds ENABLE_ON_PHYSCANNON, and Impale() and DetachImpaledRagdolls() add and
// remove HAS_ATTACHED_RAGDOLLS.
enum
{
	SF_PHYSPROP_START_ASLEEP = 0x1,
	SF_PHYSPROP_DONT_TAKE_PHYSICS_DAMAGE = 0x2,
	SF_PHYSPROP_DEBRIS = 0x4,
	SF_PHYSPROP_MOTIONDISABLED = 0x8,
	SF_PHYSPROP_ENABLE_ON_PHYSCANNON = 0x40,
	SF_PHYSPROP_NO_ROTORWASH_PUSH = 0x80,
	SF_PHYSPROP_ENABLE_PICKUP_OUTPUT = 0x100,
	SF_PHYSPROP_PREVENT_PICKUP = 0x200,
	SF_PHYSPROP_HAS_ATTACHED_RAGDOLLS = 0x800,
	SF_PHYSPROP_IS_GIB = 0x1000,
};
// What a thrown prop's first-impact traces stop at: solids, moveables, monsters, debris and hit boxes.
constexpr unsigned int kImpactMask = 0x4600400B;

// How fast a point of the object moved before an impact: its linear velocity plus its spin (degrees a
// second about the world axes, as physics reports it) about its mass centre, taken in its own frame.
Vector PointVelocityBeforeImpact(IPhysicsObject* object, const Vector& velocity, const Vector& angularVelocity,
								 const Vector& point)
{
	Vector localPoint, massCentre, localSpin;
	object->WorldToLocal(&localPoint, point);
	if (physcollision && object->GetCollide())
		physcollision->CollideGetMassCenter(object->GetCollide(), &massCentre);
	// Point, mass centre and spin have to be in one frame for the cross product, so the spin is
	// turned into the object's frame and the result turned back.
	object->WorldToLocalVector(&localSpin, angularVelocity);
	Vector spinVelocity;
	// The factor turns degrees into radians. A spin of 360 about z is 6.283 radians a second; at a
	// point (10, 10, 0) from the mass centre it gives (-62.8, 62.8, 0), which is added to the
	// linear velocity.
	object->LocalToWorldVector(&spinVelocity, CrossProduct(localSpin * 0.017453292f, localPoint - massCentre));
	return velocity + spinVelocity;
}
} // namespace

// Entries with a quoted name are what a map can set, fire or connect to. m_bAwake and the two
// launch marks have no such name, because the code itself keeps them up to date.
DATA_BEGIN(CPhysicsProp)
DATA_KEYFIELD(m_massScale, FIELD_FLOAT, "massscale")
DATA_KEYFIELD(m_inertiaScale, FIELD_FLOAT, "inertiascale")
DATA_KEYFIELD(m_damageType, FIELD_INTEGER, "Damagetype")
DATA_KEYFIELD(m_iszOverrideScript, FIELD_STRING, "overridescript")
DATA_KEYFIELD(m_damageToEnableMotion, FIELD_INTEGER, "damagetoenablemotion")
DATA_KEYFIELD(m_flForceToEnableMotion, FIELD_FLOAT, "forcetoenablemotion")
DATA_FIELD(m_bAwake, FIELD_BOOLEAN)
DATA_FIELD(m_bThrownByPlayer, FIELD_BOOLEAN)
DATA_FIELD(m_bFirstCollisionAfterLaunch, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "EnableMotion", InputEnableMotion)
DATA_INPUTFUNC(FIELD_VOID, "DisableMotion", InputDisableMotion)
DATA_INPUTFUNC(FIELD_VOID, "Wake", InputWake)
DATA_INPUTFUNC(FIELD_VOID, "Sleep", InputSleep)
DATA_INPUTFUNC(FIELD_VOID, "DisableFloating", InputDisableFloating)
DATA_OUTPUT(m_OnAwakened, "OnAwakened")
DATA_OUTPUT(m_MotionEnabled, "OnMotionEnabled")
DATA_OUTPUT(m_OnPhysGunPickup, "OnPhysGunPickup")
DATA_OUTPUT(m_OnPhysGunDrop, "OnPhysGunDrop")
DATA_OUTPUT(m_OnPlayerUse, "OnPlayerUse")
DATA_THINKFUNC(ClearFlagsThink)
DATA_END()

EXTERN_SEND_TABLE(DT_BreakableProp);

// Gives the world origin when there is no physics object. Otherwise the collision shape's centre,
// which is in the model's frame, is carried into the world by the entity's own transform.
void CPhysicsProp::GetMassCenterWorld(Vector& out)
{
	out = vec3_origin;
	IPhysicsObject* physics = VPhysicsGetObject();
	if (!physics)
		return;
	Vector local;
	if (physcollision && physics->GetCollide())
		physcollision->CollideGetMassCenter(physics->GetCollide(), &local);
	MatrixTransformPoint(local, EntityToWorldTransform(), out);
}

// A prop without a physics object reports a mass of 1 rather than 0.
float CPhysicsProp::GetPhysicsMass()
{
	IPhysicsObject* physics = VPhysicsGetObject();
	return physics ? physics->GetMass() : 1.0f;
}

// The awake state travels as a single unsigned bit on top of the breakable prop's table;
// VPhysicsUpdate() refreshes it.
QV_SERVER_CLASS_IMPL(CPhysicsProp, DT_PhysicsProp)
SEND_TABLE_BEGIN(CPhysicsProp, DT_PhysicsProp)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BreakableProp)),
	SendPropInt(SEND_MEMBER(m_bAwake), 1, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_ENTITY_FACTORY(prop_physics, CPhysicsProp);
// The three names make the same class. Spawn() and OverridesPropData() tell them apart by class
// name.
QV_ENTITY_FACTORY(prop_physics_override, CPhysicsProp);
QV_ENTITY_FACTORY(physics_prop, CPhysicsProp);

// True only until Spawn() has renamed the entity, so the answer is meant for code that runs during
// the base spawn.
bool CPhysicsProp::OverridesPropData() { return !strcmp(GetClassname(), "prop_physics_override"); }

void CPhysicsProp::Spawn()
{
	// The old name can be replaced at once because nothing depends on it. The override name has to
	// survive the base spawn, as OverridesPropData() compares it; changed here, the prop would
	// count as an ordinary one.
	if (!strcmp(GetClassname(), "physics_prop"))
		SetClassname("prop_physics");
	BaseClass::Spawn();
	// The base spawn can reject the prop, for instance over its prop data. Stopping here keeps a
	// physics object from being made for an entity about to go.
	if (IsMarkedForDeletion())
		return;
	if (!strcmp(GetClassname(), "prop_physics_override"))
		SetClassname("prop_physics");
	// The gib flag has an effect only together with the debris flag, where it selects group 2
	// instead of 1.
	if (m_spawnflags & SF_PHYSPROP_DEBRIS)
		SetCollisionGroup((m_spawnflags & SF_PHYSPROP_IS_GIB) ? 2 : 1);
	if (m_spawnflags & SF_PHYSPROP_NO_ROTORWASH_PUSH)
		AddEFlags(0x200000);
	CreateVPhysics();
	// A line-of-sight setting from prop data wins; the calculation is for props whose data said
	// nothing.
	if (!m_bBlockLOSSetByPropData)
		CalculateBlockLOS();
}

void CPhysicsProp::Precache()
{
	if (GetModelName() == STRING_NONE)
	{
		const Vector& o = GetAbsOrigin();
		Msg("%s at (%.3f, %.3f, %.3f) has no model name!\n", GetClassname(), o.x, o.y, o.z);
		return;
	}
	PrecacheModel(STRING(GetModelName()));
	// The count is assigned, not added to, so a later precache replaces a chunk count made at
	// spawn with the number of pieces the model itself lists.
	m_iNumBreakableChunks = PrecacheBreakPieces(STRING(GetModelName()));
	CBaseProp::Precache();
}

bool CPhysicsProp::CreateVPhysics()
{
	solid_t solid;
	PhysModelParseSolid(solid, this, GetModelIndex());
	// A scale of zero or less leaves the model's value alone. The override script is applied after
	// both scales, so a value it sets is not scaled.
	if (m_massScale > 0.0f)
		solid.params.mass *= m_massScale;
	if (m_inertiaScale > 0.0f)
		solid.params.inertia = std::max(solid.params.inertia * m_inertiaScale, 0.5f);
	PhysCheckMassCenterOverride(this, modelinfo ? modelinfo->GetVCollide(GetModelIndex()) : nullptr, solid);
	PhysSolidOverride(solid, m_iszOverrideScript == STRING_NONE ? nullptr : STRING(m_iszOverrideScript));
	IPhysicsObject* physics =
		VPhysicsInitNormal(SHAPE_VPHYSICS, 0, (m_spawnflags & SF_PHYSPROP_START_ASLEEP) != 0, &solid);
	// On failure the entity stays in the world, neither solid nor moving. Spawn() does not look at
	// the result, which is why the other methods test VPhysicsGetObject() before using it.
	if (!physics)
	{
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
		Warning("ERROR!: Can't create physics object for %s\n", STRING(GetModelName()));
		return false;
	}
	// Starts from the flags the object already has, so that those set while it was created are
	// kept.
	uint16_t flags = physics->GetGameFlags();
	if (m_damageType == 1)
		flags |= PHYSF_DMG_SLICE;
	if (HasInteraction(PROPINT_LAUNCH_SPIN_Z))
		flags |= PHYSF_DMG_SLICE;
	if (HasInteraction(PROPINT_NO_PHYSGUN_DAMAGE))
		flags |= PHYSF_NO_IMPACT_DMG;
	if (m_spawnflags & SF_PHYSPROP_PREVENT_PICKUP)
		flags |= PHYSF_NO_PLAYER_PICKUP;
	physics->SetGameFlags(flags);
	// Any one of the three holds the prop still from the start. The two thresholds are set to zero
	// once met, so a later call no longer freezes the prop on their account.
	if ((m_spawnflags & SF_PHYSPROP_MOTIONDISABLED) || m_damageToEnableMotion > 0 || m_flForceToEnableMotion > 0.0f)
		physics->EnableMotion(false);
	return true;
}

// The marker a stuck prop leaves where it stuck; its own place is the data.
class CEnableMotionFixup : public CBaseEntity
{
public:
	QV_CLASS(CEnableMotionFixup, CBaseEntity);
};
QV_ENTITY_FACTORY(point_enable_motion_fixup, CEnableMotionFixup);

namespace
{
CBaseEntity* MotionFixup(CBaseEntity* prop)
{
	CBaseEntity* found = nullptr;
	// The loop runs to the end of the child list, so with several markers the last one is
	// returned, and null when there is none.
	for (CBaseEntity* child = prop->FirstMoveChild(); child; child = child->NextMovePeer())
		if (!strcmp(child->GetClassname(), "point_enable_motion_fixup"))
			found = child;
	return found;
}
} // namespace

// Returns false and leaves both outputs untouched when the prop has no marker.
bool CPhysicsProp::GetEnableMotionPosition(Vector* origin, QAngle* angles)
{
	CBaseEntity* fixup = MotionFixup(this);
	if (!fixup)
		return false;
	*origin = fixup->GetAbsOrigin();
	*angles = fixup->GetAbsAngles();
	return true;
}

void CPhysicsProp::ClearEnableMotionPosition()
{
	if (CBaseEntity* fixup = MotionFixup(this))
	{
		// Unparenting takes the marker off the child list straight away, so MotionFixup() cannot
		// find it again while its removal is pending.
		fixup->SetParent(nullptr);
		UTIL_Remove(fixup);
	}
}

void CPhysicsProp::EnableMotion()
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
	{
		Vector origin;
		QAngle angles;
		if (GetEnableMotionPosition(&origin, &angles))
		{
			// The place has already been copied out. The marker is a child and would move along
			// with the teleport, so it goes first.
			ClearEnableMotionPosition();
			Teleport(&origin, &angles, nullptr);
		}
		// Motion returns after the teleport, so a stuck prop starts moving from where it struck
		// and not from inside the surface. The output fires on each call with a physics object,
		// even if motion was already on.
		physics->Wake();
		physics->EnableMotion(true);
		m_MotionEnabled.FireOutput(this, this);
	}
	// Whatever it had pinned falls free, moving or not.
	DetachImpaledRagdolls();
}

void CPhysicsProp::OnPhysGunPickup(CBasePlayer* player, int reason)
{
	BaseClass::OnPhysGunPickup(player, reason);
	IPhysicsObject* physics = VPhysicsGetObject();
	if (physics && !physics->IsMotionEnabled())
	{
		// A frozen prop without this flag stays frozen: the pickup output does not fire and
		// impaled ragdolls stay attached.
		if (!(m_spawnflags & SF_PHYSPROP_ENABLE_ON_PHYSCANNON))
			return;
		EnableMotion();
		// A prop that sticks was put in group 1 when it stuck; once pulled free it moves to group
		// 3.
		if (HasInteraction(PROPINT_STICK_TO_WORLD))
			SetCollisionGroup(3);
	}
	m_OnPhysGunPickup.FireOutput(static_cast<CBaseEntity*>(player), this);
	DetachImpaledRagdolls();
}

void CPhysicsProp::OnPhysGunDrop(CBasePlayer* player, int reason)
{
	BaseClass::OnPhysGunDrop(player, reason);
	IPhysicsObject* physics = VPhysicsGetObject();
	// Reason 3 is treated as a launch and arms the first-impact handling. Reason 1 marks a throw
	// by the player, and other reasons just fire the output.
	if (reason == 3 && physics)
	{
		if (HasInteraction(PROPINT_LAUNCH_SPIN_Z))
		{
			Vector spin(0, 0, 5000);
			physics->AddVelocity(nullptr, &spin);
			// It spins on through the air without slowing.
			const float noAngularDrag = 0.0f;
			physics->SetDragCoefficient(nullptr, &noAngularDrag);
		}
		// This flag outlives the drop; ClearFlagsThink() takes it off after the first collision.
		physics->SetGameFlags(physics->GetGameFlags() | PHYSF_WAS_THROWN);
		m_bFirstCollisionAfterLaunch = true;
	}
	else if (reason == 1)
	{
		m_bThrownByPlayer = true;
	}
	m_OnPhysGunDrop.FireOutput(static_cast<CBaseEntity*>(player), this);
}

// Fixes the prop in the surface it struck, provided it came in fast and steeply enough and the
// material holds it. Otherwise it returns without changing anything.
void CPhysicsProp::StickToWorld(int index, gamevcollisionevent_t* event)
{
	const Vector& velocity = event->preVelocity[index];
	if (velocity.Length() <= 1000.0f || !physprops)
		return;
	Vector normal;
	event->GetSurfaceNormal(normal, index);
	Vector direction = velocity;
	NormalizeVector(direction);
	// Both vectors have unit length, so 0.3 is the cosine of about 72.5 degrees. A hit straight on
	// gives 1 and sticks, while one that grazes the surface more flatly than that glances off.
	if (DotProduct(normal, direction) <= 0.3f)
		return;
	// The index is 0 or 1, so its negation picks the other party in the event's paired arrays.
	const surfacedata_t* hit = physprops->GetSurfaceData(event->surfaceProps[!index]);
	if (!hit || hit->game.material == 'G' || hit->game.material == 'M' || hit->game.material == 'X')
		return;
	EmitSound("Metal.SawbladeStick");
	Vector position;
	QAngle angles;
	event->pObjects[index]->GetPosition(&position, &angles);
	// Sinks the prop 8 units further along its flight: falling straight down at z 40, it ends at z
	// 32 and the marker stays at 40.
	Vector stuck = position + direction * 8.0f;
	Teleport(&stuck, &angles, nullptr);
	// Where it struck, before it sank in: motion comes back there.
	ClearEnableMotionPosition();
	CBaseEntity* fixup = CBaseEntity::Create("point_enable_motion_fixup", position, angles, this);
	// Parented only after the prop has moved, so the marker keeps its distance of 8 units behind
	// it.
	if (fixup)
		fixup->SetParent(this);
	event->pObjects[index]->EnableMotion(false);
	// Without this flag OnPhysGunPickup() would leave the stuck prop frozen, unless the map had
	// set it.
	AddSpawnFlags(SF_PHYSPROP_ENABLE_ON_PHYSCANNON);
	SetCollisionGroup(1);
}

// Runs once for a launch, because VPhysicsCollision() clears the mark that leads here. Sticking is
// tried first and does not rule out the rest; breaking takes precedence over paint.
void CPhysicsProp::FirstImpact(int index, gamevcollisionevent_t* event)
{
	CBaseEntity* other = event->pEntities[!index];
	if (other && other->entindex() == 0 && HasInteraction(PROPINT_STICK_TO_WORLD))
		StickToWorld(index, event);
	Vector position;
	event->pObjects[index]->GetPosition(&position, nullptr);
	if (HasInteraction(PROPINT_BREAK_ON_FIRST_IMPACT))
	{
		Vector velocity;
		event->pObjects[index]->GetVelocity(&velocity, nullptr);
		// The damage equals the prop's present health, with the prop as its own attacker.
		PhysCallbackDamage(this, CTakeDamageInfo(this, this, velocity, position, static_cast<float>(GetHealth()),
												 DMG_GENERIC));
	}
	else if (HasInteraction(PROPINT_PAINTSPLAT_ON_FIRST_IMPACT))
	{
		Vector direction = event->preVelocity[0];
		NormalizeVector(direction);
		TraceResult trace;
		UTIL_TraceLine(position, position + direction * 64.0f, kImpactMask, this, 0, &trace);
		CBaseEntity* hit = TraceHitEntity(trace);
		// Characters of these classes wear no paint.
		const int kind = hit ? hit->Classify() : -1;
		if (hit && kind != 2 && kind != 3 && kind != 7 && kind != 8)
		{
			static const char* const kSplats[] = {"PaintSplatBlue", "PaintSplatGreen", "PaintSplatPink"};
			// The entity index picks the colour, so one entity is splashed in the same one each
			// time: index 0 gives blue, 4 green and 5 pink.
			UTIL_ImpactTrace(&trace, DMG_GENERIC, kSplats[hit->entindex() % 3]);
		}
	}
}

void CPhysicsProp::DetachImpaledRagdolls()
{
	// The flag makes repeated calls harmless, which the callers rely on: a pickup that frees a
	// prop comes here twice.
	if (!(m_spawnflags & SF_PHYSPROP_HAS_ATTACHED_RAGDOLLS))
		return;
	RequestChildRagdollsDetach(this);
	RemoveSpawnFlags(SF_PHYSPROP_HAS_ATTACHED_RAGDOLLS);
}

void CPhysicsProp::Impale(int index, gamevcollisionevent_t* event)
{
	const Vector& velocity = event->preVelocity[index];
	Vector forward;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
	// The forward vector has unit length, so this is the speed along the prop's own axis. At 1200
	// units a second, 30 degrees off axis leaves 1039 and passes, while 45 degrees leaves 849 and
	// fails. Too slow a hit lets go of whatever is already impaled.
	if (DotProduct(velocity, forward) < 1000.0f)
	{
		DetachImpaledRagdolls();
		return;
	}
	CBaseEntity* other = event->pEntities[!index];
	if (other && other->entindex() == 0)
	{
		Vector normal;
		event->GetSurfaceNormal(normal, index);
		// The limit is the cosine of 45 degrees: the point has to face the wall to within that
		// angle. StickToWorld() then applies its own tests of speed and material.
		if (DotProduct(forward, normal) >= 0.707106781187f)
			StickToWorld(index, event);
		return;
	}
	auto* npc = other && other->IsNPC() ? other->GetBaseAnimating() : nullptr;
	if (!npc)
		return;
	Vector position;
	event->pObjects[index]->GetPosition(&position, nullptr);
	TraceResult trace;
	UTIL_TraceLine(position, position + velocity * 1.5f, kImpactMask, this, 0, &trace);
	int bone = -1;
	const StudioHitboxSet* set = TraceHitEntity(trace) == npc
									 ? StudioHeader_HitboxSet(npc->GetStudioHeader(), npc->GetHitboxSet())
									 : nullptr;
	// The bone is known only when the trace meets this same NPC at a valid hit box. Otherwise it
	// stays -1 and the prop is not moved to a bone.
	if (set && trace.hitbox >= 0 && trace.hitbox < StudioHitboxSet_Count(set))
	{
		bone = StudioHitbox_Bone(StudioHitboxSet_Hitbox(set, trace.hitbox));
		Vector boneOrigin;
		QAngle boneAngles;
		npc->GetBonePosition(bone, boneOrigin, boneAngles);
		Teleport(&boneOrigin, nullptr, nullptr);
	}
	Vector contact;
	event->GetContactPoint(contact);
	IPhysicsObject* physics = VPhysicsGetObject();
	// If no ragdoll comes of it, the NPC is left as it was. It is removed further down, once the
	// ragdoll made from it exists.
	if (!CreateAttachedRagdoll(npc, vec3_origin, -1, 0, physics, this, 0, contact, bone, vec3_origin))
		return;
	// Velocity times mass is the momentum the prop had before the impact, so the blow carries on
	// into the attached body.
	PhysCallbackImpulse(physics, velocity * physics->GetMass(), vec3_origin);
	UTIL_Remove(npc);
	AddSpawnFlags(SF_PHYSPROP_HAS_ATTACHED_RAGDOLLS);
}

void CPhysicsProp::InputDisableMotion(InputData&)
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->EnableMotion(false);
}

void CPhysicsProp::InputWake(InputData&)
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->Wake();
}

void CPhysicsProp::InputSleep(InputData&)
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->Sleep();
}

void CPhysicsProp::InputDisableFloating(InputData&) { PhysEnableFloating(VPhysicsGetObject(), false); }

int CPhysicsProp::OnTakeDamage(const CTakeDamageInfo& info)
{
	// The base applies the damage first, so the health compared below is what remains after this
	// hit.
	int result = BaseClass::OnTakeDamage(info);
	if ((GetFlags() & FL_ONFIRE) && (info.GetDamageType() & DMG_BURN) && (info.GetDamageType() & 0x10000000))
	{
		// A burning prop warns of where it is heading: one second of its travel ahead.
		Vector velocity = GetAbsVelocity();
		if (IPhysicsObject* physics = VPhysicsGetObject())
			physics->GetVelocity(&velocity, nullptr);
		TraceResult trace;
		UTIL_TraceLine(WorldSpaceCenter(), WorldSpaceCenter() + velocity, kImpactMask, this, 0, &trace);
		CSoundEnt::InsertSound(8, trace.endpos, 256, 1.0f, this);
	}
	// The force needed to free the prop is set to zero once reached, so this happens a single
	// time. Zero also means that no such limit was given.
	if (m_flForceToEnableMotion != 0.0f && info.GetDamageForce().Length() >= m_flForceToEnableMotion)
	{
		EnableMotion();
		m_flForceToEnableMotion = 0.0f;
	}
	// With health 30 and a limit of 20, 5 damage leaves 25 and the prop stays held; 6 more leave
	// 19 and free it.
	if (m_damageToEnableMotion > 0 && GetHealth() < m_damageToEnableMotion)
	{
		m_damageToEnableMotion = 0;
		if (VPhysicsGetObject())
		{
			EnableMotion();
			// Done after motion is on, so that the blow that frees the prop also moves it.
			VPhysicsTakeDamage(info);
		}
	}
	return result;
}

void CPhysicsProp::VPhysicsUpdate(IPhysicsObject* physics)
{
	BaseClass::VPhysicsUpdate(physics);
	m_bAwake = !physics->IsAsleep();
	NetworkStateChanged();
	// Dropping the flag makes the output fire on the first wake alone. CreateVPhysics() reads the
	// same flag, so a prop spawned again after waking starts awake.
	if ((m_spawnflags & SF_PHYSPROP_START_ASLEEP) && m_bAwake)
	{
		m_OnAwakened.FireOutput(this, this);
		RemoveSpawnFlags(SF_PHYSPROP_START_ASLEEP);
	}
	// Coming to rest ends the throw: a character touching the prop later is not told that the
	// player threw it.
	if (!m_bAwake)
		m_bThrownByPlayer = false;
}

void CPhysicsProp::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	BaseClass::VPhysicsCollision(index, event);
	int otherIndex = !index;
	CBaseEntity* other = event->pEntities[otherIndex];
	IPhysicsObject* otherObject = event->pObjects[otherIndex];
	// With spawn flag 0x400, being struck by a player does not count towards freeing the prop.
	if (m_flForceToEnableMotion != 0.0f && otherObject && !(other && other->IsPlayer() && (m_spawnflags & 0x400)))
	{
		// Mass times collision speed is held against the limit. For a limit of 400, a 5 kg striker
		// at 70 gives 350 and does nothing, and at 80 gives exactly 400, which is enough.
		if (otherObject->GetMass() * event->collisionSpeed >= m_flForceToEnableMotion)
		{
			// The other object's momentum where it struck, its spin included, pushes and turns this one.
			Vector contact;
			event->GetContactPoint(contact);
			const Vector impulse = PointVelocityBeforeImpact(otherObject, event->preVelocity[otherIndex],
															 event->preAngularVelocity[otherIndex], contact) *
								   otherObject->GetMass();
			Vector linear, angular;
			PhysSplitForceAtPoint(event->pObjects[index], impulse, contact, linear, angular);
			PhysCallbackImpulse(event->pObjects[index], linear, angular);
			EnableMotion();
			m_flForceToEnableMotion = 0.0f;
		}
	}
	// This and the damage below both read the launch mark, so it is cleared only after them.
	if (m_bFirstCollisionAfterLaunch)
		FirstImpact(index, event);
	if (HasInteraction(PROPINT_IMPALE_ON_FIRST_IMPACT) && HasPhysicsAttacker(2.0f))
		Impale(index, event);
	if (!(m_spawnflags & SF_PHYSPROP_DONT_TAKE_PHYSICS_DAMAGE))
	{
		int damageType = 0;
		float damage = PhysImpactDamageByName(index, event, m_impactEnergyScale, true, damageType,
											  STRING(m_iszPhysicsDamageTableName));
		if (damage > 0.0f)
		{
			// A launched prop takes ten times the damage from its first impact, 7 becoming 70,
			// unless it also carries the player's throw mark.
			if (m_bFirstCollisionAfterLaunch && !m_bThrownByPlayer)
				damage *= 10.0f;
			// A hit with no entity behind it is put down to the world, entity 0.
			CBaseEntity* hitBy = other ? other : CBaseEntity::FromEdictIndex(0);
			IPhysicsObject* self = event->pObjects[index];
			Vector force = event->postVelocity[index] * self->GetMass();
			// A prop that ends the collision at rest has no momentum to give a direction, so the
			// other object's is used.
			if (force == Vector(0, 0, 0) && otherObject)
				force = event->postVelocity[otherIndex] * otherObject->GetMass();
			Vector position;
			event->GetContactPoint(position);
			PhysCallbackDamage(this, CTakeDamageInfo(hitBy, hitBy, force, position, damage, damageType), *event,
							   index);
		}
	}
	if (m_bFirstCollisionAfterLaunch)
	{
		m_bFirstCollisionAfterLaunch = false;
		// The thrown flag is cleared by a think due now instead of inside the collision callback,
		// and until it runs the flag can still be read.
		SetThink(&CPhysicsProp::ClearFlagsThink, Now(), "PROP_CLEARFLAGS");
	}
	// The one it hits first learns that the player threw it.
	if (m_bThrownByPlayer && other)
	{
		// Hitting something that is no combat character keeps the mark, so a prop that bounces off
		// a wall still notifies a character it reaches before it comes to rest.
		if (CBaseCombatCharacter* character = other->GetCombatCharacter())
		{
			character->DispatchInteraction(CBaseCombatCharacter::InteractionHitByPlayerThrownObject(), nullptr, nullptr);
			m_bThrownByPlayer = false;
		}
	}
}

void CPhysicsProp::ClearFlagsThink()
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->SetGameFlags(physics->GetGameFlags() & ~PHYSF_WAS_THROWN);
	SetNextThink(-1.0f, "PROP_CLEARFLAGS");
}

int CPhysicsProp::ObjectCaps()
{
	int caps = BaseClass::ObjectCaps() | 0x40000000;
	// The pickup-output flag makes a prop usable even when it is beyond the limits of 35 in mass
	// and 128 in size.
	if ((m_spawnflags & SF_PHYSPROP_ENABLE_PICKUP_OUTPUT) || CBasePlayer::CanPickupObject(this, 35.0f, 128.0f))
		caps |= 0x10;
	return caps;
}

void CPhysicsProp::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
{
	(void)caller;
	(void)useType;
	(void)value;
	CBasePlayer* player = ToBasePlayer(activator);
	if (!player)
		return;
	if (m_spawnflags & SF_PHYSPROP_ENABLE_PICKUP_OUTPUT)
		m_OnPlayerUse.FireOutput(this, this, 0.0f);
	player->PickupObject(this, true);
}

bool CPhysicsProp::GetModelCarryAngles(QAngle& angles)
{
	const model_t* model = modelinfo ? modelinfo->GetModel(GetModelIndex()) : nullptr;
	const char* text = model ? modelinfo->GetModelKeyValueText(model) : nullptr;
	if (!text || !text[0])
		return false;
	KeyValues* tree = new KeyValues("");
	bool found = false;
	if (tree && tree->LoadFromBuffer(STRING(GetModelName()), text))
	{
		// The text may hold several top-level sections, walked as neighbours. A matching section
		// without the value is passed over and the search goes on.
		for (KeyValues* section = tree; section && !found; section = section->GetNextKey())
		{
			if (strcasecmp(section->GetNameString(), "physgun_interactions") != 0)
				continue;
			const char* value = section->GetString("preferred_carryangles", "");
			if (!value[0])
				continue;
			found = true;
			if (sscanf(value, "%f %f %f", &angles.x, &angles.y, &angles.z) != 3)
				Warning("%s: \"preferred_carryangles\" \"%s\" is not three numbers\n", STRING(GetModelName()), value);
		}
	}
	// The value string belongs to the tree, so the tree is released only after the string has been
	// read.
	if (tree)
		tree->deleteThis();
	return found;
}

int CPhysicsProp::DrawDebugTextOverlays()
{
	// The base has used the first lines; the count goes on from there and the next free line is
	// returned.
	int line = BaseClass::DrawDebugTextOverlays();
	IPhysicsObject* physics = VPhysicsGetObject();
	if (!(m_debugOverlays & 0x1) || !physics)
		return line;
	char text[256];
	float mass = physics->GetMass();
	snprintf(text, sizeof(text), "Mass: %.2f kg / %.2f lb (%s)", mass, mass * 2.2f, MassName(mass));
	EntityText(line++, text, 0);
	contactstress_t stress;
	float total = PhysContactStress(physics, this, &stress);
	snprintf(text, sizeof(text), "Stress: %.2f (%.2f / %.2f)", total, stress.exertedStress, stress.receivedStress);
	EntityText(line++, text, 0);
	if (!physics->IsMotionEnabled())
		EntityText(line++, "Motion Disabled", 0);
	if (m_iszBasePropData != STRING_NONE)
	{
		snprintf(text, sizeof(text), "Base PropData: %s", STRING(m_iszBasePropData));
		EntityText(line++, text, 0);
	}
	if (m_iNumBreakableChunks != 0)
	{
		snprintf(text, sizeof(text), "Breakable Chunks: %d (Max Size %d)", m_iNumBreakableChunks,
				 m_iMaxBreakableSize);
		EntityText(line++, text, 0);
	}
	snprintf(text, sizeof(text), "Health: %d, collision group %d", GetHealth(), GetCollisionGroup());
	EntityText(line++, text, 0);
	return line;
}

// --- prop_sphere --------------------------------------------------------------------------------------------

class CPhysSphere : public CPhysicsProp
{
public:
	QV_CLASS(CPhysSphere, CPhysicsProp);
	// A sphere spawns without the model having any prop data.
	bool OverridesPropData() override { return true; }
	// Replaces the base version entirely, so the model's solid, the mass and inertia scales, the
	// override script and the flags for starting asleep or frozen have no part here. The box of 12
	// units each way encloses the sphere of radius 12.
	bool CreateVPhysics() override
	{
		SetSolid(SHAPE_BBOX);
		SetCollisionBounds(Vector(-12, -12, -12), Vector(12, 12, 12));
		solid_t solid;
		// Works on a copy, so the pointer back to this entity does not end up in the shared
		// defaults.
		solid.params = g_PhysDefaultObjectParams;
		solid.params.pGameData = this;
		IPhysicsObject* sphere =
			physenv ? physenv->CreateSphereObject(12.0f, 0, GetAbsOrigin(), GetAbsAngles(), &solid.params, false)
					: nullptr;
		if (!sphere)
			return false;
		VPhysicsSetObject(sphere);
		SetMoveType(MOVETYPE_VPHYSICS);
		sphere->Wake();
		return true;
	}
};
QV_ENTITY_FACTORY(prop_sphere, CPhysSphere);

// --- prop_physics_respawnable ----------------------------------------------------------------------------

class CPhysicsPropRespawnable : public CPhysicsProp
{
public:
	QV_CLASS(CPhysicsPropRespawnable, CPhysicsProp);
	DATA_DECLARE();

	// Also runs at each return, by which time OnKilled() has put the prop back at its start, so
	// the same place is recorded again.
	void Spawn() override
	{
		BaseClass::Spawn();
		if (IsMarkedForDeletion())
			return;
		m_spawnOrigin = GetAbsOrigin();
		m_spawnAngles = GetAbsAngles();
		m_spawnMins = CollisionProp()->OBBMins();
		m_spawnMaxs = CollisionProp()->OBBMaxs();
		// Zero stands for a time not given, and becomes 60 seconds.
		if (m_flRespawnTime == 0.0f)
			m_flRespawnTime = 60.0f;
	}

	void OnKilled(const CTakeDamageInfo& info) override
	{
		IPhysicsObject* physics = VPhysicsGetObject();
		if (physics && !physics->IsMotionEnabled())
		{
			physics->EnableMotion(true);
			VPhysicsTakeDamage(info);
		}
		// The entity survives its own breaking. What follows strips it of physics, links and
		// effects, and leaves it hidden at its start until Materialize() runs.
		BreakWithoutRemoving(info.GetInflictor(), info);
		PhysCleanupFrictionSounds(this);
		VPhysicsDestroyObject();
		PhysicsRemoveAllTouchLinks(this);
		PhysicsRemoveAllGroundLinks(this);
		DestroyAllDataObjects();
		AddEffects(0x20);
		// Its fire or dissolve effect goes with it.
		if ((GetFlags() & (FL_ONFIRE | FL_DISSOLVING)) && GetEffectEntity())
			UTIL_Remove(GetEffectEntity());
		Teleport(&m_spawnOrigin, &m_spawnAngles, nullptr);
		// The named think from a last collision is stopped, leaving the respawn as the think to
		// come.
		SetNextThink(-1.0f, "PROP_CLEARFLAGS");
		SetThink(&CPhysicsPropRespawnable::Materialize);
		SetNextThink(Now() + m_flRespawnTime);
	}

	void Materialize()
	{
		TraceResult trace;
		// A hull trace that starts and ends at one point asks whether the prop's box is free
		// there.
		UTIL_TraceHull(m_spawnOrigin, m_spawnOrigin, m_spawnMins, m_spawnMaxs, 0x201400B, this, 0, &trace);
		if (trace.startsolid || trace.allsolid)
		{
			// Something stands in the way, so it looks again every second and stays hidden
			// meanwhile.
			SetNextThink(Now() + 1.0f);
			return;
		}
		RemoveEffects(0x20);
		UpdateTransmitState();
		// A full spawn builds a new physics object and sets the prop up as at first.
		Spawn();
	}

	float m_flRespawnTime = 0.0f;
	Vector m_spawnOrigin, m_spawnMins, m_spawnMaxs;
	QAngle m_spawnAngles;
};

DATA_BEGIN(CPhysicsPropRespawnable)
DATA_KEYFIELD(m_flRespawnTime, FIELD_FLOAT, "RespawnTime")
DATA_THINKFUNC(Materialize)
DATA_END()

QV_ENTITY_FACTORY(prop_physics_respawnable, CPhysicsPropRespawnable);

// --- prop_physics_multiplayer -------------------------------------------------------------------------------

class CPhysicsPropMultiplayer : public CPhysicsProp, public IMultiplayerPhysics
{
public:
	QV_CLASS(CPhysicsPropMultiplayer, CPhysicsProp);
	QV_SERVER_CLASS();

	void Spawn() override
	{
		BaseClass::Spawn();
		if (IsMarkedForDeletion())
			return;
		IPhysicsObject* physics = VPhysicsGetObject();
		// Mode 0 means none has been chosen yet. Choosing needs the mass, so a prop without a
		// physics object is removed; a mode given beforehand skips this step.
		if (m_iPhysicsMode == 0)
		{
			if (!physics)
			{
				UTIL_Remove(this);
				return;
			}
			NetworkSet(m_iPhysicsMode, ChooseMultiplayerPhysicsMode(
											CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins(), physics->GetMass()));
		}
		// The server does not keep a prop of mode 3, except in edit mode, where it carries on as
		// mode 2.
		if (m_iPhysicsMode == 3)
		{
			if (!engine || !engine->IsInEditMode())
			{
				UTIL_Remove(this);
				return;
			}
			NetworkSet(m_iPhysicsMode, 2);
		}
		// Applies only if no other group was set, so a debris prop keeps its own.
		if (GetCollisionGroup() == 0)
			SetCollisionGroup(17);
		// A mode from prop data may come without a physics object: no mass to send then.
		if (physics)
			NetworkSet(m_fMass, physics->GetMass());
	}

	void VPhysicsUpdate(IPhysicsObject* physics) override
	{
		BaseClass::VPhysicsUpdate(physics);
		// Under turbo physics a prop is in group 17 while it moves and in group 0 once asleep.
		// Turned off, the group is left alone here.
		if (sv_turbophysics.GetBool())
			SetCollisionGroup(physics->IsAsleep() ? 0 : 17);
	}

	void SetPhysicsMode(int mode) override { NetworkSet(m_iPhysicsMode, mode); }
	int GetPhysicsMode() override { return m_iPhysicsMode; }
	int GetNetworkPhysicsMode() override { return m_iPhysicsMode; }
	float GetNetworkMass() override { return m_fMass; }
	bool IsNetworkAsleep() override { return !m_bAwake; }

	int m_iPhysicsMode = 0;
	float m_fMass = 0.0f;
};

// The mode is sent in two unsigned bits, room for 0 to 3; the mass goes unscaled.
QV_SERVER_CLASS_IMPL(CPhysicsPropMultiplayer, DT_PhysicsPropMultiplayer)
SEND_TABLE_BEGIN(CPhysicsPropMultiplayer, DT_PhysicsPropMultiplayer)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_PhysicsProp)),
	SendPropInt(SEND_MEMBER(m_iPhysicsMode), 2, PROPF_UNSIGNED), SendPropFloat(SEND_MEMBER(m_fMass), 0, PROPF_NOSCALE),
SEND_TABLE_END()

QV_ENTITY_FACTORY(prop_physics_multiplayer, CPhysicsPropMultiplayer);
