// TextEntry: insertion with its filters and limit, deletion, undo, the
// clipboard, the keyboard table, mouse selection, focus and the caret's blink.
#include <algorithm>
#include <cwctype>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/menu.h"
#include "client/panex/scrollbar.h"
#include "client/panex/textentry.h"
#include "client/panex/textlines.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/isurface.h"
#include "platform/engine/panex/isystem.h"

namespace panex
{
namespace
{
const char kWarningSound[] = "Resource\\warning.wav";
} // namespace

// ---- changing the text

void TextEntry::InsertChar(char16_t ch)
{
	// A newline counts as text in a multi-line field only; returns and tabs are dropped silently
	// in both kinds, so nothing later has to handle them.
	if (ch == u'\r' || ch == u'\t' || (ch == u'\n' && !m_bMultiline))
		return;
	if (m_bNumericInputOnly && !std::iswdigit(ch) && ch != u'.')
	{
		GetSurface()->PlaySound(kWarningSound);
		return;
	}
	if (ch >= 128 && !m_bAllowNonAsciiCharacters)
		return;
	// A negative maximum means no limit, while 0 refuses every character.
	if (m_nMaxCharCount >= 0 && m_TextStream.Count() >= m_nMaxCharCount)
	{
		// DropOldestLines loops until the count is below the maximum, which a maximum of 0 could
		// never reach, hence the test for a positive one.
		if (!(m_bMultiline && m_bDropOldestLines && m_nMaxCharCount > 0))
		{
			GetSurface()->PlaySound(kWarningSound);
			return;
		}
		DropOldestLines();
	}
	// In this mode the text grows like a log: characters go at the end wherever the caret stood,
	// and the caret follows them.
	if (m_bDropOldestLines)
	{
		SetCharAt(ch, m_TextStream.Count());
		m_nCursorPos = m_TextStream.Count();
	}
	else
	{
		// A placeholder space opens the gap and SetCharAt then overwrites it with the real
		// character.
		m_TextStream.InsertBefore(std::min(m_nCursorPos, m_TextStream.Count()), u' ');
		SetCharAt(ch, m_nCursorPos);
		++m_nCursorPos;
	}
	if (ch == u'\n')
		RecalculateLineBreaks();
	if (m_bAutoProgressOnHittingCharLimit && m_TextStream.Count() == m_nMaxCharCount)
		RequestFocusNext();
	ScrollRight();
	m_bDataChanged = true;
	// Lines are rewrapped from the line before the caret's (the last line's start
	// when the caret ends the text). The lines are not recomputed between the
	// characters of a paste, so an earlier character's line stands until they are.
	int line = m_LineBreaks.Count() - 2;
	if (m_nCursorPos != m_TextStream.Count())
	{
		// lower_bound finds the first break at or after the caret. With breaks 10, 20, 999999 and
		// the caret at 15 that is entry 1, so line becomes 0; with the caret at 10 it becomes -1,
		// as no break comes earlier.
		const int* begin = m_LineBreaks.Base();
		line = static_cast<int>(std::lower_bound(begin, begin + m_LineBreaks.Count(), m_nCursorPos) - begin) - 1;
	}
	// While insertions are pending the smallest line wins, so a later character further down
	// cannot hide an earlier one from the rewrap.
	m_nRecalculateBreaksIndex = m_bInsertedSinceBreaks ? std::min(m_nRecalculateBreaksIndex, line) : line;
	m_bInsertedSinceBreaks = true;
	LayoutVerticalScrollBarSlider();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::DropOldestLines()
{
	// Whole display lines go from the front until one more character fits (dropping only while
	// longer would leave the text one over its maximum); a single line loses just what it must.
	RecalculateLineBreaks();
	while (m_TextStream.Count() >= m_nMaxCharCount)
	{
		const int length = m_TextStream.Count();
		// The last break is a 999999 sentinel, so the value is capped at the text length. A text
		// of one line gives 0 here and falls through to the exact count below.
		int drop = m_LineBreaks.Count() > 1 ? std::min(m_LineBreaks[0], length) : 0;
		// The newline that ended the dropped line goes with it; otherwise the remaining text would
		// open with an empty line.
		if (drop > 0 && drop < length && m_TextStream[drop] == u'\n')
			++drop;
		// With 10 characters and a maximum of 10 this drops 1, leaving 9 and room for the next
		// character.
		if (drop <= 0)
			drop = length - m_nMaxCharCount + 1;
		RemoveRange(0, drop);
		// Selection ends are indexes into the text and move with it. If either end falls before
		// the new front, the whole selection is cleared; an unset -1 only goes further below zero
		// and is put back to -1.
		for (int& end : m_nSelect)
			end -= drop;
		if (m_nSelect[0] < 0 || m_nSelect[1] < 0)
			m_nSelect[0] = m_nSelect[1] = -1;
		m_nCursorPos = std::max(m_nCursorPos - drop, 0);
		// The next pass reads m_LineBreaks[0] again, so the breaks must describe the shortened
		// text before the loop repeats.
		ResetLineBreaks();
		RecalculateLineBreaks();
	}
	m_nRecalculateBreaksIndex = -1;
}

void TextEntry::RemoveRange(int start, int end)
{
	start = std::clamp(start, 0, m_TextStream.Count());
	end = std::clamp(end, start, m_TextStream.Count());
	m_TextStream.RemoveMultiple(start, end - start);
}

void TextEntry::InsertString(const char16_t* text)
{
	// One undo state is saved for the whole string and one signal is sent after it, because
	// InsertChar does neither itself. The selection and the editable state are not consulted here.
	SaveUndoState();
	for (const char16_t* p = text; p && *p; ++p)
		InsertChar(*p);
	if (m_bDataChanged)
		FireActionSignal();
}

void TextEntry::InsertString(const char* text)
{
	if (!text)
		return;
	InsertString(NarrowTextToWide(text, 1024).c_str());
}

// Removes the character before the caret and ignores any selection; OnKeyCodeTyped calls
// DeleteSelected instead when there is one.
void TextEntry::Backspace()
{
	if (!IsEditable() || m_nCursorPos == 0 || m_TextStream.Count() == 0)
		return;
	SaveUndoState();
	RemoveRange(m_nCursorPos - 1, m_nCursorPos);
	// The caret stood at the left edge of the scrolled view, so the view moves back up to 6
	// characters to keep some text visible before it: a start of 20 becomes 14, a start of 4
	// becomes 0. The test uses the caret position from before the decrement.
	if (m_nCursorPos == m_nCurrentStartIndex)
		m_nCurrentStartIndex = std::max(m_nCurrentStartIndex - 6, 0);
	--m_nCursorPos;
	m_bDataChanged = true;
	ResetLineBreaks();
	LayoutVerticalScrollBarSlider();
	ResetCursorBlink();
	Repaint();
}

void TextEntry::Delete()
{
	if (!IsEditable() || m_TextStream.Count() == 0)
		return;
	int start, end;
	// A selection takes precedence; without one the range is the single character after the caret,
	// and at the end of the text there is nothing to remove.
	if (!GetSelectedRange(start, end))
	{
		if (m_nCursorPos >= m_TextStream.Count())
			return;
		start = m_nCursorPos;
		end = m_nCursorPos + 1;
	}
	SaveUndoState();
	RemoveRange(start, end);
	ResetCursorBlink();
	m_nSelect[0] = -1;
	m_nCursorPos = start;
	m_bDataChanged = true;
	ResetLineBreaks();
	LayoutVerticalScrollBarSlider();
}

void TextEntry::DeleteSelected()
{
	// The range is copied into locals first, since SelectNone clears the fields it came from and
	// start is still needed for the caret.
	int start, end;
	if (!IsEditable() || m_TextStream.Count() == 0 || !GetSelectedRange(start, end))
		return;
	SaveUndoState();
	RemoveRange(start, end);
	SelectNone();
	ResetCursorBlink();
	m_nCursorPos = start;
	m_bDataChanged = true;
	ResetLineBreaks();
	LayoutVerticalScrollBarSlider();
}

void TextEntry::SaveUndoState()
{
	// There is one undo level, so each call overwrites the last state. Callers save before they
	// change the text.
	m_UndoTextStream.CopyArray(m_TextStream.Base(), m_TextStream.Count());
	m_nUndoCursorPos = m_nCursorPos;
}

void TextEntry::Undo()
{
	m_TextStream.CopyArray(m_UndoTextStream.Base(), m_UndoTextStream.Count());
	// The text is copied, not swapped, so a second Undo gives the same result.
	m_nCursorPos = std::min(m_nUndoCursorPos, m_TextStream.Count());
	InvalidateLayout();
	Repaint();
	SelectNone();
}

void TextEntry::FireActionSignal()
{
	PostActionSignal(new KeyValues("TextChanged"));
	// Clearing the flag lets callers batch edits: they test it once at the end and send a single
	// signal for many changes.
	m_bDataChanged = false;
	InvalidateLayout();
}

void TextEntry::SelectAllText()
{
	m_nCursorPos = m_nSelect[1] = m_TextStream.Count();
	m_nSelect[0] = m_TextStream.Count() > 0 ? 0 : -1;
	Repaint();
}

// ---- the clipboard

void TextEntry::CopySelected()
{
	// Hidden text must never reach the clipboard, where it would be readable.
	if (m_bHideText)
		return;
	int start, end;
	if (GetSelectedRange(start, end))
		CopyLinesToClipboard(m_TextStream, start, end);
	RequestFocus();
	if (m_bDataChanged)
		FireActionSignal();
}

void TextEntry::CutSelected()
{
	// Copying comes first because deleting clears the selection. DeleteSelected makes its own
	// editable check, so a read-only field is only copied from.
	CopySelected();
	DeleteSelected();
	RequestFocus();
	if (m_bDataChanged)
		FireActionSignal();
}

void TextEntry::Paste()
{
	if (m_bHideText || !IsEditable())
		return;
	PasteFromClipboard();
}

void TextEntry::PasteFromClipboard()
{
	ISystem* system = GetSystem();
	// Room for the terminator: the count the clipboard gives leaves it out.
	int room = system->GetClipboardTextCount() + 1;
	// Text beyond the limit is needed only when it can go on to the next field. Otherwise a limit
	// of 8 reads at most 9 units, terminator included.
	if (!m_bAutoProgressOnHittingCharLimit && m_nMaxCharCount > 0)
		room = m_nMaxCharCount + 1;
	CUtlVector<char16_t> buffer;
	buffer.SetCount(room);
	const int count = system->GetClipboardText(0, buffer.Base(), room * static_cast<int>(sizeof(char16_t)));
	if (count < 1)
		return;
	SaveUndoState();
	bool handedOn = false;
	for (int i = 0; i < count && buffer[i]; ++i)
	{
		if (m_bAutoProgressOnHittingCharLimit && m_TextStream.Count() == m_nMaxCharCount)
		{
			// Full: the rest goes to the next field, as if pasted there.
			RequestFocusNext();
			// With a limit of 4, pasting "12345678" into an empty field stops at i = 4 and leaves
			// "5678" on the clipboard for the next field's own paste.
			system->SetClipboardText(buffer.Base() + i, count - i);
			PanelHandle parent = GetVParent();
			PanelHandle next = parent ? GetPanelInterface()->GetCurrentKeyFocus(parent) : kNoPanel;
			if (next && next != GetPanelHandle())
			{
				KeyValues* message = new KeyValues("DoPaste");
				GetPanelInterface()->SendMessage(next, message, GetPanelHandle());
				// The sender still owns the message after SendMessage and must free it.
				message->deleteThis();
				handedOn = true;
			}
			break;
		}
		InsertChar(buffer[i]);
	}
	// Puts the full text back after the hand-over replaced it with the remainder, so the user can
	// paste it again.
	if (m_bAutoProgressOnHittingCharLimit)
		system->SetClipboardText(buffer.Base(), count);
	m_bDataChanged = true;
	FireActionSignal();
	// Taking the focus back after a hand-over would undo the move to the next field.
	if (!handedOn)
		RequestFocus(0);
}

// ---- keys

void TextEntry::OnKeyCodeTyped(KeyCode code)
{
	// The flag is cleared for keys handled here, but a key passed on did nothing to the caret, so
	// the saved value is restored before the parent gets it.
	m_bSavedCursorAtLineEnd = m_bCursorAtLineEnd;
	m_bCursorAtLineEnd = false;
	IInput* input = GetInput();
	const bool shift = input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT);
	const bool ctrl = input->IsKeyDown(KEY_LCONTROL) || input->IsKeyDown(KEY_RCONTROL);
	const bool alt = input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT);
	bool passOn = false;
	const bool fKey = code >= KEY_F1 && code < KEY_F1 + 12;

