#pragma once
// Entities that carry level-wide settings to the client rather than drawing:
// the point cameras that feed monitors, the level's ragdoll limit and the test
// entity for receive-table proxies.
#include <cstdint>

#include "client/entry/c_baseentity.h"

// Where the level's water turns cheap, and where it is cheap altogether.
class C_WaterLODControl : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_WaterLODControl() = default;

	bool ShouldDraw() override { return false; }
	// Hands both distances to the view renderer: of several controls the last updated wins.
	void OnDataChanged(DataUpdateKind updateType) override;

	float m_flCheapWaterStartDistance = 0.0f;
	float m_flCheapWaterEndDistance = 0.0f;
};

// The direction, colour and reach of the level's dynamic shadows.
class C_ShadowControl : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_ShadowControl() = default;

	bool ShouldDraw() override { return false; }
	// The level's shadow direction, colour and reach go to the shadow manager.
	void OnDataChanged(DataUpdateKind updateType) override;

	Vector m_shadowDirection;
	color32 m_shadowColor{};
	float m_flShadowMaxDist = 0.0f;
};

class C_PointCamera : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_PointCamera();
	~C_PointCamera() override;

	bool ShouldDraw() override { return false; }
	float GetFOV() const { return m_FOV; }
	float GetResolution() const { return m_Resolution; }
	bool IsFogEnabled() const { return m_bFogEnable; }
	void GetFogColor(uint8_t& red, uint8_t& green, uint8_t& blue) const
	{
		red = m_FogColor.r;
		green = m_FogColor.g;
		blue = m_FogColor.b;
	}
	float GetFogStart() const { return m_flFogStart; }
	float GetFogEnd() const { return m_flFogEnd; }
	bool IsActive() const { return m_bActive; }

	float m_FOV = 0.0f;
	float m_Resolution = 0.0f;
	bool m_bFogEnable = false;
	color32 m_FogColor{};
	float m_flFogStart = 0.0f;
	float m_flFogEnd = 0.0f;
	bool m_bActive = false;
	bool m_bUseScreenAspectRatio = false;
	C_PointCamera* m_pNext = nullptr;
};

// The newest point camera first; none once the level has ended.
C_PointCamera* GetPointCameraList();

class C_RagdollManager : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_RagdollManager() = default;

	void OnDataChanged(DataUpdateKind updateType) override;

	int32_t m_iMaxRagdollCount = -1;
};

class C_Test_ProxyToggle_Networkable : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_Test_ProxyToggle_Networkable();
	~C_Test_ProxyToggle_Networkable() override;

	int32_t m_WithProxy = 0;
};

// The last proxy-toggle test entity made, none once it is gone.
C_Test_ProxyToggle_Networkable* ProxyToggleInstance();
