// ScrollBar, its slider and its two arrow buttons.
#include "client/panex/scrollbar.h"

#include <cmath>
#include <cstdlib>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/button.h"
#include "client/panex/saturate.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/engine/panex/isystem.h"

namespace panex
{
namespace
{
// Thickness of a new bar, before layout or the scheme's "ScrollBar.Wide" say otherwise.
constexpr int kDefaultThickness = 17;
// The extent along the axis until a layout gives the bar its real size.
constexpr int kDefaultLength = 64;
// The arrow buttons' repetition: the first repeat after this long, then this often.
constexpr int kRepeatDelay = 400;
// Both times are milliseconds on the clock of GetTimeMillis. They are compared only when a
// mouse-focus tick arrives, so the real spacing is never finer than the ticks.
constexpr int kRepeatInterval = 50;

// An arrow button: a symbol-font glyph; pressing it only holds it down, the
// scroll bar polls the held state on the mouse-focus ticks.
class ScrollBarButton : public Button
{
	PANEX_DECLARE_CLASS(ScrollBarButton, Button);

public:
	ScrollBarButton(Panel* parent, const char* panelName, const char* glyph) : Button(parent, panelName, glyph)
	{
		// The glyph is passed on as the button's ordinary text and becomes a symbol only when
		// ApplySchemeSettings sets the Marlett font.
		RegisterPanelClass<ScrollBarButton>();
		SetButtonActivationType(ACTIVATE_ONPRESSED);
		SetContentAlignment(a_center);
		Repaint();
	}

	void ApplySchemeSettings(ISchemeData* scheme) override
	{
		// The base class goes first so that the font, borders and colours set after it are the
		// ones that stay.
		Button::ApplySchemeSettings(scheme);
		SetFont(scheme->GetFont("Marlett", IsProportional()));
		SetDefaultBorder(scheme->GetBorder("ScrollBarButtonBorder"));
		SetDepressedBorder(scheme->GetBorder("ScrollBarButtonDepressedBorder"));
		SetDefaultColor(GetSchemeColor("ScrollBarButton.FgColor", scheme),
						GetSchemeColor("ScrollBarButton.BgColor", scheme));
		SetArmedColor(GetSchemeColor("ScrollBarButton.ArmedFgColor", scheme),
					  GetSchemeColor("ScrollBarButton.ArmedBgColor", scheme));
		SetDepressedColor(GetSchemeColor("ScrollBarButton.DepressedFgColor", scheme),
						  GetSchemeColor("ScrollBarButton.DepressedBgColor", scheme));
	}

	// The base class's handler is not called: a press only marks the button as selected and
	// captures the mouse, so that the release arrives even when the cursor has left the button.
	// The scrolling itself is done in ScrollBar::OnMouseFocusTicked.
	void OnMousePressed(MouseCode code) override
	{
		if (!IsEnabled() || !IsMouseClickEnabled(code) || !IsUseCaptureMouse())
			return;
		SetSelected(true);
		Repaint();
		GetInput()->SetMouseCapture(GetPanelHandle());
	}

	void OnMouseReleased(MouseCode code) override
	{
		if (!IsEnabled() || !IsMouseClickEnabled(code) || !IsUseCaptureMouse())
			return;
		SetSelected(false);
		Repaint();
		GetInput()->SetMouseCapture(kNoPanel);
	}

