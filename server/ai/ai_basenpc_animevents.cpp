// The animation events an NPC's sequences carry: script life and death, sounds,
// body drops, inputs named by the model, items and weapons in hand, reloads,
// and the rest handed on.
#include <cstdlib>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/eventlist.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Events numbered by the model compiler's older scheme.
enum
{
	SCRIPT_EVENT_DEAD = 1000,
	SCRIPT_EVENT_NOINTERRUPT = 1001,
	SCRIPT_EVENT_CANINTERRUPT = 1002,
	SCRIPT_EVENT_FIREEVENT = 1003,
	SCRIPT_EVENT_SOUND = 1004,
	SCRIPT_EVENT_SENTENCE = 1005,
	SCRIPT_EVENT_SOUND_VOICE = 1008,
	SCRIPT_EVENT_SENTENCE_RND1 = 1009,
	SCRIPT_EVENT_RESPAWN = 1010,
	// The body group events and the ignored ones further down are ranges with both ends included;
	// HandleAnimEvent tests them after its switch, not as cases.
	SCRIPT_EVENT_BODYGROUP_FIRST = 1020,
	SCRIPT_EVENT_BODYGROUP_LAST = 1022,
	SCRIPT_EVENT_FIRE_INPUT = 1100,
	NPC_EVENT_BODYDROP_LIGHT = 2001,
	NPC_EVENT_BODYDROP_HEAVY = 2002,
	NPC_EVENT_SWISHSOUND = 2010,
	NPC_EVENT_180TURN = 2020,
	NPC_EVENT_ITEM_PICKUP = 2040,
	NPC_EVENT_WEAPON_DROP = 2041,
	NPC_EVENT_WEAPON_SET_SEQUENCE_NAME = 2042,
	NPC_EVENT_WEAPON_SET_SEQUENCE_NUMBER = 2043,
	NPC_EVENT_WEAPON_SET_ACTIVITY = 2044,
	NPC_EVENT_IGNORED_FIRST = 2050,
	NPC_EVENT_IGNORED_LAST = 2051,
	NPC_EVENT_OPEN_DOOR = 2060,
	EVENT_WEAPON_RELOAD = 3015,
	EVENT_WEAPON_RELOAD_SOUND = 3017,
	EVENT_WEAPON_RELOAD_FILL_CLIP = 3018,
};
constexpr int kWeaponSoundReload = 7;
constexpr int kEventTypeServer = 0x400;
constexpr int kEventTypeShared = 0x8;
// Events of the named system carry both bits.
constexpr int kEventTypeNamed = 0x400 | AE_TYPE_SERVER;
// Outputs count from 1, so the options "1" to "8" name one.
constexpr int kScriptEventOutputs = 8;
constexpr float kScriptSentenceVolume = 1.0f;
constexpr int kScriptSentenceLevel = 80;
// The search is wider than the reach so that the two failures stay apart: a named item found 100
// units away has moved, one not found at all is no longer available.
constexpr float kItemSearchRadius = 256.0f;
constexpr float kItemReach = 48.0f;
} // namespace

// Every path ends in exactly one TaskFail or TaskComplete, so the running task is always settled
// here. A new early return must do the same, or the task would be left waiting.
void CAI_BaseNPC::HandleItemPickupEvent(const char* itemName)
{
	// An event without a name means the NPC's current target, which the search radius does not
	// limit. Either way the result may be null.
	CBaseEntity* item = *itemName ? gEntList.FindEntityByNameNearest(itemName, GetAbsOrigin(), kItemSearchRadius)
								  : GetTarget();
	if (!item)
	{
		TaskFail("Item no longer available!\n");
		return;
	}
	// Measured in three dimensions from the NPC's origin to the item's centre, so height counts:
	// an item 40 units away and 30 up is 50 off and fails, while exactly 48 still passes.
	if ((item->WorldSpaceCenter() - GetAbsOrigin()).Length() > kItemReach)
	{
		TaskFail("Item has moved!\n");
		return;
	}
	auto* weapon = dynamic_cast<CBaseCombatWeapon*>(item);
	if (!weapon)
	{
		PickupItem(item);
		TaskComplete();
		return;
	}
	// Only a player as owner is refused here; a weapon with no owner or with another kind of owner
	// goes on to Weapon_CanUse.
	CBaseCombatCharacter* owner = weapon->GetOwner();
	if (owner && owner->IsPlayer())
	{
		TaskFail("Weapon in use by someone else");
		return;
	}
	if (!Weapon_CanUse(weapon))
	{
		TaskFail("Can't use this weapon type");
		return;
	}
	PickupWeapon(weapon);
	TaskComplete();
}

