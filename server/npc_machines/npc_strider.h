#pragma once
// "npc_strider": the three-legged walker. It hunts over the node graph at its
// hub height, lowers or raises its body to see and shoot, sweeps its minigun
// onto its enemy, charges and fires its cannon at a named target, stomps and
// skewers close enemies, counts the big hits it takes and dies into a ragdoll
// or blows apart. A dropship may carry it.
#include <memory>

#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_blendinghost.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/entity/sendprop.h"
#include "server/npc_machines/npc_strider_minigun.h"
#include "server/world/simtimer.h"

class CBoneFollowerManager;
class CNPC_Bullseye;
struct TraceResult;

enum
{
	SF_STRIDER_CAN_STOMP_PLAYER = 0x10000,
};

class CNPC_Strider : public CAI_BlendingHost<CAI_BaseNPC>, public IMinigunHost
{
public:
	QV_CLASS(CNPC_Strider, CAI_BlendingHost<CAI_BaseNPC>);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	enum
	{
		SCHED_STRIDER_RANGE_ATTACK1 = LAST_SHARED_SCHEDULE,
		SCHED_STRIDER_RANGE_ATTACK2,
		SCHED_STRIDER_CROUCH,
		SCHED_STRIDER_STAND,
		SCHED_STRIDER_DODGE,
		SCHED_STRIDER_STOMPL,
		SCHED_STRIDER_STOMPR,
		SCHED_STRIDER_FLICKL,
		SCHED_STRIDER_FLICKR,
		SCHED_STRIDER_HUNT,
		SCHED_STRIDER_DIE,
		SCHED_STRIDER_ATTACK_CANNON_TARGET,
		SCHED_STRIDER_CHASE_ENEMY,
		SCHED_STRIDER_COMBAT_FACE,
		SCHED_STRIDER_ESTABLISH_LINE_OF_FIRE_CANNON,
		SCHED_STRIDER_FALL_TO_GROUND,
	};
	enum
	{
		TASK_STRIDER_AIM = LAST_SHARED_TASK,
		TASK_STRIDER_DODGE,
		TASK_STRIDER_STOMP,
		TASK_STRIDER_BREAKDOWN,
		TASK_STRIDER_START_MOVING,
		TASK_STRIDER_REFRESH_HUNT_PATH,
		TASK_STRIDER_GET_PATH_TO_CANNON_TARGET,
		TASK_STRIDER_FACE_CANNON_TARGET,
		TASK_STRIDER_SET_HEIGHT,
		TASK_STRIDER_GET_PATH_TO_CANNON_LOS,
		TASK_STRIDER_SET_CANNON_HEIGHT,
		TASK_STRIDER_FIRE_CANNON,
		TASK_STRIDER_FALL_TO_GROUND,
	};
	enum
	{
		COND_STRIDER_DO_FLICK = LAST_SHARED_CONDITION,
		COND_TRACK_PATH_GO,
		COND_STRIDER_SHOULD_CROUCH,
		COND_STRIDER_SHOULD_STAND,
		COND_STRIDER_MINIGUN_SHOOTING,
		COND_STRIDER_MINIGUN_NOT_SHOOTING,
		COND_STRIDER_HAS_CANNON_TARGET,
		COND_STRIDER_ENEMY_UPDATED,
		COND_STRIDER_HAS_LOS_Z,
	};

	// The private activities the class plays itself; registered with the schedules.
	static int ACT_STRIDER_STOMPL, ACT_STRIDER_STOMPR, ACT_STRIDER_FLICKL, ACT_STRIDER_FLICKR, ACT_STRIDER_SLEEP,
		ACT_STRIDER_CARRIED, ACT_STRIDER_GESTURE_DEATH;

	static constexpr float kMinHeight = 200.0f;
	static constexpr float kMaxHeight = 490.0f;
	static constexpr float kHeightRange = kMaxHeight - kMinHeight;

	CNPC_Strider();
	~CNPC_Strider() override;

