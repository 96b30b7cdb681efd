#pragma once
// The base of every non-player character: it chooses schedules by its state,
// runs their tasks and thinks on a tick. Class-wide: the symbol namespaces and
// the root id spaces, the base schedules, the NPC activity name table and the
// AI debug bits.
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_shot.h"
#include "server/ai/ai_think.h"
#include "server/ai_navigation/ai_movesink.h"
#include "server/ai_navigation/ai_navtype.h"
#include "server/ai_navigation/ai_moveshoot.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/animation/basecombatcharacter.h"
#include "server/effects/soundent.h"
#include "server/entity/entityoutput.h"
#include "server/world/simtimer.h"

#include <cfloat>
#include <cstdint>
#include <vector>

class CAI_Schedule;
class CAI_BehaviorBase;
class CAI_GoalEntity;
class ITraceFilter;
struct TraceResult;
class CBaseDoor;
class CBasePropDoor;
class CBasePlayer;
struct ScheduleTask;
class CAI_Senses;
class CAI_Enemies;
class CAI_Motor;
class CAI_Hint;
class CAI_Node;
class CAI_Squad;
struct AILocalMoveGoal_t;
class CAI_LocalNavigator;
class CAI_MoveProbe;
class CAI_Navigator;
class CAI_Pathfinder;
class CAI_TacticalServices;
class CAI_ScriptedSequence;
class CSound;
struct InputData;

enum NPC_STATE
{
	NPC_STATE_NONE = 0,
	NPC_STATE_IDLE,
	NPC_STATE_ALERT,
	NPC_STATE_COMBAT,
	NPC_STATE_SCRIPT,
	NPC_STATE_PLAYDEAD,
	NPC_STATE_PRONE,
	NPC_STATE_DEAD,
};

enum TaskStatus_e
{
	TASKSTATUS_NEW = 0,
	TASKSTATUS_RUN_MOVE_AND_TASK = 1,
	TASKSTATUS_RUN_MOVE = 2,
	TASKSTATUS_RUN_TASK = 3,
	TASKSTATUS_COMPLETE = 4,
};

// Task failure codes; a failure given as text is kept beside its code.
enum AI_TaskFailureCode_t
{
	NO_TASK_FAILURE = 0,
	FAIL_NO_TARGET,
	FAIL_WEAPON_OWNED,
	FAIL_ITEM_NO_FIND,
	FAIL_NO_HINT_NODE,
	FAIL_SCHEDULE_NOT_FOUND,
	FAIL_NO_ENEMY,
	FAIL_NO_BACKAWAY_NODE,
	FAIL_NO_COVER,
	FAIL_NO_FLANK,
	FAIL_NO_SHOOT,
	FAIL_NO_ROUTE,
	FAIL_NO_ROUTE_GOAL,
	FAIL_NO_ROUTE_BLOCKED,
	FAIL_NO_ROUTE_ILLEGAL,
	FAIL_NO_WALK,
	FAIL_ALREADY_LOCKED,
	FAIL_NO_SOUND,
	FAIL_NO_SCENT,
	FAIL_BAD_ACTIVITY,
	FAIL_NO_GOAL,
	FAIL_NO_PLAYER,
	FAIL_NO_REACHABLE_NODE,
	FAIL_NO_AI_NETWORK,
	FAIL_BAD_POSITION,
	FAIL_BAD_PATH_GOAL,
	FAIL_STUCK_ONTOP,
	FAIL_ITEM_TAKEN,
	NUM_FAIL_CODES,
	FAIL_CUSTOM_TEXT = NUM_FAIL_CODES,
};
const char* TaskFailureText(int code);

struct AIScheduleState_t
{
	DATA_DECLARE_PLAIN();
	int iCurTask = 0;
	int fTaskStatus = TASKSTATUS_NEW;
	float timeStarted = 0.0f;
	float timeCurTaskStarted = 0.0f;
	int32_t taskFailureCode = NO_TASK_FAILURE;
	const char* taskFailureText = nullptr; // a failure given as text; not saved
	int iTaskInterrupt = 0;
	bool bTaskRanAutomovement = false;
	bool bTaskUpdatedYaw = false;
};

// What an NPC saves ahead of its fields: its schedules and sequence by name, so a
// game saved before the schedules or model changed still restores sensibly.
constexpr int AI_SAVED_NAME_LENGTH = 128;
struct AIExtendedSaveHeader_t
{
	DATA_DECLARE_PLAIN();
	int16_t version = 0;
	int32_t flags = 0;
	char szSchedule[AI_SAVED_NAME_LENGTH] = {};
	int32_t scheduleCrc = 0;
	char szIdealSchedule[AI_SAVED_NAME_LENGTH] = {};
	char szFailSchedule[AI_SAVED_NAME_LENGTH] = {};
	char szSequence[AI_SAVED_NAME_LENGTH] = {};
};

// CRC-32 over a schedule's tasks, each its id and argument as two little-endian 32-bit words.
uint32_t AI_TaskListCrc(const CAI_Schedule* schedule);

// Memory bits (m_afMemory).
enum
{
	bits_MEMORY_PROVOKED = 0x1,
	bits_MEMORY_INCOVER = 0x2,
	bits_MEMORY_SUSPICIOUS = 0x4,
	bits_MEMORY_PATH_FAILED = 0x20,
	bits_MEMORY_FLINCHED = 0x40,
	bits_MEMORY_LOCKED_HINT = 0x400,
	bits_MEMORY_TURNING = 0x2000,
	bits_MEMORY_TASK_EXPENSIVE = 0x40000,
};

// Entity debug overlay bits the NPC sets or reads.
constexpr int OVERLAY_NPC_BBOX_BIT = 0x4;
constexpr int OVERLAY_NPC_SELECTED_BIT = 0x1000;
constexpr int OVERLAY_NPC_ROUTE_BIT = 0x4000;
constexpr int OVERLAY_NPC_SEQUENCE_DEBUG_BIT = 0x1000;
constexpr int OVERLAY_NPC_ZAP_BIT = 0x10000;
constexpr int OVERLAY_NPC_KILL_BIT = 0x800000;
constexpr int OVERLAY_TASK_TEXT_BIT = 0x8000000;

// A command goal that is not set.
inline Vector AI_InvalidCommandGoal() { return Vector(FLT_MAX, FLT_MAX, FLT_MAX); }

// The NPC a developer picked to follow with the debug displays; a handle, so a removed NPC drops out.
extern EHANDLE AIDebugNPC;

// NPC spawn flags.
enum
{
	SF_NPC_WAIT_TILL_SEEN = 0x1,
	SF_NPC_GAG = 0x2,
	SF_NPC_NO_FALL_TO_GROUND = 0x4,
	SF_NPC_START_EFFICIENT = 0x10,
	SF_NPC_WAIT_FOR_SCRIPT = 0x80,
	SF_NPC_LONG_RANGE = 0x100,
	SF_NPC_FADE_CORPSE = 0x200,
	SF_NPC_ALWAYSTHINK = 0x400,
	SF_NPC_TEMPLATE = 0x800,
	SF_NPC_IN_SCRIPT_OR_SCENE = 0x1000,
};

// Sleep states: 0 awake; 1 wakes on damage, sight or danger sounds; 2 as soon as a client sees its area;
// 3 only through the wake radius, the input, a script or death.
enum
{
	AISS_AWAKE = 0,
	AISS_WAITING_FOR_THREAT = 1,
	AISS_WAITING_FOR_PVS = 2,
	AISS_WAITING_FOR_INPUT = 3,
};

// Capabilities the base reads.
enum
{
	bits_CAP_MOVE_FLY = 0x4,
	bits_CAP_WEAPON_RANGE_ATTACK1 = 0x2000,
	bits_CAP_WEAPON_RANGE_ATTACK2 = 0x4000,
	bits_CAP_WEAPON_MELEE_ATTACK1 = 0x8000,
	bits_CAP_WEAPON_MELEE_ATTACK2 = 0x10000,
	bits_CAP_INNATE_RANGE_ATTACK1 = 0x20000,
	bits_CAP_INNATE_RANGE_ATTACK2 = 0x40000,
	bits_CAP_INNATE_MELEE_ATTACK1 = 0x80000,
	bits_CAP_INNATE_MELEE_ATTACK2 = 0x100000,
	bits_CAP_NO_HIT_PLAYER = 0x10000000,
	bits_CAP_NO_HIT_SQUADMATES = 0x40000000,
	bits_CAP_USE_WEAPONS = 0x200000,
	bits_CAP_TURN_HEAD_CONTROLLERS = 0x1000, // the head's bone controllers move, not only the eyes
	bits_CAP_TURN_HEAD = 0x800000,
	bits_CAP_USE_SHOT_REGULATOR = 0x1000000,
	bits_CAP_FRIENDLY_DMG_IMMUNE = 0x2000000,
	bits_CAP_SQUAD = 0x4000000,
	bits_CAP_DUCK = 0x8000000,
	bits_CAP_AIM_GUN = 0x20000000,
};

