#pragma once
#include <cstdint>

// A growable byte buffer with separate read and write positions. In binary
// mode strings are stored with their terminating zero; in text mode they are
// whitespace-separated words and Scanf reads numbers from the text.
//
// Reads never go past what has been written (the put position), whatever the
// size of the memory behind it. To read memory that already holds data, wrap
// it and say how many bytes are valid.
class CByteBuffer
{
public:
	enum ErrorFlags_t
	{
		PUT_OVERFLOW = 0x1,
		GET_OVERFLOW = 0x2,
	};

	enum BufferFlags_t
	{
		TEXT_BUFFER = 0x1,
	};

	enum SeekType_t
	{
		SEEK_HEAD = 0,
		SEEK_CURRENT,
		SEEK_TAIL,
	};

	// growSize: bytes added per growth, 0 doubles.
	explicit CByteBuffer(int growSize = 0, int initSize = 0, bool text = false);
	// Wraps caller memory, which never grows; validBytes of it are readable at once.
	CByteBuffer(void* memory, int size, bool text = false, int validBytes = 0);
	~CByteBuffer();

	CByteBuffer(const CByteBuffer&) = delete;
	CByteBuffer& operator=(const CByteBuffer&) = delete;

	// Frees owned memory and wraps the given memory; positions and flags are reset, errors kept.
	void SetExternalBuffer(void* memory, int size, bool text = false, int validBytes = 0);

	// Empties the buffer (positions to 0, errors cleared); the memory is kept.
	void Clear();

	int Size() const { return m_size; }
	const unsigned char* Base() const { return m_memory; }
	unsigned char* Base() { return m_memory; }

	int TellGet() const { return m_get; }
	int TellPut() const { return m_put; }
	int GetBytesRemaining() const { return m_put - m_get; }

	bool IsText() const { return (m_flags & TEXT_BUFFER) != 0; }
	bool IsValid() const { return m_error == 0; }
	int GetErrorFlags() const { return m_error; }

	// Scalars are little-endian unless big-endian order is chosen.
	void SetBigEndian(bool big) { m_bigEndian = big; }
	bool IsBigEndian() const { return m_bigEndian; }

	bool CheckGet(int count);
	bool CheckPut(int count);

	// Out-of-range positions leave the position unchanged and answer false.
	bool SeekGet(SeekType_t origin, int offset);
	bool SeekPut(SeekType_t origin, int offset);

	void EatWhiteSpace();
	// Bytes from the get position to the next zero byte, or -1 when none has been written.
	int PeekStringLength() const;

	// Copies count bytes and advances; on a short buffer sets GET_OVERFLOW,
	// zero-fills the destination and answers false.
	bool Get(void* dest, int count);
	// Copies the next string into dest (destSize bytes, always terminated);
	// a longer string is cut and the rest of it skipped.
	void GetString(char* dest, int destSize);

	unsigned char GetUnsignedChar();
	int32_t GetInt();
	uint32_t GetUnsignedInt();
	float GetFloat();

	void Put(const void* src, int count);
	void PutString(const char* text);
	void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

	void PutUnsignedChar(unsigned char c);
	void PutChar(char c) { PutUnsignedChar(static_cast<unsigned char>(c)); }
	void PutInt(int32_t v);
	void PutUnsignedInt(uint32_t v);
	void PutFloat(float v);

	// Text mode only. Conversions: %c %d %i %u %x %f (float*) and %s, which
	// takes two arguments, the destination and its size (int), so outside text cannot overrun it. A blank skips
	// white space; any other character must match. Returns the conversions made.
	int Scanf(const char* fmt, ...);

private:
	bool GrowTo(int64_t needed);
	void Free();
	uint32_t GetRaw32();
	void PutRaw32(uint32_t v);

	unsigned char* m_memory;
	int m_size;
	int m_growSize; // -1: caller memory, never grows
	int m_get;
	int m_put;
	unsigned char m_error;
	unsigned char m_flags;
	bool m_bigEndian;
};
