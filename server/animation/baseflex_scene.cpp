// Scene events on an actor: the records the scene entity starts and ends, the
// per-think dispatch by event type, the facial events (flex animation and
// expressions) and the expressions' flex-settings files.
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/baseflex.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/flexscenefile.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/flexanimationtrack.h"

// Keeps a list of records on the actor, one for each event it accepted, and runs them on each
// think. ProcessSceneEvents first decays the flex weights, then hands each record to the handler
// for its event type; flex animation blends into the decayed weights and expressions add to them,
// so the order of the records matters. Gesture and sequence layers are made on the first think,
// not when the event starts. Nothing here owns a scene or event, so a scene's records must be
// cleared before the scene is freed.
ConVar scene_allowoverrides("scene_allowoverrides", "1", 0,
							"When playing back a choreographed scene, allow per-model expression overrides.");

// --- the record ---------------------------------------------------------------------------------------------

ActorSceneEvent_t::ActorSceneEvent_t()
	: m_pEvent(nullptr), m_pScene(nullptr), m_pActor(nullptr), m_bStarted(false), m_iLayer(0), m_iPriority(0),
	  m_nSequence(0), m_bIsPosture(false), SceneEventWeight(0.0f), m_bIsMoving(false), m_bHasArrived(false),
	  m_flInitialYaw(0.0f), m_nSpareKind(0), m_flSpareTimer(0.0f), m_flTargetYaw(0.0f), m_flFacingYaw(0.0f)
{
}

float ActorSceneEvent_t::Ramp(float weight, float step)
{
	weight += step;
	return weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
}

// Sets the starting weight without a ramp: 0 for a background scene that is being suppressed,
// otherwise 1. For a foreground scene the check also stamps the time, so suppression begins before
// the event's first think.
bool ActorSceneEvent_t::InitWeight(CBaseFlex* actor)
{
	bool suppressed = actor->IsSuppressedFlexAnimation(this);
	SceneEventWeight = suppressed ? 0.0f : 1.0f;
	return suppressed;
}

// Fades out twice as fast as it fades in: about five calls from 1 to 0, ten from 0 to 1. The steps
// count calls, not seconds, so it belongs once in each think.
float ActorSceneEvent_t::UpdateWeight(CBaseFlex* actor)
{
	SceneEventWeight = Ramp(SceneEventWeight, actor->IsSuppressedFlexAnimation(this) ? -0.2f : 0.1f);
	return SceneEventWeight;
}

bool CBaseFlex::IsSuppressedFlexAnimation(ActorSceneEvent_t* info)
{
	float now = Now();
	if (info->m_pScene && info->m_pScene->IsBackground())
		return now - 1.5f * ElapsedAnimTime() < m_flLastFlexAnimationTime;
	m_flLastFlexAnimationTime = now;
	return false;
}

// --- starting, checking and ending events ---------------------------------------------------------------------

void CBaseFlex::AddSceneEvent(CChoreoScene* scene, CChoreoEvent* event, CBaseEntity* target)
{
	if (!scene || !event)
	{
		Msg("CBaseFlex::AddSceneEvent:  scene or event was NULL!!!\n");
		return;
	}
	CChoreoActor* actor = event->GetActor();
	if (!actor)
	{
		Msg("CBaseFlex::AddSceneEvent:  event->GetActor() was NULL!!!\n");
		return;
	}
	ActorSceneEvent_t info;
	info.m_pEvent = event;
	info.m_pScene = scene;
	info.m_hTarget = target;
	if (StartSceneEvent(&info, scene, event, actor, target))
		m_SceneEvents.AddToTail(info);
	else
		scene->SceneMsg("CBaseFlex::AddSceneEvent:  event failed\n");
}

// Fills in what the later handlers expect in the record. False means the caller keeps no record,
// so a refused event is neither processed nor cleared.
bool CBaseFlex::StartSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event, CChoreoActor* actor,
								CBaseEntity* target)
{
	switch (event->GetType())
	{
	case CChoreoEvent::EXPRESSION:
	case CChoreoEvent::SPEAK:
		return true;
	case CChoreoEvent::LOOKAT:
		info->m_hTarget = target;
		return true;
	case CChoreoEvent::MOVETO:
		return StartMoveToSceneEvent(info, scene, event, target);
	case CChoreoEvent::GESTURE:
	case CChoreoEvent::SEQUENCE:
	{
		bool gesture = event->GetType() == CChoreoEvent::GESTURE;
		info->m_nSequence = FindEventSequence(scene, event, actor, gesture ? "gesture" : "sequence");
		if (info->m_nSequence < 0)
			return false;
		info->m_pActor = actor;
		// -2 means the layer is still to be made. The first think replaces it with a layer index,
		// or with -1 if activation fails, which also prevents another try.
		info->m_iLayer = -2;
		return true;
	}
	case CChoreoEvent::FACE:
		if (!target)
			return false;
		info->m_bIsMoving = false;
		return true;
	case CChoreoEvent::FLEXANIMATION:
		info->InitWeight(this);
		return true;
	default:
		return false;
	}
}

