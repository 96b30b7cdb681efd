// The scene entity: its keys, inputs and outputs, its playback states, the
// step the scene manager drives, pauses that end by themselves, interruption
// by another scene, the names a scene uses, and the replay after a restore.
#include "server/scenes/sceneentity.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/animation/baseflex.h"
#include "shared/animation/activities.h"
#include "server/entity/entitylist.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/scenecache.h"
#include "server/scenes/scenemanager.h"
#include "server/scenes/speechprefetch.h"

ConVar scene_print("scene_print", "0", 0, "When playing back a scene, print timing and event info to console.");

namespace
{
bool IsAlive(CBaseEntity* entity) { return entity && entity->GetLifeState() == LIFESTATE_ALIVE; }

CAI_BaseNPC* AsNPC(CBaseEntity* entity) { return entity && entity->IsNPC() ? static_cast<CAI_BaseNPC*>(entity) : nullptr; }
} // namespace

void Scene_Printf(const char* fmt, ...)
{
	if (!scene_print.GetBool())
		return;
	char text[8192];
	va_list args;
	va_start(args, fmt);
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	Msg("%s", text);
}

// --- the callback ---------------------------------------------------------------------------------------------

void CChoreoEventCallback::StartEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event)
{
	if (m_pSceneEntity)
		m_pSceneEntity->StartEvent(currentTime, scene, event);
}

void CChoreoEventCallback::EndEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event)
{
	if (m_pSceneEntity)
		m_pSceneEntity->EndEvent(currentTime, scene, event);
}

void CChoreoEventCallback::ProcessEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event)
{
	if (m_pSceneEntity)
		m_pSceneEntity->ProcessEvent(currentTime, scene, event);
}

bool CChoreoEventCallback::CheckEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event)
{
	return m_pSceneEntity ? m_pSceneEntity->CheckEvent(currentTime, scene, event) : true;
}

// --- the entity ------------------------------------------------------------------------------------------------

