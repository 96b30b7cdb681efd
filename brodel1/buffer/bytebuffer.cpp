/*
 * Implements a byte stream over one block of memory, with m_get trailing m_put so that reads see
 * only bytes already put. Reads check the positions before touching memory, and writes go through
 * CheckPut, which may enlarge the block through GrowTo. Scalars are split and joined byte by byte,
 * so the host's own byte order does not affect the stored form. A failure sets a bit in m_error,
 * and reads and writes are then refused until Clear, so a caller can run many operations and test
 * the result once.
 */
#include "brodel1/buffer/bytebuffer.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/brodel0/memalloc.h"

namespace
{
// Numbers in text are parsed from a bounded, terminated copy: the buffer's own
// bytes carry no terminator, and strtol must not run past what was written.
constexpr int kNumberScratch = 128;
} // namespace

CByteBuffer::CByteBuffer(int growSize, int initSize, bool text)
	: m_memory(nullptr), m_size(0), m_growSize(growSize < 0 ? 0 : growSize), m_get(0), m_put(0), m_error(0),
	  m_flags(text ? TEXT_BUFFER : 0), m_bigEndian(false)
{
	if (initSize > 0)
	{
		// The first allocation is the size asked for; growth rounds only later ones.
		m_memory = static_cast<unsigned char*>(g_pMemAlloc->Realloc(nullptr, static_cast<size_t>(initSize)));
		if (m_memory)
		{
			memset(m_memory, 0, static_cast<size_t>(initSize));
			m_size = initSize;
		}
		else
			m_error |= PUT_OVERFLOW;
	}
}

CByteBuffer::CByteBuffer(void* memory, int size, bool text, int validBytes)
	: m_memory(nullptr), m_size(0), m_growSize(0), m_get(0), m_put(0), m_error(0), m_flags(0), m_bigEndian(false)
{
	SetExternalBuffer(memory, size, text, validBytes);
}

CByteBuffer::~CByteBuffer() { Free(); }

void CByteBuffer::Free()
{
	// A negative m_growSize marks memory that belongs to the caller, which must not be handed to
	// the allocator.
	if (m_growSize >= 0 && m_memory)
		g_pMemAlloc->Free(m_memory);
	m_memory = nullptr;
	m_size = 0;
}

void CByteBuffer::SetExternalBuffer(void* memory, int size, bool text, int validBytes)
{
	// Free has to run while m_growSize still describes the old block; after the -1 below, an owned
	// block would be taken for the caller's and leak.
	Free();
	m_memory = static_cast<unsigned char*>(memory);
	m_size = (memory && size > 0) ? size : 0;
	m_growSize = -1;
	m_get = 0;
	// The valid count is clamped to 0..m_size, so wrapping 16 bytes with validBytes 20 makes 16
	// readable.
	m_put = validBytes < 0 ? 0 : (validBytes > m_size ? m_size : validBytes);
	m_flags = text ? TEXT_BUFFER : 0;
}

void CByteBuffer::Clear()
{
	m_get = 0;
	m_put = 0;
	m_error = 0;
}

// Makes room for needed bytes in total, not needed more. Sizes start at 32 and then double or
// step: from an empty buffer, 70 bytes give 32, 64, 128 when doubling, and 32, 42, 52, 62, 72 with
// a step of 10.
bool CByteBuffer::GrowTo(int64_t needed)
{
	if (needed <= m_size)
		return true;
	if (m_growSize < 0 || needed > INT_MAX)
		return false;
	int64_t newSize = m_size;
	while (newSize < needed)
	{
		if (newSize == 0)
			newSize = 32;
		else if (m_growSize > 0)
			newSize += m_growSize;
		else
			newSize *= 2;
	}
	// Rounding up may pass INT_MAX although needed itself fits, so fall back to the exact size,
	// already checked above.
	if (newSize > INT_MAX)
		newSize = needed;
	auto* mem = static_cast<unsigned char*>(g_pMemAlloc->Realloc(m_memory, static_cast<size_t>(newSize)));
	if (!mem)
		return false;
	// SeekPut can move over bytes nobody wrote and so make them readable; zeroing the new tail
	// gives them a defined value.
	memset(mem + m_size, 0, static_cast<size_t>(newSize - m_size));
	m_memory = mem;
	m_size = static_cast<int>(newSize);
	return true;
}

bool CByteBuffer::CheckGet(int count)
{
	if (m_error)
		return false;
	// The sum is taken in 64 bits, since m_get plus a large count could overflow an int and pass
	// the test.
	if (count >= 0 && static_cast<int64_t>(m_get) + count <= m_put)
		return true;
	m_error |= GET_OVERFLOW;
	return false;
}

bool CByteBuffer::CheckPut(int count)
{
	if (m_error)
		return false;
	if (count >= 0 && GrowTo(static_cast<int64_t>(m_put) + count))
		return true;
	m_error |= PUT_OVERFLOW;
	return false;
}

