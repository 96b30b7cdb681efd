// Effect entity classes that exist by name before their behaviour: a bullet
// under water ("waterbullet") and the temporary-entity tester ("te_tester").
// Each is made by class name and otherwise does nothing yet.
#include "server/entry/entityfactory.h"
#include "server/entity/pointentity.h"

namespace
{
class CWaterBullet : public CBaseEntity
{
public:
	DECLARE_CLASS(CWaterBullet, CBaseEntity);
};

class CTempEntTester : public CPointEntity
{
public:
	DECLARE_CLASS(CTempEntTester, CPointEntity);
};
} // namespace

LINK_ENTITY_TO_CLASS(waterbullet, CWaterBullet);
LINK_ENTITY_TO_CLASS(te_tester, CTempEntTester);
