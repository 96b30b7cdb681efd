#pragma once
// Client-side prediction of the local player. Until the player and its
// movement land on the client, nothing is predicted: a packet's entities keep
// what they received.
class CPrediction
{
public:
	// After a network update, predicted entities copy their received state.
	void PostEntityPacketReceived();
};

extern CPrediction* prediction;
