// Buttons: sliding and turning brushes a player presses by use, touch or
// damage, and the momentary wheel whose angle is a position from 0 to 1.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/env_spark.h"
#include "server/entity/eventqueue.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/world/brushes.h"
#include "server/world/doors.h"

namespace
{
constexpr int kChannelVoice = 2;

// Builds the script sound name for a sound number: 3 gives "Buttons.snd3", and 0 still gives a
// name, "Buttons.snd0". The name is pooled because the local buffer ends with the call.
string_t PressSoundName(int number)
{
	char name[32];
	std::snprintf(name, sizeof(name), "Buttons.snd%d", number);
	return AllocPooledString(name);
}
} // namespace

// A button cycles through four toggle states. ButtonActivate leaves the bottom and starts the
// move, whose end calls TriggerAndWait at the top. From there ButtonReturn, run by a timer or by
// another press, starts the way back, and ButtonBackHome closes the cycle at the bottom. Use,
// touch, damage and the Press input are separate entrances to this cycle, each with its own
// conditions. m_hActivator carries whoever pressed last through to the later outputs.
class CBaseButton : public CBaseToggle
{
public:
	QV_CLASS(CBaseButton, CBaseToggle);
	DATA_DECLARE();

	// These bits are read from m_spawnflags, so their values must match the map data. The
	// backwards bit is read only by the turning button and the jiggle bit only by the momentary
	// wheel.
	enum : int
	{
		SF_BUTTON_DONTMOVE = 0x1,
		SF_ROTBUTTON_BACKWARDS = 0x2,
		SF_BUTTON_TOGGLE = 0x20,
		SF_BUTTON_TOUCH_ACTIVATES = 0x100,
		SF_BUTTON_DAMAGE_ACTIVATES = 0x200,
		SF_BUTTON_USE_ACTIVATES = 0x400,
		SF_BUTTON_LOCKED = 0x800,
		SF_BUTTON_SPARK_IF_OFF = 0x1000,
		SF_BUTTON_JIGGLE_ON_USE_LOCKED = 0x2000,
	};
	enum ButtonResponse
	{
		BUTTON_NOTHING,
		BUTTON_ACTIVATE,
		BUTTON_RETURN,
	};

	void Spawn() override;
	void Precache() override;
	bool KeyValue(const char* keyName, const char* value) override;
	bool KeyValueVector(const char* keyName, const Vector& value) override { return BaseClass::KeyValueVector(keyName, value); }
	bool KeyValueFloat(const char* keyName, float value) override { return BaseClass::KeyValueFloat(keyName, value); }
	int ObjectCaps() override;
	bool CreateVPhysics() override
	{
		VPhysicsInitShadow(false, false);
		return true;
	}
	int OnTakeDamage(const CTakeDamageInfo& info) override;

	// Takes a member of any class T, so derived classes can schedule their own methods. There is
	// one think function at a time: scheduling ButtonReturn displaces a pending ButtonSpark.
	template <class T> void ThinkAt(void (T::*func)(), float time)
	{
		SetThink(func);
		SetNextThink(time);
	}
	virtual void Lock() { m_bLocked = true; }
	virtual void Unlock() { m_bLocked = false; }

	// Locked either by its own flag or because its master has not been triggered for the current
	// activator. Set m_hActivator before asking, or the master is judged against whoever came
	// last.
	bool IsLocked() { return m_bLocked || !UTIL_IsMasterTriggered(m_sMaster, m_hActivator.Get()); }
	ButtonResponse ButtonResponseToTouch();
	bool OnUseLocked(CBaseEntity* activator);
	void PlayPressSound() { EmitVoice(m_sNoise); }
	void EmitVoice(string_t sound)
	{
		if (enginesound && sound != STRING_NONE)
			EmitEntitySound(entindex(), kChannelVoice, STRING(sound), 1.0f, 0.8f, 0, 100);
	}
	// Shared by touch and damage. Touch is switched off first so that a player who stays in
	// contact does not press again during the move; TriggerAndWait or ButtonBackHome switches it
	// back on. Only the return branch plays the press sound here, because ButtonActivate plays its
	// own.
	void Press(CBaseEntity* activator, ButtonResponse response);

	void ButtonTouch(CBaseEntity* other);
	void ButtonSpark();
	void TriggerAndWait();
	void ButtonReturn();
	void ButtonBackHome();
	void ButtonUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);
	void ButtonActivate();

	void InputLock(InputData&) { Lock(); }
	void InputUnlock(InputData&) { Unlock(); }
	void InputPress(InputData& data);

	// Holds angles as read from the "movedir" key until Spawn replaces them with a unit direction.
	Vector m_vecMoveDir;
	// Set when the wait is exactly -1: no timer brings the button back.
	bool m_fStayPushed = false;
	// Chooses between turning to m_vecAngle1 and 2 and sliding to m_vecPosition1 and 2.
	bool m_fRotating = false;
	// Zero means no such sound; any other value is the number that Precache turns into a name in
	// m_ls.
	int8_t m_bLockedSound = 0;
	int8_t m_bLockedSentence = 0;
	int8_t m_bUnlockedSound = 0;
	int8_t m_bUnlockedSentence = 0;
	locksound_t m_ls;
	bool m_bLocked = false;
	int m_sounds = 0;
	// Time up to which further uses of a locked button fire no OnUseLocked.
	float m_flUseLockedTime = 0.0f;
	// Declared here, but its key stands in the momentary wheel's table and only that wheel's Spawn
	// reads it.
	bool m_bSolidBsp = false;
	string_t m_sNoise;
	COutputEvent m_OnDamaged;
	COutputEvent m_OnPressed;
	COutputEvent m_OnUseLocked;
	COutputEvent m_OnIn;
	COutputEvent m_OnOut;
};

