#pragma once
// The level's limit on how far detail props are seen: a client entity holding
// the two fade distances, and the one the detail-object system reads.
#include "client/entry/c_baseentity.h"

class C_EnvDetailController : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_EnvDetailController();
	~C_EnvDetailController() override;

	const char* GetNetworkClassName() const override { return "C_EnvDetailController"; }

	float m_flFadeStartDist = 0.0f;
	float m_flFadeEndDist = 0.0f;
};

// The controller made last, while it lives; null without one.
C_EnvDetailController* GetDetailController();
