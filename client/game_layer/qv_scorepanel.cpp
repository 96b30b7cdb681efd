/*
 * Shows the running score as a button at the top right and, on demand, a report window beneath it.
 * The strip holds the score system as a member; a 500 ms tick copies its total and report text
 * into the two children. A press on the button comes back to the strip as a command that toggles
 * the report. The level code reaches the same score system by finding the strip by name, and
 * resets it when a level shuts down.
 */
#include "client/game_layer/qv_scorepanel.h"

#include <strings.h>

#include <string>

#include "client/game_layer/qv_gamelayerstartup.h"
#include "client/game_layer/qv_invbutton.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
// The text goes in as an argument and not as the format, so a percent sign in it is printed as it
// stands.
void ScoreWarning(const char* text) { Warning("%s", text); }

// A disabled panel never counts as hit. The report is disabled whenever it is hidden, so its empty
// place takes no clicks.
bool CursorWithin(panex::Panel* panel)
{
	int x, y;
	panex::GetInput()->GetCursorPos(x, y);
	return panel->IsEnabled() && panel->IsWithin(x, y);
}
} // namespace

// --- the report window ---------------------------------------------------------------------------------

CQVScoreDisplay::CQVScoreDisplay(panex::Panel* parent) : QVFrame(nullptr, nullptr)
{
	SetParent(parent);
	SetMouseInputEnabled(true);
	SetKeyboardInputEnabled(false);
	SetProportional(true);
	// The toolkit's frame sets sizeable and moveable one by one and keeps no byte options.
	SetSizeable(false);
	SetMoveable(false);
	SetVisible(false);
	SetPaintBackgroundEnabled(true);
	// Without a surface no texture id is made and the rest of the window is still built.
	if (panex::ISurface* surface = panex::GetSurface())
	{
		m_iTexture = surface->CreateTextureId();
		surface->BindTextureFile(m_iTexture, "UI/back_rectangle_Large", 1, false);
	}
	m_pLabel = new panex::Label(this, "Email Body", " ");
	m_pLabel->SetVisible(true);
	m_pLabel->SetContentAlignment(panex::Label::a_northwest);
}

void CQVScoreDisplay::SetReportText(const char* text)
{
	// Null leaves the text shown before.
	if (text)
		m_pLabel->SetText(text);
}

void CQVScoreDisplay::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	int wide, tall;
	ScreenSize(wide, tall);
	// Fractions of a 640 by 480 layout, cut to whole pixels: at 1280 by 960 the window lies at
	// 734, 106 and measures 540 by 620.
	SetBounds(static_cast<int>(wide * 367.0 / 640.0), static_cast<int>(tall * 53.0 / 480.0),
			  static_cast<int>(wide * 270.0 / 640.0), static_cast<int>(tall * 310.0 / 480.0));
	m_pLabel->SetBounds(Scaled(10), Scaled(20), static_cast<int>(wide * 250.0 / 640.0),
						static_cast<int>(tall * 300.0 / 480.0));
	if (scheme)
		m_pLabel->SetFont(scheme->GetFont("QVTaskList", false));
	m_pLabel->SetFgColor(Color(255, 255, 255, 255));
	QVFrame::ApplySchemeSettings(scheme);
}

void CQVScoreDisplay::OnMousePressed(panex::MouseCode)
{
	// Both flags change together: ToggleDetails goes by visibility, the hit tests by the enabled
	// flag.
	SetEnabled(false);
	SetVisible(false);
}

void CQVScoreDisplay::PaintBackground() { PaintTexture(m_iTexture, Color(255, 255, 255, 255), 0.0f, 0.0f, 1.0f, 1.0f); }

// --- the strip ------------------------------------------------------------------------------------------

