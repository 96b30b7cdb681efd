// What the events of a choreographed scene do to an actor beyond the face the
// flex base animates: generic events naming an AI action (blink, holster,
// random looks and face flexes), and a face event turning spine, body and feet.
#include <algorithm>
#include <cmath>
#include <strings.h>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_baseactor.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/server_clock.h"
#include "shared/animation/flexsettings.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solver.h"
#include "shared/animation/activities.h"
#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"

namespace
{
// Numbering starts at 1 because GenericSubtype returns 0 for a parameter it doesn't know. The
// order must match its table of names, since the value returned is the index plus one:
// "AI_HOLSTER" sits at index 1 and gives 2.
enum
{
	SCENE_AI_BLINK = 1,
	SCENE_AI_HOLSTER,
	SCENE_AI_UNHOLSTER,
	SCENE_AI_AIM,
	SCENE_AI_RANDOMLOOK,
	SCENE_AI_RANDOMFACEFLEX,
	SCENE_AI_RANDOMHEADFLEX,
	SCENE_AI_IGNORECOLLISION,
};

ConVar scene_showfaceto("scene_showfaceto", "0", 0x80, "When playing back, show the directions of faceto events.");

int GenericSubtype(const char* parameter)
{
	static const char* const names[] = {"AI_BLINK",			"AI_HOLSTER",		 "AI_UNHOLSTER",
										"AI_AIM",			"AI_RANDOMLOOK",	 "AI_RANDOMFACEFLEX",
										"AI_RANDOMHEADFLEX", "AI_IGNORECOLLISION"};
	for (int i = 0; i < 8; ++i)
		if (strcasecmp(parameter, names[i]) == 0)
			return i + 1;
	return 0;
}

// Wraps an angle into 0 up to but not including 360, in steps of 1/65536 of a turn. The mask also
// brings negative angles round: -90 becomes -16384, masked to 49152, which is 270.
float AngleMod16(float angle)
{
	return (360.0f / 65536.0f) * static_cast<float>(static_cast<int>(angle * (65536.0f / 360.0f)) & 65535);
}
} // namespace

// Records the recognised subtype in m_nSpareKind, which ProcessSceneEvent and
// CheckSceneEventCompletion read later instead of parsing the parameter again. Events of other
// types, and generic ones with an unknown name, go to the base class.
bool CAI_BaseActor::StartSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event,
									CChoreoActor* actor, CBaseEntity* target)
{
	const int subtype = event->GetType() == CChoreoEvent::GENERIC ? GenericSubtype(event->GetParameters()) : 0;
	if (!subtype)
		return BaseClass::StartSceneEvent(info, scene, event, actor, target);
	if (subtype == SCENE_AI_IGNORECOLLISION)
	{
		CBaseEntity* partner = FindNamedEntity(event->GetParameters2());
		if (!partner)
		{
			Warning("CSceneEntity %s unable to find actor named \"%s\"\n", scene->GetFilename(),
					event->GetParameters2());
			return true;
		}
		info->m_nSpareKind = subtype;
		info->m_hTarget = partner;
		// A solver keeps the pair from colliding for what is left of the event, then lets them collide again.
		const float rest = event->GetEndTime() - scene->GetTime();
		CreatePhysicsNPCSolver(this, partner, true, rest);
		// Remembers when the solver's span is up, so that ProcessSceneEvent makes another only
		// after that.
		info->m_flSpareTimer = Now() + rest;
		return true;
	}
	info->m_nSpareKind = subtype;
	switch (subtype)
	{
	case SCENE_AI_BLINK:
	{
		Blink();
		const float wait = EngineRandomFloat(1.5f, 4.5f);
		const float rest = event->GetEndTime() - scene->GetTime();
		m_flBlinktime = Now() + (wait < rest ? rest : EngineRandomFloat(1.5f, 4.5f));
		break;
	}
	case SCENE_AI_HOLSTER:
		// A layer of -1 means no gesture was started; CheckSceneEventCompletion takes any negative
		// layer as finished.
		info->m_iLayer = GetActiveWeapon() ? AddGesture(ACT_DISARM, true) : -1;
		break;
	case SCENE_AI_UNHOLSTER:
	{
		// Weapon slots can be empty, so the first one that holds a weapon is drawn. With none, the
		// layer stays -1 and the event counts as complete.
		info->m_iLayer = -1;
		for (int i = 0; i < CBaseCombatCharacter::WeaponCount(); ++i)
			if (CBaseCombatWeapon* weapon = GetWeapon(i))
			{
				info->m_iLayer = AddGesture(ACT_ARM, true);
				Weapon_Switch(weapon);
				break;
			}
		break;
	}
	case SCENE_AI_RANDOMFACEFLEX:
		// A timer of zero is already past, so the first RandomFaceFlex call picks a set of targets
		// at once.
		info->m_flSpareTimer = 0.0f;
		info->InitWeight(this);
		break;
	case SCENE_AI_RANDOMLOOK:
	case SCENE_AI_RANDOMHEADFLEX:
		info->m_flSpareTimer = 0.0f;
		break;
	default:
		break;
	}
	return true;
}