// Ends one event as completed, not canceled. Returning right after Remove matters, since the list
// has shifted and the reference into it is stale.
void CBaseFlex::RemoveSceneEvent(CChoreoScene* scene, CChoreoEvent* event, bool fastKill)
{
	for (int i = 0; i < m_SceneEvents.Count(); ++i)
	{
		ActorSceneEvent_t& info = m_SceneEvents[i];
		if (info.m_pScene == scene && info.m_pEvent == event && ClearSceneEvent(&info, fastKill, false))
		{
			m_SceneEvents.Remove(i);
			return;
		}
	}
}

void CBaseFlex::ClearSceneEvents(CChoreoScene* scene, bool canceled)
{
	if (!scene)
	{
		// Without a scene the list is emptied with no call to ClearSceneEvent, so layers, walks
		// and sounds stay as they are.
		m_SceneEvents.RemoveAll();
		return;
	}
	// Runs backwards because Remove shifts later records down; a forward loop would skip the one
	// after each removal.
	for (int i = m_SceneEvents.Count() - 1; i >= 0; --i)
	{
		ActorSceneEvent_t& info = m_SceneEvents[i];
		if (info.m_pScene != scene)
			continue;
		ClearSceneEvent(&info, false, canceled);
		m_SceneEvents.Remove(i);
	}
}

bool CBaseFlex::ClearSceneEvent(ActorSceneEvent_t* info, bool fastKill, bool canceled)
{
	CChoreoEvent* event = info->m_pEvent;
	switch (event->GetType())
	{
	case CChoreoEvent::GESTURE:
	case CChoreoEvent::SEQUENCE:
		if (info->m_iLayer >= 0)
		{
			if (fastKill)
				FastRemoveLayer(info->m_iLayer);
			else if (event->GetType() == CChoreoEvent::GESTURE)
				FadeOutLayer(info->m_iLayer, canceled ? 0.5f : 0.1f);
			else
				FadeOutLayer(info->m_iLayer, 0.3f);
		}
		return true;
	case CChoreoEvent::MOVETO:
		// A walk cut short, or one that was to stop short of its target, ends here.
		if (CAI_BaseNPC* npc = GetNPC())
		{
			if (npc->IsMoving() && (canceled || event->GetDistanceToTarget() > 0.0f))
				npc->GetNavigator()->StopMoving();
		}
		return true;
	case CChoreoEvent::SPEAK:
		if (canceled)
			StopSound(event->GetParameters());
		return true;
	case CChoreoEvent::EXPRESSION:
	case CChoreoEvent::LOOKAT:
	case CChoreoEvent::FACE:
	case CChoreoEvent::FLEXANIMATION:
	case CChoreoEvent::GENERIC:
		return true;
	default:
		return false;
	}
}

// Answers whether the event may count as finished. An event with no record, refused or already
// removed, gives true and so cannot hold its scene up.
bool CBaseFlex::CheckSceneEvent(float currentTime, CChoreoScene* scene, CChoreoEvent* event)
{
	for (int i = 0; i < m_SceneEvents.Count(); ++i)
	{
		ActorSceneEvent_t& info = m_SceneEvents[i];
		if (info.m_pScene == scene && info.m_pEvent == event)
			return CheckSceneEventCompletion(&info, currentTime, scene, event);
	}
	return true;
}

bool CBaseFlex::CheckSceneEventCompletion(ActorSceneEvent_t* info, float currentTime, CChoreoScene* scene,
										  CChoreoEvent* event)
{
	// Only a move-to event may hold its scene back, and only for an NPC that walks.
	CAI_BaseNPC* npc = GetNPC();
	if (event->GetType() != CChoreoEvent::MOVETO || !npc)
		return true;
	if (npc->GetNavigator()->IsGoalActive())
	{
		// A walk still under way passes if it should end in time: with the event ending at 6.0 and
		// the scene at 4.5, 1.2 s left to walk passes and 2.0 s does not.
		const float toGoal = npc->GetTimeToNavGoal();
		return toGoal > 0.0f && toGoal <= event->GetEndTime() - currentTime;
	}
	return info->m_bHasArrived;
}

// --- the think ----------------------------------------------------------------------------------------------------

