// Brush doors and the lock sounds they share with buttons.
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "server/world/doors.h"
#include "server/world/func_areaportalbase.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/soundscripts.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_solver.h"
#include "server/world/brushes.h"
#include "server/world/sentences.h"

namespace
{
constexpr int kChannelItem = 3;
constexpr int kChannelStatic = 6;
constexpr float kAttenuation = 0.8f;

// A sound name that is unset, empty or the map editor's "0".
bool NoSound(string_t name)
{
	const char* text = STRING(name);
	return !text || !text[0] || (text[0] == '0' && !text[1]);
}

void EmitOn(CBaseEntity* entity, int channel, string_t sound, float volume, bool reliable = false)
{
	if (enginesound && !NoSound(sound))
		EmitEntitySound(entity->entindex(), channel, STRING(sound), volume, kAttenuation, 0, 100, reliable);
}

// How long a looping move sound plays before it is started again: its sound
// script's length, one second when that is not known.
float MoveSoundDuration(string_t sound)
{
	float seconds = sound != STRING_NONE ? CBaseEntity::GetSoundDuration(STRING(sound), nullptr) : 0.0f;
	return seconds > 0.0f ? seconds : 1.0f;
}
} // namespace

// --- lock sounds ---------------------------------------------------------------------------

DATA_BEGIN_PLAIN(locksound_t)
DATA_FIELD(sLockedSound, FIELD_STRING)
DATA_FIELD(sLockedSentence, FIELD_STRING)
DATA_FIELD(sUnlockedSound, FIELD_STRING)
DATA_FIELD(sUnlockedSentence, FIELD_STRING)
DATA_FIELD(iLockedSentence, FIELD_INTEGER)
DATA_FIELD(iUnlockedSentence, FIELD_INTEGER)
DATA_FIELD(flwaitSound, FIELD_FLOAT)
DATA_FIELD(flwaitSentence, FIELD_FLOAT)
DATA_FIELD(bEOFLocked, FIELD_BOOLEAN)
DATA_FIELD(bEOFUnlocked, FIELD_BOOLEAN)
DATA_END()

string_t LockedSentenceGroup(int number)
{
	// Numbers count from 1: 1 gives "NA" and 9 gives "NG". 0, negative numbers and 10 give no
	// sentence.
	static const char* const kGroups[] = {"NA", "ND", "NF", "NFIRE", "NCHEM", "NRAD", "NCON", "NH", "NG"};
	return number >= 1 && number <= 9 ? AllocPooledString(kGroups[number - 1]) : STRING_NONE;
}

string_t UnlockedSentenceGroup(int number)
{
	static const char* const kGroups[] = {"EA", "ED", "EF", "EFIRE", "ECHEM", "ERAD", "ECON", "EH"};
	return number >= 1 && number <= 8 ? AllocPooledString(kGroups[number - 1]) : STRING_NONE;
}

int8_t ByteKey(const char* value)
{
	// The range test below is written so that NaN fails it too. "3.7" gives 3, "200" gives 0, and
	// text that is no number gives 0 through atof.
	double number = std::atof(value);
	// Outside a byte the number names no sound or sentence.
	if (!(number > -128.0 && number < 128.0))
		return 0;
	return static_cast<int8_t>(number);
}