// Where a seek lands, or -1 when it leaves [0, limit]: from the start, from
// the current position, or back from the tail.
static int64_t SeekTarget(CByteBuffer::SeekType_t origin, int offset, int current, int tail, int limit)
{
	int64_t pos;
	switch (origin)
	{
	case CByteBuffer::SEEK_HEAD:
		pos = offset;
		break;
	case CByteBuffer::SEEK_CURRENT:
		pos = static_cast<int64_t>(current) + offset;
		break;
	case CByteBuffer::SEEK_TAIL:
		// Tail offsets count backwards, so offset 2 from a tail of 6 lands on 4. The 64-bit
		// subtraction also holds for INT_MIN.
		pos = static_cast<int64_t>(tail) - offset;
		break;
	default:
		return -1;
	}
	return pos < 0 || pos > limit ? -1 : pos;
}

bool CByteBuffer::SeekGet(SeekType_t origin, int offset)
{
	int64_t pos = SeekTarget(origin, offset, m_get, m_put, m_put);
	if (pos < 0)
		return false;
	m_get = static_cast<int>(pos);
	return true;
}

bool CByteBuffer::SeekPut(SeekType_t origin, int offset)
{
	// Unlike SeekGet, tail and limit here are the allocated size, not the written end, and seeking
	// never grows the block.
	int64_t pos = SeekTarget(origin, offset, m_put, m_size, m_size);
	if (pos < 0)
		return false;
	m_put = static_cast<int>(pos);
	if (m_get > m_put)
		m_get = m_put;
	return true;
}

void CByteBuffer::EatWhiteSpace()
{
	if (!IsText() || m_error)
		return;
	while (m_get < m_put && isspace(m_memory[m_get]))
		++m_get;
}

int CByteBuffer::PeekStringLength() const
{
	if (m_error || m_get >= m_put)
		return -1;
	const void* zero = memchr(m_memory + m_get, 0, static_cast<size_t>(m_put - m_get));
	if (!zero)
		return -1;
	return static_cast<int>(static_cast<const unsigned char*>(zero) - (m_memory + m_get));
}

bool CByteBuffer::Get(void* dest, int count)
{
	// A negative count must leave before the memset below, where it would turn into a huge size_t.
	if (count <= 0)
		return count == 0 && !m_error;
	if (!CheckGet(count))
	{
		memset(dest, 0, static_cast<size_t>(count));
		return false;
	}
	memcpy(dest, m_memory + m_get, static_cast<size_t>(count));
	m_get += count;
	return true;
}

void CByteBuffer::GetString(char* dest, int destSize)
{
	// A size of 0 stores nothing rather than meaning "no limit": a copy of outside text without a bound overruns.
	if (dest && destSize > 0)
		dest[0] = 0;
	if (m_error)
		return;

	if (!IsText())
	{
		int len = PeekStringLength();
		if (len < 0)
		{
			m_error |= GET_OVERFLOW;
			return;
		}
		if (dest && destSize > 0)
		{
			// With "abcdef" and a 4-byte destination, 3 bytes are copied and dest[3] ends them,
			// yet m_get moves on by 7, past the stored zero, to the next string.
			int copy = len < destSize ? len : destSize - 1;
			memcpy(dest, m_memory + m_get, static_cast<size_t>(copy));
			dest[copy] = 0;
		}
		m_get += len + 1;
		return;
	}

	EatWhiteSpace();
	int stored = 0;
	while (m_get < m_put)
	{
		unsigned char c = m_memory[m_get];
		// The delimiter is not consumed. White space is skipped by the next call, but a zero byte
		// stops that call at once with an empty word.
		if (c == 0 || isspace(c))
			break;
		if (dest && stored < destSize - 1)
			dest[stored++] = static_cast<char>(c);
		++m_get;
	}
	if (dest && destSize > 0)
		dest[stored] = 0;
}

