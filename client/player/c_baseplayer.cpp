/*
 * Connects the player's inventory and clicks to the server. Item messages arrive at static
 * handlers, which pass their text to the local player's item list, and the list reports additions
 * to the UI controller. Clicks go the other way as named game events, chosen by the target's
 * cqvType. Animation and camera requests wait in flags until GameLayerCreateMove puts them into
 * the next user command. After a load, OnRestore rebuilds the list from the saved fields and makes
 * sure the handlers are hooked.
 */
#include "client/player/c_baseplayer.h"

#include <strings.h>

#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/game_layer/qv_clickables.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/player/input.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/game_events.h"
#include "shared/entry/usercmd.h"

namespace
{
// The user-message system the item handlers were last hooked into; a new one
// (a new client start) is hooked again.
CUserMessages* g_HookedMessages = nullptr;

// A message's string as the reader gives it: 255 bytes, cut at 254 characters.
void ReadMessageText(CBitBufferReader& message, char (&text)[255])
{
	message.ReadString(text, sizeof(text));
}

// Sends one event with one or two string keys; value2 is read only when key2 is given. Without an
// event manager, or when the event can't be created, the request is dropped silently and callers
// are not told.
void FireNamed(const char* eventName, const char* key, const char* value, const char* key2 = nullptr,
	const char* value2 = nullptr)
{
	if (!gameeventmanager)
		return;
	IGameEvent* event = gameeventmanager->CreateEvent(eventName, false);
	if (!event)
		return;
	event->SetString(key, value);
	if (key2)
		event->SetString(key2, value2);
	gameeventmanager->FireEvent(event);
}
}  // namespace

C_BasePlayer::C_BasePlayer()
{
	RegisterInterpVar(&m_vecViewOffset, &m_iv_vecViewOffset, LATCH_SIMULATION_VAR);
	RegisterInterpVar(&m_Local.m_vecPunchAngle, &m_Local.m_iv_vecPunchAngle, LATCH_SIMULATION_VAR);
	// The list calls back through a static function, so it is given this player as the context
	// pointer.
	m_Items.SetAddedNotify(&C_BasePlayer::NotifyItemAdded, this);
	HookItemMessages();
}

float C_BasePlayer::GetTickBaseTime() const
{
	// At 0.015 s a tick, a tick base of 660 gives 9.9 s; before the engine's globals exist the
	// answer is 0.
	return g_engineGlobals ? static_cast<float>(m_nTickBase) * g_engineGlobals->interval_per_tick : 0.0f;
}

void C_BasePlayer::HookItemMessages()
{
	// The dispatcher runs every hook of a message and the handlers are idempotent,
	// so one hook per message system is enough; hooking at every construction
	// would only grow its lists level by level.
	if (!usermessages || g_HookedMessages == usermessages)
		return;
	// Recorded only when a message system exists, so a call made too early leaves the way open for
	// the next construction or OnRestore to hook it.
	g_HookedMessages = usermessages;
	usermessages->HookMessage("QVAddItemData", &C_BasePlayer::MsgFunc_QVAddItemData);
	usermessages->HookMessage("QVRemoveItemData", &C_BasePlayer::MsgFunc_QVRemoveItemData);
	usermessages->HookMessage("QVReplaceItemData", &C_BasePlayer::MsgFunc_QVReplaceItemData);
}

void C_BasePlayer::NotifyItemAdded(void*, int index)
{
	if (QVUIControllerHandle* controller = GetUIController())
		controller->OnItemAdded(index);
}

void C_BasePlayer::MsgFunc_QVAddItemData(CBitBufferReader& message)
{
	char text[255];
	ReadMessageText(message, text);
	// The handlers are static and look the player up on arrival; a message that comes while there
	// is no local player is read and dropped.
	if (C_BasePlayer* player = GetLocalPlayer())
		player->m_Items.OnAddItemMessage(text);
}

void C_BasePlayer::MsgFunc_QVRemoveItemData(CBitBufferReader& message)
{
	char text[255];
	ReadMessageText(message, text);
	if (C_BasePlayer* player = GetLocalPlayer())
		player->m_Items.OnRemoveItemMessage(text);
}

void C_BasePlayer::MsgFunc_QVReplaceItemData(CBitBufferReader& message)
{
	char text[255];
	ReadMessageText(message, text);
	if (C_BasePlayer* player = GetLocalPlayer())
		player->m_Items.OnReplaceItemMessage(text);
}

void C_BasePlayer::PickUpItem(C_BaseEntity* target)
{
	// The kind the server gives the target decides; the class only gives access to its fields.
	auto* item = target && target->cqvType == 1 ? dynamic_cast<CQVItem*>(target) : nullptr;
	// Both the server's kind and the class must agree; a null target or a mismatch does nothing,
	// and no event is sent.
	if (!item)
		return;
	// The record is taken into the list before the server is asked to delete the entity. The event
	// names the item by GetIcon(2), not by its list name.
	m_Items.AddWorldItem(item->ToRecord());
	FireNamed("QV_item_delete", "myName", item->GetIcon(2));
}

