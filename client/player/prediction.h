#pragma once
#include "brodel1/math/vector.h"

// Client-side prediction of the local player. Until the player and its
// movement land on the client, nothing is predicted: a packet's entities keep
// what they received.
class CPrediction
{
public:
	// After a network update, predicted entities copy their received state.
	void PostEntityPacketReceived();
	// The view the local player looks along between commands (each extra mouse sample).
	void SetLocalViewAngles(const QAngle& angles) { m_LocalViewAngles = angles; }
	const QAngle& GetLocalViewAngles() const { return m_LocalViewAngles; }

private:
	QAngle m_LocalViewAngles;
};

extern CPrediction* prediction;
