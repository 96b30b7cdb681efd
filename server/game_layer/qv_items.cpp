// What the player clicks in the level: items to pick up, brush volumes to use
// items on, plain clickable volumes, and the map's direct line to the inventory.
// The client finds them by their game-layer type and networked names and reports
// a pick-up or a use through a game event; the server answers with outputs.
#include "server/game_layer/qv_items.h"

#include <strings.h>

#include "platform/brodel0/dbg.h"
#include "server/animation/baseanimating.h"
#include "server/entity/entitylist.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/game_layer/qv_gameevents.h"
#include "server/world/basetoggle.h"
#include "server/world/brushes.h"

namespace
{
// The game-layer type codes the client reads off every entity.
enum QVType
{
	QV_TYPE_ITEM = 1,
	QV_TYPE_ITEM_TRIGGER = 2,
	QV_TYPE_CLICKABLE_TRIGGER = 4,
};

bool SameName(const char* a, string_t b) { return strcasecmp(a, STRING(b)) == 0; }

// The first entity of that name; none for an unset name.
CBaseEntity* FindNamed(string_t name)
{
	return name == STRING_NONE ? nullptr : gEntList.FindEntityByName(nullptr, name);
}
} // namespace

EXTERN_SEND_TABLE(DT_BaseAnimating);
EXTERN_SEND_TABLE(DT_BaseEntity);

// --- QV_Item --------------------------------------------------------------------------

class QVItem : public CBaseAnimating, public CQVGameEventListener
{
public:
	QV_CLASS(QVItem, CBaseAnimating);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	QVItem()
	{
		if (ListenForEvent("QV_item_delete", true))
			DevMsg("Item Listener hooked!\n");
	}

	void Spawn() override
	{
		if (GetModelName() == STRING_NONE)
		{
			const Vector& o = GetAbsOrigin();
			Warning("prop at %.0f %.0f %0.f missing modelname\n", o.x, o.y, o.z);
			UTIL_Remove(this);
			return;
		}
		PrecacheModel(STRING(GetModelName()));
		Precache();
		SetModel(STRING(GetModelName()));
		SetSolid(qvEnabled ? SHAPE_BBOX : SHAPE_NONE);
		NetworkSet(cqvIsOurInv, true);
		NetworkSet(cqvType, QV_TYPE_ITEM);
	}

	void Precache() override
	{
		if (GetModelName() == STRING_NONE)
		{
			const Vector& o = GetAbsOrigin();
			Msg("%s at (%.3f, %.3f, %.3f) has no model name!\n", GetClassname(), o.x, o.y, o.z);
			m_ModelName = AllocPooledString("models/error.mdl");
		}
		PrecacheModel(STRING(GetModelName()));
		BaseClass::Precache();
	}

	virtual void AddItemEffects(int effects) { AddEffects(effects); }

	void EnableQVItem(InputData&)
	{
		SetSolid(SHAPE_BBOX);
		NetworkSet(qvEnabled, true);
	}
	void DisableQVItem(InputData&)
	{
		SetSolid(SHAPE_NONE);
		NetworkSet(qvEnabled, false);
	}

	// The client picked an item of this name up: every such item leaves the view
	// but stays in the world.
	void FireGameEvent(IGameEvent* event) override
	{
		if (strcasecmp(event->GetName(), "QV_item_delete") != 0 || !SameName(event->GetString("myName", ""), qv_Icons[2]))
			return;
		AddItemEffects(EFFECTF_NODRAW);
		SetSolid(SHAPE_NONE);
		if (!qvFireOutput)
			return;
		if (CBaseEntity* logical = FindNamed(logicalEntName))
			m_PickUp.FireOutput(this, logical);
	}

	string_t qv_Icons[4]; // inventory picture, picture in hand, item name, shown name
	bool qv_Immediate = false;
	bool qvFireOutput = false;
	string_t logicalEntName;
	int qvAnimItemPickup = 0;
	bool qvShowInMinimap = false;
	bool qvEnabled = false;
	COutputEvent m_PickUp;
};

DATA_BEGIN(QVItem)
DATA_KEYFIELD(qv_Icons[0], FIELD_STRING, "invDisp")
DATA_KEYFIELD(qv_Icons[1], FIELD_STRING, "curDisp")
DATA_KEYFIELD(qv_Icons[2], FIELD_STRING, "itemName")
DATA_KEYFIELD(qv_Icons[3], FIELD_STRING, "customName")
DATA_KEYFIELD(qv_Immediate, FIELD_BOOLEAN, "immediateInv")
DATA_KEYFIELD(qvFireOutput, FIELD_BOOLEAN, "qvItemOutput")
DATA_KEYFIELD(logicalEntName, FIELD_STRING, "logicalEntity")
DATA_KEYFIELD(qvAnimItemPickup, FIELD_INTEGER, "AnimItemPickup")
DATA_KEYFIELD(qvShowInMinimap, FIELD_BOOLEAN, "ShowInMinimap")
DATA_KEYFIELD(qvEnabled, FIELD_BOOLEAN, "StartEnabled")
DATA_INPUTFUNC(FIELD_VOID, "MakeQVItemClickable", EnableQVItem)
DATA_INPUTFUNC(FIELD_VOID, "MakeQVItem_NON_Clickable", DisableQVItem)
DATA_OUTPUT(m_PickUp, "OnItemPickUp")
DATA_END()

