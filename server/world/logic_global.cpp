// Logic entities that switch something outside themselves: a global state, a
// master, an automatic save, collisions between two physics objects, whether
// NPC navigation sees named entities, and a mirror of one entity's movement.
#include <cfloat>
#include <cstdio>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"

namespace
{
// These entities hold little of their own and act on shared state elsewhere: the global state
// table, the engine's save command, physics collision pairs, the navigation ignore time of other
// entities, or another entity's transform. Most wait for inputs, while some also act at spawn, at
// activation or through a think. Since the entities they depend on may appear later, they look
// names up again, listen for spawns or delay their first search. The map name below labels new
// global states and is empty when the engine globals are not available.
const char* MapName() { return g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : ""; }
} // namespace

void CBaseEntity::SetNavigationIgnore(float duration)
{
	// FLT_MAX means for good and is stored as it is, so that logic_navigation can test for it by
	// equality.
	float until = duration == FLT_MAX ? FLT_MAX : Now() + duration;
	// The time can only be extended. At time 10 with an end of 12 already set, a duration of 1
	// gives 11 and changes nothing. Ending it early means writing the field directly.
	if (until > m_flNavIgnoreUntilTime)
		m_flNavIgnoreUntilTime = until;
}

// --- env_global -----------------------------------------------------------------------------

class CEnvGlobal : public CLogicalEntity
{
public:
	QV_CLASS(CEnvGlobal, CLogicalEntity);
	DATA_DECLARE();

	enum
	{
		SF_SET_INITIAL_STATE = 0x1,
	};

	void Spawn() override
	{
		// Without a state name there is nothing to switch, so the entity removes itself.
		if (!m_globalstate)
		{
			UTIL_Remove(this);
			return;
		}
		// A state from an earlier level or a saved game wins over the initial one.
		if ((m_spawnflags & SF_SET_INITIAL_STATE) && !GlobalEntity_IsInTable(STRING(m_globalstate)))
			GlobalEntity_AddByName(m_globalstate, MAKE_STRING(MapName()), static_cast<GLOBALESTATE>(m_initialstate));
	}

	int DrawDebugTextOverlays() override
	{
		int line = BaseClass::DrawDebugTextOverlays();
		if (m_debugOverlays & 0x1)
		{
			static const char* const kValues[] = {"Value: OFF", "Value: ON", "Value: DEAD"};
			char text[300];
			snprintf(text, sizeof(text), "State: %s", STRING(m_globalstate));
			EntityText(line++, text, 0.0f);
			const int state = GlobalEntity_GetStateByName(STRING(m_globalstate));
			// A value outside the three known states is shown as OFF instead of reading past the
			// array.
			EntityText(line++, kValues[state >= 0 && state <= 2 ? state : 0], 0.0f);
		}
		return line;
	}

	void InputTurnOn(InputData&) { SetState(GLOBAL_ON); }
	void InputTurnOff(InputData&) { SetState(GLOBAL_OFF); }
	void InputRemove(InputData&) { SetState(GLOBAL_DEAD); }
	void InputToggle(InputData&)
	{
		GLOBALESTATE state = GlobalEntity_GetStateByName(STRING(m_globalstate));
		// Toggling cannot revive a dead state; only an explicit TurnOn or TurnOff replaces it.
		if (state == GLOBAL_DEAD)
			return;
		SetState(state == GLOBAL_ON ? GLOBAL_OFF : GLOBAL_ON);
	}

	void SetState(GLOBALESTATE state)
	{
		// Spawn adds the state only under its flag, so the first input may find no entry and has
		// to create it.
		int index = GlobalEntity_GetIndex(STRING(m_globalstate));
		if (index >= 0)
			GlobalEntity_SetState(index, state);
		else
			GlobalEntity_AddByName(m_globalstate, MAKE_STRING(MapName()), state);
	}

	string_t m_globalstate;
	int m_initialstate = 0;
};

DATA_BEGIN(CEnvGlobal)
DATA_KEYFIELD(m_globalstate, FIELD_STRING, "globalstate")
DATA_KEYFIELD(m_initialstate, FIELD_INTEGER, "initialstate")
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Remove", InputRemove)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()

