/*
 * Receives the clickable characters, guards, items and triggers from the server and turns clicks
 * on them into events and player actions. The receive tables fill the members, each building on
 * its base class's table, and the rest of the code reads those members. A clicked character
 * announces its dialogue through a game event, while items and triggers supply an animation
 * number. The two free functions at the end pass an animation or a trigger on to the local player.
 */
#include "client/game_layer/qv_clickables.h"

#include "client/entry/engine_interfaces.h"
#include "client/entry/client_util.h"
#include "shared/entity/datadesc.h"
#include "client/player/c_baseplayer.h"
#include "client/player/qv_itemlist.h"
#include "platform/engine/game_events.h"
#include "platform/quenlib/qstrings.h"

EXTERN_RECV_TABLE(DT_AI_BaseNPC);
EXTERN_RECV_TABLE(DT_BaseAnimating);
EXTERN_RECV_TABLE(DT_BaseEntity);

// Each class receives the server class of that network name.
QV_CLIENT_CLASS_IMPL(CQVNpc, DT_QVNpc, QVNpc);
RECV_TABLE_BEGIN(CQVNpc, DT_QVNpc)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_AI_BaseNPC)),
	RecvPropString(RECV_MEMBER_TABLE(m_DialogFile), 255), RecvPropString(RECV_MEMBER_TABLE(m_ProperName), 255), RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(CQVGuard, DT_QVGuard, QVGuard);
// Nests the character's table, so a guard also receives the dialogue file and proper name.
RECV_TABLE_BEGIN(CQVGuard, DT_QVGuard)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_QVNpc)), RecvPropFloat(RECV_MEMBER(m_flFieldOfView)),
	RecvPropFloat(RECV_MEMBER(m_ViewDistance)), RecvPropInt(RECV_MEMBER(m_bSeesPlayer)),
	RecvPropInt(RECV_MEMBER(m_bIgnoringPlayer)), RecvPropVector(RECV_MEMBER(m_LookDirection)), RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(CQVItem, DT_Item, QVItem);
// The string entry describes the first icon, and the array entry directly after it repeats that
// for 4 icons spaced 255 bytes apart. The two must stay next to each other in this order.
RECV_TABLE_BEGIN(CQVItem, DT_Item)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropString("qv_Icons", static_cast<int>(offsetof(CQVItem, qv_Icons)), 255), RecvPropArray(4, 255, "qv_Icons"),
	RecvPropInt(RECV_MEMBER(qv_Immediate)), RecvPropInt(RECV_MEMBER(qvAnimItemPickup)),
	RecvPropInt(RECV_MEMBER(qvShowInMinimap)), RecvPropInt(RECV_MEMBER(qvEnabled)), RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(CQVItemTrig, DT_ItemTrig, QVItemTrig);
RECV_TABLE_BEGIN(CQVItemTrig, DT_ItemTrig)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropString("qv_ItemEntNames", static_cast<int>(offsetof(CQVItemTrig, qv_ItemEntNames)), 255),
	RecvPropArray(4, 255, "qv_ItemEntNames"), RecvPropInt(RECV_MEMBER(qvDelete)), RecvPropInt(RECV_MEMBER(qvAnimItemUse)),
	RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(CQVTrigger, DT_QVTrigger, QVTrigger);
RECV_TABLE_BEGIN(CQVTrigger, DT_QVTrigger)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropString("qv_TrigName", static_cast<int>(offsetof(CQVTrigger, qv_TrigName)), 255),
	RecvPropArray(1, 255, "qv_TrigName"), RecvPropInt(RECV_MEMBER(qvDelete)), RecvPropInt(RECV_MEMBER(qvAnimUse)),
	RECV_TABLE_END()

QV_ENTITY_FACTORY(C_QV_ITEM, CQVItem);

// Each class's own description: none of them keeps a field of its own across a save; the chain
// names the class and leads to its base's.
namespace
{
datadesc_t OwnDescription(const char* className, datadesc_t* base) { return {nullptr, 0, className, base, 0, 0, 0}; }
} // namespace