// Besides the fields, the table lists the methods handed to SetTouch, SetThink, SetMoveDone and
// SetUse. A new callback needs an entry too, so that a saved game can restore a button in
// mid-cycle.
DATA_BEGIN(CBaseButton)
DATA_KEYFIELD(m_vecMoveDir, FIELD_VECTOR, "movedir")
DATA_FIELD(m_fStayPushed, FIELD_BOOLEAN)
DATA_FIELD(m_fRotating, FIELD_BOOLEAN)
DATA_FIELD(m_bLockedSound, FIELD_CHARACTER)
DATA_FIELD(m_bLockedSentence, FIELD_CHARACTER)
DATA_FIELD(m_bUnlockedSound, FIELD_CHARACTER)
DATA_FIELD(m_bUnlockedSentence, FIELD_CHARACTER)
DATA_EMBEDDED(m_ls)
DATA_FIELD(m_bLocked, FIELD_BOOLEAN)
DATA_KEYFIELD(m_sounds, FIELD_INTEGER, "sounds")
DATA_FIELD(m_flUseLockedTime, FIELD_TIME)
DATA_FIELD(m_sNoise, FIELD_SOUNDNAME)
DATA_OUTPUT(m_OnDamaged, "OnDamaged")
DATA_OUTPUT(m_OnPressed, "OnPressed")
DATA_OUTPUT(m_OnUseLocked, "OnUseLocked")
DATA_OUTPUT(m_OnIn, "OnIn")
DATA_OUTPUT(m_OnOut, "OnOut")
DATA_INPUTFUNC(FIELD_VOID, "Lock", InputLock)
DATA_INPUTFUNC(FIELD_VOID, "Unlock", InputUnlock)
DATA_INPUTFUNC(FIELD_VOID, "Press", InputPress)
DATA_ENTITYFUNC(ButtonTouch)
DATA_THINKFUNC(ButtonSpark)
DATA_FUNCTION(TriggerAndWait)
DATA_FUNCTION(ButtonReturn)
DATA_FUNCTION(ButtonBackHome)
DATA_USEFUNC(ButtonUse)
DATA_END()

QV_ENTITY_FACTORY(func_button, CBaseButton);

// The four lock keys go through ByteKey because their fields are one byte wide. Other keys are
// left to the base class, whose result tells whether the key was known.
bool CBaseButton::KeyValue(const char* keyName, const char* value)
{
	if (Q_strcasecmp(keyName, "locked_sound") == 0)
		m_bLockedSound = ByteKey(value);
	else if (Q_strcasecmp(keyName, "locked_sentence") == 0)
		m_bLockedSentence = ByteKey(value);
	else if (Q_strcasecmp(keyName, "unlocked_sound") == 0)
		m_bUnlockedSound = ByteKey(value);
	else if (Q_strcasecmp(keyName, "unlocked_sentence") == 0)
		m_bUnlockedSentence = ByteKey(value);
	else
		return BaseClass::KeyValue(keyName, value);
	return true;
}

// Reads m_sNoise and the lock numbers, so keys must be parsed and the press sound named
// beforehand.
void CBaseButton::Precache()
{
	if (m_bLockedSound)
	{
		m_ls.sLockedSound = PressSoundName(m_bLockedSound);
		PrecacheScriptSound(STRING(m_ls.sLockedSound));
	}
	if (m_bUnlockedSound)
	{
		m_ls.sUnlockedSound = PressSoundName(m_bUnlockedSound);
		PrecacheScriptSound(STRING(m_ls.sUnlockedSound));
	}
	m_ls.sLockedSentence = LockedSentenceGroup(m_bLockedSentence);
	m_ls.sUnlockedSentence = UnlockedSentenceGroup(m_bUnlockedSentence);
	if (m_sNoise != STRING_NONE)
		PrecacheScriptSound(STRING(m_sNoise));
}

