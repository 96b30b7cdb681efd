#pragma once
// The client side of "point_tesla": each message from the server is a burst
// of arcs; its sound plays at once and its arcs are drawn at the next think,
// every burst that arrived since, in arrival order.
#include <vector>

#include "client/effects/fx_tesla.h"
#include "client/entry/c_baseentity.h"

class C_Tesla : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();

	const char* GetNetworkClassName() const override { return "C_Tesla"; }
	// A message cut short is dropped whole.
	void ReceiveMessage(int classID, CBitBufferReader& message) override;
	void ClientThink() override;

	const std::vector<TeslaInfo>& PendingArcs() const { return m_QueuedCommands; }

	char m_SoundName[64] = {};
	char m_iszSpriteName[256] = {};

private:
	std::vector<TeslaInfo> m_QueuedCommands;
};

// Reads one burst: false (and nothing filled) when the message ends early.
bool ReadTeslaMessage(CBitBufferReader& message, TeslaInfo& info);
