// The credits file ("scripts/credits.txt"): any text reads as some lines of
// each section, every text and font name terminated within its 255 characters,
// and parameters that are finite whatever the numbers say.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/hud/hud_credits_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	KeyValues* root = new KeyValues("CreditsFile");
	root->LoadFromBuffer("credits.txt", text.c_str());
	CreditsParams params;
	ReadCreditsParams(root, params);
	for (float value : {params.m_flScrollTime, params.m_flSeparation, params.m_flFadeInTime, params.m_flFadeHoldTime,
						params.m_flFadeOutTime, params.m_flNextStartTime, params.m_flPauseBetweenWaves, params.m_flLogoTimeOffset,
						params.m_flX, params.m_flY})
		QV_FUZZ_CHECK(std::isfinite(value));
	for (const char* section : {"IntroCreditsNames", "OutroCreditsNames"})
	{
		std::vector<CreditLine> lines;
		ReadCreditLines(FindCreditsSection(root, section), lines);
		for (const CreditLine& line : lines)
		{
			QV_FUZZ_CHECK(std::memchr(line.text, 0, sizeof(line.text)) != nullptr);
			QV_FUZZ_CHECK(std::memchr(line.fontName, 0, sizeof(line.fontName)) != nullptr);
			QV_FUZZ_CHECK(!line.active && line.endTime == 0.0f);
		}
	}
	root->deleteThis();
	return 0;
}