// Face events are told apart by type alone; generic ones follow the kind stored at the start, and
// false is returned for a kind not listed here.
bool CAI_BaseActor::ProcessSceneEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
	if (event->GetType() == CChoreoEvent::FACE)
		return ProcessFaceEvent(info, scene, event);
	if (event->GetType() != CChoreoEvent::GENERIC)
		return BaseClass::ProcessSceneEvent(info, scene, event);
	switch (info->m_nSpareKind)
	{
	case SCENE_AI_BLINK:
		// No blink of its own before the scene's ends.
		m_flBlinktime = std::max(m_flBlinktime, Now() + event->GetEndTime() - scene->GetTime());
		return true;
	// Nothing to do per call: a holster or unholster gesture runs on its own layer once started.
	case SCENE_AI_HOLSTER:
	case SCENE_AI_UNHOLSTER:
	case SCENE_AI_AIM:
	case SCENE_AI_RANDOMHEADFLEX:
		return true;
	case SCENE_AI_RANDOMLOOK:
		if (info->m_flSpareTimer < Now())
		{
			const float duration = AddRandomLookTarget(m_syntheticLookQueue, false, 1.5f, 2.5f);
			// The next look is queued 0.4 seconds before the returned duration is up: 2.0 seconds
			// means another one after 1.6.
			info->m_flSpareTimer = Now() + duration - 0.4f;
			if (m_syntheticLookQueue.Count() > 0)
			{
				// The entry at the tail is taken as the one just added. Its end is cut to the end
				// of the event, so that it doesn't outlast the scene's request.
				CAI_InterestTarget_t& newest = m_syntheticLookQueue[m_syntheticLookQueue.Count() - 1];
				newest.m_flEndTime = std::min(newest.m_flEndTime, Now() + event->GetEndTime() - scene->GetTime());
				newest.m_flInterest = 0.1f;
			}
		}
		return true;
	case SCENE_AI_RANDOMFACEFLEX:
		return RandomFaceFlex(info, scene, event);
	case SCENE_AI_IGNORECOLLISION:
		if (CBaseEntity* partner = info->m_hTarget.Get())
		{
			// The rest is measured in scene time but the timer runs on the server clock. If the
			// scene lags behind, the event still has time left when the first solver's span is
			// over, and a new one covers the remainder.
			if (info->m_flSpareTimer < Now())
			{
				const float rest = event->GetEndTime() - scene->GetTime();
				CreatePhysicsNPCSolver(this, partner, true, rest);
				info->m_flSpareTimer = Now() + rest;
			}
		}
		return true;
	default:
		return false;
	}
}

bool CAI_BaseActor::CheckSceneEventCompletion(ActorSceneEvent_t* info, float currentTime, CChoreoScene* scene,
											  CChoreoEvent* event)
{
	if (event->GetType() != CChoreoEvent::GENERIC ||
		(info->m_nSpareKind != SCENE_AI_HOLSTER && info->m_nSpareKind != SCENE_AI_UNHOLSTER))
		return BaseClass::CheckSceneEventCompletion(info, currentTime, scene, event);
	// The negative test comes first so that -1 is never used as a layer index, and the validity
	// test guards the layer reads below.
	if (info->m_iLayer < 0 || event->GetEndTime() < currentTime || !IsValidLayer(info->m_iLayer))
		return true;
	// The gesture is done as far as the scene is concerned once its remainder fits into the event.
	// At cycle 0.75 of a 2 second sequence 0.5 seconds are left: enough if the event has 0.6 to
	// go, not if it has 0.4.
	const float left = (1.0f - GetLayerCycle(info->m_iLayer)) * SequenceDuration(GetLayerSequence(info->m_iLayer));
	return left <= event->GetEndTime() - currentTime;
}