DATA_BEGIN(CSceneEntity)
DATA_KEYFIELD(m_iszSceneFile, FIELD_STRING, "SceneFile")
DATA_KEYFIELD(m_iszTarget1, FIELD_STRING, "target1")
DATA_KEYFIELD(m_iszTarget2, FIELD_STRING, "target2")
DATA_KEYFIELD(m_iszTarget3, FIELD_STRING, "target3")
DATA_KEYFIELD(m_iszTarget4, FIELD_STRING, "target4")
DATA_KEYFIELD(m_iszTarget5, FIELD_STRING, "target5")
DATA_KEYFIELD(m_iszTarget6, FIELD_STRING, "target6")
DATA_KEYFIELD(m_iszTarget7, FIELD_STRING, "target7")
DATA_KEYFIELD(m_iszTarget8, FIELD_STRING, "target8")
DATA_FIELD(m_hTarget1, FIELD_EHANDLE)
DATA_FIELD(m_hTarget2, FIELD_EHANDLE)
DATA_FIELD(m_hTarget3, FIELD_EHANDLE)
DATA_FIELD(m_hTarget4, FIELD_EHANDLE)
DATA_FIELD(m_hTarget5, FIELD_EHANDLE)
DATA_FIELD(m_hTarget6, FIELD_EHANDLE)
DATA_FIELD(m_hTarget7, FIELD_EHANDLE)
DATA_FIELD(m_hTarget8, FIELD_EHANDLE)
DATA_FIELD(m_bIsPlayingBack, FIELD_BOOLEAN)
DATA_FIELD(m_bPaused, FIELD_BOOLEAN)
DATA_FIELD(m_flCurrentTime, FIELD_FLOAT)
DATA_FIELD(m_flFrameTime, FIELD_FLOAT)
DATA_FIELD(m_bAutomated, FIELD_BOOLEAN)
DATA_FIELD(m_nAutomatedAction, FIELD_INTEGER)
DATA_FIELD(m_flAutomationDelay, FIELD_FLOAT)
DATA_FIELD(m_flAutomationTime, FIELD_FLOAT)
DATA_FIELD(m_bPausedViaInput, FIELD_BOOLEAN)
DATA_FIELD(m_bWaitingForActor, FIELD_BOOLEAN)
DATA_UTLVECTOR(m_hActorList, FIELD_EHANDLE)
DATA_FIELD(m_nInterruptCount, FIELD_INTEGER)
DATA_FIELD(m_bInterrupted, FIELD_BOOLEAN)
DATA_FIELD(m_hInterruptScene, FIELD_EHANDLE)
DATA_FIELD(m_bCompletedEarly, FIELD_BOOLEAN)
DATA_FIELD(m_bInterruptSceneFinished, FIELD_BOOLEAN)
DATA_UTLVECTOR(m_hNotifySceneCompletion, FIELD_EHANDLE)
DATA_FIELD(m_bGenerated, FIELD_BOOLEAN)
DATA_FIELD(m_iszSoundName, FIELD_STRING)
DATA_FIELD(m_hActor, FIELD_EHANDLE)
DATA_FIELD(m_hActivator, FIELD_EHANDLE)
DATA_KEYFIELD(m_BusyActor, FIELD_INTEGER, "busyactor")
DATA_INPUTFUNC(FIELD_VOID, "Start", InputStartPlayback)
DATA_INPUTFUNC(FIELD_VOID, "Pause", InputPausePlayback)
DATA_INPUTFUNC(FIELD_VOID, "Resume", InputResumePlayback)
DATA_INPUTFUNC(FIELD_VOID, "Cancel", InputCancelPlayback)
DATA_INPUTFUNC(FIELD_STRING, "InterjectResponse", InputInterjectResponse)
DATA_INPUTFUNC(FIELD_VOID, "StopWaitingForActor", InputStopWaitingForActor)
DATA_OUTPUT(m_OnStart, "OnStart")
DATA_OUTPUT(m_OnCompletion, "OnCompletion")
DATA_OUTPUT(m_OnCanceled, "OnCanceled")
DATA_OUTPUT(m_OnTrigger1, "OnTrigger1")
DATA_OUTPUT(m_OnTrigger2, "OnTrigger2")
DATA_OUTPUT(m_OnTrigger3, "OnTrigger3")
DATA_OUTPUT(m_OnTrigger4, "OnTrigger4")
DATA_OUTPUT(m_OnTrigger5, "OnTrigger5")
DATA_OUTPUT(m_OnTrigger6, "OnTrigger6")
DATA_OUTPUT(m_OnTrigger7, "OnTrigger7")
DATA_OUTPUT(m_OnTrigger8, "OnTrigger8")
DATA_END()

QV_ENTITY_FACTORY(logic_choreographed_scene, CSceneEntity);
QV_ENTITY_FACTORY(scripted_scene, CSceneEntity);

CSceneEntity::CSceneEntity()
{
	m_SceneCallback.m_pSceneEntity = this;
	m_pcvSndMixahead = cvar ? cvar->FindVar("snd_mixahead") : nullptr;
}

CSceneEntity::~CSceneEntity()
{
	delete m_pScene;
	m_pScene = nullptr;
}

const char* CSceneEntity::GetSceneFile() const
{
	return m_iszSceneFile != STRING_NONE ? STRING(m_iszSceneFile) : "";
}

void CSceneEntity::Spawn() { Precache(); }

void CSceneEntity::Precache()
{
	if (m_bGenerated)
		return;
	UnloadScene();
	m_pScene = LoadScene(GetSceneFile());
	if (m_pScene)
		PrecacheScene(m_pScene);
}

CChoreoScene* CSceneEntity::LoadScene(const char* fileName)
{
	CChoreoScene* scene = LoadSceneFile(fileName, &m_SceneCallback);
	if (scene)
		scene->SetPrintFunc(Scene_Printf);
	return scene;
}

