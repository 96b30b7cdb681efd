// The base game's weapon classes on the client that are only their network
// identities: the weapon behaviour is the common weapon's and the base game's
// weapon base; the physics cannon and the stun stick draw effects of their own
// and have files of their own.
#include "client/gameplay/c_basekrcombatweapon.h"
#include "client/gameplay/kr_weapon_identity.h"

// Nineteen classes follow, each named with its direct base. The same nineteen come back in the
// same order in the identity list and the map-name list below, so a weapon added, renamed or
// removed here needs the same change in both.
KR_WEAPON_CLASS(C_WeaponCycler, C_BaseCombatWeapon);
KR_WEAPON_CLASS(C_WeaponCubemap, C_BaseCombatWeapon);
// The two classes above sit directly on C_BaseCombatWeapon. From here on no class does, so
// behaviour added to C_BaseKRCombatWeapon does not reach those two.
KR_WEAPON_CLASS(C_WeaponBinoculars, C_BaseKRCombatWeapon);
KR_WEAPON_CLASS(C_WeaponBugBait, C_BaseKRCombatWeapon);
KR_WEAPON_CLASS(C_Flaregun, C_BaseKRCombatWeapon);
KR_WEAPON_CLASS(C_WeaponMirabet, C_BaseKRCombatWeapon);
KR_WEAPON_CLASS(C_WeaponGaussGun, C_BaseKRCombatWeapon);
KR_WEAPON_CLASS(C_WeaponIlvaneGun, C_KRSelectFireMachineGun);
// The base is itself a particular weapon rather than a general one. It must be a complete type by
// this point, and it has to come from the included headers because it is not declared in this
// list.
KR_WEAPON_CLASS(C_WeaponCitizenSuitcase, C_WeaponCitizenPackage);
// Built on C_KRMachineGun, while C_WeaponSMG1 and C_WeaponIlvaneGun take C_KRSelectFireMachineGun,
// so the tables named for them below differ in the same way.
KR_WEAPON_CLASS(C_WeaponAR2, C_KRMachineGun);
KR_WEAPON_CLASS(C_WeaponFrag, C_BaseKRCombatWeapon);
KR_WEAPON_CLASS(C_WeaponRPG, C_BaseKRCombatWeapon);
KR_WEAPON_CLASS(C_WeaponPistol, C_BaseKRCombatWeapon);
KR_WEAPON_CLASS(C_WeaponShotgun, C_BaseKRCombatWeapon);
KR_WEAPON_CLASS(C_WeaponSMG1, C_KRSelectFireMachineGun);
KR_WEAPON_CLASS(C_Weapon357, C_BaseKRCombatWeapon);
KR_WEAPON_CLASS(C_WeaponCrossbow, C_BaseKRCombatWeapon);
KR_WEAPON_CLASS(C_Weapon_SLAM, C_BaseKRCombatWeapon);
// C_WeaponStunStick has this same base but declares members of its own in its own header, so it
// has no entry in these lists.
KR_WEAPON_CLASS(C_WeaponCrowbar, C_BaseKRBludgeonWeapon);

// The second argument repeats the base given in the class list, and the fifth is the table that
// belongs to that base. The two must change together: C_WeaponAR2 on C_KRMachineGun goes with
// DT_KRMachineGun, and C_WeaponCrowbar on C_BaseKRBludgeonWeapon with DT_BaseKRBludgeonWeapon.
KR_WEAPON_IDENTITY(C_WeaponCycler, C_BaseCombatWeapon, CWeaponCycler, DT_WeaponCycler, DT_BaseCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponCubemap, C_BaseCombatWeapon, CWeaponCubemap, DT_WeaponCubemap, DT_BaseCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponBinoculars, C_BaseKRCombatWeapon, CWeaponBinoculars, DT_WeaponBinoculars,
				   DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponBugBait, C_BaseKRCombatWeapon, CWeaponBugBait, DT_WeaponBugBait, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_Flaregun, C_BaseKRCombatWeapon, CFlaregun, DT_Flaregun, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponMirabet, C_BaseKRCombatWeapon, CWeaponMirabet, DT_WeaponMirabet, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponGaussGun, C_BaseKRCombatWeapon, CWeaponGaussGun, DT_WeaponGaussGun, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponIlvaneGun, C_KRSelectFireMachineGun, CWeaponIlvaneGun, DT_WeaponIlvaneGun,
				   DT_KRSelectFireMachineGun)
