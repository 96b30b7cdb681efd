// Scenes NPCs start for themselves (one scene file, or one sound wrapped in a
// scene) that play once and go, and the hidden manager that steps every scene
// entity each tick, answers which actors are in scenes and replays the lines a
// restore cut off.
#include "server/scenes/scenemanager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_schedule.h"
#include "server/animation/baseflex.h"
#include "server/entry/createentity.h"
#include "server/entry/server_clock.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreochannel.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/sceneentity.h"
#include "shared/sound/emitsound.h"

namespace
{
// Longest step, in seconds, that a scene may advance in one manager think. After a gap of 0.5 the
// scenes move on by 0.1, so a hitch delays events and does not skip a stretch of the scene.
const float kMaxSceneStep = 0.1f;
// Age in seconds beyond which a queued line is dropped. One exactly 10 seconds old is still
// replayed.
const float kMaxReplayAge = 10.0f;

// The cast is unchecked, which holds because AddSceneEntity takes nothing but CSceneEntity
// pointers. A handle whose entity is gone gives null, so callers must test the result.
CSceneEntity* SceneAt(const EHANDLE& handle) { return static_cast<CSceneEntity*>(handle.Get()); }

// Gives null both when the entity can't be created and when it is of another class.
CInstancedSceneEntity* CreateInstancedScene()
{
	return dynamic_cast<CInstancedSceneEntity*>(CreateEntityByName("instanced_scripted_scene"));
}
} // namespace

// --- the instanced scene -----------------------------------------------------------------------------------

DATA_BEGIN(CInstancedSceneEntity)
DATA_FIELD(m_hOwner, FIELD_EHANDLE)
DATA_FIELD(m_bHadOwner, FIELD_BOOLEAN)
DATA_FIELD(m_flPostSpeakDelay, FIELD_FLOAT)
DATA_AUTO_ARRAY(m_szInstanceFilename, FIELD_CHARACTER)
DATA_FIELD(m_bIsBackground, FIELD_BOOLEAN)
DATA_END()

QV_ENTITY_FACTORY(instanced_scripted_scene, CInstancedSceneEntity);

// Null and empty names both end as STRING_NONE, and a name longer than the buffer is cut. Because
// m_iszSceneFile refers to the buffer itself, the name is valid only as long as this entity.
void CInstancedSceneEntity::SetInstanceFilename(const char* name)
{
	snprintf(m_szInstanceFilename, sizeof(m_szInstanceFilename), "%s", name ? name : "");
	// The name lives in the scene's own buffer: a client naming ever new scenes must not fill the level's pool.
	m_iszSceneFile = m_szInstanceFilename[0] ? MAKE_STRING(m_szInstanceFilename) : STRING_NONE;
}

void CInstancedSceneEntity::OnRestore()
{
	// m_bHadOwner tells a scene whose owner did not survive the restore from one started without
	// an owner. The first is removed, while the second carries on with a null handle.
	if (m_bHadOwner && !m_hOwner.Get())
	{
		UTIL_Remove(this);
		return;
	}
	// The scene name must refer to this object's buffer again, and this is done before the base
	// class restores so that it sees the right name.
	if (m_szInstanceFilename[0])
		m_iszSceneFile = MAKE_STRING(m_szInstanceFilename);
	if (m_pScene)
		m_pScene->SetBackground(m_bIsBackground);
	BaseClass::OnRestore();
}

// One step of the scene's life. The entity stays while it is paused or still simulating. With no
// scene, no playback, a lost owner or a finished simulation, control reaches the removal at the
// end.
void CInstancedSceneEntity::DoThink(float frameTime)
{
	CheckInterruptCompletion();
	if (m_pScene && m_bIsPlayingBack && (!m_bHadOwner || m_hOwner.Get()))
	{
		// A paused scene returns before the clock is advanced, so m_flCurrentTime stands still,
		// and it also escapes the removal below.
		if (m_bPaused)
		{
			m_flFrameTime = frameTime;
			PauseThink();
			return;
		}
		// The scene thinks at the time reached so far and the clock moves afterwards. With
		// m_flCurrentTime at 1.0 and a step of 0.05, events are handled for 1.0 and the next step
		// starts from 1.05.
		ThinkScene();
		m_flCurrentTime += frameTime;
		// m_pScene is tested again because thinking may have dropped it. In that case the entity
		// is left for the next step, which finds no scene and removes it.
		if (!m_pScene || !m_pScene->SimulationFinished())
			return;
		OnSceneFinished(false, false);
	}
	UTIL_Remove(this);
}