	// --- the body, heights and senses (npc_strider.cpp) -----------------------------------------------------
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	void OnRestore() override;
	int Restore(IRestore& restore) override;
	int DrawDebugTextOverlays() override;
	int Classify() override;
	void UpdateOnRemove() override;
	Vector EyePosition() override;
	// The eyes ride on the hub: asking for them places them for the body's present height.
	const Vector& GetViewOffset() const override;
	// Above a node it reckons with its default eyes, not with the height it happens to stand at.
	Vector GetViewOffset() override { return GetDefaultEyeOffset(); }
	Vector BodyTarget(const Vector& shooterPosition, bool noisy = true) override;
	bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	bool CreateVPhysics() override;
	float GetIdealAccel() const override;
	void InitBoneControllers() override;
	Vector Weapon_ShootPosition() override;
	int GetRelationshipDisposition(CBaseEntity* target) override;
	void AddEntityRelationship(CBaseEntity* entity, int disposition, int priority) override;
	void PostInitializeNPC() override;
	void NPCThink() override;
	void PrescheduleThink() override;
	void CheckFlinches() override {}
	void OnStateChange(NPC_STATE oldState, NPC_STATE newState) override;
	void UpdateEfficiency(bool inPVS) override;
	bool IsValidEnemy(CBaseEntity* entity) override;
	void DeathSound(const CTakeDamageInfo* info) override;
	void AlertSound() override;
	void PainSound(const CTakeDamageInfo* info) override;
	float MaxYawSpeed() override { return 10.0f; }
	bool OverrideMove(float interval) override { return OverrideNavigatorMove(interval); }
	bool OverrideNavigatorMove(float interval);
	bool MotorFacingHook() override;
	bool UpdateEnemyMemory(CBaseEntity* enemy, const Vector& position, CBaseEntity* informer = nullptr) override;
	int RangeAttack2Conditions(float, float) override { return COND_NONE; }
	int MeleeAttack1Conditions(float dot, float distance) override;
	int MeleeAttack2Conditions(float, float) override { return COND_NONE; }
	bool WeaponLOSCondition(const Vector& own, const Vector& target, bool set) override;
	float GetReasonableDistance() const override { return 64.0f; }
	bool ShouldMoveAndShoot() override;

	// The hub: the origin stays 490 above the ground; the body sits 500 - height below it.
	float GetHeight();
	float GetIdealHeight() const { return m_idealHeight; }
	Vector GetAdjustedOrigin();
	void ApplyBodyHeight(float height);
	void SetTargetBodyHeight(float height);
	void SetTargetBodyHeightForZ(float z);
	// Steps the body toward the ideal height over interval seconds.
	void UpdateBodyHeight(float interval);
	Vector CannonMuzzleLevel();
	Vector GetViewOffsetForHeight();
	void UpdateHeightForLineOfFire(const Vector& hub, CBaseEntity* target);
	bool FindLineOfFireZ(const Vector& hub, float bottom, float top, float step, CBaseEntity* target, float* z);
	bool ShotPassesObstacle(const TraceResult& trace, const Vector& target);
	static Vector DropPointToGround(const Vector& point, const Vector& mins, const Vector& maxs, CBaseEntity* ignore);
	void SpawnFocusBullseye();
	CNPC_Bullseye* FocusBullseye();
	bool HasUnstartedTrack() const;
	CBaseEntity* ResolveCannonTarget() const { return m_hCannonTarget.Get(); }
	bool CannonTargetAlive();
	bool IsCannonTargetEntity(CBaseEntity* entity) const { return entity && entity == m_hCannonTarget.Get(); }
	bool HangsFromDropship();
	CAI_FreePass& GetFreePass() { return m_PlayerFreePass; }
	CStriderMinigun& Minigun() { return *m_pMinigun; }

