// The physics brush, springs, magnets, radial pushes and mass-centre points.
#include "server/physics/physbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/collision.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/server_clock.h"
#include "server/physics/props.h"
#include "server/entity/hierarchy.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/physics/physconstraint.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/physics/physics_saverestore.h"
#include "server/physics/physics_solids.h"
#include "shared/physics/props_data.h"
#include "server/player/player.h"
#include "server/world/basetoggle.h"
#include "shared/animation/bone_setup.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Spawnflag bits, grouped by the entity that tests them. Values repeat between groups (0x1 is in
// three of them) because each entity tests its own m_spawnflags, so a new bit has to be unique
// just within its group and among the flags of that entity's base class.
enum
{
	SF_PHYSBOX_ASLEEP = 0x1000,
	SF_PHYSBOX_IGNOREUSE = 0x2000,
	SF_PHYSBOX_DEBRIS = 0x4000,
	SF_PHYSBOX_MOTIONDISABLED = 0x8000,
	SF_PHYSBOX_USEPREFERRED = 0x10000,
	SF_PHYSBOX_ENABLE_ON_PHYSCANNON = 0x20000,
	SF_PHYSBOX_NO_ROTORWASH_PUSH = 0x40000,
	SF_PHYSBOX_ALWAYS_PICK_UP = 0x80000,
	SF_SPRING_ONLYSTRETCH = 0x1,
	SF_PHYSEXPLOSION_NODAMAGE = 0x1,
	SF_MAGNET_ASLEEP = 0x1,
	SF_MAGNET_MOTIONDISABLED = 0x2,
	SF_MAGNET_SUCK = 0x4,
	SF_MAGNET_ALLOWROTATION = 0x8,
	SF_MAGNET_COAST_HACK = 0x10,
};
// About 1 / 2.2. The magnet multiplies its force and torque limits by it, so a key of 1100 becomes
// a limit of about 500 on the joint.
constexpr float kPhysboxLbsToKg = 0.45454544f;
constexpr int kMaskSolid = 0x46004003;

// Looks the variable up by name on each call, so a changed value counts from the next call on. The
// fallback is returned both when there is no cvar interface and when no variable of that name is
// registered.
float ConVarFloat(const char* name, float fallback)
{
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	return var ? var->GetFloat() : fallback;
}
} // namespace

// --- the physics brush -------------------------------------------------------------------------

DATA_BEGIN(CPhysBox)
DATA_KEYFIELD(m_damageType, FIELD_INTEGER, "Damagetype")
DATA_KEYFIELD(m_massScale, FIELD_FLOAT, "massScale")
DATA_KEYFIELD(m_iszOverrideScript, FIELD_STRING, "overridescript")
DATA_KEYFIELD(m_damageToEnableMotion, FIELD_INTEGER, "damagetoenablemotion")
DATA_KEYFIELD(m_flForceToEnableMotion, FIELD_FLOAT, "forcetoenablemotion")
DATA_KEYFIELD(m_angPreferredCarryAngles, FIELD_VECTOR, "preferredcarryangles")
DATA_KEYFIELD(m_bNotSolidToWorld, FIELD_BOOLEAN, "notsolid")
DATA_FIELD(m_hCarryingPlayer, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_VOID, "Wake", InputWake)
DATA_INPUTFUNC(FIELD_VOID, "Sleep", InputSleep)
DATA_INPUTFUNC(FIELD_VOID, "EnableMotion", InputEnableMotion)
DATA_INPUTFUNC(FIELD_VOID, "DisableMotion", InputDisableMotion)
DATA_INPUTFUNC(FIELD_VOID, "DisableFloating", InputDisableFloating)
DATA_INPUTFUNC(FIELD_VOID, "ForceDrop", InputForceDrop)
DATA_OUTPUT(m_OnDamaged, "OnDamaged")
DATA_OUTPUT(m_OnAwakened, "OnAwakened")
DATA_OUTPUT(m_OnMotionEnabled, "OnMotionEnabled")
DATA_OUTPUT(m_OnPhysGunPickup, "OnPhysGunPickup")
DATA_OUTPUT(m_OnPhysGunDrop, "OnPhysGunDrop")
DATA_OUTPUT(m_OnPlayerUse, "OnPlayerUse")
DATA_END()

EXTERN_SEND_TABLE(DT_BaseEntity);
EXTERN_SEND_TABLE(DT_BaseAnimating);

QV_SERVER_CLASS_IMPL(CPhysBox, DT_PhysBox)
SEND_TABLE_BEGIN(CPhysBox, DT_PhysBox)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CPhysBoxMultiplayer, DT_PhysBoxMultiplayer)
SEND_TABLE_BEGIN(CPhysBoxMultiplayer, DT_PhysBoxMultiplayer)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_PhysBox)),
	SendPropInt(SEND_MEMBER(m_iPhysicsMode), 1, PROPF_UNSIGNED), SendPropFloat(SEND_MEMBER(m_fMass), 0, PROPF_NOSCALE),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CPhysMagnet, DT_PhysMagnet)
SEND_TABLE_BEGIN(CPhysMagnet, DT_PhysMagnet)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
SEND_TABLE_END()

QV_ENTITY_FACTORY(func_physbox, CPhysBox);
QV_ENTITY_FACTORY(func_physbox_multiplayer, CPhysBoxMultiplayer);

void CPhysBox::Spawn()
{
	// The damage factors are set before ParsePropData runs, so whatever that call sets is applied
	// over them and not the other way round.
	SetDmgModBullet(ConVarFloat("func_breakdmg_bullet", 0.5f));
	SetDmgModClub(ConVarFloat("func_breakdmg_club", 1.5f));
	SetDmgModExplosive(ConVarFloat("func_breakdmg_explosive", 1.25f));
	ParsePropData();
	Precache();
	// Taken after ParsePropData, so that it reflects the health the box ends up with. A health of
	// 0 still gives a maximum of 1, which keeps the maximum positive.
	m_iMaxHealth = std::max(1, GetHealth());
	// A box with no health, or one that breaks by trigger alone, gets damage mode 1 instead of 2
	// and is flagged to ignore physics damage.
	if ((m_spawnflags & SF_BREAK_TRIGGER_ONLY) || GetHealth() == 0)
	{
		SetTakeDamage(1);
		if (m_spawnflags & SF_BREAK_TRIGGER_ONLY)
			AddSpawnFlags(SF_BREAK_DONT_TAKE_PHYSICS_DAMAGE);
		else
			AddSpawnFlags(SF_BREAK_DONT_TAKE_PHYSICS_DAMAGE);
	}
	else
		SetTakeDamage(2);
	// A starting value: CreateVPhysics below switches to MOVETYPE_VPHYSICS once a physics object
	// exists. If none can be made, the box stays at MOVETYPE_NONE.
	SetMoveType(MOVETYPE_NONE);
	SetAbsVelocity(vec3_origin);
	if (m_ModelName != STRING_NONE)
	{
		// Names beginning with '*' are brush models inside the map, which are loaded with it. Just
		// a model file of its own needs precaching.
		if (STRING(m_ModelName)[0] != '*')
			PrecacheModel(STRING(m_ModelName));
		SetModel(STRING(m_ModelName));
	}
	SetSolid(SHAPE_VPHYSICS);
	if (m_spawnflags & SF_PHYSBOX_DEBRIS)
		SetCollisionGroup(1);
	if (m_spawnflags & SF_PHYSBOX_NO_ROTORWASH_PUSH)
		AddEFlags(0x200000);
	// Has to come before CreateVPhysics, which passes the current solid flags on to the new
	// physics object.
	if (m_bNotSolidToWorld)
		AddSolidFlags(SOLIDF_NOT_SOLID);
	CreateVPhysics();
	m_hCarryingPlayer = nullptr;
	if (m_spawnflags & SF_BREAK_TRIGGER_ONLY)
		SetTouch(nullptr);
	else
		SetTouch(&CBreakable::BreakTouch);
	// A scale of 0 counts as not set and becomes 1, so that impact energy is not multiplied away.
	if (m_impactEnergyScale == 0.0f)
		m_impactEnergyScale = 1.0f;
}

