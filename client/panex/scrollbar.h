#pragma once
// The scroll bar: an integer value inside a range, of which a window is shown
// as the slider's thumb; dragged, paged by clicks beside the thumb, stepped by
// two held arrow buttons on the GUI clock. Every change reaches the owner as
// "ScrollBarSliderMoved" with int "position".
#include <cstdint>

#include "client/panex/panel.h"

namespace panex
{
class Button;

// The track and thumb; it holds the value model.
class ScrollBarSlider : public Panel
{
	PANEX_DECLARE_CLASS(ScrollBarSlider, Panel);

public:
	ScrollBarSlider(Panel* parent, const char* panelName, bool vertical);

	// Clamped to [min, max - window], the minimum winning when the window exceeds the range.
	virtual void SetValue(int value);
	virtual int GetValue() { return m_iValue; }
	virtual bool IsVertical() { return m_bVertical; }
	// A max below min is raised to min; the value is clamped again.
	virtual void SetRange(int min, int max);
	virtual void GetRange(int& min, int& max);
	// Stores only: the next SetValue or SetRange clamps.
	virtual void SetRangeWindow(int window) { m_iRangeWindow = window; }
	virtual int GetRangeWindow() { return m_iRangeWindow; }
	virtual void SetSize(int wide, int tall);
	virtual void GetThumbPos(int& start, int& end);
	// Whether the window (in the owner's units) fits the bar's length in pixels.
	virtual bool WindowFitsBarLength();
	virtual void SetButtonOffset(int offset) { m_iButtonOffset = offset; }
	virtual void RecomputeThumbExtent();
	virtual void RecomputeValueFromThumb();
	virtual void SendSliderMovedMessage();

	void ApplySchemeSettings(ISchemeData* scheme) override;
	void OnCursorMoved(int x, int y) override;
	void OnMousePressed(MouseCode code) override;
	void OnMouseDoublePressed(MouseCode code) override { OnMousePressed(code); }
	void OnMouseReleased(MouseCode code) override;
	void PaintBackground() override;
	void Paint() override;
	void PerformLayout() override { RecomputeThumbExtent(); }

	bool IsDragging() const { return m_bDragging; }

private:
	// Length along the axis and thickness, from the paint size.
	void AxisSize(int& length, int& thickness, int lengthTrim);

	bool m_bVertical;
	bool m_bDragging;
	int32_t m_iThumbStart;
	int32_t m_iThumbEnd;
	int32_t m_iDragStartThumb[2];
	int32_t m_iDragStartCursor[2];
	int32_t m_iRangeMin;
	int32_t m_iRangeMax;
	int32_t m_iValue;
	int32_t m_iRangeWindow;
	int32_t m_iButtonOffset;
	IBorder* m_pThumbBorder;
};

class ScrollBar : public Panel
{
	PANEX_DECLARE_CLASS(ScrollBar, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<ScrollBar>& map);

	ScrollBar(Panel* parent, const char* panelName, bool vertical);

	virtual void SetValue(int value);
	virtual int GetValue();
	virtual void SetRange(int min, int max);
	virtual void GetRange(int& min, int& max);
	virtual void SetRangeWindow(int window);
	virtual int GetRangeWindow();
	virtual bool IsVertical();
	virtual bool WindowFitsBarLength();
	// Index 0 is up or left, 1 down or right; a replaced button is detached, not deleted.
	virtual void SetButton(Button* button, int index);
	virtual Button* GetButton(int index);
	// A replaced slider is detached, not deleted.
	virtual void SetSlider(ScrollBarSlider* slider);
	virtual ScrollBarSlider* GetSlider() { return m_pSlider; }
	virtual void SetButtonStep(int step) { m_iButtonStep = step; }
	virtual void UpdateButtonOffset();
	virtual void SendSliderMovedMessage(int position);
	virtual void OnSliderMoved(int position);
	// One button step; the owner hears the sum before the slider clamps it.
	virtual void ScrollByButton(int direction);

	void OnSizeChanged(int wide, int tall) override;
	// Only the slider paints by these switches.
	void SetPaintBorderEnabled(bool state) override;
	void SetPaintBackgroundEnabled(bool state) override;
	void SetPaintEnabled(bool state) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void PerformLayout() override;
	// The repetition of a held arrow button.
	void OnMouseFocusTicked() override;

	int GetButtonStep() const { return m_iButtonStep; }

private:
	Button* m_pButtons[2];
	ScrollBarSlider* m_pSlider;
	int32_t m_iButtonStep;
	int32_t m_iNextScrollTime;
	bool m_bScrollAllowed;
};
} // namespace panex
