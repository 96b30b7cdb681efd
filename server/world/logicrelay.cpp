// The map designer's basic logic: relays, the level-start trigger, branches,
// cases and comparisons. They receive inputs and fire outputs, nothing more.
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/eventqueue.h"
#include "server/entity/globalstate.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"

// --- logic_relay ------------------------------------------------------------------------

class CLogicRelay : public CLogicalEntity
{
public:
	// Trigger passes through to OnTrigger unless the relay is disabled or still waiting out its
	// last firing. The two flags are independent: Enable does not end a wait, and EnableRefire
	// does not lift a Disable.
	QV_CLASS(CLogicRelay, CLogicalEntity);
	DATA_DECLARE();

	enum
	{
		SF_REMOVE_ON_FIRE = 0x1,
		SF_ALLOW_FAST_RETRIGGER = 0x2,
	};

	void InputEnable(InputData&) { m_bDisabled = false; }
	void InputDisable(InputData&) { m_bDisabled = true; }
	void InputToggle(InputData&) { m_bDisabled = !m_bDisabled; }
	void InputEnableRefire(InputData&) { m_bWaitForRefire = false; }
	// Cancelling by caller also drops the relay's own queued EnableRefire, which was added with
	// the relay as caller. The wait has to be ended by hand here, or Trigger would go on being
	// ignored.
	void InputCancelPending(InputData&)
	{
		g_EventQueue.CancelEventsFromCaller(this);
		m_bWaitForRefire = false;
	}
	void InputTrigger(InputData& data)
	{
		if (m_bDisabled || m_bWaitForRefire)
			return;
		m_OnTrigger.FireOutput(data.pActivator, this);
		if (m_spawnflags & SF_REMOVE_ON_FIRE)
		{
			UTIL_Remove(this);
			return;
		}
		if (!(m_spawnflags & SF_ALLOW_FAST_RETRIGGER))
		{
			// Ready again only once everything the output started has run.
			m_bWaitForRefire = true;
			// The extra 0.001 s puts the refire behind the slowest output: with connections
			// delayed 0.5 s and 2 s, MaxDelay gives 2 and the relay accepts Trigger again after
			// 2.001 s. Triggers arriving before that are dropped, not stored.
			g_EventQueue.AddEventForEntity(this, "EnableRefire", m_OnTrigger.MaxDelay() + 0.001f, this, this);
		}
	}

	bool m_bDisabled = false;
	bool m_bWaitForRefire = false;
	COutputEvent m_OnTrigger;
};

DATA_BEGIN(CLogicRelay)
DATA_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_FIELD(m_bWaitForRefire, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "EnableRefire", InputEnableRefire)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "Trigger", InputTrigger)
DATA_INPUTFUNC(FIELD_VOID, "CancelPending", InputCancelPending)
DATA_OUTPUT(m_OnTrigger, "OnTrigger")
DATA_END()

QV_ENTITY_FACTORY(logic_relay, CLogicRelay);

// --- logic_auto -------------------------------------------------------------------------

class CLogicAuto : public CBaseEntity
{
public:
	QV_CLASS(CLogicAuto, CBaseEntity);
	DATA_DECLARE();

	enum
	{
		SF_REMOVE_ON_FIRE = 0x1,
	};

	// Each level's own logic_auto fires in its level: it never travels with the player.
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }

	void Activate() override
	{
		BaseClass::Activate();
		// The outputs wait 0.2 s instead of firing inside Activate, when other entities may not be
		// activated yet.
		SetNextThink(Now() + 0.2f);
	}

	void Think() override
	{
		// Without a globalstate key there is no condition. With one, a state other than GLOBAL_ON
		// ends the think here: nothing fires, the remove flag is not looked at and no further
		// think is scheduled.
		if (m_globalstate && GlobalEntity_GetStateByName(STRING(m_globalstate)) != GLOBAL_ON)
			return;
		switch (g_engineGlobals ? g_engineGlobals->eLoadType : MapLoad_NewGame)
		{
		case MapLoad_NewGame:
			m_OnNewGame.FireOutput(nullptr, this);
			break;
		case MapLoad_LoadGame:
			m_OnLoadGame.FireOutput(nullptr, this);
			break;
		case MapLoad_Transition:
			m_OnMapTransition.FireOutput(nullptr, this);
			break;
		case MapLoad_Background:
			m_OnBackgroundMap.FireOutput(nullptr, this);
			break;
		default:
			break;
		}
		// Comes after the output for the load type, so a loaded game gives OnLoadGame, then
		// OnMapSpawn. A load type without its own output still fires this one.
		m_OnMapSpawn.FireOutput(nullptr, this);
		if (m_spawnflags & SF_REMOVE_ON_FIRE)
			UTIL_Remove(this);
	}

	string_t m_globalstate;
	COutputEvent m_OnMapSpawn;
	COutputEvent m_OnNewGame;
	COutputEvent m_OnLoadGame;
	COutputEvent m_OnMapTransition;
	COutputEvent m_OnBackgroundMap;
};