void CSceneEntity::PrecacheScene(CChoreoScene* scene)
{
	for (int i = 0; i < scene->GetNumEvents(); ++i)
	{
		CChoreoEvent* event = scene->GetEvent(i);
		if (event->GetType() == CChoreoEvent::SPEAK)
		{
			CBaseEntity::PrecacheScriptSound(event->GetParameters());
			char token[64];
			if (event->GetCloseCaptionType() == CChoreoEvent::CC_MASTER && event->GetNumSlaves() > 0 &&
				event->GetPlaybackCloseCaptionToken(token, sizeof(token)))
				CBaseEntity::PrecacheScriptSound(token);
		}
		else if (event->GetType() == CChoreoEvent::SUBSCENE && !scene->IsSubScene() && !event->GetSubScene())
		{
			CChoreoScene* sub = LoadScene(event->GetParameters());
			if (sub)
			{
				sub->SetSubScene(true);
				event->SetSubScene(sub);
				PrecacheScene(sub);
			}
		}
	}
}

void CSceneEntity::UnloadScene()
{
	if (!m_pScene)
		return;
	ClearSceneEvents(m_pScene, false);
	for (int i = 0; i < m_pScene->GetNumActors(); ++i)
		if (CBaseFlex* actor = FindActorByIndex(i))
			actor->RemoveChoreoScene(m_pScene);
	delete m_pScene;
	m_pScene = nullptr;
}

void CSceneEntity::Activate()
{
	if (m_bGenerated && !m_pScene)
	{
		CBaseFlex* actor = dynamic_cast<CBaseFlex*>(m_hActor.Get());
		m_pScene = GenerateSceneForSound(actor, m_iszSoundName != STRING_NONE ? STRING(m_iszSoundName) : "");
	}
	BaseClass::Activate();
	if (CSceneManager* manager = GetSceneManager())
		manager->AddSceneEntity(this);
}

void CSceneEntity::UpdateOnRemove()
{
	UnloadScene();
	BaseClass::UpdateOnRemove();
	if (CSceneManager* manager = ExistingSceneManager())
		manager->RemoveSceneEntity(this);
}

void CSceneEntity::ReloadScene()
{
	CancelPlayback();
	Msg("Reloading %s from disk\n", GetSceneFile());
	UnloadScene();
	m_pScene = LoadScene(GetSceneFile());
}

// --- inputs ----------------------------------------------------------------------------------------------------

void CSceneEntity::InputStartPlayback(InputData& data)
{
	if (m_bIsPlayingBack || m_bWaitingForActor)
		return;
	ClearActivatorTargets();
	m_hActivator = data.pActivator;
	StartPlayback();
}

void CSceneEntity::InputPausePlayback(InputData&)
{
	PausePlayback();
	m_bPausedViaInput = true;
}

void CSceneEntity::InputResumePlayback(InputData&) { ResumePlayback(); }

void CSceneEntity::InputCancelPlayback(InputData&) { CancelPlayback(); }

void CSceneEntity::InputStopWaitingForActor(InputData&)
{
	if (!m_bIsPlayingBack)
		m_bWaitingForActor = false;
}