// Builds the physics object from the model's solid data, adjusted by the box's keys. The result is
// true even when no object could be made, so callers must test VPhysicsGetObject rather than the
// return value.
bool CPhysBox::CreateVPhysics()
{
	solid_t solid;
	PhysModelParseSolid(solid, this, GetModelIndex());
	// A factor of 0 or less leaves the mass alone. With 2, a solid of mass 50 becomes 100.
	if (m_massScale > 0.0f)
		solid.params.mass *= m_massScale;
	PhysCheckMassCenterOverride(this, modelinfo ? modelinfo->GetVCollide(GetModelIndex()) : nullptr, solid);
	// The script is applied after the mass factor and the mass-centre override, so a value it sets
	// stands as written: a mass given there is not scaled by m_massScale.
	if (m_iszOverrideScript != STRING_NONE)
		PhysSolidOverride(solid, STRING(m_iszOverrideScript));
	IPhysicsObject* physics = VPhysicsInitNormal(SHAPE_VPHYSICS, GetSolidFlags(), true, &solid);
	if (!physics)
		return true;
	SetMoveType(MOVETYPE_VPHYSICS);
	if (m_damageType == 1)
		physics->SetGameFlags(physics->GetGameFlags() | PHYSF_DMG_SLICE);
	if (!(m_spawnflags & SF_PHYSBOX_ASLEEP))
		physics->Wake();
	// Either threshold freezes the box at the start, even without the spawnflag. It then waits for
	// EnableMotion, reached by a strong enough hit, by damage, by the physics gun or by input.
	if ((m_spawnflags & SF_PHYSBOX_MOTIONDISABLED) || m_damageToEnableMotion > 0 || m_flForceToEnableMotion > 0.0f)
		physics->EnableMotion(false);
	return true;
}

// The one place where a frozen box is released; damage, collisions, the physics gun and the input
// all come through here. The output fires even if the box has no physics object.
void CPhysBox::EnableMotion()
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
	{
		physics->Wake();
		physics->EnableMotion(true);
	}
	// Clearing both thresholds makes the release a single event: OnTakeDamage and
	// VPhysicsCollision test them for being above 0 and would otherwise call this again on later
	// hits. A box frozen anew by InputDisableMotion therefore no longer frees itself by damage or
	// force.
	m_damageToEnableMotion = 0;
	m_flForceToEnableMotion = 0.0f;
	m_OnMotionEnabled.FireOutput(this, this, 0.0f);
}

// Adds the 0x10 capability either unconditionally, with the always-pick-up flag, or when use is
// not ignored and the player code accepts the box within the limits 35 and 128. The answer is
// worked out on each call, so it follows changes to the box.
int CPhysBox::ObjectCaps()
{
	int caps = BaseClass::ObjectCaps() | 0x40000000;
	if (m_spawnflags & SF_PHYSBOX_ALWAYS_PICK_UP)
		caps |= 0x10;
	else if (!(m_spawnflags & SF_PHYSBOX_IGNOREUSE) && CBasePlayer::CanPickupObject(this, 35.0f, 128.0f))
		caps |= 0x10;
	return caps;
}

bool CPhysBox::HasPreferredCarryAngles(CBasePlayer*) { return (m_spawnflags & SF_PHYSBOX_USEPREFERRED) != 0; }

void CPhysBox::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode, float)
{
	(void)caller;
	if (!activator || !activator->IsPlayer())
		return;
	// The output belongs to the always-pick-up flag; an ordinary box is picked up without firing
	// it. The two tests are independent: with both flags set the output fires but nothing is
	// picked up.
	if (m_spawnflags & SF_PHYSBOX_ALWAYS_PICK_UP)
		m_OnPlayerUse.FireOutput(this, this, 0.0f);
	// The cast relies on the IsPlayer test above.
	if (!(m_spawnflags & SF_PHYSBOX_IGNOREUSE))
		static_cast<CBasePlayer*>(activator)->PickupObject(this, true);
}

// Lets the base class take the damage first, then decides from the remaining health and the force
// of the hit whether a frozen box comes loose. Returns the base class's result whether or not the
// box was released.
int CPhysBox::OnTakeDamage(const CTakeDamageInfo& info)
{
	if (IsMarkedForDeletion())
		return 0;
	const int result = BaseClass::OnTakeDamage(info);
	if (info.GetInflictor())
		m_OnDamaged.FireOutput(info.GetAttacker(), this, 0.0f);
	// A box with no health left is not released. The health read here is already reduced by this
	// hit.
	if (GetHealth() > 0)
	{
		IPhysicsObject* physics = VPhysicsGetObject();
		// Force is tested first, and the health test is tried just when force did not release the
		// box. With damagetoenablemotion 30 and health 100, a hit of 60 leaves 40 and nothing
		// happens; a further hit of 15 leaves 25, which is below 30, and frees it.
		if (m_flForceToEnableMotion > 0.0f && physics && info.GetDamageForce().Length() >= m_flForceToEnableMotion)
			EnableMotion();
		else if (m_damageToEnableMotion > 0 && GetHealth() < m_damageToEnableMotion)
		{
			EnableMotion();
			// The box was still frozen while the base class handled the hit, so the push is
			// applied again now that it can move.
			VPhysicsTakeDamage(info);
		}
	}
	return result;
}

// The slot at index is this box and 1 - index is whatever it met. The base class handles the
// collision before the release is considered.
void CPhysBox::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	BaseClass::VPhysicsCollision(index, event);
	if (m_flForceToEnableMotion > 0.0f)
	{
		IPhysicsObject* other = event->pObjects[1 - index];
		// Compares mass times collision speed with the threshold: an object of mass 50 arriving at
		// 200 gives 10000, enough for any threshold up to that value.
		if (other && other->GetMass() * event->collisionSpeed >= m_flForceToEnableMotion)
			EnableMotion();
	}
}

