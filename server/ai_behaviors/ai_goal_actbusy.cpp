// The goals that hand out act-busy: "ai_goal_actbusy" switches the behavior on
// for its actors and forces single NPCs onto nodes or out of the level;
// "ai_goal_actbusy_queue" lines NPCs up on up to 20 busy nodes.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_behaviors/ai_behavior_actbusy.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"

extern ConVar ai_debug_actbusy;

namespace
{
// Exactly 4 turns these messages on; a higher value does not.
bool DebugAll() { return ai_debug_actbusy.GetInt() == 4; }

const char* const QUEUE_THINK_CONTEXT = "ActBusyQueueThinkContext";
const char* const MOVE_UP_THINK_CONTEXT = "ActBusyQueueMoveUpThinkContext";
// Of a "ForceNPCToActBusy" parameter only this much is read.
constexpr int MAX_FORCE_TEXT = 255;

// The input's activator is the searching entity of the name search.
CBaseEntity* FindByName(const char* name, CBaseEntity* activator)
{
	return gEntList.FindEntityByName(nullptr, name, nullptr, activator);
}

// Splits on blanks alone, so a tab stays inside its word. Runs of blanks yield no empty words, and
// null text gives an empty list.
std::vector<std::string> SplitWords(const char* text)
{
	// One place goes to the terminator, so at most 254 characters are split and a longer text is
	// cut there.
	char buffer[MAX_FORCE_TEXT];
	Q_strncpy(buffer, text ? text : "", sizeof(buffer));
	std::vector<std::string> words;
	for (const char* p = buffer; *p;)
	{
		while (*p == ' ')
			++p;
		const char* start = p;
		while (*p && *p != ' ')
			++p;
		// False when the text ends in blanks: p then stands at the terminator with nothing
		// collected.
		if (p > start)
			words.emplace_back(start, p);
	}
	return words;
}
} // namespace

// --- ai_goal_actbusy ------------------------------------------------------------------------------------

DATA_BEGIN(CAI_ActBusyGoal)
DATA_KEYFIELD(m_flBusySearchRange, FIELD_FLOAT, "busysearchrange")
DATA_KEYFIELD(m_bVisibleOnly, FIELD_BOOLEAN, "visibleonly")
DATA_INPUTFUNC(FIELD_FLOAT, "SetBusySearchRange", InputSetBusySearchRange)
DATA_INPUTFUNC(FIELD_STRING, "ForceNPCToActBusy", InputForceNPCToActBusy)
DATA_INPUTFUNC(FIELD_EHANDLE, "ForceThisNPCToActBusy", InputForceThisNPCToActBusy)
DATA_INPUTFUNC(FIELD_EHANDLE, "ForceThisNPCToLeave", InputForceThisNPCToLeave)
DATA_OUTPUT(m_OnNPCStartedBusy, "OnNPCStartedBusy")
DATA_OUTPUT(m_OnNPCFinishedBusy, "OnNPCFinishedBusy")
DATA_OUTPUT(m_OnNPCLeft, "OnNPCLeft")
DATA_END()

QV_ENTITY_FACTORY(ai_goal_actbusy, CAI_ActBusyGoal);

void CAI_ActBusyGoal::InputActivate(InputData& data)
{
	if (DebugAll())
		Msg("ACTBUSY: Actbusy goal %s (%s) activated.\n", GetClassname(), GetDebugName());
	BaseClass::InputActivate(data);
}

void CAI_ActBusyGoal::EnableGoal(CAI_BaseNPC* npc)
{
	CAI_ActBusyBehavior* behavior = FindActBusyBehavior(npc);
	if (!behavior)
	{
		DevMsg("ActBusy goal entity activated for an NPC (%s) that doesn't have the ActBusy behavior\n",
			   npc->GetDebugName());
		return;
	}
	// A behavior that is already enabled keeps the goal and the search range it was enabled with.
	if (!behavior->IsEnabled())
		behavior->Enable(this, m_flBusySearchRange, m_bVisibleOnly);
}

