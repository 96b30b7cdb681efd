#pragma once
// What a prop with physics tells the push-away and the client's prop code: its
// multiplayer physics mode (1 is the mode that pushes the player), its mass and
// whether it sleeps.
class IMultiplayerPhysics
{
public:
	virtual int GetMultiplayerPhysicsMode() = 0;
	virtual float GetMass() = 0;
	virtual bool IsAsleep() = 0;

protected:
	~IMultiplayerPhysics() = default;
};