	// Alt+Enter without Ctrl falls to the Alt branch and is passed on. Ctrl and Alt held together
	// count as Ctrl throughout.
	if (code == KEY_ENTER && !(alt && !ctrl))
	{
		if (m_bMultiline && (ctrl || m_bCatchEnterKey))
		{
			DeleteSelected();
			SaveUndoState();
			InsertChar(u'\n');
		}
		else
			passOn = !ctrl; // Ctrl+Enter is never the parent's, even on one line.
		if (m_bSendNewLines)
			PostActionSignal(new KeyValues("TextNewLine"));
	}
	else if (alt && !ctrl)
		passOn = !(code == KEY_BACKQUOTE && m_bAllowNonAsciiCharacters);
	else if (ctrl)
	{
		switch (code)
		{
		case KEY_A:
			SelectAllText();
			break;
		case KEY_C:
		case KEY_INSERT:
			CopySelected();
			break;
		case KEY_V:
			DeleteSelected();
			Paste();
			break;
		case KEY_X:
			CopySelected();
			DeleteSelected();
			break;
		case KEY_Z:
			Undo();
			break;
		case KEY_HOME:
			GotoTextStart();
			break;
		case KEY_END:
			GotoTextEnd();
			break;
		case KEY_LEFT:
			GotoWordLeft();
			break;
		case KEY_RIGHT:
			GotoWordRight();
			break;
		case KEY_UP:
		case KEY_DOWN:
			if (m_bAllowNonAsciiCharacters)
				ToggleEnglish();
			else
				passOn = true;
			break;
		case KEY_PAGEUP:
		case KEY_PAGEDOWN:
			if (m_bAllowNonAsciiCharacters)
				input->OnChangeIME(code == KEY_PAGEUP);
			break;
		default:
			passOn = true;
			break;
		}
	}
	else
	{
		switch (code)
		{
		case KEY_INSERT:
			if (shift)
			{
				DeleteSelected();
				Paste();
			}
			else
				passOn = true;
			break;
		case KEY_DELETE:
			if (shift)
			{
				CopySelected();
				DeleteSelected();
			}
			else
				Delete();
			break;
		case KEY_BACKSPACE:
		{
			int start, end;
			if (GetSelectedRange(start, end))
				DeleteSelected();
			else
				Backspace();
			break;
		}
		case KEY_HOME:
			if (m_bMultiline)
				GotoFirstOfLine();
			else
				GotoTextStart();
			break;
		case KEY_END:
			GotoEndOfLine();
			break;
		case KEY_LEFT:
			GotoLeft();
			break;
		case KEY_RIGHT:
			GotoRight();
			break;
		case KEY_UP:
		case KEY_DOWN:
			if (!m_bMultiline)
				passOn = true;
			else if (code == KEY_UP)
				GotoUp();
			else
				GotoDown();
			break;
		case KEY_PAGEUP:
		case KEY_PAGEDOWN:
		{
			if (!m_bMultiline)
			{
				passOn = true;
				break;
			}
			// Read before the loop, as the caret moves below may themselves shift the slider.
			const int before = m_pScrollBar ? m_pScrollBar->GetValue() : 0;
			// A page is the number of whole lines that fit, each taking the font height plus one
			// pixel: 100 pixels and a height of 19 give 5.
			const int lines = GetTall() / (GetSurface()->GetFontTall(m_hFont) + 1);
			for (int i = 0; i < lines; ++i)
				code == KEY_PAGEUP ? GotoUp() : GotoDown();
			if (m_bVerticalScrollbar && m_pScrollBar)
			{
				const int after = m_pScrollBar->GetValue();
				const int window = m_pScrollBar->GetRangeWindow();
				// With before 20 and window 5, Page Up that left the slider at 18 sets 40 - 5 - 18
				// - 1 = 16, and Page Down that left it at 22 sets 5 + 40 - 22 + 1 = 24.
				m_pScrollBar->SetValue(code == KEY_PAGEUP ? 2 * before - window - after - 1
														  : window + 2 * before - after + 1);
			}
			break;
		}
		case KEY_TAB:
		case KEY_ESCAPE:
		case KEY_LSHIFT:
		case KEY_RSHIFT:
			passOn = true;
			break;
		default:
			passOn = fKey;
			break;
		}
	}
	if (passOn)
	{
		m_bCursorAtLineEnd = m_bSavedCursorAtLineEnd;
		Panel::OnKeyCodeTyped(code);
		return;
	}
	// m_nSelect[0] is the anchor and m_nSelect[1] the moving end, which follows the caret after
	// each handled key.
	m_nSelect[1] = m_nCursorPos;
	if (m_bDataChanged)
		FireActionSignal();
}

