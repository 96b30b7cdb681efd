#pragma once
// The inventory: a picture strip at the bottom right that shows one item of the
// local player's list at a time, two arrows to page through them and a slot that
// takes the shown item into the hand. The panel owns no item data; it reads the
// player's list at every tick. The hand keeps the item's name, never a pointer
// into the list: a remove message, a restore or a new level may replace every
// entry, and an item gone from the list simply empties the hand.
#include <array>
#include <string>

#include "client/game_layer/qv_frame.h"
#include "client/panex/label.h"

class CQVInvButton;
class C_BaseEntity;
struct QVItemRecord;

// The strip's background picture; it takes no input.
class CQV_InventoryBack : public panex::Label
{
public:
	explicit CQV_InventoryBack(panex::Panel* parent);
	void PaintBackground() override;
	void Paint() override {}
	void OnMousePressed(panex::MouseCode) override {}
	void OnMouseReleased(panex::MouseCode) override {}
	void MoveToFront() override {}

private:
	int m_iTexture = -1;
};

class CQVInventoryPANEX : public QVFrame
{
public:
	explicit CQVInventoryPANEX(panex::Panel* parent);

	// --- what the UI controller asks ---
	virtual bool HasHeldItem() { return HeldItem() != nullptr; }
	// The held item's cursor image (its second icon), "" when it has none.
	virtual const char* GetHeldItemCursor();
	virtual void ClearHeldItem() { m_HeldItem.clear(); }
	virtual bool HeldItemFits(C_BaseEntity* target);
	// Nothing held: picks the target up (false). Held: uses it, and a use that
	// succeeds empties the hand (true).
	virtual bool UseHeldItemOn(C_BaseEntity* target);
	// The display name of the item at a list index, null when there is none.
	virtual const char* GetItemDisplayName(int index);
	virtual void SetCurrentItem(int index);
	virtual void ScrollNext();
	virtual void ScrollPrevious();
	// The local player's item at the index, null without a player or outside the list.
	const QVItemRecord* GetItem(int index);
	// A click on the shown item: takes it out, or puts it back when it is the one held.
	void TakeOutOrPutBack();
	// Keeps the shown index inside the list, lets go of an item that left it and
	// sets the buttons and the slot's picture.
	void Refresh();
	int CurrentItem() const { return m_iCurrentItem; }
	const QVItemRecord* HeldItem();

	CQVInvButton* LeftScroll() const { return m_pLeftScroll; }
	CQVInvButton* RightScroll() const { return m_pRightScroll; }
	CQVInvButton* Slot() const { return m_pSlot; }
	CQV_InventoryBack* Background() const { return m_pBackground; }

	// QVFrame: shown whenever the input state's mask holds the inventory.
	bool IsFrameActive() override { return true; }
	// Only the background and the three buttons count as the panel.
	bool IsWithin(int x, int y) override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnCommand(const char* command) override;
	void OnTick() override { Refresh(); }
	void OnMousePressed(panex::MouseCode code) override;
	void OnMouseReleased(panex::MouseCode code) override;
	void OnCursorMoved(int x, int y) override;
	void OnCursorExited() override;
	void OnRequestFocus(panex::PanelHandle, panex::PanelHandle) override {}
	void OnKeyCodePressed(panex::KeyCode) override {}
	void OnKeyCodeReleased(panex::KeyCode) override {}
	void PaintBackground() override {}
	void Paint() override {}

private:
	// The background and the three buttons: the panel's hit area.
	std::array<panex::Panel*, 4> Parts() const;
	// A visible child under the screen point.
	static bool Hit(panex::Panel* child, int x, int y);

	CQV_InventoryBack* m_pBackground = nullptr;
	CQVInvButton* m_pLeftScroll = nullptr;
	CQVInvButton* m_pRightScroll = nullptr;
	CQVInvButton* m_pSlot = nullptr;
	int m_iCurrentItem = 0;
	std::string m_HeldItem;
	std::string m_ShownImage; // the slot's picture, so a tick binds it only when it changes
};
