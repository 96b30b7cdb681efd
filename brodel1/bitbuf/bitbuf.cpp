/*
 * Packs integers, floats, angles, coordinates, normals and strings into a caller-owned byte area
 * at any bit offset, and reads them back by mirroring each write field for field. Most writes
 * funnel into WriteUBitLong, which edits one or two 32-bit words through the mask table, while
 * reads go through the inline ReadUBitLong and fall back to ReadUBitLongNearEnd. Reader and writer
 * each keep a cursor, a bit limit and a sticky overflow flag, so a caller can run a whole message
 * and test the flag at the end. The two sides must use the same fields, widths and order, since
 * nothing in the stream describes them. A resizable bit set and text helpers for word arrays
 * follow.
 */
#include "brodel1/bitbuf/bitbuf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"

namespace
{
// A coordinate is cut to steps of 1/32, and its integer part is stored minus one, so 14 bits cover
// 1 to 16384.
constexpr int kCoordIntegerBits = 14;
constexpr int kCoordFractionalBits = 5;
constexpr int kCoordDenominator = 1 << kCoordFractionalBits;
constexpr float kCoordResolution = 1.0f / kCoordDenominator;

constexpr int kNormalFractionalBits = 11;
// 2047 rather than 2048, so that the largest 11-bit fraction stands for exactly 1.0.
constexpr int kNormalDenominator = (1 << kNormalFractionalBits) - 1;
constexpr float kNormalResolution = 1.0f / kNormalDenominator;

// Size of the stack area in ReadAndAllocateString: 2047 characters and the terminating zero.
constexpr int kMaxStringRead = 2048;

struct BitMaskTables
{
	// For start bit s and length n: every bit of a word except s..s+n-1.
	uint32_t writeMasks[32][33];
	// Entry i: the low i bits.
	uint32_t lowBitMasks[32];
};

// Computed at compile time, so the tables are whole before any static
// initialiser of any library can pack a message.
constexpr BitMaskTables InitBitMaskTables()
{
	BitMaskTables t{};
	for (int s = 0; s < 32; ++s)
	{
		for (int n = 0; n <= 32; ++n)
		{
			uint32_t below = (1u << s) - 1;
			// A field reaching bit 31 or beyond has nothing above it to keep, and the test also
			// avoids a shift by 32, which is undefined. For s = 4 and n = 8, below is 0xF and
			// above is 0xFFFFF000, giving the mask 0xFFFFF00F.
			uint32_t above = s + n < 32 ? ~((1u << (s + n)) - 1) : 0;
			t.writeMasks[s][n] = below | above;
		}
		t.lowBitMasks[s] = (1u << s) - 1;
	}
	return t;
}
constexpr BitMaskTables kMasks = InitBitMaskTables();

// The table stops at 31 bits, so a full word is passed through instead of indexing past the end. A
// negative count is not handled; callers check it first.
inline uint32_t LowBits(uint32_t value, int bits) { return bits >= 32 ? value : value & kMasks.lowBitMasks[bits]; }

// The data is little-endian 32-bit words; a word that runs past the end of the
// caller's bytes is read as zeros there and written only where it exists.
inline uint32_t LoadWord(const unsigned char* data, int32_t bytes, int32_t word)
{
	int32_t offset = word * 4;
	if (offset + 4 <= bytes)
	{
		uint32_t w;
		memcpy(&w, data + offset, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
		w = __builtin_bswap32(w);
#endif
		return w;
	}
	// The last one to three bytes are gathered singly, as a four-byte copy would read beyond the
	// caller's area. The loop does nothing when the word lies wholly past the end.
	uint32_t w = 0;
	for (int i = 0; offset + i < bytes; ++i)
		w |= uint32_t(data[offset + i]) << (8 * i);
	return w;
}

inline void StoreWord(unsigned char* data, int32_t bytes, int32_t word, uint32_t w)
{
	int32_t offset = word * 4;
	if (offset + 4 <= bytes)
	{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
		w = __builtin_bswap32(w);
#endif
		memcpy(data + offset, &w, 4);
		return;
	}
	// The bytes of the word that lie past the end are dropped, so memory behind the caller's area
	// stays untouched.
	for (int i = 0; offset + i < bytes; ++i)
		data[offset + i] = static_cast<unsigned char>(w >> (8 * i));
}

// Turns the caller's bit limit into one the bytes can hold: a negative or too large limit becomes
// bytes x 8. Three bytes with -1 give 24, and with 20 give 20. The product is formed in 64 bits
// and capped, because cursors are 32-bit.
inline int32_t UsableBits(int32_t bytes, int32_t bits)
{
	int64_t available = int64_t(bytes) * 8;
	if (available > INT32_MAX)
		available = INT32_MAX;
	if (bits < 0 || bits > available)
		return static_cast<int32_t>(available);
	return bits;
}

// Truncation toward zero that stays defined for any float.
inline int64_t Truncate64(double value)
{
	// Casting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and huge
	// values stop at 4e18, inside the 64-bit range. The result is therefore never INT64_MIN, which
	// llabs in the callers could not negate.
	if (std::isnan(value))
		return 0;
	if (value >= 4.0e18)
		return INT64_C(4000000000000000000);
	if (value <= -4.0e18)
		return -INT64_C(4000000000000000000);
	return static_cast<int64_t>(value);
}

BitBufferErrorHandler g_errorHandler = nullptr;
} // namespace

void SetBitBufferErrorHandler(BitBufferErrorHandler handler) { g_errorHandler = handler; }

void CallBitBufferErrorHandler(BitBufferErrorType errorType, const char* debugName)
{
	// With no handler set the report is dropped, so passing null to SetBitBufferErrorHandler turns
	// reporting off.
	if (g_errorHandler)
		g_errorHandler(errorType, debugName);
}

//-----------------------------------------------------------------------------
// Writer

CBitBufferWriter::CBitBufferWriter()
	: m_pData(nullptr), m_nDataBytes(0), m_nDataBits(-1), m_iCurBit(0), m_bOverflow(false), m_bAssertOnOverflow(true),
	  m_pDebugName(nullptr)
{
}

// Delegates to the default constructor first so that every field has a value; StartWriting leaves
// the debug name and the assert setting alone.
CBitBufferWriter::CBitBufferWriter(const char* debugName, void* data, int32_t bytes, int32_t bits) : CBitBufferWriter()
{
	m_pDebugName = debugName;
	StartWriting(data, bytes, 0, bits);
}

CBitBufferWriter::CBitBufferWriter(void* data, int32_t bytes, int32_t bits) : CBitBufferWriter()
{
	StartWriting(data, bytes, 0, bits);
}

// Attaches the writer to memory it does not own, which must outlive its use. Null data or a size
// of zero or less gives a limit of 0 bits, so the first write overflows instead of touching
// memory. Bits already in the area are kept until written over.
void CBitBufferWriter::StartWriting(void* data, int32_t bytes, int32_t startBit, int32_t bits)
{
	m_pData = static_cast<unsigned char*>(data);
	m_nDataBytes = data && bytes > 0 ? bytes : 0;
	m_nDataBits = UsableBits(m_nDataBytes, bits);
	m_iCurBit = std::clamp(startBit, 0, m_nDataBits);
	m_bOverflow = false;
}

void CBitBufferWriter::Reset()
{
	m_iCurBit = 0;
	m_bOverflow = false;
}

// Moves the cursor without clearing the flag. The limit itself is a valid target, meaning a full
// buffer. A bad target parks the cursor at the end; the max covers a writer that was never
// started, whose limit is -1.
void CBitBufferWriter::SeekToBit(int32_t bit)
{
	if (bit < 0 || bit > m_nDataBits)
	{
		SetOverflowFlag();
		m_iCurBit = std::max(m_nDataBits, 0);
		return;
	}
	m_iCurBit = bit;
}

bool CBitBufferWriter::CheckForOverflow(int32_t bits)
{
	// Added in 64 bits so that a cursor near INT32_MAX cannot wrap and seem to fit. The cursor
	// stays where it is, and the result is also true when an earlier operation had overflowed.
	if (int64_t(m_iCurBit) + bits > m_nDataBits)
		SetOverflowFlag();
	return m_bOverflow;
}

void CBitBufferWriter::WriteOneBit(int value)
{
	if (m_bOverflow)
		return;
	if (m_iCurBit >= m_nDataBits)
	{
		SetOverflowFlag();
		m_iCurBit = std::max(m_nDataBits, 0);
		return;
	}
	WriteOneBitNoCheck(value);
}

// Ignores the overflow flag and does not raise it: with no room left the bit is simply dropped and
// the cursor stays.
void CBitBufferWriter::WriteOneBitNoCheck(int value)
{
	// Still bounded: the caller's promise of room is not trusted with memory.
	if (m_iCurBit < 0 || m_iCurBit >= m_nDataBits)
		return;
	unsigned char& byte = m_pData[m_iCurBit >> 3];
	unsigned char bit = static_cast<unsigned char>(1u << (m_iCurBit & 7));
	byte = value ? (byte | bit) : (byte & ~bit);
	++m_iCurBit;
}

// Writes the low bits of value, leaving neighbouring bits as they were. A width of zero or less
// writes nothing and is no fault. The flag is not consulted here: a failed write parks the cursor
// at the limit, and that is what makes the following writes fail too.
void CBitBufferWriter::WriteUBitLong(uint32_t value, int bits)
{
	if (bits <= 0)
		return;
	if (bits > 32 || int64_t(m_iCurBit) + bits > m_nDataBits)
	{
		SetOverflowFlag();
		m_iCurBit = std::max(m_nDataBits, 0);
		return;
	}

	// Stray high bits must go before the OR below, or they would spill into the bits after the
	// field.
	value = LowBits(value, bits);
	int32_t word = m_iCurBit >> 5;
	int shift = m_iCurBit & 31;

	uint32_t w = LoadWord(m_pData, m_nDataBytes, word);
	w = (w & kMasks.writeMasks[shift][bits]) | (value << shift);
	StoreWord(m_pData, m_nDataBytes, word, w);

	// A field may straddle two words. With the cursor at bit 28 and 0xAB in 8 bits, the low half
	// 0xB fills bits 28 to 31 of the first word, firstPart is 4, and 0xA goes into the low 4 bits
	// of the next. The branch implies a shift above 0, so firstPart is below 32 and the right
	// shift is defined.
	int firstPart = 32 - shift;
	if (bits > firstPart)
	{
		int rest = bits - firstPart;
		uint32_t w2 = LoadWord(m_pData, m_nDataBytes, word + 1);
		w2 = (w2 & kMasks.writeMasks[0][rest]) | (value >> firstPart);
		StoreWord(m_pData, m_nDataBytes, word + 1, w2);
	}
	m_iCurBit += bits;
}

// Stores the low bits - 1 bits of the two's complement value and then the sign, which sits last
// and so on top. In 8 bits -3 becomes 0x7D followed by 1, the same pattern as 0xFD. The caller
// must keep the value in range, as higher bits are cut off.
void CBitBufferWriter::WriteSBitLong(int32_t value, int bits)
{
	if (bits <= 0)
		return;
	WriteUBitLong(static_cast<uint32_t>(value), bits - 1);
	WriteOneBit(value < 0 ? 1 : 0);
}

void CBitBufferWriter::WriteBitLong(uint32_t value, int bits, bool isSigned)
{
	if (isSigned)
		WriteSBitLong(static_cast<int32_t>(value), bits);
	else
		WriteUBitLong(value, bits);
}

void CBitBufferWriter::WriteChar(int value) { WriteSBitLong(value, 8); }
void CBitBufferWriter::WriteByte(int value) { WriteUBitLong(static_cast<uint32_t>(value), 8); }
void CBitBufferWriter::WriteShort(int value) { WriteSBitLong(value, 16); }
void CBitBufferWriter::WriteWord(int value) { WriteUBitLong(static_cast<uint32_t>(value), 16); }
void CBitBufferWriter::WriteLong(int32_t value) { WriteSBitLong(value, 32); }
void CBitBufferWriter::WriteULong(uint32_t value) { WriteUBitLong(value, 32); }

void CBitBufferWriter::WriteFloat(float value)
{
	// The bit pattern is copied unchanged, so NaN and infinity travel too; ReadFiniteFloat is the
	// read that refuses them.
	uint32_t bits;
	memcpy(&bits, &value, 4);
	WriteUBitLong(bits, 32);
}

bool CBitBufferWriter::WriteBits(const void* data, int32_t bits)
{
	if (bits < 0 || int64_t(m_iCurBit) + bits > m_nDataBits)
	{
		// The whole field or nothing.
		SetOverflowFlag();
		m_iCurBit = std::max(m_nDataBits, 0);
		return false;
	}

	const unsigned char* in = static_cast<const unsigned char*>(data);
	int32_t remaining = bits;
	// On a byte boundary the stream layout equals the memory layout, so whole bytes can be copied
	// at once. The cursor must move before the leftover bits are written below.
	if ((m_iCurBit & 7) == 0)
	{
		int32_t bytes = remaining >> 3;
		// Zero bytes skip the call because memcpy must not be given a null pointer, even for a
		// length of 0.
		if (bytes)
			memcpy(m_pData + (m_iCurBit >> 3), in, bytes);
		m_iCurBit += bytes * 8;
		in += bytes;
		remaining &= 7;
	}
	else
	{
		// LoadWord assembles the source bytes as little-endian, so the words give the same stream
		// as writing byte by byte on either byte order.
		for (; remaining >= 32; remaining -= 32, in += 4)
			WriteUBitLong(LoadWord(in, 4, 0), 32);
		for (; remaining >= 8; remaining -= 8)
			WriteUBitLong(*in++, 8);
	}
	// One to seven bits are left, taken from the low end of the next source byte.
	if (remaining)
		WriteUBitLong(*in, remaining);
	return !m_bOverflow;
}

bool CBitBufferWriter::WriteBytes(const void* data, int32_t bytes)
{
	// The bound keeps bytes * 8 within 32 bits; larger counts fail before the multiplication.
	if (bytes < 0 || bytes > INT32_MAX / 8)
	{
		SetOverflowFlag();
		m_iCurBit = std::max(m_nDataBits, 0);
		return false;
	}
	return WriteBits(data, bytes * 8);
}

// Maps a full turn onto 2^bits steps and keeps the low bits, so angles wrap. In 8 bits, 90 degrees
// is 64, and 450 degrees is 320, which also leaves 64. -90 is -64, stored as 192 and read back as
// 270.
void CBitBufferWriter::WriteBitAngle(float degrees, int bits)
{
	if (bits <= 0 || bits > 32)
	{
		// WriteUBitLong settles the bad width: nothing for zero or less, an overflow above 32. It
		// must be caught before ldexp and the cast.
		WriteUBitLong(0, bits);
		return;
	}
	int64_t d = Truncate64(double(degrees) / 360.0 * std::ldexp(1.0, bits));
	WriteUBitLong(static_cast<uint32_t>(d), bits);
}

// Layout: integer present, fraction present, then, if either is set, the sign, 14 integer bits and
// 5 fraction bits, each part only when present. For -3.25 the integer is 3 and the fraction is 104
// & 31 = 8, so the stream holds 1, 1, 1, then 2 and 8, 22 bits in all. Magnitudes below 1/32 take
// just two zero bits.
void CBitBufferWriter::WriteBitCoord(float value)
{
	int64_t integer = Truncate64(std::fabs(double(value)));
	int64_t fraction = std::llabs(Truncate64(double(value) * kCoordDenominator)) & (kCoordDenominator - 1);

	WriteOneBit(integer != 0);
	WriteOneBit(fraction != 0);
	if (!integer && !fraction)
		return;

	WriteOneBit(value <= -kCoordResolution);
	// Zero is already told by the presence bit, so storing integer - 1 lets 16384 fit in 14 bits.
	// The integer part must not exceed that.
	if (integer)
		WriteUBitLong(static_cast<uint32_t>(integer - 1), kCoordIntegerBits);
	if (fraction)
		WriteUBitLong(static_cast<uint32_t>(fraction), kCoordFractionalBits);
}

// All three presence bits come before the first coordinate, and ReadBitVec3Coord depends on that
// order. Each coordinate sent still carries its own two presence bits, so a zero vector costs 3
// bits.
void CBitBufferWriter::WriteBitVec3Coord(const Vector& value)
{
	bool present[3] = {std::fabs(value.x) >= kCoordResolution, std::fabs(value.y) >= kCoordResolution,
					   std::fabs(value.z) >= kCoordResolution};
	for (bool p : present)
		WriteOneBit(p);
	for (int i = 0; i < 3; ++i)
		if (present[i])
			WriteBitCoord(value[i]);
}

// Angles go out as coordinates in steps of 1/32 degree, not as the wrapped fractions of
// WriteBitAngle, so they pair with ReadBitAngles only.
void CBitBufferWriter::WriteBitAngles(const QAngle& value) { WriteBitVec3Coord(Vector(value.x, value.y, value.z)); }

void CBitBufferWriter::WriteBitNormal(float value)
{
	WriteOneBit(value <= -kNormalResolution);
	// Sign first, then the magnitude in steps of 1/2047. The min makes a component slightly over 1
	// saturate; without it 2048 would keep its low 11 bits and be sent as 0. 0.5 gives 1023, read
	// back as about 0.4998.
	int64_t fraction =
		std::min<int64_t>(std::llabs(Truncate64(double(value) * kNormalDenominator)), kNormalDenominator);
	WriteUBitLong(static_cast<uint32_t>(fraction), kNormalFractionalBits);
}

// Only the sign of z is sent, as the reader rebuilds its size from unit length; the input must
// therefore be normalised. (0.6, 0, -0.8) takes 2 presence bits, 12 for x and 1 for the sign of z,
// 15 in all.
void CBitBufferWriter::WriteBitVec3Normal(const Vector& value)
{
	bool xPresent = std::fabs(value.x) >= kNormalResolution;
	bool yPresent = std::fabs(value.y) >= kNormalResolution;
	WriteOneBit(xPresent);
	WriteOneBit(yPresent);
	if (xPresent)
		WriteBitNormal(value.x);
	if (yPresent)
		WriteBitNormal(value.y);
	WriteOneBit(value.z <= -kNormalResolution);
}

bool CBitBufferWriter::WriteString(const char* text)
{
	if (text)
	{
		// The test comes after the write so that the terminating zero is sent as well. Null is
		// sent as an empty string, and the reader cannot tell the two apart.
		do
			WriteChar(*text);
		while (*text++);
	}
	else
	{
		WriteChar(0);
	}
	return !m_bOverflow;
}

// Writes count zeros, a one, then count bits of offset. Count 1 covers 1 to 2, count 2 covers 3 to
// 6, count 3 covers 7 to 14, each range starting at 2^count - 1. The value 5 becomes 0, 0, 1 and
// then 5 - 3 = 2 in two bits.
void CBitBufferWriter::WriteVarUInt(uint32_t value)
{
	if (value == 0)
	{
		WriteOneBit(1);
		return;
	}
	int count = 1;
	// 64-bit arithmetic is needed because the largest 32-bit value reaches a count of 32.
	while (2 * ((uint64_t(1) << count) - 1) < value)
		++count;
	for (int i = 0; i < count; ++i)
		WriteOneBit(0);
	WriteOneBit(1);
	WriteUBitLong(static_cast<uint32_t>(value - ((uint64_t(1) << count) - 1)), count);
}

bool CBitBufferWriter::WriteBitsFromBuffer(CBitBufferReader* reader, int32_t bits)
{
	// If the reader runs out, the zeros it returns are still written, so the writer advances by
	// the full length and only the result and the reader's flag show the loss.
	while (bits > 32)
	{
		WriteUBitLong(reader->ReadUBitLong(32), 32);
		bits -= 32;
	}
	if (bits > 0)
		WriteUBitLong(reader->ReadUBitLong(bits), bits);
	return !reader->IsOverflowed() && !m_bOverflow;
}

namespace
{
// A coordinate read field by field: near the data's end and after a fault. Kept out of line so
// the one-load read keeps few registers.
__attribute__((noinline)) float ReadCoordByFields(CBitBufferReader& in)
{
	int hasInteger = in.ReadOneBit();
	int hasFraction = in.ReadOneBit();
	if (!hasInteger && !hasFraction)
		return 0.0f;

	int negative = in.ReadOneBit();
	int integer = hasInteger ? static_cast<int>(in.ReadUBitLong(kCoordIntegerBits)) + 1 : 0;
	int fraction = hasFraction ? static_cast<int>(in.ReadUBitLong(kCoordFractionalBits)) : 0;
	float value = integer + fraction * kCoordResolution;
	return negative ? -value : value;
}
} // namespace

//-----------------------------------------------------------------------------
// Reader

CBitBufferReader::CBitBufferReader()
	: m_pData(nullptr), m_nDataBytes(0), m_nDataBits(-1), m_iCurBit(0), m_bOverflow(false), m_bAssertOnOverflow(true),
	  m_pDebugName(nullptr)
{
}

CBitBufferReader::CBitBufferReader(const char* debugName, const void* data, int32_t bytes, int32_t bits)
	: CBitBufferReader()
{
	m_pDebugName = debugName;
	StartReading(data, bytes, 0, bits);
}

CBitBufferReader::CBitBufferReader(const void* data, int32_t bytes, int32_t bits) : CBitBufferReader()
{
	StartReading(data, bytes, 0, bits);
}

// The reader borrows the data and never frees it. Null data or no bytes gives a limit of 0, so the
// first read overflows; a start outside the data is clamped without raising the flag.
void CBitBufferReader::StartReading(const void* data, int32_t bytes, int32_t startBit, int32_t bits)
{
	m_pData = static_cast<const unsigned char*>(data);
	m_nDataBytes = data && bytes > 0 ? bytes : 0;
	m_nDataBits = UsableBits(m_nDataBytes, bits);
	m_iCurBit = std::clamp(startBit, 0, m_nDataBits);
	m_bOverflow = false;
}

void CBitBufferReader::Reset()
{
	m_iCurBit = 0;
	m_bOverflow = false;
}

// Parking the cursor at the limit matters as much as the flag: ReadUBitLong checks only for room,
// so this is what keeps later reads failing until a Seek, Reset or StartReading.
void CBitBufferReader::Overflowed()
{
	SetOverflowFlag();
	m_iCurBit = std::max(m_nDataBits, 0);
}

bool CBitBufferReader::Seek(int32_t bit)
{
	if (bit < 0 || bit > m_nDataBits)
	{
		Overflowed();
		return false;
	}
	m_iCurBit = bit;
	return true;
}

bool CBitBufferReader::CheckForOverflow(int32_t bits)
{
	if (int64_t(m_iCurBit) + bits > m_nDataBits)
		SetOverflowFlag();
	return m_bOverflow;
}

// Fallback of the inline ReadUBitLong, which needs eight readable bytes at the cursor. LoadWord
// supplies zeros for bytes that do not exist, so the final bytes can be read here. A field that
// does not fit yields 0, never a partial value.
uint32_t CBitBufferReader::ReadUBitLongNearEnd(int bits)
{
	if (bits <= 0)
		return 0;
	if (bits > 32 || int64_t(m_iCurBit) + bits > m_nDataBits)
	{
		Overflowed();
		return 0;
	}

	int32_t word = m_iCurBit >> 5;
	int shift = m_iCurBit & 31;
	uint32_t result = LoadWord(m_pData, m_nDataBytes, word) >> shift;
	int firstPart = 32 - shift;
	if (bits > firstPart)
	{
		uint32_t next = LoadWord(m_pData, m_nDataBytes, word + 1);
		// The bits taken from the second word continue above those of the first: at bit 28 with 8
		// bits, 4 come from each.
		result |= LowBits(next, bits - firstPart) << firstPart;
	}
	else
	{
		result = LowBits(result, bits);
	}
	m_iCurBit += bits;
	return result;
}

int32_t CBitBufferReader::ReadSBitLong(int bits)
{
	if (bits <= 0)
		return 0;
	// Undoes WriteSBitLong: the low bits are read as unsigned and a set sign bit subtracts 2^(bits
	// - 1), so 0x7D with sign 1 gives 125 - 128 = -3. If the low bits overflow, ReadOneBit returns
	// 0 and the result is 0.
	int64_t value = ReadUBitLong(bits - 1);
	if (ReadOneBit())
		value -= int64_t(1) << (bits - 1);
	return static_cast<int32_t>(value);
}

uint32_t CBitBufferReader::ReadBitLong(int bits, bool isSigned)
{
	return isSigned ? static_cast<uint32_t>(ReadSBitLong(bits)) : ReadUBitLong(bits);
}

int CBitBufferReader::ReadChar() { return ReadSBitLong(8); }
int CBitBufferReader::ReadByte() { return static_cast<int>(ReadUBitLong(8)); }
int CBitBufferReader::ReadShort() { return ReadSBitLong(16); }
int CBitBufferReader::ReadWord() { return static_cast<int>(ReadUBitLong(16)); }
int32_t CBitBufferReader::ReadLong() { return ReadSBitLong(32); }

float CBitBufferReader::ReadFloat()
{
	uint32_t bits = ReadUBitLong(32);
	float value;
	memcpy(&value, &bits, 4);
	return value;
}

bool CBitBufferReader::ReadFiniteFloat(float& value, const char* what)
{
	const float read = ReadFloat();
	// Tested before finiteness, because a failed read comes back as a plain 0.0 that would pass as
	// a real value. Running out gives no warning here.
	if (IsOverflowed())
		return false;
	if (!std::isfinite(read))
	{
		DevWarning("%s: %s is not a finite number; ignored\n", m_pDebugName ? m_pDebugName : "message",
				   what ? what : "a value");
		return false;
	}
	value = read;
	return true;
}

// Fills (bits + 7) / 8 bytes of out, which the caller must provide. A read that does not fit
// zeroes all of them, so no stale bytes remain, whereas a negative count leaves out untouched. In
// a partial last byte the unused high bits become 0.
bool CBitBufferReader::ReadBits(void* out, int32_t bits)
{
	unsigned char* dest = static_cast<unsigned char*>(out);
	if (bits < 0)
	{
		Overflowed();
		return false;
	}
	if (int64_t(m_iCurBit) + bits > m_nDataBits)
	{
		memset(dest, 0, (static_cast<size_t>(bits) + 7) / 8);
		Overflowed();
		return false;
	}

	int32_t remaining = bits;
	if ((m_iCurBit & 7) == 0)
	{
		int32_t bytes = remaining >> 3;
		if (bytes)
			memcpy(dest, m_pData + (m_iCurBit >> 3), bytes);
		m_iCurBit += bytes * 8;
		dest += bytes;
		remaining &= 7;
	}
	else
	{
		for (; remaining >= 32; remaining -= 32, dest += 4)
		{
			uint32_t w = ReadUBitLong(32);
			// Split by shifts, so the output bytes follow stream order on either byte order.
			for (int i = 0; i < 4; ++i)
				dest[i] = static_cast<unsigned char>(w >> (8 * i));
		}
		for (; remaining >= 8; remaining -= 8)
			*dest++ = static_cast<unsigned char>(ReadUBitLong(8));
	}
	if (remaining)
		*dest = static_cast<unsigned char>(ReadUBitLong(remaining));
	return !m_bOverflow;
}

bool CBitBufferReader::ReadBytes(void* out, int32_t bytes)
{
	if (bytes < 0 || bytes > INT32_MAX / 8)
	{
		Overflowed();
		return false;
	}
	return ReadBits(out, bytes * 8);
}

float CBitBufferReader::ReadBitAngle(int bits)
{
	if (bits <= 0 || bits > 32)
	{
		ReadUBitLong(bits);
		return 0.0f;
	}
	uint32_t value = ReadUBitLong(bits);
	// The result lies from 0 up to, in principle, 360: negative angles return as their positive
	// equivalent. 192 in 8 bits gives 270.
	return static_cast<float>(double(value) * 360.0 / std::ldexp(1.0, bits));
}

float CBitBufferReader::ReadBitCoord()
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	// A whole coordinate (at most 22 bits) from one unaligned load when it lies inside the data
	// and eight bytes or more from its end; otherwise field by field, as any fault reads.
	const int32_t at = m_iCurBit;
	// The flag has to be tested here, since the field-by-field path returns 0 once it is set,
	// while a direct load would return data. Eight bytes less a shift of up to 7 leave at least 57
	// bits, enough for the longest field.
	if (!m_bOverflow && at >= 0 && (at >> 3) + 8 <= m_nDataBytes)
	{
		uint64_t window;
		memcpy(&window, m_pData + (at >> 3), sizeof(window));
		window >>= at & 7;
		// The two presence bits (integer first, then fraction) name the field's whole length.
		static constexpr int8_t kLengths[4] = {2, 3 + kCoordIntegerBits, 3 + kCoordFractionalBits,
											   3 + kCoordIntegerBits + kCoordFractionalBits};
		// Bit 0 means integer and bit 1 fraction, so the lengths are 2, 17, 8 and 22 for 0 to 3.
		const unsigned present = static_cast<unsigned>(window & 3);
		const int length = kLengths[present];
		// The bit limit can be lower than the byte count allows. The cursor has not moved yet, so
		// a field that crosses the limit is read again by the slow path, which raises the flag.
		if (int64_t(at) + length <= m_nDataBits)
		{
			m_iCurBit = at + length;
			if (!present)
				return 0.0f;
			const bool hasInteger = present & 1;
			const int negative = static_cast<int>((window >> 2) & 1);
			const int integer = hasInteger ? static_cast<int>((window >> 3) & ((1u << kCoordIntegerBits) - 1)) + 1 : 0;
			// The fraction follows the integer when there is one, so it starts at bit 17 of the
			// window, otherwise at bit 3.
			const int fraction = (present & 2)
									 ? static_cast<int>((window >> (3 + (hasInteger ? kCoordIntegerBits : 0))) &
														((1u << kCoordFractionalBits) - 1))
									 : 0;
			float value = integer + fraction * kCoordResolution;
			return negative ? -value : value;
		}
	}
#endif
	return ReadCoordByFields(*this);
}

