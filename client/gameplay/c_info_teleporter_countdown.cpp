/*
 * Shows a teleporter's remaining seconds on in-world monitors. Countdown entities link themselves
 * into one shared list, and the receive table fills in their state. On every tick a monitor picks
 * the first started entity, compares its start time with the client clock and sets up to three
 * labels. The monitor only reads the entities, and it needs a successful Init first, which finds
 * the labels and asks for the ticks.
 */
#include "client/gameplay/c_info_teleporter_countdown.h"

#include <cstdio>

#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "client/view/cliententitylist.h"
#include "client/view/panelmetaclassmgr.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ipanex.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_InfoTeleporterCountdown, DT_InfoTeleporterCountdown, CInfoTeleporterCountdown);
RECV_TABLE_BEGIN(C_InfoTeleporterCountdown, DT_InfoTeleporterCountdown)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropInt(RECV_MEMBER(m_bCountdownStarted)), RecvPropInt(RECV_MEMBER(m_bDisabled)),
	RecvPropFloat(RECV_MEMBER(m_flStartTime)), RecvPropFloat(RECV_MEMBER(m_flTimeRemaining)),
RECV_TABLE_END()

CUtlFixedLinkedList<C_InfoTeleporterCountdown*>& TeleporterCountdownList()
{
	// Built on first use, so a countdown constructed at any moment finds the list ready.
	static CUtlFixedLinkedList<C_InfoTeleporterCountdown*> list;
	return list;
}

C_InfoTeleporterCountdown::C_InfoTeleporterCountdown() { TeleporterCountdownList().AddToTail(this); }

// The monitors dereference each pointer in the list, so an entity must not outstay its own
// destruction there.
C_InfoTeleporterCountdown::~C_InfoTeleporterCountdown() { TeleporterCountdownList().FindAndRemove(this); }

// --- the monitor ---------------------------------------------------------------------------

namespace
{
CPanelFactory<CTeleportCountdownScreen, PanexScreenInitData_t> g_TeleportCountdownScreenFactory(
	"teleport_countdown_screen");

// Only the started flag counts: a countdown that is started but disabled still wins over a later
// one that is running.
C_InfoTeleporterCountdown* FirstStartedCountdown()
{
	CUtlFixedLinkedList<C_InfoTeleporterCountdown*>& list = TeleporterCountdownList();
	for (auto i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
		if (list[i]->m_bCountdownStarted)
			return list[i];
	return nullptr;
}

void ShowLabel(panex::Label* label, bool visible)
{
	if (label)
		label->SetVisible(visible);
}

// Gives null both for a missing child and for one that is not a label; ShowLabel accepts either.
panex::Label* ChildLabel(panex::Panel* panel, const char* name)
{
	return dynamic_cast<panex::Label*>(panel->FindChildByName(name));
}
} // namespace

CTeleportCountdownScreen::CTeleportCountdownScreen(panex::Panel* parent, const char* panelName)
	: CPanexScreenPanel(parent, panelName)
{
}

CTeleportCountdownScreen::~CTeleportCountdownScreen() = default;

bool CTeleportCountdownScreen::Init(KeyValues* keyValues, PanexScreenInitData_t* initData)
{
	// If the base fails, no tick is requested and the label pointers stay null.
	if (!CPanexScreenPanel::Init(keyValues, initData))
		return false;
	if (panex::IPanex* core = panex::GetCore())
		core->AddTickSignal(GetPanelHandle(), 0);
	m_pTimeRemainingTitleLabel = ChildLabel(this, "TimeRemainingTitle");
	m_pTimeRemainingLabel = ChildLabel(this, "TimeRemaining");
	m_pMalfunctionLabel = ChildLabel(this, "MalfunctionLabel");
	return true;
}

void CTeleportCountdownScreen::OnTick()
{
	CPanexScreenPanel::OnTick();
	C_InfoTeleporterCountdown* countdown = FirstStartedCountdown();
	// The handle gives null once the monitor's own entity is gone, and the labels are then hidden
	// even if a countdown is running.
	if (!m_hEntity.Get() || !countdown)
	{
		ShowLabel(m_pTimeRemainingTitleLabel, false);
		ShowLabel(m_pTimeRemainingLabel, false);
		ShowLabel(m_pMalfunctionLabel, false);
		return;
	}
	const float now = ClientCurTime();
	const bool show = !countdown->m_bDisabled;
	ShowLabel(m_pTimeRemainingTitleLabel, show);
	ShowLabel(m_pTimeRemainingLabel, show);
	// Blinks by whole seconds of the clock: shown at 103.4, since 103 is odd, and hidden at 104.4.
	ShowLabel(m_pMalfunctionLabel, countdown->m_bDisabled && (static_cast<int>(now) & 1) != 0);
	if (!show || !m_pTimeRemainingLabel)
		return;
	// A start time still ahead of the clock counts as no time elapsed, so the display never
	// exceeds the full length.
	float elapsed = now - countdown->m_flStartTime;
	if (elapsed < 0.0f)
		elapsed = 0.0f;
	// The added half makes the cast below round to the nearest second. With 10 seconds from 100,
	// at 103.4 this is 7.1 and prints 7; at 109.6 it is 0.9 and prints 0.
	const float left = countdown->m_flTimeRemaining - elapsed + 0.5f;
	// A damaged length (not a number, or beyond an int) shows as none left.
	const int seconds = left > 0.0f && left < 2147483520.0f ? static_cast<int>(left) : 0;
	char text[32];
	std::snprintf(text, sizeof(text), "%d", seconds);
	m_pTimeRemainingLabel->SetText(text);
}