void CAI_ActBusyGoal::InputDeactivate(InputData& data)
{
	if (DebugAll())
		Msg("ACTBUSY: Actbusy goal %s (%s) disabled.\n", GetClassname(), GetDebugName());
	BaseClass::InputDeactivate(data);
	const int count = NumActors();
	for (int i = 0; i < count; ++i)
	{
		CAI_ActBusyBehavior* behavior = FindActBusyBehavior(GetActor(i));
		if (!behavior)
		{
			DevMsg("ActBusy goal entity deactivated for an NPC that doesn't have the ActBusy behavior\n");
			return;
		}
		behavior->Disable();
	}
}

// The NPC is both the value and the activator of these outputs, so whatever is wired to them can
// act on it; the goal is the caller.
void CAI_ActBusyGoal::NPCStartedBusy(CAI_BaseNPC* npc) { m_OnNPCStartedBusy.Set(EHANDLE(npc), npc, this); }
void CAI_ActBusyGoal::NPCFinishedBusy(CAI_BaseNPC* npc) { m_OnNPCFinishedBusy.Set(EHANDLE(npc), npc, this); }
void CAI_ActBusyGoal::NPCLeft(CAI_BaseNPC* npc) { m_OnNPCLeft.Set(EHANDLE(npc), npc, this); }

// A missing or empty name isn't reported here. It goes on as a null target, which the other
// overload reports as not being an NPC.
CAI_ActBusyBehavior* CAI_ActBusyGoal::TargetBehavior(const char* name, CBaseEntity* activator, const char* handlerName)
{
	CBaseEntity* target = name && *name ? FindByName(name, activator) : nullptr;
	if (name && *name && !target)
	{
		Msg("ai_goal_actbusy input %s fired targeting a non-existant entity (%s).\n", handlerName, name);
		return nullptr;
	}
	return TargetBehavior(target, handlerName);
}

// Every failure prints a message that names the input and returns null, so callers simply stop on
// null.
CAI_ActBusyBehavior* CAI_ActBusyGoal::TargetBehavior(CBaseEntity* target, const char* handlerName)
{
	if (!target || !target->IsNPC())
	{
		Msg("ai_goal_actbusy input %s fired targeting an entity that isn't an NPC.\n", handlerName);
		return nullptr;
	}
	CAI_ActBusyBehavior* behavior = FindActBusyBehavior(target);
	if (!behavior)
		Msg("ai_goal_actbusy input %s fired on an NPC that doesn't support ActBusy behavior.\n", handlerName);
	return behavior;
}

void CAI_ActBusyGoal::InputSetBusySearchRange(InputData& data)
{
	// Kept in the goal as well as passed on, because EnableGoal and the force inputs hand this
	// value to behaviors later.
	m_flBusySearchRange = data.value.Float();
	const int count = NumActors();
	for (int i = 0; i < count; ++i)
	{
		if (CAI_ActBusyBehavior* behavior = FindActBusyBehavior(GetActor(i)))
			behavior->SetBusySearchRange(m_flBusySearchRange);
	}
}

// Words may come in any order, and a later one overrides an earlier one of its kind. "teleport" is
// matched on its first 8 characters, a leading '$' marks an activity, and anything else is read as
// a time, so "30" gives 30 and a word that isn't a number gives 0.
void CAI_ActBusyGoal::ParseForceOptions(const char* const* words, int count, ForceOptions* options)
{
	*options = ForceOptions();
	for (int i = 0; i < count; ++i)
	{
		const char* word = words[i];
		if (strncmp(word, "teleport", 8) == 0)
			options->teleport = true;
		else if (word[0] == '$')
		{
			// The name is looked up without its '$'. One that is no known activity is taken as a
			// sequence name, with ACT_SCRIPT_CUSTOM_MOVE standing in as the activity.
			options->activity = ActivityList_IndexForName(word + 1);
			if (options->activity == -1)
			{
				Q_strncpy(options->customMoveSequence, word + 1, sizeof(options->customMoveSequence));
				options->activity = ACT_SCRIPT_CUSTOM_MOVE;
			}
		}
		else
			options->maxTime = static_cast<float>(atof(word));
	}
}

