#pragma once
// Activity fields are saved by name, so a restored game finds the same
// activity even when private ids were handed out in another order.
#include "shared/entity/saverestore_ops.h"

class CActivityDataOps : public CDefSaveRestoreOps
{
public:
	static CActivityDataOps* GetInstance();

	void Save(const SaveRestoreFieldInfo_t& fieldInfo, ISave* save) override;
	void Restore(const SaveRestoreFieldInfo_t& fieldInfo, IRestore* restore) override;
	bool IsEmpty(const SaveRestoreFieldInfo_t& fieldInfo) override;
	void MakeEmpty(const SaveRestoreFieldInfo_t& fieldInfo) override;
};
