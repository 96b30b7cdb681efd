#include "server/ai/ai_saverestore.h"

#include "server/entity/saverestore_blockset.h"

namespace
{
class CAI_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "AI"; }
};
CAI_SaveRestoreBlockHandler g_AI_SaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler* GetAISaveRestoreBlockHandler() { return &g_AI_SaveRestoreBlockHandler; }
