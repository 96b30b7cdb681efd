#pragma once
// Standoffs: an armed NPC in combat holds a line from cover instead of
// charging, behind the battle lines the level designer places.
#include <cfloat>
#include <map>
#include <vector>

#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_goalentity.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/world/simtimer.h"

struct AI_StandoffParams_t
{
	DATA_DECLARE_PLAIN();
	int hintChangeReaction = 1; // 0 none; 1 search cover by hint for a while; 2 that and take cover at once
	bool fCoverOnReload = true;
	bool fPlayerIsBattleline = true;
	float minTimeShots = 2.5f;
	float maxTimeShots = 1.0f;
	int minShots = 3;
	int maxShots = 25;
	int oddsCover = 0;
	bool fStayAtCover = false;
	float flAbandonTimeLimit = 0.0f;
};

enum
{
	AIHCR_DEFAULT_AI = 0,
	AIHCR_MOVE_ON_COVER = 1,
	AIHCR_MOVE_IMMEDIATE = 2,
};

// The sets aggressiveness 0 to 4 picks.
const AI_StandoffParams_t& AI_BuiltInStandoffParams(int aggressiveness);

enum StandoffPosture_t
{
	AIP_STANDING = 1,
	AIP_CROUCHING = 2,
	AIP_PEEKING = 3,
};

// Replaces activities by posture while it runs; the map is rebuilt from the
// NPC's model and weapon, never saved.
class CAI_MappedActivityBehavior_Temporary : public CAI_Behavior<>
{
public:
	QV_CLASS(CAI_MappedActivityBehavior_Temporary, CAI_Behavior<>);

	struct ActivityMapRow
	{
		const char* weaponClass; // empty: any weapon
		int posture;
		int activity;
		int replacement;
	};

	virtual void UpdateActivityMap();
	void InitializeNPC() override { UpdateActivityMap(); }
	void OnRestore() override { UpdateActivityMap(); }
	void OnChangeActiveWeapon(CBaseCombatWeapon*, CBaseCombatWeapon*) override { UpdateActivityMap(); }
	void BeginScheduleSelection() override { UpdateActivityMap(); }
	// The replacement for the activity in the posture, or -1.
	int MappedActivity(int posture, int activity) const;

protected:
	virtual const ActivityMapRow* MappingTable(int* count) const = 0;
	static int Key(int posture, int activity) { return (posture << 16) | activity; }
	std::map<int, int> m_ActivityMap;
};

class CAI_StandoffBehavior : public CAI_MappedActivityBehavior_Temporary
{
public:
	QV_CLASS(CAI_StandoffBehavior, CAI_MappedActivityBehavior_Temporary);
	DATA_DECLARE();

	enum
	{
		COND_ABANDON_TIME_EXPIRED = BaseClass::NEXT_CONDITION,
	};

	CAI_StandoffBehavior();
	virtual bool AreClassSchedulesLoaded();
	// The class's schedule loader, run by the constructor once per schedule-manager generation.
	static bool LoadClassSchedules();

	const char* GetName() override { return "Standoff"; }
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* GetSchedulingClassName() override { return "CAI_StandoffBehavior"; }

	void SetActive(bool active);
	bool IsActive() const { return m_fActive; }
	void SetParameters(const AI_StandoffParams_t& params, CBaseEntity* goal);
	const AI_StandoffParams_t& GetParameters() const { return m_params; }
	CBaseEntity* GetStandoffGoal() const { return m_hStandoffGoal.Get(); }
	void SetStandoffGoalPosition(const Vector& position);
	void ClearStandoffGoalPosition();
	bool HasStandoffGoalPosition() const { return m_vecStandoffGoalPosition.x != FLT_MAX; }
	// A battle line or the hint group changed: search cover by hint for a while, and maybe take it at once.
	void OnChangeTacticalConstraints();
	Vector GetStandoffGoalPosition();
	bool IsBehindBattleLines(const Vector& position);
	void UpdateBattleLines();
	// Whether the NPC can crouch in low cover, which a standoff needs.
	void UpdateActivityMap() override;
	int NPC_TranslateActivity(int activity) override;