void CBitBufferReader::ReadBitVec3Coord(Vector& out)
{
	int present[3];
	for (int& p : present)
		p = ReadOneBit();
	for (int i = 0; i < 3; ++i)
		out[i] = present[i] ? ReadBitCoord() : 0.0f;
}

void CBitBufferReader::ReadBitAngles(QAngle& out)
{
	Vector v;
	ReadBitVec3Coord(v);
	out = QAngle(v.x, v.y, v.z);
}

float CBitBufferReader::ReadBitNormal()
{
	int negative = ReadOneBit();
	float value = ReadUBitLong(kNormalFractionalBits) * kNormalResolution;
	return negative ? -value : value;
}

void CBitBufferReader::ReadBitVec3Normal(Vector& out)
{
	int xPresent = ReadOneBit();
	int yPresent = ReadOneBit();
	out.x = xPresent ? ReadBitNormal() : 0.0f;
	out.y = yPresent ? ReadBitNormal() : 0.0f;
	int zNegative = ReadOneBit();
	float sum = out.x * out.x + out.y * out.y;
	// Rounding, or a hostile or unnormalised pair, can bring the sum to 1 or more, where the root
	// would be zero or NaN; z is then 0.
	out.z = sum < 1.0f ? std::sqrt(1.0f - sum) : 0.0f;
	if (zNegative)
		out.z = -out.z;
}

