#pragma once
// The host's GUI library: the engine side of the widget toolkit. It owns the
// panel tree, the message queue on its own clock, input state and injection,
// schemes, localised tokens, the clipboard and a surface that records every
// draw call; a frame's record can be replayed into a picture.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/ienginepanex.h"
#include "platform/engine/panex/panex_types.h"

class IFileSystem;
class CGuiRaster;
class CHostInterfaceTable;
class CGuiPanelTree;
struct CGuiPanelRecord;
class CGuiCore;
class CGuiInput;
class CGuiSurface;
class CGuiSchemeManager;
class CGuiSystem;
class CGuiLocalize;

namespace panex
{
class IPanex;
class IPanel;
class ISurface;
class IScheme;
class ISystem;
class IInput;
class ILocalize;
} // namespace panex

class CHostGui final : public IEnginePanex
{
public:
	CHostGui();
	~CHostGui();
	CHostGui(const CHostGui&) = delete;
	CHostGui& operator=(const CHostGui&) = delete;

	// The GUI interfaces under their version strings (the file system is the host's own):
	// the seven the toolkit binds, its internal input and the engine's bridge "VEnginePanex001".
	void RegisterInterfaces(CHostInterfaceTable& table);
	// Answers the GUI interfaces by version string, null for any other name.
	void* FindInterface(const char* version);

	// Scheme, token and user files are read through this file system.
	void SetFileSystem(IFileSystem* fileSystem);
	IFileSystem* FileSystem() const { return m_fileSystem; }
	// "resource/PanexScheme.res" as the default scheme and "resource/tokens_english.txt";
	// a missing or malformed file warns and the defaults stand.
	void LoadStandardFiles();

	// The GUI clock, in seconds; the host moves it, nothing else does.
	void SetTime(double seconds);
	void AdvanceTime(double seconds) { SetTime(m_time + seconds); }
	double Time() const { return m_time; }
	// The clock in whole milliseconds, which is what message delays and ticks run on.
	int64_t TimeMillis() const;

	void SetScreenSize(int wide, int tall);
	// The video mode set at start-up, at the size the screen already has: the panels on the roots
	// hear of the screen's size as they do of a change (the client's viewport reads its scheme,
	// its HUD animations and its layout then).
	void AnnounceScreenSize();
	void GetScreenSize(int& wide, int& tall) const;

	// The roots the engine hands out by type (1, 2, 3), full-screen children of the embedded panel.
	panex::PanelHandle GetRootPanel(int type);
	panex::PanelHandle GetPanel(int type) override { return GetRootPanel(type); }

	// One frame: input focus and ticks, think and scheme, due messages, paint of
	// each root into the draw log, then deferred deletions.
	void RunFrame();
	int FrameCount() const { return m_frameCount; }

	// What changed on the screen since the last report, one line each: panels
	// shown and hidden, texts and images that appeared or went away. The first
	// report tells everything on the screen.
	std::vector<std::string> ReportChanges();

	// Replays the last frame's draw log into a PNG picture; false with a warning when it cannot.
	// What underPanels paints comes first, the panels over it.
	bool WriteScreenshot(const char* path, const std::function<void(CGuiRaster&)>& underPanels = nullptr);
	// The same picture, for a test to look at before (or instead of) writing it.
	CGuiRaster Screenshot(const std::function<void(CGuiRaster&)>& underPanels = nullptr);

	CGuiPanelTree& Tree() { return *m_tree; }
	CGuiCore& Core() { return *m_core; }
	CGuiInput& Input() { return *m_input; }
	CGuiSurface& Surface() { return *m_surface; }
	CGuiSchemeManager& Schemes() { return *m_schemes; }
	CGuiSystem& System() { return *m_system; }
	CGuiLocalize& Localize() { return *m_localize; }

private:
	// Posts "OnScreenSizeChanged" from the old size to the panels on the roots, which follow the screen.
	void NotifyScreenSize(int oldWide, int oldTall);
	void ThinkAndScheme();

	std::unique_ptr<CGuiPanelTree> m_tree;
	std::unique_ptr<CGuiCore> m_core;
	std::unique_ptr<CGuiInput> m_input;
	std::unique_ptr<CGuiSurface> m_surface;
	std::unique_ptr<CGuiSchemeManager> m_schemes;
	std::unique_ptr<CGuiSystem> m_system;
	std::unique_ptr<CGuiLocalize> m_localize;
	IFileSystem* m_fileSystem = nullptr;
	std::set<std::string> m_reportedPanels, m_reportedTexts, m_reportedImages;
	double m_time = 0.0;
	int m_frameCount = 0;
	std::vector<panex::PanelHandle> m_walkedPanels; // the panels of the last think walk
	uint32_t m_walkedStructure = 0;                  // the tree's structure they were collected under
	panex::PanelHandle m_walkedRoot = panex::kNoPanel;
	std::vector<CGuiPanelRecord*> m_walkedRecords;        // each panel's record, beside it
	uint32_t m_walkedSlots = 0;                               // the tree's slot changes they were found under
	std::vector<panex::PanelHandle> m_paintedPopups; // the storage of RunFrame's copy of the popups
	// The places in that list of the panels the walk calls, while the tree's think changes stay.
	std::vector<uint32_t> m_thinkers;
	uint32_t m_thinkersChanges = 0;
	bool m_thinkersKept = false;
};