// Bits of CAI_BaseNPC::m_nDebugBits.
enum
{
	bits_debugDisableAI = 0x1,
	bits_debugStepAI = 0x2,
};

// An entity the NPC failed to reach, where it was then, and until when that holds.
struct UnreachableEnt_t
{
	DATA_DECLARE_PLAIN();
	EHANDLE hUnreachableEnt;
	float fExpireTime = 0.0f;
	Vector vLocationWhenUnreachable;
};

class CAI_BaseNPC : public CBaseCombatCharacter, public CAI_DefMovementSink, public CShotStatistics
{
	friend class CAI_Senses;
	friend class CAI_Squad;
	friend class CAI_ScriptedSequence;
	friend class CAI_MoveAndShootOverlay;

public:
	QV_CLASS(CAI_BaseNPC, CBaseCombatCharacter);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	QV_SEND_TABLE_ACCESS(DT_AI_BaseNPC);

	CAI_BaseNPC();
	~CAI_BaseNPC() override;
	bool IsNPC() const override { return true; }
	CAI_BaseNPC* MyNPCPointer() override { return this; }
	// The navigation hull (Hull_t): the human hull until the NPC chooses another.
	int GetHullType() const { return m_eHull; }
	void SetHullType(int hull) { m_eHull = hull; }
	// Refuses (and removes) an NPC whose class's schedules failed to load.
	void Precache() override;
	// Each class with schedules of its own answers whether they loaded this level.
	virtual bool AreClassSchedulesLoaded() { return true; }

	// --- bring-up, sleep and removal ---------------------------------------------------------------
	void PostConstructor(const char* className) override;
	bool KeyValue(const char* keyName, const char* value) override;
	// Each class's spawn ends with it, once model, hull and capabilities are set.
	virtual void InitializeNPC();
	virtual void PostInitializeNPC() {}
	virtual void StartNPC();
	void NPCInitThink();
	void NPCUse(CBaseEntity*, CBaseEntity*, UseMode, float) {}
	bool CreateVPhysics() override;
	void SetupVPhysicsHull();
	void SetHullSizeNormal(bool force = false);
	bool SetHullSizeSmall(bool force = false);
	bool IsHullInsideHullBounds() const;
	bool IsUsingSmallHull() const { return m_bUsingSmallHull; }
	void SetDefaultEyeOffset();
	const Vector& GetDefaultEyeOffset() const { return m_vDefaultEyeOffset; }
	bool IsTemplate() override { return (m_spawnflags & SF_NPC_TEMPLATE) != 0; }
	virtual bool ShouldAlwaysSense() { return (m_spawnflags & SF_NPC_ALWAYSTHINK) != 0; }
	virtual bool IsInScriptOrScene() const;
	virtual bool CanBeAnEnemyOf(CBaseEntity*) { return m_SleepState < AISS_WAITING_FOR_PVS; }
	virtual bool ShouldStartFlying() { return false; }
	// Corpses fade when the level's violence settings ask for it, or when the designer says so.
	virtual bool ShouldFadeOnDeath();
	// Gibs the body when the class can, removing the NPC; else it becomes a still corpse.
	bool Event_Gibbed(const CTakeDamageInfo& info) override;
	virtual int GetSoundInterests() { return 0x2017; }
	// The nearest sound of the given types the NPC hears, or none.
	virtual CSound* GetBestSound(int validTypes = 0xFFF1F);
	virtual CSound* GetBestScent();
	virtual bool QueryHearSound(CSound* sound);
	virtual bool ShouldIgnoreSound(CSound*) { return false; }
	virtual float HearingSensitivity() { return 1.0f; }
	virtual void OnSeeEntity(CBaseEntity*) {}
	virtual bool IsSenseSpecial() { return false; }
	// The senses call these after each look and listen to turn them into conditions.
	virtual void ProcessSeenEntities(int distance);
	virtual void ProcessHeardSounds();
	// Joins the squad named by "squadname"; true when the NPC is in a squad.
	virtual bool InitSquad();

	void UpdateSleepState(bool inPVS);
	void Wake(bool fireOutput = true);
	int GetSleepState() const { return m_SleepState; }
	void SetSleepState(int state) { m_SleepState = state; }
	void InputWake(InputData& data);
	void UpdateOnRemove() override;
	virtual void CleanupOnDeath(CBaseEntity* culprit = nullptr, bool fireDeathOutput = true);

