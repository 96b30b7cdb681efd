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

// Where the last load's top level ran out of text with no error of its own (between
// blocks), or null: a zero byte met there would end the file without a word. Per process,
// as the loads under way and the error stack are: the game reads its files on one thread,
// and a thread-local would give each game library a block of dynamic TLS, whose size the
// sanitizer build's leak check guesses from the bytes before it (it once scanned 32 GB of
// nothing and crashed).
const char* g_quietEnd = nullptr;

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

namespace
{
// A token as read: its bytes, in the text itself or, when escapes changed
// them, in the reader's buffer. Not terminated.
struct KvToken
{
	const char* text = nullptr;
	size_t length = 0;
	bool quoted = false;

	bool IsBrace(char brace) const { return !quoted && length == 1 && text[0] == brace; }
};

// What ends a token: bit 1 for an unquoted token, bit 2 for a quoted one (bit 4
// adds the backslash when escapes are on).
enum : unsigned char
{
	kEndsUnquoted = 1,
	kEndsQuoted = 2,
	kBackslash = 4,
};

struct TokenClasses
{
	unsigned char of[256];
	constexpr TokenClasses() : of()
	{
		for (int c = 0; c <= 32; ++c)
			of[c] = kEndsUnquoted;
		for (int c = 128; c < 256; ++c)
			of[c] = kEndsUnquoted;
		of[static_cast<unsigned char>('"')] = kEndsUnquoted | kEndsQuoted;
		of[static_cast<unsigned char>('{')] = kEndsUnquoted;
		of[static_cast<unsigned char>('}')] = kEndsUnquoted;
		of[0] |= kEndsQuoted;
		of[static_cast<unsigned char>('\r')] |= kEndsQuoted;
		of[static_cast<unsigned char>('\n')] |= kEndsQuoted;
		of[static_cast<unsigned char>('\\')] = kBackslash;
	}
};
constexpr TokenClasses kTokenClasses;
} // namespace

class CKeyValuesReader
{
public:
	CKeyValuesReader(const char* text, bool escapes) : m_cursor(text), m_escapes(escapes) {}

	// False at the end of the text and where a token could not be read; the
	// token's bytes stay valid until the next call.
	bool ReadToken(KvToken& token);
	void RecursiveLoadFromBuffer(KeyValues* block, int depth);
	void SkipBlock();
	const char* Cursor() const { return m_cursor; }
	// Whether an error has already told of the text running out.
	bool EndReported() const { return m_endReported; }

private:
	static void Report(const char* message) { kv::ErrorStack().ReportError(message); }
	static void SetTypedValue(KeyValues* node, const KvToken& value);
	static bool SetPlainNumber(KeyValues* node, const char* p, const char* end);
	bool ReadQuotedTokenSlowly(const unsigned char* p, KvToken& token);
	size_t Limit(size_t length);

public:
	HKeySymbol Symbol(const KvToken& name);

private:
	// A text repeats the same few key names block after block: the symbols of
	// names of up to 16 bytes are kept by their exact bytes, so a repeat costs
	// two comparisons instead of a case-folded hash and lookup in the table.
	struct CachedName
	{
		uint64_t head = 0, tail = 0;
		size_t length = 0; // 0: empty (key names are never empty)
		HKeySymbol symbol = INVALID_KEY_SYMBOL;
	};
	static constexpr int kCachedNames = 256;

	const char* m_cursor;
	bool m_escapes;
	bool m_endReported = false;
	CachedName m_names[kCachedNames];
	char m_token[kv::kMaxTokenLength + 1];
};

// The first and last eight of a name's bytes, zero-padded when it is shorter,
// read without touching any byte past it.
static void NameWords(const char* p, size_t n, uint64_t& head, uint64_t& tail)
{
	head = tail = 0;
	if (n >= 8)
	{
		memcpy(&head, p, 8);
		memcpy(&tail, p + n - 8, 8);
	}
	else if (n >= 4)
	{
		uint32_t a, b;
		memcpy(&a, p, 4);
		memcpy(&b, p + n - 4, 4);
		head = a | static_cast<uint64_t>(b) << (8 * (n - 4));
	}
	else
	{
		for (size_t i = 0; i < n; ++i)
			head |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
	}
}

