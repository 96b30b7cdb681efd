#pragma once
// A lighting origin placed relative to a landmark: a model that names it as its
// lighting origin is lit as if it stood where the landmark's offset puts it.
#include "client/entry/c_baseentity.h"

class C_InfoLightingRelative final : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_InfoLightingRelative);
	const char* GetNetworkClassName() const override { return "C_InfoLightingRelative"; }

	// This entity's transform times the inverse of the landmark's; the identity without a landmark.
	void GetLightingOriginTransform(Matrix3x4& transform);

	CHandleBase m_hLightingLandmark;
};
