#include "server/world/templates.h"

#include "server/entity/saverestore_blockset.h"

namespace
{
class CTemplate_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "Templates"; }
};
CTemplate_SaveRestoreBlockHandler g_TemplateSaveRestoreBlockHandler;
} // namespace

void Templates_LevelInit() {}
ISaveRestoreBlockHandler* GetTemplateSaveRestoreBlockHandler() { return &g_TemplateSaveRestoreBlockHandler; }
