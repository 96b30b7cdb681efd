#pragma once
// A flat brush of glass or tile that breaks pane by pane: whole it is an
// ordinary breakable; its first real hit turns it into a grid of panes about
// 12 units square, and panes that lose their support crumble or fall out.
#include "server/entity/sendprop.h"
#include "server/world/breakable.h"

class CBreakableSurface : public CBreakable
{
public:
	QV_CLASS(CBreakableSurface, CBreakable);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	static constexpr int kMaxPanes = 16; // a side
	enum
	{
		kSurfaceGlass = 0,
		kSurfaceTile = 1,
	};

	void Spawn() override;
	void Precache() override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;

	void BreakSurface(CBaseEntity* breaker, const Vector& direction);
	// The fractional pane coordinates of a world point.
	void PanePos(const Vector& point, float* across, float* up) const;
	// The world position of a pane's corner.
	Vector PanePosition(int across, int up) const;
	bool InRange(int across, int up) const;
	// Out-of-range panes count as broken.
	bool IsBroken(int across, int up) const;
	void SetSupport(int across, int up, float value);
	float GetSupport(int across, int up) const;
	float ComputeSupport(int across, int up) const;
	void BreakPane(int across, int up);
	bool ShatterPane(int across, int up, const Vector& push, const Vector& pushPosition);
	void DropPane(int across, int up);
	void BreakAllPanes();
	void CreateShards(const Vector& position, const QAngle& angles, const Vector& push, const Vector& pushPosition,
					  float width, float height);

	void BreakThink();
	void SurfaceTouch(CBaseEntity* other);
	void InputShatter(InputData& data);

	int m_nNumWide = 0;
	int m_nNumHigh = 0;
	float m_flPanelWidth = 0.0f;
	float m_flPanelHeight = 0.0f;
	Vector m_vNormal;
	Vector m_vCorner;
	bool m_bIsBroken = false;
	int m_nSurfaceType = kSurfaceGlass;
	int m_nNumBrokenPanes = 0;
	float m_flSupport[kMaxPanes * kMaxPanes] = {};
	int m_nFragility = 0;
	Vector m_vLLVertex;
	Vector m_vULVertex;
	Vector m_vLRVertex;
	Vector m_vURVertex;
	int m_nQuadError = 0;
	bool m_RawPanelBitVec[kMaxPanes * kMaxPanes] = {};

private:
	// Every networked field changes here, so that the clients hear of each change.
	template <class T> void SetNetworkField(T& field, const T& value)
	{
		if (field == value)
			return;
		field = value;
		NetworkStateChanged();
	}
	// The width and height directions of the panes: right and up of the reversed normal.
	// The angles of the reversed normal: the way the face looks, from which its axes come.
	QAngle FacingAngles() const;
	void PaneAxes(Vector* width, Vector* height) const;
};
