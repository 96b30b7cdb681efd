// The length of pipe one named citizen swings instead of a crowbar. It is a
// crowbar in everything but its look, and it cannot be picked up by touch.

#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/weapons/weapon_crowbar.h"

namespace
{
const char* const kPipeModel = "models/props_canal/dolppipe.mdl";
}

class CDolpsPipe : public CWeaponCrowbar
{
public:
	QV_CLASS(CDolpsPipe, CWeaponCrowbar);
	const char* GetWorldModel() const override { return kPipeModel; }
	void SetPickupTouch() override {}
};

void CNPC_Citizen::EquipDolpsPipeIfNamed()
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	if (!weapon || !weapon->ClassMatches("weapon_crowbar") || !NameMatches("dolp"))
		return;
	Weapon_Drop(weapon);
	UTIL_Remove(weapon);
	// Made under the crowbar's class name, so whatever looks for a crowbar by name finds it.
	auto* pipe = new CDolpsPipe;
	pipe->PostConstructor("weapon_crowbar");
	if (!EntityFactory_Made(pipe))
		return;
	pipe->SetName(AllocPooledString("dolp_weapon"));
	DispatchSpawn(pipe);
	pipe->Activate();
	Weapon_Equip(pipe);
}
