#pragma once
// A vehicle the local player sits in, as the player, prediction and HUD reach
// it: who sits where, where a seat's eyes are, what the seat lets the player
// do with his own weapons, and the vehicle's ammunition. The driveable vehicles
// implement it.
class C_BaseEntity;
class C_BasePlayer;
class CUserCmd;
class IMoveHelper;
class PlayerMoveData;
struct Vector;
struct QAngle;

// What every vehicle answers, the server's in its own terms too: who sits where, the seats' eyes,
// their weapons and the movement hooks.
class IVehicle
{
public:
	virtual C_BasePlayer* PassengerForRole(int role) = 0;
	// 0 for the driver, -1 for a player not aboard.
	virtual int RoleOfPassenger(C_BasePlayer* player) = 0;
	virtual void SeatViewPosition(int role, Vector* eyeOrigin, QAngle* eyeAngles) = 0;
	virtual bool PassengerUsesOwnWeapons(int role) = 0;
	virtual void SetupMove(C_BasePlayer* player, CUserCmd* cmd, IMoveHelper* helper, PlayerMoveData* move) = 0;
	virtual void ProcessMovement(C_BasePlayer* player, PlayerMoveData* move) = 0;
	virtual void FinishMove(C_BasePlayer* player, CUserCmd* cmd, PlayerMoveData* move) = 0;
	virtual void ItemPostFrame(C_BasePlayer* player) = 0;

protected:
	~IVehicle() = default;
};

class IClientVehicle : public IVehicle
{
public:
	virtual void SeatFieldOfView(float& fov) = 0;
	virtual void AdjustCommandView(int role, CUserCmd* cmd) = 0;
	virtual void DrawVehicleHud() = 0;
	// Whether the vehicle's own item step runs with the player's (the vehicle is predicted).
	virtual bool RunsItemPostFrame() = 0;
	virtual C_BaseEntity* GetVehicleEntity() = 0;
	virtual void GetClipPlanes(float& nearPlane, float& farPlane) = 0;
	virtual int VehicleAmmoType() = 0;
	virtual int VehicleAmmoClip() = 0;
	virtual bool VehicleAmmoUsesClips() = 0;
	virtual int VehicleAmmoCount() = 0;

protected:
	~IClientVehicle() = default;
};