QV_ENTITY_FACTORY(env_global, CEnvGlobal);

// --- multisource ----------------------------------------------------------------------------

class CMultiSource : public CLogicalEntity
{
public:
	QV_CLASS(CMultiSource, CLogicalEntity);
	DATA_DECLARE();

	static const int kMaxMembers = 32;
	// Set while the master is still gathering its members.
	enum
	{
		SF_REGISTERING = 0x1,
	};

	// Announces the entity as a master, so that others may ask IsTriggered before acting.
	int ObjectCaps() override { return BaseClass::ObjectCaps() | CAPS_MASTER; }

	bool KeyValue(const char* keyName, const char* value) override
	{
		// These keys are accepted and dropped, so they never reach the base class.
		static const char* const kIgnored[] = {"style", "height", "killtarget", "value1", "value2", "value3"};
		for (const char* ignored : kIgnored)
		{
			if (Q_strcasecmp(keyName, ignored) == 0)
				return true;
		}
		return BaseClass::KeyValue(keyName, value);
	}

	void Spawn() override
	{
		// The flag keeps IsTriggered false until the members are known. The short delay lets the
		// other entities of the level spawn before they are searched for.
		AddSpawnFlags(SF_REGISTERING);
		SetThink(&CMultiSource::Register);
		SetNextThink(Now() + 0.1f);
	}

	void Register()
	{
		// Starts from an empty list, so members from an earlier run do not remain.
		m_iTotal = 0;
		for (EHANDLE& member : m_rgEntities)
			member.Term();
		SetThink(&CBaseEntity::SUB_DoNothing);
		string_t name = GetEntityName();
		// Members are the entities whose target is this name. Both loops share the count and stop
		// at 32, the size of the arrays.
		for (CBaseEntity* entity = name ? gEntList.FindEntityByTarget(nullptr, STRING(name)) : nullptr;
			 entity && m_iTotal < kMaxMembers; entity = gEntList.FindEntityByTarget(entity, STRING(name)))
			m_rgEntities[m_iTotal++] = entity;
		// A multi_manager can hold many targets, so it is asked through HasTarget as well as found
		// by the first search.
		for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "multi_manager");
			 entity && m_iTotal < kMaxMembers; entity = gEntList.FindEntityByClassname(entity, "multi_manager"))
		{
			if (entity->HasTarget(name))
				m_rgEntities[m_iTotal++] = entity;
		}
		RemoveSpawnFlags(SF_REGISTERING);
	}

	bool IsTriggered(CBaseEntity*) override
	{
		// Without this, the empty list before registration would pass the loop below and count as
		// triggered.
		if (m_spawnflags & SF_REGISTERING)
			return false;
		// Every member must be on. With no members the loop passes, and the global state alone
		// decides.
		for (int i = 0; i < m_iTotal; ++i)
		{
			if (!m_rgTriggered[i])
				return false;
		}
		return !m_globalstate || GlobalEntity_GetStateByName(STRING(m_globalstate)) == GLOBAL_ON;
	}

	// Every use by a member flips that member, whatever the use type.
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode, float) override
	{
		int member = -1;
		for (int i = 0; i < m_iTotal; ++i)
		{
			// The caller, not the activator, identifies the member, so a null caller matches none.
			// Before registration the list is empty and each use ends in the warning below.
			if (caller && m_rgEntities[i].Get() == caller)
			{
				member = i;
				break;
			}
		}
		if (member < 0)
		{
			const char* what = !caller ? "<null>" : (caller->edict() ? caller->GetClassname() : "<logical entity>");
			Warning("MultiSrc: Used by non member %s.\n", what);
			return;
		}
		m_rgTriggered[member] = !m_rgTriggered[member];
		// With members A and B both off, a use by A gives on and off, and nothing fires. A use by
		// B then completes the set and fires the output. Another use by A breaks the set silently,
		// as there is no output for that.
		if (IsTriggered(activator))
		{
			DevMsg(2, "Multisource %s enabled (%d inputs)\n", GetDebugName(), m_iTotal);
			m_OnTrigger.FireOutput(activator, this);
		}
	}

	EHANDLE m_rgEntities[kMaxMembers];
	int m_rgTriggered[kMaxMembers] = {};
	int m_iTotal = 0;
	string_t m_globalstate;
	COutputEvent m_OnTrigger;
};