void CBaseButton::Spawn()
{
	// Has to come before Precache, which precaches the name set here.
	m_sNoise = PressSoundName(m_sounds);
	Precache();
	if (m_spawnflags & SF_BUTTON_SPARK_IF_OFF)
		ThinkAt(&CBaseButton::ButtonSpark, Now() + 0.5f);
	// Angles (0, 90, 0), for example, become the direction (0, 1, 0).
	m_vecMoveDir = AnglesToForward(QAngle(m_vecMoveDir.x, m_vecMoveDir.y, m_vecMoveDir.z));
	SetMoveType(MOVETYPE_PUSH);
	SetBrushModel(this);
	// Zero stands for "not given" in speed, wait and lip, so a wait of 0 becomes one second. A
	// wait of -1 passes unchanged and is tested further down.
	if (m_flSpeed == 0.0f)
		m_flSpeed = 40.0f;
	SetTakeDamage(DAMAGEABLE_YES);
	if (m_flWait == 0.0f)
		m_flWait = 1.0f;
	if (m_flLip == 0.0f)
		m_flLip = 4.0f;
	m_toggle_state = TS_AT_BOTTOM;
	m_vecPosition1 = GetLocalOrigin();
	// The travel is the box's extent along the direction, less 2 units and the lip. A brush 32
	// units deep along x with the default lip of 4 slides 32 - 2 - 4 = 26 units.
	Vector size = CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins() - Vector(2, 2, 2);
	m_vecPosition2 = m_vecPosition1 + m_vecMoveDir * (std::fabs(m_vecMoveDir.x * size.x) +
													  std::fabs(m_vecMoveDir.y * size.y) +
													  std::fabs(m_vecMoveDir.z * size.z) - m_flLip);
	// A travel of under one unit counts as none. The button still runs through its states and
	// outputs, with both positions equal.
	if ((m_vecPosition2 - m_vecPosition1).Length() < 1.0f || (m_spawnflags & SF_BUTTON_DONTMOVE))
		m_vecPosition2 = m_vecPosition1;
	m_fStayPushed = m_flWait == -1.0f;
	m_fRotating = false;
	if (m_spawnflags & SF_BUTTON_LOCKED)
		m_bLocked = true;
	if (m_spawnflags & SF_BUTTON_USE_ACTIVATES)
		SetUse(&CBaseButton::ButtonUse);
	else
		SetUse(nullptr);
	if (m_spawnflags & SF_BUTTON_TOUCH_ACTIVATES)
		SetTouch(&CBaseButton::ButtonTouch);
	else
		SetTouch(nullptr);
	CreateVPhysics();
}

// The use capabilities are offered only with the use flag, so a button without it is not picked as
// something to use.
int CBaseButton::ObjectCaps()
{
	int caps = BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION;
	if (m_spawnflags & SF_BUTTON_USE_ACTIVATES)
		caps |= CAPS_IMPULSE_USE | CAPS_USE_IN_RADIUS;
	return caps;
}

// Says what a touch or hit would do in the present state. A moving button answers nothing, and one
// at the top returns only if it toggles and its wait is not -1. ButtonUse does not ask here and
// lets a toggling button return even with a wait of -1.
CBaseButton::ButtonResponse CBaseButton::ButtonResponseToTouch()
{
	if (m_toggle_state == TS_AT_BOTTOM)
		return BUTTON_ACTIVATE;
	if (m_toggle_state == TS_AT_TOP && (m_spawnflags & SF_BUTTON_TOGGLE) && !m_fStayPushed)
		return BUTTON_RETURN;
	return BUTTON_NOTHING;
}

void CBaseButton::Press(CBaseEntity* activator, ButtonResponse response)
{
	SetTouch(nullptr);
	if (response == BUTTON_RETURN)
	{
		PlayPressSound();
		m_OnPressed.FireOutput(activator, this);
		ButtonReturn();
	}
	else if (response == BUTTON_ACTIVATE)
	{
		m_OnPressed.FireOutput(activator, this);
		ButtonActivate();
	}
}

void CBaseButton::ButtonTouch(CBaseEntity* other)
{
	if (!other || !other->IsPlayer())
		return;
	// Stored before IsLocked, which judges the master by this activator.
	m_hActivator = other;
	ButtonResponse response = ButtonResponseToTouch();
	if (response == BUTTON_NOTHING)
		return;
	if (IsLocked())
	{
		PlayLockSounds(this, &m_ls, true, true);
		return;
	}
	Press(m_hActivator.Get(), response);
}

void CBaseButton::ButtonUse(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	if (m_toggle_state == TS_GOING_UP || m_toggle_state == TS_GOING_DOWN)
		return;
	// Looks only at the button's own lock; the master is tested later, in ButtonActivate.
	if (m_bLocked)
	{
		OnUseLocked(activator);
		return;
	}
	m_hActivator = activator;
	if (m_toggle_state == TS_AT_BOTTOM)
	{
		m_OnPressed.FireOutput(m_hActivator.Get(), this);
		ButtonActivate();
	}
	else if (m_spawnflags & SF_BUTTON_TOGGLE)
	{
		PlayPressSound();
		m_OnPressed.FireOutput(m_hActivator.Get(), this);
		ButtonReturn();
	}
}

// The locked sound is requested on each call, but the output fires at most once in half a second.
// The result tells the caller whether it fired, which the momentary wheel uses to start one jiggle
// at a time.
bool CBaseButton::OnUseLocked(CBaseEntity* activator)
{
	PlayLockSounds(this, &m_ls, true, true);
	if (Now() > m_flUseLockedTime)
	{
		m_OnUseLocked.FireOutput(activator, this);
		m_flUseLockedTime = Now() + 0.5f;
		return true;
	}
	return false;
}

