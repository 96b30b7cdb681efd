#pragma once
// A sequence of up to ten full-screen overlay materials shown one after the
// other, each for its own time, through the view renderer's screen-overlay slot.
// The server sets the list, the start signal and the overlay it wants; the
// client plays the sequence with its own think.
#include "client/entry/c_baseentity.h"

class C_EnvScreenOverlay : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	static constexpr int kMaxOverlays = 10;
	static constexpr int kNameSize = 256;

	void PreDataUpdate(DataUpdateKind updateType) override;
	void PostDataUpdate(DataUpdateKind updateType) override;
	void ClientThink() override;

	void StartOverlays();
	void StopOverlays();
	// Shows the current overlay for its time; past the list, at an empty name or at an index
	// outside it, the sequence stops.
	void StartCurrentOverlay();

	// Received.
	char m_iszOverlayNames[kMaxOverlays][kNameSize] = {};
	float m_flOverlayTimes[kMaxOverlays] = {};
	float m_flStartTime = 0.0f;
	int m_iDesiredOverlay = 0;
	bool m_bIsActive = false;

	// Client side.
	bool m_bWasActive = false;
	int m_iCachedDesiredOverlay = 0;
	int m_iCurrentOverlay = 0;
	float m_flCurrentOverlayTime = 0.0f; // the current overlay's end, -1 while it has none
};
