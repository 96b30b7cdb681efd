// RadioButton: grouping by parent and tab position, the arrow keys, and its circle.
#include <cstdio>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/togglebutton.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ischeme.h"

namespace panex
{
// Implements a radio button whose group is the set of siblings under one parent that share a tab
// position. Selecting a button posts "RadioButtonChecked" to its siblings, and those with the same
// group number deselect themselves. A deselected button has tab position 0, so m_iOldTabPosition
// carries the group number meanwhile. The arrow keys move through the group by sub tab position,
// and RadioImage draws the circle from its button's state.
RadioImage::RadioImage(RadioButton* radioButton) : m_pRadioButton(radioButton) { SetSize(20, 13); }

void RadioImage::Paint()
{
	m_Colors.Paint(*this, m_hFont, m_pRadioButton->IsEnabled() ? m_Colors.m_BgColor : m_pRadioButton->GetBgColor(),
				   u"njkh", 1, m_pRadioButton->IsSelected());
}

void RadioButton::DeclareMessages(PanelMessageMapBuilder<RadioButton>& map)
{
	map.Add<&RadioButton::OnRadioButtonChecked>("RadioButtonChecked", "tabposition");
}

// The image only stores the pointer to this button, so handing out "this" before the constructor
// body has run is harmless.
RadioButton::RadioButton(Panel* parent, const char* panelName, const char* text)
	: ToggleButton(parent, panelName, text), m_pRadioImage(new RadioImage(this)), m_iOldTabPosition(0),
	  m_iSubTabPosition(0)
{
	RegisterPanelClass<RadioButton>();
	SetTextImageIndex(1);
	SetImageAtIndex(0, m_pRadioImage, 0);
	SetContentAlignment(a_west);
	SetButtonActivationType(ACTIVATE_ONPRESSED);
}

// The button owns the image, which points back at the button and reads it when painting, so the
// two must end together.
RadioButton::~RadioButton() { delete m_pRadioImage; }

void RadioButton::SetSelected(bool state)
{
	if (state)
	{
		// Checked only when selecting: a disabled button can still be deselected by its group.
		if (!IsEnabled())
			return;
		// Back into the tab order under the group number that was kept while the button was
		// deselected.
		SetTabPosition(m_iOldTabPosition);
		KeyValues* message = new KeyValues("RadioButtonChecked");
		message->SetPtr("panel", this);
		message->SetInt("tabposition", m_iOldTabPosition);
		IPanel* panels = GetPanelInterface();
		const PanelHandle parent = GetVParent();
		// The message goes to every other child of the parent, whatever its type, and the receiver
		// decides whether it applies. Siblings get copies because the original is still needed for
		// the action signal after the loop.
		for (int i = 0; i < panels->GetChildCount(parent); ++i)
		{
			PanelHandle sibling = panels->GetChild(parent, i);
			if (sibling != GetPanelHandle())
				PostMessage(sibling, message->MakeCopy());
		}
		RequestFocus();
		PostActionSignal(message);
	}
	else
	{
		// Out of the tab order while deselected; the group number stays.
		if (GetTabPosition())
			m_iOldTabPosition = GetTabPosition();
		SetTabPosition(0);
	}
	InvalidateLayout();
	Repaint();
	ToggleButton::SetSelected(state);
}

void RadioButton::OnRadioButtonChecked(int tabPosition)
{
	// Compares the kept number, since the current tab position is 0 on a button that is already
	// deselected.
	if (tabPosition == m_iOldTabPosition)
		SetSelected(false);
}

// Looks for the group member whose sub position is exactly one step away, and wraps when there is
// none. With sub positions 0, 1 and 2, going down from 2 finds no 3 and wraps to 0; going up from
// 0 wraps to 2. If no wrap target exists either, the first member in child order is returned,
// which may be this button itself.
RadioButton* RadioButton::FindBestRadioButton(int direction)
{
	Panel* parent = GetParent();
	if (!parent)
		return nullptr;
	RadioButton* first = nullptr;
	RadioButton* wrapTo = nullptr;
	int highest = 0;
	for (int i = 0; i < parent->GetChildCount(); ++i)
	{
		RadioButton* button = dynamic_cast<RadioButton*>(parent->GetChild(i));
		if (!button || button->GetRadioTabPosition() != GetRadioTabPosition())
			continue;
		const int sub = button->GetSubTabPosition();
		if (sub == static_cast<long long>(m_iSubTabPosition) + direction)
			return button;
		if (!first)
			first = button;
		if (direction > 0 && sub == 0)
			wrapTo = button;
		else if (direction < 0 && sub > highest)
		{
			highest = sub;
			wrapTo = button;
		}
	}
	return wrapTo ? wrapTo : first;
}

void RadioButton::OnKeyCodeTyped(KeyCode code)
{
	switch (code)
	{
	case KEY_ENTER:
	case KEY_SPACE:
		// Only the first press selects. On a selected button the key goes straight to Panel, past
		// ToggleButton's own handling.
		if (!IsSelected())
			SetSelected(true);
		else
			Panel::OnKeyCodeTyped(code);
		return;
	case KEY_UP:
	case KEY_LEFT:
	case KEY_DOWN:
	case KEY_RIGHT:
		if (RadioButton* next = FindBestRadioButton(code == KEY_UP || code == KEY_LEFT ? -1 : 1))
		{
			next->RequestFocus();
			next->SetSelected(true);
		}
		InvalidateLayout();
		Repaint();
		return;
	default:
		ToggleButton::OnKeyCodeTyped(code);
		return;
	}
}

void RadioButton::ApplySchemeSettings(ISchemeData* scheme)
{
	ToggleButton::ApplySchemeSettings(scheme);
	m_pRadioImage->m_Colors.ApplyScheme(
		this, scheme, {Color(150, 150, 150, 0), Color(20, 20, 20, 0), Color(90, 90, 90, 0), Color(20, 20, 20, 0)});
	m_pRadioImage->m_hFont = scheme->GetFont("Marlett", IsProportional());
	SetContentAlignment(a_west);
	SetImageAtIndex(0, m_pRadioImage, 0);
	SetPaintBackgroundEnabled(false);
}

void RadioButton::ApplySettings(KeyValues* inResourceData)
{
	ToggleButton::ApplySettings(inResourceData);
	m_iSubTabPosition = inResourceData->GetInt("SubTabPosition", 0);
	SetTextColorState(0);
	// Read after the base class has applied the layout, and before any deselection can set the tab
	// position to 0.
	m_iOldTabPosition = GetTabPosition();
	SetImageAtIndex(0, m_pRadioImage, 0);
}

void RadioButton::GetSettings(KeyValues* outResourceData)
{
	ToggleButton::GetSettings(outResourceData);
	outResourceData->SetInt("SubTabPosition", m_iSubTabPosition);
	// Writes the kept group number, because a deselected button's current tab position is 0 and
	// saving that would lose its group.
	outResourceData->SetInt("TabPosition", m_iOldTabPosition);
}

const char* RadioButton::GetDescription()
{
	static char description[1024];
	snprintf(description, sizeof(description), "%s, int SubTabPosition", ToggleButton::GetDescription());
	return description;
}
} // namespace panex