// The map is built on the first call, which in turn builds the base's map, so the chain does not
// depend on the order in which source files initialise their globals. The other classes do the
// same; a guard's chain leads through this one.
datadesc_t* CQVNpc::GetDataDescMap()
{
	static datadesc_t map = OwnDescription(ClassName(), C_AI_BaseNPC::GetDataDescMap());
	return &map;
}
datadesc_t* CQVGuard::GetDataDescMap()
{
	static datadesc_t map = OwnDescription(ClassName(), CQVNpc::GetDataDescMap());
	return &map;
}
datadesc_t* CQVItem::GetDataDescMap()
{
	static datadesc_t map = OwnDescription(ClassName(), C_BaseAnimating::GetDataDescMap());
	return &map;
}
datadesc_t* CQVItemTrig::GetDataDescMap()
{
	static datadesc_t map = OwnDescription(ClassName(), C_BaseEntity::GetDataDescMap());
	return &map;
}
datadesc_t* CQVTrigger::GetDataDescMap()
{
	static datadesc_t map = OwnDescription(ClassName(), C_BaseEntity::GetDataDescMap());
	return &map;
}

// Announces the new character. Without an event manager, or when no event can be made,
// construction simply goes on in silence.
CQVNpc::CQVNpc()
{
	if (!gameeventmanager)
		return;
	if (IGameEvent* event = gameeventmanager->CreateEvent("QV_NPCSpawned", false))
	{
		event->SetString("dialogFile", m_DialogFile);
		gameeventmanager->FireEvent(event);
	}
}

// Null counts as empty text. The sizes come from sizeof on the members, so these must remain
// arrays: with pointers the limit would become the size of a pointer.
void CQVNpc::SetDialogue(const char* file, const char* properName)
{
	Q_strncpy(m_DialogFile, file ? file : "", sizeof(m_DialogFile));
	Q_strncpy(m_ProperName, properName ? properName : "", sizeof(m_ProperName));
}

// The result tells whether the click was used. A character without dialogue returns false and
// sends nothing, so the caller can treat the click as something else.
bool CQVNpc::OnClicked()
{
	if (!HasDialogue())
		return false;
	// An event that cannot be made is skipped; the click was still the character's.
	if (IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("QV_NPCClicked", false) : nullptr)
	{
		event->SetString("dialogFile", m_DialogFile);
		// The entity index tells listeners which character was clicked, even when several share a
		// dialogue file.
		event->SetInt("entityInt", entindex());
		gameeventmanager->FireEvent(event);
	}
	return true;
}

// An index outside 0 to 3 is ignored, and null text clears the icon.
void CQVItem::SetIcon(int i, const char* text)
{
	if (i >= 0 && i < 4)
		Q_strncpy(qv_Icons[i], text ? text : "", sizeof(qv_Icons[i]));
}

// Asks the entity's actual class for its number. A null entity fails every cast, so it gives 0
// just like an entity of another kind.
int QVClickAnimation(const C_BaseEntity* entity)
{
	if (auto* item = dynamic_cast<const CQVItem*>(entity))
		return item->GetPickupAnimation();
	if (auto* trig = dynamic_cast<const CQVItemTrig*>(entity))
		return trig->GetUseAnimation();
	if (auto* trigger = dynamic_cast<const CQVTrigger*>(entity))
		return trigger->GetUseAnimation();
	return 0;
}

void CQVItemTrig::SetItemName(int i, const char* text)
{
	if (i >= 0 && i < 4)
		Q_strncpy(qv_ItemEntNames[i], text ? text : "", sizeof(qv_ItemEntNames[i]));
}

void CQVTrigger::SetTriggerName(const char* text)
{
	// The name is kept as an array of one, matching the one-element array in the receive table, so
	// entry 0 is the only one.
	Q_strncpy(qv_TrigName[0], text ? text : "", sizeof(qv_TrigName[0]));
}

// Copies the icons and turns the received integers into plain flags, where any nonzero value
// counts as true. The animation stays a number because it selects which one to play.
QVItemRecord CQVItem::ToRecord() const
{
	QVItemRecord record;
	for (int i = 0; i < 4; ++i)
		record.qv_Icons[i] = qv_Icons[i];
	record.qv_Immediate = qv_Immediate != 0;
	record.qvAnimItemPickup = qvAnimItemPickup;
	record.qvShowInMinimap = qvShowInMinimap != 0;
	record.qvEnabled = qvEnabled != 0;
	return record;
}

// Does nothing while there is no local player.
void QVSetAnimationEvent(int animationIndex)
{
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		player->SetAnimationEvent(animationIndex);
}

// Hands the trigger to the local player unchecked, so a null trigger is passed on as it is.
void QVUseTrigger(C_BaseEntity* trigger)
{
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		player->UseTrigger(trigger);
}
