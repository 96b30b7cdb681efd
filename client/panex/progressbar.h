#pragma once
// ProgressBar: a fraction 0..1 drawn as a row of filled segments, set by
// method, message, layout or a dialog variable holding a percentage; and
// Divider, a plain panel shown as an etched line.
#include <cstdint>
#include <string>

#include "client/panex/panel.h"

namespace panex
{
class ProgressBar : public Panel
{
	PANEX_DECLARE_CLASS(ProgressBar, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<ProgressBar>& map);

	ProgressBar(Panel* parent, const char* panelName);

	// Clamped to 0..1 (NaN gives 0); the same value again does not repaint.
	virtual void SetProgress(float progress);
	virtual void SetSegmentSize(int gap, int width);
	virtual void OnDialogVariablesChanged(KeyValues* variables);

	float GetProgress() const { return m_flProgress; }
	void SetBarInset(int inset) { m_iBarInset = inset; }
	int GetBarInset() const { return m_iBarInset; }
	// Whole segments reached: the places that fit the width, times the progress.
	int CountFilledSegments();

	void ApplySchemeSettings(ISchemeData* scheme) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void GetSettings(KeyValues* outResourceData) override;
	const char* GetDescription() override;
	void PaintBackground() override;

private:
	float m_flProgress;
	int32_t m_iSegmentGap;
	int32_t m_iSegmentWidth;
	int32_t m_iBarInset;
	std::string m_pszDialogVar; // empty: no variable drives the bar
};

// The estimated time left, as localised text ("#panex_TimeLeft..." tokens),
// from the progress reached at the last update. False, with the output empty,
// when there is nothing to show or no sound estimate (a progress or elapsed
// time of 0 or less, or not finite).
bool BuildTimeRemainingText(char16_t* output, int outputSizeBytes, float startTime, float currentTime,
							float currentProgress, float lastProgressUpdateTime, bool addRemainingSuffix);

class Divider : public Panel
{
	PANEX_DECLARE_CLASS(Divider, Panel);

public:
	Divider(Panel* parent, const char* panelName);

	void ApplySchemeSettings(ISchemeData* scheme) override;
};
} // namespace panex
