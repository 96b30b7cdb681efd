#pragma once
// The score strip at the top right: a button with the player's total score,
// which opens and closes a window with the score report. The strip owns the
// game layer's one score system.
#include "client/game_layer/qv_frame.h"
#include "client/game_layer/qv_scoresystem.h"

namespace panex
{
class Label;
}
class CQVInvButton;

// The report window; a click anywhere on it closes it.
class CQVScoreDisplay : public QVFrame
{
public:
	explicit CQVScoreDisplay(panex::Panel* parent);
	// A null text leaves the report as it is.
	void SetReportText(const char* text);
	panex::Label* Report() const { return m_pLabel; }

	// QVFrame
	bool IsFrameActive() override { return IsVisible(); }
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnCommand(const char*) override {}
	void OnMousePressed(panex::MouseCode code) override;
	void PaintBackground() override;

private:
	int m_iTexture = -1;
	panex::Label* m_pLabel = nullptr;
};

class CQVScorePANEX : public QVFrame
{
public:
	explicit CQVScorePANEX(panex::Panel* parent);

	virtual QVScoreSystem* GetScoreSystem() { return &m_ScoreSystem; }
	// The button shows the total, the window the latest report.
	void RefreshScore();
	void ToggleDetails();
	CQVInvButton* TotalButton() const { return m_pButton; }
	CQVScoreDisplay* Details() const { return m_pDetails; }

	// QVFrame
	bool IsFrameActive() override { return true; }
	bool IsWithin(int x, int y) override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnCommand(const char* command) override;
	void OnTick() override;
	void OnMousePressed(panex::MouseCode code) override;

private:
	QVScoreSystem m_ScoreSystem;
	CQVInvButton* m_pButton = nullptr;
	CQVScoreDisplay* m_pDetails = nullptr;
};