// The text is an NPC name, then a node name, then options. "guard spot teleport 30" sends the NPC
// "guard" to the hint "spot" by teleport with a time of 30.
void CAI_ActBusyGoal::InputForceNPCToActBusy(InputData& data)
{
	const char* handler = "InputForceNPCToActBusy";
	const char* text = data.value.String();
	const std::vector<std::string> words = SplitWords(text);

	CAI_ActBusyBehavior* behavior = TargetBehavior(words.empty() ? "" : words[0].c_str(), data.pActivator, handler);
	if (!behavior)
		return;
	CAI_BaseNPC* npc = behavior->GetOuter();

	CAI_Hint* hint = nullptr;
	if (words.size() > 1)
	{
		// A name that finds nothing leaves hint null and the input carries on without a node,
		// while a name that finds something other than a hint ends it.
		if (CBaseEntity* named = FindByName(words[1].c_str(), data.pActivator))
		{
			hint = dynamic_cast<CAI_Hint*>(named);
			if (!hint)
			{
				Msg("ai_goal_actbusy input ForceNPCToActBusy fired targeting an entity that isn't a hintnode.\n");
				return;
			}
		}
	}

	// Holds pointers into words, so words must stay unchanged until ParseForceOptions has run.
	std::vector<const char*> rest;
	for (size_t i = 2; i < words.size(); ++i)
		rest.push_back(words[i].c_str());
	ForceOptions options;
	ParseForceOptions(rest.data(), static_cast<int>(rest.size()), &options);
	// Has to be set on the NPC here, because ForceActBusy receives the activity and not the
	// sequence name.
	if (options.customMoveSequence[0])
		npc->SetSceneCustomMoveSequence(AllocPooledString(options.customMoveSequence));
	if (DebugAll())
		Msg("ACTBUSY: Actbusy goal %s (%s) ForceNPCToActBusy input with data: %s.\n", GetClassname(), GetDebugName(),
			text);
	// ForceActBusy takes no range, so the goal's range has to be in place before the call.
	behavior->SetBusySearchRange(m_flBusySearchRange);
	behavior->ForceActBusy(this, hint, options.maxTime, m_bVisibleOnly, options.teleport, options.activity);
}

void CAI_ActBusyGoal::InputForceThisNPCToActBusy(InputData& data)
{
	if (CAI_ActBusyBehavior* behavior = TargetBehavior(data.value.Entity().Get(), "InputForceThisNPCToActBusy"))
	{
		behavior->SetBusySearchRange(m_flBusySearchRange);
		// Forces without a node or an activity. Unlike the input that takes a name, this one
		// passes false for visible-only whatever the goal's own setting.
		behavior->ForceActBusy(this, nullptr, -1.0f, false, false, -1);
	}
}

void CAI_ActBusyGoal::InputForceThisNPCToLeave(InputData& data)
{
	if (CAI_ActBusyBehavior* behavior = TargetBehavior(data.value.Entity().Get(), "InputForceThisNPCToLeave"))
	{
		behavior->SetBusySearchRange(m_flBusySearchRange);
		behavior->ForceActBusyLeave(false);
	}
}

// --- ai_goal_actbusy_queue -----------------------------------------------------------------------------

