// The face an actor wears in each state: an expression scene playing in the
// background, or the override a level designer gave it for every living state.
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_baseactor.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/scenes/scenecache.h"
#include "server/scenes/scenemanager.h"

// The message sits in PlayExpression, so state and override expressions are printed as well as
// random ones, but only when a different scene is about to start.
ConVar ai_debug_expressions("ai_debug_expressions", "0", 0, "Show random expression decisions for NPCs.");

// The look queues' and the expresser's save operations (ai_baseactor_look.cpp, ai_baseactor.cpp).
ISaveRestoreOps* ActorLookQueueSaveRestoreOps();
ISaveRestoreOps* ActorExpresserSaveRestoreOps();

// A member that must survive a save needs an entry here. The look queues and the expresser are
// objects of their own and go through custom operations.
DATA_BEGIN(CAI_BaseActor)
DATA_FIELD(m_fLatchedPositions, FIELD_INTEGER)
// A place in the world: carried across a level change by the landmark's offset like every position, or the
// first sight tests after the change would look from where the eyes stood in the other level.
DATA_FIELD(m_latchedEyeOrigin, FIELD_POSITION_VECTOR)
DATA_FIELD(m_latchedEyeDirection, FIELD_VECTOR)
DATA_FIELD(m_latchedHeadDirection, FIELD_VECTOR)
DATA_FIELD(m_goalHeadDirection, FIELD_VECTOR)
DATA_FIELD(m_goalHeadInfluence, FIELD_FLOAT)
DATA_FIELD(m_goalSpineYaw, FIELD_FLOAT)
DATA_FIELD(m_goalBodyYaw, FIELD_FLOAT)
DATA_FIELD(m_goalHeadCorrection, FIELD_VECTOR)
DATA_FIELD(m_flBlinktime, FIELD_FLOAT)
DATA_FIELD(m_hLookTarget, FIELD_EHANDLE)
DATA_CUSTOM_FIELD(m_lookQueue, ActorLookQueueSaveRestoreOps())
DATA_CUSTOM_FIELD(m_randomLookQueue, ActorLookQueueSaveRestoreOps())
DATA_CUSTOM_FIELD(m_syntheticLookQueue, ActorLookQueueSaveRestoreOps())
DATA_FIELD(m_flNextRandomLookTime, FIELD_TIME)
DATA_FIELD(m_iszExpressionScene, FIELD_STRING)
DATA_FIELD(m_hExpressionSceneEnt, FIELD_EHANDLE)
DATA_FIELD(m_flNextRandomExpressionTime, FIELD_TIME)
DATA_FIELD(m_iszIdleExpression, FIELD_STRING)
DATA_FIELD(m_iszAlertExpression, FIELD_STRING)
DATA_FIELD(m_iszCombatExpression, FIELD_STRING)
DATA_FIELD(m_iszDeathExpression, FIELD_STRING)
DATA_FIELD(m_ParameterBodyYaw, FIELD_INTEGER)
DATA_FIELD(m_ParameterSpineYaw, FIELD_INTEGER)
DATA_FIELD(m_ParameterNeckTrans, FIELD_INTEGER)
DATA_FIELD(m_ParameterHeadYaw, FIELD_INTEGER)
DATA_FIELD(m_ParameterHeadPitch, FIELD_INTEGER)
DATA_FIELD(m_ParameterHeadRoll, FIELD_INTEGER)
DATA_FIELD(m_FlexweightBodyRightLeft, FIELD_INTEGER)
DATA_FIELD(m_FlexweightChestRightLeft, FIELD_INTEGER)
DATA_FIELD(m_FlexweightHeadForwardBack, FIELD_INTEGER)
DATA_FIELD(m_FlexweightHeadRightLeft, FIELD_INTEGER)
DATA_FIELD(m_FlexweightHeadUpDown, FIELD_INTEGER)
DATA_FIELD(m_FlexweightHeadTilt, FIELD_INTEGER)
DATA_FIELD(m_ParameterGestureHeight, FIELD_INTEGER)
DATA_FIELD(m_ParameterGestureWidth, FIELD_INTEGER)
DATA_FIELD(m_FlexweightGestureUpDown, FIELD_INTEGER)
DATA_FIELD(m_FlexweightGestureRightLeft, FIELD_INTEGER)
DATA_FIELD(m_flAccumYawDelta, FIELD_FLOAT)
DATA_FIELD(m_flAccumYawScale, FIELD_FLOAT)
DATA_ARRAY(m_flextarget, FIELD_FLOAT, 64)
DATA_KEYFIELD(m_iszExpressionOverride, FIELD_STRING, "ExpressionOverride")
DATA_CUSTOM_FIELD(m_pExpresser, ActorExpresserSaveRestoreOps())
DATA_INPUTFUNC(FIELD_STRING, "SetExpressionOverride", InputSetExpressionOverride)
DATA_END()

namespace
{
// An unassigned name and an empty string both count as not set.
bool IsSet(string_t name) { return name != STRING_NONE && STRING(name)[0]; }
} // namespace

