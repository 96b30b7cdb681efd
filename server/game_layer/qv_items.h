#pragma once
// The clickable things of the level: items, item triggers, clickable triggers and
// the inventory manager ("QV_Item", "QV_Item_Trigger", "QV_Trigger",
// "QV_Aux_Inventory_Manager").

// Which "OnItemuse" output (1 to 3) a use of usedItem fires on an item trigger
// whose items are items[0..2] (null or "" for none): the last one it matches,
// ignoring letter case, else the first.
int QV_ItemTriggerSlot(const char* usedItem, const char* const items[3]);
