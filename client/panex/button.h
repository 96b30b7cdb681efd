#pragma once
// The push button: a label with armed, selected, depressed and default states,
// colours and borders for each, activation by the mouse, by enter and space
// and by messages, and a command posted to its action-signal targets.
#include <cstdint>

#include "client/panex/label.h"

namespace panex
{
class Button : public Label
{
	PANEX_DECLARE_CLASS(Button, Label);

public:
	enum ActivationType
	{
		ACTIVATE_ONPRESSEDANDRELEASED = 0,
		ACTIVATE_ONPRESSED = 1,
		ACTIVATE_ONRELEASED = 2,
	};

	static void DeclareMessages(PanelMessageMapBuilder<Button>& map);
	using Label::GetBorder;

	// A command is set only when both the target and the command are given.
	Button(Panel* parent, const char* panelName, const char* text, Panel* actionSignalTarget = nullptr,
		   const char* command = nullptr);
	Button(Panel* parent, const char* panelName, const char16_t* text, Panel* actionSignalTarget = nullptr,
		   const char* command = nullptr);
	~Button() override;

	bool RequestInfo(KeyValues* outputData) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void GetSettings(KeyValues* outResourceData) override;
	const char* GetDescription() override;
	void OnSetFocus() override;
	void OnKillFocus() override;
	void OnCursorEntered() override;
	void OnCursorExited() override;
	void OnMousePressed(MouseCode code) override;
	void OnMouseDoublePressed(MouseCode code) override { OnMousePressed(code); }
	void OnMouseReleased(MouseCode code) override;
	void OnKeyCodePressed(KeyCode code) override;
	void OnKeyCodeReleased(KeyCode code) override;
	void Paint() override;
	void PerformLayout() override;
	void SizeToContents() override;

	virtual void SetArmed(bool state);
	virtual bool IsArmed() { return m_bArmed; }
	virtual bool IsDepressed() { return m_bDepressed; }
	virtual void ForceDepressed(bool state);
	// Enabled, and forced down or armed while selected.
	virtual bool RecalculateDepressedState();
	virtual void SetSelected(bool state);
	virtual bool IsSelected() { return m_bSelected; }
	virtual void SetUseCaptureMouse(bool state) { m_bUseCaptureMouse = state; }
	virtual bool IsUseCaptureMouse() { return m_bUseCaptureMouse; }
	virtual void DoClick();
	virtual void OnHotkey() { DoClick(); }
	virtual void SetMouseClickEnabled(MouseCode code, bool state);
	virtual bool IsMouseClickEnabled(MouseCode code);
	virtual void SetButtonActivationType(ActivationType type) { m_iActivationType = type; }
	virtual void FireActionSignal();
	virtual bool CanBeDefaultButton() { return true; }
	virtual void SetAsDefaultButton(int state);
	virtual void SetAsCurrentDefaultButton(int state);
	virtual void SetButtonBorderEnabled(bool state);
	virtual void SetDefaultColor(Color fgColor, Color bgColor);
	virtual void SetArmedColor(Color fgColor, Color bgColor);
	virtual void SetDepressedColor(Color fgColor, Color bgColor);
	virtual Color GetButtonFgColor();
	virtual Color GetButtonBgColor();
	virtual void SetDefaultBorder(IBorder* border);
	virtual void SetDepressedBorder(IBorder* border);
	virtual void SetKeyFocusBorder(IBorder* border);
	// Takes the message; null clears the command.
	virtual void SetCommand(KeyValues* message);
	virtual void SetCommand(const char* command);
	virtual void DrawFocusBorder(int x0, int y0, int x1, int y1);
	virtual IBorder* GetBorder(bool depressed, bool armed, bool selected, bool keyFocus);
	virtual void OnSetState(int state);

	bool IsDefaultButton() const { return m_bDefaultButton; }
	int GetActivationType() const { return m_iActivationType; }
	// Enter or space went down on the button and has not come up yet.
	bool IsKeyActivated() const { return m_bKeyActivated; }
	KeyValues* GetCommand() { return m_pActionMessage; }

private:
	void Init(Panel* actionSignalTarget, const char* command);
	// Stores one of the flags the depressed state follows; a change lays the button out again.
	void SetStateFlag(bool& flag, bool state);
	// Stores a state's colours; a change lays the button out again.
	void SetColorPair(Color& fgField, Color& bgField, Color fgColor, Color bgColor);
	// The default and current-default flag is one; turning it on tells the parent.
	void SetDefaultFlag(int state, const char* messageToParent);

	bool m_bArmed;
	bool m_bDepressed;
	bool m_bSelected;
	bool m_bForceDepressed;
	bool m_bButtonBorderEnabled;
	bool m_bUseCaptureMouse;
	bool m_bKeyActivated;
	int32_t m_iMouseClickMask;
	KeyValues* m_pActionMessage;
	int m_iActivationType;
	IBorder* m_pDefaultBorder;
	IBorder* m_pDepressedBorder;
	IBorder* m_pKeyFocusBorder;
	Color m_DefaultFgColor;
	Color m_DefaultBgColor;
	Color m_ArmedFgColor;
	Color m_ArmedBgColor;
	Color m_DepressedFgColor;
	Color m_DepressedBgColor;
	Color m_FocusBorderColor;
	bool m_bDefaultButton;
};
} // namespace panex