// True means the event is used up, even when there was nothing to do, such as a holster with empty
// hands. False lets HandleAnimEvent go on to the base class or the warning.
bool CAI_BaseNPC::HandleNamedAnimEvent(const char* name)
{
	if (!std::strcmp(name, "AE_NPC_HOLSTER"))
	{
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
			weapon->Holster();
		// Comes after Holster, because the weapon to put away is found through GetActiveWeapon.
		ClearActiveWeapon();
		return true;
	}
	if (!std::strcmp(name, "AE_NPC_DRAW"))
	{
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
			weapon->RemoveEffects(EFFECTF_NODRAW);
		return true;
	}
	if (!std::strcmp(name, "AE_NPC_BODYDROP_HEAVY"))
	{
		if (GetFlags() & FL_ONGROUND)
			EmitSound("AI_BaseNPC.BodyDrop_Heavy");
		return true;
	}
	// Footsteps do nothing here, but claiming them keeps them from the base class and from the
	// unhandled warning.
	if (!std::strcmp(name, "AE_NPC_LEFTFOOT") || !std::strcmp(name, "AE_NPC_RIGHTFOOT"))
		return true;
	if (!std::strcmp(name, "AE_NPC_RAGDOLL"))
	{
		BecomeRagdoll(CTakeDamageInfo(), vec3_origin);
		return true;
	}
	return false;
}

void CAI_BaseNPC::RefillActiveClip(bool withSound)
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	if (!weapon)
		return;
	if (withSound)
		weapon->WeaponSound(kWeaponSoundReload);
	// Fills the clip to its maximum whatever it held; nothing is subtracted from a reserve here.
	weapon->NetworkSet(weapon->m_iClip1, weapon->GetMaxClip1());
	ClearCondition(COND_LOW_PRIMARY_AMMO);
	ClearCondition(COND_NO_PRIMARY_AMMO);
	ClearCondition(COND_NO_SECONDARY_AMMO);
}

