#pragma once
// The debugging entity that shows what a line trace meets: a white line along
// the entity's forward direction to the trace's end, a green cube where it hit
// something and a red cube where it left solid.
#include "client/entry/c_baseentity.h"

class IMaterial;

class C_TestTraceline : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_TestTraceline();

	void OnDataChanged(DataUpdateKind updateType) override;
	bool ShouldDraw() override { return true; }
	int DrawModel(int flags) override;

	// As received: the entity takes them as its place after each update. Its parent comes
	// through the entity's own move-parent handle.
	Vector m_vecTraceOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_angTraceRotation{0.0f, 0.0f, 0.0f};

private:
	IMaterial* m_pWireframe = nullptr;
};
