// The host's titles file ("scripts/title_texts.txt"): any text reads as some
// titles; each is found again by its name, carries a text and finite times
// that are never negative; the engine's own records are always there, and the
// network records keep their writable buffers.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_titles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	CHostTitles titles;
	const int read = titles.Parse("fuzz.txt", qvfuzz::Text(data, size));
	// Blocks read, not titles: a name given again is read again and kept once.
	QV_FUZZ_CHECK(read >= 0 && titles.Count() >= 7);
	for (int i = 1; i <= 6; ++i)
	{
		client_textmessage_t* net = titles.Find(("__NETMESSAGE__" + std::to_string(i)).c_str());
		QV_FUZZ_CHECK(net && net->pMessage);
		const_cast<char*>(net->pMessage)[CHostTitles::kNetMessageTextSize - 1] = '\0';
	}
	const client_textmessage_t* title = titles.Find("GAMETITLE");
	QV_FUZZ_CHECK(title && title->pMessage && title->pName);
	QV_FUZZ_CHECK(std::isfinite(title->x) && std::isfinite(title->y) && title->fadein >= 0 && title->fadeout >= 0 &&
				  title->holdtime >= 0 && title->fxtime >= 0);
	return 0;
}