	void InputSetMinigunTime(InputData& data);
	void InputSetMinigunTarget(InputData& data);
	void InputSetCannonTarget(InputData& data);
	void InputFlickRagdoll(InputData& data);
	void InputCrouch(InputData& data);
	void InputStand(InputData& data);
	void InputSetHeight(InputData& data);
	void InputSetTargetPath(InputData& data);
	void InputClearTargetPath(InputData& data);
	void InputDisableCrouchWalk(InputData& data);
	void InputEnableCrouchWalk(InputData& data);

	// --- schedules (npc_strider_schedules.cpp) ----------------------------------------------------------------
	static bool RegisterClassSchedules();
	const char* GetSchedulingClassName() override { return "CNPC_Strider"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	void GatherConditions() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void AddCustomInterruptConditions() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	// How many schedule texts the class loads, for the tests.
	static int ScheduleTextCount();

	// --- minigun host and cannon (npc_strider_weapons.cpp) -----------------------------------------------------
	void FireAt(const Vector* position, float aimError, const Vector& spread) override;
	void ApplyGunPose(float& yaw, float& pitch) override;
	void GetSightCone(MinigunSightCone_t& cone) override;
	void OnTargetAcquired() override;
	void OnBurstBegin(CBaseEntity*) override {}
	void OnBurstEnd(CBaseEntity* target) override;
	CAI_BaseNPC* HostEntity() override { return this; }
	bool HostFreePassActive() override { return m_PlayerFreePass.HasPass(); }
	bool HostWeaponLOS(const Vector& from, const Vector& to) override { return WeaponLOSCondition(from, to, false); }
	Vector HostEyePosition() override { return EyePosition(); }
	Vector HostAdjustedOrigin() override { return GetAdjustedOrigin(); }
	bool HostGunBaseFrame(Vector& origin, QAngle& angles) override;
	void DoMuzzleFlash() override;
	void MakeTracer(const Vector& source, const TraceResult& trace, int tracerType) override;
	// Each minigun round flashes a ring and splashes energy where it lands, and marks the far side of a thin wall.
	void DoImpactEffect(TraceResult& trace, int damageType) override;
	bool SwingCannonToward(CBaseEntity* target, float interval);
	// How far the cannon's aim may move in one step toward an angle that far off: at least 5 degrees.
	static float CannonAimStep(float errorDegrees, float interval);
	void DischargeCannon();
	void CannonHitThink();
	void SendCannonMessage(int kind, const Vector& point);

	// --- navigation, legs and skewer (npc_strider_legs.cpp) -------------------------------------------------------
	void AdjustTowardEntity(CBaseEntity* entity, Vector* position) override;
	static void AdjustGraphNode(class CAI_Node* node, class CAI_Hint* hint);
	void StartTrack();
	// A waypoint is reached from above: within 10 units horizontally, whatever the height.
	static bool WaypointReachedFrom(const Vector& origin, const Vector& waypoint);
	// A route whose goal lies off the strider's part of the graph ends instead at the nearest point of a strider
	// link from its last node (or at that node); a goal already on a node stays.
	static void PullGoalOntoGraph(class CAI_Path* path, class CAI_Network* network, int hull, const CAI_BaseNPC* debug);
	bool ScheduledMoveToGoalEntity(int schedule, CBaseEntity* goalEntity, int movementActivity) override;
	bool ScheduledFollowPath(int schedule, CBaseEntity* pathEntity, int movementActivity) override;
	void OnMovementComplete() override;
	bool IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint) override;
	bool IsNodeOutsideHintGroup(int node, CAI_Hint* hint) const override;
	bool FindShootPosition(const Vector& position, const Vector& target) override;
	// The strider's own navigator and pathfinder (npc_strider_legs.cpp).
	class CNavigator;
	class CPathfinder;
	CAI_Navigator* CreateNavigator() override;
	CAI_Pathfinder* CreatePathfinder() override;
	void HandleAnimEvent(animevent_t* event) override;
	void FootFall(const char* footAttachment, float eventTime);
	void ImpaleEnemy(int leg);
	Vector StompTarget(CBaseEntity* enemy);
	void DetachRagdoll();
	void ReportIKTargets(const Vector* targets, const float* weights, int count);
	void CalculateIKLocks(float currentTime) override;