uint32_t CByteBuffer::GetRaw32()
{
	unsigned char b[4];
	if (!Get(b, 4))
		return 0;
	if (m_bigEndian)
		return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
	return (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
}

void CByteBuffer::PutRaw32(uint32_t v)
{
	unsigned char b[4];
	if (m_bigEndian)
	{
		b[0] = static_cast<unsigned char>(v >> 24);
		b[1] = static_cast<unsigned char>(v >> 16);
		b[2] = static_cast<unsigned char>(v >> 8);
		b[3] = static_cast<unsigned char>(v);
	}
	else
	{
		b[0] = static_cast<unsigned char>(v);
		b[1] = static_cast<unsigned char>(v >> 8);
		b[2] = static_cast<unsigned char>(v >> 16);
		b[3] = static_cast<unsigned char>(v >> 24);
	}
	Put(b, 4);
}

unsigned char CByteBuffer::GetUnsignedChar()
{
	unsigned char c = 0;
	Get(&c, 1);
	return c;
}

int32_t CByteBuffer::GetInt() { return static_cast<int32_t>(GetRaw32()); }
uint32_t CByteBuffer::GetUnsignedInt() { return GetRaw32(); }

float CByteBuffer::GetFloat()
{
	uint32_t bits = GetRaw32();
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

void CByteBuffer::Put(const void* src, int count)
{
	if (count <= 0 || !CheckPut(count))
		return;
	memcpy(m_memory + m_put, src, static_cast<size_t>(count));
	m_put += count;
}

void CByteBuffer::PutString(const char* text)
{
	if (!text)
		text = "";
	size_t len = strlen(text);
	// Leaves room for the terminator, so the length plus one below still fits an int.
	if (len >= static_cast<size_t>(INT_MAX))
	{
		m_error |= PUT_OVERFLOW;
		return;
	}
	Put(text, static_cast<int>(len) + (IsText() ? 0 : 1));
}

void CByteBuffer::Printf(const char* fmt, ...)
{
	char scratch[2048];
	va_list args;
	va_start(args, fmt);
	int len = vsnprintf(scratch, sizeof(scratch), fmt, args);
	va_end(args);
	if (len < 0)
		return;
	if (static_cast<size_t>(len) < sizeof(scratch))
	{
		PutString(scratch);
		return;
	}
	// Longer than the scratch area: format again at full length rather than cut the text.
	std::vector<char> big(static_cast<size_t>(len) + 1);
	// The first vsnprintf used up the argument list, so it must be started afresh for the second
	// pass.
	va_start(args, fmt);
	vsnprintf(big.data(), big.size(), fmt, args);
	va_end(args);
	PutString(big.data());
}

void CByteBuffer::PutUnsignedChar(unsigned char c) { Put(&c, 1); }
void CByteBuffer::PutInt(int32_t v) { PutRaw32(static_cast<uint32_t>(v)); }
void CByteBuffer::PutUnsignedInt(uint32_t v) { PutRaw32(v); }

void CByteBuffer::PutFloat(float v)
{
	uint32_t bits;
	memcpy(&bits, &v, sizeof(bits));
	PutRaw32(bits);
}

// Walks the format by hand, one character or conversion at a time, and stops at the first
// mismatch. Whatever was consumed before that stays consumed, and the arguments already filled
// keep their values.
int CByteBuffer::Scanf(const char* fmt, ...)
{
	if (!IsText() || m_error || !fmt)
		return 0;

	va_list args;
	va_start(args, fmt);
	int converted = 0;
	for (const char* f = fmt; *f; ++f)
	{
		if (isspace(static_cast<unsigned char>(*f)))
		{
			EatWhiteSpace();
			continue;
		}
		// Tested after the blank case, so a trailing blank in the format is fine at the end of the
		// text, while a pending literal or conversion is an error.
		if (m_get >= m_put)
		{
			m_error |= GET_OVERFLOW;
			break;
		}
		if (*f != '%')
		{
			if (m_memory[m_get] != static_cast<unsigned char>(*f))
				break;
			++m_get;
			continue;
		}

		char conv = *++f;
		// A lone % at the end has already moved f onto the terminator; going round the loop would
		// step beyond it.
		if (conv == 0)
			break;
		if (conv == 'c')
		{
			*va_arg(args, char*) = static_cast<char>(m_memory[m_get++]);
			++converted;
			continue;
		}
		if (conv == 's')
		{
			char* dest = va_arg(args, char*);
			int destSize = va_arg(args, int);
			GetString(dest, destSize);
			if (m_error)
				break;
			++converted;
			continue;
		}
		if (conv != 'd' && conv != 'i' && conv != 'u' && conv != 'x' && conv != 'f')
			break;

		char number[kNumberScratch];
		int avail = m_put - m_get;
		int n = avail < kNumberScratch - 1 ? avail : kNumberScratch - 1;
		memcpy(number, m_memory + m_get, static_cast<size_t>(n));
		number[n] = 0;
		char* end = number;
		if (conv == 'f')
		{
			double v = strtod(number, &end);
			// No digits were parsed: leave before storing or advancing, so the argument and m_get
			// keep their values.
			if (end == number)
				break;
			*va_arg(args, float*) = static_cast<float>(v);
		}
		else if (conv == 'u')
		{
			unsigned long v = strtoul(number, &end, 10);
			if (end == number)
				break;
			*va_arg(args, unsigned int*) = static_cast<unsigned int>(v);
		}
		else
		{
			long v = strtol(number, &end, conv == 'x' ? 16 : 10);
			if (end == number)
				break;
			*va_arg(args, int*) = static_cast<int>(v);
		}
		// Advance only by what the parser took: for "-7,ff" that is 2 bytes, leaving the comma for
		// the format's next literal.
		m_get += static_cast<int>(end - number);
		++converted;
	}
	va_end(args);
	return converted;
}