void CPhysBox::VPhysicsUpdate(IPhysicsObject* physics)
{
	NetworkStateChanged();
	BaseClass::VPhysicsUpdate(physics);
	// The asleep flag doubles as a mark that the box has not yet been woken. Removing it below
	// makes OnAwakened and the target fire once, at the first update that finds the object awake.
	if ((m_spawnflags & SF_PHYSBOX_ASLEEP) && physics && !physics->IsAsleep())
	{
		m_OnAwakened.FireOutput(this, this, 0.0f);
		FireTargetsByName(m_target != STRING_NONE ? STRING(m_target) : nullptr, this, this, USEMODE_TOGGLE, 0.0f);
		RemoveSpawnFlags(SF_PHYSBOX_ASLEEP);
	}
}

void CPhysBox::InputForceDrop(InputData&)
{
	// The handle gives null when no one carries the box or the player is gone, and the input then
	// does nothing.
	if (auto* player = dynamic_cast<CBasePlayer*>(m_hCarryingPlayer.Get()))
		player->ForceDropOfCarriedPhysObjects(nullptr);
}

// May release a frozen box and then records who carries it. InputForceDrop depends on that record,
// and OnPhysGunDrop clears it.
void CPhysBox::OnPhysGunPickup(CBasePlayer* player, int reason)
{
	IPhysicsObject* physics = VPhysicsGetObject();
	if (physics && !physics->IsMoveable())
	{
		// Without the flag a frozen box ignores the physics gun entirely: no carrier is stored and
		// no output fires.
		if (!(m_spawnflags & SF_PHYSBOX_ENABLE_ON_PHYSCANNON))
			return;
		EnableMotion();
	}
	// Tested after the release above, so reason 1 can still free a frozen box but does not count
	// as carrying it.
	if (reason == 1)
		return;
	m_hCarryingPlayer = player;
	m_OnPhysGunPickup.FireOutput(player, this, 0.0f);
}

void CPhysBox::OnPhysGunDrop(CBasePlayer* player, int reason)
{
	BaseClass::OnPhysGunDrop(player, reason);
	m_hCarryingPlayer = nullptr;
	m_OnPhysGunDrop.FireOutput(player, this, 0.0f);
}

int CPhysBox::DrawDebugTextOverlays()
{
	// The base class returns the next free text line. Each override adds its own lines and returns
	// the new position, so texts from different levels do not overlap.
	int line = BaseClass::DrawDebugTextOverlays();
	IPhysicsObject* physics = VPhysicsGetObject();
	if ((m_debugOverlays & 0x1) && physics)
	{
		char text[128];
		const float mass = physics->GetMass();
		snprintf(text, sizeof(text), "Mass: %.2f kg / %.2f lb (%s)", mass, mass * 2.2f, MassName(mass));
		EntityText(line++, text, 0.0f);
	}
	return line;
}

void CPhysBox::InputWake(InputData&)
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->Wake();
}

void CPhysBox::InputSleep(InputData&)
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->Sleep();
}

void CPhysBox::InputEnableMotion(InputData&) { EnableMotion(); }

void CPhysBox::InputDisableMotion(InputData&)
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->EnableMotion(false);
}

void CPhysBox::InputDisableFloating(InputData&)
{
	if (IPhysicsObject* physics = VPhysicsGetObject())
		PhysEnableFloating(physics, false);
}

// A box without a physics object counts as awake.
bool CPhysBoxMultiplayer::IsNetworkAsleep()
{
	IPhysicsObject* physics = VPhysicsGetObject();
	return physics && physics->IsAsleep();
}

void CPhysBoxMultiplayer::Activate()
{
	BaseClass::Activate();
	SetCollisionGroup(17);
	// Copies the mass into the networked field once, after the base class has been activated. A
	// later change of mass does not reach clients through this field by itself.
	if (IPhysicsObject* physics = VPhysicsGetObject())
		NetworkSet(m_fMass, physics->GetMass());
}

// --- springs -----------------------------------------------------------------------------------

DATA_BEGIN(CPhysicsSpring)
DATA_CUSTOM_FIELD(m_pSpring, GetPhysObjSaveRestoreOps(PIID_IPHYSICSSPRING))
DATA_FIELD(m_isLocal, FIELD_BOOLEAN)
DATA_KEYFIELD(m_tempConstant, FIELD_FLOAT, "constant")
DATA_KEYFIELD(m_tempLength, FIELD_FLOAT, "length")
DATA_KEYFIELD(m_tempDamping, FIELD_FLOAT, "damping")
DATA_KEYFIELD(m_tempRelativeDamping, FIELD_FLOAT, "relativedamping")
DATA_KEYFIELD(m_nameAttachStart, FIELD_STRING, "attach1")
DATA_KEYFIELD(m_nameAttachEnd, FIELD_STRING, "attach2")
DATA_FIELD(m_start, FIELD_POSITION_VECTOR)
DATA_KEYFIELD(m_end, FIELD_POSITION_VECTOR, "springaxis")
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpringConstant", InputSetSpringConstant)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpringLength", InputSetSpringLength)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpringDamping", InputSetSpringDamping)
DATA_END()

QV_ENTITY_FACTORY(phys_spring, CPhysicsSpring);

CPhysicsSpring::~CPhysicsSpring()
{
	// The spring belongs to this entity and is destroyed with it, provided the physics environment
	// still exists.
	if (m_pSpring && physenv)
		physenv->DestroySpring(m_pSpring);
}

void CPhysicsSpring::Spawn()
{
	SetSolid(SHAPE_NONE);
	m_start = GetAbsOrigin();
	// With no length given, the distance between the two ends is the rest length. Ends at (0,0,0)
	// and (0,0,64) give 64, a spring that starts relaxed.
	if (m_tempLength <= 0.0f)
		m_tempLength = (m_end - m_start).Length();
}

// Resolves the two attachment names and creates the engine spring. This happens in Activate rather
// than Spawn because the named objects may spawn later than the spring does.
void CPhysicsSpring::Activate()
{
	BaseClass::Activate();
	// Back from a saved game the engine spring exists already.
	if (m_pSpring)
		return;
	if (!physenv)
		return;
	IPhysicsObject* first = m_nameAttachStart != STRING_NONE ? FindPhysicsObjectByName(STRING(m_nameAttachStart)) : nullptr;
	IPhysicsObject* second = m_nameAttachEnd != STRING_NONE ? FindPhysicsObjectByName(STRING(m_nameAttachEnd)) : nullptr;
	IPhysicsObject* start = nullptr;
	IPhysicsObject* end = nullptr;
	// If one name finds nothing, the world takes the start and the object that was found becomes
	// the end. If both are missing, end stays null, no spring is made and the entity removes
	// itself below.
	if (!first)
	{
		start = g_PhysWorldObject;
		end = second;
	}
	else if (!second)
	{
		start = g_PhysWorldObject;
		end = first;
	}
	else
	{
		// Registers for the events of both attached entities, so that NotifySystemEvent hears when
		// one teleports. This is done just for a spring between two objects, not for one tied to
		// the world.
		for (IPhysicsObject* object : {first, second})
		{
			if (auto* entity = static_cast<CBaseEntity*>(object->GetGameData()))
				g_pNotify->AddEntity(this, entity);
		}
		start = first;
		end = second;
	}
	if (start && end && start != end)
	{
		// Each end meets the nearer object.
		Vector endPosition;
		end->GetPosition(&endPosition, nullptr);
		// An end object at x = 10 with m_start at 0 and m_end at 100 is nearer to m_start, so the
		// points are exchanged and the spring meets the object at 0. Equal distances are exchanged
		// too. The members themselves change, not copies.
		if ((endPosition - m_end).LengthSqr() >= (endPosition - m_start).LengthSqr())
			std::swap(m_start, m_end);
		springparams_t spring;
		spring.constant = m_tempConstant;
		spring.naturalLength = m_tempLength;
		spring.damping = m_tempDamping;
		spring.relativeDamping = m_tempRelativeDamping;
		spring.startPosition = m_start;
		spring.endPosition = m_end;
		// Both positions are world coordinates, so the spring must not read them as relative to
		// its objects.
		spring.useLocalPositions = false;
		spring.onlyStretch = (m_spawnflags & SF_SPRING_ONLYSTRETCH) != 0;
		m_pSpring = physenv->CreateSpring(start, end, spring);
	}
	if (!m_pSpring)
	{
		DevMsg("ERROR: Can't init spring %s from \"%s\" to \"%s\"\n", GetDebugName(),
			   m_nameAttachStart != STRING_NONE ? STRING(m_nameAttachStart) : "",
			   m_nameAttachEnd != STRING_NONE ? STRING(m_nameAttachEnd) : "");
		UTIL_Remove(this);
	}
}