void TextEntry::OnKeyTyped(char16_t unichar)
{
	m_bSavedCursorAtLineEnd = m_bCursorAtLineEnd;
	m_bCursorAtLineEnd = false;
	// Keys such as Enter and Backspace act through OnKeyCodeTyped, so their control characters are
	// ignored here.
	if (unichar == u'\t' || (unichar != 0 && IsControlChar(unichar)))
		return;
	if (!IsEditable())
	{
		Panel::OnKeyTyped(unichar);
		return;
	}
	if (unichar)
	{
		// Typing replaces the selection, which must be gone before InsertChar uses the caret
		// position.
		DeleteSelected();
		SaveUndoState();
		InsertChar(unichar);
	}
	m_nSelect[1] = m_nCursorPos;
	if (m_bDataChanged)
		FireActionSignal();
}

void TextEntry::ToggleEnglish()
{
	IInput* input = GetInput();
	const ImeHandle current = input->GetCurrentIMEHandle();
	const ImeHandle english = input->GetEnglishIMEHandle();
	if (current == english)
		input->OnChangeIMEByHandle(m_hPreviousIME);
	else
	{
		// The method in use is remembered before switching to English, so the next toggle can
		// return to it.
		m_hPreviousIME = current;
		input->OnChangeIMEByHandle(english);
	}
}