int CBaseButton::OnTakeDamage(const CTakeDamageInfo& info)
{
	// Reports the hit even if it presses nothing. The attacker is stored only further down, so
	// this output still names the previous activator.
	m_OnDamaged.FireOutput(m_hActivator.Get(), this);
	// A button with health reacts to damage even without the damage flag. The method returns 0 on
	// all paths and leaves the health alone, so one button can be hit again and again.
	if (!(m_spawnflags & SF_BUTTON_DAMAGE_ACTIVATES) && m_iHealth == 0)
		return 0;
	ButtonResponse response = ButtonResponseToTouch();
	if (response == BUTTON_NOTHING)
		return 0;
	m_hActivator = info.GetAttacker();
	if (!m_hActivator.Get() || m_bLocked)
		return 0;
	Press(m_hActivator.Get(), response);
	return 0;
}

// The input's own activator is not used; outputs name the last one stored. Unlike a use, this
// sends a button at the top back even without the toggle flag.
void CBaseButton::InputPress(InputData&)
{
	if (m_toggle_state == TS_GOING_UP || m_toggle_state == TS_GOING_DOWN)
		return;
	if (m_bLocked)
	{
		PlayLockSounds(this, &m_ls, true, true);
		return;
	}
	SetTouch(nullptr);
	if (m_toggle_state == TS_AT_BOTTOM)
	{
		m_OnPressed.FireOutput(m_hActivator.Get(), this);
		ButtonActivate();
	}
	else
	{
		PlayPressSound();
		m_OnPressed.FireOutput(m_hActivator.Get(), this);
		ButtonReturn();
	}
}

void CBaseButton::ButtonActivate()
{
	PlayPressSound();
	// A button held back by its master stops here: the press sound has played, but the state stays
	// at the bottom and no move starts.
	if (IsLocked())
	{
		PlayLockSounds(this, &m_ls, true, true);
		return;
	}
	PlayLockSounds(this, &m_ls, false, true);
	m_toggle_state = TS_GOING_UP;
	// The callback is set before the move starts, so it is in place however soon the move ends,
	// even when both positions are equal.
	SetMoveDone(&CBaseButton::TriggerAndWait);
	if (m_fRotating)
		AngularMove(m_vecAngle2, m_flSpeed);
	else
		LinearMove(m_vecPosition2, m_flSpeed);
}

void CBaseButton::TriggerAndWait()
{
	if (IsLocked())
		return;
	m_toggle_state = TS_AT_TOP;
	// A toggling or staying button starts no timer and waits for another press, so touch comes
	// back on now. The others keep touch off until they are home.
	if (m_fStayPushed || (m_spawnflags & SF_BUTTON_TOGGLE))
	{
		if (m_spawnflags & SF_BUTTON_TOUCH_ACTIVATES)
			SetTouch(&CBaseButton::ButtonTouch);
		else
			SetTouch(nullptr);
	}
	else
		ThinkAt(&CBaseButton::ButtonReturn, Now() + m_flWait);
	m_OnIn.FireOutput(m_hActivator.Get(), this);
}

void CBaseButton::ButtonReturn()
{
	m_toggle_state = TS_GOING_DOWN;
	SetMoveDone(&CBaseButton::ButtonBackHome);
	if (m_fRotating)
		AngularMove(m_vecAngle1, m_flSpeed);
	else
		LinearMove(m_vecPosition1, m_flSpeed);
}

void CBaseButton::ButtonBackHome()
{
	m_toggle_state = TS_AT_BOTTOM;
	m_OnOut.FireOutput(m_hActivator.Get(), this);
	if (m_spawnflags & SF_BUTTON_TOUCH_ACTIVATES)
		SetTouch(&CBaseButton::ButtonTouch);
	else
		SetTouch(nullptr);
	// The timed return took over the think function, so sparking has to be scheduled anew.
	if (m_spawnflags & SF_BUTTON_SPARK_IF_OFF)
		ThinkAt(&CBaseButton::ButtonSpark, Now() + 0.5f);
}

void CBaseButton::ButtonSpark()
{
	// Between 0.1 and 1.6 seconds, drawn again for each spark. Without a random source it is a
	// steady 0.1.
	float delay = 0.1f + (enginerandom ? enginerandom->RandomFloat(0.0f, 1.5f) : 0.0f);
	ThinkAt(&CBaseButton::ButtonSpark, Now() + delay);
	DoSparkEffect(this, WorldSpaceCenter(), 1, 1, true, vec3_origin);
}

// --- func_rot_button -----------------------------------------------------------------------

class CRotButton : public CBaseButton
{
public:
	QV_CLASS(CRotButton, CBaseButton);