void CPhysicsSpring::NotifySystemEvent(CBaseEntity* notifier, int eventType, const void* params)
{
	// Both ends may report a teleport in the same tick. The first report handles the pair through
	// PhysTeleportConstrainedEntity, and the stored tick drops the second, which would otherwise
	// move things again.
	if (eventType != NOTIFY_EVENT_TELEPORT || !m_pSpring || !params || m_teleportTick == CurrentTick())
		return;
	m_teleportTick = CurrentTick();
	const auto* teleport = static_cast<const TeleportSystemEvent_t*>(params);
	PhysTeleportConstrainedEntity(notifier, m_pSpring->GetStartObject(), m_pSpring->GetEndObject(),
								  teleport->prevOrigin, teleport->prevAngles, teleport->physicsRotate);
}

void CPhysicsSpring::DrawDebugGeometryOverlays()
{
	if ((m_debugOverlays & 0x4) && m_pSpring)
	{
		// Blue as long as the spring is at rest, red beyond.
		Vector start, end;
		m_pSpring->GetEndpoints(&start, &end);
		Vector direction = end - start;
		NormalizeVector(direction);
		// The point at rest length along the spring. With length 50 and ends 80 apart, the first
		// 50 units are blue and the remaining 30 red.
		const Vector rest = start + direction * m_tempLength;
		DebugOverlay_Line(start, rest, 0, 0, 255, false, 0.0f);
		DebugOverlay_Line(rest, end, 255, 0, 0, false, 0.0f);
	}
	BaseClass::DrawDebugGeometryOverlays();
}

int CPhysicsSpring::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (m_debugOverlays & 0x1)
	{
		char text[64];
		snprintf(text, sizeof(text), "Constant: %3.2f", m_tempConstant);
		EntityText(line++, text, 0.0f);
		snprintf(text, sizeof(text), "Length: %3.2f", m_tempLength);
		EntityText(line++, text, 0.0f);
		snprintf(text, sizeof(text), "Damping: %3.2f", m_tempDamping);
		EntityText(line++, text, 0.0f);
	}
	return line;
}

void CPhysicsSpring::InputSetSpringConstant(InputData& data)
{
	// The value is kept even when no spring exists yet, and Activate uses it when it creates one.
	// The length and damping inputs below work the same way.
	m_tempConstant = data.value.Float();
	if (m_pSpring)
		m_pSpring->SetSpringConstant(m_tempConstant);
}

void CPhysicsSpring::InputSetSpringLength(InputData& data)
{
	m_tempLength = data.value.Float();
	if (m_pSpring)
		m_pSpring->SetSpringLength(m_tempLength);
}

void CPhysicsSpring::InputSetSpringDamping(InputData& data)
{
	m_tempDamping = data.value.Float();
	if (m_pSpring)
		m_pSpring->SetSpringDamping(m_tempDamping);
}

// --- radial push -------------------------------------------------------------------------------

DATA_BEGIN(CPhysExplosion)
DATA_KEYFIELD(m_damage, FIELD_FLOAT, "magnitude")
DATA_KEYFIELD(m_radius, FIELD_FLOAT, "radius")
DATA_KEYFIELD(m_targetEntityName, FIELD_STRING, "targetentityname")
DATA_INPUTFUNC(FIELD_VOID, "Explode", InputExplode)
DATA_END()

QV_ENTITY_FACTORY(env_physexplosion, CPhysExplosion);

void CPhysExplosion::Spawn()
{
	SetMoveType(MOVETYPE_NONE);
	SetSolid(SHAPE_NONE);
}

// Gathers the candidates, by name if a target is given and otherwise by sphere, then damages those
// that can be pushed. The damage of each falls with its distance from the origin.
void CPhysExplosion::Explode(CBaseEntity* activator)
{
	const Vector origin = GetAbsOrigin();
	// Without a radius key the reach follows from the magnitude: 100 gives 250 units, which is
	// where the falloff of 0.4 per unit has used up the whole 100.
	const float radius = m_radius > 0.0f ? m_radius : m_damage * 2.5f;
	// Collected before any damage is dealt, because damage can create or remove entities while the
	// entity list is being walked.
	std::vector<CBaseEntity*> affected;
	if (m_targetEntityName != STRING_NONE && *STRING(m_targetEntityName))
	{
		for (CBaseEntity* e = gEntList.FindEntityByName(nullptr, m_targetEntityName, activator); e;
			 e = gEntList.FindEntityByName(e, m_targetEntityName, activator))
			affected.push_back(e);
	}
	else
	{
		for (CBaseEntity* e = gEntList.FindEntityInSphere(nullptr, origin, radius); e;
			 e = gEntList.FindEntityInSphere(e, origin, radius))
			affected.push_back(e);
	}
	for (CBaseEntity* entity : affected)
	{
		if (entity == this || entity->GetTakeDamage() == 0)
			continue;
		// Lets through anything moved by physics, and other entities that merely own a physics
		// object, except players.
		if (entity->GetMoveType() != MOVETYPE_VPHYSICS && (!entity->VPhysicsGetObject() || entity->IsPlayer()))
			continue;
		const Vector aim = entity->BodyTarget(origin);
		const float distance = (origin - aim).Length();
		// Matters mostly for named targets, which are found at any distance. When the radius key
		// is 0 they are not limited by distance at all.
		if (m_radius != 0.0f && distance > m_radius)
			continue;
		// At magnitude 100, a target 150 units away takes 100 - 60 = 40. From 250 units on the
		// lower bound of 1 applies, so that damage never becomes zero or negative.
		const float damage = std::max(1.0f, m_damage - distance * 0.4f);
		CTakeDamageInfo info(this, this, damage, 0x40);
		CalculateExplosiveDamageForce(&info, aim - origin, origin, 1.0f);
		// With the no-damage flag the physics push is applied directly, past TakeDamage, so the
		// entity moves without losing health this way.
		if (m_spawnflags & SF_PHYSEXPLOSION_NODAMAGE)
			entity->VPhysicsTakeDamage(info);
		else
			entity->TakeDamage(info);
	}
}

