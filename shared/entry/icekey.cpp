/*
 * Implements the ICE cipher with lookup tables shared by all keys and a subkey schedule owned by
 * each key object. A key is constructed for a level, given its bytes through Set, then used to
 * encrypt or decrypt single 8-byte blocks. Both directions run the same round function over two
 * 32-bit halves and differ in the order they take the subkeys. UTIL_DecipherBuffer wraps these
 * steps for a whole buffer and a text key.
 */
#include "shared/entry/icekey.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
const int kSboxModulus[4][4] = {
	{333, 313, 505, 369},
	{379, 375, 319, 391},
	{361, 445, 451, 397},
	{397, 425, 395, 505},
};

const int kSboxXor[4][4] = {
	{0x83, 0x85, 0x9b, 0xcd},
	{0xcc, 0xa7, 0xad, 0x41},
	{0x4b, 0x2e, 0xd4, 0x33},
	{0xea, 0xcb, 0x2e, 0x04},
};

const uint32_t kPermutation[32] = {
	0x00000001, 0x00000080, 0x00000400, 0x00002000, 0x00080000, 0x00200000, 0x01000000, 0x40000000,
	0x00000008, 0x00000020, 0x00000100, 0x00004000, 0x00010000, 0x00800000, 0x04000000, 0x20000000,
	0x00000004, 0x00000010, 0x00000200, 0x00008000, 0x00020000, 0x00400000, 0x08000000, 0x10000000,
	0x00000002, 0x00000040, 0x00000800, 0x00001000, 0x00040000, 0x00100000, 0x02000000, 0x80000000,
};

const int kKeyRotation[16] = {0, 1, 2, 3, 2, 1, 3, 0, 1, 3, 2, 0, 3, 1, 0, 2};

// Carry-less multiplication, reduced as it goes. It needs a below 256 and a modulus with bit 8
// set, so that the XOR brings a back under 256. With modulus 333, 0x80 times 2 shifts to 0x100 and
// reduces to 0x4d.
unsigned int GfMultiply(unsigned int a, unsigned int b, unsigned int modulus)
{
	unsigned int result = 0;
	while (b)
	{
		if (b & 1)
			result ^= a;
		a <<= 1;
		b >>= 1;
		if (a >= 256)
			a ^= modulus;
	}
	return result;
}

// b^7 in GF(2^8) under the given modulus.
uint32_t GfExp7(unsigned int b, unsigned int modulus)
{
	if (b == 0)
		return 0;
	// The steps give b^2, b^3, b^6 and b^7.
	unsigned int x = GfMultiply(b, b, modulus);
	x = GfMultiply(b, x, modulus);
	x = GfMultiply(x, x, modulus);
	return GfMultiply(b, x, modulus);
}

// Moves bit i of x to the place set in kPermutation[i], so 2 becomes 0x80. The 32 entries are
// distinct single bits, so no two inputs collide, and the loop ends by the 32nd entry as x runs
// out.
uint32_t Permute32(uint32_t x)
{
	uint32_t result = 0;
	for (const uint32_t* p = kPermutation; x; ++p, x >>= 1)
	{
		if (x & 1)
			result |= *p;
	}
	return result;
}

struct Sboxes
{
	uint32_t box[4][1024];

	Sboxes()
	{
		for (int i = 0; i < 1024; ++i)
		{
			// The middle eight bits of the 10-bit index pick the column, the two outer bits the
			// row: 0x203 is column 1, row 3.
			int column = (i >> 1) & 0xff;
			int row = (i & 0x1) | ((i & 0x200) >> 8);
			for (int b = 0; b < 4; ++b)
			{
				// Each box fills its own byte before the permutation, so the outputs of the four
				// boxes never share a bit and RoundFunction can join them with OR.
				uint32_t x = GfExp7(column ^ kSboxXor[b][row], kSboxModulus[b][row]) << (24 - 8 * b);
				box[b][i] = Permute32(x);
			}
		}
	}
};

// Built by the first key made, kept until unload.
const Sboxes& TheSboxes()
{
	static const Sboxes sboxes;
	return sboxes;
}

uint32_t RoundFunction(const Sboxes& s, uint32_t p, const unsigned int* subkey)
{
	// Spreads 32 bits over four 10-bit groups: bits 16-25 and 24-31 with 0-1 in tl, bits 0-9 and
	// 8-17 in tr. Neighbouring groups share two bits.
	uint32_t tl = ((p >> 16) & 0x3ff) | (((p >> 14) | (p << 18)) & 0xffc00);
	uint32_t tr = (p & 0x3ff) | ((p << 2) & 0xffc00);

	// Where a bit of subkey[2] is 1, tl and tr swap that bit; where it is 0 they keep it. The
	// other two subkey words are then mixed in.
	uint32_t al = subkey[2] & (tl ^ tr);
	uint32_t ar = al ^ tr;
	al ^= tl;
	al ^= subkey[0];
	ar ^= subkey[1];

	// The shifts by 10 stay within 1024 entries because ScheduleBuild puts just 20 bits in each
	// subkey word.
	return s.box[0][al >> 10] | s.box[1][al & 0x3ff] | s.box[2][ar >> 10] | s.box[3][ar & 0x3ff];
}

uint32_t ReadBigEndian(const unsigned char* p)
{
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void WriteBigEndian(uint32_t v, unsigned char* p)
{
	p[0] = static_cast<unsigned char>(v >> 24);
	p[1] = static_cast<unsigned char>(v >> 16);
	p[2] = static_cast<unsigned char>(v >> 8);
	p[3] = static_cast<unsigned char>(v);
}
} // namespace

