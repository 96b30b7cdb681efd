#pragma once
// Keyboard focus among a dialog's direct children in the order of their tab
// positions, handed to the enclosing dialog past the first or last stop; and
// the dialog's default button and the button enter presses now.
#include "platform/engine/panex/panex_types.h"

namespace panex
{
class EditablePanel;

class FocusNavGroup
{
public:
	// Nested dialogs hand focus outwards through at most this many requests.
	static constexpr int kMaxHandOverDepth = 15;

	explicit FocusNavGroup(EditablePanel* mainPanel);
	virtual ~FocusNavGroup() = default;

	// The first child whose tab position is 1, or none.
	virtual Panel* GetDefaultPanel();
	virtual void SetDefaultButton(PanelHandle panel);
	virtual PanelHandle GetDefaultButton();
	virtual PanelHandle GetCurrentDefaultButton();
	// The first child with a hotkey for key that is visible and enabled.
	virtual Panel* HasHotkey(char16_t key);
	// panel is the child that had the focus, or none; both answer whether focus moved.
	virtual bool RequestFocusPrev(PanelHandle panel);
	virtual bool RequestFocusNext(PanelHandle panel);
	virtual Panel* GetCurrentFocus();
	// Answers the panel that became the current default button.
	virtual PanelHandle SetCurrentFocus(PanelHandle focus, PanelHandle defaultPanel);
	virtual void SetFocusTopLevel(bool state) { m_bTopLevelFocus = state; }
	// With sendMessage the old and new buttons hear "SetAsCurrentDefaultButton" 0 and 1.
	virtual void SetCurrentDefaultButton(PanelHandle panel, bool sendMessage = true);

private:
	FocusNavGroup(const FocusNavGroup&) = delete;
	FocusNavGroup& operator=(const FocusNavGroup&) = delete;

	// The candidate with tab position wanted, else the nearest beyond it in the
	// direction (+1 larger, -1 smaller); null when there is none. Wide, because
	// a neighbour of a tab position from a layout file may lie past int range.
	Panel* FindTabStop(long long wanted, int direction);
	// Focuses the chosen child and makes the right button the current default.
	void MoveFocusTo(Panel* chosen, int direction);
	// Whether the enclosing panel took the focus past this dialog.
	bool HandOver(bool forward);

	HPanel m_hDefaultButton;
	HPanel m_hCurrentDefaultButton;
	HPanel m_hCurrentFocus;
	EditablePanel* m_pMainPanel;
	bool m_bTopLevelFocus;
};
} // namespace panex