// --- magnet ------------------------------------------------------------------------------------

namespace
{
// The objects a magnet holds: a count and their entities, and their joints
// through the physics block. A count past any magnet's reach is a damaged save
// and restores as nothing held.
class CMagnettedSaveOps : public CDefSaveRestoreOps
{
public:
	// Upper limit for a count read from a save. It is checked before the vectors are sized by that
	// count.
	static constexpr int kMaxHeld = 256;
	static CMagnettedSaveOps* GetInstance()
	{
		static CMagnettedSaveOps instance;
		return &instance;
	}
	static CPhysMagnet* Magnet(const SaveRestoreFieldInfo_t& info)
	{
		return dynamic_cast<CPhysMagnet*>(static_cast<CBaseEntity*>(info.pOwner));
	}
	// Writes the count, then the entity handles, then the joints. Restore must read in exactly
	// this order. An empty magnet writes the count alone.
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		CPhysMagnet* magnet = Magnet(info);
		int count = magnet ? static_cast<int>(magnet->m_MagnettedEntities.size()) : 0;
		save->WriteInt(&count);
		if (count <= 0)
			return;
		std::vector<EHANDLE> held;
		// The joints are copied into a member vector because the physics ops work on a plain array
		// of pointers, while the live list keeps each joint beside its handle.
		magnet->m_savedJoints.clear();
		for (const magnetted_objects_t& entry : magnet->m_MagnettedEntities)
		{
			held.push_back(entry.hEntity);
			magnet->m_savedJoints.push_back(entry.pConstraint);
		}
		save->WriteEHandle(held.data(), count);
		Joints(info, magnet, count, [&](const SaveRestoreFieldInfo_t& joints)
			   { GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT)->Save(joints, save); });
	}
	// Reads into two side vectors and leaves the live list empty. OnRestore pairs them up later,
	// when the handles and joints can be resolved.
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		CPhysMagnet* magnet = Magnet(info);
		if (!magnet)
			return;
		magnet->m_MagnettedEntities.clear();
		magnet->m_restoredHeld.clear();
		magnet->m_savedJoints.clear();
		const int count = restore->ReadInt();
		if (count <= 0 || count > kMaxHeld)
			return;
		magnet->m_restoredHeld.resize(static_cast<size_t>(count));
		restore->ReadEHandle(magnet->m_restoredHeld.data(), count);
		// Sized and nulled before Joints passes its address on. It should not be resized before
		// OnRestore has read it, since growing a vector can move its storage.
		magnet->m_savedJoints.assign(static_cast<size_t>(count), nullptr);
		Joints(info, magnet, count, [&](const SaveRestoreFieldInfo_t& joints)
			   { GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT)->Restore(joints, restore); });
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		CPhysMagnet* magnet = Magnet(info);
		return !magnet || magnet->m_MagnettedEntities.empty();
	}
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		if (CPhysMagnet* magnet = Magnet(info))
			magnet->m_MagnettedEntities.clear();
	}

private:
	// The joints as one field of count physics pointers under this field's name.
	template <typename Use> static void Joints(const SaveRestoreFieldInfo_t& info, CPhysMagnet* magnet, int count, Use use)
	{
		// Works on a copy of the field description, so that the shared one keeps its own size. The
		// copy lives just as long as the call to use.
		fielddesc_t desc = *info.pTypeDesc;
		desc.fieldSize = static_cast<int16_t>(count);
		SaveRestoreFieldInfo_t joints{magnet->m_savedJoints.data(), info.pOwner, &desc};
		use(joints);
	}
};
} // namespace

// The held objects go through CMagnettedSaveOps instead of a plain field, because joint pointers
// from one session mean nothing in the next.
DATA_BEGIN(CPhysMagnet)
DATA_OUTPUT(m_OnMagnetAttach, "OnAttach")
DATA_OUTPUT(m_OnMagnetDetach, "OnDetach")
DATA_KEYFIELD(m_massScale, FIELD_FLOAT, "massScale")
DATA_KEYFIELD(m_iszOverrideScript, FIELD_STRING, "overridescript")
DATA_KEYFIELD(m_forceLimit, FIELD_FLOAT, "forcelimit")
DATA_KEYFIELD(m_torqueLimit, FIELD_FLOAT, "torquelimit")
DATA_CUSTOM_FIELD(m_MagnettedEntities, CMagnettedSaveOps::GetInstance())
// m_pConstraintGroup is the crane's to save; saved here too, each load would leave a second group none holds.
DATA_FIELD(m_bActive, FIELD_BOOLEAN)
DATA_FIELD(m_bHasHitSomething, FIELD_BOOLEAN)
DATA_FIELD(m_flTotalMass, FIELD_FLOAT)
DATA_FIELD(m_flRadius, FIELD_FLOAT)
DATA_FIELD(m_flNextSuckTime, FIELD_TIME)
DATA_KEYFIELD(m_iMaxObjectsAttached, FIELD_INTEGER, "maxobjects")
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()

QV_ENTITY_FACTORY(phys_magnet, CPhysMagnet);

// The joints carry this magnet as their game data, so they must not outlive it.
CPhysMagnet::~CPhysMagnet() { DetachAll(); }

void CPhysMagnet::Precache()
{
	if (m_ModelName != STRING_NONE)
		PrecacheModel(STRING(m_ModelName));
	BaseClass::Precache();
}

void CPhysMagnet::Spawn()
{
	Precache();
	SetMoveType(MOVETYPE_NONE);
	SetSolid(SHAPE_VPHYSICS);
	if (m_ModelName != STRING_NONE)
		SetModel(STRING(m_ModelName));
	SetTakeDamage(1);
	solid_t solid;
	PhysModelParseSolid(solid, this, GetModelIndex());
	if (m_massScale > 0.0f)
		solid.params.mass *= m_massScale;
	if (m_iszOverrideScript != STRING_NONE)
		PhysSolidOverride(solid, STRING(m_iszOverrideScript));
	// If no physics object can be made, the magnet keeps MOVETYPE_NONE and stays where it is.
	if (IPhysicsObject* physics = VPhysicsInitNormal(SHAPE_VPHYSICS, 0, true, &solid))
	{
		// Moved by physics (a crane's cable swings it): only a physics mover follows its object.
		SetMoveType(MOVETYPE_VPHYSICS);
		if (!(m_spawnflags & SF_MAGNET_ASLEEP))
			physics->Wake();
		if (m_spawnflags & SF_MAGNET_MOTIONDISABLED)
			physics->EnableMotion(false);
	}
	m_bActive = true;
	m_pConstraintGroup = nullptr;
	m_flTotalMass = 0.0f;
	m_flNextSuckTime = 0.0f;
}

// An index out of range gives null, and so does an entry whose entity has since been removed;
// callers have to expect null even for a valid index.
CBaseEntity* CPhysMagnet::GetAttachedObject(int index) const
{
	if (index < 0 || index >= GetAttachedObjectCount())
		return nullptr;
	return m_MagnettedEntities[static_cast<size_t>(index)].hEntity.Get();
}