DATA_BEGIN(CLogicAuto)
DATA_KEYFIELD(m_globalstate, FIELD_STRING, "globalstate")
DATA_OUTPUT(m_OnMapSpawn, "OnMapSpawn")
DATA_OUTPUT(m_OnNewGame, "OnNewGame")
DATA_OUTPUT(m_OnLoadGame, "OnLoadGame")
DATA_OUTPUT(m_OnMapTransition, "OnMapTransition")
DATA_OUTPUT(m_OnBackgroundMap, "OnBackgroundMap")
DATA_END()

QV_ENTITY_FACTORY(logic_auto, CLogicAuto);

// --- logic_branch -----------------------------------------------------------------------

class CLogicBranch : public CLogicalEntity
{
public:
	// Holds one boolean. SetValue and Toggle change it silently; the inputs whose names end in
	// Test report the stored value through OnTrue or OnFalse.
	QV_CLASS(CLogicBranch, CLogicalEntity);
	DATA_DECLARE();

	void InputSetValueTest(InputData& data)
	{
		m_bInValue = data.value.Bool();
		Fire(data.pActivator);
	}
	void InputToggle(InputData&) { m_bInValue = !m_bInValue; }
	void InputToggleTest(InputData& data)
	{
		// The flip comes before the firing, so the output reports the new value: a branch holding
		// false becomes true and fires OnTrue.
		m_bInValue = !m_bInValue;
		Fire(data.pActivator);
	}
	void InputTest(InputData& data) { Fire(data.pActivator); }

	void Fire(CBaseEntity* activator)
	{
		if (m_bInValue)
			m_OnTrue.FireOutput(activator, this);
		else
			m_OnFalse.FireOutput(activator, this);
	}

	bool m_bInValue = false;
	COutputEvent m_OnTrue;
	COutputEvent m_OnFalse;
};

DATA_BEGIN(CLogicBranch)
DATA_KEYFIELD(m_bInValue, FIELD_BOOLEAN, "InitialValue")
// "SetValue" only stores the value: nothing fires.
DATA_INPUT_NOT_SAVED(m_bInValue, FIELD_BOOLEAN, "SetValue")
DATA_INPUTFUNC(FIELD_BOOLEAN, "SetValueTest", InputSetValueTest)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "ToggleTest", InputToggleTest)
DATA_INPUTFUNC(FIELD_VOID, "Test", InputTest)
DATA_OUTPUT(m_OnTrue, "OnTrue")
DATA_OUTPUT(m_OnFalse, "OnFalse")
DATA_END()

QV_ENTITY_FACTORY(logic_branch, CLogicBranch);

// --- logic_case -------------------------------------------------------------------------

class CLogicCase : public CLogicalEntity
{
public:
	QV_CLASS(CLogicCase, CLogicalEntity);
	DATA_DECLARE();

	static const int kCases = 16;

	void InputValue(InputData& data)
	{
		// Strings are read directly, other types through their text form, so an integer 3 matches
		// a case written "3" but not one written "3.0".
		const char* text =
			data.value.FieldType() == FIELD_STRING ? STRING(data.value.StringID()) : data.value.ToString();
		for (int i = 0; i < kCases; ++i)
		{
			// Unset cases are skipped, letter case is ignored, and the lowest matching index wins:
			// with "Red" in both Case02 and Case04, the input "red" fires OnCase02 alone.
			if (m_nCase[i] && Q_strcasecmp(STRING(m_nCase[i]), text) == 0)
			{
				m_OnCase[i].FireOutput(data.pActivator, this);
				return;
			}
		}
		// Nothing matched: the value goes on in its original type, not as the compared text.
		m_OnDefault.Set(data.value, data.pActivator, this);
	}

	void InputPickRandom(InputData& data)
	{
		// Indices of the outputs that have connections, packed at the front so the draw cannot
		// land on an unconnected case. The Case texts play no part. With OnCase02 and OnCase05
		// wired, connected holds 1 and 4, and a draw of 1 fires m_OnCase[4], which is OnCase05.
		int connected[kCases];
		int count = 0;
		for (int i = 0; i < kCases; ++i)
		{
			if (m_OnCase[i].NumberOfElements() > 0)
				connected[count++] = i;
		}
		if (count == 0)
		{
			DevMsg(1, "Firing PickRandom input on logic_case %s with no cases set up\n", GetDebugName());
			return;
		}
		// Both bounds are inclusive, hence count - 1. Without the random stream the first
		// connected case is taken.
		int pick = enginerandom ? enginerandom->RandomInt(0, count - 1) : 0;
		m_OnCase[connected[pick]].FireOutput(data.pActivator, this);
	}

