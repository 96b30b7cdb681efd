#pragma once
// The minigames' full-screen overlay: the score box at the top right, the
// instructions while a game starts and the controls line at the bottom. It
// draws nothing in its own paint step: the current minigame sets its texts and
// calls DrawHelp from its own paint each frame.
#include "client/game_layer/qv_frame.h"

namespace panex
{
class TextImage;
}

class CQVMinigameHelp final : public QVFrame
{
public:
	explicit CQVMinigameHelp(panex::Panel* parent);
	~CQVMinigameHelp() override;

	void SetScoreText(const char* text);
	void SetHelpText(const char* text);
	// An empty footer is not drawn.
	void SetFooterText(const char* text);
	void SetHelpShown(bool shown) { m_bHelpShown = shown; }
	bool IsHelpShown() const { return m_bHelpShown; }
	// Golf switches the controls line off while its ball is not at rest.
	void SetFooterShown(bool shown) { m_bFooterShown = shown; }
	bool IsFooterShown() const { return m_bFooterShown; }
	// A game's start: its instructions shown and its controls line.
	void Begin(const char* helpText, const char* footerText);
	// Draws the score box and the score text, and the help and footer when shown.
	void DrawHelp();

	panex::TextImage* ScoreText() const { return m_pScoreText; }
	panex::TextImage* HelpText() const { return m_pHelpText; }
	panex::TextImage* FooterText() const { return m_pFooterText; }
	// Left, top, right, bottom in pixels.
	const int* ScoreBox() const { return m_ScoreBox; }

	// QVFrame
	const char* GetName() override { return "minigame_help"; }
	bool IsFrameActive() override { return true; }
	// Never takes the mouse: the minigames read presses through the controller.
	bool IsWithin(int, int) override { return false; }
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override {}
	void PaintBackground() override {}
	void OnCommand(const char*) override {}
	void OnTick() override {}
	void OnMouseReleased(panex::MouseCode) override {}
	void OnMousePressed(panex::MouseCode code) override;
	void OnCursorMoved(int x, int y) override;

private:
	void SetText(panex::TextImage* image, const char* text);

	panex::TextImage* m_pScoreText = nullptr;
	panex::TextImage* m_pHelpText = nullptr;
	panex::TextImage* m_pFooterText = nullptr;
	bool m_bHelpShown = false;
	bool m_bFooterShown = true;
	// Set with the footer flag when the panel is made; nothing the panel does reads it.
	bool m_bSecondFlag = false;
	int m_iScoreBoxTexture = -1;
	int m_ScoreBox[4] = {};
	char16_t m_TextBuffer[1024] = {}; // 2048 bytes
};