	void OnMouseFocusTicked() override
	{
		// The tick reaches the button under the cursor, while the repeat timing lives in the
		// scroll bar, so it is passed up. A button that SetButton has detached has no parent and
		// drops it.
		PanelHandle parent = GetVParent();
		if (!parent)
			return;
		KeyValues* message = new KeyValues("MouseFocusTicked");
		GetPanelInterface()->SendMessage(parent, message, GetPanelHandle());
		message->deleteThis();
	}
};
} // namespace

// ---- the slider

ScrollBarSlider::ScrollBarSlider(Panel* parent, const char* panelName, bool vertical)
	: Panel(parent, panelName), m_bVertical(vertical), m_bDragging(false), m_iThumbStart(0),
	  m_iThumbEnd(0), m_iDragStartThumb{0, 0}, m_iDragStartCursor{0, 0}, m_iRangeMin(0), m_iRangeMax(0), m_iValue(0),
	  m_iRangeWindow(0), m_iButtonOffset(0), m_pThumbBorder(nullptr)
{
	RegisterPanelClass<ScrollBarSlider>();
	// The window is still 0, so this leaves the thumb at 0 to 0 and only asks for a repaint.
	RecomputeThumbExtent();
}

void ScrollBarSlider::SetValue(int value)
{
	const int old = m_iValue;
	// The upper clamp runs before the lower one, so the minimum wins. In a range of 0 to 13 with a
	// window of 5, a value of 20 becomes 8; with a window of 20 it first becomes -7 and then 0.
	if (static_cast<long long>(value) > static_cast<long long>(m_iRangeMax) - m_iRangeWindow)
		value = m_iRangeMax - m_iRangeWindow;
	if (value < m_iRangeMin)
		value = m_iRangeMin;
	m_iValue = value;
	// Done even when the value is unchanged, because the range or the window may have changed
	// since the last call. The message below is sent only for a real change.
	RecomputeThumbExtent();
	if (m_iValue != old)
		SendSliderMovedMessage();
}

void ScrollBarSlider::SetRange(int min, int max)
{
	if (max < min)
		max = min;
	m_iRangeMin = min;
	m_iRangeMax = max;
	// Both ends are stored before this call, which clamps the old value to the new range and tells
	// the owner if that moved it.
	SetValue(m_iValue);
	InvalidateLayout();
}

void ScrollBarSlider::GetRange(int& min, int& max)
{
	min = m_iRangeMin;
	max = m_iRangeMax;
}

void ScrollBarSlider::SetSize(int wide, int tall)
{
	Panel::SetSize(wide, tall);
	// The thumb is measured in pixels of the track, so a new size makes the old extent wrong.
	RecomputeThumbExtent();
}

void ScrollBarSlider::GetThumbPos(int& start, int& end)
{
	start = m_iThumbStart;
	end = m_iThumbEnd;
}

void ScrollBarSlider::AxisSize(int& length, int& thickness, int lengthTrim)
{
	int wide, tall;
	GetPaintSize(wide, tall);
	// The trim comes off the height: a vertical track's length, a horizontal bar's thickness.
	length = m_bVertical ? tall - lengthTrim : wide;
	thickness = m_bVertical ? wide : tall - lengthTrim;
}

bool ScrollBarSlider::WindowFitsBarLength()
{
	int wide, tall;
	GetPaintSize(wide, tall);
	// The button offset is added back because the track is only the part between the buttons,
	// while the question is about the whole bar. A window of 0 counts as not fitting.
	const long long length = static_cast<long long>(m_bVertical ? tall : wide) + m_iButtonOffset;
	return m_iRangeWindow > 0 && m_iRangeWindow <= length;
}

// The thumb's length along the track: the window's share of it, never thinner than the bar.
static float ThumbLength(float range, float window, int length, int thickness)
{
	// With a range of 13, a window of 5 and a length of 66 this gives about 25.4 pixels. With a
	// range of 130 it would be 2.5, which is raised to the bar's thickness so that the thumb can
	// still be grabbed.
	const float size = window / range * static_cast<float>(length);
	return size < thickness ? static_cast<float>(thickness) : size;
}

// Turns the value into pixels: the value's share of the scrollable range is applied to the track
// left free by the thumb. With a range of 0 to 13, a window of 5, a length of 66 and a thickness
// of 17, value 4 is halfway, so the thumb of 25.4 starts at 20 and ends at 45.
void ScrollBarSlider::RecomputeThumbExtent()
{
	int length, thickness;
	AxisSize(length, thickness, 1);
	float range = static_cast<float>(static_cast<long long>(m_iRangeMax) - m_iRangeMin);
	const float window = static_cast<float>(m_iRangeWindow);
	// When the window equals the range there is nothing to scroll, and the division would be by
	// zero.
	const float fraction =
		range == window ? 0.0f : static_cast<float>(static_cast<long long>(m_iValue) - m_iRangeMin) / (range - window);
	// Without a window the thumb keeps its earlier extent.
	if (m_iRangeWindow > 0)
	{
		if (range <= 0)
			range = 1;
		const float size = ThumbLength(range, window, length, thickness);
		const float free = static_cast<float>(length) - size;
		m_iThumbStart = static_cast<int32_t>(fraction * free);
		m_iThumbEnd = static_cast<int32_t>(fraction * free + size);
		// Reached when the thumb is longer than the track, for instance with a window of 8 over a
		// range of 4: the size is twice the length, and the start becomes negative. Paint draws no
		// thumb while the window covers the range.
		if (m_iThumbEnd > length)
		{
			m_iThumbStart = static_cast<int32_t>(length - size);
			m_iThumbEnd = length;
		}
	}
	Repaint();
}

// The reverse of RecomputeThumbExtent, used while dragging. It neither moves the thumb nor sends a
// message; the caller does both. With a length of 67, a range of 0 to 13 and a window of 5, a
// thumb start of 20 gives 3.88, which is rounded to 4.
void ScrollBarSlider::RecomputeValueFromThumb()
{
	int length, thickness;
	AxisSize(length, thickness, 0);
	float range = static_cast<float>(static_cast<long long>(m_iRangeMax) - m_iRangeMin);
	const float window = static_cast<float>(m_iRangeWindow);
	float offset = static_cast<float>(static_cast<long long>(m_iValue) - m_iRangeMin);
	if (m_iRangeWindow > 0)
	{
		if (range <= 0)
			range = 1;
		const float size = ThumbLength(range, window, length, thickness);
		// A thumb that fills the track (everything in view) leaves no room to move: the value is the minimum.
		const float free = static_cast<float>(length) - size;
		offset = free > 0 ? static_cast<float>(m_iThumbStart) / free * (range - window) : 0.0f;
	}
	const long long last = static_cast<long long>(m_iRangeMax) - m_iRangeWindow;
	long long value;
	// Whole pixels may not hit the last position exactly, so a result within one percent of the
	// range snaps to it. In a range of 0 to 1000 with a window of 100, an offset of 895 becomes
	// 900.
	if (std::fabs(window + offset - static_cast<float>(m_iRangeMax)) < range * 0.01f)
		value = last;
	else
		value = static_cast<long long>(static_cast<float>(m_iRangeMin) + offset + 0.5f);
	if (value >= last)
		value = last;
	m_iValue = static_cast<int32_t>(value);
}

void ScrollBarSlider::SendSliderMovedMessage()
{
	// The scroll bar is the slider's signal target and repeats this message to its own targets.
	PostActionSignal(new KeyValues("ScrollBarSliderMoved", "position", m_iValue));
}

void ScrollBarSlider::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	SetFgColor(GetSchemeColor("ScrollBarSlider.FgColor", scheme));
	SetBgColor(GetSchemeColor("ScrollBarSlider.BgColor", scheme));
	m_pThumbBorder = scheme->GetBorder("ButtonBorder");
}