// Decides whether the touched object sticks, and joins it to the magnet if so. The tests run from
// cheap to costly: solid, active, room left, surface, movable, not already held.
void CPhysMagnet::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	CBaseEntity* other = event->pEntities[1 - index];
	if (!other || (other->GetSolidFlags() & SOLIDF_NOT_SOLID))
		return;
	// Recorded before the active test, so a magnet that is switched off still notes that it
	// touched something.
	m_bHasHitSomething = true;
	DoMagnetSuck(other);
	if (!m_bActive)
		return;
	// A maximum of 0 means no limit.
	if (m_iMaxObjectsAttached != 0 && GetAttachedObjectCount() >= m_iMaxObjectsAttached)
		return;
	if (m_spawnflags & SF_MAGNET_COAST_HACK)
	{
		if (!other->ClassMatches("prop_vehicle_jeep"))
		{
			// In this mode nothing is attached. A jeep is left alone; another object takes damage
			// equal to its health, or is removed outright when its damage mode is 0 or 1.
			if (other->GetTakeDamage() != 0 && other->GetTakeDamage() != 1)
				other->TakeDamage(CTakeDamageInfo(this, this, static_cast<float>(other->GetHealth()), 0x800));
			else
				UTIL_Remove(other);
		}
		return;
	}
	// Only metal sticks: by the touched surface, or by the model's own surface.
	const surfacedata_t* surface = physprops ? physprops->GetSurfaceData(event->surfaceProps[1 - index]) : nullptr;
	// Material 'P' is accepted as well as 'M'. With no surface data the material is 0, which
	// leaves the decision to the model's surface name.
	const int material = surface ? surface->game.material : 0;
	if (material != 'M' && material != 'P')
	{
		CBaseAnimating* animating = other->GetBaseAnimating();
		const StudioHdr* header = animating ? animating->GetStudioHeader() : nullptr;
		const char* surfaceName = header ? StudioHdr_SurfacePropName(header) : nullptr;
		// Compares five letters without regard to case, so any name starting with "metal" passes,
		// for example "Metal_Barrel".
		if (!surfaceName || strncasecmp(surfaceName, "metal", 5))
			return;
	}
	IPhysicsObject* physics = other->VPhysicsGetObject();
	if (physics && other->GetMoveType() == MOVETYPE_VPHYSICS && physics->IsMoveable())
	{
		// Contacts with a held object keep arriving. Without this check each one would add another
		// joint and count the mass again.
		for (const magnetted_objects_t& entry : m_MagnettedEntities)
		{
			if (entry.hEntity.Get() == other)
				return;
		}
		other->SetShadowCastDistance(2048.0f);
		constraint_breakableparams_t breakable;
		breakable.forceLimit = m_forceLimit * kPhysboxLbsToKg;
		breakable.torqueLimit = m_torqueLimit * kPhysboxLbsToKg;
		IPhysicsConstraint* joint = nullptr;
		IPhysicsObject* self = event->pObjects[index];
		if (m_spawnflags & SF_MAGNET_ALLOWROTATION)
		{
			constraint_ballsocketparams_t ballsocket;
			Vector contact;
			// The one contact point is converted into the local space of each object, so both
			// halves of the joint meet there and the object can swing around it.
			event->pInternalData->GetContactPoint(contact);
			self->WorldToLocal(&ballsocket.constraintPosition[0], contact);
			physics->WorldToLocal(&ballsocket.constraintPosition[1], contact);
			ballsocket.constraint = breakable;
			joint = physenv->CreateBallsocketConstraint(self, physics, nullptr, ballsocket);
		}
		else
		{
			constraint_fixedparams_t fixed;
			Matrix3x4 relative;
			// Records how the object lies relative to the magnet at this moment, and the fixed
			// joint holds it in that pose instead of pulling it into another.
			PhysComputeRelativeTransform(self, physics, relative);
			std::memcpy(fixed.attachedRefXform, relative.m_flMatVal, sizeof(fixed.attachedRefXform));
			fixed.constraint = breakable;
			joint = physenv->CreateFixedConstraint(self, physics, nullptr, fixed);
		}
		if (joint)
		{
			// The cast to CBaseEntity matters: game data is an untyped pointer that is read back
			// as CBaseEntity elsewhere in this file, so it has to be stored as that type.
			joint->SetGameData(static_cast<CBaseEntity*>(this));
			magnetted_objects_t entry;
			entry.pConstraint = joint;
			entry.hEntity = other;
			// The list and m_flTotalMass change together here, so the total stays the sum of the
			// masses held.
			m_MagnettedEntities.push_back(entry);
			m_flTotalMass += physics->GetMass();
		}
	}
	// Does nothing if the call at the top of this method already pulled, since that call set the
	// next time 2 seconds ahead.
	DoMagnetSuck(other);
	m_OnMagnetAttach.FireOutput(this, this, 0.0f);
	BaseClass::VPhysicsCollision(index, event);
}

// Pulls nearby loose objects towards a point under the magnet, at most once every 2 seconds. The
// skipped entity is the one just touched, which is handled by the collision itself.
void CPhysMagnet::DoMagnetSuck(CBaseEntity* skip)
{
	if (!(m_spawnflags & SF_MAGNET_SUCK) || !m_bActive || Now() < m_flNextSuckTime)
		return;
	Vector up;
	GetVectors(nullptr, nullptr, &up);
	const Vector pullTo = GetAbsOrigin() - up * 64.0f;
	// The search sphere lies 96 units below the magnet with radius 80, so it spans 16 to 176 units
	// straight down, while the pull aims at 64 units.
	const Vector centre = GetAbsOrigin() - up * 96.0f;
	CBaseEntity* list[20];
	const int count = UTIL_EntitiesInSphere(list, 20, centre, 80.0f, 0);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = list[i];
		IPhysicsObject* physics = entity ? entity->VPhysicsGetObject() : nullptr;
		if (!entity || entity == skip || entity->GetMoveType() != MOVETYPE_VPHYSICS || !physics ||
			physics->GetMass() >= 5000.0f)
			continue;
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin(), entity->GetAbsOrigin(), kMaskSolid, this, 0, &trace);
		// An object is pulled when the line to it is free or the first thing hit is the object
		// itself; one behind a wall is left alone.
		if (trace.fraction == 1.0f || trace.m_pEnt == static_cast<IHandleEntity*>(entity))
		{
			Vector direction = pullTo - entity->GetAbsOrigin();
			NormalizeVector(direction);
			const Vector pull = direction * (physics->GetMass() * 5.0f);
			physics->AddVelocity(&pull, nullptr);
		}
	}
	m_flNextSuckTime = Now() + 2.0f;
}