bool C_BasePlayer::UseItemOn(C_BaseEntity* target, const char* heldItem)
{
	if (!heldItem || !target)
		return false;
	if (auto* trig = target->cqvType == 2 ? dynamic_cast<CQVItemTrig*>(target) : nullptr)
	{
		// Names 1 to 3 are the items the trigger accepts, and name 0 is the trigger's own. The
		// first match wins, ignoring case, and the event carries the trigger's spelling: a held
		// "KEY" matching "Key" is sent as "Key".
		for (int k = 1; k <= 3; ++k)
		{
			if (strcasecmp(trig->GetItemName(k), heldItem) == 0)
			{
				FireNamed("QV_item_trigger", "myName", trig->GetItemName(0), "itemName", trig->GetItemName(k));
				return true;
			}
		}
		// An item trigger that accepts nothing ends the search here, so the character test below
		// is not tried for it.
		return false;
	}
	if (auto* npc = target->cqvType == 3 ? dynamic_cast<CQVNpc*>(target) : nullptr)
	{
		// The one character and item pair that counts as a use; it acts as a plain click on the
		// character. Any other item on a character returns false.
		if (strcasecmp(npc->GetProperName(), "Vusk") == 0 && strcasecmp(heldItem, "CoffeeCupFull") == 0)
		{
			npc->OnClicked();
			return true;
		}
	}
	return false;
}

bool C_BasePlayer::ItemFitsTarget(C_BaseEntity* target, const char* heldItem) const
{
	auto* trig = target && target->cqvType == 2 ? dynamic_cast<CQVItemTrig*>(target) : nullptr;
	if (!trig || !heldItem)
		return false;
	// The same comparison as in UseItemOn but with no event, so it can be asked repeatedly, as for
	// a highlight. A change to the matching there must be made here too.
	for (int k = 1; k <= 3; ++k)
		if (strcasecmp(trig->GetItemName(k), heldItem) == 0)
			return true;
	return false;
}

bool C_BasePlayer::UseTrigger(C_BaseEntity* target)
{
	auto* trigger = target && target->cqvType == 4 ? dynamic_cast<CQVTrigger*>(target) : nullptr;
	if (!trigger)
		return false;
	FireNamed("QV_trigger", "myName", trigger->GetTriggerName());
	// True means the target was a trigger, not that the event went out.
	return true;
}

void C_BasePlayer::SetAnimationEvent(int animationIndex)
{
	m_iAnimEvent = animationIndex;
	// Set before the event manager is checked, so the next command carries the animation even when
	// no event can be fired. There is one slot: a second call before that command replaces the
	// first index.
	m_bAnimEventPending = true;
	if (!gameeventmanager)
		return;
	if (IGameEvent* event = gameeventmanager->CreateEvent("QV_Animation", false))
	{
		event->SetInt("animIndex", animationIndex);
		gameeventmanager->FireEvent(event);
	}
}

void C_BasePlayer::GameLayerCreateMove(CUserCmd* cmd)
{
	if (m_bAnimEventPending)
	{
		cmd->buttons |= BUTTON_ANIM_EVENT;
		// Only the low eight bits travel, so an index must lie within 0 to 255 to arrive
		// unchanged; 300 would become 44.
		cmd->auxByte = static_cast<uint8_t>(m_iAnimEvent & 0xFF);
		// Cleared once copied, so a single command carries the request; the camera flag below
		// works the same way.
		m_bAnimEventPending = false;
	}
	if (m_bSendCameraOrigin)
	{
		cmd->buttons |= BUTTON_CAMERA;
		cmd->cameraOrigin = input ? input->GetCameraOrigin() : Vector();
		m_bSendCameraOrigin = false;
	}
}

void C_BasePlayer::OnRestore()
{
	C_BaseEntity::OnRestore();
	if (IsLocalPlayer())
	{
		// The key that loaded the game must not fire: the next command drops both attack buttons.
		if (input)
		{
			input->ClearInputButton(BUTTON_ATTACK | BUTTON_ATTACK2);
			input->GetButtonBits(false);
		}
		// The counts the save brought are no pickups.
		for (int type = 0; type < MAX_AMMO_TYPES; ++type)
			m_iOldAmmo[type] = m_iAmmo[type];
	}
	// Done for every restored player, not only the local one, and after the base restore because
	// the list is built from the saved text fields.
	m_Items.RebuildItemsFromSaveText();
	HookItemMessages();
}

C_BaseEntity* C_BasePlayer::GetViewModel(int index) const
{
	// The limit comes from the array's size, so it follows a change in the number of slots. With
	// two slots, -1 and 2 both return null before the array is read.
	if (index < 0 || index >= static_cast<int>(sizeof(m_hViewModel) / sizeof(m_hViewModel[0])))
		return nullptr;
	return g_EntityList.GetBaseEntityFromHandle(m_hViewModel[index]);
}