DATA_BEGIN(CMultiSource)
DATA_ARRAY(m_rgEntities, FIELD_EHANDLE, CMultiSource::kMaxMembers)
DATA_ARRAY(m_rgTriggered, FIELD_INTEGER, CMultiSource::kMaxMembers)
DATA_FIELD(m_iTotal, FIELD_INTEGER)
DATA_KEYFIELD(m_globalstate, FIELD_STRING, "globalstate")
DATA_FUNCTION(Register)
DATA_OUTPUT(m_OnTrigger, "OnTrigger")
DATA_END()

QV_ENTITY_FACTORY(multisource, CMultiSource);

// --- logic_autosave --------------------------------------------------------------------------

class CLogicAutosave : public CLogicalEntity
{
public:
	QV_CLASS(CLogicAutosave, CLogicalEntity);
	DATA_DECLARE();

	void InputSave(InputData&)
	{
		// The new unit is announced before the save is requested, so the save comes after it.
		if (m_bForceNewLevelUnit)
			engine->NotifyNewUnit();
		engine->ServerCommand("autosave\n");
	}

	bool m_bForceNewLevelUnit = false;
};

DATA_BEGIN(CLogicAutosave)
DATA_KEYFIELD(m_bForceNewLevelUnit, FIELD_BOOLEAN, "NewLevelUnit")
DATA_INPUTFUNC(FIELD_VOID, "Save", InputSave)
DATA_END()

QV_ENTITY_FACTORY(logic_autosave, CLogicAutosave);

// --- logic_collision_pair -----------------------------------------------------------------------

class CLogicCollisionPair : public CLogicalEntity
{
public:
	QV_CLASS(CLogicCollisionPair, CLogicalEntity);
	DATA_DECLARE();

	void Activate() override
	{
		// The key sets only the flag, so the pair itself still has to be switched here.
		if (m_disabled)
			Switch(true);
		BaseClass::Activate();
	}

	void InputDisableCollisions(InputData&)
	{
		// The flag changes only when the switch took place. If both names still resolve to the
		// world, it stays false and the same input can succeed later, once an object exists.
		if (!m_disabled && Switch(true))
			m_disabled = true;
	}

	void InputEnableCollisions(InputData&)
	{
		if (m_disabled && Switch(false))
			m_disabled = false;
	}

	// Looked up at each use; no name, or no physics object, stands for the world.
	static IPhysicsObject* Object(string_t name)
	{
		IPhysicsObject* object = FindPhysicsObjectByName(STRING(name));
		return object ? object : g_PhysWorldObject;
	}

	// False when both names give the same object: there is no pair to switch.
	bool Switch(bool disable)
	{
		IPhysicsObject* first = Object(m_nameAttach1);
		IPhysicsObject* second = Object(m_nameAttach2);
		// Two missing names also end here, since both stand for the world.
		if (first == second)
			return false;
		if (disable)
			PhysDisableEntityCollisions(first, second);
		else
			PhysEnableEntityCollisions(first, second);
		return true;
	}

	string_t m_nameAttach1;
	string_t m_nameAttach2;
	bool m_disabled = false;
};

DATA_BEGIN(CLogicCollisionPair)
DATA_KEYFIELD(m_nameAttach1, FIELD_STRING, "attach1")
DATA_KEYFIELD(m_nameAttach2, FIELD_STRING, "attach2")
DATA_KEYFIELD(m_disabled, FIELD_BOOLEAN, "startdisabled")
DATA_INPUTFUNC(FIELD_VOID, "DisableCollisions", InputDisableCollisions)
DATA_INPUTFUNC(FIELD_VOID, "EnableCollisions", InputEnableCollisions)
DATA_END()

QV_ENTITY_FACTORY(logic_collision_pair, CLogicCollisionPair);

// --- logic_navigation -------------------------------------------------------------------------

class CLogicNavigation : public CLogicalEntity, public IEntityListener
{
public:
	QV_CLASS(CLogicNavigation, CLogicalEntity);
	DATA_DECLARE();

