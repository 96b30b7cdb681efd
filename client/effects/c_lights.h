#pragma once
// The client's light entities: the lamp flare that fades with distance, the
// sun's disc and halo, the light where a spotlight beam ends, and an engine
// dynamic light with a second light where its spot hits a surface.
#include "client/effects/glow_overlay.h"
#include "client/entry/c_baseentity.h"

struct DynamicLight;

class C_LightGlowOverlay : public CGlowOverlay
{
public:
	void CalcSpriteColorAndSize(float dot, CGlowSprite* sprite, float* width, float* height, Vector* color) override;

	Vector m_vecGlowOrigin;
	Vector m_vecGlowDirection;
	int m_nMinDist = 0;
	int m_nMaxDist = 0;
	int m_nOuterMaxDist = 0;
	bool m_bOneSided = false;
};

class C_LightGlow : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_LightGlow);
	C_LightGlow() = default;

	void OnDataChanged(DataUpdateKind updateType) override;
	void NotifyShouldTransmit(TransmitChange state) override;
	bool ShouldDraw() override { return false; }

	int m_nHorizontalSize = 0;
	int m_nVerticalSize = 0;
	int m_nMinDist = 0;
	int m_nMaxDist = 0;
	int m_nOuterMaxDist = 0;
	int m_spawnflags = 0;
	float m_flGlowProxySize = 0.0f;
	C_LightGlowOverlay m_Glow;
};

class C_SunGlowOverlay : public CGlowOverlay
{
public:
	C_SunGlowOverlay()
	{
		m_bDirectional = true;
		m_bInSky = true;
	}
	void CalcSpriteColorAndSize(float dot, CGlowSprite* sprite, float* width, float* height, Vector* color) override;

	bool m_bModulateByDot = false;
};

class C_Sun : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_Sun() = default;

	void OnDataChanged(DataUpdateKind updateType) override;
	bool ShouldDraw() override { return false; }

	C_SunGlowOverlay m_Overlay;
	C_SunGlowOverlay m_GlowOverlay;
	int m_nSize = 0;
	Vector m_vDirection;
	bool m_bOn = false;
};

class C_SpotlightEnd : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_SpotlightEnd() = default;
	~C_SpotlightEnd() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;
	bool ShouldDraw() override { return false; }
	InterpVarMap* GetVarMapping() override;
	// Interpolates its own variables, with no model to ask for (the server sends it none).
	bool Interpolate(float currentTime) override;

	float m_flLightScale = 100.0f;
	float m_Radius = 0.0f;
	DynamicLight* m_pDynamicLight = nullptr;

private:
	InterpVarMap m_SpotlightVarMap;
};

class C_DynamicLight : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_DynamicLight() = default;
	~C_DynamicLight() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;
	bool ShouldDraw() override { return false; }

	uint8_t m_Flags = 0;
	uint8_t m_LightStyle = 0;
	float m_Radius = 0.0f;
	int m_Exponent = 0;
	float m_InnerAngle = 0.0f;
	float m_OuterAngle = 0.0f;
	float m_SpotRadius = 0.0f;
	DynamicLight* m_pDynamicLight = nullptr;
	DynamicLight* m_pSpotlightEnd = nullptr;
};
