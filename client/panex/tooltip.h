#pragma once
// A panel's help text. Until the text entry the shared tooltip window is made
// of lands, a tooltip keeps its text and its timing but shows nothing.
#include "brodel1/containers/utlvector.h"
#include "platform/engine/panex/panex_types.h"

namespace panex
{
class ISchemeData;

class Tooltip
{
public:
	explicit Tooltip(const char* text = nullptr);
	virtual ~Tooltip() = default;

	void SetText(const char* text);
	const char* GetText() const { return m_Text.Base(); }
	void SetTooltipDelay(int milliseconds) { m_nDelay = milliseconds; }
	int GetTooltipDelay() const { return m_nDelay; }
	// The text may show from now plus the delay on.
	void ResetDelay();
	void SetTooltipSingleLine() { m_bOneLine = true; }
	void SetTooltipMultiLine() { m_bOneLine = false; }
	void ShowTooltip(Panel* currentPanel);
	void HideTooltip();
	void PerformLayout() {}
	virtual void ApplySchemeSettings(ISchemeData* scheme) {}

	bool IsVisibleRequested() const { return m_bVisibleRequested; }
	int GetShowTime() const { return m_nShowTime; }

private:
	CUtlVector<char> m_Text;
	int m_nShowTime = 0;
	int m_nDelay = 500;
	bool m_bVisibleRequested = false;
	bool m_bOneLine = false;
};
} // namespace panex