DATA_BEGIN(CAI_ActBusyQueueGoal)
DATA_FIELD(m_iCurrentQueueCount, FIELD_INTEGER)
DATA_ARRAY(m_hNodes, FIELD_EHANDLE, CAI_ActBusyQueueGoal::MAX_QUEUE_NODES)
DATA_ARRAY(m_bPlayerBlockedNodes, FIELD_BOOLEAN, CAI_ActBusyQueueGoal::MAX_QUEUE_NODES)
DATA_FIELD(m_hExitNode, FIELD_EHANDLE)
DATA_FIELD(m_hExitingNPC, FIELD_EHANDLE)
DATA_KEYFIELD(m_bForceReachFront, FIELD_BOOLEAN, "mustreachfront")
DATA_ARRAY(m_iszNodes, FIELD_STRING, CAI_ActBusyQueueGoal::MAX_QUEUE_NODES)
DATA_KEYFIELD(m_iszExitNode, FIELD_STRING, "node_exit")
DATA_INPUTFUNC(FIELD_INTEGER, "PlayerStartedBlocking", InputPlayerStartedBlocking)
DATA_INPUTFUNC(FIELD_INTEGER, "PlayerStoppedBlocking", InputPlayerStoppedBlocking)
DATA_INPUTFUNC(FIELD_VOID, "MoveQueueUp", InputMoveQueueUp)
DATA_OUTPUT(m_OnQueueMoved, "OnQueueMoved")
DATA_OUTPUT(m_OnNPCLeftQueue, "OnNPCLeftQueue")
DATA_OUTPUT(m_OnNPCStartedLeavingQueue, "OnNPCStartedLeavingQueue")
DATA_THINKFUNC(QueueThink)
DATA_THINKFUNC(MoveQueueUpThink)
DATA_END()

QV_ENTITY_FACTORY(ai_goal_actbusy_queue, CAI_ActBusyQueueGoal);

CAI_ActBusyQueueGoal::CAI_ActBusyQueueGoal()
{
	for (int i = 0; i < MAX_QUEUE_NODES; ++i)
		m_iszNodes[i] = STRING_NONE;
}

// Map keys count from 1 and the array from 0: "node07" gives 7 and fills index 6. "node00",
// "node21" and "node_exit" go to the base class. The tests run left to right, so a short key fails
// at its terminator before later characters are read.
bool CAI_ActBusyQueueGoal::KeyValue(const char* key, const char* value)
{
	// "node01" to "node20", front first.
	if (Q_strncasecmp(key, "node", 4) == 0 && key[4] >= '0' && key[4] <= '9' && key[5] >= '0' && key[5] <= '9' &&
		key[6] == '\0')
	{
		const int number = (key[4] - '0') * 10 + (key[5] - '0');
		if (number >= 1 && number <= MAX_QUEUE_NODES)
		{
			m_iszNodes[number - 1] = AllocPooledString(value);
			return true;
		}
	}
	return BaseClass::KeyValue(key, value);
}

void CAI_ActBusyQueueGoal::Spawn()
{
	BaseClass::Spawn();
	// Registered at spawn because RequestMoveUp asks for this context's next think time before it
	// has ever set one.
	RegisterThinkContext(MOVE_UP_THINK_CONTEXT);
}

void CAI_ActBusyQueueGoal::DrawDebugGeometryOverlays()
{
	BaseClass::DrawDebugGeometryOverlays();
	for (int i = 0; i < MAX_QUEUE_NODES; ++i)
	{
		if (CBaseEntity* node = m_hNodes[i].Get())
		{
			// A place blocked by the player is drawn red (255, 0, 0) and any other white.
			const int green = m_bPlayerBlockedNodes[i] ? 0 : 255;
			DebugOverlay_Box(node->GetAbsOrigin(), Vector(-5, -5, -5), Vector(5, 5, 5), 255, green, green, 0, 0.1f);
		}
	}
}