// With an NPC as owner the name is ignored: every actor in the scene file resolves to that NPC, so
// one file can serve many speakers. Without one, the name is looked up among the entities.
CBaseFlex* CInstancedSceneEntity::FindNamedActor(const char* name)
{
	CBaseEntity* owner = m_hOwner.Get();
	if (owner && owner->IsNPC())
		return dynamic_cast<CBaseFlex*>(owner);
	return dynamic_cast<CBaseFlex*>(FindNamedEntity(name, nullptr, true));
}

// The owner NPC's own lookup has the first say, and the general search runs only when it finds
// nothing. The call is qualified with CSceneEntity so that it goes straight to the base version.
CBaseEntity* CInstancedSceneEntity::FindOwnerNamedEntity(const char* name)
{
	CBaseEntity* owner = m_hOwner.Get();
	if (owner && owner->IsNPC())
		if (CBaseEntity* found = static_cast<CAI_BaseNPC*>(owner)->FindNamedEntity(name))
			return found;
	return CSceneEntity::FindNamedEntity(name, nullptr, false);
}

// Decides whether a scene may move or turn its actor. The NPC must be in the generic scene
// schedule, or in one that an idle interrupt may break, so that a scene doesn't fight over an NPC
// busy with something else. A null or non-NPC actor is refused, which is why the dispatchers can
// use the pointer after a true result.
bool CInstancedSceneEntity::AcceptsScriptedMovement(CBaseFlex* actor)
{
	if (actor && actor->IsNPC())
	{
		CAI_BaseNPC* npc = static_cast<CAI_BaseNPC*>(static_cast<CBaseEntity*>(actor));
		if (npc->IsCurSchedule(SCHED_SCENE_GENERIC, false))
			return true;
		CAI_Schedule* schedule = npc->GetCurSchedule();
		if (schedule && schedule->HasInterrupt(COND_IDLE_INTERRUPT))
			return true;
	}
	Scene_Printf("%s : event suppressed\n", GetSceneFile());
	return false;
}

void CInstancedSceneEntity::DispatchStartMoveTo(CChoreoScene* scene, CBaseFlex* actor, CBaseEntity* target,
												CChoreoEvent* event)
{
	if (AcceptsScriptedMovement(actor))
		actor->AddSceneEvent(scene, event, target);
}

void CInstancedSceneEntity::DispatchEndMoveTo(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	if (AcceptsScriptedMovement(actor))
		actor->RemoveSceneEvent(scene, event, m_bRestoring);
}

void CInstancedSceneEntity::DispatchStartFace(CChoreoScene* scene, CBaseFlex* actor, CBaseEntity* target,
											  CChoreoEvent* event)
{
	if (AcceptsScriptedMovement(actor))
		actor->AddSceneEvent(scene, event, target);
}

void CInstancedSceneEntity::DispatchEndFace(CChoreoScene* scene, CBaseFlex* actor, CChoreoEvent* event)
{
	if (AcceptsScriptedMovement(actor))
		actor->RemoveSceneEvent(scene, event, m_bRestoring);
}

// Builds in memory the smallest scene that speaks one sound: one actor, one channel and one SPEAK
// event. The caller gets the new scene, or null when the sound has no positive duration or an
// allocation fails.
CChoreoScene* CSceneEntity::GenerateSceneForSound(CBaseFlex* actor, const char* soundName)
{
	string_t model = actor ? actor->GetModelName() : STRING_NONE;
	// The duration may depend on the speaker's model, so that is passed along, or an empty string
	// if there is none.
	const float duration = CBaseEntity::GetSoundDuration(soundName, model != STRING_NONE ? STRING(model) : "");
	if (duration <= 0.0f)
	{
		Warning("CSceneEntity::GenerateSceneForSound:  Couldn't determine duration of %s\n", soundName);
		return nullptr;
	}
	CChoreoScene* scene = new (std::nothrow) CChoreoScene(&m_SceneCallback);
	if (!scene)
	{
		Warning("CSceneEntity::GenerateSceneForSound:  Failed to allocated new scene!!!\n");
		return nullptr;
	}
	scene->SetPrintFunc(Scene_Printf);
	CChoreoActor* sceneActor = scene->AllocActor();
	CChoreoChannel* channel = scene->AllocChannel();
	CChoreoEvent* event = scene->AllocEvent();
	if (!sceneActor || !channel || !event)
	{
		Warning("CSceneEntity::GenerateSceneForSound:  Alloc of actor, channel, or event failed!!!\n");
		// Actor, channel and event came from the scene's own Alloc calls, so only the scene is
		// deleted here.
		delete scene;
		return nullptr;
	}
	sceneActor->SetName("!self");
	sceneActor->SetActive(true);
	channel->SetName(GetSceneFile());
	channel->SetActor(sceneActor);
	sceneActor->AddChannel(channel);
	event->SetType(CChoreoEvent::SPEAK);
	event->SetName(soundName);
	event->SetParameters(soundName);
	// The event spans the whole sound: a duration of 2.5 gives a start of 0 and an end of 2.5,
	// before SnapTimes adjusts them.
	event->SetStartTime(0.0f);
	event->SetUsingRelativeTag(false);
	event->SetEndTime(duration);
	event->SnapTimes();
	// Links are set in both directions: the channel lists the event, and the event knows its
	// channel and actor.
	channel->AddEvent(event);
	event->SetChannel(channel);
	event->SetActor(sceneActor);
	return scene;
}