	// --- damage and death (ai_basenpc_damage.cpp) ----------------------------------------------------
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	bool PassesDamageFilter(const CTakeDamageInfo& info) override;
	// A barnacle seizing the NPC breaks its neck: it goes quiet, cries out once and stops thinking.
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	void DecalTrace(TraceResult* trace, const char* decalName) override;
	void ImpactTrace(TraceResult* trace, int damageType, const char* customImpactName = nullptr) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	int OnTakeDamage_Dying(const CTakeDamageInfo& info) override;
	int OnTakeDamage_Dead(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void NotifyFriendsOfDamage(CBaseEntity* attacker) override;
	// A friend was hurt: an attacker closer than 240 units wakes a sleeper (not one in state 3).
	void OnFriendDamaged(CBaseCombatCharacter* squadmate, CBaseEntity* attacker) override;
	virtual float GetHitgroupDamageMultiplier(int hitGroup, const CTakeDamageInfo& info);
	virtual bool IsLightDamage(const CTakeDamageInfo& info);
	virtual bool IsHeavyDamage(const CTakeDamageInfo& info);
	void SelectDeathPose(const CTakeDamageInfo& info);
	// The NPC's part of a scripted sequence ends: false when it died in it (the body is left to fade).
	virtual bool CineCleanup();
	void CorpseFallThink();
	// Whether the ground under the four corners of the box falls away no faster than under the first.
	bool CheckCorpseFootprint();
	void InputGagEnable(InputData& data);
	void InputGagDisable(InputData& data);
	bool IsInSquadWith(CBaseEntity* other) const;
	bool IsInPlayerSquad() const;
	// --- animation events (ai_basenpc_animevents.cpp) -------------------------------------------------
	void HandleAnimEvent(animevent_t* event) override;
	// The active weapon's clip filled again, the ammunition conditions cleared.
	void RefillActiveClip(bool withSound);
	// Takes the item named (or the target) when it is still within reach; the task ends either way.
	void HandleItemPickupEvent(const char* itemName);
	// True when the event of that registered name is one the NPC base handles.
	bool HandleNamedAnimEvent(const char* name);

	// --- squads, squad slots and hint groups (ai_basenpc_squad.cpp) -----------------------------------
	CAI_Squad* GetSquad() const { return m_pSquad; }
	// Whether a living squad mate other than this NPC stands in the line of fire from start to end: within
	// the cone of the given half-angle sine, and never closer to the line than the distance given.
	bool IsSquadmateInLine(const Vector& start, const Vector& end, float cone, float distance);
	virtual void SetSquad(CAI_Squad* squad) { m_pSquad = squad; }
	void AddToSquad(const char* name);
	// "ai_debug_squads" and "ai_debug_loners": who leads which squad, who has none.
	void DrawSquadDebugMarkers();
	void RemoveFromSquad();
	// Companions fighting in the player's squad answer true; they count as silent members.
	virtual bool ShouldFightInPlayerSquad() { return false; }
	virtual void OnSquadMemberKilled(CAI_BaseNPC* member) {}
	// Slots are taken against the current enemy; without a squad every request succeeds.
	bool OccupySquadSlotRange(int first, int last);
	bool OccupyStrategySlot(int slot) { return OccupySquadSlotRange(slot, slot); }
	bool IsStrategySlotRangeOccupied(int first, int last);
	bool HasStrategySlot(int slot) const { return m_iMySquadSlot == slot; }
	bool HasStrategySlotRange(int first, int last) const { return first <= m_iMySquadSlot && m_iMySquadSlot <= last; }
	int GetMySquadSlot() const { return m_iMySquadSlot; }
	void VacateSquadSlot();
	int NumWeaponsInSquad(const char* weaponClassName);
	// Whether another member that can be hurt stands in the line of fire from start toward end.
	bool SquadMemberInSpread(const Vector& start, const Vector& end, float dotThreshold, float distanceThreshold);
	// Whether the NPC would shoot from a position (at a node, with its hint, either may be null).
	virtual bool IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint);
	// Whether the NPC would take cover at a position, with the hint there (or null).
	virtual bool IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint);
	// Whether gameplay may set this NPC on fire; the others burn only when the level designer says so.
	virtual bool IsSpecialCreature() { return false; }
	// Orders from the player leading the player's squad; the base NPC takes none.
	virtual bool IsCommandable() { return false; }
	virtual bool HasCommandSpawnFlag() { return false; }
	virtual bool ShouldAutoSummon() { return false; }
	virtual bool IsValidCommandTarget(CBaseEntity* target) { return false; }
	// Who speaks for the squad's orders: the NPC itself when it takes orders.
	virtual CAI_BaseNPC* GetSquadCommandRepresentative() { return IsCommandable() ? this : nullptr; }
	virtual void ToggleCommandFollow() {}
	virtual void OnMoveOrder() {}
	// A class that will not take a given order says so; the base takes every order.
	virtual bool ShouldRejectOrder() { return false; }
	// False when the NPC handled the order on its own, so no other ally is asked.
	virtual bool HandleCommanderUse(CBaseEntity* target, CAI_BaseNPC** allies, int count);
	virtual void MoveOrder(const Vector& goal, CAI_BaseNPC** allies, int count);
	// Where the NPC can stand nearest the target; false when nowhere.
	virtual bool FindNearestValidGoalPos(const Vector& target, Vector* result);

	// --- map inputs and target words (ai_basenpc_inputs.cpp) ----------------------------------------
	void InputSetHealth(InputData& data);
	void InputIgnoreDangerSounds(InputData& data);
	void InputStartScripting(InputData& data);
	void InputStopScripting(InputData& data);
	void InputSetSquad(InputData& data);

	// --- relationships from text (ai_basenpc_relationships.cpp) ------------------------------------
	// Groups of "target disposition priority"; parsing stops at the first malformed group.
	void AddRelationship(const char* text, CBaseEntity* caller);
	void ApplyRelationshipString();
	void InputSetRelationship(InputData& data);
	// A null player is the local one, and no ally at all in a multi-player game.
	virtual bool IsPlayerAlly(CBasePlayer* player = nullptr);
	virtual bool IsValidEnemy(CBaseEntity* entity);
	// The NPC stops taking damage and breaks into its model's pieces, then is gone.
	void InputBreak(InputData& data);
	void InputBeginRappel(InputData& data);
	// Starts a rappel; classes that can rappel override it.
	virtual void BeginRappel() {}
	// Whether the NPC hangs on a rope waiting for its order to rappel; such an NPC is not dropped to the floor.
	virtual bool IsWaitingToRappel() { return false; }
	// An item of the class made and spawned where given, owned by the NPC and tossed a little; null when none.
	CBaseEntity* DropItem(const char* className, const Vector& origin, const QAngle& angles);
	// Tells the weapon this NPC took it, then equips it.
	virtual void PickupWeapon(CBaseCombatWeapon* weapon);
	virtual void PickupItem(CBaseEntity* item) {}
	// Where the player ordered the NPC to go; clearing leaves the invalid goal.
	virtual void SetCommandGoal(const Vector& goal);
	virtual void ClearCommandGoal();
	const Vector& GetCommandGoal() const { return m_vecCommandGoal; }
	// The first player whose centre lies within the radius of the point, measured horizontally; null when none.
	CBasePlayer* FindPlayerWithinRadius2D(const Vector& point, float radius);
	float GetIgnoreDangerSoundsUntil() const { return m_flIgnoreDangerSoundsUntil; }
	const char* GetSquadName() const { return m_SquadName != STRING_NONE ? STRING(m_SquadName) : ""; }

	// --- attack ranges and aim (ai_basenpc_combat.cpp) --------------------------------------------
	virtual int RangeAttack1Conditions(float dot, float distance);
	virtual int RangeAttack2Conditions(float dot, float distance);
	virtual int MeleeAttack1Conditions(float dot, float distance);
	virtual int MeleeAttack2Conditions(float dot, float distance);
	float GetSpreadBias(CBaseCombatWeapon* weapon, CBaseEntity* target) override;
	Vector GetAttackSpread(CBaseCombatWeapon* weapon, CBaseEntity* target) override;
	virtual Vector GetShootEnemyDir(const Vector& shootOrigin, bool noisy = true);
	virtual Vector GetActualShootPosition(const Vector& shootOrigin);
	void FireBullets(const BulletFireInfo_t& info) override;
	// Whether the enemy is a bullseye that wants every shot to land exactly where it is aimed.
	static bool EnemyTakesPerfectShots(CBaseEntity* enemy);
	virtual Vector GetActualShootTrajectory(const Vector& shootOrigin);
	// Simulates "ai_shot_stats_term" shots at a player enemy and keeps the share that hit; -1 while off.
	virtual void CollectShotStats(const Vector& shootOrigin, const Vector& direction);
	float GetShotHitPercent() const { return m_flShotHitPercent; }
	// Halfway between the lower body and the eyes; noisy: anywhere along that span.
	Vector BodyTarget(const Vector& shooterPosition, bool noisy = true) override;
	// Whether a point stands in the line of fire from start toward end; near the line a tested
	// entity's hull counts even outside the cone.
	virtual bool PointInSpread(CBaseEntity* tested, const Vector& start, const Vector& end, const Vector& point,
							   float dotThreshold, float distanceThreshold);
	virtual bool PlayerInSpread(const Vector& start, const Vector& end, float dotThreshold, float distanceThreshold,
								bool ignoreHatedPlayers = true);
	// Whether it is time to look around for a weapon, and worth it.
	virtual bool ShouldLookForBetterWeapon();
	// Bursts and rests follow the weapon in hand.
	virtual void OnUpdateShotRegulator();
	void OnChangeActiveWeapon(CBaseCombatWeapon* oldWeapon, CBaseCombatWeapon* newWeapon) override;
	CAI_ShotRegulator& GetShotRegulator() { return m_ShotRegulator; }
	// Tracers and impacts are the weapon's, when there is one.
	const char* GetTracerType() override;
	void MakeTracer(const Vector& source, const TraceResult& trace, int tracerType) override;
	void DoImpactEffect(TraceResult& trace, int damageType) override;
	float GetLastDamageTime() const { return m_flLastDamageTime; }
	float GetSumDamage() const { return m_flSumDamage; }
	bool HasNoDamageDecal() const { return m_fNoDamageDecal; }

	// --- hooks for scripts, schedules and movement ----------------------------------------------------
	// 0 no, 1 yes, 2 yes by interrupting the script that runs.
	virtual int CanPlayScriptedSequence(bool disregardState, int interruptLevel);
	virtual int GetReloadActivity(CBaseEntity* hint);
	// A prop door ahead: the NPC walks to where it opens it first, or waits while it swings open for it.
	virtual bool OnUpcomingPropDoor(AILocalMoveGoal_t* moveGoal, CBasePropDoor* door, float distClear,
									AIMoveOutcome* result);
	virtual void OnRangeAttack1();
	// Shooting on the move: whether the NPC may begin, its hook when that ends, and an enemy its goal faces.
	virtual bool CanBeUsedAsAFriend() { return true; }
	virtual bool OnFriendUsed() { return false; }
	virtual CBaseEntity* GetGoalEnemy() { return nullptr; }
	virtual void ForceStopMoving();
	void PlayerPushing(CBaseEntity* player);
	void NotifyPushedFriends(const Vector& direction, const Vector& point);
	// A pusher it stands on carried it along: remembered for half a second.
	void NotifyPushMove();
	// A prop door it opened is fully open, or was blocked while opening; the base NPC takes no step of its own.
	virtual void OnDoorFullyOpen(CBasePropDoor*) {}
	virtual void OnDoorBlocked(CBasePropDoor*) {}
	float CarriedByPusherUntil() const { return m_flCarriedByPusherUntil; }

	// --- aim, animation and movement steps, reports -----------------------------------------------
	virtual void SetAim();
	virtual void SetAimDirection(const Vector& direction);
	virtual void RelaxAim();
	bool FInAimCone(const Vector& point) override;
	Vector HeadDirection2D() override;
	Vector HeadDirection3D() override;
	Vector EyeDirection2D() override { return HeadDirection2D(); }
	Vector EyeDirection3D() override { return HeadDirection3D(); }
	virtual bool IsFacingPoint(const Vector& point);
	virtual CBaseEntity* UpdateEyeLookTarget();
	bool IsSequenceFinished() override;
	void RunAnimationStep();
	void PerformMovementStep();
	void PostMovement();
	// Head and eyes toward the enemy, the next waypoint, a combat or danger sound or a point ahead
	// (ai_basenpc_head.cpp).
	virtual void UpdateHeadControl(float interval);
	virtual void TurnHeadToward(const Vector& point, float interval);
	float GetHeadYaw() const { return m_flHeadYaw; }
	float GetHeadPitch() const { return m_flHeadPitch; }
	void SetHeadControllers(float yaw, float pitch)
	{
		m_flHeadYaw = yaw;
		m_flHeadPitch = pitch;
	}
	const Vector& GetEyeLookTarget() const { return m_vEyeLookTarget; }
	virtual void ReportAIState();
	bool ReportOverThinkLimit(float milliseconds) override;
	// The overlays of the NPC debug bits (ai_basenpc_overlays.cpp).
	void DrawDebugGeometryOverlays() override;
	int DrawDebugTextOverlays() override;
	// Debug lines that name the NPC: printed when selected, or always with flag 0x1.
	void DebugNPCMsg(int flags, const char* format, ...);
	void DebugNPCMsgIfSelected(const char* format, ...);
	// The same line while the NPC's debug overlay for messages (selected) or for its route is on.
	void DebugMsgIfOverlay(const char* format, ...);
	// The tasks timed during the last schedule step: select, start and run in seconds.
	static void ReportTaskTimings();

	// --- scenes ------------------------------------------------------------------------------------------
	// False in a script that may not be interrupted or while its moving animation holds the NPC, and when dead.
	virtual bool IsInterruptable();
	// A scene keeps the NPC for at least this long from now.
	void HoldInScene(float seconds);
	// Starts an instanced scene on the NPC; its duration, 0 when none started.
	virtual float PlayScene(const char* sceneFile, float delay = 0.0f);
	// One sound wrapped in a scene of its own; its duration.
	virtual float PlayAutoGeneratedSoundScene(const char* soundName);
	// Cancels every instanced scene with this NPC as its actor.
	void StopInstancedScenes();
	// Behaviors belong to NPC classes that have them; the base has none.
	virtual CAI_BehaviorBase* GetRunningBehavior() { return nullptr; }
	virtual CAI_BehaviorBase** AccessBehaviors() { return nullptr; }
	virtual int NumBehaviors() { return 0; }
	// A behavior's willingness changed; true when its host dropped it as the running one.
	virtual bool OnBehaviorChangeStatus(CAI_BehaviorBase* behavior, bool canFinishSchedule) { return false; }
	// The scripted sequence the NPC plays, if any.
	CBaseEntity* GetScriptedSequence() const { return m_hCine.Get(); }
	int GetScriptState() const { return m_scriptState; }
	// When the NPC last had an enemy; 0 when it never had one.
	float GetLastEnemyTime() const { return m_flLastEnemyTime; }
	bool HasAnyInterruptBesides(int condition) const;
	// Actors queue what they find worth looking at; the base NPC looks where its head control takes it.
	virtual void AddLookTargetEntity(CBaseEntity* target, float importance, float duration, float ramp = 0.0f) {}
	virtual void AddLookTargetPosition(const Vector& position, float importance, float duration, float ramp = 0.0f)
	{
	}
	// Queued on the motor, which turns the body toward the most important target; the ramp eases the
	// interest in and out over that share of the duration.
	virtual void AddFacingTargetWithOffset(CBaseEntity* target, const Vector& position, float importance,
										   float duration, float ramp = 0.0f);
	virtual void AddFacingTargetPosition(const Vector& position, float importance, float duration, float ramp = 0.0f);
	virtual void AddFacingTargetEntity(CBaseEntity* target, float importance, float duration, float ramp = 0.0f);
	// The blended direction of the queued targets and its weight, 0 without any.
	virtual float GetFacingDirection(Vector* direction);
	// Each movement step's facing hook; the motor plays turn gestures where it has them.
	virtual bool MotorFacingHook();
	// The cover activity a hint asks for: ACT_COVER without one.
	virtual int GetHintNodeKind(const CAI_Hint* hint);
	virtual float CalcIdealYaw(const Vector& point);
	bool IsMoving() override;
	virtual float GetTimeToNavGoal();
	void SetSceneCustomMoveSequence(string_t sequence) { m_iszSceneCustomMoveSeq = sequence; }

	// --- developer orders ------------------------------------------------------------------------------
	void ToggleFreeze();
	bool IsFrozen() const;
	// The go-to-point order of "npc_go", given by the player looking along direction; the base needs only the point.
	virtual void GoToPoint(CBaseEntity* player, const Vector& point, const Vector& direction, bool run);
	virtual void GoRandom();
	// Clears the schedule and the navigator's goal.
	void ClearAllSchedules();
	// Carries out npc_destroy and npc_kill; true when the NPC is gone.

	// --- save and restore --------------------------------------------------------------------------
	int Save(ISave& save) override;
	int Restore(IRestore& restore) override;
	void OnRestore() override;
	// Forgets the schedule after a restore that cannot resume it.
	void DiscardScheduleState();
	// States, efficiencies and activities a save gave out of range become their spawn values.
	void RestoreStatesInRange();

	// --- components --------------------------------------------------------------------------------
	virtual bool CreateComponents();
	virtual CAI_Senses* CreateSenses();
	virtual CAI_MoveProbe* CreateMoveProbe();
	virtual CAI_Motor* CreateMotor();
	virtual CAI_LocalNavigator* CreateLocalNavigator();
	virtual CAI_Navigator* CreateNavigator();
	virtual CAI_Pathfinder* CreatePathfinder();
	virtual CAI_TacticalServices* CreateTacticalServices();
	CAI_Senses* GetSenses() const { return m_pSenses; }
	CAI_Motor* GetMotor() const { return m_pMotor; }
	CAI_LocalNavigator* GetLocalNavigator() const { return m_pLocalNavigator; }
	CAI_MoveProbe* GetMoveProbe() const { return m_pMoveProbe; }
	CAI_Navigator* GetNavigator() const { return m_pNavigator; }
	CAI_Pathfinder* GetPathfinder() const { return m_pPathfinder; }
	CAI_TacticalServices* GetTacticalServices() const { return m_pTacticalServices; }
	virtual float MaxYawSpeed() { return 45.0f; }
	// The step height and the fastest horizontal jump speed the move probe works with.
	virtual float GetMoveConstantA() const { return 18.0f; }
	virtual float GetMoveConstantB() const { return 350.0f; }
	virtual bool IsJumpLegal(const Vector& start, const Vector& apex, const Vector& end) const;
	// With navigation limited to its hint group, a node whose hint is missing or of another group is out.
	virtual bool IsNodeOutsideHintGroup(int node, CAI_Hint* hint) const;
	// A class may change what a move costs its route searches; true when it did.
	virtual bool MovementCost(int moveKinds, const Vector& start, const Vector& end, float* cost) { return false; }
	// Asked by the local navigator before each think's move; an NPC may add obstacles to steer round.
	virtual bool ShouldAvoidHazards(int moveType) { return false; }
	// Movement hooks a class may take over: moving itself, its facing while it moves, and how it hears of a
	// failed move.
	virtual bool OverrideMove(float interval) { return false; }
	virtual bool OverrideMovementYaw(const AILocalMoveGoal_t& goal, float interval) { return false; }
	virtual bool OverrideMoveFacing(const AILocalMoveGoal_t& goal, float interval) { return false; }
	virtual void OnMovementFailed() {}
	// False while one of the conditions that hold movement failures back is set (for a movement failure).
	virtual bool IsFreeOfMoveConditions(bool movementFailure) const;
	// Whether the navigator gives up the current move after a failure; a scripted move or scene holds on.
	virtual bool ShouldFailNav(bool movementFailed);
	// Actors answer true: while a failed move is held back, they try to get unstuck.
	virtual bool IsSpecialMoveType() const { return false; }
	virtual float GetReasonableDistance() const;
	// How long the current task may run; 0: as long as it takes.
	virtual float GetCurrentTaskTimeout() { return 0.0f; }
	// Uses the door and holds movement for as long as the door says it takes.
	void OpenDoorAndWait(CBaseEntity* door);
	// The navigator's navigation type.
	NavigationKind GetNavType() const;
	void SetNavType(NavigationKind type);
	bool IsMoveWaitActive() const;

	// --- movement hooks (ai_basenpc_movement.cpp) ------------------------------------------------------
	bool OnCalcBaseMove(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) override;
	bool OnObstructionPreSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) override;
	// A closed or closing brush door ahead: the move ends short of it.
	virtual bool OnObstructingDoor(AILocalMoveGoal_t* moveGoal, CBaseDoor* door, float distClear,
								   AIMoveOutcome* result);
	bool IsJumpLegalWithLimits(const Vector& start, const Vector& apex, const Vector& end, float maxUp,
							   float maxDown, float maxDist) const;
	// How far a chased goal may drift before the route is rebuilt: less the sooner the NPC gets there.
	virtual float GetGoalRepathTolerance(CBaseEntity* goalEntity, int goalType, const Vector& goalPos,
										 const Vector& targetPos);
	Vector GetSmoothedVelocity() override;
	void UpdateEnemyChaseGoal();
	void UpdateTargetChaseGoal();
	// A place to stand at the point or near it: true with the place written to out.
	bool FindNearbyStandPosition(const Vector& point, Vector* out);
	// Moves without a route: a box sweep by the offset; walking steps up and down and keeps to the ground.
	bool FlyStepMove(const Vector& offset, unsigned int mask);
	bool WalkStepMove(const Vector& offset, unsigned int mask);
	unsigned int PhysicsSolidMaskForEntity() const override { return 0x0201400B; }
	// A player moving into an NPC that avoids it passes through.
	bool ShouldCollide(int collisionGroup, int contentsMask) const override;
	void StartTouch(CBaseEntity* other) override;
	// A light physics object moving against the NPC gets a solver that pushes the two apart.
	void CheckPhysicsContacts();
	void UpdatePerformAvoidance();
	bool IsPerformingAvoidance() const { return m_bPerformAvoidance; }
	float VecToYawOrCurrent(const Vector& direction);
	// 10 when the navigator's goal target is a player, else 2.6.
	float GetNavGoalTolerance() const;
	// The enemy or target the navigator's goal is about; null for other goals.
	CBaseEntity* GetNavTargetEntity();
	virtual bool IsActivityInMoveRange(int activity);
	void ResetCheckOnGroundTimer();
	bool IsInScriptedMoveSchedule() const;
	virtual bool IsFreeOfScriptedMove(bool checkFlag);
	virtual bool IsFreeOfForcedGo();
	bool CanStandOn(CBaseEntity* surface) const override;
	// The schedule, the entity as goal entity and a route to it (to a path's first corner along the path).
	virtual bool ScheduledMoveToGoalEntity(int schedule, CBaseEntity* goalEntity, int movementActivity);
	virtual bool ScheduledFollowPath(int schedule, CBaseEntity* pathEntity, int movementActivity);
	void SetHintGroup(string_t name, bool navLimiting = false);
	virtual void OnChangeHintGroup(string_t oldGroup, string_t newGroup) {}
	// A line of sight the way the NPC's senses trace it.
	void AI_TraceLOS(const Vector& start, const Vector& end, CBaseEntity* ignore, TraceResult* trace,
					 ITraceFilter* filter = nullptr);
	void SetUpdatedYaw() { m_ScheduleState.bTaskUpdatedYaw = true; }
	// Movement waits (for a door to open, say) until then.
	float GetMoveWaitFinished() const { return m_flMoveWaitFinished; }
	void SetMoveWaitFinished(float time) { m_flMoveWaitFinished = time; }
	const Vector& GetInterruptSavePosition() const { return m_vInterruptSavePosition; }
	float GetLastPlayerDamageTime() const { return m_flLastPlayerDamageTime; }
	void SetInterruptSavePosition(const Vector& position) { m_vInterruptSavePosition = position; }

	// --- capabilities, enemy and targets -----------------------------------------------------------
	// The NPC's own capabilities with those its active weapon brings.
	virtual int CapabilitiesGet() const;
	virtual int CapabilitiesAdd(int capabilities) { return m_afCapability |= capabilities; }
	virtual int CapabilitiesRemove(int capabilities) { return m_afCapability &= ~capabilities; }
	virtual int CapabilitiesClear() { return m_afCapability = 0; }
	virtual bool HasCapabilityBit6() const { return (CapabilitiesGet() & 0x40) != 0; }
	CBaseEntity* GetEnemy() override { return m_hEnemy.Get(); }
	// The life state travels to clients: its change marks the entity.
	void NotifyLifeStateChange() override { NetworkStateChanged(); }
	void SetEnemy(CBaseEntity* enemy, bool setCondNewEnemy = true);
	CBaseEntity* GetTarget() const { return m_hTargetEnt.Get(); }
	void SetTarget(CBaseEntity* target) { m_hTargetEnt = target; }
	CBaseEntity* GetGoalEnt() const { return m_hGoalEnt.Get(); }
	virtual void SetGoalEnt(CBaseEntity* goal) { m_hGoalEnt = goal; }
	// The NPC goes Idle and walks to the entity.
	virtual void CreateRouteToEntity(CBaseEntity* target);
	CAI_ScriptedSequence* GetCine() const;
	void SetCine(CBaseEntity* cine) { m_hCine = cine; }
	float GetDistTooFar() const { return m_flDistTooFar; }
	void SetDistTooFar(float distance) { m_flDistTooFar = distance; }
	float GetOriginalYaw() const { return m_flOriginalYaw; }

	COutputEHANDLE m_OnFoundEnemy, m_OnFoundPlayer;
	COutputEvent m_OnDamaged, m_OnDeath, m_OnHalfHealth, m_OnLostEnemyLOS, m_OnLostEnemy, m_OnLostPlayerLOS, m_OnLostPlayer, m_OnHearWorld, m_OnHearPlayer, m_OnHearCombat,
		m_OnDamagedByPlayer, m_OnDamagedByPlayerSquad, m_OnDenyCommanderUse, m_OnRappelTouchdown, m_OnWake;

	// --- thinking ----------------------------------------------------------------------------------
	void CallNPCThink();
	virtual void NPCThink();
	virtual void RunAI();
	// Hooks of each AI step around the schedule; nothing in the base.
	virtual void PrescheduleThink() {}
	virtual void UpdateSequenceState() {}
	// Back from the small hull to the full one once there is room for it.
	void TryRestoreHull();
	// False while the AI is switched off, or stepping and this NPC's step is done.
	bool CanRunAI();
	// How often the NPC runs its AI: falls with distance from the player, being out of view and idleness.
	virtual void UpdateEfficiency(bool inPVS);
	int GetEfficiency() const { return m_Efficiency; }
	int GetMoveEfficiency() const { return m_MoveEfficiency; }
	float GetNextDecisionTime() const { return m_flNextDecisionTime; }
	// Every NPC alive, in creation order.
	static const std::vector<CAI_BaseNPC*>& AllNPCs();
	// --- conditions gathered each AI step ------------------------------------------------------------
	virtual void GatherConditions();
	virtual void GatherEnemyConditions(CBaseEntity* enemy);
	virtual void ClearSenseConditions();
	virtual void CheckFlinches();
	virtual void RemoveIgnoredConditions();
	virtual NPC_STATE SelectIdealState();
	virtual bool ShouldGoToIdleState() { return false; }
	virtual void PickupWeaponHook() {}
	virtual bool QuerySeeEntity(CBaseEntity*) { return true; }
	// Attack conditions are gathered only while the NPC sees its enemy within reach and is not jumping or climbing.
	virtual bool ShouldMoveAndShoot();
	void GatherAttackConditions(CBaseEntity* target, float distance);
	// Whether a shot from own position would reach the target; with set, why not becomes a condition.
	virtual bool WeaponLOSCondition(const Vector& own, const Vector& target, bool set);
	virtual bool InnateWeaponLOSCondition(const Vector& own, const Vector& target, bool set);
	// True when a usable weapon lies near; searches at most every 1 or 2 s.
	bool FindBetterWeapon();
	// --- enemy choice (ai_basenpc_enemies.cpp) ---------------------------------------------------------
	// Keeps the enemy or picks the best one remembered; true when an enemy is held afterwards.
	bool ChooseEnemy();
	virtual bool ShouldChooseNewEnemy();
	virtual CBaseEntity* BestEnemy();
	// Whether the last choice was left alone because the running schedule would not hear of a change.
	bool SkippedChooseEnemy() const { return m_bSkippedChooseEnemy; }
	float GetTimeEnemyAcquired() const { return m_flTimeEnemyAcquired; }
	// An entity the NPC failed to reach counts as unreachable for 3 s while it stays within 120 units.
	virtual bool IsUnreachable(CBaseEntity* entity);
	void RememberUnreachable(CBaseEntity* entity);
	void InputForgetEntity(InputData& data);
	static ISaveRestoreOps* UnreachableListSaveRestoreOps();
	// True when the enemy is new to the NPC's memory.
	virtual bool UpdateEnemyMemory(CBaseEntity* enemy, const Vector& position, CBaseEntity* informer = nullptr);
	virtual float GetReactionDelay(CBaseEntity* enemy);
	CAI_Enemies* GetEnemies() const { return m_pEnemies; }
	void DestroyEnemies();
	void MarkEnemyAsEluded();
	bool HasEnemyEludedMe() const;
	void ClearEnemyMemory();
	// The entity's record is taken out of the enemy memory, as though it had never been seen.
	void ForgetEnemyMemory(CBaseEntity* entity);
	void CheckTarget(CBaseEntity* target);
	void CheckOnGround();
	void ClearTransientConditions();
	bool ExitScriptedSequence();

	// --- conditions (local or global ids) ----------------------------------------------------------
	void SetCondition(int condition);
	void ClearCondition(int condition);
	bool HasCondition(int condition) const;
	// Without the ignore mask: whether the condition held before ignored conditions were masked out.
	bool HasCondition(int condition, bool useIgnoreMask) const;
	void ClearConditions(const int* conditions, int count);
	// Ignored conditions are still gathered but masked out of the current set.
	void SetIgnoreConditions(const int* conditions, int count);
	void ClearIgnoreConditions(const int* conditions, int count);
	bool HasInterruptCondition(int condition) const;
	bool IsInterruptCondition(int condition) const;
	bool ConditionInterruptsSchedule(int scheduleId, int condition);
	// The next AI step gathers conditions whatever the efficiency says.
	void ForceGatherConditions();
	// Whether the running schedule would hear of the condition (any condition matters between schedules).
	bool IsInterestedIn(int condition) const;
	const CAI_ScheduleBits& AccessConditionBits() const { return m_Conditions; }

	// --- schedules and tasks -----------------------------------------------------------------------
	virtual CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() { return &gm_ClassScheduleIdSpace; }
	// The slot name as a class with its own squad-slot space answers it.
	const char* SquadSlotNameThrough(const CAI_LocalIdSpace& space, int slot) const;
	virtual const char* GetSchedulingClassName() { return "CAI_BaseNPC"; }
	void MaintainSchedule();
	bool SetSchedule(int localScheduleId);
	void SetSchedule(CAI_Schedule* schedule);
	void ClearSchedule();
	CAI_Schedule* GetCurSchedule() const { return m_pSchedule; }
	const ScheduleTask* GetTask() const;
	bool IsCurSchedule(int scheduleId, bool compareSelected = true) const;
	CAI_Schedule* GetScheduleOfType(int scheduleType);
	virtual CAI_Schedule* GetSchedule(int scheduleId);
	int GetGlobalScheduleId(int localScheduleId);
	int GetLocalScheduleId(int globalScheduleId);
	// A task's id in this class's own id space (a local id comes back unchanged).
	virtual int GetLocalTaskId(int globalTaskId);
	virtual int SelectSchedule();
	// The big flinch when heavy damage comes and the model can show it; SCHED_NONE otherwise.
	int SelectFlinchSchedule();
	int SelectIdleSchedule();
	int SelectAlertSchedule();
	int SelectCombatSchedule();
	// A client ragdoll when the model has one, else the death schedule; nothing once already dead.
	virtual int SelectDeadSchedule();
	// Said when fear sends the NPC running; nothing in the base.
	virtual void ExtraSoundHook() {}
	// Whether a ranged attack must first win an attack slot of the squad.
	virtual bool WantsAttackSlot() { return false; }
	virtual int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode);
	virtual int TranslateSchedule(int scheduleType);
	virtual void OnScheduleChange();
	virtual void OnStartSchedule(int scheduleType) {}
	// Conditions the running schedule adds to its interrupts; none in the base.
	virtual void AddCustomInterruptConditions() {}
	// For the NPC's own conditions as well as those of its behaviors' id spaces (global ids).
	void SetCustomInterruptCondition(int condition);
	void ClearCustomInterruptCondition(int condition);
	// A cue from outside: the NPC decides at its next think, at full rate.
	void ForceDecisionThink()
	{
		m_flNextDecisionTime = 0.0f;
		m_Efficiency = AIE_NORMAL;
	}
	virtual void OnStateChange(NPC_STATE oldState, NPC_STATE newState) {}
	virtual void StartTask(const ScheduleTask* task);
	virtual void RunTask(const ScheduleTask* task);
	// The older task form: a task id and its argument apart. Kept for code written against it; it says so and
	// runs the task entry it makes.
	void StartTask(int task, float argument);
	void RunTask(int task, float argument);
	void TaskComplete(bool ignoreFailure = false);
	virtual void TaskFail(int code);
	virtual void TaskFail(const char* text);
	// Keeps the failure and the schedule it ended for the text overlay, and prints it to the task text (while
	// "developer" is set).
	void NoteFailure(const char* text);
	// With "ai_show_think_tolerance": a red fork over an NPC whose AI took longer than that many milliseconds.
	void DrawSlowThinkMarker(float milliseconds);
	bool TaskIsRunning() const;
	bool TaskIsComplete() const { return m_ScheduleState.fTaskStatus == TASKSTATUS_COMPLETE; }
	virtual const char* TaskName(int taskId);
	const char* ConditionName(int conditionId);
	const AIScheduleState_t& ScheduleState() const { return m_ScheduleState; }
	// A task's step counter: raising it runs the task again at once within the same think.
	int GetTaskInterrupt() const { return m_ScheduleState.iTaskInterrupt; }
	void TaskInterrupt() { ++m_ScheduleState.iTaskInterrupt; }
	int GetFailScheduleId() const { return m_failSchedule; }
	// The schedule runs on while nothing in its interrupts (with the class's own) holds, and it is neither done nor
	// failed.
	bool IsScheduleValid();
	// Whether a schedule change should first ask for a new ideal state.
	bool ShouldSelectIdealState();
	virtual CAI_Schedule* GetNewSchedule();
	virtual CAI_Schedule* GetFailSchedule();
	// Over the processing budget of one MaintainSchedule, measured from startTicks.
	bool ShouldStopProcessingTasks(int64_t startTicks);
	// The budget in processor ticks, worked out again at the next call (tests change the clock's scale).
	static void ResetProcessingBudget() { s_nProcessingBudgetTicks = -1; }

	// --- task helpers --------------------------------------------------------------------------------
	bool FacingIdeal() const;
	int GetStoppedActivity() const;
	virtual int TurnInPlace();
	virtual float CalcIdealFacingYaw(bool forced = false);
	virtual float FacingCheckDistance();
	// The clear distance from the NPC's eyes (or the height given) along a direction, up to 16384.
	virtual float GetObstacleDistance(const Vector& direction, float height = FLT_MAX);
	virtual bool IsValidMoveAwayDest(const Vector&) { return true; }
	// A goal entity asks before handing the NPC a behaviour goal, and tells it when it lets the NPC go.
	virtual bool CanAcceptBehaviorGoal(CAI_BehaviorBase* behavior, CAI_GoalEntity* goal) { return true; }
	virtual void OnBehaviorGoalReleased(CAI_BehaviorBase* behavior, CAI_GoalEntity* goal) {}
	virtual bool IsValidShootPosition(const Vector&, void* node = nullptr, void* hint = nullptr) { return true; }
	virtual float CoverRadius() { return 1024.0f; }
	virtual int GetFlinchActivity(bool heavy, bool gesture);
	virtual void PlayFlinchGesture();
	void RunAttackTask(int task);
	// The animation's own movement over the interval; no ground moves until the motor makes them.
	// A negative interval takes the animation's own since it last advanced.
	bool AutomaticMovement(float interval = -1.0f, CBaseEntity* target = nullptr, AIMoveTrace_t* trace = nullptr);
	void CompleteMovementTask();
	virtual bool IsMovingToHintWithEnemy();
	virtual bool IsCurTaskInterruptible();
	// Shooting on the move during a task that may be interrupted: started with the task, run with it, ended
	// with it.
	virtual void StartTaskOverlay();
	virtual void RunTaskOverlay();
	virtual void EndTaskOverlay();
	CAI_MoveAndShootOverlay& GetMoveAndShootOverlay() { return m_MoveAndShootOverlay; }
	virtual bool CanSeeFrom(const Vector& from, const Vector& to);
	// Low in cover a crouching NPC shoots from 24 units up; otherwise from its eyes.
	virtual Vector GetShootOffset(int activity);
	// Where the NPC's eyes would be above a node or a spot it might stand on: the entity's view offset
	// unless a class says otherwise. Asked of a changeable NPC; the entity's own offset stays the const one.
	using CBaseEntity::GetViewOffset;
	virtual Vector GetViewOffset() { return CBaseEntity::GetViewOffset(); }
	// Whether the NPC would have a line of fire from the position to the target; sets no conditions.
	virtual bool FindShootPosition(const Vector& position, const Vector& target);
	virtual int GetHintActivity(int hintType, int activity);
	virtual float GetHintDelay(int) { return 0.0f; }
	virtual bool IsValidHintType(CAI_Hint*) { return false; }
	CAI_Hint* GetHintNode() const;
	void SetHintNode(CAI_Hint* hint);
	// Releases the held hint for reuse after the delay; then none is held.
	void ClearHintNode(float delay = 0.0f);
	// The route to a hint ends in the hint's activity (or sequence) and, when asked, facing its way.
	void ArriveAsTheHintSays(CAI_Hint* hint, bool facing);
	string_t GetHintGroup() const { return m_strHintGroup; }
	virtual CBaseEntity* FindNamedEntity(const char* name);
	virtual void AdjustTowardEntity(CBaseEntity* entity, Vector* position) {}
	virtual void OnMoveToCommandGoalFailed() {}
	virtual void OnMovementComplete() {}
	// Sounds and speech: the base makes none.
	virtual void IdleSound() {}
	virtual void AlertSound() {}
	virtual void FoundEnemySound() {}
	virtual void PainSound(const CTakeDamageInfo*) {}
	virtual void DeathSound(const CTakeDamageInfo*) {}
	virtual void SpeakSentence(int sentenceType) {}
	virtual void LostEnemySound() {}
	virtual class CAI_Expresser* GetExpresser() { return nullptr; }

	// --- speech and the NPC's own sound timing (ai_basenpc_speech.cpp) ------------------------------
	// "!NAME" plays one sentence, any other name a random sentence of that group; the index played,
	// -1 when none (and always for a dead NPC).
	virtual int PlaySentence(const char* sentence, float delay, float volume, int soundLevel,
							 CBaseEntity* listener = nullptr);
	virtual int PlayScriptedSentence(const char* sentence, float delay, float volume, int soundLevel, bool concurrent,
									 CBaseEntity* listener);
	// Whether the NPC may speak a scripted sentence now; ignoreState: whatever its AI state.
	virtual bool CanStartScene(bool ignoreState) { return GetLifeState() == LIFESTATE_ALIVE; }
	void SentenceStop();
	// Whether a sound of this priority may be made now; a gagged NPC speaks only in combat.
	virtual bool IsOkToMakeSound(int priority = 0);
	// Holds lesser sounds back for the duration and a moment more.
	virtual void NoteSoundMade(int priority, float duration);
	virtual bool ShouldPlayIdleSound();
	// While a sound is locked, it is the best sound whatever the senses hear.
	void LockBestSound();
	void UnlockBestSound();
	// Seen from the NPC's eyes, with the sound's own maker not counting as in the way.
	bool SoundIsVisible(CSound* sound);
	// The active sound of that type nearest the NPC's ears, or none.
	CSound* GetSoundReactPointNear(int soundType);
	void SetSensesDistance(float distance);
	void SenseNow();
	void SetEnemyOccluder(CBaseEntity* occluder) { m_hEnemyOccluder = occluder; }
	CBaseEntity* GetEnemyOccluder() const { return m_hEnemyOccluder.Get(); }
	CBaseCombatCharacter* GetEnemyCombatCharacter();
	// From the enemy memory: where the enemy was last known to be, and when it was last seen.
	virtual Vector GetEnemyLKP() const;
	virtual float GetEnemyLastTimeSeen() const;
	float EnemyDistance(CBaseEntity* enemy);
	virtual void ClearAttackConditions();
	virtual bool FindCoverFromEnemy(bool nodesOnly = false, float minDistance = 0.0f, float maxDistance = FLT_MAX);
	virtual bool FindCoverFromEntity(CBaseEntity* entity, float minDistance, float maxDistance, Vector* result);
	virtual bool FindLateralCover(const Vector& threatEyePos, float minDistance, Vector* result);
	virtual bool FindCoverFromBestSound(Vector* result);
	virtual bool FindCoverFromSound(CSound* sound, Vector* result);
	int GetScriptCustomMoveActivity();
	int GetScriptCustomMoveSequence();
	void StartScriptMoveToTargetTask(int task);
	float GetWeaponMaxRange();
	float GetWeaponMinRange();

	void SetWait(float minWait, float maxWait = 0.0f);
	void SetLastAttackTime(float time) { m_flLastAttackTime = time; }
	// Enemies last seen before this time are not chosen.
	float GetAcceptableTimeSeenEnemy() const { return m_flAcceptableTimeSeenEnemy; }
	bool IsWaitFinished() const;
	void WaitIndefinitely() { m_flWaitFinished = FLT_MAX; }
	bool IsWaitSet() const { return m_flWaitFinished != FLT_MAX; }
	float GetWaitFinished() const { return m_flWaitFinished; }

	NPC_STATE GetState() const { return m_NPCState; }
	bool IsInAScript() const { return m_bInAScript; }
	void SetState(NPC_STATE state);
	NPC_STATE m_IdealNPCState = NPC_STATE_IDLE;

	// --- activities (ai_basenpc_activity.cpp) ----------------------------------------------------------
	// Plays the activity now; refused while a transition plays, unless a script or scene holds the NPC.
	virtual void SetActivity(int activity);
	// Asked for; MaintainActivity gets there, through transition sequences where the model has them.
	void SetIdealActivity(int activity);
	// The same, but the activity starts over even when it is the one playing.
	void ResetIdealActivity(int activity);
	int GetActivity() const { return m_Activity; }
	int GetIdealActivity() const { return m_IdealActivity; }
	int GetTranslatedActivity() const { return m_translatedActivity; }
	int GetIdealTranslatedActivity() const { return m_IdealTranslatedActivity; }
	int GetIdealWeaponActivity() const { return m_IdealWeaponActivity; }
	int GetIdealSequence() const { return m_nIdealSequence; }
	void MaintainActivity();
	// The activity the model plays for the one asked for, after the NPC's and its weapon's overrides and the
	// fallbacks; the weapon's own translation of the request goes to weaponActivity.
	int TranslateActivity(int activity, int* weaponActivity = nullptr);
	// The sequence for the activity (0 when the model has none), with its translated and weapon activities.
	int ResolveActivityToSequence(int activity, int* translated, int* weaponActivity);
	void AdvanceToIdealActivity();
	void SetActivityAndSequence(int activity, int sequence, int translated, int weaponActivity);
	void SetSequenceByIndex(int sequence);
	void SetSequenceByName(const char* name);
	virtual void OnChangeActivity(int /*newActivity*/) {}
	bool HaveSequenceForActivity(int activity);

	void Remember(int memory) { m_afMemory |= memory; }
	void Forget(int memory) { m_afMemory &= ~memory; }
	bool HasMemory(int memory) const { return (m_afMemory & memory) != 0; }

	static CAI_GlobalScheduleNamespace* GetSchedulingSymbols() { return &gm_SchedulingSymbols; }
	static CAI_ClassScheduleIdSpace& AccessClassScheduleIdSpaceDirect() { return gm_ClassScheduleIdSpace; }
	static CAI_GlobalNamespace& GetSquadSlotNamespace() { return gm_SquadSlotNamespace; }
	// A squad slot's name: the base's three slots by their own ids; a class with slots of its own translates
	// them through its squad-slot space first. "" for a slot nobody named.
	virtual const char* SquadSlotName(int slot) const;
	static CAI_LocalIdSpace& AccessSquadSlotIdSpaceDirect() { return gm_SquadSlotIdSpace; }

	// The base symbols with their fixed local ids, and the base schedule texts.
	static void RegisterDefaultSchedules();
	static void RegisterDefaultConditions();
	static void RegisterDefaultTasks();
	static bool LoadDefaultSchedules();

	// The NPC activity name table: created and deleted with the level.
	static void CreateActivityNameTable();
	static void DeleteActivityNameTable();
	static void InitDefaultActivityNames();
	static void AddActivityToNameTable(const char* name, int id);
	static const char* GetActivityName(int id);
	static int GetActivityID(const char* name);
	static int NumActivityNames();

	static int m_nDebugBits;
	// When the "A.I. Disabled..." notice may show again; level start resets it.
	static float s_flNextDisabledNotice;
	// When the NPC thinks were last spread over the coming ticks; every level starts again from 0.
	static float s_flLastRebalanceTime;
	// One next time for every NPC: chasers rebuild their routes to a moved enemy at most ten times a second between
	// them. The first NPC of a level starts it again.
	static float s_flNextEnemyRepath;
	// The global step count of "ai_step"; each NPC compares its own with it.
	static int m_nDebugPauseIndex;
	// -1 until the first MaintainSchedule works it out.
	static int64_t s_nProcessingBudgetTicks;