	// Replaces the sliding button's Spawn without calling it, but reuses its callbacks: with
	// m_fRotating set, ButtonActivate and ButtonReturn turn between the two angles. A distance of
	// 90 about yaw from angle 0 gives end angles of 0 and 90.
	void Spawn() override
	{
		m_sNoise = PressSoundName(m_sounds);
		PrecacheScriptSound(STRING(m_sNoise));
		AxisDir();
		if (m_spawnflags & SF_ROTBUTTON_BACKWARDS)
			m_vecMoveAng = m_vecMoveAng * -1.0f;
		SetMoveType(MOVETYPE_PUSH);
		SetSolid(SHAPE_VPHYSICS);
		// For turning buttons this bit only makes the brush non-solid; it still turns.
		if (m_spawnflags & SF_BUTTON_DONTMOVE)
			AddSolidFlags(SOLIDF_NOT_SOLID);
		UseOwnModel(this);
		if (m_flSpeed == 0.0f)
			m_flSpeed = 40.0f;
		if (m_flWait == 0.0f)
			m_flWait = 1.0f;
		// Takes damage only when given health, unlike the sliding button, which always does.
		if (m_iHealth >= 1)
			SetTakeDamage(DAMAGEABLE_YES);
		m_toggle_state = TS_AT_BOTTOM;
		m_vecAngle1 = GetLocalAngles();
		m_vecAngle2 = m_vecAngle1 + m_vecMoveAng * m_flMoveDistance;
		m_fStayPushed = m_flWait == -1.0f;
		m_fRotating = true;
		SetUse(&CBaseButton::ButtonUse);
		if (m_spawnflags & SF_BUTTON_TOUCH_ACTIVATES)
			SetTouch(&CBaseButton::ButtonTouch);
		else
			SetTouch(nullptr);
		CreateVPhysics();
	}
};

QV_ENTITY_FACTORY(func_rot_button, CRotButton);

// --- momentary_rot_button ------------------------------------------------------------------

class CMomentaryRotButton : public CRotButton
{
public:
	// The wheel does not use the toggle states. Its position is worked out from its local angles
	// whenever needed, and turning is an angular velocity watched by a short move-done timer.
	// Three callbacks take that timer in turn: UseMoveDone after a player lets go, ReturnMoveDone
	// while the wheel runs back, and SetPositionMoveDone while an input drives it. UpdateThink
	// meanwhile sends the position out.
	QV_CLASS(CMomentaryRotButton, CRotButton);
	DATA_DECLARE();

	void Spawn() override;
	int ObjectCaps() override
	{
		int caps = CBaseEntity::ObjectCaps() & ~CAPS_ACROSS_TRANSITION;
		// Continuous use makes a held key call Use again and again, which is what keeps the wheel
		// turning.
		if (m_spawnflags & SF_BUTTON_USE_ACTIVATES)
			caps |= CAPS_IMPULSE_USE | CAPS_CONTINUOUS_USE | CAPS_USE_IN_RADIUS;
		return caps;
	}
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void Lock() override;
	void Unlock() override;
	int DrawDebugTextOverlays() override;

	// Where the angles put the wheel, 0 at its start and 1 at its end.
	float GetPos(const QAngle& angles) const;
	float CurrentPos() const { return GetPos(GetLocalAngles()); }
	void UpdateTarget(float value, CBaseEntity* activator);
	void UpdateSelf(float value, bool playSound);

	void UseMoveDone();
	void ReturnMoveDone();
	void SetPositionMoveDone();
	void UpdateThink();

	void InputSetPosition(InputData& data);
	void InputSetPositionImmediately(InputData& data);
	void InputDisableUpdateTarget(InputData&) { m_bUpdateTarget = false; }
	void InputEnableUpdateTarget(InputData&) { m_bUpdateTarget = true; }

	// 1 while a use is going on, 0 once UseMoveDone has seen it end. Only a use that finds 0
	// reverses the wheel.
	int m_lastUsed = 0;
	QAngle m_start;
	QAngle m_end;
	// The position from 0 to 1 that an input asked for, not an angle.
	float m_IdealYaw = 0.0f;
	// Seconds between two checks by SetPositionMoveDone.
	float m_flTimeDelta = 0.0f;
	bool m_bUpdateTarget = true;
	// 1 turns toward m_end, -1 toward m_start.
	int m_direction = 0;
	// Speed of the way back after release; zero or less leaves the wheel where it was let go.
	float m_returnSpeed = 0.0f;
	float m_flStartPosition = 0.0f;
	// Its stored value doubles as the last position sent, which UpdateTarget compares against.
	COutputFloat m_Position;
	COutputEvent m_OnUnpressed;
	COutputEvent m_OnFullyClosed;
	COutputEvent m_OnFullyOpen;
	COutputEvent m_OnReachedPosition;
};