KR_WEAPON_IDENTITY(C_WeaponCitizenSuitcase, C_WeaponCitizenPackage, CWeaponCitizenSuitcase, DT_WeaponCitizenSuitcase,
				   DT_WeaponCitizenPackage)
KR_WEAPON_IDENTITY(C_WeaponAR2, C_KRMachineGun, CWeaponAR2, DT_WeaponAR2, DT_KRMachineGun)
KR_WEAPON_IDENTITY(C_WeaponFrag, C_BaseKRCombatWeapon, CWeaponFrag, DT_WeaponFrag, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponRPG, C_BaseKRCombatWeapon, CWeaponRPG, DT_WeaponRPG, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponPistol, C_BaseKRCombatWeapon, CWeaponPistol, DT_WeaponPistol, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponShotgun, C_BaseKRCombatWeapon, CWeaponShotgun, DT_WeaponShotgun, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponSMG1, C_KRSelectFireMachineGun, CWeaponSMG1, DT_WeaponSMG1, DT_KRSelectFireMachineGun)
KR_WEAPON_IDENTITY(C_Weapon357, C_BaseKRCombatWeapon, CWeapon357, DT_Weapon357, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponCrossbow, C_BaseKRCombatWeapon, CWeaponCrossbow, DT_WeaponCrossbow, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_Weapon_SLAM, C_BaseKRCombatWeapon, CWeapon_SLAM, DT_Weapon_SLAM, DT_BaseKRCombatWeapon)
KR_WEAPON_IDENTITY(C_WeaponCrowbar, C_BaseKRBludgeonWeapon, CWeaponCrowbar, DT_WeaponCrowbar, DT_BaseKRBludgeonWeapon)

KR_WEAPON_MAP_NAME("cycler_weapon", C_WeaponCycler, CWeaponCycler);
KR_WEAPON_MAP_NAME("weapon_cubemap", C_WeaponCubemap, CWeaponCubemap);
KR_WEAPON_MAP_NAME("weapon_binoculars", C_WeaponBinoculars, CWeaponBinoculars);
KR_WEAPON_MAP_NAME("weapon_bugbait", C_WeaponBugBait, CWeaponBugBait);
KR_WEAPON_MAP_NAME("weapon_flaregun", C_Flaregun, CFlaregun);
KR_WEAPON_MAP_NAME("weapon_mirabet", C_WeaponMirabet, CWeaponMirabet);
// The map name is written out because it does not follow from the class name by a rule:
// C_WeaponGaussGun is weapon_gauss, C_Flaregun gains a weapon_ prefix, and C_WeaponCycler is
// cycler_weapon.
KR_WEAPON_MAP_NAME("weapon_gauss", C_WeaponGaussGun, CWeaponGaussGun);
KR_WEAPON_MAP_NAME("weapon_ilvanegun", C_WeaponIlvaneGun, CWeaponIlvaneGun);
KR_WEAPON_MAP_NAME("weapon_citizensuitcase", C_WeaponCitizenSuitcase, CWeaponCitizenSuitcase);
KR_WEAPON_MAP_NAME("weapon_ar2", C_WeaponAR2, CWeaponAR2);
KR_WEAPON_MAP_NAME("weapon_frag", C_WeaponFrag, CWeaponFrag);
KR_WEAPON_MAP_NAME("weapon_rpg", C_WeaponRPG, CWeaponRPG);
KR_WEAPON_MAP_NAME("weapon_pistol", C_WeaponPistol, CWeaponPistol);
KR_WEAPON_MAP_NAME("weapon_shotgun", C_WeaponShotgun, CWeaponShotgun);
KR_WEAPON_MAP_NAME("weapon_smg1", C_WeaponSMG1, CWeaponSMG1);
KR_WEAPON_MAP_NAME("weapon_357", C_Weapon357, CWeapon357);
KR_WEAPON_MAP_NAME("weapon_crossbow", C_WeaponCrossbow, CWeaponCrossbow);
KR_WEAPON_MAP_NAME("weapon_slam", C_Weapon_SLAM, CWeapon_SLAM);
KR_WEAPON_MAP_NAME("weapon_crowbar", C_WeaponCrowbar, CWeaponCrowbar);
