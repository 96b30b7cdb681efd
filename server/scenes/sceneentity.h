#pragma once
// The map entity that plays one scene file on the level's actors, the
// instanced form NPCs start for themselves, and the callback through which
// the scene object reports its events to the entity.
#include "brodel1/containers/utlvector.h"
#include "server/entity/ehandle.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"
#include "server/scenes/ichoreoeventcallback.h"

class CUtlSymbolTable;
struct SpeechPrefetchTree;

class CBaseFlex;
class CChoreoActor;
class CChoreoEvent;
class CChoreoScene;
class ConVar;
struct InputData;

// "scene_print": playback traces are printed while it is on.
extern ConVar scene_print;
// Prints only while "scene_print" is on; the scenes' own print function too.
void Scene_Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

class CSceneEntity;

class CChoreoEventCallback : public IChoreoEventCallback
{
public:
	void StartEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event) override;
	void EndEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event) override;
	void ProcessEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event) override;
	bool CheckEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event) override;

	CSceneEntity* m_pSceneEntity = nullptr;
};

class CSceneEntity : public CLogicalEntity
{
public:
	QV_CLASS(CSceneEntity, CLogicalEntity);
	DATA_DECLARE();

	enum
	{
		SCENE_ACTION_UNKNOWN = 0,
		SCENE_ACTION_CANCEL,
		SCENE_ACTION_RESUME,
	};

	CSceneEntity();
	~CSceneEntity() override;

	void Spawn() override;
	void Precache() override;
	void Activate() override;
	void OnRestore() override;
	// The scene manager steps the scene; the entity itself never thinks.
	void Think() override {}
	void UpdateOnRemove() override;

	virtual void OnSceneFinished(bool canceled, bool fireOutput);
	virtual void DoThink(float frameTime);
	virtual void PauseThink();
	virtual void ClearInterrupt();
	virtual void CheckInterruptCompletion();
	virtual bool InterruptPlayback(CSceneEntity* interruptor);
	virtual void InterruptingSceneFinished(CSceneEntity* finished);
	virtual void StartPlayback();
	virtual void PausePlayback();
	virtual void ResumePlayback();
	virtual void CancelPlayback();
	virtual void ReloadScene();