void CAI_ActBusyQueueGoal::InputActivate(InputData& data)
{
	// The nodes are looked up again when the goal is inactive or has no actors; otherwise the
	// queue in progress is left as it is and just the base activation runs.
	if (!IsActive() || NumActors() == 0)
	{
		for (int i = 0; i < MAX_QUEUE_NODES; ++i)
		{
			if (m_iszNodes[i] == STRING_NONE)
				continue;
			CBaseEntity* entity = FindByName(STRING(m_iszNodes[i]), data.pActivator);
			if (!entity)
			{
				Warning("Unable to find ai_goal_actbusy_queue %s's node %d: %s\n", STRING(GetEntityName()), i,
						STRING(m_iszNodes[i]));
				// One name that can't be resolved ends the whole queue: the goal is removed and
				// the base activation doesn't run.
				UTIL_Remove(this);
				return;
			}
			auto* hint = dynamic_cast<CAI_Hint*>(entity);
			if (!hint)
			{
				Warning("ai_goal_actbusy_queue %s's node %d: '%s' is not an ai_hint.\n", STRING(GetEntityName()), i,
						STRING(m_iszNodes[i]));
				UTIL_Remove(this);
				return;
			}
			m_hNodes[i] = hint;
			// Opens the front place alone. This can't be left to RecalculateQueueCount, which
			// returns early when the count has not changed.
			hint->NodeData().iDisabled = i == 0 ? 0 : 1;
		}
		m_hExitNode = FindByName(STRING(m_iszExitNode), data.pActivator);
		if (!m_hExitNode.Get())
		{
			Warning("Unable to find ai_goal_actbusy_queue %s's exit node: %s\n", STRING(GetEntityName()),
					STRING(m_iszExitNode));
			UTIL_Remove(this);
			return;
		}
		RecalculateQueueCount();
		SetThink(&CAI_ActBusyQueueGoal::QueueThink, Now() + 5.0f, QUEUE_THINK_CONTEXT);
	}
	CAI_ActBusyGoal::InputActivate(data);
}

// A disabled node counts as free even when it is locked, so RecalculateQueueCount must keep the
// taken places enabled. The cast relies on InputActivate, which lets nothing but hints into the
// array.
bool CAI_ActBusyQueueGoal::NodeIsOccupied(int index)
{
	auto* hint = static_cast<CAI_Hint*>(m_hNodes[index].Get());
	return hint && !hint->IsDisabled() && hint->IsLocked();
}

// Null covers an unset place, a free one and one used by something other than an NPC.
CAI_BaseNPC* CAI_ActBusyQueueGoal::GetNPCOnNode(int index)
{
	auto* hint = static_cast<CAI_Hint*>(m_hNodes[index].Get());
	CBaseEntity* user = hint ? hint->User() : nullptr;
	return user && user->IsNPC() ? static_cast<CAI_BaseNPC*>(user) : nullptr;
}

// The count reaches to the last taken place and includes gaps before it. With places 0 and 2 taken
// it is 3: nodes 0 to 3 are enabled, node 3 gets the hint type that searches look for, and the
// rest are disabled. At 20 no place is left to find.
void CAI_ActBusyQueueGoal::RecalculateQueueCount()
{
	int count = 0;
	for (int i = MAX_QUEUE_NODES - 1; i >= 0; --i)
	{
		if (NodeIsOccupied(i) || m_bPlayerBlockedNodes[i])
		{
			count = i + 1;
			break;
		}
	}
	// Also keeps OnQueueMoved from firing when nothing has changed.
	if (count == m_iCurrentQueueCount)
		return;
	// Only the first free place behind the taken ones can be found by a search.
	for (int i = 0; i < MAX_QUEUE_NODES; ++i)
	{
		auto* hint = static_cast<CAI_Hint*>(m_hNodes[i].Get());
		if (!hint)
			continue;
		if (i > count)
		{
			hint->NodeData().iDisabled = 1;
			continue;
		}
		hint->NodeData().iDisabled = 0;
		// Places ahead of the free one lose their hint type but stay enabled: they are hidden from
		// a search and still count as occupied.
		hint->NodeData().nHintType = static_cast<int16_t>(i == count ? CAI_ActBusyBehavior::HINT_WORLD_WORK_POSITION : 0);
	}
	m_iCurrentQueueCount = count;
	m_OnQueueMoved.Set(count, this, this);
}