	string_t m_nCase[kCases];
	COutputEvent m_OnCase[kCases];
	COutputVariant m_OnDefault;
};

DATA_BEGIN(CLogicCase)
DATA_KEYFIELD(m_nCase[0], FIELD_STRING, "Case01")
DATA_KEYFIELD(m_nCase[1], FIELD_STRING, "Case02")
DATA_KEYFIELD(m_nCase[2], FIELD_STRING, "Case03")
DATA_KEYFIELD(m_nCase[3], FIELD_STRING, "Case04")
DATA_KEYFIELD(m_nCase[4], FIELD_STRING, "Case05")
DATA_KEYFIELD(m_nCase[5], FIELD_STRING, "Case06")
DATA_KEYFIELD(m_nCase[6], FIELD_STRING, "Case07")
DATA_KEYFIELD(m_nCase[7], FIELD_STRING, "Case08")
DATA_KEYFIELD(m_nCase[8], FIELD_STRING, "Case09")
DATA_KEYFIELD(m_nCase[9], FIELD_STRING, "Case10")
DATA_KEYFIELD(m_nCase[10], FIELD_STRING, "Case11")
DATA_KEYFIELD(m_nCase[11], FIELD_STRING, "Case12")
DATA_KEYFIELD(m_nCase[12], FIELD_STRING, "Case13")
DATA_KEYFIELD(m_nCase[13], FIELD_STRING, "Case14")
DATA_KEYFIELD(m_nCase[14], FIELD_STRING, "Case15")
DATA_KEYFIELD(m_nCase[15], FIELD_STRING, "Case16")
DATA_OUTPUT(m_OnCase[0], "OnCase01")
DATA_OUTPUT(m_OnCase[1], "OnCase02")
DATA_OUTPUT(m_OnCase[2], "OnCase03")
DATA_OUTPUT(m_OnCase[3], "OnCase04")
DATA_OUTPUT(m_OnCase[4], "OnCase05")
DATA_OUTPUT(m_OnCase[5], "OnCase06")
DATA_OUTPUT(m_OnCase[6], "OnCase07")
DATA_OUTPUT(m_OnCase[7], "OnCase08")
DATA_OUTPUT(m_OnCase[8], "OnCase09")
DATA_OUTPUT(m_OnCase[9], "OnCase10")
DATA_OUTPUT(m_OnCase[10], "OnCase11")
DATA_OUTPUT(m_OnCase[11], "OnCase12")
DATA_OUTPUT(m_OnCase[12], "OnCase13")
DATA_OUTPUT(m_OnCase[13], "OnCase14")
DATA_OUTPUT(m_OnCase[14], "OnCase15")
DATA_OUTPUT(m_OnCase[15], "OnCase16")
DATA_OUTPUT(m_OnDefault, "OnDefault")
DATA_INPUTFUNC(FIELD_INPUT, "InValue", InputValue)
DATA_INPUTFUNC(FIELD_VOID, "PickRandom", InputPickRandom)
DATA_END()

QV_ENTITY_FACTORY(logic_case, CLogicCase);

// --- logic_compare ----------------------------------------------------------------------

class CLogicCompare : public CLogicalEntity
{
public:
	QV_CLASS(CLogicCompare, CLogicalEntity);
	DATA_DECLARE();

	void InputSetValue(InputData& data) { m_flInValue = data.value.Float(); }
	void InputSetCompareValue(InputData& data) { m_flCompareValue = data.value.Float(); }
	void InputSetValueCompare(InputData& data)
	{
		m_flInValue = data.value.Float();
		Compare(m_flInValue, data.pActivator);
	}
	void InputCompare(InputData& data) { Compare(m_flInValue, data.pActivator); }

	// Equal values fire OnEqualTo alone; unequal ones fire OnNotEqualTo and then the direction.
	// The outputs carry the tested value, not the one it is compared with: 5 against a
	// CompareValue of 3 sends 5 through OnNotEqualTo and OnGreaterThan.
	void Compare(float value, CBaseEntity* activator)
	{
		// The match is exact, with no tolerance, so a float built up by arithmetic, such as 0.1
		// added ten times, may not equal 1.
		if (value == m_flCompareValue)
		{
			m_OnEqualTo.Set(value, activator, this);
			return;
		}
		m_OnNotEqualTo.Set(value, activator, this);
		if (value > m_flCompareValue)
			m_OnGreaterThan.Set(value, activator, this);
		else
			m_OnLessThan.Set(value, activator, this);
	}