bool CBitBufferReader::ReadString(char* out, int maxLength, bool stopAtLineFeed, int* charsStored)
{
	bool dropped = false;
	int stored = 0;
	// Past the end every character reads as zero, so this always ends.
	for (;;)
	{
		// Reading goes on to the terminator even after out is full, so the cursor ends behind the
		// string and the next field is read from the right place. A line feed that stops the read
		// is consumed but not stored.
		char c = static_cast<char>(ReadChar());
		if (c == 0 || (stopAtLineFeed && c == '\n'))
			break;
		if (out && stored < maxLength - 1)
			out[stored++] = c;
		else
			dropped = true;
	}
	// stored never exceeds maxLength - 1, so the zero always fits. With a null out the string is
	// skipped, and the result is false even when it was empty.
	if (out && maxLength > 0)
		out[stored] = 0;
	else
		dropped = true;
	if (charsStored)
		*charsStored = stored;
	return !m_bOverflow && !dropped;
}

char* CBitBufferReader::ReadAndAllocateString(bool* hasOverflowed)
{
	char text[kMaxStringRead];
	int length = 0;
	// The flag handed back is also set when the string was longer than 2047 characters and got
	// cut, not just on overflow. The caller owns the copy and releases it with delete[]; a failed
	// read still gives a terminated string.
	bool ok = ReadString(text, sizeof(text), false, &length);
	if (hasOverflowed)
		*hasOverflowed = !ok;
	char* copy = new char[length + 1];
	memcpy(copy, text, length + 1);
	return copy;
}