void ScrollBarSlider::OnMousePressed(MouseCode code)
{
	int x, y;
	GetInput()->GetCursorPos(x, y);
	ScreenToLocal(x, y);
	const int along = m_bVertical ? y : x;
	// A click before the thumb goes back by one window and a click after it goes forward by one.
	// The window is widened before it is negated, so the negation cannot overflow.
	if (along < m_iThumbStart)
		SetValue(SatAdd(m_iValue, -static_cast<long long>(m_iRangeWindow)));
	else if (along < m_iThumbEnd)
	{
		// The thumb and cursor positions of the press are kept, and every later move is measured
		// from them, so rounding does not add up during a drag.
		m_bDragging = true;
		GetInput()->SetMouseCapture(GetPanelHandle());
		m_iDragStartThumb[0] = m_iThumbStart;
		m_iDragStartThumb[1] = m_iThumbEnd;
		m_iDragStartCursor[0] = x;
		m_iDragStartCursor[1] = y;
	}
	else
		SetValue(SatAdd(m_iValue, m_iRangeWindow));
}

void ScrollBarSlider::OnCursorMoved(int x, int y)
{
	if (!m_bDragging)
		return;
	const long long moved = m_bVertical ? static_cast<long long>(y) - m_iDragStartCursor[1]
										: static_cast<long long>(x) - m_iDragStartCursor[0];
	long long start = m_iDragStartThumb[0] + moved;
	long long end = m_iDragStartThumb[1] + moved;
	int wide, tall;
	GetPaintSize(wide, tall);
	const int length = m_bVertical ? tall : wide;
	// A thumb pushed past an end is shifted back as a whole, which keeps its length. The start is
	// checked last, so it ends at 0 even when the thumb is longer than the track.
	if (end > length)
	{
		start -= end - length;
		end = length;
		if (m_bVertical)
			SetValue(SatAdd(m_iRangeMax, -static_cast<long long>(m_iRangeWindow)));
	}
	if (start < 0)
	{
		end -= start;
		start = 0;
		SetValue(0);
	}
	// Stored only now because SetValue above may have recomputed the thumb from the value.
	// RecomputeValueFromThumb below reads the start stored here, so these lines must come before
	// it.
	m_iThumbStart = Saturate(start);
	m_iThumbEnd = Saturate(end);
	// The next layout recomputes the thumb from the value, so it settles on the position of a
	// whole value.
	InvalidateLayout();
	RecomputeValueFromThumb();
	SendSliderMovedMessage();
}

