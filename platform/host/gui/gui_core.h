#pragma once
// The GUI library's core: panel allocation, the message queue on the GUI
// clock, deferred deletion and tick signals.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/panex/ipanex.h"

class CHostGui;

class CGuiCore final : public panex::IPanex
{
public:
	// Deliveries one frame makes at most; the rest wait for the next frame.
	static constexpr int kMaxDeliveriesPerFrame = 10000;

	explicit CGuiCore(CHostGui& gui);
	~CGuiCore();

	bool Init(InterfaceFactoryFn* factories, int factoryCount) override;
	void Shutdown() override;
	bool IsRunning() override { return m_running; }
	panex::PanelHandle AllocPanel() override;
	void FreePanel(panex::PanelHandle panel) override;
	panex::HPanel PanelToHPanel(panex::PanelHandle panel) override;
	panex::PanelHandle HPanelToPanel(panex::HPanel index) override;
	void PostMessage(panex::PanelHandle target, KeyValues* params, float delaySeconds,
					 panex::PanelHandle from = panex::kNoPanel) override;
	void MarkPanelForDeletion(panex::PanelHandle panel) override;
	void AddTickSignal(panex::PanelHandle panel, int intervalMilliseconds = 0) override;
	void RemoveTickSignal(panex::PanelHandle panel) override;
	void DebugPrint(const char* format, ...) override __attribute__((format(printf, 2, 3)));

	// Frame steps, in the order the frame runs them.
	void PostTickSignals();
	// Delivers every message due on the GUI clock, those posted meanwhile too,
	// up to the per-frame cap; answers how many were delivered.
	int DeliverDueMessages();
	void RunDeferredDeletions();

	void OnPanelFreed(panex::PanelHandle panel);
	// Messages waiting, due or not.
	int QueuedCount() const { return static_cast<int>(m_queue.size()); }

private:
	struct QueuedMessage
	{
		int64_t due; // GUI clock milliseconds
		uint64_t sequence;
		panex::PanelHandle target;
		panex::PanelHandle from;
		KeyValues* params;
	};
	struct TickSignal
	{
		panex::PanelHandle panel;
		int intervalMilliseconds;
		int64_t next;
	};
	static bool Later(const QueuedMessage& a, const QueuedMessage& b);
	bool SenderPointerDangles(const QueuedMessage& message);
	void FreeQueue();

	CHostGui& m_gui;
	bool m_running = false;
	// A heap ordered by due time, then by the order of posting.
	std::vector<QueuedMessage> m_queue;
	uint64_t m_nextSequence = 0;
	std::vector<panex::PanelHandle> m_pendingDeletions;
	std::vector<TickSignal> m_ticks;
};
