// Brushes that other map logic drives: the linear mover, the door that follows
// a watcher's gaze, the switchable brush
// and the trigger brush that reports touches and uses as outputs.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entity/entitylist.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/sound/soundemittersystem.h"
#include "server/world/basetoggle.h"
#include "server/world/brushes.h"
#include "server/world/func_brush.h"
#include "server/world/triggers.h"

// --- func_movelinear, momentary_door, func_water_analog ------------------------------------

namespace
{
// The mover's start and stop sounds share the body channel, so each cuts the other.
constexpr int kChannelBody = 4;
constexpr float kMoveSoundAttenuation = 0.8f;
} // namespace

// The brush slides on the line between m_vecPosition1 (closed) and m_vecPosition2 (open), both
// fixed in Spawn. Inputs, Use and SetPosition all end in MoveTo, which starts the sound and the
// move; MoveDone then fires the outputs and leaves StopMoveSound to run as a think a moment later.
class CFuncMoveLinear : public CBaseToggle
{
public:
	QV_CLASS(CFuncMoveLinear, CBaseToggle);
	DATA_DECLARE();

	// Three entity names share this class, so the water behaviour hangs on the class name the
	// entity was created with.
	bool IsWater() const { return ClassMatches("func_water_analog"); }
	int DrawDebugTextOverlays() override
	{
		int line = BaseClass::DrawDebugTextOverlays();
		if (m_debugOverlays & 0x1)
		{
			const float travel = (m_vecPosition2 - m_vecPosition1).Length();
			// Both readings are fractions of the full travel; a mover with no travel shows 0
			// instead of dividing by zero.
			const float scale = travel > 0.0f ? 1.0f / travel : 0.0f;
			char text[64];
			std::snprintf(text, sizeof(text), "Current Pos: %3.3f", (GetLocalOrigin() - m_vecPosition1).Length() * scale);
			EntityText(line++, text, 0.0f);
			std::snprintf(text, sizeof(text), "Target Pos: %3.3f", (m_vecFinalDest - m_vecPosition1).Length() * scale);
			EntityText(line++, text, 0.0f);
		}
		return line;
	}