uint32_t CBitBufferReader::ReadVarUInt()
{
	int count = 0;
	for (;;)
	{
		int bit = ReadOneBit();
		// Past the end ReadOneBit returns 0, which would otherwise count as one more leading zero.
		if (m_bOverflow)
			return 0;
		if (bit)
			break;
		// No writer sends more than 32 leading zeros.
		if (++count > 32)
		{
			Overflowed();
			return 0;
		}
	}
	if (count == 0)
		return 0;
	// Adds the start of the range to the offset: for 0, 0, 1 and then 2, count is 2 and the value
	// is 3 + 2 = 5.
	uint64_t value = ((uint64_t(1) << count) - 1) + ReadUBitLong(count);
	return m_bOverflow ? 0 : static_cast<uint32_t>(value);
}

uint32_t CBitBufferReader::PeekUBitLong(int bits)
{
	// Reading past the end would move the cursor and raise the flag, so both are saved and put
	// back. Bits beyond the end come out as 0, and so does everything when the flag was already
	// set.
	int32_t savedBit = m_iCurBit;
	bool savedOverflow = m_bOverflow;
	uint32_t result = 0;
	bits = std::min(bits, 32);
	for (int i = 0; i < bits; ++i)
		result |= uint32_t(ReadOneBit()) << i;
	m_iCurBit = savedBit;
	m_bOverflow = savedOverflow;
	return result;
}