void CSceneEntity::InputInterjectResponse(InputData& data)
{
	if (!m_pScene)
		return;
	std::vector<CAI_BaseActor*> candidates;
	for (int i = 0; i < m_pScene->GetNumActors(); ++i)
	{
		CAI_BaseActor* actor = dynamic_cast<CAI_BaseActor*>(FindActorByIndex(i));
		if (actor && IsAlive(actor))
			candidates.push_back(actor);
	}
	if (candidates.empty() || !m_bIsPlayingBack)
		return;

	char modifiers[512];
	snprintf(modifiers, sizeof(modifiers), "scene:%s", GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "");
	const char* concept = data.value.String();
	struct Answer
	{
		AI_Response* response;
		CAI_BaseActor* actor;
	};
	std::vector<Answer> answers;
	for (CAI_BaseActor* actor : candidates)
	{
		CAI_Expresser* expresser = actor->GetExpresser();
		AI_Response* response = expresser ? expresser->FindResponseForConcept(concept, modifiers) : nullptr;
		if (!response)
			continue;
		const float duration = CAI_Expresser::ResponseDuration(actor, *response);
		if (duration > 0.0f && actor->PermitResponses(duration))
			answers.push_back({response, actor});
		else
			delete response;
	}
	if (answers.empty())
		return;
	const int chosen = enginerandom ? enginerandom->RandomInt(0, static_cast<int>(answers.size()) - 1) : 0;
	for (int i = 0; i < static_cast<int>(answers.size()); ++i)
		if (i != chosen)
			delete answers[i].response;
	answers[chosen].actor->GetExpresser()->SpeakDispatchResponse(concept, answers[chosen].response);
}

// --- playback --------------------------------------------------------------------------------------------------

string_t& CSceneEntity::TargetName(int slot)
{
	string_t* const names[] = {&m_iszTarget1, &m_iszTarget2, &m_iszTarget3, &m_iszTarget4,
							   &m_iszTarget5, &m_iszTarget6, &m_iszTarget7, &m_iszTarget8};
	return *names[slot];
}

EHANDLE& CSceneEntity::TargetHandle(int slot)
{
	EHANDLE* const handles[] = {&m_hTarget1, &m_hTarget2, &m_hTarget3, &m_hTarget4,
								&m_hTarget5, &m_hTarget6, &m_hTarget7, &m_hTarget8};
	return *handles[slot];
}

COutputEvent& CSceneEntity::TriggerOutput(int slot)
{
	COutputEvent* const outputs[] = {&m_OnTrigger1, &m_OnTrigger2, &m_OnTrigger3, &m_OnTrigger4,
									 &m_OnTrigger5, &m_OnTrigger6, &m_OnTrigger7, &m_OnTrigger8};
	return *outputs[slot];
}

void CSceneEntity::ClearActivatorTargets()
{
	for (int i = 0; i < 8; ++i)
	{
		const char* key = TargetName(i) != STRING_NONE ? STRING(TargetName(i)) : "";
		if (strcasecmp(key, "!activator") != 0)
			continue;
		m_hActorList.Purge();
		TargetHandle(i) = nullptr;
	}
}

void CSceneEntity::StartPlayback()
{
	if (!m_pScene || m_bIsPlayingBack)
		return;
	for (int i = 0; i < m_pScene->GetNumActors(); ++i)
	{
		CAI_BaseNPC* npc = AsNPC(FindActorByIndex(i));
		if (!npc)
			continue;
		if (!IsAlive(npc))
			return;
		if (m_BusyActor == 1)
		{
			CAI_Expresser* expresser = npc->GetExpresser();
			if (expresser && expresser->IsSpeaking())
			{
				m_bWaitingForActor = true;
				return;
			}
		}
		npc->AddChoreoScene(m_pScene);
	}
	m_bWaitingForActor = false;
	m_bIsPlayingBack = true;
	m_bPaused = false;
	m_flCurrentTime = 0.0f;
	m_pScene->ResetSimulation(true, 0.0f, 0.0f);
	ClearInterrupt();
	ClearSceneEvents(m_pScene, false);
	m_OnStart.FireOutput(this, this);
	CUtlSymbolTable symbols(0, 32, false);
	SpeechPrefetchTree tree;
	BuildSpeechPrefetchList(m_pScene, symbols, tree, 0.0f);
	PrefetchSpeechSounds(symbols, tree);
}

void CSceneEntity::ThinkScene()
{
	m_pScene->SetSpeechLatency(m_pcvSndMixahead ? m_pcvSndMixahead->GetFloat() : 0.1f);
	m_bLoopPending = false;
	m_pScene->Think(m_flCurrentTime);
	// The scene ends its step at the time it was asked for: a loop's jump is made again after it.
	if (m_bLoopPending && m_pScene)
		m_pScene->SetTime(m_flLoopTarget);
	m_bLoopPending = false;
}

