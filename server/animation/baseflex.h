#pragma once
// The animated entity with a face: one weight per facial flex controller of its
// model, a point the eyes look at and a blink toggle, all sent to the client.
// Choreographed scenes play on it: the scene entity starts and ends events,
// the actor keeps a record of each and turns them, every think, into layers,
// flex weights, look and face targets and navigation orders.
#include <cstdint>

#include "brodel1/containers/utlmap.h"
#include "brodel1/containers/utlvector.h"
#include "server/animation/baseanimatingoverlay.h"
#include "server/entity/ehandle.h"

class CChoreoScene;
class CChoreoEvent;
class CChoreoActor;
class CBaseFlex;
class CAI_BaseNPC;
class CFlexSettingsImage;
struct FlexSettingsMapping_t;

// One scene event playing on an actor; the scene's objects are only pointed at,
// between the event's start and its removal.
struct ActorSceneEvent_t
{
	CChoreoEvent* m_pEvent;
	CChoreoScene* m_pScene;
	CChoreoActor* m_pActor;
	bool m_bStarted;
	int m_iLayer;    // -2: to be created on the first frame; -1: none
	int m_iPriority; // the event's channel within its scene actor
	int m_nSequence;
	bool m_bIsPosture;
	float SceneEventWeight; // the scene's blend weight, ramped per frame
	EHANDLE m_hTarget;
	bool m_bIsMoving; // move-to: a route is ordered; face: the actor moved last frame
	bool m_bHasArrived;
	float m_flInitialYaw;
	// Room for a subclass's own per-event state: the AI actor keeps a generic
	// event's kind and a timer here.
	int32_t m_nSpareKind;
	float m_flSpareTimer;
	// A face event on an actor: the yaw it turns toward and the body yaw the motor should reach.
	float m_flTargetYaw;
	float m_flFacingYaw;

	ActorSceneEvent_t();
	// A weight moved by a fixed step and kept in 0..1.
	static float Ramp(float weight, float step);
	bool InitWeight(CBaseFlex* actor);
	float UpdateWeight(CBaseFlex* actor);
};

class CBaseFlex : public CBaseAnimatingOverlay
{
public:
	QV_CLASS(CBaseFlex, CBaseAnimatingOverlay);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	enum : int
	{
		STUDIO_MAX_FLEX_CTRLS = 64,
	};

	CBaseFlex();
	~CBaseFlex() override;

	// Every controller of the new model rests at the value 0 of its own range;
	// the model set again by a restore keeps the restored weights.
	void SetModel(const char* modelName) override;
	int Restore(IRestore& restore) override;

	// --- its own virtual operations, in slot order ---------------------------------------------------
	virtual void SetViewtarget(const Vector& target);
	virtual bool StartSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event, CChoreoActor* actor,
								 CBaseEntity* target);
	virtual void ProcessSceneEvents();
	virtual bool ProcessSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event);
	virtual bool ClearSceneEvent(ActorSceneEvent_t* info, bool fastKill, bool canceled);
	virtual bool CheckSceneEventCompletion(ActorSceneEvent_t* info, float currentTime, CChoreoScene* scene,
										   CChoreoEvent* event);

	// --- flex weights (values in each controller's own range) ------------------------------------------
	int GetNumFlexControllers() { return GetFlexControllerCount(); }
	int FindFlexController(const char* name);
	void SetFlexWeight(int index, float value);
	float GetFlexWeight(int index);
	const Vector& GetViewtarget() const { return m_viewtarget; }

	// --- scenes on this actor (called by the scene entity) ------------------------------------------------
	void AddSceneEvent(CChoreoScene* scene, CChoreoEvent* event, CBaseEntity* target = nullptr);
	void RemoveSceneEvent(CChoreoScene* scene, CChoreoEvent* event, bool fastKill);
	bool CheckSceneEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event);
	// A null scene forgets every record without ending it.
	void ClearSceneEvents(CChoreoScene* scene, bool canceled);
	void AddChoreoScene(CChoreoScene* scene);
	void RemoveChoreoScene(CChoreoScene* scene);
	int GetScenePriority(CChoreoScene* scene);
	void SetPermitResponse(float endTime) { m_flAllowResponsesEndTime = endTime; }
	bool PermitResponses(float delay);
	int GetSceneEventCount() const { return m_SceneEvents.Count(); }
	const ActorSceneEvent_t& GetSceneEvent(int index) const { return m_SceneEvents[index]; }
	bool IsSuppressedFlexAnimation(ActorSceneEvent_t* info);

	// --- body events ------------------------------------------------------------------------------------------
	bool ActivateGestureLayer(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event, CChoreoActor* actor);
	bool ActivateSequenceLayer(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event, CChoreoActor* actor);
	bool CanOverrideSceneAnimation();
	int ResolveMoveToActivity(CChoreoEvent* event, CAI_BaseNPC* npc);
	// The NPC this actor is, or null for any other actor.
	CAI_BaseNPC* GetNPC();

	// --- expressions -----------------------------------------------------------------------------------------
	// The flex-settings file "expressions/NAME.vfe" (cached, shared by all actors), translated for this model.
	const CFlexSettingsImage* FindSceneFile(const char* name);
	void EnsureTranslations(const CFlexSettingsImage* settings);
	int FlexControllerLocalToGlobal(const CFlexSettingsImage* settings, int index);
	void AddFlexSetting(const char* name, float intensity, const CFlexSettingsImage* settings,
						const CFlexSettingsImage* overrideSettings, bool newExpression);

	// Networked.
	float m_flexWeight[STUDIO_MAX_FLEX_CTRLS] = {};
	Vector m_viewtarget;
	int m_blinktoggle = 0;

protected:
	void ProcessFlexAnimation(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event);
	void ProcessExpression(CChoreoScene* scene, CChoreoEvent* event, bool newExpression);
	bool ProcessGestureSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event);
	bool ProcessSequenceSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event);
	bool ProcessLookAtSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event);
	bool ProcessFaceSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event);
	bool ProcessMoveToSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event);
	bool StartMoveToSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event, CBaseEntity* target);
	// The sequence a gesture or sequence event names; warns with kind ("gesture", "sequence") when missing.
	int FindEventSequence(CChoreoScene* scene, CChoreoEvent* event, CChoreoActor* actor, const char* kind);

	CUtlVector<ActorSceneEvent_t> m_SceneEvents;
	// Per loaded flex-settings image, its controller names translated to this model's indices.
	CUtlMap<const CFlexSettingsImage*, FlexSettingsMapping_t*> m_FileMappings;
	float m_flAllowResponsesEndTime = 0.0f;
	CUtlVector<CChoreoScene*> m_ActiveChoreoScenes;
	bool m_bUpdateLayerPriorities = true;
	bool m_bRestoring = false;
	float m_flLastFlexAnimationTime = 0.0f;
};
