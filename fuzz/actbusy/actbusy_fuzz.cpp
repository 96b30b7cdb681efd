// A busy-animation file ("scripts/actbusy.txt") as a level reads it: every
// record it keeps has a name, times that are numbers and a known interrupt
// type, and each record's name finds that record or an earlier one of the
// same name.
#include <cmath>
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai_behaviors/ai_actbusy_anims.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	qvfuzz::StandingLevel("office1");
	const std::string text = qvfuzz::Text(data, size);

	g_ActBusyAnimDataSystem.LoadFromBuffer(CActBusyAnimData::kFileName, text.c_str());
	g_ActBusyAnimDataSystem.LevelInitPostEntity();
	for (int i = 0; i < g_ActBusyAnimDataSystem.Count(); ++i)
	{
		const BusyAnimSet* record = g_ActBusyAnimDataSystem.GetBusyAnim(i);
		QV_FUZZ_CHECK(record && record->iszName != STRING_NONE);
		QV_FUZZ_CHECK(std::isfinite(record->flMinTime) || std::isinf(record->flMinTime));
		QV_FUZZ_CHECK(record->iBusyInterruptType >= BA_INT_NONE && record->iBusyInterruptType <= BA_INT_COMBAT);
		const int found = g_ActBusyAnimDataSystem.FindBusyAnim(-1, STRING(record->iszName));
		QV_FUZZ_CHECK(found >= 0 && found <= i);
		QV_FUZZ_CHECK(Q_strcasecmp(STRING(g_ActBusyAnimDataSystem.GetBusyAnim(found)->iszName),
								   STRING(record->iszName)) == 0);
	}
	QV_FUZZ_CHECK(g_ActBusyAnimDataSystem.GetBusyAnim(g_ActBusyAnimDataSystem.Count()) == nullptr);
	// The level's end empties the data, and the next start reads the level's own again.
	g_ActBusyAnimDataSystem.LevelShutdownPostEntity();
	QV_FUZZ_CHECK(g_ActBusyAnimDataSystem.Count() == 0);
	qvfuzz::ResetStandingLevel(false);
	g_ActBusyAnimDataSystem.LevelInitPreEntity();
	g_ActBusyAnimDataSystem.LevelInitPostEntity();
	return 0;
}