DATA_BEGIN(CMomentaryRotButton)
DATA_FIELD(m_lastUsed, FIELD_INTEGER)
DATA_FIELD(m_start, FIELD_VECTOR)
DATA_FIELD(m_end, FIELD_VECTOR)
DATA_FIELD(m_IdealYaw, FIELD_FLOAT)
DATA_FIELD(m_flTimeDelta, FIELD_FLOAT)
DATA_FIELD(m_bUpdateTarget, FIELD_BOOLEAN)
DATA_KEYFIELD(m_direction, FIELD_INTEGER, "StartDirection")
DATA_KEYFIELD(m_returnSpeed, FIELD_FLOAT, "returnspeed")
DATA_KEYFIELD(m_flStartPosition, FIELD_FLOAT, "StartPosition")
DATA_KEYFIELD(m_bSolidBsp, FIELD_BOOLEAN, "solidbsp")
DATA_OUTPUT(m_Position, "Position")
DATA_OUTPUT(m_OnUnpressed, "OnUnpressed")
DATA_OUTPUT(m_OnFullyClosed, "OnFullyClosed")
DATA_OUTPUT(m_OnFullyOpen, "OnFullyOpen")
DATA_OUTPUT(m_OnReachedPosition, "OnReachedPosition")
DATA_INPUTFUNC(FIELD_FLOAT, "SetPosition", InputSetPosition)
DATA_INPUTFUNC(FIELD_FLOAT, "SetPositionImmediately", InputSetPositionImmediately)
DATA_INPUTFUNC(FIELD_VOID, "_DisableUpdateTarget", InputDisableUpdateTarget)
DATA_INPUTFUNC(FIELD_VOID, "_EnableUpdateTarget", InputEnableUpdateTarget)
DATA_FUNCTION(UseMoveDone)
DATA_FUNCTION(ReturnMoveDone)
DATA_FUNCTION(SetPositionMoveDone)
DATA_THINKFUNC(UpdateThink)
DATA_END()

QV_ENTITY_FACTORY(momentary_rot_button, CMomentaryRotButton);

// Adds its lines only when the text bit is set, and returns the next free line so that further
// text can follow.
int CMomentaryRotButton::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (!(m_debugOverlays & 0x1))
		return line;
	char text[128];
	const QAngle& angles = GetLocalAngles();
	std::snprintf(text, sizeof(text), "QAngle: %.2f %.2f %.2f", angles.x, angles.y, angles.z);
	EntityText(line++, text, 0.0f);
	const QAngle& turning = GetLocalAngularVelocity();
	std::snprintf(text, sizeof(text), "AVelocity: %.2f %.2f %.2f", turning.x, turning.y, turning.z);
	EntityText(line++, text, 0.0f);
	std::snprintf(text, sizeof(text), "Target Pos:   %3.3f", m_IdealYaw);
	EntityText(line++, text, 0.0f);
	std::snprintf(text, sizeof(text), "Current Pos:   %3.3f", CurrentPos());
	EntityText(line++, text, 0.0f);
	std::snprintf(text, sizeof(text), "Direction: %s", m_direction == 1 ? "Forward" : "Backward");
	EntityText(line++, text, 0.0f);
	return line;
}

void CMomentaryRotButton::Spawn()
{
	AxisDir();
	m_bUpdateTarget = true;
	if (m_flSpeed == 0.0f)
		m_flSpeed = 100.0f;
	// Written as a negated range test so that a NaN fails it too. std::clamp would hand a NaN
	// back, hence the separate case below.
	if (!(m_flStartPosition >= 0.0f && m_flStartPosition <= 1.0f))
	{
		Warning("WARNING: Momentary door (%s) start position not between 0 and 1.  Clamping.\n", GetDebugName());
		m_flStartPosition = std::isnan(m_flStartPosition) ? 0.0f : std::clamp(m_flStartPosition, 0.0f, 1.0f);
	}
	if (m_direction != 1 && m_direction != -1)
		m_direction = 1;
	// Moves the sign from the distance into the axis. GetPos relies on this: it divides by the
	// distance and takes the direction from the axis.
	if (m_flMoveDistance < 0.0f)
	{
		m_vecMoveAng = m_vecMoveAng * -1.0f;
		m_flMoveDistance = -m_flMoveDistance;
	}
	// The placed angle is the start position, so the ends are worked out from it. With distance
	// 90, start position 0.25 and yaw 0, the wheel runs from -22.5 to 67.5.
	m_start = GetLocalAngles() - m_vecMoveAng * (m_flMoveDistance * m_flStartPosition);
	m_end = GetLocalAngles() + m_vecMoveAng * (m_flMoveDistance * (1.0f - m_flStartPosition));
	m_IdealYaw = m_flStartPosition;
	// Points the wheel at the end it already rests on, because the first use reverses the
	// direction. A wheel at 0 gets -1 here and so turns forward when first used.
	if (m_flStartPosition == 0.0f)
		m_direction = -1;
	else if (m_flStartPosition == 1.0f)
		m_direction = 1;
	if (m_spawnflags & SF_BUTTON_LOCKED)
		m_bLocked = true;
	if (m_spawnflags & SF_BUTTON_USE_ACTIVATES)
	{
		m_sNoise = PressSoundName(m_sounds);
		PrecacheScriptSound(STRING(m_sNoise));
		m_lastUsed = 0;
		UpdateTarget(0.0f, this);
	}
	SetSolid(SHAPE_VPHYSICS);
	if (m_spawnflags & SF_BUTTON_DONTMOVE)
		AddSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_PUSH);
	UseOwnModel(this);
	CreateVPhysics();
	if (m_bSolidBsp)
		SetSolid(SHAPE_BSP);
	// The wheel overrides Use itself, so no use function is needed, and it does not react to
	// touch.
	SetUse(nullptr);
	SetTouch(nullptr);
}