// --- the manager --------------------------------------------------------------------------------------------

DATA_BEGIN(CSceneManager)
DATA_UTLVECTOR(m_ActiveScenes, FIELD_EHANDLE)
DATA_END()

QV_ENTITY_FACTORY(scene_manager, CSceneManager);

namespace
{
// Being a handle, this reads as null once the manager entity is gone, and GetSceneManager then
// makes a new one.
EHANDLE s_manager;

} // namespace

// Questions and cancellations never make the manager: without one no scene runs.
CSceneManager* ExistingSceneManager() { return static_cast<CSceneManager*>(s_manager.Get()); }

CSceneManager* GetSceneManager()
{
	if (CSceneManager* manager = ExistingSceneManager())
		return manager;
	CSceneManager* manager = dynamic_cast<CSceneManager*>(CreateEntityByName("scene_manager"));
	if (!manager)
		return nullptr;
	// Stored before Spawn, so that a lookup made while spawning finds this manager and does not
	// create a second.
	s_manager = manager;
	manager->Spawn();
	return manager;
}

void CSceneManager::Spawn()
{
	BaseClass::Spawn();
	// Tick 0 means "never": a manager made as the level starts thinks on the first tick.
	SetNextThink(std::max(Now(), g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.0f));
}

int CSceneManager::ObjectCaps() { return (BaseClass::ObjectCaps() & ~0x2) | CAPS_DONT_SAVE; }

void CSceneManager::Think()
{
	// The next think is booked before the early returns, so the manager keeps running while AI is
	// disabled and scenes continue once it is enabled again.
	SetNextThink(Now() + 0.001f);
	const float frameTime = std::min(Now() - GetLastThink(), kMaxSceneStep);
	if (CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI)
		return;
	bool sawDead = false;
	for (int i = 0; i < m_ActiveScenes.Count(); ++i)
	{
		CSceneEntity* scene = SceneAt(m_ActiveScenes[i]);
		if (!scene)
		{
			// Dead entries are only noted here. Removing them inside the loop would upset the
			// index and the count comparison below.
			sawDead = true;
			continue;
		}
		// Take scenes A, B, C with B at index 1. If B removes itself, the count drops from 3 to 2
		// and C moves to index 1. Stepping i back to 0 lets the loop's increment land on C, which
		// would otherwise miss this tick.
		const int before = m_ActiveScenes.Count();
		scene->DoThink(frameTime);
		// A scene that removed itself took its place: the next one is there now.
		if (m_ActiveScenes.Count() < before)
			--i;
	}
	if (!sawDead)
		return;
	// Walking from the tail means that each removal shifts only entries already checked.
	for (int i = m_ActiveScenes.Count() - 1; i >= 0; --i)
		if (!m_ActiveScenes[i].Get())
			m_ActiveScenes.Remove(i);
}

// Adding a scene twice has no effect. A duplicate entry would have its DoThink run twice a tick,
// advancing its clock at double speed.
void CSceneManager::AddSceneEntity(CSceneEntity* scene)
{
	EHANDLE handle = scene;
	for (int i = 0; i < m_ActiveScenes.Count(); ++i)
		if (m_ActiveScenes[i] == handle)
			return;
	m_ActiveScenes.AddToTail(handle);
}

void CSceneManager::RemoveSceneEntity(CSceneEntity* scene)
{
	EHANDLE handle = scene;
	for (int i = 0; i < m_ActiveScenes.Count(); ++i)
	{
		if (m_ActiveScenes[i] == handle)
		{
			m_ActiveScenes.Remove(i);
			return;
		}
	}
}