// Doors and buttons share this, with a locksound_t that remembers when it may next speak and how
// far through a sentence group it has got. The silent flag is tested on the entity's spawn flags,
// whichever kind it is.
void PlayLockSounds(CBaseEntity* entity, locksound_t* ls, bool locked, bool buttonMoving)
{
	if (!entity || !ls || (entity->m_spawnflags & CBaseDoor::SF_DOOR_SILENT))
		return;
	float now = Now();
	float soundWait = buttonMoving ? 0.5f : 1.0f;
	string_t sound = locked ? ls->sLockedSound : ls->sUnlockedSound;
	string_t sentence = locked ? ls->sLockedSentence : ls->sUnlockedSentence;
	int& index = locked ? ls->iLockedSentence : ls->iUnlockedSentence;
	bool& ended = locked ? ls->bEOFLocked : ls->bEOFUnlocked;
	int& otherIndex = locked ? ls->iUnlockedSentence : ls->iLockedSentence;

	// A door touched at 10.0 sounds then and not again until after 11.0, and its sentence waits
	// until after 16.0, so a player leaning on the door does not set them off every tick.
	bool playSound = !NoSound(sound) && now > ls->flwaitSound;
	bool playSentence = sentence != STRING_NONE && !ended && now > ls->flwaitSentence;
	// The sound drops to a quarter when a sentence plays along with it.
	float volume = playSound && playSentence ? 0.25f : 1.0f;
	if (playSound)
	{
		EmitOn(entity, kChannelItem, sound, volume);
		ls->flwaitSound = now + soundWait;
	}
	if (playSentence)
	{
		int previous = index;
		index = PlayNextSentenceOfGroup(entity, STRING(sentence), 0.85f, 75, 0, 100, previous, false);
		otherIndex = 0;
		// An index that comes back unchanged means the series has no next sentence; playSentence
		// is then false on later calls.
		ended = index == previous;
		ls->flwaitSentence = now + 6.0f;
	}
}

// --- CBaseDoor -----------------------------------------------------------------------------

DATA_BEGIN(CBaseDoor)
DATA_KEYFIELD(m_vecMoveDir, FIELD_VECTOR, "movedir")
DATA_FIELD(m_bLockedSentence, FIELD_CHARACTER)
DATA_FIELD(m_bUnlockedSentence, FIELD_CHARACTER)
DATA_KEYFIELD(m_NoiseMoving, FIELD_SOUNDNAME, "noise1")
DATA_KEYFIELD(m_NoiseArrived, FIELD_SOUNDNAME, "noise2")
DATA_EMBEDDED(m_ls)
DATA_FIELD(m_bLocked, FIELD_BOOLEAN)
DATA_KEYFIELD(m_flWaveHeight, FIELD_FLOAT, "WaveHeight")
DATA_KEYFIELD(m_flBlockDamage, FIELD_FLOAT, "dmg")
DATA_KEYFIELD(m_bForceClosed, FIELD_BOOLEAN, "forceclosed")
DATA_FIELD(m_bDoorGroup, FIELD_BOOLEAN)
DATA_KEYFIELD(m_bLoopMoveSound, FIELD_BOOLEAN, "loopmovesound")
DATA_OUTPUT(m_OnBlockedOpening, "OnBlockedOpening")
DATA_OUTPUT(m_OnBlockedClosing, "OnBlockedClosing")
DATA_OUTPUT(m_OnUnblockedOpening, "OnUnblockedOpening")
DATA_OUTPUT(m_OnUnblockedClosing, "OnUnblockedClosing")
DATA_OUTPUT(m_OnFullyClosed, "OnFullyClosed")
DATA_OUTPUT(m_OnFullyOpen, "OnFullyOpen")
DATA_OUTPUT(m_OnClose, "OnClose")
DATA_OUTPUT(m_OnOpen, "OnOpen")
DATA_INPUTFUNC(FIELD_VOID, "Open", InputOpen)
DATA_INPUTFUNC(FIELD_VOID, "Close", InputClose)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_INPUTFUNC(FIELD_VOID, "Lock", InputLock)
DATA_INPUTFUNC(FIELD_VOID, "Unlock", InputUnlock)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpeed", InputSetSpeed)
DATA_INPUTFUNC(FIELD_INTEGER, "SetToggleState", InputSetToggleState)
DATA_ENTITYFUNC(DoorTouch)
DATA_FUNCTION(DoorGoUp)
DATA_FUNCTION(DoorGoDown)
DATA_FUNCTION(DoorHitTop)
DATA_FUNCTION(DoorHitBottom)
DATA_THINKFUNC(MovingSoundThink)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseEntity);

QV_SERVER_CLASS_IMPL(CBaseDoor, DT_BaseDoor)
SEND_TABLE_BEGIN(CBaseDoor, DT_BaseDoor)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flWaveHeight), 8, PROPF_ROUNDUP, 0.0f, 8.0f),
SEND_TABLE_END()