void CAI_ActBusyQueueGoal::RequestMoveUp()
{
	// A think that is still due means a move is already pending, so several events close together
	// lead to one move.
	if (GetNextThink(MOVE_UP_THINK_CONTEXT) >= Now())
		return;
	// The short random delay keeps the line from closing up at the very moment a place falls free.
	const float delay = enginerandom ? enginerandom->RandomFloat(0.3f, 0.5f) : 0.3f;
	SetThink(&CAI_ActBusyQueueGoal::MoveQueueUpThink, Now() + delay, MOVE_UP_THINK_CONTEXT);
}

// For each free place, front first, the nearest NPC behind it is sent there.
void CAI_ActBusyQueueGoal::MoveQueueUpThink()
{
	for (int i = 0; i < MAX_QUEUE_NODES - 1; ++i)
	{
		if (NodeIsOccupied(i) || m_bPlayerBlockedNodes[i])
			continue;
		// The search ends at a place the player blocks, so nobody is sent forward past the player.
		for (int j = i + 1; j < MAX_QUEUE_NODES && !m_bPlayerBlockedNodes[j]; ++j)
		{
			CAI_BaseNPC* npc = GetNPCOnNode(j);
			if (!npc)
				continue;
			if (CAI_ActBusyBehavior* behavior = FindActBusyBehavior(npc))
				behavior->ForceActBusy(this, static_cast<CAI_Hint*>(m_hNodes[i].Get()), -1.0f, false, false, -1);
			// Stops at the first NPC found, whether or not it could be moved, so no one further
			// back overtakes it.
			break;
		}
	}
}

// Looks at the front every 5 seconds, so the line gets moving even when no event has asked for it.
// It must set itself again, as a think runs once.
void CAI_ActBusyQueueGoal::QueueThink()
{
	if (!GetNPCOnNode(0))
		RequestMoveUp();
	SetThink(&CAI_ActBusyQueueGoal::QueueThink, Now() + 5.0f, QUEUE_THINK_CONTEXT);
}

void CAI_ActBusyQueueGoal::NPCMovingToBusy(CAI_BaseNPC*) { RecalculateQueueCount(); }

void CAI_ActBusyQueueGoal::NPCAbortedMoveTo(CAI_BaseNPC*)
{
	// The NPC no longer claims its place, so the count may shrink and those behind may close the
	// gap.
	RecalculateQueueCount();
	RequestMoveUp();
}

void CAI_ActBusyQueueGoal::NPCStartedBusy(CAI_BaseNPC* npc)
{
	BaseClass::NPCStartedBusy(npc);
	RequestMoveUp();
}

void CAI_ActBusyQueueGoal::NPCStartedLeavingBusy(CAI_BaseNPC* npc)
{
	// Leaving a place also happens when the line moves up; the output is meant for the one NPC
	// that InputMoveQueueUp has released.
	if (npc && npc == m_hExitingNPC.Get())
		m_OnNPCStartedLeavingQueue.Set(EHANDLE(npc), npc, this);
}

// An NPC released by InputMoveQueueUp is sent walking to the exit node here. For any other, just
// the recount and the request to move up follow.
void CAI_ActBusyQueueGoal::NPCFinishedBusy(CAI_BaseNPC* npc)
{
	BaseClass::NPCFinishedBusy(npc);
	if (npc && npc == m_hExitingNPC.Get())
	{
		npc->ScheduledMoveToGoalEntity(SCHED_IDLE_WALK, m_hExitNode.Get(), ACT_WALK);
		m_OnNPCLeftQueue.Set(EHANDLE(npc), npc, this);
		// Cleared so that a later finish by the same NPC doesn't send it to the exit again.
		m_hExitingNPC = nullptr;
	}
	RecalculateQueueCount();
	RequestMoveUp();
}

