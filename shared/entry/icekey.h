#pragma once
// The ICE block cipher: 64-bit blocks, 8 rounds for the thin variant (level 0)
// and 16 x n rounds for level n, each level taking 8 x n key bytes.

#include <cstddef>

class CIceKey
{
public:
	explicit CIceKey(int level);
	~CIceKey();
	CIceKey(const CIceKey&) = delete;
	CIceKey& operator=(const CIceKey&) = delete;

	// Expects KeySize() bytes.
	void Set(const unsigned char* key);
	void Encrypt(const unsigned char* plaintext, unsigned char* ciphertext) const;
	void Decrypt(const unsigned char* ciphertext, unsigned char* plaintext) const;

	int KeySize() const { return m_size * 8; }
	int BlockSize() const { return 8; }

private:
	struct Subkey
	{
		unsigned int val[3];
	};

	void ScheduleBuild(unsigned short* keyBlock, int n, const int* keyRotation);

	int m_size;
	int m_rounds;
	Subkey* m_keysched;
};

// Deciphers whole 8-byte blocks in place with the thin variant; the trailing
// bytes stay as they are. The key is its text's first bytes, zero-padded.
// Nothing without a key.
void UTIL_DecipherBuffer(unsigned char* buffer, size_t length, const char* keyText);