	virtual void StartEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event);
	virtual void EndEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event);
	virtual void ProcessEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event);
	virtual bool CheckEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event);

	virtual void DispatchStartExpression(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchEndExpression(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchStartFlexAnimation(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchEndFlexAnimation(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchStartGesture(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchEndGesture(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchStartLookAt(CChoreoScene* scene, CBaseFlex* actor, CBaseEntity* target, CChoreoEvent* event);
	virtual void DispatchEndLookAt(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchStartMoveTo(CChoreoScene* scene, CBaseFlex* actor, CBaseEntity* target, CChoreoEvent* event);
	virtual void DispatchEndMoveTo(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchStartSpeak(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event, int soundLevel);
	virtual void DispatchEndSpeak(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchStartFace(CChoreoScene* scene, CBaseFlex* actor, CBaseEntity* target, CChoreoEvent* event);
	virtual void DispatchEndFace(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchStartSequence(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchEndSequence(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchStartSubScene(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchStartInterrupt(CChoreoScene* scene, CChoreoEvent* event);
	virtual void DispatchEndInterrupt(CChoreoScene* scene, CChoreoEvent* event);
	virtual void DispatchStartGeneric(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchEndGeneric(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchStartPermitResponses(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchEndPermitResponses(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event);
	virtual void DispatchProcessLoop(CChoreoScene* scene, CChoreoEvent* event);
	virtual void DispatchPauseScene(CChoreoScene* scene, const char* parameters);
	virtual void DispatchStopPoint(CChoreoScene* scene, const char* parameters);

	virtual float GetPostSpeakDelay() { return 1.0f; }
	virtual CBaseFlex* FindNamedActor(const char* name);
	virtual CBaseFlex* FindActorForChoreoActor(CChoreoActor* actor);
	virtual CBaseFlex* FindActorByIndex(int index);
	virtual CBaseEntity* FindNamedEntity(const char* name, CBaseEntity* actor = nullptr, bool flexOnly = false);

	bool InvolvesActor(CBaseEntity* actor);
	// A new scene the caller owns (its callback is this entity's), or null.
	CChoreoScene* LoadScene(const char* fileName);
	void UnloadScene();
	void PrecacheScene(CChoreoScene* scene);
	void AddNotifySceneCompletion(CSceneEntity* scene);
	CChoreoScene* GenerateSceneForSound(CBaseFlex* actor, const char* soundName);
	// True when this player hears the line, with the name of what to play for them.
	bool GetSoundNameForPlayer(CChoreoEvent* event, CBaseEntity* player, char* out, int size);

	bool IsPlayingBack() const { return m_bIsPlayingBack; }
	bool IsPaused() const { return m_bPaused; }
	bool IsInterrupted() const { return m_bInterrupted; }
	bool IsWaitingForActor() const { return m_bWaitingForActor; }
	bool HasUnplayedSpeech() const;
	float GetCurrentTime() const { return m_flCurrentTime; }
	CChoreoScene* GetScene() const { return m_pScene; }
	const char* GetSceneFile() const;

	void InputStartPlayback(InputData& data);
	void InputPausePlayback(InputData& data);
	void InputResumePlayback(InputData& data);
	void InputCancelPlayback(InputData& data);
	void InputInterjectResponse(InputData& data);
	void InputStopWaitingForActor(InputData& data);

	string_t m_iszSceneFile = STRING_NONE;
	string_t m_iszTarget1 = STRING_NONE, m_iszTarget2 = STRING_NONE, m_iszTarget3 = STRING_NONE,
			 m_iszTarget4 = STRING_NONE, m_iszTarget5 = STRING_NONE, m_iszTarget6 = STRING_NONE,
			 m_iszTarget7 = STRING_NONE, m_iszTarget8 = STRING_NONE;
	EHANDLE m_hTarget1, m_hTarget2, m_hTarget3, m_hTarget4, m_hTarget5, m_hTarget6, m_hTarget7, m_hTarget8;
	bool m_bIsPlayingBack = false;
	bool m_bPaused = false;
	float m_flCurrentTime = 0.0f;
	float m_flFrameTime = 0.0f;
	bool m_bAutomated = false;
	int m_nAutomatedAction = 0;
	float m_flAutomationDelay = 0.0f;
	float m_flAutomationTime = 0.0f;
	bool m_bPausedViaInput = false;
	bool m_bWaitingForActor = false;
	CUtlVector<EHANDLE> m_hActorList;
	CChoreoScene* m_pScene = nullptr;
	CChoreoEventCallback m_SceneCallback;
	ConVar* m_pcvSndMixahead = nullptr;
	COutputEvent m_OnStart;
	COutputEvent m_OnCompletion;
	COutputEvent m_OnCanceled;
	COutputEvent m_OnTrigger1, m_OnTrigger2, m_OnTrigger3, m_OnTrigger4, m_OnTrigger5, m_OnTrigger6, m_OnTrigger7,
		m_OnTrigger8;
	// "!target1" .. "!target8" and the "firetrigger" outputs by their number less one (0 .. 7).
	string_t& TargetName(int slot);
	EHANDLE& TargetHandle(int slot);
	COutputEvent& TriggerOutput(int slot);
	int m_nInterruptCount = 0;
	bool m_bInterrupted = false;
	EHANDLE m_hInterruptScene;
	bool m_bCompletedEarly = false;
	bool m_bInterruptSceneFinished = false;
	CUtlVector<EHANDLE> m_hNotifySceneCompletion;
	bool m_bRestoring = false;
	bool m_bGenerated = false;
	string_t m_iszSoundName = STRING_NONE;
	EHANDLE m_hActor;
	EHANDLE m_hActivator;
	int m_BusyActor = 0;

protected:
	void ClearActivatorTargets();
	void ClearSceneEvents(CChoreoScene* scene, bool canceled);
	void ResetActorSequences(CChoreoScene* scene);
	CBaseEntity* FindNamedTarget(string_t name, bool flexOnly);
	// The scene's speech in play order: gathered (sub-scenes after their start time), then fetched.
	void BuildSpeechPrefetchList(CChoreoScene* scene, CUtlSymbolTable& symbols, SpeechPrefetchTree& tree,
								 float timeOffset);
	static void PrefetchSpeechSounds(CUtlSymbolTable& symbols, SpeechPrefetchTree& tree);
	void ShowDebugText(const char* parameters);
	void FireTrigger(CChoreoEvent* event, CBaseEntity* actor);
	// One simulation step of the scene at the entity's clock.
	void ThinkScene();

	// A loop jumped during the current step (not saved: it lasts one step).
	bool m_bLoopPending = false;
	float m_flLoopTarget = 0.0f;
};

class CInstancedSceneEntity : public CSceneEntity
{
public:
	QV_CLASS(CInstancedSceneEntity, CSceneEntity);
	DATA_DECLARE();

	void OnRestore() override;
	void DoThink(float frameTime) override;
	CBaseFlex* FindNamedActor(const char* name) override;
	void DispatchStartMoveTo(CChoreoScene* scene, CBaseFlex* actor, CBaseEntity* target, CChoreoEvent* event) override;
	void DispatchEndMoveTo(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event) override;
	void DispatchStartFace(CChoreoScene* scene, CBaseFlex* actor, CBaseEntity* target, CChoreoEvent* event) override;
	void DispatchEndFace(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event) override;
	void DispatchStartSequence(CChoreoScene*, CBaseFlex*, CChoreoEvent*) override {}
	void DispatchEndSequence(CChoreoScene*, CBaseFlex*, CChoreoEvent*) override {}
	void DispatchPauseScene(CChoreoScene*, const char*) override {}
	float GetPostSpeakDelay() override { return m_flPostSpeakDelay; }

	virtual CBaseEntity* FindOwnerNamedEntity(const char* name);
	virtual void SetPostSpeakDelay(float seconds) { m_flPostSpeakDelay = seconds; }
	// The scene file name (or the generated scene's label) lives in the entity.
	void SetInstanceFilename(const char* name);

	EHANDLE m_hOwner;
	bool m_bHadOwner = false;
	float m_flPostSpeakDelay = 0.0f;
	char m_szInstanceFilename[128] = {};
	bool m_bIsBackground = false;

private:
	// Scripted movement only while the NPC runs the scene schedule or one idle talk may interrupt.
	bool AcceptsScriptedMovement(CBaseFlex* actor);
};
