// The key-value text reader: tokens, blocks, "#include", typing of values.
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/keyvalues/kv_internal.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/memalloc.h"
#include "platform/engine/ifilesystem.h"

namespace
{
// Files being loaded, outermost first, so an include cycle is found before it
// recurses; the depth bound catches long include chains that are not cycles.
constexpr size_t kMaxIncludeDepth = 16;
std::vector<std::string>& ActiveLoads()
{
	static std::vector<std::string> loads;
	return loads;
}

// Files larger than this are refused rather than read whole into memory.
constexpr unsigned int kMaxFileSize = 256u * 1024u * 1024u;

// The last node of the sibling chain that starts at node.
KeyValues* ChainTail(KeyValues* node)
{
	KeyValues* tail = node;
	while (tail->GetNextKey() && tail->GetNextKey() != node)
		tail = tail->GetNextKey();
	return tail;
}
} // namespace

namespace kv
{
KeyErrorStack& ErrorStack()
{
	static KeyErrorStack stack;
	return stack;
}

int KeyErrorStack::Push(HKeySymbol symbol)
{
	if (m_depth < kErrorStackSlots)
	{
		m_slots[m_depth] = symbol;
		if (m_depth > m_deepest)
			m_deepest = m_depth;
	}
	return m_depth++;
}

void KeyErrorStack::Pop()
{
	if (m_depth > 0)
		--m_depth;
}

void KeyErrorStack::Replace(int index, HKeySymbol symbol)
{
	if (index >= 0 && index < kErrorStackSlots)
		m_slots[index] = symbol;
}

void KeyErrorStack::ReportError(const char* message) const
{
	if (GetDeveloperLevel() < 1)
		return;
	DevMsg(1, "KeyValues Error: %s in file %s\n", message, m_resource.c_str());
	std::string path;
	for (int i = 0; i <= m_deepest && i < kErrorStackSlots; ++i)
	{
		if (m_slots[i] == INVALID_KEY_SYMBOL)
			continue;
		const char* name = KeyValuesSystem()->GetStringForSymbol(m_slots[i]);
		if (i < m_depth)
			path.append(name).append(", ");
		else
			path.append("(*").append(name).append("*), ");
	}
	DevMsg(1, "%s\n", path.c_str());
}
} // namespace kv

class CKeyValuesReader
{
public:
	CKeyValuesReader(const char* text, bool escapes) : m_cursor(text), m_escapes(escapes) {}

	const char* ReadToken(bool* wasQuoted);
	void RecursiveLoadFromBuffer(KeyValues* block, int depth);
	void SkipBlock();
	const char* Cursor() const { return m_cursor; }

private:
	static void Report(const char* message) { kv::ErrorStack().ReportError(message); }
	static void SetTypedValue(KeyValues* node, const char* text);

	const char* m_cursor;
	bool m_escapes;
	char m_token[kv::kMaxTokenLength + 1];
};

const char* CKeyValuesReader::ReadToken(bool* wasQuoted)
{
	*wasQuoted = false;
	const unsigned char* p = reinterpret_cast<const unsigned char*>(m_cursor);
	if (!p)
		return nullptr;

	for (;;)
	{
		while (*p >= 1 && *p <= 32)
			++p;
		if (!*p)
		{
			m_cursor = reinterpret_cast<const char*>(p);
			return nullptr;
		}
		if (p[0] == '/' && p[1] == '/')
		{
			while (*p && *p != '\n')
				++p;
			if (!*p)
			{
				m_cursor = reinterpret_cast<const char*>(p);
				return nullptr;
			}
			++p;
			continue;
		}
		break;
	}

	int len = 0;
	bool overflowed = false;
	auto store = [&](unsigned char c)
	{
		if (len < kv::kMaxTokenLength)
			m_token[len++] = static_cast<char>(c);
		else if (!overflowed)
		{
			// Reported once per token: a huge token must not flood the log.
			overflowed = true;
			Report(" ReadToken overflow");
		}
	};

	if (*p == '"')
	{
		*wasQuoted = true;
		++p;
		for (;;)
		{
			unsigned char c = *p;
			if (!c)
			{
				m_cursor = reinterpret_cast<const char*>(p);
				Report("ReadToken unexpected EOF in quoted string");
				return nullptr;
			}
			++p;
			if (c == '"')
				break;
			if (c == '\r' || c == '\n')
			{
				Report("unexpected CR/LF in string");
				break;
			}
			if (c == '\\' && m_escapes)
			{
				unsigned char e = *p;
				if (!e)
				{
					m_cursor = reinterpret_cast<const char*>(p);
					Report("ReadToken unexpected EOF after \\");
					return nullptr;
				}
				++p;
				switch (e)
				{
				case 'n':
					c = '\n';
					break;
				case 't':
					c = '\t';
					break;
				case '\\':
					c = '\\';
					break;
				case '"':
					c = '"';
					break;
				default:
					Report("ReadToken illegal character after \\");
					c = e;
					break;
				}
			}
			store(c);
		}
	}
	else if (*p == '{' || *p == '}')
	{
		m_token[len++] = static_cast<char>(*p++);
	}
	else
	{
		// Bytes of 128 and above belong to the token, so UTF-8 text reads whole.
		while (*p > 32 && *p != '"' && *p != '{' && *p != '}')
			store(*p++);
	}
	m_token[len] = 0;
	m_cursor = reinterpret_cast<const char*>(p);
	return m_token;
}

