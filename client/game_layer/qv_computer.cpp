/*
 * Game events open these screens: each handler switches the UI controller to the input state
 * registered under the panel's name, then shows and enables the panel. The state writes the
 * panel's m_bOpen through a pointer on Enter and Exit, so the open flag follows the input state.
 * The email button only raises a request on the mail frame, which the computer's tick then carries
 * out. Both screens give input back through the controller's ResetInputState.
 */
#include "client/game_layer/qv_computer.h"

#include <strings.h>

#include <cstring>

#include "client/game_layer/qv_emailframe.h"
#include "client/game_layer/qv_invbutton.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/clientpanex.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
const char* const kPrefix = "COMPUTER: ";

void PlayComputerSound(const char* file)
{
	if (panex::ISurface* surface = panex::GetSurface())
		surface->PlaySound(file);
}

bool CursorOver(panex::Panel* panel)
{
	int x, y;
	panex::GetInput()->GetCursorPos(x, y);
	return panel->IsVisible() && panel->IsWithin(x, y);
}

// A full-screen game-layer panel without its frame's parts.
void InitScreen(QVFrame* frame)
{
	frame->SetKeyboardInputEnabled(false);
	frame->SetMouseInputEnabled(true);
	frame->SetProportional(true);
	frame->SetSizeable(false);
	frame->SetMoveable(false);
	// The toolkit's frame keeps no byte options to set.
	frame->SetVisible(false);
	frame->SetPaintBackgroundEnabled(true);
	if (panex::IScheme* schemes = panex::GetSchemeManager())
		frame->SetScheme(schemes->LoadSchemeFromFile("resource/MirefoldScheme.res", "MirefoldScheme"));
}
} // namespace

// The how-to-play screen passes true for this flag, so a press that reaches its state gives input
// back; the computer passes false and waits for its shutdown command.
void CQVScreenInputState::OnMousePressed(int)
{
	if (m_bPressResets)
		GetUIController()->ResetInputState();
}

// --- the computer ------------------------------------------------------------------------------------

CQVComputerPANEX::CQVComputerPANEX(panex::Panel* parent) : QVFrame(nullptr, "computerPanel")
{
	SetParent(parent);
	InitScreen(this);
	LoadControlSettings("resource/UI/QVComputerPANEX.res");
	// OnTick is the one place here that acts on a mail request, so without this signal the email
	// button would show nothing. The interval is in milliseconds.
	if (panex::IPanex* core = panex::GetCore())
		core->AddTickSignal(GetPanelHandle(), 100);
	m_iBorderTexture = QVBindTexture("UI/hud_ComputerBorder");
	m_iDesktopTexture = QVBindTexture("UI/hud_ComputerDesktop");
	for (const char* event : {"QV_ComputerBootUpEvent", "QV_ComputeAbleToDecrypt", "QV_ComputerAddEncryptEmail"})
		GetListenerManager()->AddListener(this, event, kPrefix, true);
	GetInputStateManager()->RegisterState("computerPanel", &m_State);

	m_pEmailButton = new CQVInvButton(this, "EmailButton");
	m_pEmailButton->SetImage("ui/hud_email");
	m_pEmailButton->SetCommand("OpenEmail");
	m_pShutdownButton = new CQVInvButton(this, "ShutdownButton");
	m_pShutdownButton->SetImage("ui/hud_log_off");
	m_pShutdownButton->SetCommand("ShutDownComputer");
	m_pShutdownButton->SetImageRect(0.0f, 0.0f, 1.0f, 0.28125f);
	m_pShutdownButton->SetEnabled(true);
	for (CQVInvButton* button : {m_pEmailButton, m_pShutdownButton})
	{
		button->AddActionSignalTarget(this);
		button->SetDrawBorder(false);
	}

	m_pEmail = new CQVEmailFrame(this);
	m_pEmail->SetEnabled(false);
	m_pEmail->SetVisible(false);
	m_pEmail->SetOpenRequest(false);
	m_pEmail->ResetEmails();
}

void CQVComputerPANEX::Activate()
{
	// Set here as well as in the state's Enter, so a panel activated without a state switch also
	// counts as open.
	m_bOpen = true;
	QVFrame::Activate();
}

void CQVComputerPANEX::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	int wide, tall;
	ScreenSize(wide, tall);
	SetBounds(0, 0, wide, tall);
	m_pEmailButton->SetBounds(Scaled(10), Scaled(10), Scaled(30), Scaled(30));
	// Anchored to the bottom edge: where Scaled(18) is 36 on a screen 960 high, the top is 924 and
	// the button ends at 960.
	m_pShutdownButton->SetBounds(Scaled(0), tall - Scaled(18), Scaled(65), Scaled(18));
	QVFrame::ApplySchemeSettings(scheme);
}