QV_SERVER_CLASS_IMPL(QVItem, DT_Item)
SEND_TABLE_BEGIN(QVItem, DT_Item)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
	SendPropPooledString("qv_Icons", static_cast<int>(offsetof(QVItem, qv_Icons))),
	SendPropArray(4, sizeof(string_t), "qv_Icons"), SendPropBool(SEND_MEMBER(qv_Immediate)),
	SendPropInt(SEND_MEMBER(qvAnimItemPickup), 8, PROPF_UNSIGNED), SendPropBool(SEND_MEMBER(qvShowInMinimap)),
	SendPropBool(SEND_MEMBER(qvEnabled)),
SEND_TABLE_END()

QV_ENTITY_FACTORY(QV_Item, QVItem);

// --- the two clickable brush volumes --------------------------------------------------

// A brush the player clicks: solid as a box while it can be clicked, carried by a
// shadow physics object, and touched by nothing.
class QVClickableBrush : public CBaseToggle, public CQVGameEventListener
{
public:
	QV_CLASS(QVClickableBrush, CBaseToggle);
	DATA_DECLARE();

	void Spawn() override
	{
		SetTouch(&QVClickableBrush::BrushTouch);
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_NONE);
		// A brush model ("*N") is set like any model: precached first.
		if (GetModelName() != STRING_NONE && PrecacheModel(STRING(GetModelName())) >= 0)
			SetModel(STRING(GetModelName()));
	}

	bool CreateVPhysics() override
	{
		VPhysicsInitShadow(false, false);
		return true;
	}

	void BrushTouch(CBaseEntity*) {}

protected:
	// Fires the output at the named entity, then, for a used-up trigger, stops
	// being clickable. Without such an entity nothing happens and it stays clickable.
	void FireUseOutput(COutputEvent& output, string_t targetName, bool deleteAfter)
	{
		CBaseEntity* target = FindNamed(targetName);
		if (!target)
			return;
		output.FireOutput(this, target);
		if (deleteAfter)
			SetSolid(SHAPE_NONE);
	}
};

DATA_BEGIN(QVClickableBrush)
DATA_ENTITYFUNC(BrushTouch)
DATA_END()

// --- QV_Item_Trigger ------------------------------------------------------------------

int QV_ItemTriggerSlot(const char* usedItem, const char* const items[3])
{
	int slot = 1;
	for (int k = 1; k <= 3; ++k)
		if (items[k - 1] && strcasecmp(usedItem, items[k - 1]) == 0)
			slot = k;
	return slot;
}

class QVItemTrig : public QVClickableBrush
{
public:
	QV_CLASS(QVItemTrig, QVClickableBrush);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	QVItemTrig()
	{
		if (ListenForEvent("QV_item_trigger", true))
			DevMsg("Item Trigger Listener hooked!\n");
	}

	void Spawn() override
	{
		BaseClass::Spawn();
		NetworkSet(cqvType, QV_TYPE_ITEM_TRIGGER);
		NetworkSet(cqvIsOurInvTrig, true);
	}

	void FireGameEvent(IGameEvent* event) override
	{
		if (strcasecmp(event->GetName(), "QV_item_trigger") != 0 ||
			!SameName(event->GetString("myName", ""), qv_ItemEntNames[0]))
			return;
		const char* items[3] = {STRING(qv_ItemEntNames[1]), STRING(qv_ItemEntNames[2]), STRING(qv_ItemEntNames[3])};
		int slot = QV_ItemTriggerSlot(event->GetString("itemName", ""), items);
		FireUseOutput(m_OnItemUse[slot - 1], qv_EnvEntNames[slot - 1], qvDelete);
	}

	string_t qv_ItemEntNames[4]; // the trigger's own name, then the three items
	string_t qv_EnvEntNames[3];  // the entity each item is used on
	bool qvDelete = false;
	int qvAnimItemUse = 0;
	COutputEvent m_OnItemUse[3];
};

DATA_BEGIN(QVItemTrig)
DATA_KEYFIELD(qv_ItemEntNames[0], FIELD_STRING, "itemTrigName")
DATA_KEYFIELD(qv_ItemEntNames[1], FIELD_STRING, "Item1")
DATA_KEYFIELD(qv_ItemEntNames[2], FIELD_STRING, "Item2")
DATA_KEYFIELD(qv_ItemEntNames[3], FIELD_STRING, "Item3")
DATA_KEYFIELD(qv_EnvEntNames[0], FIELD_STRING, "usedOnMe1")
DATA_KEYFIELD(qv_EnvEntNames[1], FIELD_STRING, "usedOnMe2")
DATA_KEYFIELD(qv_EnvEntNames[2], FIELD_STRING, "usedOnMe3")
DATA_KEYFIELD(qvDelete, FIELD_BOOLEAN, "deleteTrigger")
DATA_KEYFIELD(qvAnimItemUse, FIELD_INTEGER, "AnimItemUse")
DATA_OUTPUT(m_OnItemUse[0], "OnItemuse1")
DATA_OUTPUT(m_OnItemUse[1], "OnItemuse2")
DATA_OUTPUT(m_OnItemUse[2], "OnItemuse3")
DATA_END()

