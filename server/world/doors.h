#pragma once
// Brush doors: a brush that slides along a direction or turns about an axis
// between a closed and an open end, with lock sounds, area portals and
// same-named door groups that react to blocking together. Buttons share the
// lock sounds.
#include "server/entity/entityoutput.h"
#include "server/entity/sendprop.h"
#include "server/world/basetoggle.h"

class IPhysicsFluidController;

// Lock and unlock sounds and sentence groups, with the times before which
// each may not replay.
struct locksound_t
{
	DATA_DECLARE_PLAIN();

	string_t sLockedSound;
	string_t sLockedSentence;
	string_t sUnlockedSound;
	string_t sUnlockedSentence;
	int iLockedSentence = 0;
	int iUnlockedSentence = 0;
	float flwaitSound = 0.0f;
	float flwaitSentence = 0.0f;
	bool bEOFLocked = false;
	bool bEOFUnlocked = false;
};

// Plays the locked or unlocked sound and sentence of the record, each at most
// once per its wait (a moving button waits half as long for its sound).
void PlayLockSounds(CBaseEntity* entity, locksound_t* ls, bool locked, bool buttonMoving);
// The sentence group of a "locked_sentence" (1-9) or "unlocked_sentence" (1-8) number; none otherwise.
string_t LockedSentenceGroup(int number);
string_t UnlockedSentenceGroup(int number);
// The map's key text read as a float and cut to a byte, as the sentence and sound numbers are.
int8_t ByteKey(const char* value);

class CBaseDoor : public CBaseToggle
{
public:
	QV_CLASS(CBaseDoor, CBaseToggle);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	enum : int
	{
		SF_DOOR_START_OPEN = 0x1,
		SF_DOOR_ROTATE_BACKWARDS = 0x2,
		SF_DOOR_NONSOLID_TO_PLAYER = 0x4,
		SF_DOOR_PASSABLE = 0x8,
		SF_DOOR_ONEWAY = 0x10,
		SF_DOOR_NO_AUTO_RETURN = 0x20,
		SF_DOOR_ROTATE_ROLL = 0x40,
		SF_DOOR_ROTATE_PITCH = 0x80,
		SF_DOOR_PUSE = 0x100,
		SF_DOOR_PTOUCH = 0x400,
		SF_DOOR_LOCKED = 0x800,
		SF_DOOR_SILENT = 0x1000,
	};

	void Spawn() override;
	void Precache() override;
	void Activate() override;
	bool KeyValue(const char* keyName, const char* value) override;
	bool KeyValueVector(const char* keyName, const Vector& value) override { return BaseClass::KeyValueVector(keyName, value); }
	bool KeyValueFloat(const char* keyName, float value) override { return BaseClass::KeyValueFloat(keyName, value); }
	int ObjectCaps() override;
	bool CreateVPhysics() override;
	void VPhysicsDestroyObject() override;
	bool ShouldSavePhysics() override { return !IsWater(); }
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void StartBlocked(CBaseEntity* other) override;
	void Blocked(CBaseEntity* other) override;
	void EndBlocked() override;

	// Places the door at the end a toggle state names: 0 open, anything else closed.
	virtual void SetToggleState(int state);
	virtual bool IsRotatingDoor() const { return false; }
	virtual void StopMovingSound();

	bool IsWater() const { return ClassMatches("func_water"); }
	bool IsSilent() const { return (m_spawnflags & SF_DOOR_SILENT) != 0; }
	// Same-named doors, at most max of them; the count held.
	int GetDoorMovementGroup(CBaseDoor** doors, int max);
	bool DoorActivate();
	void UpdateAreaPortals(bool open);

	void DoorTouch(CBaseEntity* other);
	void DoorGoUp();
	void DoorGoDown();
	void DoorHitTop();
	void DoorHitBottom();
	void MovingSoundThink();

	void InputOpen(InputData& data);
	void InputClose(InputData& data);
	void InputToggle(InputData& data);
	void InputLock(InputData& data);
	void InputUnlock(InputData& data);
	void InputSetSpeed(InputData& data);
	void InputSetToggleState(InputData& data);

	Vector m_vecMoveDir;
	int8_t m_bLockedSentence = 0;
	int8_t m_bUnlockedSentence = 0;
	string_t m_NoiseMoving;
	string_t m_NoiseArrived;
	locksound_t m_ls;
	bool m_bLocked = false;
	float m_flWaveHeight = 0.0f;
	float m_flBlockDamage = 0.0f;
	bool m_bForceClosed = false;
	bool m_bDoorGroup = false;
	bool m_bLoopMoveSound = false;
	COutputEvent m_OnBlockedOpening;
	COutputEvent m_OnBlockedClosing;
	COutputEvent m_OnUnblockedOpening;
	COutputEvent m_OnUnblockedClosing;
	COutputEvent m_OnFullyClosed;
	COutputEvent m_OnFullyOpen;
	COutputEvent m_OnClose;
	COutputEvent m_OnOpen;
	// "func_water" only; made again with the physics object, never saved.
	IPhysicsFluidController* m_pFluidController = nullptr;
};

class CRotDoor : public CBaseDoor
{
public:
	QV_CLASS(CRotDoor, CBaseDoor);
	DATA_DECLARE();

	void Spawn() override;
	bool CreateVPhysics() override;
	void SetToggleState(int state) override;
	bool IsRotatingDoor() const override { return true; }

	bool m_bSolidBsp = false;
};