	void Spawn() override
	{
		// The key holds angles; everything after this works with the direction made from them.
		m_vecMoveDir = AnglesToForward(m_angMoveDir);
		SetMoveType(MOVETYPE_PUSH);
		UseOwnModel(this);
		// Zero has to be replaced, since MoveTo ignores a move with no speed.
		if (m_flSpeed <= 0.0f)
			m_flSpeed = 100.0f;
		// Without a given distance the brush travels its own extent along the move direction, less
		// the lip. A box 130 units tall moving straight up with a lip of 8 goes 130 - 2 - 8 = 120
		// units.
		if (m_flMoveDistance <= 0.0f)
		{
			Vector size = CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins() - Vector(2, 2, 2);
			m_flMoveDistance = std::fabs(m_vecMoveDir.x * size.x) + std::fabs(m_vecMoveDir.y * size.y) +
							   std::fabs(m_vecMoveDir.z * size.z) - m_flLip;
		}
		// The brush is placed in the map at its starting fraction, and the ends are worked back
		// from there. At height 100 with a travel of 120 and a start of 0.25, the closed end is
		// 100 - 30 = 70 and the open end 190.
		m_vecPosition1 = GetAbsOrigin() - m_vecMoveDir * (m_flMoveDistance * m_flStartPosition);
		m_vecPosition2 = m_vecPosition1 + m_vecMoveDir * m_flMoveDistance;
		// No move is pending yet, so the destination is where the brush stands.
		m_vecFinalDest = GetAbsOrigin();
		SetTouch(nullptr);
		Precache();
		SetSolid(SHAPE_BSP);
		// The solid flags are settled before CreateVPhysics, which reads them to decide whether a
		// physics shadow is made.
		if (IsWater())
			AddSolidFlags(SOLIDF_VOLUME_CONTENTS);
		else if (m_spawnflags & 0x8)
			AddSolidFlags(SOLIDF_NOT_SOLID);
		CreateVPhysics();
	}
	void Precache() override
	{
		if (m_soundStart != STRING_NONE)
			PrecacheScriptSound(STRING(m_soundStart));
		if (m_soundStop != STRING_NONE)
			PrecacheScriptSound(STRING(m_soundStop));
		// Neither sound counts as current after this, so the next MoveTo plays the start sound.
		m_currentSound = STRING_NONE;
	}
	// Water gets a shadow plus a fluid controller, made only when there is none yet. Any other
	// brush gets a shadow unless it is flagged not solid, in which case it has no physics object
	// from here.
	bool CreateVPhysics() override
	{
		if (IsWater())
		{
			AddSolidFlags(SOLIDF_VOLUME_CONTENTS);
			VPhysicsInitShadow(false, false);
			if (!m_pFluidController)
				m_pFluidController = CreateWaterBrushFluid(this);
		}
		else if (!CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID))
		{
			VPhysicsInitShadow(false, false);
		}
		return true;
	}
	void VPhysicsDestroyObject() override
	{
		// The controller lives on the physics object: it goes first.
		DestroyWaterBrushFluid(m_pFluidController);
		BaseClass::VPhysicsDestroyObject();
	}
	// Water is left out of physics saving because its fluid controller is rebuilt along with the
	// physics object.
	bool ShouldSavePhysics() override { return !IsWater(); }

	void MoveTo(const Vector& position, float speed)
	{
		// Use passes a speed of 0 when the brush already stands at its target; returning here
		// keeps that from starting a sound or a move.
		if (speed == 0.0f)
			return;
		if (m_soundStart != STRING_NONE)
		{
			// The start sound is already the current one, as when a moving brush is given a new
			// target, so it is not started over.
			if (m_currentSound == m_soundStart)
				StopBodySound(m_soundStop);
			else
			{
				m_currentSound = m_soundStart;
				PlayBodySound(m_soundStart);
			}
		}
		LinearMove(position, speed);
		// Objects resting in the water would not notice it leave them.
		if (m_pFluidController)
			m_pFluidController->WakeAllSleepingObjects();
		// Cancels a StopMoveSound still waiting from the previous MoveDone, so moves that follow
		// closely on each other keep one unbroken moving sound.
		SetThink(nullptr);
	}
	// The sound change waits 0.1 seconds so that a new MoveTo can still call it off. The outputs
	// need the origin to equal an end exactly, so stopping part of the way fires neither.
	void MoveDone() override
	{
		SetThink(&CFuncMoveLinear::StopMoveSound);
		SetNextThink(Now() + 0.1f);
		BaseClass::MoveDone();
		if (GetLocalOrigin() == m_vecPosition2)
			m_OnFullyOpen.FireOutput(this, this);
		else if (GetLocalOrigin() == m_vecPosition1)
			m_OnFullyClosed.FireOutput(this, this);
	}
	// Runs as a think after a move has ended. m_currentSound keeps the stop sound from being
	// played again when it is already the current one.
	void StopMoveSound()
	{
		if (m_soundStart != STRING_NONE && m_currentSound == m_soundStart)
			StopBodySound(m_soundStart);
		if (m_soundStop != STRING_NONE && m_currentSound != m_soundStop)
		{
			m_currentSound = m_soundStop;
			PlayBodySound(m_soundStop);
		}
		SetThink(nullptr);
	}
	void PlayBodySound(string_t sound)
	{
		EmitEntitySound(entindex(), kChannelBody, STRING(sound), 1.0f, kMoveSoundAttenuation);
	}
	// Takes an empty name, because MoveTo passes the stop sound without checking that there is
	// one.
	void StopBodySound(string_t sound)
	{
		if (sound != STRING_NONE)
			CBaseEntity::StopSoundOnEntity(entindex(), kChannelBody, STRING(sound));
	}
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override
	{
		// Plain on, off and toggle uses are ignored; only a set use carries a position.
		if (useType != USEMODE_SET)
			return;
		// Values above 1 are held to the open end.
		if (value > 1.0f)
			value = 1.0f;
		Vector target = m_vecPosition1 + (m_vecPosition2 - m_vecPosition1) * value;
		// Ten times the distance: a set use lands in a tenth of a second.
		MoveTo(target, 10.0f * (target - GetLocalOrigin()).Length());
	}
	// A block damage of zero lets the brush press on something without hurting it. Otherwise the
	// brush is both inflictor and attacker.
	void Blocked(CBaseEntity* other) override
	{
		if (m_flBlockDamage != 0.0f)
			other->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
	}
	void InputOpen(InputData&)
	{
		// A brush already at the open end is left alone, so a repeated Open brings no sound and no
		// second output.
		if (GetLocalOrigin() != m_vecPosition2)
			MoveTo(m_vecPosition2, m_flSpeed);
	}
	void InputClose(InputData&)
	{
		// The same test as in InputOpen, for the closed end.
		if (GetLocalOrigin() != m_vecPosition1)
			MoveTo(m_vecPosition1, m_flSpeed);
	}
	void InputSetPosition(InputData& data) { SetPosition(data.value.Float()); }
	// Moves at its speed toward the point this far from the start (0) to the end (1).
	void SetPosition(float position)
	{
		// With ends at 70 and 190, a position of 0.25 aims at 70 + 120 * 0.25 = 100. The fraction
		// is used as given.
		Vector target = m_vecPosition1 + (m_vecPosition2 - m_vecPosition1) * position;
		// CLookDoor calls this on every think; the tolerance stops rounding differences from
		// starting a new move each time.
		if ((target - GetLocalOrigin()).Length() > 0.001f)
			MoveTo(target, m_flSpeed);
	}

	// Read from the map as angles; Spawn turns it into m_vecMoveDir.
	QAngle m_angMoveDir;
	Vector m_vecMoveDir;
	string_t m_soundStart;
	string_t m_soundStop;
	// Whichever of the two sounds was started last, or none. MoveTo and StopMoveSound compare
	// against it to avoid starting a sound twice.
	string_t m_currentSound;
	float m_flBlockDamage = 0.0f;
	// Fraction of the travel, from closed to open, at which the brush is placed in the map.
	float m_flStartPosition = 0.0f;
	COutputEvent m_OnFullyOpen;
	COutputEvent m_OnFullyClosed;
	// "func_water_analog" only; made again with the physics object, never saved.
	IPhysicsFluidController* m_pFluidController = nullptr;
};
DATA_BEGIN(CFuncMoveLinear)
DATA_KEYFIELD(m_angMoveDir, FIELD_VECTOR, "movedir")
DATA_FIELD(m_vecMoveDir, FIELD_VECTOR)
DATA_KEYFIELD(m_soundStart, FIELD_SOUNDNAME, "StartSound")
DATA_KEYFIELD(m_soundStop, FIELD_SOUNDNAME, "StopSound")
DATA_FIELD(m_currentSound, FIELD_SOUNDNAME)
DATA_KEYFIELD(m_flBlockDamage, FIELD_FLOAT, "BlockDamage")
DATA_KEYFIELD(m_flStartPosition, FIELD_FLOAT, "StartPosition")
DATA_KEYFIELD(m_flMoveDistance, FIELD_FLOAT, "MoveDistance")
DATA_INPUTFUNC(FIELD_VOID, "Open", InputOpen)
DATA_INPUTFUNC(FIELD_VOID, "Close", InputClose)
DATA_INPUTFUNC(FIELD_FLOAT, "SetPosition", InputSetPosition)
DATA_OUTPUT(m_OnFullyOpen, "OnFullyOpen")
DATA_OUTPUT(m_OnFullyClosed, "OnFullyClosed")
DATA_THINKFUNC(StopMoveSound)
DATA_END()
QV_ENTITY_FACTORY(func_movelinear, CFuncMoveLinear);
// This name and func_movelinear behave alike here; only func_water_analog is told apart, by
// IsWater.
QV_ENTITY_FACTORY(momentary_door, CFuncMoveLinear);
QV_ENTITY_FACTORY(func_water_analog, CFuncMoveLinear);