QV_ENTITY_FACTORY(func_door, CBaseDoor);
// Water is a door as well; the IsWater() branches in Spawn and CreateVPhysics make the difference,
// giving it a fluid volume.
QV_ENTITY_FACTORY(func_water, CBaseDoor);

bool CBaseDoor::KeyValue(const char* keyName, const char* value)
{
	if (Q_strcasecmp(keyName, "locked_sentence") == 0)
		m_bLockedSentence = ByteKey(value);
	else if (Q_strcasecmp(keyName, "unlocked_sentence") == 0)
		m_bUnlockedSentence = ByteKey(value);
	else if (Q_strcasecmp(keyName, "locked_sound") == 0)
		m_ls.sLockedSound = AllocPooledString(value);
	else if (Q_strcasecmp(keyName, "unlocked_sound") == 0)
		m_ls.sUnlockedSound = AllocPooledString(value);
	else
		return BaseClass::KeyValue(keyName, value);
	return true;
}

void CBaseDoor::Precache()
{
	const bool rotating = IsRotatingDoor();
	// Fills in a script sound for each slot the map left empty, with names of their own for most
	// slots of a rotating door, so that past this point all four are set.
	if (NoSound(m_NoiseMoving))
		m_NoiseMoving = AllocPooledString(rotating ? "RotDoorSound.DefaultMove" : "DoorSound.DefaultMove");
	if (NoSound(m_NoiseArrived))
		m_NoiseArrived = AllocPooledString(rotating ? "RotDoorSound.DefaultArrive" : "DoorSound.DefaultArrive");
	if (NoSound(m_ls.sLockedSound))
		m_ls.sLockedSound = AllocPooledString(rotating ? "RotDoorSound.DefaultLocked" : "DoorSound.DefaultLocked");
	if (NoSound(m_ls.sUnlockedSound))
		m_ls.sUnlockedSound = AllocPooledString("DoorSound.Null");
	for (string_t sound : {m_NoiseMoving, m_NoiseArrived, m_ls.sLockedSound, m_ls.sUnlockedSound})
		PrecacheScriptSound(STRING(sound));
	m_ls.sLockedSentence = LockedSentenceGroup(m_bLockedSentence);
	m_ls.sUnlockedSentence = UnlockedSentenceGroup(m_bUnlockedSentence);
}

void CBaseDoor::Spawn()
{
	Precache();
	CBaseEntity* root = GetMoveParent();
	while (root && root->GetMoveParent())
		root = root->GetMoveParent();
	SetSolid(root && root->GetSolid() == SHAPE_BSP ? SHAPE_BSP : SHAPE_VPHYSICS);
	// The map gives the direction as angles; here the field becomes a unit vector and is one from
	// then on. Running this twice would treat the vector as angles.
	m_vecMoveDir = AnglesToForward(QAngle(m_vecMoveDir.x, m_vecMoveDir.y, m_vecMoveDir.z));
	UseOwnModel(this);
	m_vecPosition1 = GetLocalOrigin();
	// The travel is the door's size along its direction, less 2 units an axis and the lip. A door
	// with extents 66 by 10 by 98 that moves along x, with a lip of 8, goes 64 - 8 = 56 units.
	Vector size = CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins() - Vector(2, 2, 2);
	m_vecPosition2 = m_vecPosition1 + m_vecMoveDir * (std::fabs(m_vecMoveDir.x * size.x) +
													  std::fabs(m_vecMoveDir.y * size.y) +
													  std::fabs(m_vecMoveDir.z * size.z) - m_flLip);
	// Rotating doors get their state in CRotDoor::Spawn, once their angles are worked out.
	if (!IsRotatingDoor())
	{
		if (m_spawnflags & SF_DOOR_START_OPEN)
		{
			UTIL_SetOrigin(this, m_vecPosition2);
			m_toggle_state = TS_AT_TOP;
		}
		else
			m_toggle_state = TS_AT_BOTTOM;
	}
	if (m_spawnflags & SF_DOOR_LOCKED)
		m_bLocked = true;
	SetMoveType(MOVETYPE_PUSH);
	if (m_flSpeed == 0.0f)
		m_flSpeed = 100.0f;
	SetTouch(&CBaseDoor::DoorTouch);
	if (!IsWater())
	{
		if (m_spawnflags & SF_DOOR_PASSABLE)
			AddSolidFlags(SOLIDF_NOT_SOLID);
		if (m_spawnflags & SF_DOOR_NONSOLID_TO_PLAYER)
			SetCollisionGroup(15);
	}
	// Comes last because the call is virtual and CRotDoor's version looks at the not-solid flag
	// set above.
	CreateVPhysics();
}

