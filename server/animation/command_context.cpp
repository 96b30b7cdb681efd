#include "server/animation/command_context.h"

#include <cstring>

#include "brodel1/checksum/checksum_crc.h"
#include "platform/quenlib/random.h"

namespace
{
CBasePlayer* g_commandPlayer = nullptr;
bool g_commandRunning = false;
int g_commandSeed = 0;

void PutLittleEndian(unsigned char out[4], uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		out[i] = static_cast<unsigned char>(value >> (8 * i));
}
} // namespace

void SetCurrentCommand(CBasePlayer* player, int randomSeed)
{
	g_commandPlayer = player;
	g_commandSeed = randomSeed;
	g_commandRunning = true;
}

void ClearCurrentCommand()
{
	g_commandPlayer = nullptr;
	g_commandRunning = false;
}

CBasePlayer* CurrentCommandPlayer() { return g_commandPlayer; }
bool IsCommandRunning() { return g_commandRunning; }

// The command's seed, the extra seed and the name, checksummed, seed the stream.
int RandomIntSeededByCommand(const char* name, int low, int high, int extraSeed)
{
	unsigned char bytes[4];
	CRC32_t crc;
	Crc32_Begin(&crc);
	PutLittleEndian(bytes, static_cast<uint32_t>(g_commandSeed));
	Crc32_Update(&crc, bytes, 4);
	PutLittleEndian(bytes, static_cast<uint32_t>(extraSeed));
	Crc32_Update(&crc, bytes, 4);
	Crc32_Update(&crc, name, name ? static_cast<int>(strlen(name)) : 0);
	Crc32_Finish(&crc);
	RandomSeed(static_cast<int32_t>(crc));
	return RandomInt(low, high);
}
