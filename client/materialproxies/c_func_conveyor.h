#pragma once
// Two small networked entities that serve material proxies: a conveyor belt,
// whose speed the "ConveyorScroll" proxy turns into a scrolling texture, and a
// control that sets a variable of its parent's material to a text the server
// sends ("MaterialModify").
#include "client/entry/c_baseentity.h"

class C_FuncConveyor : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_FuncConveyor() = default;

	float GetConveyorSpeed() const { return m_flConveyorSpeed; }

	float m_flConveyorSpeed = 0.0f;
};

class IMaterial;

class C_MaterialModifyControl : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	static constexpr int kTextLength = 255;
	C_MaterialModifyControl() = default;

	// The material is looked up once, when the control arrives.
	void OnDataChanged(DataUpdateKind updateType) override;
	bool ShouldDraw() override { return false; }

	char m_szMaterialName[kTextLength] = {};
	char m_szMaterialVar[kTextLength] = {};
	char m_szMaterialVarValue[kTextLength] = {};
	IMaterial* m_pMaterial = nullptr;
};
