#pragma once
// Brush entities that need more on the client than the base entity gives.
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
	void OnDataChanged(DataUpdateType_t updateType) override;

	int m_nLongAxis = 0;
	float m_flRadius = 0.0f;
	float m_flLength = 0.0f;
};
