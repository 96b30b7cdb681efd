/*
 * Supplies a box-shaped target that records the damage it is dealt, and gathers the effects and
 * sounds a test caused.
 */
#include "server/entity/damage_test_util.h"

#include "server/effects/temp_entities.h"
#include "server/entry/entityfactory.h"

QV_ENTITY_FACTORY(test_damage_target, CDamageTarget);

int CDamageTarget::OnTakeDamage(const CTakeDamageInfo& info)
{
	m_taken.push_back(info);
	// Read before the base class handles the damage, so it shows the host the caller had
	// suppressed.
	m_hostDuringDamage = g_pTempEntsSystem->GetSuppressHost();
	return BaseClass::OnTakeDamage(info);
}

CDamageTarget* CreateDamageTarget(const char* tag, const Vector& origin, float half, float height)
{
	// The cast depends on the factory registered above under this same class name.
	auto* target = static_cast<CDamageTarget*>(CreateTestEntity(tag, "test_damage_target"));
	target->SetSolid(SHAPE_BBOX);
	target->SetCollisionBounds(Vector(-half, -half, 0), Vector(half, half, height));
	target->SetAbsOrigin(origin);
	target->SetMoveType(MOVETYPE_WALK);
	target->SetTakeDamage(DAMAGEABLE_YES);
	target->SetMaxHealth(100);
	target->SetHealth(100);
	return target;
}

std::vector<std::string> EffectLines(const char* prefix)
{
	std::vector<std::string> lines = TempEntLines(prefix);
	for (const std::string& line : AISoundLines(prefix))
		lines.push_back(line);
	return lines;
}
