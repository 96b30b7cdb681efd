#pragma once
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

// The inventory as the controller asks it: nothing is ever held until the
// inventory screen is built.
class CQVInventoryPANEX : public CQVStandInPanel
{
public:
	explicit CQVInventoryPANEX(panex::Panel* parent) : CQVStandInPanel(parent, "inventoryPanel") {}
	virtual bool HasHeldItem() { return false; }
	// The held item's cursor image (its second icon), "" when it has none.
	virtual const char* GetHeldItemCursor() { return ""; }
	virtual void ClearHeldItem() {}
	virtual bool HeldItemFits(class C_BaseEntity*) { return false; }
	virtual bool UseHeldItemOn(class C_BaseEntity*) { return false; }
	// The display name of the item at a list index, null when there is none.
	virtual const char* GetItemDisplayName(int index);
	virtual void SetCurrentItem(int index) {}
	virtual void ScrollNext() {}
	virtual void ScrollPrevious() {}
};

class CQVDialogPANEX : public CQVStandInPanel
{
public:
	explicit CQVDialogPANEX(panex::Panel* parent) : CQVStandInPanel(parent, "dialogPanel") {}
};