uint32_t CBitBufferReader::PeekUBitLongNoCheck(int bits)
{
	// The flag needs no saving, as ReadOneBitNoCheck neither tests nor sets it; unlike
	// PeekUBitLong, this still sees data after an overflow.
	int32_t savedBit = m_iCurBit;
	uint32_t result = 0;
	bits = std::min(bits, 32);
	for (int i = 0; i < bits; ++i)
		result |= uint32_t(ReadOneBitNoCheck()) << i;
	m_iCurBit = savedBit;
	return result;
}

// Closes the gap by copying the tail down in chunks of up to 32 bits. With 100 bits, start 10 and
// count 20, the 70 bits from 30 on move to 10 in chunks of 32, 32 and 6, leaving 80 bits in 10
// bytes. Afterwards the cursor is at startBit, wherever it stood before.
void CBitBufferReader::ExciseBits(int32_t startBit, int32_t count)
{
	if (startBit < 0 || startBit > m_nDataBits)
	{
		Overflowed();
		return;
	}
	if (count < 0 || int64_t(startBit) + count > m_nDataBits)
	{
		SetOverflowFlag();
		// A bad count leaves the data alone and puts the cursor at startBit, while a bad start
		// parks it at the end.
		m_iCurBit = startBit;
		return;
	}

	int32_t endBit = startBit + count;
	int32_t remaining = m_nDataBits - endBit;
	// The reader's data is the caller's writable message being edited in place.
	CBitBufferWriter writer(const_cast<unsigned char*>(m_pData), m_nDataBytes, m_nDataBits);
	writer.SeekToBit(startBit);
	m_iCurBit = endBit;
	while (remaining > 0)
	{
		int bits = std::min(remaining, 32);
		// The chunk is read before it is written, and the writer is never ahead of the reader, so
		// copying forwards cannot destroy bits still to be moved.
		writer.WriteUBitLong(ReadUBitLong(bits), bits);
		remaining -= bits;
	}

	m_iCurBit = startBit;
	m_nDataBits -= count;
	// Rounded up, so the bits that remain stay readable.
	m_nDataBytes = (m_nDataBits + 7) / 8;
}

