#pragma once
// Brush entities that need more on the client than the base entity gives:
// doors with water, windows into the next area, brushes that vanish with
// distance, monitors, occluders and track trains.
#include <cstdint>

#include "client/entry/c_baseentity.h"

// A window into the next area that turns opaque with distance, so the area behind need not be drawn.
class C_FuncAreaPortalWindow : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_FuncAreaPortalWindow() = default;

	// The window's opacity from the current view: the translucency limit up close, 1 far away.
	float GetTranslucency();
	// The window at its opacity, then the background brush behind it opaque.
	int DrawModel(int flags) override;
	bool IsTransparent() override { return true; }
	void ComputeFxBlend() override { m_nFxBlend = 255; }
	bool ShouldReceiveProjectedTextures(int) override { return false; }

	float m_flFadeStartDist = 0.0f;
	float m_flFadeDist = 0.0f;
	float m_flTranslucencyLimit = 0.0f;
	int32_t m_iBackgroundModelIndex = -1;
};

// A train on a track: its sound comes from the nearest point along its length.
class C_FuncTrackTrain : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_FuncTrackTrain() = default;

	// On arrival the train learns its long axis, length and radius from its box.
	void OnDataChanged(DataUpdateKind updateType) override;
	// Where the train's sound comes from: the point of its length nearest the listener (the
	// main view), its radius and its angles, each when asked for. False while dormant.
	bool GetSoundSpatialization(SoundSpatialization& info) override;

	int m_nLongAxis = 0;
	float m_flRadius = 0.0f;
	float m_flLength = 0.0f;
};

// A door's brush; the server tells it how high the water it holds waves.
class C_BaseDoor : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_BaseDoor() = default;

	float m_flWaveHeight = 0.0f;
};

// A brush that is drawn near the view and not beyond its distance; across the
// band past that distance it keeps what it was, so it changes where least seen.
class C_Func_LOD : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_Func_LOD() = default;

	bool PassesLODTest() override { return LODTest(); }
	int GetFadeAlpha() override;
	// Whether to draw the brush from the current view.
	bool LODTest();

	float m_fDisappearDist = 5000.0f;
	bool m_bLastDrawn = false;
	int m_nLastZone = 1; // 0 near, 1 far
};

// A screen whose picture a point camera renders: always drawn.
class C_FuncMonitor : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_FuncMonitor() = default;

	bool ShouldDraw() override { return true; }
};

// Hides what lies behind it from the engine's drawing; never drawn itself.
class C_FuncOccluder : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_FuncOccluder() = default;

	bool ShouldDraw() override { return false; }
	int DrawModel(int) override { return 0; }
	// Switches the engine's occluder of its index on or off.
	void OnDataChanged(DataUpdateKind updateType) override;

	bool m_bActive = false;
	int32_t m_nOccluderIndex = 0;
};
