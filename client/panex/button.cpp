// Button: its states, activation, command, default-button flag, colours and borders.
#include "client/panex/button.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/saturate.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
void Button::DeclareMessages(PanelMessageMapBuilder<Button>& map)
{
	map.Add<&Button::DoClick>("PressButton");
	map.Add<&Button::OnHotkey>("Hotkey");
	map.Add<&Button::SetAsDefaultButton>("SetAsDefaultButton", "state");
	map.Add<&Button::SetAsCurrentDefaultButton>("SetAsCurrentDefaultButton", "state");
	map.Add<&Button::OnSetState>("SetState", "state");
}

Button::Button(Panel* parent, const char* panelName, const char* text, Panel* actionSignalTarget, const char* command)
	: Label(parent, panelName, text)
{
	RegisterPanelClass<Button>();
	Init(actionSignalTarget, command);
}

Button::Button(Panel* parent, const char* panelName, const char16_t* text, Panel* actionSignalTarget,
			   const char* command)
	: Label(parent, panelName, text)
{
	RegisterPanelClass<Button>();
	Init(actionSignalTarget, command);
}

void Button::Init(Panel* actionSignalTarget, const char* command)
{
	m_bArmed = m_bDepressed = m_bSelected = m_bForceDepressed = false;
	m_bButtonBorderEnabled = true;
	m_bUseCaptureMouse = true;
	m_bKeyActivated = false;
	m_iMouseClickMask = 0;
	m_pActionMessage = nullptr;
	m_iActivationType = ACTIVATE_ONPRESSEDANDRELEASED;
	m_pDefaultBorder = m_pDepressedBorder = m_pKeyFocusBorder = nullptr;
	m_bDefaultButton = false;
	if (actionSignalTarget && command)
	{
		AddActionSignalTarget(actionSignalTarget);
		SetCommand(command);
	}
	SetTextInset(6, 0);
	SetMouseClickEnabled(MOUSE_LEFT, true);
	SetButtonActivationType(ACTIVATE_ONPRESSEDANDRELEASED);
	SetPaintBackgroundEnabled(true);
}

Button::~Button()
{
	if (m_pActionMessage)
		m_pActionMessage->deleteThis();
}

// ---- states

void Button::SetStateFlag(bool& flag, bool state)
{
	if (flag == state)
		return;
	flag = state;
	RecalculateDepressedState();
	InvalidateLayout();
}

void Button::SetArmed(bool state) { SetStateFlag(m_bArmed, state); }
void Button::ForceDepressed(bool state) { SetStateFlag(m_bForceDepressed, state); }
void Button::SetSelected(bool state) { SetStateFlag(m_bSelected, state); }

bool Button::RecalculateDepressedState()
{
	m_bDepressed = IsEnabled() && (m_bForceDepressed || (m_bArmed && m_bSelected));
	return m_bDepressed;
}

void Button::OnSetState(int state)
{
	SetSelected(state != 0);
	Repaint();
}

void Button::SetMouseClickEnabled(MouseCode code, bool state)
{
	if (code < 0 || code > 30)
		return;
	if (state)
		m_iMouseClickMask |= 1 << (code + 1);
	else
		m_iMouseClickMask &= ~(1 << (code + 1));
}

bool Button::IsMouseClickEnabled(MouseCode code)
{
	return code >= 0 && code <= 30 && (m_iMouseClickMask & (1 << (code + 1))) != 0;
}

// ---- activation

void Button::DoClick()
{
	SetSelected(true);
	FireActionSignal();
	SetSelected(false);
}

void Button::FireActionSignal()
{
	if (!m_pActionMessage)
		return;
	if (strcasecmp(m_pActionMessage->GetNameString(), "command") == 0)
	{
		const char* command = m_pActionMessage->GetString("command", "");
		if (strncasecmp(command, "url ", 4) == 0 && strstr(command, "://"))
			OpenAddressInShell(command + 4);
	}
	PostActionSignal(m_pActionMessage->MakeCopy());
}

void Button::SetCommand(KeyValues* message)
{
	if (m_pActionMessage)
		m_pActionMessage->deleteThis();
	m_pActionMessage = message;
}

void Button::SetCommand(const char* command) { SetCommand(new KeyValues("Command", "command", command)); }

