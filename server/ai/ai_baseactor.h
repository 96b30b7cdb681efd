#pragma once
// Characters with a voice: humanoids that speak through an expresser. The
// game layer's dialogue characters and the generic actors derive from it.
#include "server/ai/ai_basehumanoid.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_behaviors/ai_expresserhost.h"

class CAI_BaseActor : public CAI_ExpresserHost<CAI_BaseHumanoid>
{
public:
	QV_CLASS(CAI_BaseActor, CAI_ExpresserHost<CAI_BaseHumanoid>);
	DATA_DECLARE();

	CAI_BaseActor();
	~CAI_BaseActor() override;

	// --- the actor's own virtual operations, in slot order ---------------------------------------
	struct LookTargetRequest;
	// Called whenever what the eyes look at changes; a hook for derived classes.
	virtual void OnActorHook() {}
	virtual float AddRandomLookTarget(CAI_InterestTarget& queue, bool excludePlayers, float minTime, float maxTime);
	virtual float AddRandomLookTargetDefault(bool excludePlayers, float minTime, float maxTime);
	virtual bool PickEnemyLookTarget(LookTargetRequest& request);
	virtual bool PickLookTarget(LookTargetRequest& request);
	virtual void MakeRandomLookTarget(LookTargetRequest& request, float minTime, float maxTime);
	virtual bool HasLookTarget() { return m_lookQueue.Count() > 0; }
	virtual bool IsFacingLookTarget(const Vector& point);
	// How much the head may turn toward a point: nothing behind or right at the eyes.
	virtual float GetHeadTargetWeight(const Vector& point);
	virtual void PlayExpressionForState(NPC_STATE state);
	// Derived classes offer random expressions; the actor has none.
	virtual const char* SelectRandomExpressionForState(NPC_STATE state) { return nullptr; }
	// Makes the actor's expresser; a derived class that speaks through its own kind installs it instead.
	virtual CAI_Expresser* CreateExpresser();

	CAI_Expresser* GetExpresser() override { return m_pExpresser; }
	bool CreateComponents() override;
	// A blocked actor tries to get unstuck.
	bool IsSpecialMoveType() const override { return true; }


	// --- scene events (ai_baseactor_scene.cpp) ------------------------------------------------------
	bool StartSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event, CChoreoActor* actor,
						 CBaseEntity* target) override;
	bool ProcessSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event) override;
	bool CheckSceneEventCompletion(ActorSceneEvent_t* info, float currentTime, CChoreoScene* scene,
								   CChoreoEvent* event) override;
	// A generic "AI_IGNORECOLLISION" event lets the pair collide again when it ends.
	// Random flex settings of the event's file (or "random") move the face; false when there are none.
	bool RandomFaceFlex(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event);
	float FlexTarget(int index) const { return index >= 0 && index < 64 ? m_flextarget[index] : 0.0f; }

	// --- expressions (ai_baseactor_expression.cpp) ---------------------------------------------
	void Precache() override;
	void OnStateChange(NPC_STATE oldState, NPC_STATE newState) override;
	// The expression scene's duration; 0 when it keeps playing or none started.
	float PlayExpression(const char* sceneFile);
	void ClearExpression();
	void InputSetExpressionOverride(InputData& data);
	// The expression each state wears; derived classes set them.
	void SetStateExpressions(const char* idle, const char* alert, const char* combat, const char* death);

	// --- head, eyes and body (ai_baseactor_look.cpp) ---------------------------------------------
	void SetModel(const char* modelName) override;
	Vector EyePosition() override;
	Vector HeadDirection2D() override;
	Vector HeadDirection3D() override;
	Vector EyeDirection2D() override;
	Vector EyeDirection3D() override;
	void StudioFrameAdvance() override;
	void SetViewtarget(const Vector& target) override;
	bool IsFacingPoint(const Vector& point) override;
	void UpdateHeadControl(float interval) override;
	void TurnHeadToward(const Vector&, float) override {}
	void ApplyHeadPose(const Vector& target, float influence);
	void Blink();
	void AccumulateIdealYaw(float yaw, float weight);
	bool ApplyAccumulatedYaw();
	// The spine and body turn toward a face event's target: up to 30 degrees each, by the intensity.
	void TurnSpineAndBodyToward(float targetYaw, float intensity);

	// --- look targets ------------------------------------------------------------------------------
	struct LookTargetRequest
	{
		EHANDLE entity;
		Vector point;
		float duration = 0.0f;
		float influence = 0.0f;
		float ramp = 0.0f;
		bool excludePlayers = false;
		CAI_InterestTarget* queue = nullptr;
	};
	void AddLookTargetEntity(CBaseEntity* target, float importance, float duration, float ramp = 0.0f) override;
	void AddLookTargetPosition(const Vector& position, float importance, float duration, float ramp = 0.0f) override;
	void StartTaskRangeAttack1(const ScheduleTask* task) override;
	CAI_InterestTarget& LookQueue() { return m_lookQueue; }
	CAI_InterestTarget& SyntheticLookQueue() { return m_syntheticLookQueue; }
	CAI_InterestTarget& RandomLookQueue() { return m_randomLookQueue; }

	// What the head control settled on this think.
	const Vector& GoalHeadDirection() const { return m_goalHeadDirection; }
	float GoalHeadInfluence() const { return m_goalHeadInfluence; }
	float GoalSpineYaw() const { return m_goalSpineYaw; }
	float GoalBodyYaw() const { return m_goalBodyYaw; }
	CBaseEntity* GetLookTarget() const { return m_hLookTarget.Get(); }
	float GetBlinkTime() const { return m_flBlinktime; }

