#pragma once
// What the engine asks of the client's prediction: told of every packet's
// stages and run once a frame after the frame's command is made.
#include "brodel1/math/vector.h"

#define QV_VERSION_CLIENT_PREDICTION "VClientPrediction001"

class IPrediction
{
public:
	virtual ~IPrediction() = default;
	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	// startFrame: the server tick of the last update; validFrame: an update has arrived;
	// incomingAcknowledged: the last command the server ran; outgoingCommand: the last one made.
	virtual void Update(int startFrame, bool validFrame, int incomingAcknowledged, int outgoingCommand) = 0;
	virtual void PreEntityPacketReceived(int commandsAcknowledged, int currentWorldUpdatePacket) = 0;
	virtual void PostEntityPacketReceived() = 0;
	virtual void PostNetworkDataReceived(int commandsAcknowledged) = 0;
	virtual void OnReceivedUncompressedPacket() = 0;
	// The local player's water level, 0 (dry) to 3 (under water).
	virtual int GetWaterLevel() = 0;
	virtual void GetViewOrigin(Vector& origin) = 0;
	virtual void SetViewOrigin(Vector& origin) = 0;
	virtual void GetViewAngles(QAngle& angles) = 0;
	virtual void SetViewAngles(QAngle& angles) = 0;
	virtual void GetLocalViewAngles(QAngle& angles) = 0;
	virtual void SetLocalViewAngles(QAngle& angles) = 0;
};