void Button::OnMousePressed(MouseCode code)
{
	if (!IsEnabled() || !IsMouseClickEnabled(code))
		return;
	if (m_iActivationType == ACTIVATE_ONPRESSED)
	{
		DoClick();
		return;
	}
	if (m_iActivationType == ACTIVATE_ONPRESSEDANDRELEASED && IsUseCaptureMouse())
	{
		RequestFocus();
		SetSelected(true);
		Repaint();
		GetInput()->SetMouseCapture(GetPanelHandle());
	}
}

void Button::OnMouseReleased(MouseCode code)
{
	if (IsUseCaptureMouse())
		GetInput()->SetMouseCapture(kNoPanel);
	if (m_iActivationType == ACTIVATE_ONPRESSED || !IsMouseClickEnabled(code))
		return;
	// A press on the button, then a release anywhere (the capture brings it here).
	if (m_iActivationType == ACTIVATE_ONPRESSEDANDRELEASED && !IsSelected())
		return;
	if (IsEnabled())
		DoClick();
	else
		SetSelected(false);
	Repaint();
}

void Button::OnCursorEntered()
{
	if (IsEnabled())
		SetArmed(true);
}

void Button::OnCursorExited()
{
	if (!m_bKeyActivated)
		SetArmed(false);
}

void Button::OnKeyCodePressed(KeyCode code)
{
	if (code != KEY_ENTER && code != KEY_SPACE)
	{
		m_bKeyActivated = false;
		Label::OnKeyCodePressed(code);
		return;
	}
	SetArmed(true);
	m_bKeyActivated = true;
	OnMousePressed(MOUSE_LEFT);
	if (IsUseCaptureMouse())
		GetInput()->SetMouseCapture(kNoPanel);
}

void Button::OnKeyCodeReleased(KeyCode code)
{
	if (m_bKeyActivated && (code == KEY_ENTER || code == KEY_SPACE))
	{
		SetArmed(true);
		OnMouseReleased(MOUSE_LEFT);
	}
	else
		Label::OnKeyCodeReleased(code);
	m_bKeyActivated = false;
	SetArmed(false);
}

void Button::OnSetFocus()
{
	InvalidateLayout();
	Repaint();
}

void Button::OnKillFocus()
{
	InvalidateLayout();
	Repaint();
}

// ---- the default button

void Button::SetDefaultFlag(int state, const char* messageToParent)
{
	const bool on = state != 0;
	if (on == m_bDefaultButton)
		return;
	m_bDefaultButton = on;
	if (on && GetVParent())
	{
		KeyValues* message = new KeyValues(messageToParent);
		message->SetPtr("button", this);
		PostMessage(GetVParent(), message);
	}
	InvalidateLayout();
	Repaint();
}

void Button::SetAsDefaultButton(int state) { SetDefaultFlag(state, "DefaultButtonSet"); }

void Button::SetAsCurrentDefaultButton(int state) { SetDefaultFlag(state, "CurrentDefaultButtonSet"); }

// ---- colours, borders and painting

void Button::SetButtonBorderEnabled(bool state)
{
	if (state == m_bButtonBorderEnabled)
		return;
	m_bButtonBorderEnabled = state;
	InvalidateLayout();
}

void Button::SetColorPair(Color& fgField, Color& bgField, Color fgColor, Color bgColor)
{
	if (fgField == fgColor && bgField == bgColor)
		return;
	fgField = fgColor;
	bgField = bgColor;
	InvalidateLayout();
}

void Button::SetDefaultColor(Color fgColor, Color bgColor)
{
	SetColorPair(m_DefaultFgColor, m_DefaultBgColor, fgColor, bgColor);
}

void Button::SetArmedColor(Color fgColor, Color bgColor)
{
	SetColorPair(m_ArmedFgColor, m_ArmedBgColor, fgColor, bgColor);
}

void Button::SetDepressedColor(Color fgColor, Color bgColor)
{
	SetColorPair(m_DepressedFgColor, m_DepressedBgColor, fgColor, bgColor);
}

Color Button::GetButtonFgColor()
{
	return m_bDepressed ? m_DepressedFgColor : m_bArmed ? m_ArmedFgColor : m_DefaultFgColor;
}

Color Button::GetButtonBgColor()
{
	return m_bDepressed ? m_DepressedBgColor : m_bArmed ? m_ArmedBgColor : m_DefaultBgColor;
}

void Button::SetDefaultBorder(IBorder* border)
{
	m_pDefaultBorder = border;
	InvalidateLayout();
}

void Button::SetDepressedBorder(IBorder* border)
{
	m_pDepressedBorder = border;
	InvalidateLayout();
}