// Drops the entry that belongs to the broken joint, fires the detach output and destroys the
// joint. A joint that is not in the list is ignored and not destroyed here.
void CPhysMagnet::ConstraintBroken(IPhysicsConstraint* constraint)
{
	for (size_t i = 0; i < m_MagnettedEntities.size(); ++i)
	{
		if (m_MagnettedEntities[i].pConstraint != constraint)
			continue;
		if (CBaseEntity* entity = m_MagnettedEntities[i].hEntity.Get())
		{
			if (IPhysicsObject* physics = entity->VPhysicsGetObject())
				m_flTotalMass -= physics->GetMass();
		}
		// Erased before the output fires, so anything reacting to it already sees the smaller
		// count. The loop must end after this, because the erase shifts the later entries.
		m_MagnettedEntities.erase(m_MagnettedEntities.begin() + static_cast<std::ptrdiff_t>(i));
		m_OnMagnetDetach.FireOutput(this, this, 0.0f);
		if (physenv)
			physenv->DestroyConstraint(constraint);
		return;
	}
}

void CPhysMagnet::OnRestore()
{
	BaseClass::OnRestore();
	// Each held object with the joint the physics block brought back; one without its joint is let go.
	m_MagnettedEntities.clear();
	// Entries are matched by position: handle i goes with joint i, the order in which Save wrote
	// them. The loop stops at the shorter of the two vectors.
	for (size_t i = 0; i < m_restoredHeld.size() && i < m_savedJoints.size(); ++i)
	{
		IPhysicsConstraint* joint = m_savedJoints[i];
		CBaseEntity* held = m_restoredHeld[i].Get();
		if (!joint || !held)
		{
			// A joint whose object is gone is destroyed, as no entry would own it any more.
			if (joint && physenv)
				physenv->DestroyConstraint(joint);
			continue;
		}
		joint->SetGameData(static_cast<CBaseEntity*>(this));
		magnetted_objects_t entry;
		entry.pConstraint = joint;
		entry.hEntity = held;
		m_MagnettedEntities.push_back(entry);
	}
	m_restoredHeld.clear();
	m_savedJoints.clear();
	// The mass held is what is held now.
	m_flTotalMass = 0.0f;
	for (const magnetted_objects_t& entry : m_MagnettedEntities)
	{
		// The handle can be followed without a test, because just entries with a live entity were
		// added above.
		if (IPhysicsObject* physics = entry.hEntity->VPhysicsGetObject())
			m_flTotalMass += physics->GetMass();
	}
}

// Lets go of everything at once, for the destructor and for switching off. Unlike
// ConstraintBroken, it fires no detach output itself.
void CPhysMagnet::DetachAll()
{
	for (magnetted_objects_t& entry : m_MagnettedEntities)
	{
		if (CBaseEntity* entity = entry.hEntity.Get())
			entity->SetShadowCastDistance(0.0f, 2.0f);
		if (entry.pConstraint && physenv)
			physenv->DestroyConstraint(entry.pConstraint);
	}
	m_MagnettedEntities.clear();
	m_flTotalMass = 0.0f;
}

void CPhysMagnet::InputTurnOff(InputData&)
{
	// Cleared before the objects are let go, so that a contact from now on is refused by
	// VPhysicsCollision and nothing sticks again.
	m_bActive = false;
	DetachAll();
}

void CPhysMagnet::InputToggle(InputData& data)
{
	if (m_bActive)
		InputTurnOff(data);
	else
		InputTurnOn(data);
}

// --- mass-centre point -------------------------------------------------------------------------

QV_ENTITY_FACTORY(info_mass_center, CInfoMassCenter);

// Turns the point into a mass-centre record for the entity named as target, placed at this origin.
// The entity is not needed after that and removes itself; without a target it returns early and
// adds no record.
void CInfoMassCenter::Spawn()
{
	if (m_target == STRING_NONE || !*STRING(m_target))
		return;
	masscenteroverride_t record;
	record.center = GetAbsOrigin();
	record.axis = vec3_origin;
	record.type = masscenteroverride_t::kPoint;
	record.entityName = m_target;
	PhysAddMassCenterOverride(record);
	UTIL_Remove(this);
}

// --- line push ---------------------------------------------------------------------------------

ConVar debug_physimpact("debug_physimpact", "0");

DATA_BEGIN(CPhysImpact)
DATA_KEYFIELD(m_damage, FIELD_FLOAT, "magnitude")
DATA_KEYFIELD(m_distance, FIELD_FLOAT, "distance")
DATA_KEYFIELD(m_directionEntityName, FIELD_STRING, "directionentityname")
DATA_INPUTFUNC(FIELD_VOID, "Impact", InputImpact)
DATA_THINKFUNC(PointAtEntity)
DATA_END()

QV_ENTITY_FACTORY(env_physimpact, CPhysImpact);

void CPhysImpact::Spawn()
{
	SetMoveType(MOVETYPE_NONE);
	SetSolid(SHAPE_NONE);
	// A distance of 0 counts as not set. It would otherwise give a trace of no length.
	if (m_distance == 0.0f)
		m_distance = 256.0f;
}

void CPhysImpact::PointAtEntity() { UTIL_PointAtNamedEntity(this, m_directionEntityName); }

// Traces a line forwards and pushes the first thing hit at the point of impact. Nothing is pushed
// if the line is free or the thing hit has no physics object.
void CPhysImpact::Impact()
{
	enum
	{
		SF_NO_FALLOFF = 0x1,
		SF_INFINITE_LENGTH = 0x2,
		SF_IGNORE_MASS = 0x4,
	};
	// Aims again at each impact, so a named entity that moves is followed.
	if (m_directionEntityName != STRING_NONE && *STRING(m_directionEntityName))
		PointAtEntity();
	const QAngle angles(GetAbsAngles().x, GetAbsAngles().y, 0.0f);
	Vector direction;
	AnglesToForward(angles, direction);
	const float length = (m_spawnflags & SF_INFINITE_LENGTH) ? 56755.84f : m_distance;
	const Vector start = GetAbsOrigin();
	const Vector end = start + direction * length;
	TraceResult trace;
	UTIL_TraceLine(start, end, kMaskSolid, this, 0, &trace);
	if (debug_physimpact.GetBool())
	{
		DebugOverlay_Cross3D(start, 24.0f, 255, 255, 255, true, 30.0f);
		DebugOverlay_Line(start, end, 0, 255, 0, true, 30.0f);
	}
	if (trace.fraction == 1.0f)
		return;
	// A trace that starts inside something has no usable surface normal. The reversed direction
	// stands in for it, so the push below goes straight along the line.
	if (trace.startsolid)
		trace.plane.normal = -direction;
	auto* hit = static_cast<CBaseEntity*>(trace.m_pEnt);
	if (!hit)
		return;
	// An attack of zero damage: the entity hit is told of it by the usual route, while the actual
	// push is applied separately below.
	CTakeDamageInfo info(this, this, 0.0f, 0);
	hit->DispatchTraceAttack(info, direction, &trace);
	ApplyMultiDamage();
	IPhysicsObject* physics = hit->VPhysicsGetObject();
	if (!physics)
		return;
	// The push fades along the line. With magnitude 100, a hit a quarter of the way along gives
	// 0.75 * 100 = 75; either flag keeps the full 100.
	float push = (m_spawnflags & (SF_NO_FALLOFF | SF_INFINITE_LENGTH)) ? m_damage : (1.0f - trace.fraction) * m_damage;
	// Multiplying by the mass cancels the division by mass when the force is applied, so light and
	// heavy objects gain about the same speed.
	if (m_spawnflags & SF_IGNORE_MASS)
		push *= physics->GetMass();
	if (debug_physimpact.GetBool())
		DebugOverlay_Line(trace.endpos, trace.endpos + trace.plane.normal * 128.0f, 255, 0, 0, true, 30.0f);
	// The minus sign turns the outward normal into the surface. The push follows the normal rather
	// than the line, so a slanting hit still pushes squarely against the face.
	const Vector force = trace.plane.normal * (-push * ConVarFloat("phys_pushscale", 1.0f));
	physics->ApplyForceOffset(force, trace.endpos);
}