void CBaseFlex::ProcessSceneEvents()
{
	int count = GetNumFlexControllers();
	if (count > STUDIO_MAX_FLEX_CTRLS)
		count = STUDIO_MAX_FLEX_CTRLS;
	// Decay comes before the events, so a controller that nothing drives any more relaxes towards
	// 0. An expression that adds 0.2 on each think reads 0.2 first, then 0.2 * 0.95 + 0.2 = 0.39.
	for (int i = 0; i < count; ++i)
		SetFlexWeight(i, GetFlexWeight(i) * 0.95f);

	for (int i = 0; i < m_SceneEvents.Count(); ++i)
	{
		ActorSceneEvent_t& info = m_SceneEvents[i];
		// A handler that returns false leaves the record unstarted, so first-think work such as
		// taking the initial yaw is done again on the next think.
		if (ProcessSceneEvent(&info, info.m_pScene, info.m_pEvent))
			info.m_bStarted = true;
	}
	// Cleared only after the loop, because each gesture and sequence record reads it to re-sort
	// its own layer.
	m_bUpdateLayerPriorities = false;
}

bool CBaseFlex::ProcessSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
	switch (event->GetType())
	{
	case CChoreoEvent::EXPRESSION:
		ProcessExpression(scene, event, !info->m_bStarted);
		return true;
	case CChoreoEvent::LOOKAT:
		return ProcessLookAtSceneEvent(info, scene, event);
	case CChoreoEvent::MOVETO:
		return ProcessMoveToSceneEvent(info, scene, event);
	case CChoreoEvent::SPEAK:
		return true;
	case CChoreoEvent::GESTURE:
		return ProcessGestureSceneEvent(info, scene, event);
	case CChoreoEvent::SEQUENCE:
		return ProcessSequenceSceneEvent(info, scene, event);
	case CChoreoEvent::FACE:
		return ProcessFaceSceneEvent(info, scene, event);
	case CChoreoEvent::FLEXANIMATION:
		if (event->HasEndTime())
			ProcessFlexAnimation(info, scene, event);
		return true;
	default:
		Msg("unknown type %d in ProcessSceneEvent()\n", static_cast<int>(event->GetType()));
		return false;
	}
}

void CBaseFlex::ProcessFlexAnimation(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
	const int tracks = event->GetNumFlexAnimationTracks();
	// Names are looked up once and the result is kept on the event. A combo track drives two
	// controllers, right_ as side 0 and left_ as side 1; a name the model lacks gives -1 and is
	// skipped below.
	if (!event->GetTrackLookupSet())
	{
		char name[160];
		for (int i = 0; i < tracks; ++i)
		{
			CFlexAnimationTrack* track = event->GetFlexAnimationTrack(i);
			if (track->IsComboType())
			{
				Q_snprintf(name, sizeof(name), "right_%s", track->GetFlexControllerName());
				track->SetFlexControllerIndex(FindFlexController(name), 0);
				Q_snprintf(name, sizeof(name), "left_%s", track->GetFlexControllerName());
				track->SetFlexControllerIndex(FindFlexController(name), 1);
			}
			else
			{
				track->SetFlexControllerIndex(FindFlexController(track->GetFlexControllerName()), 0);
			}
		}
		event->SetTrackLookupSet(true);
	}

	const float time = scene->GetTime();
	const float weight = info->UpdateWeight(this) * event->GetIntensity(time);
	for (int i = 0; i < tracks; ++i)
	{
		const CFlexAnimationTrack* track = event->GetFlexAnimationTrack(i);
		if (!track->IsTrackActive())
			continue;
		const int sides = track->IsComboType() ? 2 : 1;
		for (int side = 0; side < sides; ++side)
		{
			int controller = track->GetFlexControllerIndex(side);
			if (controller < 0)
				continue;
			float value = track->GetFlexControllerValue(time, side);
			// Blends instead of adding: weight 0.25, track value 0.8 and current value 0.4 give
			// 0.2 + 0.3 = 0.5. At weight 1 the track replaces the value.
			SetFlexWeight(controller, weight * value + (1.0f - weight) * GetFlexWeight(controller));
		}
	}
	info->m_bStarted = true;
}

void CBaseFlex::ProcessExpression(CChoreoScene* scene, CChoreoEvent* event, bool newExpression)
{
	if (!event->HasEndTime())
		return;
	const CFlexSettingsImage* settings = FindSceneFile(event->GetParameters());
	if (!settings)
		return;
	const CFlexSettingsImage* overrides = nullptr;
	if (GetModelName() != STRING_NONE && scene_allowoverrides.GetBool())
	{
		// For models/tests/face.mdl the base name is face, so the file face_test is also looked up
		// as face/face_test. If that finds nothing, the plain settings are used alone.
		char base[128];
		Q_FileBase(STRING(GetModelName()), base, sizeof(base));
		char name[300];
		Q_snprintf(name, sizeof(name), "%s/%s", base, event->GetParameters());
		overrides = FindSceneFile(name);
	}
	AddFlexSetting(event->GetParameters2(), event->GetIntensity(scene->GetTime()), settings, overrides, newExpression);
}