float CMomentaryRotButton::GetPos(const QAngle& angles) const
{
	// Without travel the division below would be by zero, so such a wheel always stands at 0.
	if (m_flMoveDistance == 0.0f)
		return 0.0f;
	// Undoes a reversed axis. With axis (0, -1, 0), distance 90 and start 0, a yaw of -45 gives 45
	// / 90 = 0.5.
	float scale = (m_vecMoveAng.x < 0.0f || m_vecMoveAng.y < 0.0f || m_vecMoveAng.z < 0.0f) ? -1.0f : 1.0f;
	float delta = AxisDelta(m_spawnflags, angles, m_start);
	return std::clamp(scale * delta / m_flMoveDistance, 0.0f, 1.0f);
}

// Sends the position only when it differs from the last one sent, so the think can call this each
// tick without flooding the targets.
void CMomentaryRotButton::UpdateTarget(float value, CBaseEntity* activator)
{
	if (!m_bUpdateTarget)
		return;
	// A fresh output holds 0, as any float output that was never set reads.
	if (m_Position.m_Value.Float() == value)
		return;
	m_Position.Set(value, activator, this);
}

void CMomentaryRotButton::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	if (m_bLocked)
	{
		// The jiggle turns by a share of the wheel's travel: a wheel without travel stands still.
		if (OnUseLocked(activator) && (m_spawnflags & SF_BUTTON_JIGGLE_ON_USE_LOCKED) && m_flMoveDistance != 0.0f)
		{
			auto queue = [this](const char* input, float delay) {
				g_EventQueue.AddEventForEntity(this, input, variant_t(), delay, this, this);
			};
			auto position = [this](float delay, float value) {
				variant_t argument;
				argument.SetFloat(value);
				g_EventQueue.AddEventForEntity(this, "SetPosition", argument, delay, this, this);
			};
			// With a travel of 90 the wheel turns to 2 degrees from its start, back, to 1 degree
			// and back. Position stays silent until the last event at 0.5 seconds. This works only
			// because InputSetPosition does not check the lock.
			queue("_DisableUpdateTarget", 0.0f);
			position(0.01f, 2.0f / m_flMoveDistance);
			position(0.1f, 0.0f);
			position(0.2f, 1.0f / m_flMoveDistance);
			position(0.3f, 0.0f);
			queue("_EnableUpdateTarget", 0.5f);
		}
		return;
	}
	bool playSound = false;
	// Only the first call of a hold reverses the wheel, fires OnPressed and asks for the sound.
	// The repeats while the key is held just carry on.
	if (m_lastUsed == 0)
	{
		m_direction = -m_direction;
		m_OnPressed.FireOutput(m_hActivator.Get(), this);
		playSound = true;
	}
	m_lastUsed = 1;
	UpdateSelf(CurrentPos(), playSound);
	ThinkAt(&CMomentaryRotButton::UpdateThink, Now());
}

void CMomentaryRotButton::UpdateSelf(float value, bool playSound)
{
	// Each use puts the timer off by another 0.1 seconds, so UseMoveDone runs only once the uses
	// stop coming.
	SetMoveDoneTime(0.1f);
	// Position 1 is the closed end and 0 the open one. The wheel is set to the exact end angle,
	// since a turn usually overshoots a little.
	if (m_direction > 0 && value >= 1.0f)
	{
		SetLocalAngularVelocity(vec3_angle);
		SetLocalAngles(m_end);
		m_OnFullyClosed.FireOutput(this, this);
		return;
	}
	if (m_direction < 0 && value <= 0.0f)
	{
		SetLocalAngularVelocity(vec3_angle);
		SetLocalAngles(m_start);
		m_OnFullyOpen.FireOutput(this, this);
		return;
	}
	if (playSound)
		PlayPressSound();
	SetMoveDone(&CMomentaryRotButton::UseMoveDone);
	// A wheel without travel does not turn, but its callback is already set, so the release is
	// still noticed.
	if (m_flMoveDistance == 0.0f)
		return;
	SetLocalAngularVelocity(m_vecMoveAng * (static_cast<float>(m_direction) * m_flSpeed));
}

void CMomentaryRotButton::UseMoveDone()
{
	SetLocalAngularVelocity(vec3_angle);
	UpdateTarget(CurrentPos(), this);
	m_OnUnpressed.FireOutput(m_hActivator.Get(), this);
	m_lastUsed = 0;
	// The wheel stays where it was let go. Clearing the think also ends the position updates.
	if ((m_spawnflags & SF_BUTTON_TOGGLE) || m_returnSpeed <= 0.0f)
	{
		SetThink(nullptr);
		SetMoveDone(nullptr);
		return;
	}
	SetMoveDone(&CMomentaryRotButton::ReturnMoveDone);
	// Makes the next use turn forward again, since that use reverses the direction.
	m_direction = -1;
	SetMoveDoneTime(0.1f);
}

