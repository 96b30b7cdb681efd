// A ball field's saved pending-ball times, as a restore reads them: whatever
// the bytes, the field gets no more times than the block could hold, reads
// nothing past it, no time that is not a number, and what it got saves and
// reads back bit for bit (they are plain floats).
#include <cmath>
#include <cstring>
#include <vector>

#include "brodel1/containers/utlvector.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "server/energy/ball_field.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	ISaveRestoreOps* ops = GetBallRespawnTimeSaveOps();

	CTestSaveRecord record(static_cast<int>(size + 64));
	record.Load(std::vector<uint8_t>(data, data + size));
	CUtlVector<float> times;
	times.AddToTail(1.0f);
	SaveRestoreFieldInfo_t info = {&times, nullptr, nullptr};
	CRestore restore(record.Get());
	ops->Restore(info, &restore);
	QV_FUZZ_CHECK(restore.GetReadPos() <= static_cast<int>(size) || size == 0);
	QV_FUZZ_CHECK(static_cast<size_t>(times.Count()) * sizeof(float) <= size);

	// What came back goes round again unchanged.
	CTestSaveRecord again(static_cast<int>(times.Count()) * 4 + 64);
	{
		CSave save(again.Get());
		ops->Save(info, &save);
	}
	again.RewindForReading();
	CUtlVector<float> copy;
	SaveRestoreFieldInfo_t copyInfo = {&copy, nullptr, nullptr};
	CRestore reread(again.Get());
	ops->Restore(copyInfo, &reread);
	QV_FUZZ_CHECK(copy.Count() == times.Count());
	for (int i = 0; i < copy.Count(); ++i)
	{
		// A time that is not a number never comes back from a restore.
		QV_FUZZ_CHECK(std::isfinite(times[i]));
		QV_FUZZ_CHECK(memcmp(&copy[i], &times[i], sizeof(float)) == 0);
	}
	return 0;
}
