#pragma once
// The carry tests' level: the hand weapons' range with the gravity gun known,
// props made where the test wants them.
#include "server/weapons/hand_weapons_test_util.h"

class CBaseEntity;
class CPhysicsProp;
struct Vector;
struct QAngle;

class CarryTest : public HandWeaponTest
{
protected:
	void SetUp() override;
	// A "prop_physics" of the model at the point, spawned and activated.
	CPhysicsProp* SpawnProp(const char* model, const Vector& origin);
	// As the hand weapons' EyeAt, and the player's next commands look the same way.
	void EyeAt(const Vector& eye, const QAngle& angles);
	void Look(const QAngle& angles);
	// Any entity class at the point, spawned and activated.
	CBaseEntity* SpawnEntity(const char* className, const Vector& origin);
};