// ---- mouse

void TextEntry::OnMousePressed(MouseCode code)
{
	if (code == MOUSE_RIGHT)
	{
		CreateEditMenu();
		OpenEditMenu();
		return;
	}
	if (code != MOUSE_LEFT)
		return;
	SelectCheck();
	int x, y;
	GetInput()->GetCursorPos(x, y);
	ScreenToLocal(x, y);
	m_nCursorPos = PixelToCursorSpace(x, y);
	if (m_nCursorPos == 0)
		m_bCursorAtLineEnd = false;
	// The capture keeps moves and the release coming while the pointer is outside the panel, which
	// drag selection depends on.
	GetInput()->SetMouseCapture(GetPanelHandle());
	m_bMouseSelection = true;
	// An anchor that is still set is kept, so the press extends that selection; otherwise the
	// press starts a new one.
	if (m_nSelect[0] == -1)
		m_nSelect[0] = m_nCursorPos;
	m_nSelect[1] = m_nCursorPos;
	ResetCursorBlink();
	RequestFocus();
	Repaint();
}

void TextEntry::OnMouseDoublePressed(MouseCode code)
{
	if (code != MOUSE_LEFT)
		return;
	OnMousePressed(code);
	GotoWordLeft();
	const int start = m_nCursorPos;
	GotoWordRight();
	// A stop just past a space would select the space too, so one trailing blank is given up. The
	// comparison with start also keeps the index from going below zero.
	if (m_nCursorPos > start && std::iswspace(m_TextStream[m_nCursorPos - 1]))
		--m_nCursorPos;
	m_nSelect[0] = start;
	m_nSelect[1] = m_nCursorPos;
}