void CSceneEntity::DoThink(float frameTime)
{
	CheckInterruptCompletion();
	if (m_bWaitingForActor)
		StartPlayback();
	if (!m_pScene || !m_bIsPlayingBack)
		return;
	if (m_bPaused)
	{
		// The pause is measured in the steps the manager gives.
		m_flFrameTime = frameTime;
		PauseThink();
		return;
	}
	m_flFrameTime = frameTime;
	ThinkScene();
	m_flCurrentTime += m_flFrameTime;
	if (!m_pScene)
		return;
	if (!m_bPaused)
	{
		if (m_pScene->SimulationFinished())
		{
			OnSceneFinished(false, true);
			if (m_pScene)
				ResetActorSequences(m_pScene);
		}
		return;
	}
	m_flCurrentTime = m_pScene->GetTime();
}

void CSceneEntity::ResetActorSequences(CChoreoScene* scene)
{
	for (int i = 0; i < scene->GetNumActors(); ++i)
	{
		CBaseFlex* actor = FindActorByIndex(i);
		if (!actor || actor->IsNPC())
			continue;
		actor->ResetSequence(actor->SelectWeightedSequence(ACT_IDLE));
		if (actor->GetCycle() != 0.0f)
			actor->SetCycle(0.0f);
	}
	if (scene->IsSubScene())
		return;
	for (int i = 0; i < scene->GetNumEvents(); ++i)
	{
		CChoreoEvent* event = scene->GetEvent(i);
		if (event->GetType() == CChoreoEvent::SUBSCENE && event->GetSubScene())
			ResetActorSequences(event->GetSubScene());
	}
}

void CSceneEntity::PausePlayback()
{
	if (m_bIsPlayingBack && !m_bPaused)
		m_bPaused = true;
}

void CSceneEntity::ResumePlayback()
{
	if (!m_bIsPlayingBack || !m_bPaused || !m_pScene)
		return;
	m_pScene->ResumeSimulationFromPause();
	m_bPaused = false;
	m_bPausedViaInput = false;
}

void CSceneEntity::CancelPlayback()
{
	if (!m_bIsPlayingBack)
		return;
	m_bIsPlayingBack = false;
	m_bPaused = false;
	m_OnCanceled.FireOutput(this, this);
	OnSceneFinished(true, false);
}

void CSceneEntity::PauseThink()
{
	if (!m_pScene || m_bInterrupted || m_bPausedViaInput)
		return;
	if (m_pScene->CheckEventCompletion())
	{
		if (m_nAutomatedAction == SCENE_ACTION_CANCEL)
			CancelPlayback();
		else
			ResumePlayback();
	}
	else if (m_bAutomated)
	{
		// The entity never thinks itself: the manager's step is the time that passed.
		m_flAutomationTime += m_flFrameTime;
		if (m_flAutomationDelay > 0.0f && m_flAutomationTime < m_flAutomationDelay)
			return;
		switch (m_nAutomatedAction)
		{
		case SCENE_ACTION_CANCEL:
			Scene_Printf("%s : Automatically canceling playback\n", GetSceneFile());
			CancelPlayback();
			break;
		case SCENE_ACTION_RESUME:
			Scene_Printf("%s : Automatically resuming playback\n", GetSceneFile());
			ResumePlayback();
			break;
		default:
			Scene_Printf("%s : Unknown action %i, automatically resuming playback\n", GetSceneFile(),
						m_nAutomatedAction);
			ResumePlayback();
			break;
		}
	}
	else
		return;
	m_bAutomated = false;
	m_nAutomatedAction = SCENE_ACTION_UNKNOWN;
	m_flAutomationTime = 0.0f;
	m_flAutomationDelay = 0.0f;
	m_bPausedViaInput = false;
}

