#include "server/ai_navigation/ai_network.h"

CAI_Network* g_pBigAINet = nullptr;

void CAI_NetworkManager::InitializeAINetworks()
{
	if (!g_pBigAINet)
		g_pBigAINet = new CAI_Network;
}

void CAI_NetworkManager::ShutdownAINetworks()
{
	delete g_pBigAINet;
	g_pBigAINet = nullptr;
}

bool CAI_NetworkManager::NetworksLoaded() { return g_pBigAINet != nullptr; }
