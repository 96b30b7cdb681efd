#pragma once
// "point_antlion_repellant": a sphere antlions will not jump into and the
// antlion spawners will not place antlions in, while it is enabled. The
// enabled ones sit on one server-wide list.
#include "server/entity/pointentity.h"

class CAntlionRepellant : public CPointEntity
{
public:
	QV_CLASS(CAntlionRepellant, CPointEntity);
	DATA_DECLARE();

	~CAntlionRepellant() override;
	void Spawn() override;
	void OnRestore() override;
	void InputEnable(InputData& data);
	void InputDisable(InputData& data);
	float GetRepelRadius() const { return m_bEnabled ? m_flRepelRadius : 0.0f; }
	void SetRadius(float radius) { m_flRepelRadius = radius; }

	// False when the position lies inside an enabled repellant's sphere.
	static bool IsPositionRepellantFree(const Vector& position);
	// How many repellants are listed now.
	static int ListedCount();

	float m_flRepelRadius = 0.0f;
	bool m_bEnabled = false;

private:
	void AddToList();
	void RemoveFromList();
};