void CSceneEntity::OnSceneFinished(bool canceled, bool fireOutput)
{
	if (!m_pScene)
		return;
	// Copied first: a told scene may finish in turn and touch this list.
	CUtlVector<EHANDLE> notify;
	for (int i = 0; i < m_hNotifySceneCompletion.Count(); ++i)
		notify.AddToTail(m_hNotifySceneCompletion[i]);
	m_hNotifySceneCompletion.Purge();
	for (int i = 0; i < notify.Count(); ++i)
		if (CSceneEntity* other = dynamic_cast<CSceneEntity*>(notify[i].Get()))
			other->InterruptingSceneFinished(this);

	m_pScene->ResetSimulation(true, 0.0f, 0.0f);
	m_bIsPlayingBack = false;
	m_bPaused = false;
	m_flCurrentTime = 0.0f;
	ClearInterrupt();
	if (fireOutput && !m_bCompletedEarly)
		m_OnCompletion.FireOutput(this, this);
	ClearSceneEvents(m_pScene, canceled);
	for (int i = 0; i < m_pScene->GetNumActors(); ++i)
		if (CBaseFlex* actor = FindActorByIndex(i))
			actor->RemoveChoreoScene(m_pScene);
}

void CSceneEntity::ClearSceneEvents(CChoreoScene* scene, bool canceled)
{
	if (!scene)
		return;
	for (int i = 0; i < scene->GetNumActors(); ++i)
		if (CBaseFlex* actor = FindActorByIndex(i))
			actor->ClearSceneEvents(scene, canceled);
	if (scene->IsSubScene())
		return;
	for (int i = 0; i < scene->GetNumEvents(); ++i)
	{
		CChoreoEvent* event = scene->GetEvent(i);
		if (event->GetType() == CChoreoEvent::SUBSCENE && event->GetSubScene())
			ClearSceneEvents(event->GetSubScene(), canceled);
	}
}

bool CSceneEntity::HasUnplayedSpeech() const { return m_pScene && m_pScene->HasUnplayedSpeech(); }

// --- interruption -------------------------------------------------------------------------------------------

void CSceneEntity::ClearInterrupt()
{
	m_nInterruptCount = 0;
	m_bInterrupted = false;
	m_hInterruptScene = nullptr;
}

bool CSceneEntity::InterruptPlayback(CSceneEntity* interruptor)
{
	if (m_nInterruptCount < 1 || m_bInterrupted)
		return false;
	m_bInterrupted = true;
	m_hInterruptScene = interruptor;
	m_bInterruptSceneFinished = false;
	if (interruptor)
		interruptor->AddNotifySceneCompletion(this);
	PausePlayback();
	return true;
}

void CSceneEntity::AddNotifySceneCompletion(CSceneEntity* scene)
{
	EHANDLE handle = scene;
	for (int i = 0; i < m_hNotifySceneCompletion.Count(); ++i)
		if (m_hNotifySceneCompletion[i] == handle)
			return;
	m_hNotifySceneCompletion.AddToTail(handle);
}

void CSceneEntity::CheckInterruptCompletion()
{
	if (!m_bInterrupted)
		return;
	if (m_hInterruptScene.Get() && !m_bInterruptSceneFinished)
		return;
	m_bInterrupted = false;
	m_hInterruptScene = nullptr;
	ResumePlayback();
}

void CSceneEntity::InterruptingSceneFinished(CSceneEntity*)
{
	m_bInterruptSceneFinished = true;
	CheckInterruptCompletion();
}

// --- names -------------------------------------------------------------------------------------------------------

