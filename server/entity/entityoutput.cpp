#include "server/entity/entityoutput.h"

#include "server/entity/datadesc.h"
#include "server/entity/saverestore_ops.h"

// Connections arrive with the input/output system; until then an output holds none.
COutputEvent::~COutputEvent() = default;

int COutputEvent::NumberOfElements() const { return m_ActionList ? 1 : 0; }

namespace
{
class CEventsSaveDataOps final : public CDefSaveRestoreOps
{
public:
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		return static_cast<COutputEvent*>(info.pField)->NumberOfElements() == 0;
	}
};
CEventsSaveDataOps g_EventsSaveDataOps;
} // namespace

ISaveRestoreOps* GetEventsSaveDataOps() { return &g_EventsSaveDataOps; }
