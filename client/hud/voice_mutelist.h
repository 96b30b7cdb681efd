#pragma once
// The players whose voice this player has muted, by their 32-byte identity, kept
// from one run to the next in "voice_ban.dt": a little-endian int32 version (1)
// followed by 32 raw bytes per identity.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class IFileSystem;

class CVoiceMuteList
{
public:
	using Identity = std::array<uint8_t, 32>;
	static constexpr int kBuckets = 256;
	static constexpr int32_t kFileVersion = 1;

	// Empties the list, then reads the file's identities in file order, duplicates kept. A missing,
	// short or other-version file leaves the list empty; loading itself never fails.
	bool Init(IFileSystem* fileSystem);
	// Writes version 1 and every identity, bucket by bucket; false when the file can't be written.
	bool SaveState(IFileSystem* fileSystem) const;

	// The same from and to memory (the file's whole contents).
	void LoadFromBytes(const uint8_t* data, size_t size);
	std::vector<uint8_t> SaveToBytes() const;

	bool GetPlayerBan(const Identity& id) const;
	void SetPlayerBan(const Identity& id, bool ban);
	void Term();
	int Count() const;

	// The identity of an engine player record's identity text (its first 32 bytes).
	static Identity FromText(const char* text);
	static int Bucket(const Identity& id);

private:
	// Each bucket keeps its identities in the order they were added.
	std::vector<Identity> m_buckets[kBuckets];
};
