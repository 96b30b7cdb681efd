#pragma once
// "player_pickup": the carry of an object in the player's hands with the use
// key. It lives while the object is carried, is the player's use entity and is
// driven through its use operation every think; every way of letting go ends
// in Shutdown, which gives the player his sprint, HUD and weapon back.
#include "server/entity/baseentity.h"
#include "server/weapons/grab_controller.h"

class CBasePlayer;

class CPlayerPickupController : public CBaseEntity
{
public:
	QV_CLASS(CPlayerPickupController, CBaseEntity);
	DATA_DECLARE();

	~CPlayerPickupController() override;

	void OnRestore() override;
	bool OnControls(CBaseEntity*) override { return true; }
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void VPhysicsUpdate(IPhysicsObject*) override {}
	void VPhysicsShadowUpdate(IPhysicsObject*) override {}

	void Init(CBasePlayer* player, CBaseEntity* object);
	void Shutdown(bool thrown);

	CGrabController& GetGrabController() { return m_grabController; }
	CBasePlayer* GetPlayer() const { return m_pPlayer; }

	CGrabController m_grabController;
	CBasePlayer* m_pPlayer = nullptr;
};