// Holds a line until ReplayQueuedSounds is called. The name is copied into the entry, so the
// caller's string need not outlive the call, and the actor is kept as a handle because it may
// vanish meanwhile.
void CSceneManager::QueueRestoredSound(CBaseEntity* actor, const char* soundName, int soundLevel, float timeInPast)
{
	QueuedSceneSound_t entry;
	entry.actor = actor;
	snprintf(entry.soundName, sizeof(entry.soundName), "%s", soundName ? soundName : "");
	entry.soundLevel = soundLevel;
	entry.timeInPast = timeInPast;
	m_QueuedSceneSounds.AddToTail(entry);
}

// Plays the waiting lines and then empties the queue, skipped entries included, so nothing is
// replayed twice. The argument is unused: who hears a line depends on the filter around its actor.
void CSceneManager::ReplayQueuedSounds(CBaseEntity*)
{
	for (int i = 0; i < m_QueuedSceneSounds.Count(); ++i)
	{
		const QueuedSceneSound_t& entry = m_QueuedSceneSounds[i];
		CBaseEntity* actor = entry.actor.Get();
		if (!actor || entry.timeInPast > kMaxReplayAge)
			continue;
		CPASAttenuationFilter filter(actor, 0.8f);
		EmitSoundParams params;
		params.m_nChannel = 2;
		// This points into the queue entry, so the queue must stay intact until EmitSound has
		// returned. That is why the purge comes after the loop.
		params.m_pSoundName = entry.soundName;
		params.m_flVolume = 1.0f;
		params.m_SoundLevel = entry.soundLevel;
		params.m_nFlags = 0;
		params.m_nPitch = 100;
		params.m_flSoundTime = Now() - entry.timeInPast;
		params.m_bEmitCloseCaption = true;
		CBaseEntity::EmitSound(filter, actor->entindex(), params);
	}
	m_QueuedSceneSounds.Purge();
}

void CSceneManager::RemoveActorFromScenes(CBaseEntity* actor, bool instancedOnly)
{
	const int count = m_ActiveScenes.Count();
	// The live count is checked as well as the starting one, because cancelling playback may
	// shorten the list during the loop.
	for (int i = 0; i < count && i < m_ActiveScenes.Count(); ++i)
	{
		CSceneEntity* scene = SceneAt(m_ActiveScenes[i]);
		if (!scene || (instancedOnly && !dynamic_cast<CInstancedSceneEntity*>(scene)))
			continue;
		if (scene->InvolvesActor(actor))
			scene->CancelPlayback();
	}
}

bool CSceneManager::IsRunningScriptedScene(CBaseEntity* actor, bool ignoreInstanced)
{
	return HasRunningScene(actor, ignoreInstanced, false);
}

bool CSceneManager::IsRunningScriptedSceneWithSpeech(CBaseEntity* actor, bool ignoreInstanced)
{
	return HasRunningScene(actor, ignoreInstanced, true);
}

// Shared search behind both public questions. It stops at the first scene that is playing and
// involves the actor. With withSpeech set, that scene must also have speech still to come.
bool CSceneManager::HasRunningScene(CBaseEntity* actor, bool ignoreInstanced, bool withSpeech)
{
	const int count = m_ActiveScenes.Count();
	for (int i = 0; i < count && i < m_ActiveScenes.Count(); ++i)
	{
		CSceneEntity* scene = SceneAt(m_ActiveScenes[i]);
		if (!scene || !scene->IsPlayingBack())
			continue;
		if (ignoreInstanced && dynamic_cast<CInstancedSceneEntity*>(scene))
			continue;
		if (scene->InvolvesActor(actor) && (!withSpeech || scene->HasUnplayedSpeech()))
			return true;
	}
	return false;
}

void CSceneManager::CancelInstancedScenesOwnedBy(CBaseEntity* owner)
{
	const int count = m_ActiveScenes.Count();
	for (int i = 0; i < count && i < m_ActiveScenes.Count(); ++i)
	{
		CSceneEntity* scene = SceneAt(m_ActiveScenes[i]);
		if (!scene || strcmp(scene->GetClassname(), "instanced_scripted_scene") != 0)
			continue;
		// Ownership is compared, not involvement as in RemoveActorFromScenes. A null owner matches
		// instanced scenes whose handle is empty or whose owner is gone.
		if (static_cast<CInstancedSceneEntity*>(scene)->m_hOwner.Get() == owner)
			scene->CancelPlayback();
	}
}

// --- the free functions ------------------------------------------------------------------------------------

