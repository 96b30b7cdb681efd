#include "server/ai_behaviors/response_system.h"

#include "shared/entity/saverestore_blockset.h"

CAI_TimedSemaphore g_FriendlyTalkSemaphore;
CAI_TimedSemaphore g_HostileTalkSemaphore;

namespace
{
class CDefaultResponseSystemSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "ResponseSystem"; }
};
CDefaultResponseSystemSaveRestoreBlockHandler g_ResponseSystemSaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler* GetDefaultResponseSystemSaveRestoreBlockHandler()
{
	return &g_ResponseSystemSaveRestoreBlockHandler;
}