HKeySymbol CKeyValuesReader::Symbol(const KvToken& name)
{
	if (name.length > 16)
		return KeyValuesSystem()->GetSymbolForString(name.text, name.length);
	uint64_t head, tail;
	NameWords(name.text, name.length, head, tail);
	uint64_t mix = (head ^ name.length) * 0x9e3779b97f4a7c15ull;
	mix = (mix ^ (mix >> 29) ^ tail) * 0xff51afd7ed558ccdull;
	CachedName& cached = m_names[mix >> 56];
	if (cached.length == name.length && cached.head == head && cached.tail == tail)
		return cached.symbol;
	cached.head = head;
	cached.tail = tail;
	cached.length = name.length;
	cached.symbol = KeyValuesSystem()->GetSymbolForString(name.text, name.length);
	return cached.symbol;
}

// A token longer than the limit keeps its first bytes; each byte dropped is reported.
size_t CKeyValuesReader::Limit(size_t length)
{
	// Reports print only at developer level; below it a huge token costs no walk.
	for (size_t dropped = length; GetDeveloperLevel() >= 1 && dropped > static_cast<size_t>(kv::kMaxTokenLength);
		 --dropped)
		Report(" ReadToken overflow");
	return length < static_cast<size_t>(kv::kMaxTokenLength) ? length : kv::kMaxTokenLength;
}

bool CKeyValuesReader::ReadToken(KvToken& token)
{
	token.quoted = false;
	const unsigned char* p = reinterpret_cast<const unsigned char*>(m_cursor);
	if (!p)
		return false;

	for (;;)
	{
		while (*p >= 1 && *p <= 32)
			++p;
		if (!*p)
		{
			m_cursor = reinterpret_cast<const char*>(p);
			return false;
		}
		if (p[0] == '/' && p[1] == '/')
		{
			while (*p && *p != '\n')
				++p;
			if (!*p)
			{
				m_cursor = reinterpret_cast<const char*>(p);
				return false;
			}
			++p;
			continue;
		}
		break;
	}

	if (*p == '"')
	{
		token.quoted = true;
		const unsigned char* start = p + 1;
		const unsigned char stops = kEndsQuoted | (m_escapes ? kBackslash : 0);
		const unsigned char* end = start;
		while (!(kTokenClasses.of[*end] & stops))
			++end;
		// Escapes, a line break or the end of the text inside the quotes take the long way.
		if (*end != '"')
			return ReadQuotedTokenSlowly(start, token);
		token.text = reinterpret_cast<const char*>(start);
		token.length = Limit(static_cast<size_t>(end - start));
		m_cursor = reinterpret_cast<const char*>(end + 1);
		return true;
	}

	// A byte of 128 or more ends an unquoted token; one that starts there is empty.
	const unsigned char* end = p;
	if (*p == '{' || *p == '}')
		++end;
	else
	{
		while (!(kTokenClasses.of[*end] & kEndsUnquoted))
			++end;
	}
	token.text = reinterpret_cast<const char*>(p);
	token.length = Limit(static_cast<size_t>(end - p));
	m_cursor = reinterpret_cast<const char*>(end);
	return true;
}

