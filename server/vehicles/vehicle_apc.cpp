// The armoured car's guns as its NPC driver sees them.
#include "server/vehicles/vehicle_apc.h"

#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "shared/entry/usercmd.h"

namespace
{
float Now() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }

class CAPCServerVehicle : public CFourWheelServerVehicle
{
public:
	CPropAPCStandIn* APC() { return static_cast<CPropAPCStandIn*>(m_pVehicle); }
	bool NPC_HasPrimaryWeapon() override { return true; }
	bool NPC_HasSecondaryWeapon() override { return true; }
	void NPC_AimPrimaryWeapon(const Vector& target) override { APC()->AimPrimaryWeapon(target); }
	// The rockets are aimed at an entity, through the car itself.
	void NPC_AimSecondaryWeapon(const Vector&) override {}
	void Weapon_PrimaryRanges(float* minRange, float* maxRange) override
	{
		*minRange = 0.0f;
		*maxRange = 1250.0f;
	}
	void Weapon_SecondaryRanges(float* minRange, float* maxRange) override
	{
		*minRange = 1250.0f;
		*maxRange = 5500.0f;
	}
	float Weapon_PrimaryCanFireAt() override { return APC()->MachineGunTime(); }
	float Weapon_SecondaryCanFireAt() override { return APC()->RocketTime(); }
};
} // namespace

QV_ENTITY_FACTORY(prop_vehicle_apc, CPropAPCStandIn);

void CPropAPCStandIn::CreateServerVehicle()
{
	m_pServerVehicle = new CAPCServerVehicle();
	m_pServerVehicle->SetVehicle(this);
}

void CPropAPCStandIn::AimPrimaryWeapon(const Vector& point)
{
	m_vecPrimaryAim = point;
	m_bInFiringCone = true;
}

void CPropAPCStandIn::DriveVehicle(float frameTime, CUserCmd* command, int buttonsPressed, int buttonsReleased)
{
	BaseClass::DriveVehicle(frameTime, command, buttonsPressed, buttonsReleased);
	const int buttons = command ? command->buttons : 0;
	const float now = Now();
	if ((buttons & BUTTON_ATTACK) && m_flMachineGunTime <= now)
	{
		++m_nMachineGunShots;
		m_flMachineGunTime = now + kMachineGunInterval;
	}
	if ((buttons & BUTTON_ATTACK2) && m_flRocketTime <= now)
	{
		++m_nRocketShots;
		m_flRocketTime = now + kRocketInterval;
	}
}
