#pragma once
// The headcrab canister on the client: the flight record the server filled once
// at launch is evaluated every frame to place and turn the canister, until the
// server says it has landed.
#include "client/animation/c_baseanimating.h"
#include "shared/gameplay/env_headcrabcanister_shared.h"

class C_EnvHeadcrabCanister : public C_BaseAnimating
{
public:
	QV_CLIENT_CLASS();
	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;

	CEnvHeadcrabCanisterShared m_Shared;
	bool m_bLanded = false;
};