// Covers only the names held at this moment, so SetStateExpressions has to run earlier for its
// four scenes to be included.
void CAI_BaseActor::Precache()
{
	BaseClass::Precache();
	for (string_t scene : {m_iszExpressionOverride, m_iszIdleExpression, m_iszCombatExpression, m_iszAlertExpression,
						   m_iszDeathExpression})
		if (IsSet(scene))
			PrecacheInstancedScene(STRING(scene));
}

// A null leaves that state without an expression. Nothing starts playing here; the names are read
// the next time PlayExpressionForState runs.
void CAI_BaseActor::SetStateExpressions(const char* idle, const char* alert, const char* combat, const char* death)
{
	m_iszIdleExpression = idle ? AllocPooledString(idle) : STRING_NONE;
	m_iszAlertExpression = alert ? AllocPooledString(alert) : STRING_NONE;
	m_iszCombatExpression = combat ? AllocPooledString(combat) : STRING_NONE;
	m_iszDeathExpression = death ? AllocPooledString(death) : STRING_NONE;
}

void CAI_BaseActor::OnStateChange(NPC_STATE oldState, NPC_STATE newState)
{
	BaseClass::OnStateChange(oldState, newState);
	PlayExpressionForState(newState);
}

// Tries three sources in order and stops at the first that has a scene: the override, a random
// expression from the derived class, then the one set for the state.
void CAI_BaseActor::PlayExpressionForState(NPC_STATE state)
{
	// The override holds through every living state.
	if (IsSet(m_iszExpressionOverride) && state != NPC_STATE_DEAD)
	{
		PlayExpression(STRING(m_iszExpressionOverride));
		return;
	}
	const char* random = SelectRandomExpressionForState(state);
	if (random && random[0])
	{
		// A scene of 3 seconds started at time 20 sets this to 23. The first UpdateHeadControl
		// after that clears the expression and comes back here for another.
		m_flNextRandomExpressionTime = Now() + PlayExpression(random);
		return;
	}
	// Zero switches the random timer off, as UpdateHeadControl tests for it before comparing
	// times.
	m_flNextRandomExpressionTime = 0.0f;
	string_t chosen = STRING_NONE;
	switch (state)
	{
	case NPC_STATE_IDLE:
		chosen = m_iszIdleExpression;
		break;
	case NPC_STATE_ALERT:
		chosen = m_iszAlertExpression;
		break;
	case NPC_STATE_COMBAT:
		chosen = m_iszCombatExpression;
		break;
	// Playing dead wears the death expression too, but unlike real death it still yields to the
	// override.
	case NPC_STATE_PLAYDEAD:
	case NPC_STATE_DEAD:
		chosen = m_iszDeathExpression;
		break;
	// Other states choose nothing, and whatever is playing goes on.
	default:
		break;
	}
	if (IsSet(chosen))
		PlayExpression(STRING(chosen));
}

float CAI_BaseActor::PlayExpression(const char* sceneFile)
{
	if (!sceneFile || !sceneFile[0])
	{
		ClearExpression();
		return 0.0f;
	}
	// The same scene, whatever its letter case, is left running instead of starting over. The test
	// looks at the name alone, so a caller that wants a restart must empty the name first.
	if (IsSet(m_iszExpressionScene) && strcasecmp(STRING(m_iszExpressionScene), sceneFile) == 0)
		return 0.0f;
	// The old scene is stopped before the new one starts, so that two do not drive the face
	// together.
	ClearExpression();
	if (ai_debug_expressions.GetBool())
		Msg("%s (%s) set expression to: %s\n", GetClassname(), GetDebugName(), sceneFile);
	m_iszExpressionScene = STRING_NONE;
	EHANDLE scene;
	const float duration = InstancedScriptedScene(this, sceneFile, &scene, 0.0f, true);
	m_hExpressionSceneEnt = scene;
	// The name is kept only if a scene entity was made. A name without an entity is what
	// UpdateHeadControl takes for a scene that ended, and it would try to start it again on each
	// pass.
	if (m_hExpressionSceneEnt.Get())
		m_iszExpressionScene = AllocPooledString(sceneFile);
	return duration;
}

void CAI_BaseActor::ClearExpression()
{
	if (m_hExpressionSceneEnt.Get())
	{
		EHANDLE scene = m_hExpressionSceneEnt;
		StopScriptedScene(this, scene);
	}
	m_hExpressionSceneEnt = nullptr;
	// The name goes together with the handle, or UpdateHeadControl would bring the cleared
	// expression back.
	m_iszExpressionScene = STRING_NONE;
}

void CAI_BaseActor::InputSetExpressionOverride(InputData& data)
{
	// Read before the new value replaces it: only taking away a real override returns the actor to
	// its state's expression, while an empty input without one changes nothing.
	const bool hadOverride = IsSet(m_iszExpressionOverride);
	// A value that is not a string counts as empty and so removes the override.
	m_iszExpressionOverride = data.value.FieldType() == FIELD_STRING ? data.value.StringID() : STRING_NONE;
	if (IsSet(m_iszExpressionOverride))
		PlayExpression(STRING(m_iszExpressionOverride));
	else if (hadOverride)
		PlayExpressionForState(GetState());
}