// --- func_lookdoor, lookdoorthinker ----------------------------------------------------------

// A linear mover whose position follows one watcher, the entity its target
// names: the nearer he is and the more directly he looks at it, the further it
// opens. A separate thinker drives it, so its own mover thinks stay its own.
class CLookDoor : public CFuncMoveLinear
{
public:
	QV_CLASS(CLookDoor, CFuncMoveLinear);
	DATA_DECLARE();

	enum : int
	{
		// Makes nearness all or nothing: anywhere within range counts as fully near.
		SF_LOOKDOOR_THRESHOLD = 0x2000,
		// Turns the result round, so the door closes as the watcher comes near or looks. The
		// inputs below switch it while the map runs, and the next MoveThink follows.
		SF_LOOKDOOR_INVERT = 0x4000,
		// Adds the open position to the point that nearness and gaze are measured against.
		SF_LOOKDOOR_FROM_OPEN = 0x8000,
	};

	void Spawn() override;
	void MoveThink();
	void InputInvertOn(InputData&) { AddSpawnFlags(SF_LOOKDOOR_INVERT); }
	void InputInvertOff(InputData&) { RemoveSpawnFlags(SF_LOOKDOOR_INVERT); }

	// How far nearness opens the door, 0..1 (0 with the part off).
	float ProximityPart(const Vector& reference, const Vector& watcher) const;
	// How far looking at the reference point opens it, 0..1 (0 with the part off).
	float LookingPart(const Vector& reference, CBaseEntity* watcher) const;