bool CBaseDoor::CreateVPhysics()
{
	if (!IsWater())
	{
		VPhysicsInitShadow(false, false);
		return true;
	}
	AddSolidFlags(SOLIDF_VOLUME_CONTENTS);
	AddSpawnFlags(SF_DOOR_SILENT);
	VPhysicsInitShadow(false, false);
	if (!m_pFluidController)
		m_pFluidController = CreateWaterBrushFluid(this);
	return true;
}

void CBaseDoor::VPhysicsDestroyObject()
{
	// The controller lives on the physics object: it goes first.
	DestroyWaterBrushFluid(m_pFluidController);
	BaseClass::VPhysicsDestroyObject();
}

int CBaseDoor::ObjectCaps()
{
	int caps = BaseClass::ObjectCaps();
	if (m_spawnflags & SF_DOOR_PUSE)
		caps |= CAPS_IMPULSE_USE | CAPS_USE_IN_RADIUS;
	return caps;
}

void CBaseDoor::Activate()
{
	BaseClass::Activate();
	// Holds until a door of the same name and direction is found at another angle or position.
	// Blocked() copies this door's pose to the group only when it is true; a door without partners
	// keeps it true.
	m_bDoorGroup = true;
	CBaseDoor* group[64];
	int count = GetDoorMovementGroup(group, 64);
	for (int i = 0; i < count; ++i)
	{
		if (group[i]->m_vecMoveDir != m_vecMoveDir)
			continue;
		bool differs = group[i]->IsRotatingDoor() ? group[i]->GetLocalAngles() != GetLocalAngles()
												  : group[i]->GetLocalOrigin() != GetLocalOrigin();
		if (differs)
			m_bDoorGroup = false;
	}
	if (m_toggle_state == TS_AT_TOP)
		UpdateAreaPortals(true);
	else if (m_toggle_state == TS_AT_BOTTOM)
		UpdateAreaPortals(false);
}

// Collects the other doors that share this one's name, up to max, and leaves out this door itself.
// An unnamed door has no group.
int CBaseDoor::GetDoorMovementGroup(CBaseDoor** doors, int max)
{
	if (m_iName == STRING_NONE)
		return 0;
	int count = 0;
	for (CBaseEntity* other = gEntList.FindEntityByName(nullptr, m_iName); other && count < max;
		 other = gEntList.FindEntityByName(other, m_iName))
	{
		if (other == this)
			continue;
		if (auto* door = dynamic_cast<CBaseDoor*>(other))
			doors[count++] = door;
	}
	return count;
}

void CBaseDoor::UpdateAreaPortals(bool open)
{
	// Such a door is open at its bottom, as CRotDoor::Spawn swaps the angles: on reaching the
	// bottom the caller passes false, and true goes to the portals.
	if (IsRotatingDoor() && (m_spawnflags & SF_DOOR_START_OPEN))
		open = !open;
	UseAreaPortalsTargeting(this, m_iName, open);
}

void CBaseDoor::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
{
	m_hActivator = activator;
	// Players may work the door by hand only with the use flag; without it they get the locked
	// sound. A use whose activator is not a player goes on.
	if (activator && activator->IsPlayer() && !(m_spawnflags & SF_DOOR_PUSE))
	{
		PlayLockSounds(this, &m_ls, true, false);
		return;
	}
	if (m_toggle_state == TS_AT_BOTTOM || (m_toggle_state == TS_AT_TOP && (m_spawnflags & SF_DOOR_NO_AUTO_RETURN)))
	{
		if (m_bLocked)
			PlayLockSounds(this, &m_ls, true, false);
		else
			DoorActivate();
	}
}