void Button::SetKeyFocusBorder(IBorder* border)
{
	m_pKeyFocusBorder = border;
	InvalidateLayout();
}

IBorder* Button::GetBorder(bool depressed, bool armed, bool selected, bool keyFocus)
{
	if (depressed)
		return m_pDepressedBorder;
	if (m_bButtonBorderEnabled && (keyFocus || (IsEnabled() && m_bDefaultButton)))
		return m_pKeyFocusBorder;
	return m_pDefaultBorder;
}

void Button::ApplySchemeSettings(ISchemeData* scheme)
{
	Label::ApplySchemeSettings(scheme);
	m_pDefaultBorder = scheme->GetBorder("ButtonBorder");
	m_pDepressedBorder = scheme->GetBorder("ButtonDepressedBorder");
	m_pKeyFocusBorder = scheme->GetBorder("ButtonKeyFocusBorder");
	m_DefaultFgColor = GetSchemeColor("Button.TextColor", Color(255, 255, 255, 255), scheme);
	m_DefaultBgColor = GetSchemeColor("Button.BgColor", Color(0, 0, 0, 255), scheme);
	m_ArmedFgColor = GetSchemeColor("Button.ArmedTextColor", m_DefaultFgColor, scheme);
	m_ArmedBgColor = GetSchemeColor("Button.ArmedBgColor", m_DefaultBgColor, scheme);
	m_DepressedFgColor = GetSchemeColor("Button.DepressedTextColor", m_DefaultFgColor, scheme);
	m_DepressedBgColor = GetSchemeColor("Button.DepressedBgColor", m_DefaultBgColor, scheme);
	m_FocusBorderColor = GetSchemeColor("Button.FocusBorderColor", Color(0, 0, 0, 255), scheme);
	InvalidateLayout();
}

void Button::PerformLayout()
{
	SetBorder(GetBorder(m_bDepressed, m_bArmed, m_bSelected, HasFocus()));
	SetFgColor(GetButtonFgColor());
	SetBgColor(GetButtonBgColor());
	Label::PerformLayout();
}

void Button::Paint()
{
	Label::Paint();
	if (HasFocus() && IsEnabled())
	{
		int wide, tall;
		Panel::GetSize(wide, tall);
		DrawFocusBorder(3, 3, wide - 4, tall - 2);
	}
}

void Button::DrawFocusBorder(int x0, int y0, int x1, int y1)
{
	GetSurface()->SetDrawColor(m_FocusBorderColor);
	DrawDashedLine(x0, y0, x1, y0 + 1, 1, 1);
	DrawDashedLine(x0, y0, x0 + 1, y1, 1, 1);
	DrawDashedLine(x0, y1 - 1, x1, y1, 1, 1);
	DrawDashedLine(x1 - 1, y0, x1, y1, 1, 1);
}

void Button::SizeToContents()
{
	int wide, tall;
	GetContentSize(wide, tall);
	SetSize(SatAdd(wide, 8), SatAdd(tall, 8));
}

// ---- requests and settings

bool Button::RequestInfo(KeyValues* outputData)
{
	const char* name = outputData->GetNameString();
	if (strcasecmp(name, "CanBeDefaultButton") == 0)
	{
		outputData->SetInt("result", CanBeDefaultButton() ? 1 : 0);
		return true;
	}
	if (strcasecmp(name, "GetState") == 0)
	{
		outputData->SetInt("state", IsSelected() ? 1 : 0);
		return true;
	}
	if (strcasecmp(name, "GetCommand") == 0)
	{
		outputData->SetString("command", m_pActionMessage ? m_pActionMessage->GetString("command", "") : "");
		return true;
	}
	return Label::RequestInfo(outputData);
}

void Button::ApplySettings(KeyValues* inResourceData)
{
	Label::ApplySettings(inResourceData);
	const char* command = inResourceData->GetString("command", "");
	if (*command)
		SetCommand(command);
	if (inResourceData->GetInt("default", 0) && CanBeDefaultButton())
		SetAsDefaultButton(1);
}

void Button::GetSettings(KeyValues* outResourceData)
{
	Label::GetSettings(outResourceData);
	if (m_pActionMessage)
		outResourceData->SetString("command", m_pActionMessage->GetString("command", ""));
	outResourceData->SetInt("default", m_bDefaultButton ? 1 : 0);
}

const char* Button::GetDescription()
{
	static char description[1024];
	snprintf(description, sizeof(description), "%s, string command, int default", Label::GetDescription());
	return description;
}
} // namespace panex
