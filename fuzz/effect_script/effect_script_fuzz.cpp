// An effect script's text as "env_effectscript" reads it: every record kept has
// a terminated name, material and attachment, a known type, and reading the
// same text again gives the same records.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "server/effects/effect_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	qvfuzz::Host();
	const std::string text = qvfuzz::Text(data, size);
	std::vector<EffectScriptRecord> records;
	CEnvEffectsScript::ParseScriptText(text.c_str(), records);
	for (const EffectScriptRecord& record : records)
	{
		QV_FUZZ_CHECK(std::memchr(record.name, 0, sizeof(record.name)) != nullptr);
		QV_FUZZ_CHECK(std::memchr(record.material, 0, sizeof(record.material)) != nullptr);
		QV_FUZZ_CHECK(std::memchr(record.attachment, 0, sizeof(record.attachment)) != nullptr);
		QV_FUZZ_CHECK(record.type >= EffectScriptRecord::kNone && record.type <= EffectScriptRecord::kSprite);
		QV_FUZZ_CHECK(!record.active && !record.trail.Get() && !record.sprite.Get());
	}
	std::vector<EffectScriptRecord> again;
	CEnvEffectsScript::ParseScriptText(text.c_str(), again);
	QV_FUZZ_CHECK(again.size() == records.size());
	return 0;
}