CQVScorePANEX::CQVScorePANEX(panex::Panel* parent) : QVFrame(nullptr, "scorePanel")
{
	SetParent(parent);
	// The toolkit's frame sets sizeable and moveable one by one and keeps no byte options.
	SetSizeable(false);
	SetMoveable(false);
	SetVisible(true);
	m_ScoreSystem.SetLogOutput(&ScoreWarning);
	InitGameLayerPanel(500);
	SetPaintBackgroundEnabled(false);

	m_pButton = new CQVInvButton(this, "ScoreButton");
	m_pButton->SetImage("UI/inv_back_rectangle");
	// From 0, 0 to 1, 0.5: the button shows the upper half of its picture.
	m_pButton->SetImageRect(0.0f, 0.0f, 1.0f, 0.5f);
	m_pButton->SetCommand("ScoreDetails");
	// Makes the strip the receiver of the button's command, which then arrives in OnCommand.
	m_pButton->AddActionSignalTarget(this);
	m_pButton->SetDrawBorder(false);
	m_pButton->SetContentAlignment(panex::Label::a_center);

	m_pDetails = new CQVScoreDisplay(this);
	m_pDetails->SetEnabled(false);
	m_pDetails->SetVisible(false);
	// Last, because it writes to both the button and the report, which must exist by now.
	RefreshScore();
}

void CQVScorePANEX::RefreshScore()
{
	m_pButton->SetText(std::to_string(m_ScoreSystem.GetTotalScore()).c_str());
	m_pDetails->SetReportText(m_ScoreSystem.GetReportText().c_str());
}

void CQVScorePANEX::ToggleDetails()
{
	const bool wasVisible = m_pDetails->IsVisible();
	// Refreshed before it is shown, so the report opens with the present figures and not with
	// those of the last tick.
	RefreshScore();
	m_pDetails->SetEnabled(!wasVisible);
	m_pDetails->SetVisible(!wasVisible);
}

void CQVScorePANEX::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	QVFrame::ApplySchemeSettings(scheme);
	int wide, tall;
	ScreenSize(wide, tall);
	// Starts 140 scaled units from the right edge and is 120 wide, which leaves a margin of 20.
	SetBounds(wide - Scaled(140), Scaled(10), Scaled(120), Scaled(20));
	int panelWide, panelTall;
	GetSize(panelWide, panelTall);
	m_pButton->SetBounds(0, 0, panelWide - Scaled(2), panelTall - Scaled(2));
	if (scheme)
		m_pButton->SetFont(scheme->GetFont("ScoreFont", false));
	m_pButton->SetFgColor(Color(255, 255, 255, 255));
}

bool CQVScorePANEX::IsWithin(int x, int y)
{
	// Narrows the strip's hit area to its children, so the space around the button takes no mouse.
	// The enabled checks keep a closed report out of it.
	return (m_pButton->IsEnabled() && m_pButton->IsWithin(x, y)) ||
		   (m_pDetails->IsEnabled() && m_pDetails->IsWithin(x, y));
}

void CQVScorePANEX::OnCommand(const char* command)
{
	if (strcasecmp(command, "ScoreDetails") == 0)
		ToggleDetails();
}

void CQVScorePANEX::OnTick()
{
	// A hidden strip is not refreshed; the first tick after it is shown again brings it up to
	// date.
	if (IsVisible())
		RefreshScore();
}

void CQVScorePANEX::OnMousePressed(panex::MouseCode code)
{
	if (CursorWithin(m_pButton))
		ToggleDetails();
	// The toggle above may just have opened the report, but the report starts at 53 of 480 and the
	// strip ends at about 30, so one press doesn't open and close it.
	if (CursorWithin(m_pDetails))
		m_pDetails->OnMousePressed(code);
}

// --- the game layer's start finds the score system on the strip ------------------------------------------

QVScoreSystem* QVGameLayerStartup::ScoreSystem()
{
	CQV_UIController* controller = GetUIController()->Get();
	// Null when there is no controller, no child of that name or one of another type, so callers
	// must check. The pointer leads into the strip and is good only while the strip exists.
	auto* panel = controller ? dynamic_cast<CQVScorePANEX*>(controller->FindChildByName("scorePanel")) : nullptr;
	return panel ? panel->GetScoreSystem() : nullptr;
}

void QVGameLayerStartup::LevelShutdown()
{
	// Does nothing when no strip is found, for instance when the controller is already gone.
	if (QVScoreSystem* scores = ScoreSystem())
		scores->Reset();
}
