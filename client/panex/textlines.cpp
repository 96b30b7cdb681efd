#include "client/panex/textlines.h"

#include <cstring>
#include <vector>

#include "client/panex/toolkit.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/isystem.h"

namespace panex
{
void BreakLines(const CUtlVector<char16_t>& text, CUtlVector<int>& breaks, int fromLine, int indent, int available,
				int (*charWidth)(void* owner, char16_t ch), void* owner)
{
	const int length = text.Count();
	int k = fromLine;
	const int kept = breaks.Count() - 1;
	if (k >= kept)
		k = kept - 1;
	int i = 0;
	if (k < 1 || breaks[k] >= length)
		breaks.RemoveAll();
	else
	{
		breaks.RemoveMultiple(k + 1, breaks.Count() - k - 1);
		i = breaks[k];
		// The newline that ended the kept line begins this one; it breaks nothing
		// again. A newline that begins the text does break: lines are drawn only
		// from the breaks, and it would not show.
		if (text[i] == u'\r' || text[i] == u'\n')
			++i;
	}

	long long x = indent;
	bool lineEmpty = true;
	int wordStart = -1;
	bool wordOnEmptyLine = false;
	for (; i < length; ++i)
	{
		const char16_t ch = text[i];
		if (IsSpaceChar(ch))
			wordStart = -1;
		else if (wordStart < 0)
		{
			wordStart = i;
			wordOnEmptyLine = lineEmpty;
		}
		const int wide = charWidth(owner, ch);
		if (!IsControlChar(ch))
			lineEmpty = false;
		const bool newline = ch == u'\r' || ch == u'\n';
		if (x + wide < available && !newline)
		{
			x += wide;
			continue;
		}
		// A space has no word open and breaks where it stands.
		const int at = newline || wordStart < 0 || wordOnEmptyLine ? i : wordStart;
		breaks.AddToTail(at);
		// The new line starts with the width of the character that overflowed,
		// and the scan goes on after the break.
		x = indent + wide;
		lineEmpty = true;
		wordStart = -1;
		i = at;
	}
	breaks.AddToTail(kLineBreakSentinel);
}

std::u16string NarrowTextToWide(const char* text, int maxChars)
{
	if (text[0] == '#')
		if (const char16_t* localised = GetLocalize()->Find(text))
			return localised;
	size_t size = strlen(text) + 1;
	if (maxChars > 0 && size > static_cast<size_t>(maxChars))
		size = static_cast<size_t>(maxChars);
	std::vector<char16_t> wide(size);
	GetLocalize()->ConvertNarrowToWide(text, wide.data(), static_cast<int>(size * sizeof(char16_t)));
	return wide.data();
}

void CopyLinesToClipboard(const CUtlVector<char16_t>& text, int start, int end)
{
	CUtlVector<char16_t> copied;
	for (int i = start; i < end; ++i)
	{
		if (text[i] == u'\n')
			copied.AddToTail(u'\r');
		copied.AddToTail(text[i]);
	}
	GetSystem()->SetClipboardText(copied.Base(), copied.Count());
}
} // namespace panex
