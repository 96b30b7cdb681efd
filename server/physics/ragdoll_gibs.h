#pragma once
// Bodies and pieces the physics glue makes of a dead character. No ragdoll is
// made and no gibs are thrown, so callers fall back to what they do without them.
// Stand-in: waits for CRagdollProp, CGib.
class CBaseAnimating;
class CBaseEntity;
class CTakeDamageInfo;

enum GibType_e
{
	GIB_HUMAN = 0,
	GIB_ALIEN = 1,
};

// A "prop_ragdoll" posed like the character; null while there are none.
inline CBaseEntity* CreateServerRagdoll(CBaseAnimating*, int /*forceBone*/, const CTakeDamageInfo&,
										int /*collisionGroup*/, bool /*replaceCharacter*/)
{
	return nullptr;
}
inline void ThrowRandomGibs(CBaseEntity* /*victim*/, int /*count*/, GibType_e) {}
inline void SpawnHeadGib(CBaseEntity* /*victim*/) {}