void ScrollBarSlider::OnMouseReleased(MouseCode code)
{
	m_bDragging = false;
	GetInput()->SetMouseCapture(kNoPanel);
}

void ScrollBarSlider::PaintBackground()
{
	int wide, tall;
	GetPaintSize(wide, tall);
	GetSurface()->SetDrawColor(GetBgColor());
	GetSurface()->FillRect(0, 0, wide - 1, tall - 1);
}

void ScrollBarSlider::Paint()
{
	const long long range = static_cast<long long>(m_iRangeMax) - m_iRangeMin;
	// With everything in view there is no thumb to draw, only the track.
	if (range <= 0 || range <= m_iRangeWindow)
		return;
	int wide, tall;
	GetPaintSize(wide, tall);
	ISurface* surface = GetSurface();
	surface->SetDrawColor(GetFgColor());
	if (m_bVertical)
		surface->FillRect(0, m_iThumbStart, wide - 1, m_iThumbEnd);
	else
		surface->FillRect(m_iThumbStart, 0, m_iThumbEnd, tall);
	// The scheme supplies the border, so there is none before ApplySchemeSettings has run.
	if (!m_pThumbBorder)
		return;
	if (m_bVertical)
		m_pThumbBorder->Paint(0, m_iThumbStart, wide - 1, m_iThumbEnd);
	else
		m_pThumbBorder->Paint(m_iThumbStart - 1, 1, m_iThumbEnd, tall);
}

// ---- the scroll bar

void ScrollBar::DeclareMessages(PanelMessageMapBuilder<ScrollBar>& map)
{
	map.Add<&ScrollBar::OnSliderMoved>("ScrollBarSliderMoved", "position");
}

