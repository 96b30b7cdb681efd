#pragma once
// Model doors: an animated prop on a hinge that players and NPCs open, with
// locking, sounds from its model, same-named doors that move together, an
// NPC's way of opening it, blocking, and the area portals it controls.
#include <vector>

#include "server/physics/props.h"
#include "server/world/doors.h"

class CAI_BaseNPC;

// Where an NPC stands to open a door, which way it faces and what it plays.
struct opendata_t
{
	Vector vecStandPos;
	Vector vecFaceDir;
	int eActivity = 0;
};

class CBasePropDoor : public CDynamicProp
{
public:
	QV_CLASS(CBasePropDoor, CDynamicProp);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	enum DoorState_t
	{
		DOOR_STATE_CLOSED,
		DOOR_STATE_OPENING,
		DOOR_STATE_OPEN,
		DOOR_STATE_CLOSING,
		DOOR_STATE_AJAR,
	};
	enum : int
	{
		SF_DOOR_START_OPEN_OBSOLETE = 0x1,
		SF_DOOR_LOCKED = 0x800,
		SF_DOOR_SILENT = 0x1000,
		SF_DOOR_USE_CLOSES = 0x2000,
		SF_DOOR_SILENT_TO_NPCS = 0x4000,
		SF_DOOR_IGNORE_USE = 0x8000,
	};

	CBasePropDoor();

	void Spawn() override;
	void Precache() override;
	void Activate() override;
	bool KeyValue(const char* keyName, const char* value) override;
	int ObjectCaps() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void StartBlocked(CBaseEntity* other) override;
	void Blocked(CBaseEntity* other) override;
	void EndBlocked() override;
	void OnRestore() override;
	void HandleAnimEvent(animevent_t* event) override;
	bool TestCollision(const Ray& ray, unsigned int mask, TraceResult& trace) override;
	int DrawDebugTextOverlays() override;
	bool OverridesPropData() override { return true; }

	virtual bool CanDoorClose(bool autoClose) { return true; }
	virtual bool CanDoorOpen() { return true; }
	virtual void GetNPCOpenInfo(CAI_BaseNPC* npc, opendata_t& data) {}
	virtual float GetOpenDuration() { return 0.0f; }
	virtual void OnDoorFullyOpened() {}
	virtual void OnDoorFullyClosed() {}
	virtual void StartOpening(CBaseEntity* openAwayFrom) {}
	virtual void StartClosing() {}
	virtual void HaltDoor() {}
	virtual void ResumeDoor() {}
	virtual void SnapToSpawnPosition() {}

	// The NPC side: a closed door is used by the NPC; always true.
	bool NPCOpenDoor(CAI_BaseNPC* npc);
	bool IsDoorClosed() const { return m_eDoorState == DOOR_STATE_CLOSED; }
	bool IsDoorOpen() const { return m_eDoorState == DOOR_STATE_OPEN; }
	bool IsDoorOpening() const { return m_eDoorState == DOOR_STATE_OPENING; }
	bool IsDoorClosing() const { return m_eDoorState == DOOR_STATE_CLOSING; }
	bool IsDoorAjar() const { return m_eDoorState == DOOR_STATE_AJAR; }
	// Swinging open because this NPC used it.
	bool IsNPCOpening(CAI_BaseNPC* npc) const;
	bool IsDoorLocked() const { return m_bLocked; }
	bool IsDoorBlocked() const { return m_hBlocker.Get() != nullptr; }
	bool DoorAutoReturns() const { return m_flAutoReturnDelay != -1.0f; }
	bool IsSilent() const { return (m_spawnflags & SF_DOOR_SILENT) != 0; }
	int GetDoorState() const { return m_eDoorState; }
	CBaseEntity* GetActivator() const { return m_hActivator.Get(); }
	CBasePropDoor* GetMaster() const { return m_hMaster.Get(); }
	bool HasSlaves() const { return !m_hDoorList.empty(); }
	int GetLinkedDoorCount() const { return static_cast<int>(m_hDoorList.size()); }
	CBasePropDoor* GetLinkedDoor(int index) const { return m_hDoorList[index].Get(); }

	void DoorOpen(CBaseEntity* openAwayFrom);
	void DoorClose();
	void DoorOpenMoveDone();
	void DoorCloseMoveDone();
	void DoorAutoCloseThink();

	void InputOpen(InputData& data);
	void InputOpenAwayFrom(InputData& data);
	void InputClose(InputData& data);
	void InputToggle(InputData& data);
	void InputLock(InputData& data);
	void InputUnlock(InputData& data);

