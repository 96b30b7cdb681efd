#pragma once
// The big robot dog that plays fetch: map logic tells it which physics prop to
// play with; it fetches the prop, pulls it to its hand with beams, throws it
// to the player on a lob and catches it when the player sends it back. It takes
// no damage and otherwise follows like any ally.
#include <memory>

#include "brodel1/containers/utlvector.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/entity/ehandle.h"

class CBoneFollowerManager;

class CNPC_Dog : public CAI_BaseActor
{
public:
	QV_CLASS(CNPC_Dog, CAI_BaseActor);
	DATA_DECLARE();

	static constexpr const char* kModel = "models/dog.mdl";
	// Hand attachments in slot order: the glows and the pull beams of slot i sit on attachment i.
	static constexpr int kHandSlots = 4;
	static const char* const kHandAttachments[kHandSlots];
	// A prop within this distance of the hand is taken (pull) or caught (wait).
	static constexpr float kReachDistance = 48.0f;
	// The heaviest prop the search takes.
	static constexpr float kMaxPropMass = 250.0f;
	// How far from a prop the dog stands to fetch it.
	static constexpr float kStandOff = 96.0f;

	enum
	{
		SCHED_DOG_FIND_OBJECT = LAST_SHARED_SCHEDULE,
		SCHED_DOG_CATCH_OBJECT,
		SCHED_DOG_WAIT_THROW_OBJECT,
	};
	enum
	{
		TASK_DOG_DELAY_SWAT = LAST_SHARED_TASK,
		TASK_DOG_GET_PATH_TO_PHYSOBJ,
		TASK_DOG_PICKUP_ITEM,
		TASK_DOG_LAUNCH_ITEM,
		TASK_DOG_FACE_OBJECT,
		TASK_DOG_WAIT_FOR_OBJECT,
		TASK_DOG_CATCH_OBJECT,
		TASK_DOG_WAIT_FOR_PLAYER_TO_FACE,
	};

	// The class's private activities and animation events, numbered at registration (-1 before).
	static int ACT_DOG_THROW;
	static int ACT_DOG_PICKUP;
	static int ACT_DOG_WAITING;
	static int ACT_DOG_CATCH;
	static int AE_DOG_THROW;
	static int AE_DOG_PICKUP;
	static int AE_DOG_CATCH;
	static int AE_DOG_PICKUP_NOEFFECT;

	CNPC_Dog();
	~CNPC_Dog() override;

	void Spawn() override;
	void Precache() override;
	int Classify() override { return 3; }
	void OnKilled(const CTakeDamageInfo& info) override;
	void UpdateOnRemove() override;
	bool CreateVPhysics() override;
	void HandleAnimEvent(animevent_t* event) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	int GetRelationshipDisposition(CBaseEntity* target) override;
	void NPCThink() override;
	void GatherConditions() override;
	void PrescheduleThink() override;
	int SelectSchedule() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CNPC_Dog"; }
	bool AreClassSchedulesLoaded() override;
	int TurnInPlace() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	bool CreateBehaviors() override;

	// Registers the class's identifiers once per schedule-manager generation; true when they are in place.
	static bool RegisterClassSchedules();

	// Chooses the prop to play with: the named one, else the nearest suitable physics prop; true when one is set.
	bool FindPhysicsObject(const char* name, CBaseEntity* exclude = nullptr);
	// Lets go of the prop; with clearModes the dog also stops playing.
	void CleanCatchAndThrow(bool clearModes = true);
	void PickupObject(const char* attachmentName);
	void ThrowObject(const char* attachmentName);
	void PullObject(bool holding);
	bool IsPlayerWatching();
	void CreateGlowSprites();
	void SetupPullBeams();
	void ClearSprites();
	void ClearBeams();
	// Marks a prop the dog found no route to; it is never chosen again while it exists.
	void AddUnreachableObject(CBaseEntity* prop);
	bool IsUnreachableObject(CBaseEntity* prop) const;

	void InputSetPickupTarget(InputData& data);
	void InputStartCatchThrowBehavior(InputData& data);
	void InputStopCatchThrowBehavior(InputData& data);
	void InputPlayerPickupObject(InputData& data);
	void InputStartWaitAndCatch(InputData& data);
	void InputStopWaitAndCatch(InputData& data);
	void InputSetThrowArcModifier(InputData& data);
	void InputSetThrowTarget(InputData& data);

	CAI_FollowBehavior& FollowBehavior() { return m_FollowBehavior; }
	CBaseEntity* GetPhysicsEnt() const { return m_hPhysicsEnt.Get(); }

	float m_flNextSwat = 0.0f;
	float m_flTimeToCatch = 0.0f;
	float m_flTimeToPull = 0.0f;
	EHANDLE m_hPhysicsEnt;
	EHANDLE m_hThrowTarget;
	int m_iPhysGunAttachment = -1;
	bool m_bDoCatchThrowBehavior = false;
	bool m_bDoWaitforObjectBehavior = false;
	string_t m_sObjectName = STRING_NONE;
	float m_flThrowArcModifier = 1.0f;
	int m_iContainerMoveType = 0;
	bool m_bHasObject = false;
	bool m_bBeamEffects = true;
	CUtlVector<EHANDLE> m_hUnreachableObjects;
	EHANDLE m_hGlowSprites[kHandSlots];
	EHANDLE m_hBeams[kHandSlots];

	COutputEvent m_OnThrow;
	COutputEvent m_OnCatch;
	COutputEvent m_OnPickup;

private:
	// Route to the prop (start or run of TASK_DOG_GET_PATH_TO_PHYSOBJ); true when a goal was set.
	bool SetGoalNearProp(CBaseEntity* prop);
	// Steps 2, 4 and 5 of the route: the standing point by the prop and a goal there; false when no route.
	bool GoToStandingPoint(CBaseEntity* prop, Vector* point);
	void StartRouteTask();
	void RunRouteTask();
	void RunFollowMovingProp();
	void RunWaitForObject();
	void RunDogWait();
	Vector HandPosition();
	void ReleaseOwnership(CBaseEntity* prop);
	// Whether the hand holds the prop fastened (parented, with its own move type kept aside).
	bool IsFastened(CBaseEntity* prop) const;
	// Unparents the prop and gives a fastened one its own move type back.
	void ReleaseFromHand(CBaseEntity* prop);
	// The throw's launch effects from the prop back to the hand.
	void LaunchEffects(CBaseEntity* prop, const Vector& start);

	CAI_FollowBehavior m_FollowBehavior;
	std::unique_ptr<CBoneFollowerManager> m_BoneFollowerManager;
};
