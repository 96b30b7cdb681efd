// Sentence data, in both forms: any bytes read as the text form or the cached
// form give a sentence that writes and reads back without a crash, and never
// more words or phonemes than the bytes could describe.
#include <cstdint>
#include <string>

#include "brodel1/buffer/bytebuffer.h"
#include "fuzz/fuzz_support.h"
#include "shared/sound/sentence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	CSentenceData text;
	text.InitFromDataChunk(data, static_cast<int>(size));
	// A word is at least "WORD" and two numbers; a phoneme five tokens.
	QV_FUZZ_CHECK(static_cast<size_t>(text.GetWordCount()) * 8 <= size);
	QV_FUZZ_CHECK(static_cast<size_t>(text.CountPhonemes()) * 10 <= size);
	CByteBuffer written(0, 0, true);
	text.SaveToBuffer(written);
	CSentenceData again;
	again.InitFromBuffer(written);
	// The text form always starts with its version line, so what was written
	// reads back (a sentence that never read is written empty). The form has no
	// quoting, so texts with blanks or control bytes need not come back alike.
	QV_FUZZ_CHECK(again.IsValid());
	text.GetIntensity(0.5f, 1.0f);
	text.GetWordForTime(0.5f);
	text.MakeRunTimeOnly();

	CByteBuffer cached(const_cast<uint8_t*>(data), static_cast<int>(size), false, static_cast<int>(size));
	CSentenceData binary;
	binary.CacheRestoreFromBuffer(cached);
	QV_FUZZ_CHECK(binary.GetRunTimePhonemeCount() <= 0xFFFF && binary.GetSampleCount() <= 0x7FFF);
	CByteBuffer out;
	binary.CacheSaveToBuffer(out);
	binary.GetIntensity(1.0f, 2.0f);
	return 0;
}
