#include "shared/entity/map_text.h"

#include <algorithm>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/quenlib/qstrings.h"

namespace
{
// Each a token by itself.
bool IsBreakChar(char c)
{
	static bool table[256];
	static bool built = false;
	if (!built)
	{
		for (const char* p = "{}()'"; *p; ++p)
			table[static_cast<unsigned char>(*p)] = true;
		built = true;
	}
	return table[static_cast<unsigned char>(c)];
}

// Every character at or below a space counts as white space, bytes above 0x7F included.
bool IsWhite(char c) { return static_cast<signed char>(c) <= ' '; }
} // namespace

// --- tokens ------------------------------------------------------------------------------

const char* MapEntity_ParseToken(const char* data, char* newToken)
{
	newToken[0] = 0;
	if (!data)
		return nullptr;

	for (;;)
	{
		while (IsWhite(*data))
		{
			if (!*data)
				return nullptr;
			++data;
		}
		if (data[0] == '/' && data[1] == '/')
		{
			while (*data && *data != '\n')
				++data;
			continue;
		}
		break;
	}

	int length = 0;
	if (*data == '"')
	{
		++data;
		for (;;)
		{
			char c = *data;
			if (!c)
			{
				// Unterminated: stop at the end of the text, never past it.
				newToken[length] = 0;
				return data;
			}
			++data;
			if (c == '"')
			{
				newToken[length] = 0;
				return data;
			}
			newToken[length++] = c;
			if (length >= MAPKEY_MAXLENGTH - 1)
				break;
		}
		// An over-long quoted string is cut; the rest reads as a bare word and is dropped.
		newToken[length] = 0;
		while (*data && !IsWhite(*data) && !IsBreakChar(*data))
			++data;
		return data;
	}

	if (IsBreakChar(*data))
	{
		newToken[0] = *data;
		newToken[1] = 0;
		return data + 1;
	}

	while (*data && !IsWhite(*data) && !IsBreakChar(*data))
	{
		if (length < MAPKEY_MAXLENGTH - 1)
			newToken[length++] = *data;
		++data;
	}
	newToken[length] = 0;
	return data;
}

const char* MapEntity_SkipToNextEntity(const char* mapData, char* workBuffer)
{
	int depth = 1;
	while (mapData)
	{
		mapData = MapEntity_ParseToken(mapData, workBuffer);
		if (!mapData)
			return nullptr;
		if (workBuffer[0] == '{' && !workBuffer[1])
			++depth;
		else if (workBuffer[0] == '}' && !workBuffer[1] && --depth == 0)
			return mapData;
	}
	return nullptr;
}

int MapEntity_CountKeyValues(const char* entData)
{
	char key[MAPKEY_MAXLENGTH];
	char value[MAPKEY_MAXLENGTH];
	int count = 0;
	CEntityMapData reader(entData);
	for (bool more = reader.GetFirstKey(key, value); more; more = reader.GetNextKey(key, value))
		++count;
	return count;
}

// --- the block reader ---------------------------------------------------------------------

bool CEntityMapData::GetFirstKey(char* keyName, char* value)
{
	m_pCurrentKey = m_pEntData;
	return GetNextKey(keyName, value);
}

bool CEntityMapData::GetNextKey(char* keyName, char* value)
{
	char token[MAPKEY_MAXLENGTH];
	const char* previous = m_pCurrentKey;
	m_pCurrentKey = MapEntity_ParseToken(m_pCurrentKey, token);
	if (token[0] == '}' && !token[1])
	{
		m_pCurrentKey = previous;
		return false;
	}
	if (!m_pCurrentKey)
	{
		Warning("CEntityMapData::GetNextKey: EOF without closing brace\n");
		return false;
	}

	Q_strncpy(keyName, token, MAPKEY_MAXLENGTH);
	for (int n = static_cast<int>(strlen(keyName)); n > 0 && keyName[n - 1] == ' '; --n)
		keyName[n - 1] = 0;

	m_pCurrentKey = MapEntity_ParseToken(m_pCurrentKey, token);
	if (!m_pCurrentKey)
	{
		Warning("CEntityMapData::GetNextKey: EOF without closing brace\n");
		return false;
	}
	if (token[0] == '}' && !token[1])
	{
		Warning("CEntityMapData::GetNextKey: closing brace without data\n");
		return false;
	}
	Q_strncpy(value, token, MAPKEY_MAXLENGTH);
	return true;
}

bool CEntityMapData::ExtractValue(const char* keyName, char* value)
{
	char key[MAPKEY_MAXLENGTH];
	char found[MAPKEY_MAXLENGTH];
	const char* saved = m_pCurrentKey;
	bool result = false;
	for (bool more = GetFirstKey(key, found); more; more = GetNextKey(key, found))
	{
		if (strcmp(key, keyName) == 0)
		{
			Q_strncpy(value, found, MAPKEY_MAXLENGTH);
			result = true;
			break;
		}
	}
	m_pCurrentKey = saved;
	return result;
}

bool CEntityMapData::SetValue(const char* keyName, const char* newValue, int keyInstance)
{
	if (m_nCapacity <= 0)
		return false;

	char key[MAPKEY_MAXLENGTH];
	char value[MAPKEY_MAXLENGTH];
	m_pCurrentKey = m_pEntData;
	for (;;)
	{
		const char* keyStart = m_pCurrentKey;
		if (!GetNextKey(key, value))
			return false;
		if (strcmp(key, keyName) != 0)
			continue;
		if (keyInstance-- > 0)
			continue;

		// The new value goes one character after the key, over what separated them and the old value;
		// never past the old value's start, so that a key and value with nothing between stay whole.
		char scratch[MAPKEY_MAXLENGTH];
		const char* afterKey = MapEntity_ParseToken(keyStart, scratch);
		if (!afterKey)
			return false;
		const char* oldValue = afterKey;
		while (*oldValue && IsWhite(*oldValue))
			++oldValue;
		char* valueStart = m_pEntData + (std::min(afterKey + 1, oldValue) - m_pEntData);
		char* valueEnd = m_pEntData + (m_pCurrentKey - m_pEntData);

		char written[1024 + 3];
		if (newValue[0] == '"')
			Q_strncpy(written, newValue, 1024);
		else
			Q_snprintf(written, 1024, "\"%s\"", newValue);
		size_t writtenLength = strlen(written);
		size_t tailLength = strlen(valueEnd);
		size_t used = static_cast<size_t>(valueStart - m_pEntData);
		if (used + writtenLength + tailLength + 1 > static_cast<size_t>(m_nCapacity))
		{
			Warning("CEntityMapData::SetValue: no room to set %s to %s\n", keyName, newValue);
			return false;
		}
		memmove(valueStart + writtenLength, valueEnd, tailLength + 1);
		memcpy(valueStart, written, writtenLength);
		// Reading goes on past the character after the new value, where moving by (written length - old
		// length - 1) puts it for a key and value one apart; counted from the new value, a wider gap
		// cannot carry it into the next token, and it stops at the text's end.
		const char* textEnd = valueStart + writtenLength + tailLength;
		m_pCurrentKey = std::min<const char*>(valueStart + writtenLength + 1, textEnd);
		return true;
	}
}