// --- conversion --------------------------------------------------------------------------------

class CSimplePhysicsBrush : public CBaseEntity
{
public:
	// Stands in for a brush entity once it is moved by physics. Its Spawn sets the movement and
	// solid types but makes no physics object; ConvertToPhysics supplies that afterwards.
	QV_CLASS(CSimplePhysicsBrush, CBaseEntity);
	void Spawn() override
	{
		if (m_ModelName != STRING_NONE)
			SetModel(STRING(m_ModelName));
		SetMoveType(MOVETYPE_VPHYSICS);
		SetSolid(SHAPE_VPHYSICS);
		SetTakeDamage(1);
	}
	void VPhysicsUpdate(IPhysicsObject* physics) override
	{
		NetworkStateChanged();
		BaseClass::VPhysicsUpdate(physics);
	}
};
QV_ENTITY_FACTORY(simple_physics_brush, CSimplePhysicsBrush);

class CSimplePhysicsProp : public CBaseProp
{
public:
	QV_CLASS(CSimplePhysicsProp, CBaseProp);
	void Spawn() override
	{
		BaseClass::Spawn();
		SetMoveType(MOVETYPE_VPHYSICS);
		SetSolid(SHAPE_VPHYSICS);
		SetTakeDamage(1);
	}
	void VPhysicsUpdate(IPhysicsObject* physics) override
	{
		NetworkStateChanged();
		BaseClass::VPhysicsUpdate(physics);
	}
};
QV_ENTITY_FACTORY(simple_physics_prop, CSimplePhysicsProp);

// Hands a live physics object from one entity to another. Returns false, with nothing changed, if
// there is no object, it is static, or there is no receiver; the caller then has to build a new
// one.
bool TransferPhysicsObject(CBaseEntity* from, CBaseEntity* to, bool wakeUp)
{
	IPhysicsObject* physics = from ? from->VPhysicsGetObject() : nullptr;
	if (!physics || physics->IsStatic() || !to)
		return false;
	// The old owner gives the object up first, so that removing that entity later does not take
	// the object with it.
	from->VPhysicsSwapObject(nullptr);
	// A shadow controller steers the object along its old entity's movement. It has to go before
	// the object can move freely.
	physics->RemoveShadowController();
	PhysRemoveShadow(from);
	to->VPhysicsSetObject(physics);
	// The object's game data must name the new owner, because code that starts from a physics
	// object finds its entity through it.
	physics->SetGameData(static_cast<void*>(to));
	to->VPhysicsUpdate(physics);
	physics->EnableMotion(true);
	physics->EnableGravity(true);
	// Collision rules can depend on the owning entity, which has just changed.
	physics->RecheckCollisionFilter();
	if (wakeUp)
		physics->Wake();
	return true;
}

// Replaces the entity with a physics-driven one of the same model, place, name and children, and
// returns the replacement. The old entity is queued for removal, so callers must not go on using
// it. Null means no replacement could be created, and the old entity is then untouched.
CBaseEntity* ConvertToPhysics(bool dontWake, CBaseEntity* entity)
{
	const model_t* model = modelinfo ? modelinfo->GetModel(entity->GetModelIndex()) : nullptr;
	const bool brush = model && modelinfo->GetModelType(model) == 1;
	CBaseEntity* converted = CreateEntityByName(brush ? "simple_physics_brush" : "simple_physics_prop");
	if (!converted)
		return nullptr;
	// Model and position are set before DispatchSpawn, because Spawn reads the model name.
	converted->KeyValue("model", entity->GetModelName() != STRING_NONE ? STRING(entity->GetModelName()) : "");
	converted->SetAbsOrigin(entity->GetAbsOrigin());
	converted->SetAbsAngles(entity->GetAbsAngles());
	DispatchSpawn(converted);
	// A moving entity passes on the object it already has. One with a static object or none gets a
	// new one built from its model.
	if (!TransferPhysicsObject(entity, converted, !dontWake))
		converted->VPhysicsInitNormal(SHAPE_VPHYSICS, 0, dontWake);
	converted->SetName(entity->GetEntityName());
	// Children are moved over before the old entity goes, so that they stay attached to the
	// replacement.
	TransferChildren(entity, converted);
	// The removal takes effect later, so until then the old entity is hidden and made non-solid to
	// keep it from overlapping its replacement.
	entity->AddSolidFlags(SOLIDF_NOT_SOLID);
	entity->AddEffects(EFFECTF_NODRAW);
	UTIL_Remove(entity);
	return converted;
}

DATA_BEGIN(CPhysConvert)
DATA_OUTPUT(m_OnConvert, "OnConvert")
DATA_KEYFIELD(m_swapModel, FIELD_STRING, "swapmodel")
DATA_INPUTFUNC(FIELD_VOID, "ConvertTarget", InputConvertTarget)
DATA_END()

QV_ENTITY_FACTORY(phys_convert, CPhysConvert);

void CPhysConvert::ConvertTarget(CBaseEntity* activator)
{
	// Fires first, before any target is looked up, and so also when nothing is found to convert.
	m_OnConvert.FireOutput(activator, this, 0.0f);
	CBaseEntity* swap = m_swapModel != STRING_NONE && *STRING(m_swapModel)
							? gEntList.FindEntityByName(nullptr, m_swapModel, activator)
							: nullptr;
	// The list is completed before converting, because each replacement takes over the old name
	// and a running search by name would find it again.
	std::vector<CBaseEntity*> targets;
	if (m_target != STRING_NONE)
	{
		for (CBaseEntity* e = gEntList.FindEntityByName(nullptr, m_target, activator); e && targets.size() < 512;
			 e = gEntList.FindEntityByName(e, m_target, activator))
			targets.push_back(e);
	}
	// With a swap model just the first target found is converted.
	if (swap && targets.size() > 1)
		targets.resize(1);
	for (CBaseEntity* entity : targets)
	{
		if (entity->GetMoveType() == MOVETYPE_VPHYSICS)
		{
			Msg("ERROR phys_convert %s ! Already MOVETYPE_VPHYSICS\n", entity->GetClassname());
			continue;
		}
		UnlinkFromParent(entity);
		if (swap)
		{
			// Without its old physics object the transfer in ConvertToPhysics fails, and a new one
			// is built to match the swapped model.
			entity->VPhysicsDestroyObject();
			entity->SetModel(STRING(swap->GetModelName()));
		}
		ConvertToPhysics((m_spawnflags & 0x1) != 0, entity);
	}
}
