// The minigames' overlay of score, instructions and controls.
#include "client/game_layer/qv_minigamehelp.h"

#include "client/panex/image.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
// Without a scheme manager the value comes back unscaled.
int MinigamehelpProp(int value)
{
	panex::IScheme* schemes = panex::GetSchemeManager();
	return schemes ? schemes->ScaleProportional(value) : value;
}
} // namespace

CQVMinigameHelp::CQVMinigameHelp(panex::Panel* parent) : QVFrame(parent, "minigame_help")
{
	InitGameLayerPanel(100);
	SetTitle("", false);
	SetVisible(true);
	SetPaintBackgroundEnabled(true);
	// The three text images belong to this object and are deleted in its destructor.
	m_pScoreText = new panex::TextImage("");
	m_pScoreText->SetHorizontalAlignment(panex::TextImage::kAlignCenter);
	m_pHelpText = new panex::TextImage("");
	m_pHelpText->SetWrap(true);
	m_pHelpText->SetHorizontalAlignment(panex::TextImage::kAlignCenter);
	m_pHelpText->SetDrawBox(true);
	m_pFooterText = new panex::TextImage("");
	m_pFooterText->SetWrap(true);
	m_pFooterText->SetHorizontalAlignment(panex::TextImage::kAlignRight);
	m_pFooterText->SetDrawBox(true);
	m_iScoreBoxTexture = QVBindTexture("UI/trashball/score_box.vtf");
	m_bFooterShown = true;
	m_bSecondFlag = true;
}

// The panel never takes the mouse (IsWithin), so these answer only a press or a move sent to it.
void CQVMinigameHelp::OnMousePressed(panex::MouseCode)
{
	int x = 0, y = 0;
	if (panex::GetInput())
		panex::GetInput()->GetCursorPos(x, y);
}

void CQVMinigameHelp::OnCursorMoved(int x, int y)
{
	if (panex::Panel* child = VisibleChildAt(x, y))
		child->OnCursorMoved(x, y);
}

CQVMinigameHelp::~CQVMinigameHelp()
{
	delete m_pScoreText;
	delete m_pHelpText;
	delete m_pFooterText;
}

// One buffer serves all three texts, each call overwriting the last. Line breaks depend on the
// text, so they are worked out again after every change.
void CQVMinigameHelp::SetText(panex::TextImage* image, const char* text)
{
	QVTextToWide(text, m_TextBuffer, sizeof(m_TextBuffer));
	image->SetText(m_TextBuffer);
	image->RecalculateNewLinePositions();
}

void CQVMinigameHelp::SetScoreText(const char* text) { SetText(m_pScoreText, text); }
void CQVMinigameHelp::SetHelpText(const char* text) { SetText(m_pHelpText, text); }

void CQVMinigameHelp::SetFooterText(const char* text)
{
	// Null is tested before the first character is read; null or empty text hides the footer.
	m_bFooterShown = text && *text;
	SetText(m_pFooterText, text);
}

// Leaves the score text as it was, so the caller sets that separately.
void CQVMinigameHelp::Begin(const char* helpText, const char* footerText)
{
	SetHelpText(helpText);
	SetFooterText(footerText);
	m_bHelpShown = true;
}

void CQVMinigameHelp::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	QVFrame::ApplySchemeSettings(scheme);
	// Without a surface the 640 by 480 defaults stay, and both lambdas then return their units
	// unchanged.
	int sw = 640, sh = 480;
	if (panex::ISurface* surface = panex::GetSurface())
		surface->GetScreenSize(sw, sh);
	SetBounds(0, 0, sw, sh);
	// Positions scale with each axis of a 640 by 480 layout, multiplying first to keep precision.
	// At 1920 by 1080, x(480) is 1440 and y(15) is 33, cut down from 33.75; the footer starts at
	// 855 and is 225 tall, ending exactly at 1080.
	auto x = [sw](int units) { return units * sw / 640; };
	auto y = [sh](int units) { return units * sh / 480; };

	m_ScoreBox[0] = x(480);
	m_ScoreBox[1] = y(15);
	m_ScoreBox[2] = m_ScoreBox[0] + MinigamehelpProp(156);
	m_ScoreBox[3] = m_ScoreBox[1] + MinigamehelpProp(104);
	// Shifted by 7 units but still as wide as the box, so the score is centred that much to the
	// right of the box's middle.
	m_pScoreText->SetPos(m_ScoreBox[0] + MinigamehelpProp(7), m_ScoreBox[1]);
	m_pScoreText->SetSize(m_ScoreBox[2] - m_ScoreBox[0], MinigamehelpProp(104));
	m_pScoreText->SetDrawWidth(m_ScoreBox[2] - m_ScoreBox[0]); // centred in the box, not in the default width
	m_pFooterText->SetPos(0, y(380));
	m_pFooterText->SetSize(x(640), y(100));
	m_pFooterText->SetDrawWidth(x(640));
	m_pHelpText->SetPos(x(100), 0);
	m_pHelpText->SetSize(x(440), y(480));
	m_pHelpText->SetDrawWidth(x(440));
	// With no scheme the images keep their present fonts, while colour and line breaks are still
	// set below.
	if (scheme)
	{
		panex::HFont font = scheme->GetFont("QVTextDisplay", IsProportional());
		for (panex::TextImage* image : {m_pScoreText, m_pHelpText, m_pFooterText})
			image->SetFont(font);
	}
	for (panex::TextImage* image : {m_pScoreText, m_pHelpText, m_pFooterText})
	{
		image->SetColor(Color(255, 255, 255, 255));
		// Comes after the widths and fonts, since wrapping depends on both.
		image->RecalculateNewLinePositions();
	}
}

// Checks visibility itself, as it can be called directly. The box is drawn first so the score
// lands on top of it; the score needs no flag, while help and footer each have one.
void CQVMinigameHelp::DrawHelp()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!IsVisible() || !surface)
		return;
	surface->SetDrawColor(255, 255, 255, 255);
	surface->SetTexture(m_iScoreBoxTexture);
	surface->DrawTexturedSubRect(m_ScoreBox[0], m_ScoreBox[1], m_ScoreBox[2], m_ScoreBox[3], 0.0f, 0.0f, 0.9921875f,
								 0.65234375f);
	m_pScoreText->Paint();
	if (m_bHelpShown)
		m_pHelpText->Paint();
	if (m_bFooterShown)
		m_pFooterText->Paint();
}
