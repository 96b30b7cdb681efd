// A HUD texture list ("scripts/hud_textures.txt") from outside text: every
// icon read keeps terminated names within their fields and is not yet set up;
// sizes past the int range stop at its end rather than overflowing.
#include <cstring>
#include <vector>

#include "client/hud/hud.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	std::vector<CHudTexture> icons;
	const std::string text = qvfuzz::Text(data, size);
	ParseHudTextures(icons, text.c_str(), static_cast<int>(text.size()));
	for (const CHudTexture& icon : icons)
	{
		QV_FUZZ_CHECK(std::memchr(icon.szShortName, 0, sizeof(icon.szShortName)) != nullptr);
		QV_FUZZ_CHECK(std::memchr(icon.szTextureFile, 0, sizeof(icon.szTextureFile)) != nullptr);
		QV_FUZZ_CHECK(icon.textureId == -1);
	}
	return 0;
}