	// Range over which nearness counts, measured from the edge of the offset; zero or less turns
	// that part off.
	float m_flProximityDistance = 0.0f;
	// Radius around the reference point inside which the watcher counts as being at no distance.
	float m_flProximityOffset = 0.0f;
	// A cosine and not an angle, since it is compared with the dot product of two directions: 0.5
	// means within 60 degrees. Zero or less turns the looking part off.
	float m_flFieldOfView = 0.0f;
	// The watcher once found. The handle empties when the entity goes away, and MoveThink then
	// searches by name again.
	EHANDLE m_hLooker;
};
DATA_BEGIN(CLookDoor)
DATA_KEYFIELD(m_flProximityDistance, FIELD_FLOAT, "ProximityDistance")
DATA_KEYFIELD(m_flProximityOffset, FIELD_FLOAT, "ProximityOffset")
DATA_KEYFIELD(m_flFieldOfView, FIELD_FLOAT, "FieldOfView")
DATA_FIELD(m_hLooker, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_VOID, "InvertOn", InputInvertOn)
DATA_INPUTFUNC(FIELD_VOID, "InvertOff", InputInvertOff)
DATA_THINKFUNC(MoveThink)
DATA_END()
QV_ENTITY_FACTORY(func_lookdoor, CLookDoor);

// Lives beside the door as an entity of its own and holds it by handle, so the door may be removed
// first.
class CLookDoorThinker : public CLogicalEntity
{
public:
	QV_CLASS(CLookDoorThinker, CLogicalEntity);
	DATA_DECLARE();

	void LookThink()
	{
		// The cast relies on CLookDoor::Spawn, which puts nothing but a CLookDoor in this handle.
		auto* door = static_cast<CLookDoor*>(m_hLookDoor.Get());
		if (!door)
		{
			// With the door gone there is nothing to drive; the thinker removes itself and does
			// not set another think.
			UTIL_Remove(this);
			return;
		}
		door->MoveThink();
		// A think runs once per setting, so each run has to ask for the next.
		SetNextThink(Now() + 0.01f);
	}

	EHANDLE m_hLookDoor;
};
DATA_BEGIN(CLookDoorThinker)
DATA_FIELD(m_hLookDoor, FIELD_EHANDLE)
DATA_THINKFUNC(LookThink)
DATA_END()
QV_ENTITY_FACTORY(lookdoorthinker, CLookDoorThinker);

void CLookDoor::Spawn()
{
	// The base class runs first, so even a door without a target is fully set up as a linear
	// mover. It answers Open and Close; it merely gets no thinker.
	BaseClass::Spawn();
	if (m_target == STRING_NONE)
	{
		Warning("ERROR: DoorLook (%s) given no target.  Rejecting spawn.\n", GetDebugName());
		return;
	}
	auto* thinker = static_cast<CLookDoorThinker*>(CreateEntityByName("lookdoorthinker"));
	if (!thinker)
		return;
	thinker->SetThink(&CLookDoorThinker::LookThink);
	thinker->m_hLookDoor = this;
	thinker->SetNextThink(Now() + 0.1f);
}

