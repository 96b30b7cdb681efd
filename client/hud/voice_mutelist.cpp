/*
 * Keeps a set of muted identities in 256 hash buckets and converts it to and from a flat byte
 * image. Init reads the file and passes the bytes to LoadFromBytes, while SaveState writes out
 * what SaveToBytes builds. Lookups and changes go through Bucket, so an identity must be stored in
 * the bucket its own bytes select.
 */
#include "client/hud/voice_mutelist.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/ifilesystem.h"

namespace
{
constexpr char kBanFile[] = "voice_ban.dt";
constexpr size_t kHeaderBytes = 4;
constexpr size_t kRecordBytes = 32;
} // namespace

CVoiceMuteList::Identity CVoiceMuteList::FromText(const char* text)
{
	// Zero-filled first, so text shorter than 32 bytes is padded with zeros and compares equal
	// each time; null text gives all zeros.
	Identity id{};
	if (text)
		std::memcpy(id.data(), text, strnlen(text, id.size()));
	return id;
}

int CVoiceMuteList::Bucket(const Identity& id)
{
	unsigned sum = 0;
	for (uint8_t b : id)
		sum += b;
	// Text "AB" sums to 65 + 66 = 131, bucket 131; 32 bytes of 0xFF sum to 8160, bucket 224.
	return static_cast<int>(sum % kBuckets);
}

void CVoiceMuteList::Term()
{
	for (auto& bucket : m_buckets)
		bucket.clear();
}

int CVoiceMuteList::Count() const
{
	size_t n = 0;
	for (const auto& bucket : m_buckets)
		n += bucket.size();
	return static_cast<int>(n);
}

bool CVoiceMuteList::GetPlayerBan(const Identity& id) const
{
	const auto& bucket = m_buckets[Bucket(id)];
	return std::find(bucket.begin(), bucket.end(), id) != bucket.end();
}

void CVoiceMuteList::SetPlayerBan(const Identity& id, bool ban)
{
	auto& bucket = m_buckets[Bucket(id)];
	auto found = std::find(bucket.begin(), bucket.end(), id);
	// Adding a present identity or removing an absent one changes nothing.
	if (ban && found == bucket.end())
		bucket.push_back(id);
	else if (!ban && found != bucket.end())
		bucket.erase(found);
}

void CVoiceMuteList::LoadFromBytes(const uint8_t* data, size_t size)
{
	Term();
	// The version comes first: a file too short to hold one has no bans.
	if (!data || size < kHeaderBytes)
		return;
	const int32_t version = static_cast<int32_t>(uint32_t(data[0]) | uint32_t(data[1]) << 8 |
												 uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
	if (version != kFileVersion)
		return;
	// Division drops an incomplete last record: 90 bytes hold (90 - 4) / 32 = 2 records, and the
	// last 22 bytes are ignored.
	const size_t records = (size - kHeaderBytes) / kRecordBytes;
	for (size_t i = 0; i < records; ++i)
	{
		Identity id;
		std::memcpy(id.data(), data + kHeaderBytes + i * kRecordBytes, kRecordBytes);
		m_buckets[Bucket(id)].push_back(id); // no duplicate check: the file's list stands as written
	}
}

std::vector<uint8_t> CVoiceMuteList::SaveToBytes() const
{
	// The version goes out low byte first, matching LoadFromBytes; this form holds versions up to
	// 255.
	std::vector<uint8_t> out = {static_cast<uint8_t>(kFileVersion), 0, 0, 0};
	for (const auto& bucket : m_buckets)
		for (const Identity& id : bucket)
			out.insert(out.end(), id.begin(), id.end());
	return out;
}

bool CVoiceMuteList::Init(IFileSystem* fileSystem)
{
	Term();
	if (!fileSystem)
		return true;
	FileRef file = fileSystem->Open(kBanFile, "rb");
	if (!file)
		return true;
	std::vector<uint8_t> bytes(fileSystem->Size(file));
	const int read = bytes.empty() ? 0 : fileSystem->Read(bytes.data(), static_cast<int>(bytes.size()), file);
	fileSystem->Close(file);
	// Parses just the bytes actually read; a negative result becomes size 0, which leaves the list
	// empty.
	LoadFromBytes(bytes.data(), static_cast<size_t>(std::max(read, 0)));
	return true;
}

bool CVoiceMuteList::SaveState(IFileSystem* fileSystem) const
{
	if (!fileSystem)
		return false;
	FileRef file = fileSystem->Open(kBanFile, "wb");
	if (!file)
		return false;
	const std::vector<uint8_t> bytes = SaveToBytes();
	const int written = fileSystem->Write(bytes.data(), static_cast<int>(bytes.size()), file);
	fileSystem->Close(file);
	// A partial write counts as failure.
	return written == static_cast<int>(bytes.size());
}