void TextEntry::OnCursorMoved(int x, int y)
{
	if (!m_bMouseSelection)
		return;
	// The capture brings moves from outside too; dragging there keeps scrolling.
	m_bMouseDragOutside = x < 0 || y < 0 || x >= GetWide() || y >= GetTall();
	int caret = PixelToCursorSpace(x, y);
	// The pointer is at the left edge of a scrolled line, so the view steps back one character and
	// the caret with it: a start of 12 makes both 11.
	if (!m_bMultiline && m_nCurrentStartIndex > 0 && caret == m_nCurrentStartIndex)
		caret = --m_nCurrentStartIndex;
	if (caret == m_nCursorPos)
		return;
	m_nCursorPos = caret;
	m_nSelect[1] = caret;
	Repaint();
}

void TextEntry::OnCursorEntered()
{
	if (m_bMouseSelection)
		m_bMouseDragOutside = false;
}

void TextEntry::OnCursorExited()
{
	if (m_bMouseSelection)
		m_bMouseDragOutside = true;
}

void TextEntry::OnMouseFocusTicked()
{
	if (!m_bMouseSelection || !m_bMouseDragOutside)
		return;
	int x, y;
	GetInput()->GetCursorPos(x, y);
	ScreenToLocal(x, y);
	// Replays the current position as a move, so scrolling goes on while the pointer rests
	// outside.
	OnCursorMoved(x, y);
}

