#pragma once
// Bit-granular packing of network messages into a caller's byte area, and a
// bit set sized at run time. Stream bit i is bit (i mod 8) of byte (i div 8),
// least significant first. Running out of room never reports: it sets an
// overflow flag the owner checks once at the end, and reads past the end give 0.
#include <cstdint>
#include <cstring>

struct Vector;
struct QAngle;
class CByteBuffer;

// Library-wide hook for reporting buffer faults; nothing installs or calls it yet.
enum BitBufferErrorType
{
	BITBUFERROR_VALUE_OUT_OF_RANGE = 0,
	BITBUFERROR_BUFFER_OVERRUN,
	BITBUFERROR_NUM_ERRORS
};
typedef void (*BitBufferErrorHandler)(BitBufferErrorType errorType, const char* debugName);
void SetBitBufferErrorHandler(BitBufferErrorHandler handler);
void CallBitBufferErrorHandler(BitBufferErrorType errorType, const char* debugName);

class CBitBufferReader;

// The largest magnitude a coordinate on the wire carries (14 integer bits): the
// reach of the world, which positions and distances from outside are clamped to.
constexpr float kMaxCoordMagnitude = 16384.0f;

class CBitBufferWriter
{
public:
	CBitBufferWriter();
	// bits of -1 means bytes x 8.
	CBitBufferWriter(const char* debugName, void* data, int32_t bytes, int32_t bits = -1);
	CBitBufferWriter(void* data, int32_t bytes, int32_t bits = -1);

	void StartWriting(void* data, int32_t bytes, int32_t startBit = 0, int32_t bits = -1);
	void Reset();
	void SeekToBit(int32_t bit);

	unsigned char* GetData() { return m_pData; }
	const unsigned char* GetData() const { return m_pData; }
	int32_t GetNumBytesWritten() const { return (m_iCurBit + 7) >> 3; }
	int32_t GetNumBitsWritten() const { return m_iCurBit; }
	int32_t GetMaxNumBits() const { return m_nDataBits; }
	int32_t GetNumBitsLeft() const { return m_nDataBits - m_iCurBit; }
	int32_t GetNumBytesLeft() const { return GetNumBitsLeft() >> 3; }

	bool IsOverflowed() const { return m_bOverflow; }
	void SetOverflowFlag() { m_bOverflow = true; }
	bool GetAssertOnOverflow() const { return m_bAssertOnOverflow; }
	void SetAssertOnOverflow(bool assert) { m_bAssertOnOverflow = assert; }
	const char* GetDebugName() const { return m_pDebugName; }
	void SetDebugName(const char* name) { m_pDebugName = name; }

	// True (and the flag set) when bits more do not fit.
	bool CheckForOverflow(int32_t bits);

	void WriteOneBit(int value);
	void WriteOneBitNoCheck(int value);
	void WriteUBitLong(uint32_t value, int bits);
	void WriteSBitLong(int32_t value, int bits);
	void WriteBitLong(uint32_t value, int bits, bool isSigned);
	void WriteChar(int value);
	void WriteByte(int value);
	void WriteShort(int value);
	void WriteWord(int value);
	void WriteLong(int32_t value);
	void WriteULong(uint32_t value);
	void WriteFloat(float value);
	bool WriteBits(const void* data, int32_t bits);
	bool WriteBytes(const void* data, int32_t bytes);
	void WriteBitAngle(float degrees, int bits);
	void WriteBitCoord(float value);
	void WriteBitVec3Coord(const Vector& value);
	void WriteBitAngles(const QAngle& value);
	void WriteBitNormal(float value);
	void WriteBitVec3Normal(const Vector& value);
	bool WriteString(const char* text);
	void WriteVarUInt(uint32_t value);
	// Copies bits from a reader at its cursor; false when either side overflowed.
	bool WriteBitsFromBuffer(CBitBufferReader* reader, int32_t bits);

private:
	unsigned char* m_pData;
	int32_t m_nDataBytes;
	int32_t m_nDataBits;
	int32_t m_iCurBit;
	bool m_bOverflow;
	bool m_bAssertOnOverflow;
	const char* m_pDebugName;
};

class CBitBufferReader
{
public:
	CBitBufferReader();
	CBitBufferReader(const char* debugName, const void* data, int32_t bytes, int32_t bits = -1);
	CBitBufferReader(const void* data, int32_t bytes, int32_t bits = -1);

	void StartReading(const void* data, int32_t bytes, int32_t startBit = 0, int32_t bits = -1);
	void Reset();
	bool Seek(int32_t bit);

	const unsigned char* GetBasePointer() const { return m_pData; }
	int32_t GetNumBitsRead() const { return m_iCurBit; }
	int32_t GetNumBytesRead() const { return (m_iCurBit + 7) >> 3; }
	int32_t GetNumBitsLeft() const { return m_nDataBits - m_iCurBit; }
	int32_t GetNumBytesLeft() const { return GetNumBitsLeft() >> 3; }
	int32_t GetMaxNumBits() const { return m_nDataBits; }