// With a distance of 200 and an offset of 50, a watcher 100 units away counts as 50 away and gives
// 1 - 50 / 200 = 0.75. From 250 units on the answer is 0.
float CLookDoor::ProximityPart(const Vector& reference, const Vector& watcher) const
{
	// Also keeps the division at the end from having a zero divisor.
	if (!(m_flProximityDistance > 0.0f))
		return 0.0f;
	const float distance = std::max(0.0f, (watcher - reference).Length() - m_flProximityOffset);
	if (!(distance < m_flProximityDistance))
		return 0.0f;
	if (m_spawnflags & SF_LOOKDOOR_THRESHOLD)
		return 1.0f;
	return 1.0f - distance / m_flProximityDistance;
}

// The answer grows from 0 at the edge of the field of view to 1 for a direct look. With a field of
// 0.5, a dot product of 0.8 gives 0.3 / 0.5 = 0.6.
float CLookDoor::LookingPart(const Vector& reference, CBaseEntity* watcher) const
{
	if (!(m_flFieldOfView > 0.0f))
		return 0.0f;
	// Only a player or an NPC has the eyes this reads.
	CBaseCombatCharacter* character = watcher ? watcher->GetCombatCharacter() : nullptr;
	if (!character)
		return 0.0f;
	Vector toReference = reference - character->EyePosition();
	// Both directions must have unit length for the dot product to be a cosine.
	NormalizeVector(toReference);
	const float dot = DotProduct(character->EyeDirection3D(), toReference);
	if (dot < m_flFieldOfView)
		return 0.0f;
	// A field of view of 1 (or more) leaves no range to grow over: reaching it is all of it.
	if (m_flFieldOfView >= 1.0f)
		return 1.0f;
	return (dot - m_flFieldOfView) / (1.0f - m_flFieldOfView);
}

void CLookDoor::MoveThink()
{
	// The watcher may not exist yet, or may have been removed. The search is repeated on each
	// think, and until it succeeds the door keeps its place.
	if (!m_hLooker.Get())
	{
		m_hLooker = gEntList.FindEntityByName(nullptr, m_target);
		if (!m_hLooker.Get())
			return;
	}
	CBaseEntity* watcher = m_hLooker.Get();
	Vector reference = WorldSpaceCenter() - GetAbsOrigin();
	if (m_spawnflags & SF_LOOKDOOR_FROM_OPEN)
		reference += m_vecPosition2;
	// The two parts add up, so either alone can open the door: 0.75 for nearness and 0.6 for
	// looking make 1.35, held to 1.
	float move = std::min(1.0f, ProximityPart(reference, watcher->GetAbsOrigin()) + LookingPart(reference, watcher));
	// Applied after the cap, so the result stays within 0..1.
	if (m_spawnflags & SF_LOOKDOOR_INVERT)
		move = 1.0f - move;
	// This sets a target only; the door travels there at its own speed, and a later think may
	// redirect it on the way.
	SetPosition(move);
}

// --- func_brush -------------------------------------------------------------------------------

DATA_BEGIN(CFuncBrush)
DATA_KEYFIELD(m_iszExcludedClass, FIELD_STRING, "excludednpc")
DATA_KEYFIELD(m_iSolidity, FIELD_INTEGER, "Solidity")
DATA_KEYFIELD(m_iDisabled, FIELD_INTEGER, "StartDisabled")
DATA_KEYFIELD(m_bSolidBsp, FIELD_BOOLEAN, "solidbsp")
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()
QV_ENTITY_FACTORY(func_brush, CFuncBrush);

const char* FuncBrushExcludedNPCClass(CBaseEntity* entity)
{
	// The cast gives null both for a null entity and for one of another class, so callers need not
	// check first.
	auto* brush = dynamic_cast<CFuncBrush*>(entity);
	return brush && brush->m_iszExcludedClass != STRING_NONE ? STRING(brush->m_iszExcludedClass) : nullptr;
}

int FuncBrushSolidity(CBaseEntity* entity)
{
	auto* brush = dynamic_cast<CFuncBrush*>(entity);
	// -1 lies outside the enum, so it can't be mistaken for BRUSHSOLID_TOGGLE, which is 0.
	return brush ? brush->m_iSolidity : -1;
}