protected:
	// The route, movement and cover tasks.
	void StartScriptTask(const ScheduleTask* task);
	// The hint node's activity (as the class plays it at that hint) or its sequence; idling without either.
	void StartHintActivity();
	// A scene plays on this NPC, or its held scene time runs.
	bool IsPlayingScene() const;
	void StartMovementTask(const ScheduleTask* task);
	void RunMovementTask(const ScheduleTask* task);
	void RunMoveAwayPath(const ScheduleTask* task);
	void RunWaitForMovement(const ScheduleTask* task);
	bool HandlesMovementTask(int task) const;
	// Prints a schedule or task line while this NPC's task text is switched on.
	void TaskText(const char* format, const char* text) const;
	// "ai_sequence_debug" lines show for the selected NPCs only.
	bool ShowsSequenceDebug() const;
	// The transition sequence has played through (a looping one: once).
	bool IsTransitionFinished();

	NPC_STATE m_NPCState = NPC_STATE_NONE;
	CAI_Schedule* m_pSchedule = nullptr;
	int m_IdealSchedule = 0;
	AIScheduleState_t m_ScheduleState;
	int m_failSchedule = 0;
	CAI_ScheduleBits m_Conditions;
	CAI_ScheduleBits m_InverseIgnoreConditions;
	CAI_ScheduleBits m_CustomInterruptConditions;
	CAI_ScheduleBits m_ConditionsPreIgnore;
	bool m_bRefindPathAfterRestore = false;
	EHANDLE m_hEnemyOccluder;
	float m_flHeadYaw = 0.0f;
	float m_flHeadPitch = 0.0f;
	float m_flNextEyeLookTime = 0.0f;
	Vector m_vEyeLookTarget{0.0f, 0.0f, 0.0f};
	Vector m_vCurEyeTarget{0.0f, 0.0f, 0.0f};
	float m_flEyeIntegRate = 0.95f;
	EHANDLE m_hEyeLookTarget;
	CSimpleSimTimer m_CheckOnGroundTimer;
	bool m_bConditionsGathered = false;
	int m_afMemory = 0;
	float m_flWaitFinished = 0.0f;
	int m_Activity = 0;
	int m_IdealActivity = 0;
	int m_translatedActivity = 0;
	int m_IdealTranslatedActivity = 0;
	int m_IdealWeaponActivity = 0;
	int m_nDebugCurIndex = 0;
	int m_Efficiency = AIE_NORMAL;
	int m_MoveEfficiency = AIME_NORMAL;
	float m_flNextDecisionTime = 0.0f;
	bool m_bUsingStandardThinkTime = false;
	float m_flLastRealThinkTime = 0.0f;
	int m_iFrameBlocked = -1;
	bool m_bForceConditionsGather = false;
	float m_flLastStateChangeTime = 0.0f;
	// Speech timing and the sound a schedule reacts to (type 0: none locked).
	float m_flSoundWaitTime = 0.0f;
	int m_nSoundPriority = 0;
	CSound* m_pLockedBestSound = nullptr;

	// Bring-up and sleep.
	int m_SleepState = AISS_AWAKE;
	float m_flWakeRadius = 0.0f;
	bool m_bWakeSquad = false;
	string_t m_spawnEquipment;
	string_t m_SquadName;
	CAI_Squad* m_pSquad = nullptr;
	int m_iMySquadSlot = -1;
	string_t m_strHintGroup;
	bool m_bHintGroupNavLimiting = false;
	bool m_bDidDeathCleanup = false;
	bool m_bCheckContacts = false;
	bool m_bPerformAvoidance = false;
	CSimpleSimTimer m_UpdateEnemyPosTimer;
	bool m_bFadeCorpse = false;
	float m_flSumDamage = 0.0f;
	float m_flLastDamageTime = 0.0f;
	float m_flLastPlayerDamageTime = 0.0f;
	bool m_fNoDamageDecal = false;
	float m_flShotHitPercent = -1.0f;
	// For the text overlay, kept while "developer" is set: the schedule the last failure ended and the one the
	// last interrupt broke off (global ids, -1 for none), with what ended them.
	int m_iFailedSchedule = -1;
	const char* m_szFailText = nullptr;
	int m_iInterruptedSchedule = -1;
	const char* m_szInterruptText = nullptr;
	int m_iDeathPose = 0;
	int m_iDeathFrame = 0;
	float m_flTimeLastMovement = 0.0f;
	float m_flCarriedByPusherUntil = 0.0f;
	float m_flIgnoreDangerSoundsUntil = 0.0f;
	float m_flDistTooFar = 1024.0f;
	Vector m_vDefaultEyeOffset;
	float m_flOriginalYaw = 0.0f;
	bool m_bUsingSmallHull = true;
	int m_afCapability = 0;
	int m_EnemiesSerialNumber = -1;
	float m_flTimeEnemyAcquired = 0.0f;
	// A dead enemy stays the enemy for a moment; an enemy long unseen is reconsidered now and then.
	CRandStopwatch m_GiveUpOnDeadEnemyTimer{0.75f, 2.0f};
	CSimpleSimTimer m_FailChooseEnemyTimer;
	bool m_bSkippedChooseEnemy = false;
	int m_nIdealSequence = -1;
	Vector m_vecCommandGoal;
	float m_flMoveWaitFinished = 0.0f;
	// The prop door this NPC has gone to open, until it has swung open for it.
	EHANDLE m_hOpeningDoor;
	float m_flLastAttackTime = 0.0f;
	float m_flNextWeaponSearchTime = 0.0f;
	CAI_ShotRegulator m_ShotRegulator;
	float m_flNextFlinchTime = 0.0f;
	CAI_MoveAndShootOverlay m_MoveAndShootOverlay{this};
	Vector m_vecLastPosition;
	Vector m_vSavePosition;
	Vector m_vInterruptSavePosition;
	float m_flAcceptableTimeSeenEnemy = 0.0f;
	float m_flLastEnemyTime = 0.0f;
	CAI_MoveMonitor m_CommandMoveMonitor;
	// The ammunition the NPC's weapon held when it was last saved or dropped.
	int32_t m_cAmmoLoaded = 0;
	// A route the NPC put aside to take up again later: where it led, its goal type, target and flags.
	Vector m_vecStoredPathGoal;
	int32_t m_nStoredPathType = 0;
	EHANDLE m_hStoredPathTarget;
	int32_t m_fStoredPathFlags = 0;
	bool m_bIsMoving = false;
	std::vector<UnreachableEnt_t> m_UnreachableEnts;
	// Set by TASK_SET_GOAL for TASK_GET_PATH_TO_GOAL; not saved.
	struct ScheduledGoal_t
	{
		EHANDLE entity;
		Vector position;
		int type = 0;
	};
	ScheduledGoal_t m_ScheduledGoal;

	// Enemy, targets and scripts.
	EHANDLE m_hEnemy;
	EHANDLE m_hTargetEnt;
	EHANDLE m_hGoalEnt;
	EHANDLE m_hCine;
	EHANDLE m_pHintNode;
	bool m_bInAScript = false;
	int m_scriptState = 0;
	float m_flSceneTime = 0.0f;
	int m_ScriptArrivalActivity = -1;
	string_t m_strScriptArrivalSequence;
	string_t m_iszSceneCustomMoveSeq;

	CAI_Senses* m_pSenses = nullptr;
	CAI_Enemies* m_pEnemies = nullptr;
	CAI_Motor* m_pMotor = nullptr;
	CAI_LocalNavigator* m_pLocalNavigator = nullptr;
	CAI_MoveProbe* m_pMoveProbe = nullptr;
	CAI_Navigator* m_pNavigator = nullptr;
	CAI_Pathfinder* m_pPathfinder = nullptr;
	CAI_TacticalServices* m_pTacticalServices = nullptr;

private:
	void DestroyComponents();
	// A schedule id as saved: empty for none, SCHED_NONE and SCHED_AISCRIPT.
	const char* SavedScheduleName(int scheduleId);
	static void RebalanceThinks();
	static CAI_GlobalScheduleNamespace gm_SchedulingSymbols;
	static CAI_ClassScheduleIdSpace gm_ClassScheduleIdSpace;
	static CAI_GlobalNamespace gm_SquadSlotNamespace;
	static CAI_LocalIdSpace gm_SquadSlotIdSpace;
};

// A place for the NPC on the circle of the radius round the centre, tried every 18 degrees: ground below it,
// room for the NPC's box, and (when asked) in the local player's view. True with the place written to out.
bool FindSpotForNPCInRadius(Vector* out, const Vector& centre, CAI_BaseNPC* npc, float radius,
							bool onlyInPlayerView = false);
// A place for the NPC picked at random within the radius round the centre, with the same tests; false when
// none of its tries finds one.
bool FindClearSpotForNPC(Vector* out, const Vector& centre, CAI_BaseNPC* npc, float radius,
						 bool onlyInPlayerView = false);