void CQVComputerPANEX::PaintBackground()
{
	PaintTexture(m_iDesktopTexture, Color(255, 255, 255, 255), 0.0f, 0.0f, 1.0f, 0.78125f);
}

void CQVComputerPANEX::OnTick()
{
	// The request is read here but not cleared. While it stays set, each tick brings the mail
	// forward again, and a visible task note after it.
	if (!m_pEmail->HasOpenRequest())
		return;
	m_pEmail->SetEnabled(true);
	m_pEmail->SetVisible(true);
	m_pEmail->Activate();
	// The task note stays in front of the mail.
	panex::Panel* note = FindPanelBelowClientRoot("taskList");
	// The cast gives null both for a missing note and for a panel that is not a frame.
	if (auto* frame = dynamic_cast<panex::Frame*>(note); frame && frame->IsVisible())
		frame->Activate();
}

void CQVComputerPANEX::OnCommand(const char* command)
{
	if (strcasecmp(command, "OpenEmail") == 0)
	{
		m_pEmail->SetOpenRequest(true);
	}
	else if (strcasecmp(command, "ShutDownComputer") == 0)
	{
		// Nothing in this class clears m_bOpen itself; the input state's Exit does, so hiding the
		// panel alone would leave the flag set.
		GetUIController()->ResetInputState();
		SetVisible(false);
		SetEnabled(false);
		PlayComputerSound("officesfx/computer_logout.wav");
	}
}

panex::Panel* CQVComputerPANEX::ButtonUnderCursor()
{
	if (CursorOver(m_pEmailButton))
		return m_pEmailButton;
	if (CursorOver(m_pShutdownButton))
		return m_pShutdownButton;
	return nullptr;
}

void CQVComputerPANEX::OnMousePressed(panex::MouseCode code)
{
	if (panex::Panel* button = ButtonUnderCursor())
		button->OnMousePressed(code);
}

void CQVComputerPANEX::FireGameEvent(IGameEvent* event)
{
	if (!event)
		return;
	const char* name = event->GetName();
	if (strcasecmp(name, "QV_ComputerBootUpEvent") == 0)
	{
		GetUIController()->SwitchState("computerPanel");
		SetVisible(true);
		SetEnabled(true);
		PlayComputerSound("officesfx/computer_logon.wav");
	}
	else if (strcasecmp(name, "QV_ComputeAbleToDecrypt") == 0)
	{
		m_pEmail->RevealDecryptProgram();
	}
	else if (strcasecmp(name, "QV_ComputerAddEncryptEmail") == 0)
	{
		m_pEmail->RevealEncryptedEmail();
	}
}

// --- the how-to-play screen ----------------------------------------------------------------------------

CQVClickScreen::CQVClickScreen(panex::Panel* parent) : QVFrame(nullptr, "clickScreenPanel")
{
	SetParent(parent);
	InitScreen(this);
	m_iTexture = QVBindTexture("UI/howToPlay");
	GetListenerManager()->AddListener(this, "QV_BoolEvent", kPrefix, true);
	GetInputStateManager()->RegisterState("clickScreenPanel", &m_State);
}

void CQVClickScreen::Activate()
{
	m_bOpen = true;
	QVFrame::Activate();
}

void CQVClickScreen::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	QVFrame::ApplySchemeSettings(scheme);
	int wide, tall;
	ScreenSize(wide, tall);
	// Half the 500-unit width is taken from the screen's middle. The vertical values scale from
	// 480 lines and are cut to whole pixels: a screen 720 high gives a top of 78 and a height of
	// 562, from 562.5.
	SetBounds(wide / 2 - Scaled(250), static_cast<int>(tall / 480.0 * 52.0), Scaled(500),
			  static_cast<int>(tall / 480.0 * 375.0));
}

void CQVClickScreen::PaintBackground()
{
	PaintTexture(m_iTexture, Color(255, 255, 255, 255), 0.0f, 0.0f, 1.0f, 0.75f);
}

void CQVClickScreen::OnMousePressed(panex::MouseCode) { GetUIController()->ResetInputState(); }

void CQVClickScreen::FireGameEvent(IGameEvent* event)
{
	// An event without the key yields the empty default and is ignored. Unlike the computer's
	// event names, this value must match in case.
	if (!event || strcmp(event->GetString("eventName", ""), "ClickWindow") != 0)
		return;
	GetUIController()->SwitchState("clickScreenPanel");
	SetVisible(true);
	SetEnabled(true);
	Activate();
}
