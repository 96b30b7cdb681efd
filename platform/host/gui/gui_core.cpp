#include "platform/host/gui/gui_core.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/gui/gui_tree.h"
#include "platform/host/gui/host_gui.h"

using panex::kNoPanel;
using panex::PanelHandle;

CGuiCore::CGuiCore(CHostGui& gui) : m_gui(gui) {}

CGuiCore::~CGuiCore() { FreeQueue(); }

bool CGuiCore::Init(InterfaceFactoryFn* factories, int factoryCount)
{
	m_running = true;
	return true;
}

void CGuiCore::Shutdown()
{
	// No frame comes after this one to delete what was marked for deletion.
	while (!m_pendingDeletions.empty())
		RunDeferredDeletions();
	FreeQueue();
	m_running = false;
}

void CGuiCore::FreeQueue()
{
	for (QueuedMessage& message : m_queue)
		message.params->deleteThis();
	m_queue.clear();
}

PanelHandle CGuiCore::AllocPanel() { return m_gui.Tree().Alloc(); }

void CGuiCore::FreePanel(PanelHandle panel) { m_gui.Tree().Free(panel); }

panex::HPanel CGuiCore::PanelToHPanel(PanelHandle panel)
{
	// A live handle already names its slot and serial; it serves as the serial handle too.
	return m_gui.Tree().IsAlive(panel) ? static_cast<panex::HPanel>(panel) : panex::kInvalidHPanel;
}

PanelHandle CGuiCore::HPanelToPanel(panex::HPanel index)
{
	if (index <= 0)
		return kNoPanel;
	PanelHandle panel = static_cast<PanelHandle>(index);
	return m_gui.Tree().IsAlive(panel) ? panel : kNoPanel;
}

bool CGuiCore::Later(const QueuedMessage& a, const QueuedMessage& b)
{
	return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
}

void CGuiCore::PostMessage(PanelHandle target, KeyValues* params, float delaySeconds, PanelHandle from)
{
	if (!params)
		return;
	if (!m_running)
	{
		params->deleteThis();
		return;
	}
	// Delays are whole milliseconds on the GUI clock; a negative, absurd or NaN one is cut to range.
	double delay = delaySeconds > 0.0f ? std::min(static_cast<double>(delaySeconds), 1.0e9) : 0.0;
	m_queue.push_back({m_gui.TimeMillis() + std::llround(delay * 1000.0), m_nextSequence++, target, from, params});
	std::push_heap(m_queue.begin(), m_queue.end(), Later);
}

bool CGuiCore::SenderPointerDangles(const QueuedMessage& message)
{
	// A message that carries its sender by pointer must not hand on a deleted one.
	if (!message.from || m_gui.Tree().IsAlive(message.from))
		return false;
	for (const char* key : {"panel", "button"})
		if (message.params->GetDataType(key) == KeyValues::TYPE_POINTER)
			return true;
	return false;
}

int CGuiCore::DeliverDueMessages()
{
	int delivered = 0;
	const int64_t now = m_gui.TimeMillis();
	while (!m_queue.empty() && m_queue.front().due <= now)
	{
		if (delivered == kMaxDeliveriesPerFrame)
		{
			Warning("GUI: more than %d messages in one frame; the rest wait for the next frame\n",
					kMaxDeliveriesPerFrame);
			break;
		}
		std::pop_heap(m_queue.begin(), m_queue.end(), Later);
		QueuedMessage message = m_queue.back();
		m_queue.pop_back();
		// The panel may be gone; the handler may delete its own panel. Either
		// way nothing here touches the panel after the call.
		if (m_gui.Tree().IsAlive(message.target) && !SenderPointerDangles(message))
		{
			m_gui.Tree().SendMessage(message.target, message.params, message.from);
			++delivered;
		}
		message.params->deleteThis();
	}
	return delivered;
}

void CGuiCore::MarkPanelForDeletion(PanelHandle panel)
{
	if (m_gui.Tree().IsAlive(panel))
		m_pendingDeletions.push_back(panel);
}

void CGuiCore::RunDeferredDeletions()
{
	std::vector<PanelHandle> pending;
	pending.swap(m_pendingDeletions);
	for (PanelHandle panel : pending)
		if (m_gui.Tree().IsAlive(panel))
			m_gui.Tree().DeletePanel(panel);
}

void CGuiCore::AddTickSignal(PanelHandle panel, int intervalMilliseconds)
{
	if (!m_gui.Tree().IsAlive(panel))
		return;
	RemoveTickSignal(panel);
	int interval = std::max(intervalMilliseconds, 0);
	m_ticks.push_back({panel, interval, m_gui.TimeMillis() + interval});
}

void CGuiCore::RemoveTickSignal(PanelHandle panel)
{
	m_ticks.erase(std::remove_if(m_ticks.begin(), m_ticks.end(), [&](const TickSignal& t) { return t.panel == panel; }),
				  m_ticks.end());
}

void CGuiCore::PostTickSignals()
{
	const int64_t now = m_gui.TimeMillis();
	for (TickSignal& tick : m_ticks)
	{
		// The clock went back (a new level restarts the client's time): tick now, not when the old time comes round.
		if (tick.next > now + tick.intervalMilliseconds)
			tick.next = now;
		if (tick.next > now)
			continue;
		PostMessage(tick.panel, new KeyValues("Tick"), 0.0f);
		tick.next = now + tick.intervalMilliseconds;
	}
}

void CGuiCore::OnPanelFreed(PanelHandle panel) { RemoveTickSignal(panel); }

void CGuiCore::DebugPrint(const char* format, ...)
{
	char text[2048];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	Msg("%s", text);
}