//-----------------------------------------------------------------------------
// Variable-size bit set

CVariableBitSet::CVariableBitSet(int bits) : m_numBits(0), m_numInts(0), m_iBitStringStorage(0), m_pInt(nullptr)
{
	Resize(bits);
}

CVariableBitSet::~CVariableBitSet() { Free(); }

void CVariableBitSet::Free()
{
	// The inline word is part of the object and must not reach delete[].
	if (m_pInt && m_pInt != &m_iBitStringStorage)
		delete[] m_pInt;
	m_pInt = nullptr;
}

// Keeps the bits that fit both sizes and makes newly added ones 0. Shrinking may leave old bits
// behind in the last word, so growing has to clear everything from the old size up. Pointers from
// Base() can become invalid whenever the word count changes.
void CVariableBitSet::Resize(int bits)
{
	bits = std::clamp(bits, 0, 0xffff);
	int words = (bits + 31) / 32;
	int oldBits = m_numBits;
	int oldWords = m_numInts;

	if (words == oldWords)
	{
		if (words > 0 && bits >= oldBits)
		{
			// Number of valid bits in the last word. From 10 to 20 bits keep is 10, and the mask
			// 0x3FF clears leftovers above them. At 32 the whole word is valid, and a shift by 32
			// would be undefined.
			int keep = oldBits - (words - 1) * 32;
			if (keep < 32)
				m_pInt[words - 1] &= (1u << keep) - 1;
		}
	}
	else
	{
		uint32_t oldStorage = m_iBitStringStorage;
		uint32_t* old = m_pInt == &m_iBitStringStorage ? &oldStorage : m_pInt;

		// Going from 40 bits to 20 returns to the inline word: the first heap word is copied into
		// it and the block is freed below.
		uint32_t* fresh = words > 1 ? new uint32_t[words] : (words == 1 ? &m_iBitStringStorage : nullptr);
		if (!old)
		{
			std::fill(fresh, fresh + words, 0u);
		}
		else
		{
			int kept = std::min(oldWords, words);
			std::copy(old, old + kept, fresh);
			if (words > oldWords)
			{
				int keep = oldBits - (oldWords - 1) * 32;
				if (keep < 32)
					fresh[oldWords - 1] &= (1u << keep) - 1;
				std::fill(fresh + oldWords, fresh + words, 0u);
			}
		}
		if (m_pInt && m_pInt != &m_iBitStringStorage)
			delete[] m_pInt;
		m_pInt = fresh;
	}

	m_numBits = static_cast<uint16_t>(bits);
	m_numInts = static_cast<uint16_t>(words);
}