// Consumes tokens up to the brace that closes a block whose "{" was just read,
// without building anything; for blocks nested deeper than the readers accept.
void CKeyValuesReader::SkipBlock()
{
	int open = 1;
	bool quoted;
	while (open > 0)
	{
		const char* token = ReadToken(&quoted);
		if (!token)
		{
			Report("RecursiveLoadFromBuffer:  got EOF instead of keyname");
			m_cursor = nullptr;
			return;
		}
		if (!quoted && token[0] == '{')
			++open;
		else if (!quoted && token[0] == '}')
			--open;
	}
}

// A value is an int when it is all decimal integer, a float when it is all
// decimal number with a point or exponent, and otherwise a string.
void CKeyValuesReader::SetTypedValue(KeyValues* node, const char* text)
{
	bool isInt = false;
	const char* end = *text ? kv::ScanDecimal(text, &isInt) : text;
	if (end != text && *end == 0)
	{
		if (isInt)
		{
			node->m_iValue = kv::DecimalToInt(text);
			node->m_iDataType = KeyValues::TYPE_INT;
		}
		else
		{
			node->m_flValue = static_cast<float>(strtod(text, nullptr));
			node->m_iDataType = KeyValues::TYPE_FLOAT;
		}
		return;
	}
	size_t len = strlen(text);
	delete[] node->m_sValue;
	node->m_sValue = new char[len + 1];
	memcpy(node->m_sValue, text, len + 1);
	node->m_iDataType = KeyValues::TYPE_STRING;
}

void CKeyValuesReader::RecursiveLoadFromBuffer(KeyValues* block, int depth)
{
	kv::KeyErrorScope blockScope(block->m_iKeyName);
	kv::KeyErrorScope keyScope(INVALID_KEY_SYMBOL);

	KeyValues* last = block->LastChild();
	bool quoted;
	for (;;)
	{
		const char* key = ReadToken(&quoted);
		if (!key)
		{
			Report("RecursiveLoadFromBuffer:  got EOF instead of keyname");
			m_cursor = nullptr;
			return;
		}
		if (!*key)
		{
			Report("RecursiveLoadFromBuffer:  got empty keyname");
			m_cursor = nullptr;
			return;
		}
		if (!quoted && key[0] == '}')
			return;

		KeyValues* child = new KeyValues(key);
		if (!child)
		{
			Report("RecursiveLoadFromBuffer:  out of memory");
			m_cursor = nullptr;
			return;
		}
		child->m_bEscapes = block->m_bEscapes;
		if (last)
			last->m_pPeer = child;
		else
			block->m_pSub = child;
		last = child;
		keyScope.Reset(child->m_iKeyName);

		const char* value = ReadToken(&quoted);
		if (!value)
		{
			Report("RecursiveLoadFromBuffer:  got NULL key");
			return;
		}
		if (!quoted && value[0] == '}')
		{
			Report("RecursiveLoadFromBuffer:  got } in key");
			return;
		}
		if (!quoted && value[0] == '{')
		{
			keyScope.Reset(INVALID_KEY_SYMBOL);
			if (depth + 1 >= KeyValues::kMaxNesting)
			{
				Report("RecursiveLoadFromBuffer:  blocks nested too deep, block skipped");
				SkipBlock();
			}
			else
				RecursiveLoadFromBuffer(child, depth + 1);
			if (!m_cursor)
				return;
			continue;
		}
		SetTypedValue(child, value);
	}
}