	int m_nHardwareType = 0;
	float m_flAutoReturnDelay = -1.0f;
	EHANDLE m_hActivator;
	string_t m_SoundMoving;
	string_t m_SoundOpen;
	string_t m_SoundClose;
	locksound_t m_ls;
	bool m_bLocked = false;
	bool m_bForceClosed = false;
	int m_eDoorState = DOOR_STATE_CLOSED;
	CHandle<CBasePropDoor> m_hMaster;
	EHANDLE m_hBlocker;
	bool m_bFirstBlocked = false;
	COutputEvent m_OnBlockedOpening;
	COutputEvent m_OnBlockedClosing;
	COutputEvent m_OnUnblockedOpening;
	COutputEvent m_OnUnblockedClosing;
	COutputEvent m_OnFullyOpen;
	COutputEvent m_OnFullyClosed;
	COutputEvent m_OnOpen;
	COutputEvent m_OnClose;

protected:
	// Clears the blocker (and the physically-blocked mark with it).
	void SetDoorBlocker(CBaseEntity* blocker);
	void UpdateAreaPortals(bool open);
	void OpenIfUnlocked(CBaseEntity* activator, CBaseEntity* openAwayFrom);
	// The open request of a use: closes an open door that may close, else opens.
	void OnUseRequest();
	void PlayDoorSequence(int sequence);

	std::vector<CHandle<CBasePropDoor>> m_hDoorList; // rebuilt at activation, not saved
	int m_nActivityOpen = -1;
	int m_nActivityLocked = -1;

private:
	// Fills the door's sounds from its model's "door_options"; false (the door
	// removed, with the warning) when the door has no model.
	bool CalcDoorSounds();
	void PlayMovingSound();
	void StopMovingSound();
	void InsertPlayerSound(int openOrClose);
	// One door's part in its group's blocking and unblocking.
	void DoorBlockedBy(CBaseEntity* other);
	void DoorUnblocked();
};

class CPropDoorRotating : public CBasePropDoor
{
public:
	QV_CLASS(CPropDoorRotating, CBasePropDoor);
	DATA_DECLARE();

	enum SpawnPosition_t
	{
		DOOR_SPAWN_CLOSED,
		DOOR_SPAWN_OPEN_FORWARD,
		DOOR_SPAWN_OPEN_BACK,
		DOOR_SPAWN_AJAR,
	};
	enum DoorSide_t
	{
		DOOR_CHECK_FORWARD,
		DOOR_CHECK_BACKWARD,
		DOOR_CHECK_FULL,
	};

	void Spawn() override;
	void OnRestore() override;
	void UpdateOnRemove() override;
	void MoveDone() override;

	bool CanDoorClose(bool autoClose) override;
	void GetNPCOpenInfo(CAI_BaseNPC* npc, opendata_t& data) override;
	float GetOpenDuration() override;
	void OnDoorFullyOpened() override;
	void OnDoorFullyClosed() override;
	void StartOpening(CBaseEntity* openAwayFrom) override;
	void StartClosing() override;
	void HaltDoor() override;
	void ResumeDoor() override;
	void SnapToSpawnPosition() override;

	// True when nothing but light loose objects stands in the side's swept room.
	bool CheckDoorClear(int side);
	// The side's swept box relative to the door's origin (both sides for DOOR_CHECK_FULL).
	void GetSweptBox(int side, Vector& mins, Vector& maxs) const;
	CBaseEntity* GetDoorBlocker() const { return m_hDoorBlocker.Get(); }

	int m_eSpawnPosition = DOOR_SPAWN_CLOSED;
	Vector m_vecAxis;
	float m_flDistance = 0.0f;
	QAngle m_angRotationAjar;
	QAngle m_angRotationClosed;
	QAngle m_angRotationOpenForward;
	QAngle m_angRotationOpenBack;
	QAngle m_angGoal;
	EHANDLE m_hDoorBlocker;

private:
	void CalculateDoorVolume(const QAngle& closed, const QAngle& open, Vector& mins, Vector& maxs);
	void MoveToGoal(const QAngle& goal);
	bool IsOpenToTheBack() const { return m_angGoal != m_angRotationOpenForward; }
	void RemoveDoorBlocker();

	Vector m_vecForwardBoundsMin, m_vecForwardBoundsMax;
	Vector m_vecBackBoundsMin, m_vecBackBoundsMax;
};