void TextEntry::OnMouseReleased(MouseCode code)
{
	m_bMouseSelection = false;
	m_bMouseDragOutside = false;
	GetInput()->SetMouseCapture(kNoPanel);
	int start, end;
	// A click without a drag leaves both ends equal, which is not a selection worth keeping.
	if (GetSelectedRange(start, end) && start == end)
		SelectNone();
}

void TextEntry::OnMouseCaptureLost()
{
	Panel::OnMouseCaptureLost();
	m_bMouseSelection = false;
	m_bMouseDragOutside = false;
}

void TextEntry::OnMouseWheeled(int delta)
{
	// Each wheel step moves the bar 3 units, and a positive delta moves it up: 10 becomes 7.
	if (m_bVerticalScrollbar && m_pScrollBar)
		m_pScrollBar->SetValue(m_pScrollBar->GetValue() - 3 * delta);
	else
		Panel::OnMouseWheeled(delta);
}

// ---- focus and blink

void TextEntry::OnSetFocus()
{
	IInput* input = GetInput();
	// Arriving by Tab puts the caret at the end with nothing selected; focus gained another way
	// leaves both as they were.
	if (input->IsKeyDown(KEY_TAB) || input->WasKeyPressed(KEY_TAB))
	{
		GotoTextEnd();
		SelectNone();
	}
	Panel::OnSetFocus();
}

void TextEntry::OnKillFocus()
{
	m_szComposition[0] = 0;
	HideIMECandidates();
	// Comes before the early return below, so a pending change is reported even when the edit menu
	// takes the focus.
	if (m_bDataChanged)
		FireActionSignal();
	IInput* input = GetInput();
	// A right click on the entry is opening its edit menu: the selection stays for it.
	const bool rightClick =
		input->IsMouseDown(MOUSE_RIGHT) || input->WasMousePressed(MOUSE_RIGHT) || input->WasMouseReleased(MOUSE_RIGHT);
	if (rightClick && IsCursorOver())
		return;
	// A read-only field keeps its selection when it loses the focus.
	if (IsEditable())
		SelectNone();
	Repaint();
}

void TextEntry::OnKeyFocusTicked()
{
	const int now = GetSystem()->GetTimeMillis();
	if (now > m_nNextBlinkTime)
	{
		m_bCursorBlink = !m_bCursorBlink;
		// Counted from now and not from the missed time, so a late tick causes one flip and no
		// burst of catching up.
		m_nNextBlinkTime = now + m_nBlinkRate;
		Repaint();
	}
}
} // namespace panex
