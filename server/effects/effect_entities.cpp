// Effect entity classes that exist by name before their behaviour: a bullet
// under water ("waterbullet") and the temporary-entity tester ("te_tester").
// Each is made by class name and otherwise does nothing.
// Stand-in: waits for CBaseTempEntity.
#include "server/entry/entityfactory.h"
#include "server/entity/pointentity.h"

namespace
{
class CWaterBullet : public CBaseEntity
{
public:
	QV_CLASS(CWaterBullet, CBaseEntity);
};

class CTempEntTester : public CPointEntity
{
public:
	QV_CLASS(CTempEntTester, CPointEntity);
};
} // namespace

QV_ENTITY_FACTORY(waterbullet, CWaterBullet);
QV_ENTITY_FACTORY(te_tester, CTempEntTester);
