#pragma once
// The core of the engine's GUI library, "PANEX_ipanex006": engine panels, the
// handles that outlive them, the message queue and deferred deletion.
#include "platform/engine/panex/panex_types.h"

#define PANEX_CORE_VERSION "PANEX_ipanex006"

// The factory shape of the engine and the libraries (a repeat of the same typedef elsewhere is allowed).
typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

namespace panex
{
class IPanex
{
public:
	// The toolkit's start; the factories are those the toolkit was started with.
	virtual bool Init(InterfaceFactoryFn* factories, int factoryCount) = 0;
	// The toolkit's end: queued messages are freed and no more are taken.
	virtual void Shutdown() = 0;
	virtual bool IsRunning() = 0;

	virtual PanelHandle AllocPanel() = 0;
	virtual void FreePanel(PanelHandle panel) = 0;
	// kInvalidHPanel for a panel that no longer exists, and the reverse.
	virtual HPanel PanelToHPanel(PanelHandle panel) = 0;
	virtual PanelHandle HPanelToPanel(HPanel index) = 0;

	// Queues a message; the queue owns it from here and frees it once, after
	// delivery or when it is dropped. delaySeconds runs on the GUI clock.
	virtual void PostMessage(PanelHandle target, KeyValues* params, float delaySeconds,
							 PanelHandle from = kNoPanel) = 0;
	// The panel is deleted at the end of the current (or next) frame.
	virtual void MarkPanelForDeletion(PanelHandle panel) = 0;
	// "Tick" reaches the panel every intervalMilliseconds (0: every frame).
	virtual void AddTickSignal(PanelHandle panel, int intervalMilliseconds = 0) = 0;
	virtual void RemoveTickSignal(PanelHandle panel) = 0;

	virtual void DebugPrint(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;

protected:
	~IPanex() = default;
};
} // namespace panex
