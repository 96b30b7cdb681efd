#pragma once
// Reading a map's entity text: a sequence of brace blocks of quoted key/value
// pairs, one entity per block. Both libraries read it, each for its own entities.

// Key and value buffers of the block reader.
constexpr int MAPKEY_MAXLENGTH = 2048;

// A reader over one entity block. It owns nothing; a writable block may be
// rewritten in place by SetValue within the capacity it was given.
class CEntityMapData
{
public:
	// block starts just after the block's "{"; capacity is the writable size of
	// the text from block on (0: read only).
	explicit CEntityMapData(char* block, int capacity = 0)
		: m_pEntData(block), m_pCurrentKey(block), m_nCapacity(capacity)
	{
	}
	explicit CEntityMapData(const char* block)
		: m_pEntData(const_cast<char*>(block)), m_pCurrentKey(block), m_nCapacity(0)
	{
	}

	bool GetFirstKey(char* keyName, char* value);
	bool GetNextKey(char* keyName, char* value);
	// Case-sensitive search for a key from the block start.
	bool ExtractValue(const char* keyName, char* value);
	// Rewrites the value of the given occurrence of a key in place.
	bool SetValue(const char* keyName, const char* newValue, int keyInstance = 0);
	const char* CurrentBufferPosition() const { return m_pCurrentKey; }

private:
	char* m_pEntData;
	const char* m_pCurrentKey;
	int m_nCapacity;
};

// The next token into newToken (MAPKEY_MAXLENGTH bytes); null at the end of the text.
const char* MapEntity_ParseToken(const char* data, char* newToken);
// Just after the "}" closing the current block, or null.
const char* MapEntity_SkipToNextEntity(const char* mapData, char* workBuffer);
int MapEntity_CountKeyValues(const char* entData);
