// The text a map hands an intro's "FadeTo" and "SetFadeColor" inputs: the
// reader looks at no more than 254 characters and never writes past the numbers
// asked for; an input either stores all its numbers or none of them.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/world/script_intro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);

	float values[4] = {-7, -7, -7, -7};
	const int count = ReadIntroNumbers(text.c_str(), values, 3);
	QV_FUZZ_CHECK(count >= 0 && count <= 3);
	QV_FUZZ_CHECK(values[3] == -7.0f);
	// Whatever follows the 254th character changes nothing.
	if (text.size() > CScriptIntro::kMaxInputText)
	{
		float cut[3];
		const std::string head = text.substr(0, CScriptIntro::kMaxInputText);
		QV_FUZZ_CHECK(ReadIntroNumbers((head + "9 9 9").c_str(), cut, 3) == count);
	}

	// The intro is the input's own, in the level every input shares: the reset removes it and
	// what its names pooled goes when the level starts afresh.
	qvfuzz::StandingLevel("office1");
	CBaseEntity* made = CreateEntityByName("script_intro");
	QV_FUZZ_CHECK(made);
	DispatchSpawn(made);
	CScriptIntro* intro = static_cast<CScriptIntro*>(made);
	const float alpha = intro->GetFadeAlpha();
	variant_t value;
	value.SetString(AllocPooledString(text.c_str()));
	intro->AcceptInput("FadeTo", nullptr, nullptr, value, 0);
	float fade[2];
	if (ReadIntroNumbers(text.c_str(), fade, 2) < 2)
	{
		const float after = intro->GetFadeAlpha();
		QV_FUZZ_CHECK(std::memcmp(&alpha, &after, sizeof(alpha)) == 0);
	}
	float colour[3];
	std::memcpy(colour, intro->GetFadeColor(), sizeof(colour));
	intro->AcceptInput("SetFadeColor", nullptr, nullptr, value, 0);
	if (count < 3)
		QV_FUZZ_CHECK(std::memcmp(colour, intro->GetFadeColor(), sizeof(colour)) == 0);
	qvfuzz::ResetStandingLevel(false);
	return 0;
}