// Releases one NPC from the queue. If the front must be reached, it has to be the NPC on place 0,
// and one still walking there doesn't count; otherwise it is the first NPC found from the front.
void CAI_ActBusyQueueGoal::InputMoveQueueUp(InputData&)
{
	CAI_BaseNPC* npc = nullptr;
	if (m_bForceReachFront)
	{
		CAI_BaseNPC* front = GetNPCOnNode(0);
		CAI_ActBusyBehavior* behavior = FindActBusyBehavior(front);
		if (behavior && !behavior->IsMovingToBusy())
			npc = front;
	}
	else
	{
		for (int i = 0; i < MAX_QUEUE_NODES && !npc; ++i)
			npc = GetNPCOnNode(i);
	}
	CAI_ActBusyBehavior* behavior = FindActBusyBehavior(npc);
	if (!behavior)
		return;
	if (DebugAll())
		Msg("ACTBUSY: behavior disabled on NPC %s (%s)\n", npc->GetClassname(), npc->GetDebugName());
	// Tested before the behavior is switched off below, or the condition would not be set.
	if (behavior->IsEnabled())
		npc->SetCondition(COND_PROVOKED);
	behavior->StopBusying();
	behavior->m_bEnabled = false;
	// NPCStartedLeavingBusy and NPCFinishedBusy compare against this to tell the NPC that leaves
	// from one that merely changes place. It holds one NPC at a time.
	m_hExitingNPC = npc;
}

// Inputs count places from 1, so 1 gives index 0 and 20 gives 19. Anything else, such as 0 or 21,
// is warned about and gives -1, on which the callers stop.
int CAI_ActBusyQueueGoal::PlaceIndexFromInput(InputData& data, const char* inputName)
{
	const int number = data.value.Int();
	if (number >= 1 && number <= MAX_QUEUE_NODES)
		return number - 1;
	DevWarning("ai_goal_actbusy_queue %s: %s place %d is not one of 1 to %d; ignored\n", STRING(GetEntityName()),
			   inputName, number, MAX_QUEUE_NODES);
	return -1;
}

void CAI_ActBusyQueueGoal::InputPlayerStartedBlocking(InputData& data)
{
	const int index = PlaceIndexFromInput(data, "PlayerStartedBlocking");
	if (index < 0)
		return;
	// Set before the recount, because a blocked place counts as taken even with no NPC on it.
	m_bPlayerBlockedNodes[index] = true;
	PushBackFrom(index);
	RecalculateQueueCount();
}

void CAI_ActBusyQueueGoal::InputPlayerStoppedBlocking(InputData& data)
{
	const int index = PlaceIndexFromInput(data, "PlayerStoppedBlocking");
	if (index < 0)
		return;
	// Cleared before the recount and the move, since both treat a flagged place as taken.
	m_bPlayerBlockedNodes[index] = false;
	RecalculateQueueCount();
	RequestMoveUp();
}

// With NPCs on places 0, 1 and 2 and the player on 0, the list becomes 0 to 1, 1 to 2 and 2 to 3,
// and is carried out in reverse. If place 1 is blocked as well, the NPC on 0 goes straight to 2.
// The chain ends at the first place that holds no NPC.
void CAI_ActBusyQueueGoal::PushBackFrom(int blocked)
{
	// Each displaced NPC takes the next unblocked place behind it, whose NPC is displaced in turn. The moves are
	// made from the back, so every place is already given up by its NPC when the one ahead takes it.
	std::vector<std::pair<CAI_ActBusyBehavior*, int>> moves;
	CAI_BaseNPC* displaced = GetNPCOnNode(blocked);
	while (displaced)
	{
		CAI_ActBusyBehavior* behavior = FindActBusyBehavior(displaced);
		if (!behavior)
			break;
		behavior->StopBusying();
		int next = blocked + 1;
		while (next < MAX_QUEUE_NODES && m_bPlayerBlockedNodes[next])
			++next;
		// Every place behind is blocked: the NPC is only stopped and stays where it is.
		if (next >= MAX_QUEUE_NODES)
			break;
		moves.emplace_back(behavior, next);
		displaced = GetNPCOnNode(next);
		blocked = next;
	}
	for (auto move = moves.rbegin(); move != moves.rend(); ++move)
		move->first->ForceActBusy(this, static_cast<CAI_Hint*>(m_hNodes[move->second].Get()), -1.0f, false, false, -1);
}
