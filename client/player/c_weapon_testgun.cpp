// "weapon_testgun" on the client: the base weapon, predicted, at the server's
// ten shots a second, so the local player sees his shots, clicks and reloads at once.
#include "client/entry/c_descfield.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/player/c_basecombatweapon.h"

class C_WeaponTestGun : public C_BaseCombatWeapon
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_WeaponTestGun);
	datadesc_t* GetPredictionDescMap() override;
	bool IsPredicted() const override { return true; }
	float GetFireRate() override { return 0.1f; }
};

EXTERN_RECV_TABLE(DT_BaseCombatWeapon);

QV_CLIENT_CLASS_IMPL(C_WeaponTestGun, DT_WeaponTestGun, CWeaponTestGun);
RECV_TABLE_BEGIN(C_WeaponTestGun, DT_WeaponTestGun)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseCombatWeapon)), RECV_TABLE_END()

	datadesc_t* C_WeaponTestGun::GetPredictionDescMap()
{
	// Nothing of its own: the name ties the class to "weapon_testgun" in the class map.
	static datadesc_t map = {nullptr, 0, "CWeaponTestGun", C_BaseCombatWeapon::GetPredictionDescMap(), 0, 0, 0};
	return &map;
}

// Under the server's class name, which its prediction description carries.
static C_BaseEntity* CreateTestGunByName() { return new C_WeaponTestGun; }
static const bool g_testGunMapped =
	(GetClassMap().Add("weapon_testgun", "CWeaponTestGun", static_cast<int>(sizeof(C_WeaponTestGun)),
					   CreateTestGunByName),
	 true);