QV_SERVER_CLASS_IMPL(QVItemTrig, DT_ItemTrig)
SEND_TABLE_BEGIN(QVItemTrig, DT_ItemTrig)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropPooledString("qv_ItemEntNames", static_cast<int>(offsetof(QVItemTrig, qv_ItemEntNames))),
	SendPropArray(4, sizeof(string_t), "qv_ItemEntNames"), SendPropBool(SEND_MEMBER(qvDelete)),
	SendPropInt(SEND_MEMBER(qvAnimItemUse), 8, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_ENTITY_FACTORY(QV_Item_Trigger, QVItemTrig);

// --- QV_Trigger -----------------------------------------------------------------------

class QVTrigger : public QVClickableBrush
{
public:
	QV_CLASS(QVTrigger, QVClickableBrush);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	QVTrigger()
	{
		if (ListenForEvent("QV_trigger", true))
			DevMsg("QVTrigger Listener hooked!\n");
	}

	void Spawn() override
	{
		BaseClass::Spawn();
		NetworkSet(cqvType, QV_TYPE_CLICKABLE_TRIGGER);
	}

	void EnableQVTrigger(InputData&) { SetSolid(SHAPE_BBOX); }
	void DisableQVTrigger(InputData&) { SetSolid(SHAPE_NONE); }

	void FireGameEvent(IGameEvent* event) override
	{
		if (strcasecmp(event->GetName(), "QV_trigger") == 0 && SameName(event->GetString("myName", ""), qv_TrigName[0]))
			FireUseOutput(m_OnQVTriggerUse, qv_EnvEntName, qvDelete);
	}

	string_t qv_TrigName[1];
	string_t qv_EnvEntName;
	bool qvDelete = false;
	int qvAnimUse = 0;
	COutputEvent m_OnQVTriggerUse;
};

DATA_BEGIN(QVTrigger)
DATA_KEYFIELD(qv_TrigName[0], FIELD_STRING, "QVTrigName")
DATA_KEYFIELD(qv_EnvEntName, FIELD_STRING, "TargetEntity")
DATA_KEYFIELD(qvDelete, FIELD_BOOLEAN, "deleteTrigger")
DATA_KEYFIELD(qvAnimUse, FIELD_INTEGER, "AnimUse")
DATA_OUTPUT(m_OnQVTriggerUse, "OnQVTrigUse")
DATA_INPUTFUNC(FIELD_VOID, "MakeQVTriggerClickable", EnableQVTrigger)
DATA_INPUTFUNC(FIELD_VOID, "MakeQVTrigger_NON_Clickable", DisableQVTrigger)
DATA_END()

QV_SERVER_CLASS_IMPL(QVTrigger, DT_QVTrigger)
SEND_TABLE_BEGIN(QVTrigger, DT_QVTrigger)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropPooledString("qv_TrigName", static_cast<int>(offsetof(QVTrigger, qv_TrigName))),
	SendPropArray(1, sizeof(string_t), "qv_TrigName"), SendPropBool(SEND_MEMBER(qvDelete)),
	SendPropInt(SEND_MEMBER(qvAnimUse), 8, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_ENTITY_FACTORY(QV_Trigger, QVTrigger);

// --- QV_Aux_Inventory_Manager ---------------------------------------------------------

class QVAuxInvManager : public CLogicalEntity
{
public:
	QV_CLASS(QVAuxInvManager, CLogicalEntity);
	DATA_DECLARE();

	void AddItem(InputData& data) { QV_SendItemMessage("QVAddItemData", data.value); }
	void RemoveItem(InputData& data) { QV_SendItemMessage("QVRemoveItemData", data.value); }
	void ReplaceItem(InputData& data) { QV_SendItemMessage("QVReplaceItemData", data.value); }

	string_t name;
};

// The inputs take a value of any type: only a string value's text is sent.
DATA_BEGIN(QVAuxInvManager)
DATA_KEYFIELD(name, FIELD_STRING, "InvMgr")
DATA_INPUTFUNC(FIELD_INPUT, "Add_QVItem", AddItem)
DATA_INPUTFUNC(FIELD_INPUT, "Remove_QVItem", RemoveItem)
DATA_INPUTFUNC(FIELD_INPUT, "Replace_QVItem", ReplaceItem)
DATA_END()

QV_ENTITY_FACTORY(QV_Aux_Inventory_Manager, QVAuxInvManager);