bool CBaseDoor::DoorActivate()
{
	if (!UTIL_IsMasterTriggered(m_sMaster, m_hActivator.Get()))
		return false;
	if ((m_spawnflags & SF_DOOR_NO_AUTO_RETURN) && m_toggle_state == TS_AT_TOP)
		DoorGoDown();
	else
	{
		PlayLockSounds(this, &m_ls, false, false);
		DoorGoUp();
	}
	return true;
}

void CBaseDoor::DoorTouch(CBaseEntity* other)
{
	if (!other || !other->IsPlayer() || !(m_spawnflags & SF_DOOR_PTOUCH))
		return;
	// Does not return: DoorActivate() tests the master again and refuses, so the touch stays in
	// place for another try.
	if (m_sMaster != STRING_NONE && !UTIL_IsMasterTriggered(m_sMaster, other))
		PlayLockSounds(this, &m_ls, true, false);
	if (m_bLocked)
	{
		PlayLockSounds(this, &m_ls, true, false);
		return;
	}
	m_hActivator = other;
	// Touch goes away while the door moves. DoorHitBottom() puts it back, and DoorHitTop() does so
	// for a door that does not return by itself.
	if (DoorActivate())
		SetTouch(nullptr);
}

void CBaseDoor::DoorGoUp()
{
	// Portals open before the door moves and close only in DoorHitBottom(), since the gap can be
	// seen through all the way.
	UpdateAreaPortals(true);
	// A door turned back in mid-move already has its moving sound playing, so it is not started
	// again. The test needs the old state, and so comes before the new one is set.
	if (!IsSilent() && m_toggle_state != TS_GOING_UP && m_toggle_state != TS_GOING_DOWN)
		MovingSoundThink();
	m_toggle_state = TS_GOING_UP;
	SetMoveDone(&CBaseDoor::DoorHitTop);
	if (IsRotatingDoor())
	{
		float sign = 1.0f;
		CBaseEntity* activator = m_hActivator.Get();
		if (activator && !(m_spawnflags & SF_DOOR_ONEWAY) && m_vecMoveAng.y != 0.0f)
		{
			// Which side of the door the activator stands on, and which way it faces.
			Vector v = activator->GetAbsOrigin() - GetAbsOrigin();
			QAngle facing = activator->GetAbsAngles();
			// Pitch is cleared since looking up or down would shorten the horizontal step, to
			// nothing at 90 degrees, and leave the test below without an answer.
			facing.x = 0.0f;
			facing.z = 0.0f;
			Vector n = activator->GetAbsOrigin() + AnglesToForward(facing) * 10.0f - GetAbsOrigin();
			// The sign of a cross product picks the swing. From offset (50, 20), facing along -x,
			// n is (40, 20) and 50 * 20 - 20 * 40 = 200, so the sign stays 1. From (50, -20),
			// facing the same way, the result is -200 and the door swings the other way.
			if (v.x * n.y - v.y * n.x < 0.0f)
				sign = -1.0f;
		}
		AngularMove(m_vecAngle2 * sign, m_flSpeed);
	}
	else
		LinearMove(m_vecPosition2, m_flSpeed);
	m_OnOpen.FireOutput(this, this);
}

void CBaseDoor::DoorGoDown()
{
	if (!IsSilent() && m_toggle_state != TS_GOING_UP && m_toggle_state != TS_GOING_DOWN)
		MovingSoundThink();
	m_toggle_state = TS_GOING_DOWN;
	SetMoveDone(&CBaseDoor::DoorHitBottom);
	if (IsRotatingDoor())
		AngularMove(m_vecAngle1, m_flSpeed);
	else
		LinearMove(m_vecPosition1, m_flSpeed);
	m_OnClose.FireOutput(this, this);
}