// A quoted token from just past its opening quote, byte by byte into the
// reader's buffer: escapes, a line break inside the quotes, the end of the text.
bool CKeyValuesReader::ReadQuotedTokenSlowly(const unsigned char* p, KvToken& token)
{
	size_t len = 0;
	for (;;)
	{
		unsigned char c = *p;
		if (!c)
		{
			m_cursor = reinterpret_cast<const char*>(p);
			m_endReported = true;
			Report("ReadToken unexpected EOF in quoted string");
			return false;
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
				m_endReported = true;
				Report("ReadToken unexpected EOF after \\");
				return false;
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
		if (len < static_cast<size_t>(kv::kMaxTokenLength))
			m_token[len++] = static_cast<char>(c);
		else
			Report(" ReadToken overflow");
	}
	token.text = m_token;
	token.length = len;
	m_cursor = reinterpret_cast<const char*>(p);
	return true;
}

// Consumes tokens up to the brace that closes a block whose "{" was just read,
// without building anything; for blocks nested deeper than the readers accept.
void CKeyValuesReader::SkipBlock()
{
	int open = 1;
	KvToken token;
	while (open > 0)
	{
		if (!ReadToken(token))
		{
			Report("RecursiveLoadFromBuffer:  got EOF instead of keyname");
			m_cursor = nullptr;
			return;
		}
		// A byte that begins no token stops reading, as an empty key does.
		if (!token.length && !token.quoted)
		{
			Report("RecursiveLoadFromBuffer:  got empty keyname");
			m_cursor = nullptr;
			return;
		}
		if (token.IsBrace('{'))
			++open;
		else if (token.IsBrace('}'))
			--open;
	}
}

// The common shapes of a number, "12", "-3", "0.250": a sign, at most 15 digits
// with at most one point, and nothing else, read in one pass. The value is the
// one DecimalToInt or DecimalToDouble gives: 15 digits fit a double exactly and
// are divided by an exact power of ten. False for any other text, which the
// general readers take.
bool CKeyValuesReader::SetPlainNumber(KeyValues* node, const char* p, const char* end)
{
	static const double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
										  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
	bool negative = false;
	if (p < end && (*p == '+' || *p == '-'))
		negative = *p++ == '-';
	uint64_t mantissa = 0;
	int digits = 0;
	int fractionDigits = 0;
	bool point = false;
	for (; p < end; ++p)
	{
		const unsigned digit = static_cast<unsigned>(*p - '0');
		if (digit < 10)
		{
			mantissa = mantissa * 10 + digit;
			++digits;
			fractionDigits += point;
		}
		else if (*p == '.' && !point)
			point = true;
		else
			return false;
	}
	if (digits == 0 || digits > 15)
		return false;
	if (!point)
	{
		const int64_t number = negative ? -static_cast<int64_t>(mantissa) : static_cast<int64_t>(mantissa);
		node->m_iValue = number > INT32_MAX ? INT32_MAX : number < INT32_MIN ? INT32_MIN : static_cast<int32_t>(number);
		node->m_iDataType = KeyValues::TYPE_INT;
		return true;
	}
	double number = mantissa ? static_cast<double>(mantissa) / kPowersOfTen[fractionDigits] : 0.0;
	node->m_flValue = static_cast<float>(negative ? -number : number);
	node->m_iDataType = KeyValues::TYPE_FLOAT;
	return true;
}

// A value is an int when it is all decimal integer, a float when it is all
// decimal number with a point or exponent, and otherwise a string.
void CKeyValuesReader::SetTypedValue(KeyValues* node, const KvToken& value)
{
	const char* text = value.text;
	const char* end = text + value.length;
	if (SetPlainNumber(node, text, end))
		return;
	bool isInt = false;
	if (value.length && kv::ScanDecimal(text, end, &isInt) == end)
	{
		if (isInt)
		{
			node->m_iValue = kv::DecimalToInt(text, end);
			node->m_iDataType = KeyValues::TYPE_INT;
		}
		else
		{
			node->m_flValue = static_cast<float>(kv::DecimalToDouble(text, end));
			node->m_iDataType = KeyValues::TYPE_FLOAT;
		}
		return;
	}
	delete[] node->m_sValue;
	node->m_sValue = new char[value.length + 1];
	memcpy(node->m_sValue, text, value.length);
	node->m_sValue[value.length] = 0;
	node->m_iDataType = KeyValues::TYPE_STRING;
}

void CKeyValuesReader::RecursiveLoadFromBuffer(KeyValues* block, int depth)
{
	kv::KeyErrorScope blockScope(block->m_iKeyName);
	kv::KeyErrorScope keyScope(INVALID_KEY_SYMBOL);

	KeyValues* last = block->LastChild();
	KvToken key, value;
	for (;;)
	{
		if (!ReadToken(key))
		{
			Report("RecursiveLoadFromBuffer:  got EOF instead of keyname");
			m_cursor = nullptr;
			return;
		}
		if (!key.length)
		{
			Report("RecursiveLoadFromBuffer:  got empty keyname");
			m_cursor = nullptr;
			return;
		}
		if (key.IsBrace('}'))
			return;

		KeyValues* child = new KeyValues(nullptr);
		if (!child)
		{
			Report("RecursiveLoadFromBuffer:  out of memory");
			m_cursor = nullptr;
			return;
		}
		child->m_iKeyName = Symbol(key);
		child->m_bEscapes = block->m_bEscapes;
		if (last)
			last->m_pPeer = child;
		else
			block->m_pSub = child;
		last = child;
		keyScope.Reset(child->m_iKeyName);

		if (!ReadToken(value))
		{
			m_endReported = true;
			Report("RecursiveLoadFromBuffer:  got NULL key");
			return;
		}
		if (value.IsBrace('}'))
		{
			Report("RecursiveLoadFromBuffer:  got } in key");
			return;
		}
		if (value.IsBrace('{'))
		{
			keyScope.Reset(INVALID_KEY_SYMBOL);
			if (depth + 1 >= KeyValues::kMaxNesting)
			{
				Report("RecursiveLoadFromBuffer:  blocks nested too deep, block skipped");
				SkipBlock();
			}
			else
				RecursiveLoadFromBuffer(child, depth + 1);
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
	errors.SetResourceName(resourceName);
	errors.ResetDeepest();
	active.emplace_back(resourceName ? resourceName : "");

	CKeyValuesReader reader(buffer, m_bEscapes);
	KeyValues* includedHead = nullptr; // included roots, each with its own chain, linked in order
	KeyValues* includedTail = nullptr;
	KeyValues* previous = nullptr;
	KvToken token;
	const char* quietEnd = nullptr;
	bool endReported = false; // by this loop's own errors
	while (reader.Cursor())
	{
		if (!reader.ReadToken(token))
		{
			if (!reader.EndReported() && !endReported)
				quietEnd = reader.Cursor();
			break;
		}
		if (!token.length || !reader.Cursor())
			break;

		if (token.length == 8 && strncasecmp(token.text, "#include", 8) == 0)
		{
			bool named = reader.ReadToken(token);
			endReported = endReported || !named;
			if (!named || !token.length)
				errors.ReportError("#include is NULL ");
			else
			{
				std::string name(token.text, token.length); // the reader's token is overwritten by the nested load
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
		HKeySymbol name = reader.Symbol(token);
		KeyValues* block;
		if (!previous)
		{
			block = this;
		}
		else
		{
			block = new KeyValues(nullptr);
			if (!block)
				break;
			block->m_bEscapes = m_bEscapes;
			block->m_pPeer = previous->m_pPeer; // keep whatever already followed
			previous->m_pPeer = block;
		}
		block->m_iKeyName = name;
		previous = block;

		bool more = reader.ReadToken(token);
		endReported = endReported || !more;
		if (more && token.IsBrace('{'))
			reader.RecursiveLoadFromBuffer(block, 0);
		else
			errors.ReportError("LoadFromBuffer: missing {");
	}

	if (includedHead)
		ChainTail(this)->m_pPeer = includedHead;

	active.pop_back();
	errors.SetResourceName("");
	errors.ResetDeepest();
	g_quietEnd = quietEnd;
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
	DevMsg("KeyValues::ParseIncludedKeys: Couldn't load included keyvalue file %s\n", path.c_str());
	newKV->deleteThis();
	return nullptr;
}

bool KeyValues::LoadFromFile(IFileSystem* fileSystem, const char* resourceName, const char* pathID)
{
	if (!fileSystem || !resourceName)
		return false;
	FileRef f = fileSystem->Open(resourceName, "rb", pathID);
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

	bool result = LoadFromBuffer(resourceName, text, fileSystem, pathID);
	// A zero byte inside a block or a quoted text is already reported by the reader as an early
	// end; one between blocks would end the file in silence and lose what follows it.
	const char* zero = static_cast<const char*>(memchr(text, 0, static_cast<size_t>(got)));
	if (zero && g_quietEnd == zero)
		Warning("KeyValues::LoadFromFile: %s holds a zero byte at offset %d; the text ends there\n", resourceName,
				static_cast<int>(zero - text));
	MemFreeScratch();
	return result;
}