	bool IsOverflowed() const { return m_bOverflow; }
	void SetOverflowFlag() { m_bOverflow = true; }
	bool GetAssertOnOverflow() const { return m_bAssertOnOverflow; }
	void SetAssertOnOverflow(bool assert) { m_bAssertOnOverflow = assert; }
	const char* GetDebugName() const { return m_pDebugName; }
	void SetDebugName(const char* name) { m_pDebugName = name; }

	bool CheckForOverflow(int32_t bits);

	// Inline: a packet's entities are read a bit at a time.
	int ReadOneBit()
	{
		if (m_bOverflow)
			return 0;
		if (m_iCurBit >= m_nDataBits)
		{
			Overflowed();
			return 0;
		}
		return ReadOneBitNoCheck();
	}
	int ReadOneBitNoCheck()
	{
		// Still bounded: nothing outside the caller's bytes is ever read.
		if (m_iCurBit < 0 || m_iCurBit >= m_nDataBits)
			return 0;
		int value = (m_pData[m_iCurBit >> 3] >> (m_iCurBit & 7)) & 1;
		++m_iCurBit;
		return value;
	}
	// Inline: a field that lies eight bytes or more from the data's end is one unaligned load.
	uint32_t ReadUBitLong(int bits)
	{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
		const int32_t at = m_iCurBit;
		if (bits > 0 && bits <= 32 && at >= 0 && (at >> 3) + 8 <= m_nDataBytes && int64_t(at) + bits <= m_nDataBits)
		{
			uint64_t window;
			std::memcpy(&window, m_pData + (at >> 3), sizeof(window));
			m_iCurBit = at + bits;
			return static_cast<uint32_t>(window >> (at & 7)) & (0xFFFFFFFFu >> (32 - bits));
		}
#endif
		return ReadUBitLongNearEnd(bits);
	}
	int32_t ReadSBitLong(int bits);
	uint32_t ReadBitLong(int bits, bool isSigned);
	int ReadChar();
	int ReadByte();
	int ReadShort();
	int ReadWord();
	int32_t ReadLong();
	float ReadFloat();
	// A float from outside that the game computes with (a position, a time, a
	// size): one that is not finite is refused with a developer warning naming
	// this reader (the message) and `what`, and `value` keeps what it held.
	// False when refused or when the buffer ran out.
	bool ReadFiniteFloat(float& value, const char* what);
	bool ReadBits(void* out, int32_t bits);
	bool ReadBytes(void* out, int32_t bytes);
	float ReadBitAngle(int bits);
	float ReadBitCoord();
	void ReadBitVec3Coord(Vector& out);
	void ReadBitAngles(QAngle& out);
	float ReadBitNormal();
	void ReadBitVec3Normal(Vector& out);
	// Reads to the terminating zero (or a line feed when asked), keeping at most
	// maxLength - 1 characters; false when the buffer overflowed or characters were dropped.
	bool ReadString(char* out, int maxLength, bool stopAtLineFeed = false, int* charsStored = nullptr);
	// A new[] copy of the string read into a 2048-byte area; the flag tells a failed read.
	char* ReadAndAllocateString(bool* hasOverflowed = nullptr);
	uint32_t ReadVarUInt();

	// The next bits without moving on; every field, the flag included, is kept.
	uint32_t PeekUBitLong(int bits);
	uint32_t PeekUBitLongNoCheck(int bits);
	// Removes count bits at start from the data, moving the rest down.
	void ExciseBits(int32_t startBit, int32_t count);

private:
	void Overflowed();
	// Any read, the data's last bytes and every fault included.
	uint32_t ReadUBitLongNearEnd(int bits);

	const unsigned char* m_pData;
	int32_t m_nDataBytes;
	int32_t m_nDataBits;
	int32_t m_iCurBit;
	bool m_bOverflow;
	bool m_bAssertOnOverflow;
	const char* m_pDebugName;
};

// A bit set sized at run time: one inline word for up to 32 bits, a heap block beyond.
class CVariableBitSet
{
public:
	explicit CVariableBitSet(int bits = 0);
	~CVariableBitSet();
	CVariableBitSet(const CVariableBitSet&) = delete;
	CVariableBitSet& operator=(const CVariableBitSet&) = delete;

	// At most 65535 bits.
	void Resize(int bits);
	int GetNumBits() const { return m_numBits; }
	int GetNumDWords() const { return m_numInts; }
	uint32_t* Base() { return m_pInt; }
	const uint32_t* Base() const { return m_pInt; }

	bool IsBitSet(int bit) const;
	void Set(int bit);
	void Clear(int bit);
	void ClearAll();

private:
	void Free();

	uint16_t m_numBits;
	uint16_t m_numInts;
	uint32_t m_iBitStringStorage;
	uint32_t* m_pInt;
};

// Prints each bit of the words, least significant first, through Msg, then a line feed.
void DumpBitWords(const uint32_t* words, int count);
// The words as text ("%d " each, then a line feed) and back; a short text
// reads as false with the missing words zeroed.
void SaveBitWordsText(CByteBuffer& buffer, const uint32_t* words, int count);
bool LoadBitWordsText(CByteBuffer& buffer, uint32_t* words, int count);
