// Effect entity classes that exist by name before their behaviour: a bullet
// under water ("waterbullet"), made by class name and otherwise doing nothing.
// Stand-in: waits for CWaterBullet::BulletThink.
#include "server/entry/entityfactory.h"
#include "server/entity/baseentity.h"

namespace
{
class CWaterBullet : public CBaseEntity
{
public:
	QV_CLASS(CWaterBullet, CBaseEntity);
};
} // namespace

QV_ENTITY_FACTORY(waterbullet, CWaterBullet);
