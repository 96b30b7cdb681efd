#pragma once
// Runs the server linked into the test under the host with four client slots,
// one level per test; the tests connect the clients they need.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host_clients.h"

class CBasePlayer;
class CQvHost;

CQvHost& ClientsTestHost();

class ClientsLevelTest : public ::testing::Test
{
public:
	static constexpr int kSlots = 4;

protected:
	void SetUp() override;
	void TearDown() override;
	void RunTicks(int count);
	// Connects a client and answers its player.
	CBasePlayer* Connect(int client, const char* name = "Player");
	CHostClients& Clients();
	void Console(const std::string& line);
};