bool CVariableBitSet::IsBitSet(int bit) const
{
	// Indices out of range read as unset, and Set and Clear ignore them. The test also protects an
	// empty set, whose word pointer is null.
	if (bit < 0 || bit >= m_numBits)
		return false;
	return (m_pInt[bit >> 5] >> (bit & 31)) & 1;
}

void CVariableBitSet::Set(int bit)
{
	if (bit >= 0 && bit < m_numBits)
		m_pInt[bit >> 5] |= 1u << (bit & 31);
}

void CVariableBitSet::Clear(int bit)
{
	if (bit >= 0 && bit < m_numBits)
		m_pInt[bit >> 5] &= ~(1u << (bit & 31));
}

void CVariableBitSet::ClearAll()
{
	if (m_pInt)
		std::fill(m_pInt, m_pInt + m_numInts, 0u);
}

void DumpBitWords(const uint32_t* words, int count)
{
	for (int i = 0; i < count; ++i)
		for (int b = 0; b < 32; ++b)
			Msg("%d", static_cast<int>((words[i] >> b) & 1));
	Msg("\n");
}

void SaveBitWordsText(CByteBuffer& buffer, const uint32_t* words, int count)
{
	for (int i = 0; i < count; ++i)
		buffer.Printf("%d ", static_cast<int32_t>(words[i]));
	buffer.Printf("\n");
}

bool LoadBitWordsText(CByteBuffer& buffer, uint32_t* words, int count)
{
	for (int i = 0; i < count; ++i)
	{
		int value = 0;
		if (buffer.Scanf("%d", &value) != 1)
		{
			// Words read before the failure keep their new values; the failed one and those after
			// it become 0, so the array is fully defined either way.
			std::fill(words + i, words + count, 0u);
			return false;
		}
		words[i] = static_cast<uint32_t>(value);
	}
	return true;
}