float InstancedScriptedScene(CAI_BaseNPC* npc, const char* sceneFile, EHANDLE* sceneHandle, float postSpeakDelay,
							 bool background)
{
	CInstancedSceneEntity* scene = CreateInstancedScene();
	if (!scene)
	{
		if (sceneHandle)
			*sceneHandle = nullptr;
		return 0.0f;
	}
	char name[128];
	if (npc)
		npc->GenderExpandString(sceneFile ? sceneFile : "", name, sizeof(name));
	else
		snprintf(name, sizeof(name), "%s", sceneFile ? sceneFile : "");
	scene->SetInstanceFilename(name);
	scene->m_hOwner = npc;
	// Recorded apart from the handle, so that a scene started without an NPC is not taken for one
	// whose owner died and removed on its first step.
	scene->m_bHadOwner = npc != nullptr;
	scene->SetPostSpeakDelay(postSpeakDelay);
	DispatchSpawn(scene);
	scene->Activate();
	scene->m_bIsBackground = background;
	if (scene->GetScene())
		scene->GetScene()->SetBackground(background);
	scene->StartPlayback();
	// Success is judged only after StartPlayback, by whether a scene exists. On failure the caller
	// gets a null handle and a length of 0. An entity without a scene is removed by its own
	// DoThink.
	if (!scene->GetScene())
	{
		Warning("Unknown scene specified: \"%s\"\n", scene->m_szInstanceFilename);
		if (sceneHandle)
			*sceneHandle = nullptr;
		return 0.0f;
	}
	if (sceneHandle)
		*sceneHandle = scene;
	return scene->GetScene()->FindStopTime();
}

// The handle alone picks the scene. A handle that is stale or refers to something other than a
// scene is ignored.
void StopScriptedScene(CAI_BaseNPC*, EHANDLE& sceneHandle)
{
	if (CSceneEntity* scene = dynamic_cast<CSceneEntity*>(sceneHandle.Get()))
		scene->CancelPlayback();
}

float InstancedAutoGeneratedSoundScene(CBaseEntity* actor, const char* soundName, EHANDLE* sceneHandle)
{
	if (!actor)
	{
		Warning("InstancedAutoGeneratedSoundScene:  Expecting non-NULL pActor for sound %s\n", soundName);
		return 0.0f;
	}
	CInstancedSceneEntity* scene = CreateInstancedScene();
	if (!scene)
		return 0.0f;
	char name[128];
	snprintf(name, sizeof(name), "AutoGenerated(%s)", soundName ? soundName : "");
	scene->SetInstanceFilename(name);
	scene->m_hOwner = actor;
	scene->m_bHadOwner = true;
	// The flag, sound name and actor are filled in before Spawn, Activate and StartPlayback, so
	// they are in place whenever the scene is built.
	scene->m_bGenerated = true;
	scene->m_iszSoundName = soundName && soundName[0] ? AllocPooledString(soundName) : STRING_NONE;
	scene->m_hActor = actor;
	scene->Spawn();
	scene->Activate();
	scene->StartPlayback();
	if (!scene->GetScene())
	{
		Msg("Couldn't instance scene for sound \"%s\"\n", soundName);
		if (sceneHandle)
			*sceneHandle = nullptr;
		return 0.0f;
	}
	if (sceneHandle)
		*sceneHandle = scene;
	return scene->GetScene()->FindStopTime();
}

void RemoveActorFromScriptedScenes(CBaseEntity* actor, bool instancedOnly)
{
	if (CSceneManager* manager = GetSceneManager())
		manager->RemoveActorFromScenes(actor, instancedOnly);
}

bool IsRunningScriptedScene(CBaseEntity* actor, bool ignoreInstanced)
{
	CSceneManager* manager = GetSceneManager();
	return manager && manager->IsRunningScriptedScene(actor, ignoreInstanced);
}

bool IsRunningScriptedSceneWithSpeech(CBaseEntity* actor, bool ignoreInstanced)
{
	CSceneManager* manager = GetSceneManager();
	return manager && manager->IsRunningScriptedSceneWithSpeech(actor, ignoreInstanced);
}

void CancelInstancedScenesOwnedBy(CBaseEntity* owner)
{
	if (CSceneManager* manager = ExistingSceneManager())
		manager->CancelInstancedScenesOwnedBy(owner);
}

void ReplayRestoredSceneSounds(CBaseEntity* player)
{
	if (CSceneManager* manager = ExistingSceneManager())
		manager->ReplayQueuedSounds(player);
}