protected:
	// The actor owns the expresser given and hears from it.
	CAI_Expresser* InstallExpresser(CAI_Expresser* expresser);

private:
	void UpdateLatchedValues();

	CAI_Expresser* m_pExpresser = nullptr;

	enum
	{
		HUMANOID_LATCHED_EYE = 0x1,
		HUMANOID_LATCHED_HEAD = 0x2,
	};
	int m_fLatchedPositions = 0;
	Vector m_latchedEyeOrigin{0.0f, 0.0f, 0.0f};
	Vector m_latchedEyeDirection{1.0f, 0.0f, 0.0f};
	Vector m_latchedHeadDirection{1.0f, 0.0f, 0.0f};
	Vector m_goalHeadDirection{1.0f, 0.0f, 0.0f};
	float m_goalHeadInfluence = 0.0f;
	Vector m_goalHeadCorrection{0.0f, 0.0f, 0.0f};
	float m_goalSpineYaw = 0.0f;
	float m_goalBodyYaw = 0.0f;
	float m_flAccumYawDelta = 0.0f;
	float m_flAccumYawScale = 0.0f;
	float m_flBlinktime = 0.0f;
	EHANDLE m_hLookTarget;
	CAI_InterestTarget m_lookQueue;
	CAI_InterestTarget m_syntheticLookQueue;
	CAI_InterestTarget m_randomLookQueue;
	float m_flNextRandomLookTime = 0.0f;
	bool ProcessFaceEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event);
	float m_flextarget[64] = {};

	string_t m_iszExpressionScene;
	EHANDLE m_hExpressionSceneEnt;
	float m_flNextRandomExpressionTime = 0.0f;
	string_t m_iszIdleExpression;
	string_t m_iszAlertExpression;
	string_t m_iszCombatExpression;
	string_t m_iszDeathExpression;
	string_t m_iszExpressionOverride;

	int m_ParameterBodyYaw = -1;
	int m_ParameterSpineYaw = -1;
	int m_ParameterNeckTrans = -1;
	int m_ParameterHeadYaw = -1;
	int m_ParameterHeadPitch = -1;
	int m_ParameterHeadRoll = -1;
	int m_FlexweightBodyRightLeft = -1;
	int m_FlexweightChestRightLeft = -1;
	int m_FlexweightHeadForwardBack = -1;
	int m_FlexweightHeadRightLeft = -1;
	int m_FlexweightHeadUpDown = -1;
	int m_FlexweightHeadTilt = -1;
	int m_ParameterGestureHeight = -1;
	int m_ParameterGestureWidth = -1;
	int m_FlexweightGestureUpDown = -1;
	int m_FlexweightGestureRightLeft = -1;
};