void CBaseDoor::DoorHitTop()
{
	if (!IsSilent())
	{
		StopMovingSound();
		EmitOn(this, kChannelStatic, m_NoiseArrived, 1.0f, true);
	}
	m_toggle_state = TS_AT_TOP;
	if (m_spawnflags & SF_DOOR_NO_AUTO_RETURN)
		SetTouch(&CBaseDoor::DoorTouch);
	else
	{
		// The wait runs on the same move-done timer as the travel. A wait of -1 leaves the door
		// open, as no return is then due.
		SetMoveDoneTime(m_flWait);
		SetMoveDone(&CBaseDoor::DoorGoDown);
		if (m_flWait == -1.0f)
			SetNextThink(-1.0f);
	}
	// A rotating door that starts open has its angles swapped, so its top is the shut pose and the
	// outputs trade places; DoorHitBottom() mirrors this.
	if (m_spawnflags & SF_DOOR_START_OPEN)
		m_OnFullyClosed.FireOutput(this, this);
	else
		m_OnFullyOpen.FireOutput(this, this);
}

void CBaseDoor::DoorHitBottom()
{
	if (!IsSilent())
	{
		StopMovingSound();
		EmitOn(this, kChannelStatic, m_NoiseArrived, 1.0f, true);
	}
	m_toggle_state = TS_AT_BOTTOM;
	SetTouch(&CBaseDoor::DoorTouch);
	if (m_spawnflags & SF_DOOR_START_OPEN)
		m_OnFullyOpen.FireOutput(m_hActivator.Get(), this);
	else
		m_OnFullyClosed.FireOutput(m_hActivator.Get(), this);
	UpdateAreaPortals(false);
}

// Starts the moving sound when DoorGoUp() or DoorGoDown() calls it and, for a looping sound, books
// itself again under a think context of its own, so that the door's other thinks are left alone.
void CBaseDoor::MovingSoundThink()
{
	EmitOn(this, kChannelStatic, m_NoiseMoving, 1.0f, true);
	if (m_bLoopMoveSound)
		SetThink(&CBaseDoor::MovingSoundThink, Now() + MoveSoundDuration(m_NoiseMoving), "MovingSound");
}

void CBaseDoor::StopMovingSound()
{
	// Cancelled first; otherwise a pending repeat would bring the sound back.
	SetThink(nullptr, -1.0f, "MovingSound");
	if (enginesound && !NoSound(m_NoiseMoving))
		CBaseEntity::StopSoundOnEntity(entindex(), kChannelStatic, STRING(m_NoiseMoving));
}

void CBaseDoor::StartBlocked(CBaseEntity* other)
{
	if (m_toggle_state == TS_GOING_DOWN)
		m_OnBlockedClosing.FireOutput(other, this);
	else
		m_OnBlockedOpening.FireOutput(other, this);
}

void CBaseDoor::EndBlocked()
{
	if (m_toggle_state == TS_GOING_DOWN)
		m_OnUnblockedClosing.FireOutput(this, this);
	else
		m_OnUnblockedOpening.FireOutput(this, this);
}

void CBaseDoor::Blocked(CBaseEntity* other)
{
	if (m_flBlockDamage != 0.0f && other)
	{
		// Damage cannot clear away a physics object that takes none, so a force-closed door hands
		// it to a solver; other blockers are hurt.
		if (m_bForceClosed && other->GetMoveType() == MOVETYPE_VPHYSICS &&
			(other->m_takedamage == DAMAGEABLE_NO || other->m_takedamage == DAMAGEABLE_EVENTS_ONLY))
			CreatePhysicsEntitySolver(this, other, true, 4.0f);
		else
			other->TakeDamage(CTakeDamageInfo(this, this, m_flBlockDamage, DMG_CRUSH));
	}
	if (m_bForceClosed)
		return;
	// With a negative wait the door does not turn back; the doors in its group are still looked at
	// below, each by its own wait.
	if (m_flWait >= 0.0f)
	{
		if (m_toggle_state == TS_GOING_DOWN)
			DoorGoUp();
		else
			DoorGoDown();
	}
	if (m_iName == STRING_NONE)
		return;
	CBaseDoor* group[64];
	int count = GetDoorMovementGroup(group, 64);
	for (int i = 0; i < count; ++i)
	{
		CBaseDoor* door = group[i];
		if (door->m_flWait < 0.0f)
			continue;
		// Partners found moving just like this one take over its pose and stop before they turn,
		// so the leaves stay lined up.
		if (m_bDoorGroup && door->m_vecMoveDir == m_vecMoveDir && door->GetAbsVelocity() == GetAbsVelocity() &&
			door->GetLocalAngularVelocity() == GetLocalAngularVelocity())
		{
			door->m_nSimulationTick = m_nSimulationTick;
			if (door->IsRotatingDoor())
			{
				door->SetLocalAngles(GetLocalAngles());
				door->SetLocalAngularVelocity(vec3_angle);
			}
			else
			{
				door->SetLocalOrigin(GetLocalOrigin());
				door->SetAbsVelocity(vec3_origin);
			}
		}
		if (door->m_toggle_state == TS_GOING_DOWN)
			door->DoorGoUp();
		else
			door->DoorGoDown();
	}
}