ScrollBar::ScrollBar(Panel* parent, const char* panelName, bool vertical)
	: Panel(parent, panelName), m_pButtons{nullptr, nullptr}, m_pSlider(nullptr), m_iButtonStep(20),
	  m_iNextScrollTime(kRepeatDelay), m_bScrollAllowed(true)
{
	RegisterPanelClass<ScrollBar>();
	// The slider comes first: it knows the direction, and UpdateButtonOffset does nothing without
	// it.
	SetSlider(new ScrollBarSlider(nullptr, nullptr, vertical));
	SetButton(new ScrollBarButton(nullptr, nullptr, vertical ? "t" : "w"), 0);
	SetButton(new ScrollBarButton(nullptr, nullptr, vertical ? "u" : "4"), 1);
	m_pButtons[0]->SetTextInset(0, vertical ? 1 : 0);
	m_pButtons[1]->SetTextInset(0, vertical ? -1 : 0);
	GetPanelInterface()->SetSize(GetPanelHandle(), vertical ? kDefaultThickness : kDefaultLength,
								 vertical ? kDefaultLength : kDefaultThickness);
	// The calls name the base class because the bar's own overrides pass these switches on to the
	// slider; here the bar itself is meant.
	Panel::SetPaintBorderEnabled(true);
	Panel::SetPaintBackgroundEnabled(false);
	Panel::SetPaintEnabled(true);
	UpdateButtonOffset();
}

// The slider holds the value, range and window, so this and the next seven methods need one to be
// set.
void ScrollBar::SetValue(int value) { m_pSlider->SetValue(value); }
int ScrollBar::GetValue() { return m_pSlider->GetValue(); }
void ScrollBar::SetRange(int min, int max) { m_pSlider->SetRange(min, max); }
void ScrollBar::GetRange(int& min, int& max) { m_pSlider->GetRange(min, max); }
void ScrollBar::SetRangeWindow(int window) { m_pSlider->SetRangeWindow(window); }
int ScrollBar::GetRangeWindow() { return m_pSlider->GetRangeWindow(); }
bool ScrollBar::IsVertical() { return m_pSlider->IsVertical(); }
bool ScrollBar::WindowFitsBarLength() { return m_pSlider->WindowFitsBarLength(); }

void ScrollBar::SetButton(Button* button, int index)
{
	if (index < 0 || index > 1)
		return;
	// The old button only loses its parent; whoever replaces it must keep a pointer in order to
	// delete it.
	if (m_pButtons[index])
		m_pButtons[index]->SetParent(static_cast<Panel*>(nullptr));
	m_pButtons[index] = button;
	if (button)
	{
		button->SetParent(this);
		button->AddActionSignalTarget(this);
		button->SetCommand(new KeyValues("ScrollButtonPressed", "index", index));
	}
	UpdateButtonOffset();
}

Button* ScrollBar::GetButton(int index) { return index == 0 || index == 1 ? m_pButtons[index] : nullptr; }

// The range, window and value belong to the slider, so a replacement brings its own and nothing is
// copied from the old one.
void ScrollBar::SetSlider(ScrollBarSlider* slider)
{
	if (m_pSlider)
		m_pSlider->SetParent(static_cast<Panel*>(nullptr));
	m_pSlider = slider;
	if (slider)
	{
		slider->AddActionSignalTarget(this);
		slider->SetParent(this);
	}
	UpdateButtonOffset();
}

// Adds up the visible buttons' lengths along the bar for WindowFitsBarLength; two buttons of 17
// pixels give 34, and a hidden one counts for nothing.
void ScrollBar::UpdateButtonOffset()
{
	if (!m_pSlider)
		return;
	IPanel* panels = GetPanelInterface();
	int offset = 0;
	for (Button* button : m_pButtons)
	{
		if (!button || !panels->IsVisible(button->GetPanelHandle()))
			continue;
		int wide, tall;
		panels->GetSize(button->GetPanelHandle(), wide, tall);
		offset = SatAdd(offset, IsVertical() ? tall : wide);
	}
	m_pSlider->SetButtonOffset(offset);
}

void ScrollBar::SendSliderMovedMessage(int position)
{
	PostActionSignal(new KeyValues("ScrollBarSliderMoved", "position", position));
}

// Repeats the slider's message as the bar's own, so owners register with the bar and need not know
// the slider.
void ScrollBar::OnSliderMoved(int position) { SendSliderMovedMessage(position); }