bool KeyValues::LoadFromBuffer(const char* resourceName, const char* buffer, IFileSystem* fileSystem,
							   const char* pathID)
{
	kv::KeyErrorStack& errors = kv::ErrorStack();
	std::vector<std::string>& active = ActiveLoads();
	const bool nested = !active.empty();
	const std::string outerResource = errors.ResourceName();
	errors.SetResourceName(resourceName);
	errors.ResetDeepest();
	active.emplace_back(resourceName ? resourceName : "");

	CKeyValuesReader reader(buffer, m_bEscapes);
	KeyValues* includedHead = nullptr; // included roots, each with its own chain, linked in order
	KeyValues* includedTail = nullptr;
	KeyValues* previous = nullptr;
	bool quoted;
	while (reader.Cursor())
	{
		const char* token = reader.ReadToken(&quoted);
		if (!token || !*token || !reader.Cursor())
			break;

		if (strcasecmp(token, "#include") == 0)
		{
			const char* includeName = reader.ReadToken(&quoted);
			if (!includeName || !*includeName)
				errors.ReportError("#include is NULL ");
			else
			{
				std::string name = includeName; // the reader's token is overwritten by the nested load
				if (KeyValues* root = ParseIncludedKeys(resourceName, name.c_str(), fileSystem, pathID))
				{
					if (includedTail)
						ChainTail(includedTail)->m_pPeer = root;
					else
						includedHead = root;
					includedTail = root;
				}
			}
			continue;
		}
		if (!quoted && (token[0] == '{' || token[0] == '}'))
		{
			if (token[0] == '{')
			{
				errors.ReportError("LoadFromBuffer: unexpected { at top level, block skipped");
				reader.SkipBlock();
			}
			else
				errors.ReportError("LoadFromBuffer: unexpected } at top level");
			continue;
		}

		KeyValues* block;
		if (!previous)
		{
			block = this;
			SetName(token);
		}
		else
		{
			block = new KeyValues(token);
			if (!block)
				break;
			block->m_bEscapes = m_bEscapes;
			block->m_pPeer = previous->m_pPeer; // keep whatever already followed
			previous->m_pPeer = block;
		}
		previous = block;

		token = reader.ReadToken(&quoted);
		if (token && !quoted && token[0] == '{')
			reader.RecursiveLoadFromBuffer(block, 0);
		else
			errors.ReportError("LoadFromBuffer: missing {");
	}

	if (includedHead)
		ChainTail(this)->m_pPeer = includedHead;

	active.pop_back();
	errors.SetResourceName(nested ? outerResource.c_str() : "");
	errors.ResetDeepest();
	return true;
}

KeyValues* KeyValues::ParseIncludedKeys(const char* resourceName, const char* includeName, IFileSystem* fileSystem,
										const char* pathID)
{
	if (!fileSystem)
		return nullptr;
	std::string path = resourceName ? resourceName : "";
	size_t cut = path.find_last_of("/\\");
	path.erase(cut == std::string::npos ? 0 : cut + 1);
	path += includeName;

	std::vector<std::string>& active = ActiveLoads();
	bool cycle = false;
	for (const std::string& loading : active)
		cycle = cycle || strcasecmp(loading.c_str(), path.c_str()) == 0;
	if (cycle || active.size() >= kMaxIncludeDepth)
	{
		Warning("KeyValues::ParseIncludedKeys: %s includes %s, which is already being loaded; skipped\n",
				resourceName ? resourceName : "", path.c_str());
		return nullptr;
	}

	KeyValues* newKV = new KeyValues(path.c_str());
	if (!newKV)
		return nullptr;
	newKV->m_bEscapes = m_bEscapes;
	if (newKV->LoadFromFile(fileSystem, path.c_str(), pathID))
		return newKV;
	Warning("KeyValues::ParseIncludedKeys: Couldn't load included keyvalue file %s\n", path.c_str());
	newKV->deleteThis();
	return nullptr;
}

bool KeyValues::LoadFromFile(IFileSystem* fileSystem, const char* resourceName, const char* pathID)
{
	if (!fileSystem || !resourceName)
		return false;
	FileHandle_t f = fileSystem->Open(resourceName, "rb", pathID);
	if (!f)
		return false;

	unsigned int size = fileSystem->Size(f);
	if (size > kMaxFileSize)
	{
		Warning("KeyValues::LoadFromFile: %s is %u bytes, larger than a key-value file may be\n", resourceName, size);
		fileSystem->Close(f);
		return false;
	}
	char* text = static_cast<char*>(MemAllocScratch(size + 1));
	int got = fileSystem->Read(text, static_cast<int>(size), f);
	fileSystem->Close(f);
	if (got < 0)
		got = 0;
	text[got] = 0;
	if (const void* zero = memchr(text, 0, static_cast<size_t>(got)))
		Warning("KeyValues::LoadFromFile: %s holds a zero byte at offset %d; the text ends there\n", resourceName,
				static_cast<int>(static_cast<const char*>(zero) - text));

	bool result = LoadFromBuffer(resourceName, text, fileSystem, pathID);
	MemFreeScratch();
	return result;
}
