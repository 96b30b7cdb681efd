#include "platform/host/gui/gui_localize.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/gui/gui_kvtext.h"
#include "platform/host/gui/host_gui.h"

std::u16string GuiUtf8ToUtf16(const std::string& text)
{
	std::u16string out;
	const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
	const unsigned char* end = p + text.size();
	while (p < end)
	{
		uint32_t c = *p;
		int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
		uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
		bool ok = extra >= 0 && end - p > extra;
		if (ok && extra > 0)
		{
			c &= 0x3F >> extra;
			for (int i = 1; i <= extra && ok; ++i)
			{
				ok = (p[i] & 0xC0) == 0x80;
				c = (c << 6) | (p[i] & 0x3F);
			}
			ok = ok && c >= minimum && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
		}
		if (!ok)
		{
			out.push_back(0xFFFD);
			++p;
			continue;
		}
		p += extra + 1;
		if (c >= 0x10000)
		{
			c -= 0x10000;
			out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
			out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
		}
		else
			out.push_back(static_cast<char16_t>(c));
	}
	return out;
}

std::string GuiUtf16ToUtf8(const std::u16string& text)
{
	std::string out;
	for (size_t i = 0; i < text.size(); ++i)
	{
		uint32_t c = text[i];
		if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
			c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
		else if (c >= 0xD800 && c <= 0xDFFF)
			c = 0xFFFD;
		if (c < 0x80)
			out.push_back(static_cast<char>(c));
		else if (c < 0x800)
		{
			out.push_back(static_cast<char>(0xC0 | (c >> 6)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		}
		else if (c < 0x10000)
		{
			out.push_back(static_cast<char>(0xE0 | (c >> 12)));
			out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		}
		else
		{
			out.push_back(static_cast<char>(0xF0 | (c >> 18)));
			out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		}
	}
	return out;
}

namespace
{
const char* StripHash(const char* tokenName) { return tokenName && *tokenName == '#' ? tokenName + 1 : tokenName; }

std::string LineBreaks(const std::string& text)
{
	std::string out;
	for (size_t i = 0; i < text.size(); ++i)
	{
		if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')
		{
			out.push_back('\n');
			++i;
		}
		else
			out.push_back(text[i]);
	}
	return out;
}

bool IsVariableNameUnit(char16_t c)
{
	return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Copies what fits of text into units 16-bit units, terminated, never keeping
// half of a surrogate pair; answers the units written.
int CopyOut(const std::u16string& text, char16_t* out, int units)
{
	size_t n = std::min(text.size(), static_cast<size_t>(units - 1));
	if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
		--n;
	text.copy(out, n);
	out[n] = 0;
	return static_cast<int>(n);
}
} // namespace

bool CGuiLocalize::AddTree(const char* fileName, const CGuiKvNode& root)
{
	const CGuiKvNode* lang = root.children.empty() ? nullptr : &root.children[0];
	const CGuiKvNode* tokens = lang && lang->isBlock ? lang->Find("Tokens") : nullptr;
	if (!tokens || !tokens->isBlock)
	{
		Warning("%s:%d: no \"Tokens\" block inside the file's first block; no tokens added\n", fileName,
				lang ? lang->line : 1);
		return false;
	}
	for (const CGuiKvNode& token : tokens->children)
	{
		if (token.isBlock)
		{
			Warning("%s:%d: token \"%s\" is a block, not a text; left out\n", fileName, token.line, token.name.c_str());
			continue;
		}
		AddString(token.name.c_str(), GuiUtf8ToUtf16(LineBreaks(token.value)).c_str(), fileName);
	}
	return true;
}

bool CGuiLocalize::AddFile(const char* fileName)
{
	if (!fileName)
		return false;
	// "%language%" stands for the interface's language.
	std::string name = fileName;
	const std::string marker = "%language%";
	for (size_t at = name.find(marker); at != std::string::npos; at = name.find(marker, at + m_language.size()))
		name.replace(at, marker.size(), m_language);
	CGuiKvNode root;
	return ReadGuiKvFile(m_fileSystem ? m_fileSystem : m_gui.FileSystem(), name.c_str(), root) && AddTree(name.c_str(), root);
}

bool CGuiLocalize::AddText(const char* fileName, const std::string& text)
{
	CGuiKvNode root;
	return ReadGuiKvText(fileName, text, root) && AddTree(fileName, root);
}

void CGuiLocalize::AddString(const char* tokenName, const char16_t* value, const char* fileName)
{
	tokenName = StripHash(tokenName);
	if (!tokenName || !*tokenName)
		return;
	auto it = m_index.find(tokenName);
	if (it != m_index.end())
	{
		m_tokens[it->second].value = value ? value : u"";
		return;
	}
	m_index[tokenName] = static_cast<panex::StringIndex_t>(m_tokens.size());
	m_tokens.push_back({tokenName, value ? value : u""});
}

panex::StringIndex_t CGuiLocalize::FindIndex(const char* tokenName)
{
	tokenName = StripHash(tokenName);
	auto it = tokenName ? m_index.find(tokenName) : m_index.end();
	return it == m_index.end() ? panex::kInvalidLocalizeStringIndex : it->second;
}

const char16_t* CGuiLocalize::Find(const char* tokenName) { return GetValueByIndex(FindIndex(tokenName)); }

const char16_t* CGuiLocalize::GetValueByIndex(panex::StringIndex_t index)
{
	return index >= 0 && index < Count() ? m_tokens[index].value.c_str() : nullptr;
}

const char* CGuiLocalize::GetNameByIndex(panex::StringIndex_t index)
{
	return index >= 0 && index < Count() ? m_tokens[index].name.c_str() : "";
}

int CGuiLocalize::ConstructString(char16_t* unicodeOutput, int unicodeBufferSizeInBytes,
								  panex::StringIndex_t tokenIndex, KeyValues* variables)
{
	const int units = unicodeBufferSizeInBytes / static_cast<int>(sizeof(char16_t));
	if (!unicodeOutput || units < 1)
		return 0;
	const char16_t* format = GetValueByIndex(tokenIndex);
	std::u16string out;
	for (const char16_t* p = format ? format : u""; *p; ++p)
	{
		const char16_t* end = p + 1;
		while (IsVariableNameUnit(*end))
			++end;
		if (*p != u'%' || *end != u'%' || end == p + 1)
		{
			out.push_back(*p);
			continue;
		}
		// Names are plain ASCII, so the narrow name is the units themselves.
		std::string name(p + 1, end);
		KeyValues* value = variables ? variables->FindKey(name.c_str()) : nullptr;
		if (value && value->GetDataType() != KeyValues::TYPE_NONE)
			out += value->GetWString();
		p = end;
	}
	return CopyOut(out, unicodeOutput, units);
}

int CGuiLocalize::ConvertNarrowToWide(const char* ansi, char16_t* unicode, int unicodeBufferSizeInBytes)
{
	int units = unicodeBufferSizeInBytes / static_cast<int>(sizeof(char16_t));
	if (!unicode || units < 1)
		return 0;
	return CopyOut(GuiUtf8ToUtf16(ansi ? ansi : ""), unicode, units);
}

int CGuiLocalize::ConvertWideToNarrow(const char16_t* unicode, char* ansi, int ansiBufferSize)
{
	if (!ansi || ansiBufferSize < 1)
		return 0;
	std::string narrow = GuiUtf16ToUtf8(unicode ? std::u16string(unicode) : std::u16string());
	size_t n = std::min(narrow.size(), static_cast<size_t>(ansiBufferSize - 1));
	while (n > 0 && n < narrow.size() && (static_cast<unsigned char>(narrow[n]) & 0xC0) == 0x80)
		--n;
	narrow.copy(ansi, n);
	ansi[n] = 0;
	return static_cast<int>(n);
}
