// Developer entities that exercise the entity code; "handle_dummy" is a bare
// networked entity with nothing beyond the base entity's inputs and outputs.
#include "server/entity/baseentity.h"
#include "server/entry/entityfactory.h"

class CHandleDummy : public CBaseEntity
{
public:
	DECLARE_CLASS(CHandleDummy, CBaseEntity);
};
LINK_ENTITY_TO_CLASS(handle_dummy, CHandleDummy);
