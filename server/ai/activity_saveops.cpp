#include "server/ai/activity_saveops.h"

#include <cstdint>
#include <cstring>

#include "shared/animation/activitylist.h"
#include "shared/entity/isaverestore.h"

namespace
{
// The name form: this marker in the upper 16 bits, the name's byte count
// (with its terminator) in the lower 16.
const uint32_t kNameMarker = 0x80800000u;
const int kNameBufferSize = 1024;
} // namespace

CActivityDataOps* CActivityDataOps::GetInstance()
{
	static CActivityDataOps instance;
	return &instance;
}

void CActivityDataOps::Save(const SaveRestoreFieldInfo_t& fieldInfo, ISave* save)
{
	const int32_t* activity = static_cast<const int32_t*>(fieldInfo.pField);
	const char* name = ActivityList_NameForIndex(*activity);
	// No activity has the name of "none" (-1): under activity 0's name it would come back as
	// ACT_RESET, another activity. Its number goes instead, which a restore reads back as it is.
	if (!name && *activity < 0 && (static_cast<uint32_t>(*activity) & 0xFFFF0000u) != kNameMarker)
	{
		int value = *activity;
		save->WriteInt(&value);
		return;
	}
	if (!name)
		name = ActivityList_NameForIndex(0);
	if (!name)
		name = "ACT_RESET";
	int header = static_cast<int>(kNameMarker | static_cast<uint32_t>(strlen(name) + 1));
	save->WriteInt(&header);
	save->WriteString(name);
}

void CActivityDataOps::Restore(const SaveRestoreFieldInfo_t& fieldInfo, IRestore* restore)
{
	int32_t* activity = static_cast<int32_t*>(fieldInfo.pField);
	uint32_t value = static_cast<uint32_t>(restore->ReadInt());
	if ((value & 0xFFFF0000u) != kNameMarker)
	{
		*activity = static_cast<int32_t>(value);
		return;
	}
	// The stream advances past the whole name; a longer one is cut to the buffer.
	int length = static_cast<int>(value & 0xFFFF);
	char name[kNameBufferSize] = {};
	if (length > 0 && restore->ReadString(name, sizeof(name), length) <= 0)
	{
		// The name lies beyond the data: nothing sensible can be stored but the empty value.
		*activity = 0;
		return;
	}
	int id = ActivityList_IndexForName(name);
	*activity = id < 0 ? 0 : id;
}

bool CActivityDataOps::IsEmpty(const SaveRestoreFieldInfo_t& fieldInfo)
{
	return *static_cast<const int32_t*>(fieldInfo.pField) == 0;
}

void CActivityDataOps::MakeEmpty(const SaveRestoreFieldInfo_t& fieldInfo)
{
	*static_cast<int32_t*>(fieldInfo.pField) = 0;
}