CBaseFlex* CSceneEntity::FindActorByIndex(int index)
{
	if (!m_pScene)
		return nullptr;
	if (m_hActorList.Count() == 0)
	{
		for (int i = 0; i < m_pScene->GetNumActors(); ++i)
			m_hActorList.AddToTail(EHANDLE());
	}
	if (index < 0 || index >= m_hActorList.Count())
	{
		DevWarning("Scene %s has %d actors, but scene entity only has %d actors\n", GetSceneFile(),
				   m_pScene->GetNumActors(), m_hActorList.Count());
		return nullptr;
	}
	CBaseEntity* cached = m_hActorList[index].Get();
	if (cached && IsAlive(cached))
		return dynamic_cast<CBaseFlex*>(cached);
	CChoreoActor* sceneActor = m_pScene->GetActor(index);
	if (!sceneActor)
		return nullptr;
	CBaseFlex* found = FindNamedActor(sceneActor->GetName());
	if (found)
		m_hActorList[index] = found;
	return found;
}

CBaseFlex* CSceneEntity::FindActorForChoreoActor(CChoreoActor* actor)
{
	if (!m_pScene)
		return nullptr;
	const int index = m_pScene->FindActorIndex(actor);
	if (index >= 0)
		return FindActorByIndex(index);
	// A sub-scene's actors are its own: they are found by name.
	return actor ? FindNamedActor(actor->GetName()) : nullptr;
}

CBaseFlex* CSceneEntity::FindNamedActor(const char* name)
{
	return dynamic_cast<CBaseFlex*>(FindNamedEntity(name, nullptr, true));
}

bool CSceneEntity::InvolvesActor(CBaseEntity* actor)
{
	if (!m_pScene || !actor)
		return false;
	for (int i = 0; i < m_pScene->GetNumActors(); ++i)
		if (FindActorByIndex(i) == actor)
			return true;
	return false;
}

CBaseEntity* CSceneEntity::FindNamedEntity(const char* name, CBaseEntity* actor, bool flexOnly)
{
	if (!name)
		name = "";
	if (!strcasecmp(name, "Player") || !strcasecmp(name, "!player"))
		return g_engineGlobals && g_engineGlobals->maxClients == 1 ? static_cast<CBaseEntity*>(UTIL_GetLocalPlayer())
																	: nullptr;
	if (!strncasecmp(name, "!target", 7) && name[7] >= '1' && name[7] <= '8' && name[8] == 0)
	{
		const int slot = name[7] - '1';
		EHANDLE& target = TargetHandle(slot);
		if (!target.Get())
			target = FindNamedTarget(TargetName(slot), flexOnly);
		return target.Get();
	}
	if (CAI_BaseNPC* npc = AsNPC(actor))
		return npc->FindNamedEntity(name);
	return gEntList.FindEntityByName(nullptr, name, nullptr, actor);
}

CBaseEntity* CSceneEntity::FindNamedTarget(string_t name, bool flexOnly)
{
	const char* text = name != STRING_NONE ? STRING(name) : "";
	if (!strcasecmp(text, "!activator"))
		return m_hActivator.Get();
	if (!strchr(text, '*'))
		return gEntList.FindEntityByName(nullptr, text);
	for (CBaseEntity* found = gEntList.FindEntityByName(nullptr, text); found;
		 found = gEntList.FindEntityByName(found, text))
	{
		if (!flexOnly || dynamic_cast<CBaseFlex*>(found))
			return found;
	}
	return nullptr;
}

// --- restoring ---------------------------------------------------------------------------------------------

void CSceneEntity::OnRestore()
{
	BaseClass::OnRestore();
	if (!m_pScene || !m_bIsPlayingBack)
		return;
	for (int i = 0; i < m_pScene->GetNumActors(); ++i)
		if (CAI_BaseNPC* npc = AsNPC(FindActorByIndex(i)))
			npc->AddChoreoScene(m_pScene);
	const bool paused = m_bPaused;
	m_bPaused = false;
	m_pScene->ResetSimulation(true, m_flCurrentTime - 0.001f, m_flCurrentTime);
	m_pScene->SetTime(m_flCurrentTime - 0.001f);
	ClearInterrupt();
	m_bRestoring = true;
	DoThink(0.001f);
	m_bRestoring = false;
	if (paused)
		PausePlayback();
}
