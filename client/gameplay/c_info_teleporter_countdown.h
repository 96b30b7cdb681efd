#pragma once
// A teleporter's countdown on the client: the entities are listed in the order
// they were made and draw nothing; the in-world monitors of the type
// "teleport_countdown_screen" show the first running one's seconds left, or blink
// a malfunction notice while it is disabled.
#include "brodel1/containers/utlfixedlinkedlist.h"
#include "client/entities/c_panexscreen.h"
#include "client/entry/c_baseentity.h"

namespace panex
{
class Label;
}

class C_InfoTeleporterCountdown : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_InfoTeleporterCountdown();
	~C_InfoTeleporterCountdown() override;
	bool ShouldDraw() override { return false; }

	bool m_bCountdownStarted = false;
	bool m_bDisabled = false;
	float m_flStartTime = 0.0f;
	float m_flTimeRemaining = 0.0f;
};

// Every countdown entity from its construction to its destruction, oldest first.
CUtlFixedLinkedList<C_InfoTeleporterCountdown*>& TeleporterCountdownList();

class CTeleportCountdownScreen : public CPanexScreenPanel
{
public:
	CTeleportCountdownScreen(panex::Panel* parent, const char* panelName);
	~CTeleportCountdownScreen() override;
	bool Init(KeyValues* keyValues, PanexScreenInitData_t* initData) override;
	void OnTick() override;

	panex::Label* m_pTimeRemainingTitleLabel = nullptr;
	panex::Label* m_pTimeRemainingLabel = nullptr;
	panex::Label* m_pMalfunctionLabel = nullptr;
};