void CBaseDoor::SetToggleState(int state)
{
	// Puts the door there at once, without sounds or outputs; a value other than TS_AT_TOP means
	// m_vecPosition1.
	UTIL_SetOrigin(this, state == TS_AT_TOP ? m_vecPosition2 : m_vecPosition1);
}

void CBaseDoor::InputOpen(InputData&)
{
	if (m_toggle_state == TS_AT_TOP || m_toggle_state == TS_GOING_UP || m_bLocked)
		return;
	PlayLockSounds(this, &m_ls, false, false);
	DoorGoUp();
}

void CBaseDoor::InputClose(InputData&)
{
	// The lock is not tested: a locked door that stands open can still be shut this way.
	if (m_toggle_state != TS_AT_BOTTOM)
		DoorGoDown();
}

void CBaseDoor::InputToggle(InputData&)
{
	if (m_bLocked)
		return;
	if (m_toggle_state == TS_AT_BOTTOM)
		DoorGoUp();
	else if (m_toggle_state == TS_AT_TOP)
		DoorGoDown();
}

// Takes effect on the next request; the move a door is already making goes on.
void CBaseDoor::InputLock(InputData&) { m_bLocked = true; }
void CBaseDoor::InputUnlock(InputData&) { m_bLocked = false; }
void CBaseDoor::InputSetSpeed(InputData& data) { m_flSpeed = data.value.Float(); }
void CBaseDoor::InputSetToggleState(InputData& data) { SetToggleState(data.value.Int()); }

// --- CRotDoor ------------------------------------------------------------------------------

DATA_BEGIN(CRotDoor)
DATA_KEYFIELD(m_bSolidBsp, FIELD_BOOLEAN, "solidbsp")
DATA_END()

QV_ENTITY_FACTORY(func_door_rotating, CRotDoor);

void CRotDoor::Spawn()
{
	BaseClass::Spawn();
	AxisDir();
	if (m_spawnflags & SF_DOOR_ROTATE_BACKWARDS)
		m_vecMoveAng = m_vecMoveAng * -1.0f;
	m_vecAngle1 = GetLocalAngles();
	m_vecAngle2 = m_vecAngle1 + m_vecMoveAng * m_flMoveDistance;
	// A door at yaw 0 that turns 90 degrees in yaw has the pair 0 and 90. One that starts open
	// trades them and is turned to 90 at once, so its bottom, where it rests, is the open pose and
	// its way up leads back to 0.
	if (m_spawnflags & SF_DOOR_START_OPEN)
	{
		QAngle swap = m_vecAngle1;
		m_vecAngle1 = m_vecAngle2;
		m_vecAngle2 = swap;
		m_vecMoveAng = m_vecMoveAng * -1.0f;
		Teleport(nullptr, &m_vecAngle1, nullptr);
	}
	m_toggle_state = TS_AT_BOTTOM;
	if (m_bSolidBsp)
		SetSolid(SHAPE_BSP);
}

bool CRotDoor::CreateVPhysics()
{
	// A door that can be walked through gets no physics shadow, unlike a sliding one.
	if (!CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID))
		VPhysicsInitShadow(false, false);
	return true;
}

void CRotDoor::SetToggleState(int state)
{
	SetLocalAngles(state == TS_AT_TOP ? m_vecAngle2 : m_vecAngle1);
}
