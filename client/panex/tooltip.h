#pragma once
// A panel's help text, shown after a delay in the one window all tooltips
// share: a read-only text entry made a popup, placed beside the cursor and
// sized about twice as wide as high. The window goes with the last tooltip
// and comes back with the next.
#include "brodel1/containers/utlvector.h"
#include "platform/engine/panex/panex_types.h"

namespace panex
{
class ISchemeData;
class TextEntry;

class Tooltip
{
public:
	explicit Tooltip(const char* text = nullptr);
	virtual ~Tooltip();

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
	// Shows and places the window once the delay has passed.
	void PerformLayout();
	virtual void ApplySchemeSettings(ISchemeData* scheme);

	bool IsVisibleRequested() const { return m_bVisibleRequested; }
	int GetShowTime() const { return m_nShowTime; }

	// The shared window, or null while no tooltip exists.
	static TextEntry* GetSharedWindow();

private:
	Tooltip(const Tooltip&) = delete;
	Tooltip& operator=(const Tooltip&) = delete;
	void SizeWindow(TextEntry* window);

	CUtlVector<char> m_Text;
	int m_nShowTime = 0;
	int m_nDelay = 500;
	bool m_bVisibleRequested = false;
	bool m_bOneLine = false;
};
} // namespace panex
