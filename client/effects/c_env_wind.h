#pragma once
// The level's wind on the client: the server sends only the seed, the start and
// the limits, and this runs the same gusts from them, so whatever reads the wind
// here sees what the server sees.
#include "client/entry/c_baseentity.h"
#include "shared/effects/env_wind_shared.h"

class C_EnvWind : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	const char* GetNetworkClassName() const override { return "C_EnvWind"; }

	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;
	bool ShouldDraw() override { return false; }

	CEnvWindShared m_EnvWindShared;
};
