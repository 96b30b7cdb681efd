#pragma once
// Buttons that keep a selected state: the toggle button, which stays pressed
// while selected; the check button, a box with a check mark before its text;
// and the radio button, one selected option of a group.
#include "client/panex/button.h"
#include "client/panex/image.h"

namespace panex
{
class CheckButton;
class RadioButton;

class ToggleButton : public Button
{
	PANEX_DECLARE_CLASS(ToggleButton, Button);

public:
	ToggleButton(Panel* parent, const char* panelName, const char* text);

	// Flips the state, fires the command and signals "ButtonToggled" with the new state.
	void DoClick() override;
	Color GetButtonFgColor() override;
	bool CanBeDefaultButton() override { return false; }
	void ApplySchemeSettings(ISchemeData* scheme) override;
	// Enter does nothing; space and the rest are the button's.
	void OnKeyCodePressed(KeyCode code) override;
	void OnMouseDoublePressed(MouseCode code) override { OnMousePressed(code); }

private:
	Color m_SelectedFgColor;
};

// The colours of a check or radio mark, from the scheme's "CheckButton." entries.
struct MarkColors
{
	Color m_BgColor;
	Color m_BorderColor1;
	Color m_BorderColor2;
	Color m_CheckColor;

	// "CheckButton.BgColor", ".Border1", ".Border2" and ".Check", each with its default.
	void ApplyScheme(Panel* button, ISchemeData* scheme, const MarkColors& defaults);
	// In the symbol font at the image's position: the face (in faceColor), two
	// edges, and the mark at (0, markY) when checked. letters: face, edges, mark.
	void Paint(Image& image, HFont font, Color faceColor, const char16_t* letters, int markY, bool checked) const;
};

// The check box a check button draws in the symbol font: face, two edges and the mark.
class CheckImage : public TextImage
{
public:
	explicit CheckImage(CheckButton* checkButton);
	void Paint() override;

	MarkColors m_Colors;

private:
	CheckButton* m_pCheckButton;
};

class CheckButton : public ToggleButton
{
	PANEX_DECLARE_CLASS(CheckButton, ToggleButton);

public:
	static void DeclareMessages(PanelMessageMapBuilder<CheckButton>& map);
	using ToggleButton::GetBorder;

	CheckButton(Panel* parent, const char* panelName, const char* text);
	~CheckButton() override;

	// Signals "CheckButtonChecked" with the state, changed or not; nothing when not checkable.
	void SetSelected(bool state) override;
	// A button that is not checkable ignores clicks.
	void DoClick() override;
	Color GetButtonFgColor() override;
	IBorder* GetBorder(bool depressed, bool armed, bool selected, bool keyFocus) override { return nullptr; }
	void ApplySchemeSettings(ISchemeData* scheme) override;

	virtual void SetCheckButtonCheckable(bool state);
	virtual void OnCheckButtonChecked(Panel* panel) {}

	bool IsCheckButtonCheckable() const { return m_bCheckButtonCheckable; }
	CheckImage* GetCheckImage() { return m_pCheckImage; }

private:
	CheckImage* m_pCheckImage;
	bool m_bCheckButtonCheckable;
	Color m_SelectedFgColor;
};

// The option circle a radio button draws in the symbol font: face, two rims and the dot.
class RadioImage : public Image
{
public:
	explicit RadioImage(RadioButton* radioButton);
	void Paint() override;

	MarkColors m_Colors;
	HFont m_hFont = kInvalidFont;

private:
	RadioButton* m_pRadioButton;
};

// A group is the radio buttons of one parent that shared a tab position when
// their settings were applied; only the selected one keeps that tab position.
class RadioButton : public ToggleButton
{
	PANEX_DECLARE_CLASS(RadioButton, ToggleButton);

public:
	static void DeclareMessages(PanelMessageMapBuilder<RadioButton>& map);
	using ToggleButton::GetBorder;

	RadioButton(Panel* parent, const char* panelName, const char* text);
	~RadioButton() override;

	void SetSelected(bool state) override;
	// A click selects; it never deselects.
	void DoClick() override { SetSelected(true); }
	IBorder* GetBorder(bool depressed, bool armed, bool selected, bool keyFocus) override { return nullptr; }
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void GetSettings(KeyValues* outResourceData) override;
	const char* GetDescription() override;
	// Enter and space select; the arrows move the selection through the group.
	void OnKeyCodeTyped(KeyCode code) override;

	virtual int GetSubTabPosition() { return m_iSubTabPosition; }
	virtual void SetSubTabPosition(int position) { m_iSubTabPosition = position; }
	// The group number.
	virtual int GetRadioTabPosition() { return m_iOldTabPosition; }
	virtual void OnRadioButtonChecked(int tabPosition);

private:
	// The group's next (+1) or previous (-1) button by sub-tab position, wrapping.
	RadioButton* FindBestRadioButton(int direction);

	RadioImage* m_pRadioImage;
	int m_iOldTabPosition;
	int m_iSubTabPosition;
};
} // namespace panex
