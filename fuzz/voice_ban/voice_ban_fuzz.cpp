// The muted players' file ("voice_ban.dt"): any bytes read as the whole 32-byte
// records after a version of 1, or as no bans at all; what is read writes back
// byte for byte in bucket order and reads again to the same list.
#include <cstdint>
#include <vector>

#include "client/hud/voice_mutelist.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	CVoiceMuteList bans;
	bans.LoadFromBytes(data, size);
	const bool versionOne = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0;
	const size_t records = versionOne ? (size - 4) / 32 : 0;
	QV_FUZZ_CHECK(bans.Count() == static_cast<int>(records));
	const std::vector<uint8_t> saved = bans.SaveToBytes();
	QV_FUZZ_CHECK(saved.size() == 4 + records * 32);
	CVoiceMuteList again;
	again.LoadFromBytes(saved.data(), saved.size());
	QV_FUZZ_CHECK(again.SaveToBytes() == saved);
	return 0;
}