	float m_flInValue = 0.0f;
	float m_flCompareValue = 0.0f;
	COutputFloat m_OnLessThan;
	COutputFloat m_OnEqualTo;
	COutputFloat m_OnNotEqualTo;
	COutputFloat m_OnGreaterThan;
};

DATA_BEGIN(CLogicCompare)
DATA_KEYFIELD(m_flInValue, FIELD_FLOAT, "InitialValue")
DATA_KEYFIELD(m_flCompareValue, FIELD_FLOAT, "CompareValue")
DATA_OUTPUT(m_OnLessThan, "OnLessThan")
DATA_OUTPUT(m_OnEqualTo, "OnEqualTo")
DATA_OUTPUT(m_OnNotEqualTo, "OnNotEqualTo")
DATA_OUTPUT(m_OnGreaterThan, "OnGreaterThan")
DATA_INPUTFUNC(FIELD_FLOAT, "SetValue", InputSetValue)
DATA_INPUTFUNC(FIELD_FLOAT, "SetValueCompare", InputSetValueCompare)
DATA_INPUTFUNC(FIELD_FLOAT, "SetCompareValue", InputSetCompareValue)
DATA_INPUTFUNC(FIELD_VOID, "Compare", InputCompare)
DATA_END()

QV_ENTITY_FACTORY(logic_compare, CLogicCompare);

// --- logic_multicompare -------------------------------------------------------------------

class CLogicCompareInteger : public CLogicalEntity
{
public:
	// Collects integers from several senders and reports whether they agree. InputValue stores a
	// value and queues a CompareValues event to this same entity; InputCompareValues does the
	// comparing when it arrives.
	QV_CLASS(CLogicCompareInteger, CLogicalEntity);
	DATA_DECLARE();

	void InputValue(InputData& data)
	{
		variant_t value = data.value;
		// A value that cannot become an integer is dropped: it is not stored and starts no
		// comparison.
		if (!value.Convert(FIELD_INTEGER))
			return;
		MultiInputList_SetValue(m_AllIntCompares, value, data.nOutputID);
		// Senders firing in the same frame make one comparison.
		if (!m_AllIntCompares.m_bUpdatePending)
		{
			// Even with zero delay this goes through the queue instead of comparing inside this
			// call, so later senders can add their values first. The event carries the activator
			// of the sender that queued it, and the outputs pass that one on.
			g_EventQueue.AddEventForEntity(this, "CompareValues", 0.0f, data.pActivator, this, data.nOutputID);
			m_AllIntCompares.m_bUpdatePending = true;
		}
	}

	void InputCompareValues(InputData& data)
	{
		// Cleared before the several returns below, because a flag left set would keep InputValue
		// from queuing another comparison. The stored values are not cleared here, so they count
		// again next time.
		m_AllIntCompares.m_bUpdatePending = false;
		const CValuesByOutputID::Entry* head = m_AllIntCompares.Head();
		// With no values and no fixed number nothing disagrees, which counts as equal. Past this
		// point head is null only when the fixed number is used.
		if (!m_iShouldCompareToValue && !head)
		{
			m_OnEqual.FireOutput(data.pActivator, this);
			return;
		}
		// The reference is IntegerValue or, without the flag, the first stored value. For 4, 4 and
		// 7 it is 4, and the 7 fires OnNotEqual. A fixed number with no stored values skips the
		// loop and gives OnEqual.
		int reference = m_iShouldCompareToValue ? m_iIntegerValue : head->value.Int();
		for (const CValuesByOutputID::Entry* entry = head; entry; entry = entry->next)
		{
			if (entry->value.Int() != reference)
			{
				m_OnNotEqual.FireOutput(data.pActivator, this);
				return;
			}
		}
		m_OnEqual.FireOutput(data.pActivator, this);
	}

	int m_iIntegerValue = 0;
	int m_iShouldCompareToValue = 0;
	CValuesByOutputID m_AllIntCompares;
	COutputEvent m_OnEqual;
	COutputEvent m_OnNotEqual;
};

DATA_BEGIN(CLogicCompareInteger)
DATA_KEYFIELD(m_iIntegerValue, FIELD_INTEGER, "IntegerValue")
DATA_KEYFIELD(m_iShouldCompareToValue, FIELD_INTEGER, "ShouldComparetoValue")
DATA_OUTPUT(m_OnEqual, "OnEqual")
DATA_OUTPUT(m_OnNotEqual, "OnNotEqual")
DATA_INPUTFUNC(FIELD_INPUT, "InputValue", InputValue)
DATA_INPUTFUNC(FIELD_INPUT, "CompareValues", InputCompareValues)
DATA_END()

QV_ENTITY_FACTORY(logic_multicompare, CLogicCompareInteger);