// Checks every 0.1 seconds whether the wheel is back. GetPos clamps, so an overshoot past the
// start also reads 0 and is corrected by setting the start angle.
void CMomentaryRotButton::ReturnMoveDone()
{
	if (CurrentPos() <= 0.0f)
	{
		SetLocalAngularVelocity(vec3_angle);
		SetLocalAngles(m_start);
		UpdateTarget(0.0f, nullptr);
		SetMoveDoneTime(-1.0f);
		SetMoveDone(nullptr);
		SetNextThink(-1.0f);
		SetThink(nullptr);
		return;
	}
	SetLocalAngularVelocity(m_vecMoveAng * -m_returnSpeed);
	SetMoveDoneTime(0.1f);
	ThinkAt(&CMomentaryRotButton::UpdateThink, Now() + 0.01f);
}

// Runs again after each tick, or after 0.015 seconds without engine globals, until one of the
// move-done callbacks or Lock stops it.
void CMomentaryRotButton::UpdateThink()
{
	UpdateTarget(CurrentPos(), nullptr);
	SetNextThink(Now() + (g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f));
}

void CMomentaryRotButton::InputSetPosition(InputData& data)
{
	float target = data.value.Float();
	m_IdealYaw = std::isnan(target) ? 0.0f : std::clamp(target, 0.0f, 1.0f);
	float position = CurrentPos();
	int direction = 0;
	if (position < m_IdealYaw)
		direction = 1;
	else if (position > m_IdealYaw)
		direction = -1;
	// Already there, or no travel to turn through: the wheel stops and no OnReachedPosition is
	// fired.
	if (direction == 0 || m_flMoveDistance == 0.0f)
	{
		SetLocalAngularVelocity(vec3_angle);
		return;
	}
	SetLocalAngularVelocity(m_vecMoveAng * (static_cast<float>(direction) * m_flSpeed));
	m_direction = direction;
	SetMoveDone(&CMomentaryRotButton::SetPositionMoveDone);
	ThinkAt(&CMomentaryRotButton::UpdateThink, Now());
	QAngle goal = m_start + m_vecMoveAng * (m_flMoveDistance * m_IdealYaw);
	// The time to the goal, capped at 0.1 seconds. At speed 100, a goal 5 degrees away is checked
	// after 0.05 seconds, and one 45 degrees away, needing 0.45, after 0.1 and repeatedly from
	// then on.
	m_flTimeDelta = std::min(0.1f, std::fabs(AxisDelta(m_spawnflags, goal, GetLocalAngles())) / m_flSpeed);
	SetMoveDoneTime(m_flTimeDelta);
}

void CMomentaryRotButton::SetPositionMoveDone()
{
	float position = CurrentPos();
	// Tests for reaching or passing the goal, because the checks rarely fall on it exactly. In the
	// 45-degree case the wheel can stand at 50 when the fifth check stops it, and is then set back
	// to 45.
	bool reached = m_direction > 0 ? position >= m_IdealYaw : position <= m_IdealYaw;
	if (!reached)
	{
		SetMoveDoneTime(m_flTimeDelta);
		return;
	}
	SetLocalAngularVelocity(vec3_angle);
	SetLocalAngles(m_start + m_vecMoveAng * (m_flMoveDistance * m_IdealYaw));
	SetNextThink(-1.0f);
	SetMoveDoneTime(-1.0f);
	// Sends the requested value, not the measured one, so targets receive exactly 0 or 1 at the
	// ends. The equality tests below hold for the same reason: the target was clamped.
	UpdateTarget(m_IdealYaw, this);
	if (m_IdealYaw == 1.0f)
		m_OnFullyClosed.FireOutput(this, this);
	else if (m_IdealYaw == 0.0f)
		m_OnFullyOpen.FireOutput(this, this);
	m_OnReachedPosition.FireOutput(this, this);
}

// Sets the angle in one step and fires neither Position nor OnReachedPosition.
void CMomentaryRotButton::InputSetPositionImmediately(InputData& data)
{
	float target = data.value.Float();
	m_IdealYaw = std::isnan(target) ? 0.0f : std::clamp(target, 0.0f, 1.0f);
	SetLocalAngles(m_start + m_vecMoveAng * (m_flMoveDistance * m_IdealYaw));
}

// Beyond setting the flag, this freezes the wheel where it stands and cancels a turn or return
// under way.
void CMomentaryRotButton::Lock()
{
	m_bLocked = true;
	SetLocalAngularVelocity(vec3_angle);
	SetMoveDoneTime(-1.0f);
	SetMoveDone(nullptr);
	SetNextThink(-1.0f);
	SetThink(nullptr);
}

// Hands the wheel to ReturnMoveDone after 0.1 seconds, so one with a return speed goes on back to
// its start.
void CMomentaryRotButton::Unlock()
{
	m_bLocked = false;
	SetMoveDone(&CMomentaryRotButton::ReturnMoveDone);
	SetMoveDoneTime(0.1f);
}