	enum
	{
		SF_START_ON = 0x1,
	};
	enum
	{
		NAV_NONE = 0,
		NAV_IGNORE = 1,
	};

	bool KeyValue(const char* keyName, const char* value) override
	{
		// Only this key is handled here. An unknown value is still consumed, but leaves the
		// property as it was.
		if (Q_strcasecmp(keyName, "navprop") != 0)
			return BaseClass::KeyValue(keyName, value);
		if (Q_strcasecmp(value, "Ignore") == 0)
			m_navProperty = NAV_IGNORE;
		else
			DevMsg(1, "Unknown nav property %s\n", value);
		return true;
	}

	void Activate() override
	{
		BaseClass::Activate();
		// TurnOn registers the listener itself, so the two branches must stay exclusive or the
		// entity would be registered twice.
		if (m_spawnflags & SF_START_ON)
		{
			TurnOn();
			// Turned on once: a restored game does not turn it on again.
			RemoveSpawnFlags(SF_START_ON);
		}
		else if (m_isOn)
		{
			// The on state is saved but the registration is not, so a ladder of later spawns is
			// heard again only after this call. The ignore times are not touched here.
			gEntList.AddListenerEntity(this);
		}
	}

	void UpdateOnRemove() override
	{
		// Leaving the list first keeps it from calling an entity that no longer exists.
		if (m_isOn)
			gEntList.RemoveListenerEntity(this);
		BaseClass::UpdateOnRemove();
	}

	void InputTurnOn(InputData&) { TurnOn(); }
	void InputTurnOff(InputData&) { TurnOff(); }
	void InputToggle(InputData&)
	{
		if (m_isOn)
			TurnOff();
		else
			TurnOn();
	}

	// An entity's name is known once its keys are read, at spawn.
	void OnEntitySpawned(CBaseEntity* entity) override
	{
		// Catches entities spawned after TurnOn, which the sweep over existing entities could not
		// reach.
		if (m_isOn && m_navProperty == NAV_IGNORE && Named(entity))
			entity->SetNavigationIgnore(FLT_MAX);
	}

	void TurnOn()
	{
		if (m_isOn)
			return;
		// The state is set before the sweep, because UpdateNamedEntities reads it to choose
		// between marking and clearing. The early return above keeps the registration single.
		m_isOn = true;
		gEntList.AddListenerEntity(this);
		UpdateNamedEntities();
	}

	void TurnOff()
	{
		if (!m_isOn)
			return;
		m_isOn = false;
		gEntList.RemoveListenerEntity(this);
		UpdateNamedEntities();
	}

	bool Named(CBaseEntity* entity) const
	{
		// An empty target matches nothing. The cheap comparison of the pooled names comes first,
		// and NameMatches handles the rest.
		return m_target && (entity->GetEntityName() == m_target || entity->NameMatches(STRING(m_target)));
	}

	void UpdateNamedEntities()
	{
		if (m_navProperty != NAV_IGNORE)
			return;
		for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		{
			if (!Named(entity))
				continue;
			// Written directly because SetNavigationIgnore cannot shorten the time. This also ends
			// any temporary ignore set by something else on a matching entity.
			if (!m_isOn)
				entity->m_flNavIgnoreUntilTime = 0.0f;
			else if (entity->m_flNavIgnoreUntilTime != FLT_MAX)
				entity->SetNavigationIgnore(FLT_MAX);
		}
	}

	bool m_isOn = false;
	int m_navProperty = NAV_NONE;
};