	// --- damage, death, carrying (npc_strider_damage.cpp) ---------------------------------------------------------
	bool TestCollision(const Ray& ray, unsigned int mask, TraceResult& trace) override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void VPhysicsShadowCollision(int index, gamevcollisionevent_t* event) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	bool BecomeRagdoll(const CTakeDamageInfo& info, const Vector& forceVector) override;
	int TakeEnergyBallDamage(const CTakeDamageInfo& info);
	void BeginSmokeTrail();
	bool HasSmokeTrail() const { return m_hSmoke.Get() != nullptr; }
	void SetSmokeTrailLife(float seconds);
	void BlowApart();
	void DestroyBoneFollowers();
	void CarriedThink();
	// Player damage per counted blast: maximum health over the skill's missile count.
	static int PlayerBlastDamage(int maxHealth, int skill);
	// How many old strider ragdolls may lie about at a renderer level.
	static int RagdollBudget(int dxLevel);

	// Saved fields.
	CSimpleSimTimer m_EnemyUpdatedTimer;
	// Owned: made with the strider, deleted with it.
	CStriderMinigun* m_pMinigun = nullptr;
	int m_miniGunAmmo = -1;
	float m_nextShootTime = 0.0f;
	float m_nextStompTime = 0.0f;
	float m_ragdollTime = 0.0f;
	float m_miniGunShootDuration = 0.0f;
	float m_aimYaw = 0.0f;
	float m_aimPitch = 0.0f;
	Vector m_blastHit;
	Vector m_blastNormal;
	Vector m_vecHitPos;
	Vector m_vecIKTarget[6];
	CAI_FreePass m_PlayerFreePass;
	CRandSimTimer m_PostureAnimationTimer;
	EHANDLE m_hRagdoll;
	EHANDLE m_hCannonTarget;
	CSimpleSimTimer m_AttemptCannonLOSTimer;
	CSimpleSimTimer m_LowZCorrectionTimer;
	int m_BodyTargetBone = -1;
	int m_iVisibleEnemies = 0;
	float m_flTargetAcquiredTime = 0.0f;
	bool m_bCrouchLocked = false;
	bool m_bNoCrouchWalk = false;
	bool m_bDisableBoneFollowers = false;
	float m_idealHeight = kMaxHeight;
	float m_HeightVelocity = 0.0f;
	float m_prevYaw = 0.0f;
	float m_doTurn = 0.0f;
	float m_doLeft = 0.0f;
	float m_doRight = 0.0f;
	float m_flNextTurnAct = 0.0f;
	string_t m_strTrackName = STRING_NONE;
	EHANDLE m_hFocus;
	EHANDLE m_hSmoke;

	std::unique_ptr<CBoneFollowerManager> m_pBoneFollowers;

	// Measured once on a posed strider, shared by all.
	static float s_cannonHeightOffset;
	static float s_eyeHeightOffset;
	static Vector s_bigGunLocal;
	static Vector s_minigunLocal;
	static float s_walkHalfWidth;

private:
	void CacheModelIndices();
	void MeasureSharedAttachments();
	bool AttachmentWorld(const char* name, Vector& position, QAngle* angles = nullptr);
	bool WeaponLOSTrace(const Vector& from, const Vector& to, CBaseEntity* targetEntity);

	int m_poseBodyHeight = -1;
	int m_poseYaw = -1;
	int m_posePitch = -1;
	int m_poseMinigunYaw = -1;
	int m_poseMinigunPitch = -1;
	int m_bigGunAttachment = 0;
	bool m_bRestoring = false;
};

// "sparktrail": a short-lived invisible thrower of sparks that flies off a badly hurt strider.
class CSparkTrail : public CPointEntity
{
public:
	QV_CLASS(CSparkTrail, CPointEntity);
	DATA_DECLARE();
	void Precache() override;
	void Spawn() override;
	void SparkThink();
};