CIceKey::CIceKey(int level)
{
	TheSboxes();
	if (level < 1)
	{
		m_size = 1;
		m_rounds = 8;
	}
	else
	{
		m_size = level;
		m_rounds = level * 16;
	}
	// The parentheses zero the subkeys, so the schedule has defined contents even before Set.
	m_keysched = new Subkey[m_rounds]();
}

CIceKey::~CIceKey()
{
	for (int i = 0; i < m_rounds; ++i)
	{
		for (unsigned int& word : m_keysched[i].val)
			// Key material is wiped through a volatile store so it is not optimised away.
			*static_cast<volatile unsigned int*>(&word) = 0;
	}
	// Cleared after the loop above, which needs m_rounds as its bound.
	m_rounds = 0;
	m_size = 0;
	delete[] m_keysched;
}

// Fills subkeys n to n + 7. Fifteen steps of four bits go to the three words in turn, 20 bits
// each. Every bit taken from a block returns inverted at its top: 0x0001 yields 1 and becomes
// 0x0000, which next yields 0 and becomes 0x8000. The blocks are changed in place for the caller.
void CIceKey::ScheduleBuild(unsigned short* keyBlock, int n, const int* keyRotation)
{
	for (int i = 0; i < 8; ++i)
	{
		int rotation = keyRotation[i];
		Subkey& subkey = m_keysched[n + i];
		subkey.val[0] = subkey.val[1] = subkey.val[2] = 0;
		for (int j = 0; j < 15; ++j)
		{
			unsigned int& word = subkey.val[j % 3];
			for (int k = 0; k < 4; ++k)
			{
				unsigned short& block = keyBlock[(rotation + k) & 3];
				int bit = block & 1;
				word = (word << 1) | bit;
				block = static_cast<unsigned short>((block >> 1) | ((bit ^ 1) << 15));
			}
		}
	}
}

void CIceKey::Set(const unsigned char* key)
{
	// Eight rounds occur only for the thin variant, since level 1 already has 16.
	if (m_rounds == 8)
	{
		unsigned short keyBlock[4];
		for (int i = 0; i < 4; ++i)
			keyBlock[3 - i] = static_cast<unsigned short>((key[i * 2] << 8) | key[i * 2 + 1]);
		ScheduleBuild(keyBlock, 0, kKeyRotation);
		return;
	}

	for (int i = 0; i < m_size; ++i)
	{
		unsigned short keyBlock[4];
		for (int j = 0; j < 4; ++j)
			keyBlock[3 - j] = static_cast<unsigned short>((key[i * 8 + j * 2] << 8) | key[i * 8 + j * 2 + 1]);
		// Each 8 key bytes fill eight subkeys from the front and eight from the back. At level 2
		// the first piece fills 0-7 and 24-31, the second 8-15 and 16-23. The second call carries
		// on from the blocks the first has changed, so their order matters.
		ScheduleBuild(keyBlock, i * 8, kKeyRotation);
		ScheduleBuild(keyBlock, m_rounds - 8 - i * 8, &kKeyRotation[8]);
	}
}

void CIceKey::Encrypt(const unsigned char* plaintext, unsigned char* ciphertext) const
{
	const Sboxes& s = TheSboxes();
	uint32_t l = ReadBigEndian(plaintext);
	uint32_t r = ReadBigEndian(plaintext + 4);
	for (int i = 0; i < m_rounds; i += 2)
	{
		l ^= RoundFunction(s, r, m_keysched[i].val);
		r ^= RoundFunction(s, l, m_keysched[i + 1].val);
	}
	// The halves go out swapped, which lets Decrypt undo the rounds with the same loop and the
	// subkeys reversed. Both were read before this write, so input and output may be the same
	// buffer.
	WriteBigEndian(r, ciphertext);
	WriteBigEndian(l, ciphertext + 4);
}

void CIceKey::Decrypt(const unsigned char* ciphertext, unsigned char* plaintext) const
{
	const Sboxes& s = TheSboxes();
	uint32_t l = ReadBigEndian(ciphertext);
	uint32_t r = ReadBigEndian(ciphertext + 4);
	for (int i = m_rounds - 1; i > 0; i -= 2)
	{
		l ^= RoundFunction(s, r, m_keysched[i].val);
		r ^= RoundFunction(s, l, m_keysched[i - 1].val);
	}
	WriteBigEndian(r, plaintext);
	WriteBigEndian(l, plaintext + 4);
}

void UTIL_DecipherBuffer(unsigned char* buffer, size_t length, const char* keyText)
{
	if (!keyText || !buffer)
		return;
	CIceKey ice(0);
	// The key is its text's first bytes, zero-padded to the cipher's key size.
	std::vector<unsigned char> key(static_cast<size_t>(ice.KeySize()), 0);
	memcpy(key.data(), keyText, std::min(key.size(), strlen(keyText)));
	ice.Set(key.data());
	const size_t block = static_cast<size_t>(ice.BlockSize());
	unsigned char plain[8];
	// Blocks are independent of each other. A length of 20 deciphers two and leaves the last 4
	// bytes.
	for (size_t offset = 0; offset + block <= length; offset += block)
	{
		ice.Decrypt(buffer + offset, plain);
		memcpy(buffer + offset, plain, block);
	}
}
