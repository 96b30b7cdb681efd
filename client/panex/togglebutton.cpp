// ToggleButton and CheckButton with its check box.
#include "client/panex/togglebutton.h"

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/engine/panex/ischeme.h"

namespace panex
{
namespace
{
// Pixels between the label's edge and the check box.
constexpr int kCheckInset = 6;
} // namespace

// ---- ToggleButton

ToggleButton::ToggleButton(Panel* parent, const char* panelName, const char* text) : Button(parent, panelName, text)
{
	RegisterPanelClass<ToggleButton>();
	SetButtonActivationType(ACTIVATE_ONPRESSED);
}

// The new state is worked out twice from the old one, so ForceDepressed must come before
// SetSelected flips IsSelected. SetSelected is virtual, and the message reads the state back
// afterwards, so it reports what was really stored.
void ToggleButton::DoClick()
{
	ForceDepressed(!IsSelected());
	SetSelected(!IsSelected());
	FireActionSignal();
	PostActionSignal(new KeyValues("ButtonToggled", "state", IsSelected() ? 1 : 0));
	Repaint();
}

Color ToggleButton::GetButtonFgColor() { return IsSelected() ? m_SelectedFgColor : Button::GetButtonFgColor(); }

void ToggleButton::ApplySchemeSettings(ISchemeData* scheme)
{
	Button::ApplySchemeSettings(scheme);
	m_SelectedFgColor = GetSchemeColor("ToggleButton.SelectedTextColor", Color(255, 255, 255, 255), scheme);
}

void ToggleButton::OnKeyCodePressed(KeyCode code)
{
	if (code != KEY_ENTER)
		Button::OnKeyCodePressed(code);
}

// ---- CheckButton

void MarkColors::ApplyScheme(Panel* button, ISchemeData* scheme, const MarkColors& defaults)
{
	m_BgColor = button->GetSchemeColor("CheckButton.BgColor", defaults.m_BgColor, scheme);
	m_BorderColor1 = button->GetSchemeColor("CheckButton.Border1", defaults.m_BorderColor1, scheme);
	m_BorderColor2 = button->GetSchemeColor("CheckButton.Border2", defaults.m_BorderColor2, scheme);
	m_CheckColor = button->GetSchemeColor("CheckButton.Check", defaults.m_CheckColor, scheme);
}

// Builds the mark by printing glyphs over each other at the same spot, so later ones cover earlier
// ones. letters runs parallel to colors for its first three entries and holds the mark at index 3,
// so it needs four characters. With "gefb", g is the face, e and f the edges, and b the mark.
void MarkColors::Paint(Image& image, HFont font, Color faceColor, const char16_t* letters, int markY,
					   bool checked) const
{
	image.SetTextFont(font);
	const Color colors[] = {faceColor, m_BorderColor1, m_BorderColor2};
	for (int i = 0; i < 3; ++i)
	{
		image.SetTextColor(colors[i]);
		image.PrintChar(0, 1, letters[i]);
	}
	if (checked)
	{
		image.SetTextColor(m_CheckColor);
		image.PrintChar(0, markY, letters[3]);
	}
}

// Stores the button without calling it, since the button is still being constructed at this point.
// The size holds until the scheme supplies a font to measure with.
CheckImage::CheckImage(CheckButton* checkButton) : TextImage(u"g"), m_pCheckButton(checkButton) { SetSize(20, 13); }

void CheckImage::Paint()
{
	// A box that can't be changed takes the button's own background as its face, so it looks
	// unfilled, but its mark is still drawn when selected.
	const bool live = m_pCheckButton->IsEnabled() && m_pCheckButton->IsCheckButtonCheckable();
	m_Colors.Paint(*this, GetFont(), live ? m_Colors.m_BgColor : m_pCheckButton->GetBgColor(), u"gefb", 2,
				   m_pCheckButton->IsSelected());
}

void CheckButton::DeclareMessages(PanelMessageMapBuilder<CheckButton>& map)
{
	map.Add<&CheckButton::OnCheckButtonChecked>("CheckButtonChecked", "panel");
}

CheckButton::CheckButton(Panel* parent, const char* panelName, const char* text)
	: ToggleButton(parent, panelName, text), m_pCheckImage(new CheckImage(this)), m_bCheckButtonCheckable(true),
	  m_SelectedFgColor(196, 181, 80, 255)
{
	RegisterPanelClass<CheckButton>();
	// The text moves to image index 1 to leave index 0 for the box, which puts the box before the
	// text.
	SetTextImageIndex(1);
	SetImageAtIndex(0, m_pCheckImage, kCheckInset);
	SetContentAlignment(a_west);
	Repaint();
}

CheckButton::~CheckButton() { delete m_pCheckImage; }

void CheckButton::SetCheckButtonCheckable(bool state)
{
	m_bCheckButtonCheckable = state;
	Repaint();
}

void CheckButton::SetSelected(bool state)
{
	if (!m_bCheckButtonCheckable)
		return;
	// Posted before the state is stored, so the value comes from the argument. In a click this
	// message therefore goes out ahead of the command and "ButtonToggled".
	PostActionSignal(new KeyValues("CheckButtonChecked", "state", state ? 1 : 0));
	ToggleButton::SetSelected(state);
}

// Not checkable: a click is ignored and sends nothing, not even the command.
void CheckButton::DoClick()
{
	if (m_bCheckButtonCheckable)
		ToggleButton::DoClick();
}

// This m_SelectedFgColor is separate from ToggleButton's private one, which a selected check
// button never reaches here.
Color CheckButton::GetButtonFgColor() { return IsSelected() ? m_SelectedFgColor : ToggleButton::GetButtonFgColor(); }

void CheckButton::ApplySchemeSettings(ISchemeData* scheme)
{
	ToggleButton::ApplySchemeSettings(scheme);
	SetDefaultColor(GetSchemeColor("CheckButton.TextColor", Color(255, 255, 255, 255), scheme), GetBgColor());
	m_SelectedFgColor = GetSchemeColor("CheckButton.SelectedTextColor", GetSchemeColor("ControlText", scheme), scheme);
	m_pCheckImage->m_Colors.ApplyScheme(
		this, scheme, {Color(62, 70, 55, 255), Color(20, 20, 20, 255), Color(90, 90, 90, 255), Color(20, 20, 20, 255)});
	// The font goes in before measuring because the content size depends on it.
	m_pCheckImage->SetFont(scheme->GetFont("Marlett", IsProportional()));
	int wide, tall;
	m_pCheckImage->GetContentSize(wide, tall);
	m_pCheckImage->SetSize(wide, tall);
	SetContentAlignment(a_west);
	SetImageAtIndex(0, m_pCheckImage, kCheckInset);
	SetPaintBackgroundEnabled(false);
}
} // namespace panex