// --- scenes on the actor
// ----------------------------------------------------------------------------------------------

void CBaseFlex::AddChoreoScene(CChoreoScene* scene)
{
	if (m_ActiveChoreoScenes.Find(scene) == -1)
		m_ActiveChoreoScenes.AddToTail(scene);
	m_bUpdateLayerPriorities = true;
}

void CBaseFlex::RemoveChoreoScene(CChoreoScene* scene)
{
	m_ActiveChoreoScenes.FindAndRemove(scene);
	m_bUpdateLayerPriorities = true;
}

// Adds up the actors of the scenes listed ahead, which places later scenes above earlier ones:
// after scenes of 2 and 3 actors the third gets 5. A scene not in the list gets the sum of them
// all.
int CBaseFlex::GetScenePriority(CChoreoScene* scene)
{
	int priority = 0;
	for (int i = 0; i < m_ActiveChoreoScenes.Count() && m_ActiveChoreoScenes[i] != scene; ++i)
		priority += m_ActiveChoreoScenes[i]->GetNumActors();
	return priority;
}

bool CBaseFlex::PermitResponses(float delay)
{
	return m_flAllowResponsesEndTime > 0.0f && m_flAllowResponsesEndTime >= Now() + delay;
}

// --- expressions ----------------------------------------------------------------------------------------------------

const CFlexSettingsImage* CBaseFlex::FindSceneFile(const char* name)
{
	return FlexSceneFileManager().FindSceneFile(this, name);
}

// Builds the table from the file's controller numbers to the model's, once per settings image;
// later calls return at once.
void CBaseFlex::EnsureTranslations(const CFlexSettingsImage* settings)
{
	if (!settings || m_FileMappings.Find(settings) != m_FileMappings.InvalidIndex())
		return;
	auto* mapping = new FlexSettingsMapping_t;
	mapping->controllers.resize(static_cast<size_t>(settings->ControllerCount()));
	for (int i = 0; i < settings->ControllerCount(); ++i)
	{
		int controller = FindFlexController(settings->ControllerName(i));
		// The weights hold 64 controllers; a model's others are never driven.
		mapping->controllers[static_cast<size_t>(i)] = controller < STUDIO_MAX_FLEX_CTRLS ? controller : -1;
	}
	m_FileMappings.Insert(settings, mapping);
}

int CBaseFlex::FlexControllerLocalToGlobal(const CFlexSettingsImage* settings, int index)
{
	unsigned short found = m_FileMappings.Find(settings);
	if (found == m_FileMappings.InvalidIndex())
	{
		Warning("Unable to find mapping for flexcontroller %i, settings %p on %i/%s\n", index,
				static_cast<const void*>(settings), entindex(), GetClassname());
		EnsureTranslations(settings);
		found = m_FileMappings.Find(settings);
		if (found == m_FileMappings.InvalidIndex())
			Error("CBaseFlex::FlexControllerLocalToGlobal failed!\n");
	}
	const std::vector<int>& controllers = m_FileMappings[found]->controllers;
	// A weight record may name a controller beyond the file's own table: it drives nothing.
	if (index < 0 || index >= static_cast<int>(controllers.size()))
		return -1;
	return controllers[static_cast<size_t>(index)];
}

void CBaseFlex::AddFlexSetting(const char* name, float intensity, const CFlexSettingsImage* settings,
							   const CFlexSettingsImage* overrideSettings, bool newExpression)
{
	int setting = FindFlexSetting(*settings, name);
	if (setting < 0)
		return;
	// The draw is made only on an expression's first think. Later thinks resolve the setting
	// without drawing again, so the face does not jump between choices.
	if (newExpression && settings->IsRandom(setting))
		PickRandomFlexSetting(*settings, setting, enginerandom);
	setting = ResolveFlexSetting(*settings, setting);
	if (setting < 0)
		return;
	// The override is searched by the name of the resolved setting. The file is switched together
	// with the index, since weights and controller numbers mean something only within their own
	// file.
	if (overrideSettings)
	{
		int replaced = FindFlexSetting(*overrideSettings, settings->SettingName(setting));
		if (replaced >= 0)
		{
			settings = overrideSettings;
			setting = replaced;
		}
	}
	int reached = -1;
	int count = GetFlexSettingWeights(setting, *settings, &reached);
	for (int i = 0; i < count; ++i)
	{
		int local;
		float value;
		settings->Weight(reached, i, &local, &value);
		int controller = FlexControllerLocalToGlobal(settings, local);
		if (controller < 0)
			continue;
		SetFlexWeight(controller, GetFlexWeight(controller) + intensity * value);
	}
}