// Works in two parts: now and then a random setting fills m_flextarget, and each successful call
// moves m_flexWeight some of the way there, which makes the face drift instead of jump.
bool CAI_BaseActor::RandomFaceFlex(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
	const int controllers = std::min(GetNumFlexControllers(), static_cast<int>(STUDIO_MAX_FLEX_CTRLS));
	if (info->m_flSpareTimer < Now())
	{
		const CFlexSettingsImage* settings = FindSceneFile(event->GetParameters2());
		if (!settings)
			settings = FindSceneFile("random");
		// A file of no settings has nothing to pick from (and no time to wait between picks).
		if (!settings || settings->SettingCount() <= 0)
			return false;
		// More settings mean shorter waits: 30 settings give 0.3 to 0.5 seconds, 10 give 0.9 to
		// 1.5. The timer is set before the pick is read, so after a failed pick the following
		// calls go on blending toward the old targets.
		info->m_flSpareTimer =
			Now() + EngineRandomFloat(0.3f, 0.5f) * 30.0f / static_cast<float>(settings->SettingCount());
		const int pick = EngineRandomInt(0, settings->SettingCount() - 1);
		int reached = -1;
		const int weights = GetFlexSettingWeights(pick, *settings, &reached);
		if (weights < 0)
			return false;
		// Must precede FlexControllerLocalToGlobal below, which turns the file's own controller
		// numbers into the model's.
		EnsureTranslations(settings);
		for (int i = 0; i < weights; ++i)
		{
			int controller = -1;
			float value = 0.0f;
			settings->Weight(reached, i, &controller, &value);
			const int index = FlexControllerLocalToGlobal(settings, controller);
			if (index >= 0 && index < controllers)
				m_flextarget[index] = value;
		}
	}
	const float weight = info->UpdateWeight(this) * event->GetIntensity(scene->GetTime());
	bool changed = false;
	for (int i = 0; i < controllers; ++i)
	{
		if (m_flexWeight[i] == m_flextarget[i])
			continue;
		// Each step covers a quarter to a half of the gap, scaled by weight. From 0 toward 1 with
		// a draw of 2 and weight 0.5, the new value is 0.25.
		float value = m_flexWeight[i] + (m_flextarget[i] - m_flexWeight[i]) / EngineRandomFloat(2.0f, 4.0f) * weight;
		NetworkSet(m_flexWeight[i], value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value));
		changed = true;
	}
	if (changed)
		NetworkStateChanged();
	return true;
}

// Applies the yaws worked out by the previous call, then computes those for the next one.
// m_flTargetYaw drives spine and body, m_flFacingYaw the feet.
bool CAI_BaseActor::ProcessFaceEvent(ActorSceneEvent_t* info, CChoreoScene* scene, CChoreoEvent* event)
{
	CBaseEntity* target = info->m_hTarget.Get();
	if (!target)
		return false;
	const bool locked = event->IsLockBodyFacing();
	const bool canTurn = !locked && CanOverrideSceneAnimation();
	const float yaw = GetLocalAngles().y;
	const bool moving = IsMoving();
	if (!info->m_bStarted)
	{
		// All three yaws start at the current one, so the first call, which applies them before
		// computing any, asks for no turn.
		info->m_flInitialYaw = info->m_flTargetYaw = info->m_flFacingYaw = yaw;
		info->SceneEventWeight = moving ? 1.0f : 0.0f;
	}
	if (target == this)
		return true;

	// The initial yaw is the base the turn is measured from. It is taken anew while the feet may
	// not turn and whenever the actor starts or stops moving.
	if (!canTurn || moving != info->m_bIsMoving)
		info->m_flInitialYaw = yaw;
	info->m_bIsMoving = moving;
	// Intensity is read no later than 0.1 seconds before the end: in an event from 2 to 5, time
	// 4.95 becomes 4.9. For an event shorter than that, the start time wins.
	const float time =
		std::max(event->GetStartTime(), std::min(scene->GetTime(), event->GetEndTime() - 0.1f));
	const float intensity = event->GetIntensity(time);
	if (canTurn && moving)
		info->m_flInitialYaw = yaw;
	if (!locked && !moving && canTurn)
		AccumulateIdealYaw(info->m_flFacingYaw, intensity);
	TurnSpineAndBodyToward(info->m_flTargetYaw, intensity);

	const float ideal = CalcIdealYaw(target->EyePosition());
	if (scene_showfaceto.GetBool())
		DebugOverlay_YawArrow(GetAbsOrigin() + Vector(0, 0, 1), ideal, intensity * 32.0f + 8.0f, 8.0f, 255, 255, 255, 255,
							  true, 0.12f);
	float turn = AngleDifference(ideal, info->m_flInitialYaw) * intensity;
	info->m_flTargetYaw = AngleMod16(info->m_flInitialYaw + turn);
	const float sign = turn < 0.0f ? -1.0f : 1.0f;
	turn = std::fabs(turn);
	// Up to intensity 0.5 spine and body take the whole turn; above it their share falls to
	// nothing at 1. With the target 90 degrees off and intensity 0.75, turn is 67.5 and share 0.5,
	// so part is 33.75: spine 30, body 3.75, and 33.75 left for the feet.
	float share = 1.0f - std::max(0.0f, (intensity - 0.5f) * 2.0f);
	if (!canTurn || locked)
		share = 1.0f;
	const float part = share * turn;
	const float spine = std::min(part, 30.0f);
	const float body = std::min(part - spine, 30.0f);
	// The split works on the size of the turn, so the sign is put back here. Whatever exceeds the
	// 30 degree limits of spine and body also lands in this yaw, but it is applied only when the
	// feet may turn.
	info->m_flFacingYaw = (turn - spine - body) * sign + info->m_flInitialYaw;

	if (!locked)
		AddFacingTargetEntity(target, intensity, 0.2f);
	if (canTurn)
		HoldInScene(std::min(2.0f, event->GetEndTime() - scene->GetTime() + 0.2f));
	return true;
}
