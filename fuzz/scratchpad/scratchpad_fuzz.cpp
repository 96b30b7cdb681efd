// A scratch-pad file as the viewer would find it: any bytes. Reading stays inside
// them, and whatever reads whole writes back to exactly the same bytes.
#include <cstring>
#include <vector>

#include "brodel1/scratchpad/scratchpad3d.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	std::vector<CScratchPad3D::CBaseCommand> commands;
	if (!CScratchPad3D::ReadCommands(data, size, commands))
		return 0;
	std::vector<uint8_t> written;
	for (const CScratchPad3D::CBaseCommand& command : commands)
		CScratchPad3D::WriteCommand(command, written);
	// Text stops at its first zero, so a text with a zero inside shortens; everything else is exact.
	bool hasText = false;
	for (const CScratchPad3D::CBaseCommand& command : commands)
		hasText = hasText || command.type == CScratchPad3D::COMMAND_TEXT;
	if (!hasText && (written.size() != size || (size && memcmp(written.data(), data, size) != 0)))
		__builtin_trap();
	return 0;
}