DATA_BEGIN(CLogicNavigation)
DATA_FIELD(m_isOn, FIELD_BOOLEAN)
DATA_FIELD(m_navProperty, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()

QV_ENTITY_FACTORY(logic_navigation, CLogicNavigation);

// --- logic_measure_movement ----------------------------------------------------------------------

class CLogicMeasureMovement : public CLogicalEntity
{
public:
	QV_CLASS(CLogicMeasureMovement, CLogicalEntity);
	DATA_DECLARE();

	enum
	{
		MEASURE_POSITION = 0,
		MEASURE_EYE_POSITION = 1,
	};

	// The four entities the mirror needs, each named by a key and looked up by name.
	enum Slot
	{
		// The order must match the three arrays in LookUp, which are indexed by these values.
		MEASURE_TARGET,
		MEASURE_REFERENCE,
		TARGET,
		TARGET_REFERENCE,
		SLOT_COUNT,
	};

	void Activate() override
	{
		BaseClass::Activate();
		// Each slot is resolved once here. Apart from the player, an entity missing now is looked
		// for again only when an input asks for it.
		for (int slot = 0; slot < SLOT_COUNT; ++slot)
			LookUp(static_cast<Slot>(slot));
		StartMeasuring();
	}

	void StartMeasuring()
	{
		SetThink(&CLogicMeasureMovement::MeasureThink);
		// Both the function and the time are set, so Enable can restart the think after Disable
		// has cleared it.
		SetNextThink(Now() + TickInterval());
	}

	void MeasureThink()
	{
		// The player may not exist yet when the level starts.
		if (!m_hMeasureTarget.Get() && IsPlayerName(m_strMeasureTarget))
			m_hMeasureTarget = gEntList.FindEntityByName(nullptr, m_strMeasureTarget);
		CBaseEntity* measureTarget = m_hMeasureTarget.Get();
		CBaseEntity* measureReference = m_hMeasureReference.Get();
		CBaseEntity* target = m_hTarget.Get();
		CBaseEntity* targetReference = m_hTargetReference.Get();
		// All four are needed. When one is missing or has been deleted the target stays where it
		// is, but the think goes on.
		if (measureTarget && measureReference && target && targetReference)
			Mirror(measureTarget, measureReference, target, targetReference);
		SetNextThink(Now() + TickInterval());
	}

	void Mirror(CBaseEntity* measureTarget, CBaseEntity* measureReference, CBaseEntity* target,
				CBaseEntity* targetReference)
	{
		// Places the target relative to its reference as the measured entity stands relative to
		// the measure reference, by way of the inverse of the measured entity's transform.
		Matrix3x4 worldToMeasure;
		if (m_nMeasureType == MEASURE_POSITION)
		{
			MatrixInvertRigid(measureTarget->EntityToWorldTransform(), worldToMeasure);
		}
		else if (m_nMeasureType == MEASURE_EYE_POSITION)
		{
			// Uses where the entity looks from and towards, in place of its origin and body
			// angles.
			AnglesToInverseMatrixWithPosition(measureTarget->EyeAngles(), measureTarget->EyePosition(), worldToMeasure);
		}
		else
		{
			// An unknown measure type moves nothing.
			return;
		}
		Matrix3x4 referenceInMeasure;
		ConcatTransforms(worldToMeasure, measureReference->EntityToWorldTransform(), referenceInMeasure);
		// Zero, the default, means unscaled and must not reach the division. Only the translation
		// column is changed, so the rotation stays rigid and the inverse below remains valid.
		if (m_flScale != 0.0f && m_flScale != 1.0f)
		{
			Vector offset;
			MatrixGetColumn(referenceInMeasure, 3, offset);
			MatrixSetColumn(offset * (1.0f / m_flScale), 3, referenceInMeasure);
		}
		Matrix3x4 measureInReference, targetToWorld;
		// With no rotation, a measure reference at the origin, the measured entity at (80, 0, 0)
		// and scale 4, the offset is (-80, 0, 0), then (-20, 0, 0), and inverts to (20, 0, 0). A
		// target reference at (1000, 0, 0) puts the target at (1020, 0, 0).
		MatrixInvertRigid(referenceInMeasure, measureInReference);
		ConcatTransforms(targetReference->EntityToWorldTransform(), measureInReference, targetToWorld);
		QAngle angles;
		Vector origin;
		MatrixToAngles(targetToWorld, angles);
		MatrixGetColumn(targetToWorld, 3, origin);
		target->SetAbsAngles(angles);
		target->SetAbsOrigin(origin);
	}

	void InputSetMeasureTarget(InputData& data)
	{
		m_strMeasureTarget = NameOf(data);
		LookUp(MEASURE_TARGET);
		// The two movement names have not changed, but looking them up again finds entities that
		// appeared since the last attempt.
		LookUp(TARGET);
		LookUp(TARGET_REFERENCE);
	}
	void InputSetMeasureReference(InputData& data)
	{
		m_strMeasureReference = NameOf(data);
		LookUp(MEASURE_REFERENCE);
	}
	void InputSetTarget(InputData& data)
	{
		m_target = NameOf(data);
		LookUp(TARGET);
	}
	void InputSetTargetReference(InputData& data)
	{
		m_strTargetReference = NameOf(data);
		LookUp(TARGET_REFERENCE);
	}
	void InputSetTargetScale(InputData& data) { m_flScale = data.value.Float(); }
	void InputEnable(InputData&) { StartMeasuring(); }
	// Only the think stops; the names and handles are kept for the next Enable.
	void InputDisable(InputData&) { SetThink(nullptr); }

	// The fallback serves when the engine globals are not available.
	static float TickInterval() { return g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f; }
	static bool IsPlayerName(string_t name) { return Q_strcasecmp(STRING(name), "!player") == 0; }

	// The input's text as a pooled name; an empty text clears the name.
	static string_t NameOf(const InputData& data)
	{
		// Null and empty texts both give no name, so the slot's next lookup does not use an old
		// one.
		const char* text = data.value.String();
		return text && text[0] ? AllocPooledString(text) : STRING_NONE;
	}

	void LookUp(Slot slot)
	{
		static const char* const kWarnings[SLOT_COUNT] = {
			"logic_measure_movement: Unable to find measure target entity %s\n",
			"logic_measure_movement: Unable to find measure reference entity %s\n",
			"logic_measure_movement: Unable to find movement target entity %s\n",
			"logic_measure_movement: Unable to find movement reference entity %s\n",
		};
		// Names and handles are listed in the order of the slots. The result is stored even when
		// it is null, so a failed lookup drops the former entity and halts the mirror.
		string_t names[SLOT_COUNT] = {m_strMeasureTarget, m_strMeasureReference, m_target, m_strTargetReference};
		EHANDLE* handles[SLOT_COUNT] = {&m_hMeasureTarget, &m_hMeasureReference, &m_hTarget, &m_hTargetReference};
		*handles[slot] = gEntList.FindEntityByName(nullptr, names[slot]);
		// The player is looked for again at every measurement.
		if (!handles[slot]->Get() && !(slot == MEASURE_TARGET && IsPlayerName(names[slot])))
			Warning(kWarnings[slot], STRING(names[slot]));
	}

	string_t m_strMeasureTarget;
	string_t m_strMeasureReference;
	string_t m_strTargetReference;
	// Distances are divided by this, so values above 1 shrink the mirrored movement and values
	// between 0 and 1 enlarge it.
	float m_flScale = 0.0f;
	int m_nMeasureType = MEASURE_POSITION;
	EHANDLE m_hMeasureTarget;
	EHANDLE m_hMeasureReference;
	EHANDLE m_hTarget;
	EHANDLE m_hTargetReference;
};

DATA_BEGIN(CLogicMeasureMovement)
DATA_KEYFIELD(m_strMeasureTarget, FIELD_STRING, "MeasureTarget")
DATA_KEYFIELD(m_strMeasureReference, FIELD_STRING, "MeasureReference")
DATA_KEYFIELD(m_strTargetReference, FIELD_STRING, "TargetReference")
DATA_KEYFIELD(m_flScale, FIELD_FLOAT, "TargetScale")
DATA_KEYFIELD(m_nMeasureType, FIELD_INTEGER, "MeasureType")
DATA_FIELD(m_hMeasureTarget, FIELD_EHANDLE)
DATA_FIELD(m_hMeasureReference, FIELD_EHANDLE)
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_FIELD(m_hTargetReference, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_STRING, "SetMeasureTarget", InputSetMeasureTarget)
DATA_INPUTFUNC(FIELD_STRING, "SetMeasureReference", InputSetMeasureReference)
DATA_INPUTFUNC(FIELD_STRING, "SetTarget", InputSetTarget)
DATA_INPUTFUNC(FIELD_STRING, "SetTargetReference", InputSetTargetReference)
DATA_INPUTFUNC(FIELD_FLOAT, "SetTargetScale", InputSetTargetScale)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_THINKFUNC(MeasureThink)
DATA_END()

QV_ENTITY_FACTORY(logic_measure_movement, CLogicMeasureMovement);