// The switch on the number comes first, and a case that matches uses the event up even if its
// conditions fail. Only numbers without a case reach the ranges, the named events, the base class
// and at last the warning.
void CAI_BaseNPC::HandleAnimEvent(animevent_t* event)
{
	const int number = event->event;
	switch (number)
	{
	case SCRIPT_EVENT_DEAD:
		// Outside the script state the event is dropped, so the same sequence played in ordinary
		// behaviour does not kill the NPC.
		if (m_NPCState == NPC_STATE_SCRIPT)
		{
			SetLifeState(LIFESTATE_DYING);
			SetHealth(0);
		}
		return;
	case SCRIPT_EVENT_NOINTERRUPT:
	case SCRIPT_EVENT_CANINTERRUPT:
		if (CAI_ScriptedSequence* cine = GetCine())
			cine->SetInterruptable(number == SCRIPT_EVENT_CANINTERRUPT);
		return;
	case SCRIPT_EVENT_FIREEVENT:
		if (CAI_ScriptedSequence* cine = GetCine())
		{
			// Text that is no number becomes 0 and fails the range test: "3" fires output 3, while
			// "0", "9" and "abc" fire nothing.
			const int output = std::atoi(event->options);
			if (output >= 1 && output <= kScriptEventOutputs)
				cine->FireScriptEvent(output);
		}
		return;
	case SCRIPT_EVENT_SENTENCE:
		PlaySentence(event->options, 0.0f, kScriptSentenceVolume, kScriptSentenceLevel);
		return;
	case SCRIPT_EVENT_SENTENCE_RND1:
		// Two times in three.
		if (enginerandom->RandomInt(0, 2) != 0)
			PlaySentence(event->options, 0.0f, kScriptSentenceVolume, kScriptSentenceLevel);
		return;
	case SCRIPT_EVENT_SOUND:
	case SCRIPT_EVENT_SOUND_VOICE:
		EmitSound(event->options);
		return;
	case SCRIPT_EVENT_RESPAWN:
		if (m_NPCState == NPC_STATE_SCRIPT)
		{
			SetLifeState(LIFESTATE_ALIVE);
			SetHealth(GetMaxHealth());
		}
		return;
	case SCRIPT_EVENT_FIRE_INPUT:
		// The model names the input; it is the NPC's own, so the model cannot reach other entities.
		AcceptInput(event->options, this, this, variant_t(), 0);
		return;
	case NPC_EVENT_BODYDROP_LIGHT:
		if (GetFlags() & FL_ONGROUND)
			EmitSound("AI_BaseNPC.BodyDrop_Light");
		return;
	case NPC_EVENT_BODYDROP_HEAVY:
		if (GetFlags() & FL_ONGROUND)
			EmitSound("AI_BaseNPC.BodyDrop_Heavy");
		return;
	case NPC_EVENT_SWISHSOUND:
		EmitSound("AI_BaseNPC.SwishSound");
		return;
	case NPC_EVENT_180TURN:
		// This only asks for the idle; the playing activity changes when MaintainActivity next
		// acts on it.
		SetIdealActivity(ACT_IDLE);
		Forget(bits_MEMORY_TURNING);
		SetBoneController(0, GetAbsAngles().y);
		AddEffects(EFFECTF_NOINTERP);
		return;
	case NPC_EVENT_ITEM_PICKUP:
		HandleItemPickupEvent(event->options);
		return;
	case NPC_EVENT_WEAPON_DROP:
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		{
			// An empty name and a name that finds nobody both end in the plain drop without a
			// target point.
			CBaseEntity* target = *event->options ? gEntList.FindEntityByName(nullptr, event->options, this) : nullptr;
			if (target)
			{
				const Vector centre = target->WorldSpaceCenter();
				Weapon_Drop(weapon, &centre);
			}
			else
				Weapon_Drop(weapon);
		}
		return;
	case NPC_EVENT_WEAPON_SET_SEQUENCE_NAME:
	case NPC_EVENT_WEAPON_SET_SEQUENCE_NUMBER:
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		{
			// An unknown name or a number out of range fails the validity test below and leaves
			// the weapon's sequence as it was. Text that is no number counts as sequence 0.
			const int sequence = number == NPC_EVENT_WEAPON_SET_SEQUENCE_NAME ? weapon->LookupSequence(event->options)
																			 : std::atoi(event->options);
			if (weapon->IsValidSequence(sequence))
				weapon->ResetSequence(sequence);
		}
		return;
	case NPC_EVENT_WEAPON_SET_ACTIVITY:
		if (GetActiveWeapon())
		{
			const int activity = ActivityList_IndexForName(event->options);
			if (activity != ACT_INVALID)
				Weapon_SetActivity(activity, 0.0f);
		}
		return;
	case NPC_EVENT_OPEN_DOOR:
		if (AI_Waypoint_t* waypoint = m_pNavigator->GetCurWaypoint())
			if (waypoint->Flags() & bits_WP_TO_DOOR)
				OpenDoorAndWait(waypoint->m_hData.Get());
		return;
	// The three reload events split one job: 3015 plays the sound and fills the clip, 3017 only
	// plays the sound, 3018 only fills the clip.
	case EVENT_WEAPON_RELOAD:
		RefillActiveClip(true);
		return;
	case EVENT_WEAPON_RELOAD_SOUND:
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
			weapon->WeaponSound(kWeaponSoundReload);
		return;
	case EVENT_WEAPON_RELOAD_FILL_CLIP:
		RefillActiveClip(false);
		return;
	default:
		break;
	}
	if (number >= SCRIPT_EVENT_BODYGROUP_FIRST && number <= SCRIPT_EVENT_BODYGROUP_LAST)
	{
		DevMsg("Bodygroup!\n");
		return;
	}
	if (number >= NPC_EVENT_IGNORED_FIRST && number <= NPC_EVENT_IGNORED_LAST)
		return;
	// Null when the number has no registered name, hence the checks before each use.
	const char* name = EventList_NameOfNumber(number);
	// Comparing with the whole mask demands all its bits; a plain non-zero test would accept an
	// event that carries just one of them.
	if ((event->type & kEventTypeNamed) == kEventTypeNamed && name && HandleNamedAnimEvent(name))
		return;
	const bool shared = (event->type & kEventTypeShared) && (event->type & kEventTypeServer);
	// An event without a source counts as the NPC's own. Of the 3000 to 3999 range only numbers
	// without a case above get here: 3016 goes to the base class, 3015 does not.
	if ((event->pSource && event->pSource != this) || shared || (number >= 3000 && number < 4000))
	{
		BaseClass::HandleAnimEvent(event);
		return;
	}
	if (name)
		DevWarning(1, "Unhandled animation event %s for %s\n", name, GetClassname());
	else
		DevWarning(1, "Unhandled animation event %d for %s\n", number, GetClassname());
}
