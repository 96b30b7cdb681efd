#pragma once
#include <string>
// The game layer's frame base of every game-layer panel. The UI controller
// shows a panel only when the panel wants to show (IsFrameActive) and its bit
// is in the current input state's panel mask.
//
// The toolkit has no movable frame window yet, so QVFrame stands on
// EditablePanel; the frame's title bar and sizing come with it.
#include "client/panex/editablepanel.h"

class QVFrame : public panex::EditablePanel
{
public:
	QVFrame(panex::Panel* parent, const char* name);
	// Whether the panel has something to show now.
	virtual bool IsFrameActive() = 0;
};

// The game layer's panels the controller owns, by role, in the order they are
// made. Each one below is an empty frame that never wants to show until the
// screen it stands for is built.
class CQVStandInPanel : public QVFrame
{
public:
	CQVStandInPanel(panex::Panel* parent, const char* name) : QVFrame(parent, name) {}
	bool IsFrameActive() override { return false; }
};

// The inventory as the controller asks it: the shown entry of the local
// player's list and the item in the hand, without its picture strip yet. The
// hand keeps the item's name, never a pointer into the list: a remove message,
// a restore or a new level may replace every entry, and an item gone from the
// list simply empties the hand.
class CQVInventoryPANEX : public CQVStandInPanel
{
public:
	explicit CQVInventoryPANEX(panex::Panel* parent) : CQVStandInPanel(parent, "inventoryPanel") {}
	virtual bool HasHeldItem() { return HeldItem() != nullptr; }
	// The held item's cursor image (its second icon), "" when it has none.
	virtual const char* GetHeldItemCursor();
	virtual void ClearHeldItem() { m_HeldItem.clear(); }
	virtual bool HeldItemFits(class C_BaseEntity* target);
	// Nothing held: picks the target up (false). Held: uses it, and a use that
	// succeeds empties the hand (true).
	virtual bool UseHeldItemOn(class C_BaseEntity* target);
	// The display name of the item at a list index, null when there is none.
	virtual const char* GetItemDisplayName(int index);
	virtual void SetCurrentItem(int index) { m_iCurrentItem = index; Refresh(); }
	virtual void ScrollNext();
	virtual void ScrollPrevious();
	// A click on the shown item: takes it out, or puts it back when it is the one held.
	void TakeOutOrPutBack();
	// Keeps the shown index inside the list and lets go of an item that left it.
	void Refresh();
	int CurrentItem() const { return m_iCurrentItem; }
	const struct QVItemRecord* HeldItem();

private:
	int m_iCurrentItem = 0;
	std::string m_HeldItem;
};

class CQVDialogPANEX : public CQVStandInPanel
{
public:
	explicit CQVDialogPANEX(panex::Panel* parent) : CQVStandInPanel(parent, "dialogPanel") {}
};