	bool CanSelectSchedule() override;
	void BeginScheduleSelection() override;
	void EndScheduleSelection() override;
	void OnUpdateShotRegulator() override;
	void GatherConditions() override;
	int SelectSchedule() override;
	// The attack step of the combat choice; a class's own standoff may put its attack choice first.
	virtual int SelectScheduleAttack() { return SelectAimSchedule(); }
	void StartTask(const ScheduleTask* task) override;
	int TranslateSchedule(int scheduleType) override;
	void AddCustomInterruptConditions() override;
	void PrescheduleThink() override;
	bool IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint) override;
	bool IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint) override;
	void OnChangeHintGroup(string_t, string_t) override { OnChangeTacticalConstraints(); }

	bool m_fActive = false;
	bool m_fTestNoDamage = false;
	Vector m_vecStandoffGoalPosition = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	int m_posture = AIP_STANDING;
	AI_StandoffParams_t m_params;
	EHANDLE m_hStandoffGoal;
	bool m_fTakeCover = false;
	float m_SavedDistTooFar = FLT_MAX;
	bool m_fForceNewEnemy = false;
	CAI_MoveMonitor m_PlayerMoveMonitor;
	CStopwatch m_TimeForceCoverHint;
	CSimTimer m_TimePreventForceNewEnemy{3.0f};
	CRandSimTimer m_RandomCoverChangeTimer{8.0f, 16.0f};
	int m_nSavedMinShots = 0;
	int m_nSavedMaxShots = 0;
	float m_flSavedMinRest = 0.0f;
	float m_flSavedMaxRest = 0.0f;
	bool m_fIgnoreFronts = false;
	bool m_bCanUseLowCover = false;

protected:
	const ActivityMapRow* MappingTable(int* count) const override;

private:
	struct Front
	{
		Vector position;
		Vector normal;
	};
	CBaseEntity* GetPlayerAsBattleline();
	Vector GetDirectionOfStandoff();
	void ApplyShotParams();
	void CheckAbandon();
	int SelectReloadOrFlinchSchedule();
	int SelectCoverSchedule();
	int SelectPeekSchedule();
	int SelectAimSchedule();
	void FreeHintNow();

	float m_lastFrontUpdate = -1.0f;
	std::vector<Front> m_fronts;
};

class CAI_StandoffGoal : public CAI_GoalEntity
{
public:
	QV_CLASS(CAI_StandoffGoal, CAI_GoalEntity);
	DATA_DECLARE();

	CAI_StandoffGoal();

	void InputActivate(InputData& data) override;
	void InputDeactivate(InputData& data) override;
	void EnableGoal(CAI_BaseNPC* npc) override;
	void DisableGoal(CAI_BaseNPC* npc) override;
	void InputSetAggressiveness(InputData& data);

	// Reports and clamps an aggressiveness outside 0 to 5.
	void ValidateAggressiveness();
	// The set the actors get: built-in or custom, with this goal's overrides.
	AI_StandoffParams_t ParamsForActors() const;

	int m_aggressiveness = 2;
	int m_HintChangeReaction = 0;
	bool m_fPlayerIsBattleline = true;
	bool m_fStayAtCover = false;
	bool m_bAbandonIfEnemyHides = false;
	AI_StandoffParams_t m_customParams;

private:
	void Apply(CAI_BaseNPC* npc);
};

class CAI_BattleLine : public CBaseEntity
{
public:
	QV_CLASS(CAI_BattleLine, CBaseEntity);
	DATA_DECLARE();

	CAI_BattleLine() : CBaseEntity(true) {}

	void Spawn() override;
	void UpdateOnRemove() override;
	void InputActivate(InputData& data);
	void InputDeactivate(InputData& data);
	void MovementThink();
	bool Affects(CAI_BaseNPC* npc) const;

	string_t m_iszActor = STRING_NONE;
	bool m_fActive = false;
	bool m_fStrict = false;
	CAI_MoveMonitor m_SelfMoveMonitor;

private:
	void Notify();
};

CAI_StandoffBehavior* FindStandoffBehavior(CAI_BaseNPC* npc);
