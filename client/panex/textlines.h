#pragma once
// What the text entry and the rich text share about their wide text: which
// characters draw nothing or separate words, word wrap into display lines,
// and copying a range to the clipboard.
#include <cwctype>
#include <string>

#include "brodel1/containers/utlvector.h"

namespace panex
{
// Ends a list of line starts: the index past every text.
constexpr int kLineBreakSentinel = 999999;

// Characters that draw nothing and take no width.
inline bool IsControlChar(char16_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }
inline bool IsSpaceChar(char16_t ch) { return std::iswspace(ch) != 0; }

// Recomputes where display lines begin so no line reaches available pixels,
// each starting indent pixels in. The starts up to and including line
// fromLine stay (all are recomputed when it is below 1), so typing rewraps
// from the changed line on. A newline or a space breaks where it stands; a
// word goes whole to the next line unless it began a line, when it breaks
// where it overflows. A new line's width starts from the character that
// overflowed the last. breaks ends with kLineBreakSentinel.
void BreakLines(const CUtlVector<char16_t>& text, CUtlVector<int>& breaks, int fromLine, int indent, int available,
				int (*charWidth)(void* owner, char16_t ch), void* owner);

// A narrow text as the views take it: a known localisation token ('#' first)
// gives its own text; anything else is converted, cut to maxChars - 1
// characters when maxChars is above 0.
std::u16string NarrowTextToWide(const char* text, int maxChars);

// Puts text[start, end) on the system clipboard, each newline written as CR LF.
void CopyLinesToClipboard(const CUtlVector<char16_t>& text, int start, int end);
} // namespace panex