void ScrollBar::ScrollByButton(int direction)
{
	if (!m_bScrollAllowed)
		return;
	const int value =
		Saturate(static_cast<long long>(m_pSlider->GetValue()) + static_cast<long long>(direction) * m_iButtonStep);
	// SetValue sends its own message if the value changes, and the unclamped sum follows as a
	// second one. At a last position of 8, a step of 20 reports 28 while GetValue still returns 8.
	m_pSlider->SetValue(value);
	SendSliderMovedMessage(value);
}

void ScrollBar::OnSizeChanged(int wide, int tall)
{
	InvalidateLayout(false, false);
	if (m_pSlider)
		m_pSlider->InvalidateLayout(false, false);
}

void ScrollBar::SetPaintBorderEnabled(bool state)
{
	if (m_pSlider)
		m_pSlider->SetPaintBorderEnabled(state);
}

void ScrollBar::SetPaintBackgroundEnabled(bool state)
{
	if (m_pSlider)
		m_pSlider->SetPaintBackgroundEnabled(state);
}

void ScrollBar::SetPaintEnabled(bool state)
{
	if (m_pSlider)
		m_pSlider->SetPaintEnabled(state);
}

void ScrollBar::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	const char* setting = scheme->GetResourceString("ScrollBar.Wide");
	// A scheme without this setting leaves the bar's size alone.
	if (!setting || !*setting)
		return;
	int thickness = atoi(setting);
	if (IsProportional())
		thickness = GetSchemeManager()->ScaleProportional(thickness);
	// Only the thickness comes from the scheme; the length along the axis is kept.
	if (IsVertical())
		SetSize(thickness, GetTall());
	else
		SetSize(GetWide(), thickness);
}

void ScrollBar::PerformLayout()
{
	if (!m_pSlider)
		return;
	int wide, tall;
	GetPaintSize(wide, tall);
	if (IsVertical())
	{
		m_pSlider->SetPos(0, wide);
		// The track overlaps the lower button by one pixel. In a bar of 17 x 100 it starts at 17
		// and is 67 tall, so it ends at 84, while the lower button starts at 83.
		m_pSlider->SetSize(wide, SatAdd(tall, 1 - 2LL * wide));
		if (m_pButtons[0])
			m_pButtons[0]->SetBounds(0, 0, wide - 1, wide);
		if (m_pButtons[1])
			m_pButtons[1]->SetBounds(0, SatAdd(tall, -static_cast<long long>(wide)), wide - 1, wide);
	}
	else
	{
		m_pSlider->SetPos(tall, -1);
		m_pSlider->SetSize(SatAdd(wide, 1 - 2LL * tall), SatAdd(tall, 1));
		if (m_pButtons[0])
			m_pButtons[0]->SetBounds(0, 0, tall, tall);
		if (m_pButtons[1])
			m_pButtons[1]->SetBounds(SatAdd(wide, -static_cast<long long>(tall)), 0, tall, tall);
	}
	m_pSlider->InvalidateLayout();
}

void ScrollBar::OnMouseFocusTicked()
{
	const int now = GetSystem()->GetTimeMillis();
	int direction = 0;
	if (m_pButtons[0] && m_pButtons[0]->IsDepressed())
		direction = -1;
	else if (m_pButtons[1] && m_pButtons[1]->IsDepressed())
		direction = 1;
	if (direction == 0)
	{
		// Idle ticks keep moving the deadline ahead, so the long first delay counts from about the
		// moment a button goes down, and the first step is allowed at once.
		m_iNextScrollTime = now + kRepeatDelay;
		m_bScrollAllowed = true;
		return;
	}
	// The step uses the permission left by the previous tick, and only then is the next one
	// decided. After an idle tick at 1000, a held button steps at 1010 and is then blocked; a tick
	// at 1401 passes the deadline of 1400 and allows the next tick to step, with the new deadline
	// at 1451.
	ScrollByButton(direction);
	if (m_iNextScrollTime < now)
	{
		m_iNextScrollTime = now + kRepeatInterval;
		m_bScrollAllowed = true;
	}
	else
		m_bScrollAllowed = false;
}
} // namespace panex