// --- trigger_brush ------------------------------------------------------------------------------

class CTriggerBrush : public CBaseEntity
{
public:
	QV_CLASS(CTriggerBrush, CBaseEntity);
	DATA_DECLARE();

	enum
	{
		// Each bit shuts something out. The first three name kinds of entity and are tested in
		// PassesInputFilter; the last two name events and are tested by the touch and use
		// handlers. A filter of 0x5 refuses players and pushables.
		IGNORE_PLAYERS = 0x1,
		IGNORE_NPCS = 0x2,
		IGNORE_PUSHABLES = 0x4,
		IGNORE_TOUCH = 0x8,
		IGNORE_USE = 0x10,
	};

	void Spawn() override
	{
		SetSolid(SHAPE_BSP);
		// As a trigger the brush reports what enters it without blocking it.
		AddSolidFlags(SOLIDF_TRIGGER);
		SetMoveType(MOVETYPE_NONE);
		UseOwnModel(this);
		// The setting is read once, at spawn; changing it later does not show or hide a brush that
		// already exists.
		if (!showtriggers.GetInt())
			AddEffects(EFFECTF_NODRAW);
	}
	bool PassesInputFilter(CBaseEntity* entity) const
	{
		if (m_iInputFilter == 0)
			return true;
		// A use without an activator (an input from the map's logic) is nobody the bits name.
		if (!entity)
			return true;
		if ((m_iInputFilter & IGNORE_PLAYERS) && entity->IsPlayer())
			return false;
		if ((m_iInputFilter & IGNORE_NPCS) && entity->edict() && (entity->GetFlags() & FL_NPC))
			return false;
		// Pushables are known by their class name alone, letter case aside.
		if ((m_iInputFilter & IGNORE_PUSHABLES) && Q_strcasecmp(entity->GetClassname(), "func_pushable") == 0)
			return false;
		return true;
	}
	// The output names the toucher as activator and fires before the base class hears of the
	// touch, which it does only while m_iDontMessageParent is zero.
	void StartTouch(CBaseEntity* other) override
	{
		if (!PassesInputFilter(other) || (m_iInputFilter & IGNORE_TOUCH))
			return;
		m_OnStartTouch.FireOutput(other, this);
		if (!m_iDontMessageParent)
			BaseClass::StartTouch(other);
	}
	// Uses the same tests as StartTouch, so an entity refused on the way in is also silent on the
	// way out.
	void EndTouch(CBaseEntity* other) override
	{
		if (!PassesInputFilter(other) || (m_iInputFilter & IGNORE_TOUCH))
			return;
		m_OnEndTouch.FireOutput(other, this);
		if (!m_iDontMessageParent)
			BaseClass::EndTouch(other);
	}
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override
	{
		// The activator is what gets filtered, not the caller, and it may be null.
		if (!PassesInputFilter(activator) || (m_iInputFilter & IGNORE_USE))
			return;
		m_OnUse.FireOutput(activator, this);
		if (!m_iDontMessageParent)
			BaseClass::Use(activator, caller, useType, value);
	}
	// Only touching is switched off; Use does not look at this flag.
	void InputDisable(InputData&) { AddFlag(FL_DONTTOUCH); }
	void InputEnable(InputData&) { RemoveFlag(FL_DONTTOUCH); }

	int m_iInputFilter = 0;
	// Nonzero keeps touches and uses from the base class's handlers; the outputs still fire.
	int m_iDontMessageParent = 0;
	COutputEvent m_OnStartTouch;
	COutputEvent m_OnEndTouch;
	COutputEvent m_OnUse;
};
DATA_BEGIN(CTriggerBrush)
DATA_KEYFIELD(m_iInputFilter, FIELD_INTEGER, "InputFilter")
DATA_KEYFIELD(m_iDontMessageParent, FIELD_INTEGER, "DontMessageParent")
DATA_OUTPUT(m_OnStartTouch, "OnStartTouch")
DATA_OUTPUT(m_OnEndTouch, "OnEndTouch")
DATA_OUTPUT(m_OnUse, "OnUse")
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_END()
QV_ENTITY_FACTORY(trigger_brush, CTriggerBrush);
