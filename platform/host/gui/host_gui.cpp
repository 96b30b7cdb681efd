#include "platform/host/gui/host_gui.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/panex/iclientpanel.h"
#include "platform/host/gui/gui_core.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_localize.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_scheme.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/gui_system.h"
#include "platform/host/gui/gui_tree.h"
#include "platform/host/host_factory.h"

using panex::PanelHandle;

namespace
{
constexpr int kRootTypes = 3;
const char* const kRootNames[kRootTypes] = {"GameLayerRoot", "ClientRoot", "ToolsRoot"};
} // namespace

CHostGui::CHostGui()
	: m_tree(new CGuiPanelTree(*this)), m_core(new CGuiCore(*this)), m_input(new CGuiInput(*this)),
	  m_surface(new CGuiSurface(*this)), m_schemes(new CGuiSchemeManager(*this)), m_system(new CGuiSystem(*this)),
	  m_localize(new CGuiLocalize(*this))
{
}

CHostGui::~CHostGui()
{
	// Messages first: they may be the last things that name the panels.
	m_core.reset();
}

namespace
{
const char* const kInterfaceVersions[] = {PANEX_CORE_VERSION,     PANEX_PANEL_VERSION,         PANEX_SURFACE_VERSION,
										  PANEX_SCHEME_VERSION,   PANEX_SYSTEM_VERSION,        PANEX_INPUT_VERSION,
										  PANEX_LOCALIZE_VERSION, PANEX_INPUTINTERNAL_VERSION, VENGINE_PANEX_VERSION};
} // namespace

void* CHostGui::FindInterface(const char* version)
{
	void* const interfaces[] = {
		static_cast<panex::IPanex*>(m_core.get()),
		static_cast<panex::IPanel*>(m_tree.get()),
		static_cast<panex::ISurface*>(m_surface.get()),
		static_cast<panex::IScheme*>(m_schemes.get()),
		static_cast<panex::ISystem*>(m_system.get()),
		static_cast<panex::IInput*>(m_input.get()),
		static_cast<panex::ILocalize*>(m_localize.get()),
		static_cast<panex::IInputInternal*>(m_input.get()),
		static_cast<IEnginePanex*>(this),
	};
	for (size_t i = 0; version && i < std::size(kInterfaceVersions); ++i)
		if (strcmp(version, kInterfaceVersions[i]) == 0)
			return interfaces[i];
	return nullptr;
}

void CHostGui::RegisterInterfaces(CHostInterfaceTable& table)
{
	for (const char* version : kInterfaceVersions)
		table.Register(version, FindInterface(version));
}

void CHostGui::SetFileSystem(IFileSystem* fileSystem) { m_fileSystem = fileSystem; }

void CHostGui::LoadStandardFiles()
{
	m_schemes->LoadSchemeFromFile("resource/PanexScheme.res", "PanexScheme");
	m_localize->AddFile("resource/tokens_english.txt");
}

void CHostGui::SetTime(double seconds) { m_time = seconds; }

int64_t CHostGui::TimeMillis() const { return std::llround(m_time * 1000.0); }

void CHostGui::GetScreenSize(int& wide, int& tall) const { m_surface->GetScreenSize(wide, tall); }

void CHostGui::SetScreenSize(int wide, int tall)
{
	int oldWide, oldTall;
	GetScreenSize(oldWide, oldTall);
	m_surface->SetScreenSize(wide, tall);
	GetScreenSize(wide, tall);
	if (wide == oldWide && tall == oldTall)
		return;
	NotifyScreenSize(oldWide, oldTall);
}

void CHostGui::AnnounceScreenSize()
{
	int wide, tall;
	GetScreenSize(wide, tall);
	NotifyScreenSize(wide, tall);
	// Heard now, as the mode is set before the first frame: the HUD then lays its elements out
	// before it first decides which it shows, and none paints once before it is hidden.
	m_core->DeliverDueMessages();
}

void CHostGui::NotifyScreenSize(int oldWide, int oldTall)
{
	int wide, tall;
	GetScreenSize(wide, tall);
	// The roots follow the screen; the panels on them hear of it and follow in turn.
	PanelHandle embedded = m_surface->GetEmbeddedPanel();
	std::vector<PanelHandle> hostPanels{embedded};
	for (int i = 0; i < m_tree->GetChildCount(embedded); ++i)
	{
		PanelHandle child = m_tree->GetChild(embedded, i);
		if (strcmp(m_tree->GetModuleName(child), "HOST") == 0)
		{
			m_tree->SetSize(child, wide, tall);
			hostPanels.push_back(child);
		}
	}
	for (PanelHandle root : hostPanels)
		for (int i = 0; i < m_tree->GetChildCount(root); ++i)
		{
			PanelHandle child = m_tree->GetChild(root, i);
			if (strcmp(m_tree->GetModuleName(child), "HOST") != 0)
				m_core->PostMessage(child, new KeyValues("OnScreenSizeChanged", "oldwide", oldWide, "oldtall", oldTall),
									0.0f);
		}
}

PanelHandle CHostGui::GetRootPanel(int type)
{
	if (type < 1 || type > kRootTypes)
		return panex::kNoPanel;
	PanelHandle embedded = m_surface->GetEmbeddedPanel();
	for (int i = 0; i < m_tree->GetChildCount(embedded); ++i)
	{
		PanelHandle child = m_tree->GetChild(embedded, i);
		if (strcmp(m_tree->GetName(child), kRootNames[type - 1]) == 0)
			return child;
	}
	PanelHandle root = m_tree->CreateHostPanel(kRootNames[type - 1]);
	int wide, tall;
	GetScreenSize(wide, tall);
	m_tree->SetSize(root, wide, tall);
	m_tree->SetParent(root, embedded);
	// Painted in the engine's order whichever is asked for first: the game layer, the
	// client's panels over it, the tools (net graph, frame rate) over everything, the
	// client's popups (the office game's screens) among them.
	m_tree->SetZPos(root, type);
	if (type == kRootTypes)
		m_tree->SetPaintedLast(root);
	return root;
}

void CHostGui::ThinkAndScheme()
{
	// A handler may delete panels while the walk goes on: every step checks its panel still lives.
	// The list is the last walk's while no panel has changed its children since (most frames),
	// and beside each panel its record, good while no panel is made or freed (a record found
	// again otherwise); a walk begun inside a handler makes its own.
	std::vector<PanelHandle> panels;
	std::vector<CGuiPanelRecord*> records;
	panels.swap(m_walkedPanels);
	records.swap(m_walkedRecords);
	const PanelHandle root = m_surface->GetEmbeddedPanel();
	if (panels.empty() || m_walkedStructure != m_tree->Structure() || m_walkedRoot != root)
	{
		panels.clear();
		m_walkedStructure = m_tree->Structure();
		m_walkedRoot = root;
		m_tree->CollectSubtree(root, panels);
		records.clear();
	}
	const uint32_t structure = m_walkedStructure;
	CGuiPanelTree& tree = *m_tree;
	bool found = false;
	if (records.size() != panels.size() || m_walkedSlots != tree.SlotChanges())
	{
		records.resize(panels.size());
		for (size_t i = 0; i < panels.size(); ++i)
			records[i] = tree.Find(panels[i]);
		found = true;
	}
	// The panels the walk calls, by their places in the list: most frames the last walk's.
	std::vector<uint32_t> thinkers;
	thinkers.swap(m_thinkers);
	if (found || !m_thinkersKept || m_thinkersChanges != tree.ThinkChanges())
	{
		thinkers.clear();
		for (size_t i = 0; i < records.size(); ++i)
			if (CGuiPanelRecord* rec = records[i])
			{
				rec->inThinkList = CGuiPanelTree::ThinkWalks(*rec);
				if (rec->inThinkList)
					thinkers.push_back(static_cast<uint32_t>(i));
			}
		m_thinkersChanges = tree.ThinkChanges();
	}
	uint32_t slots = tree.SlotChanges();
	bool kept = true; // the records found still stand
	auto visit = [&](size_t i)
	{
		kept = kept && tree.SlotChanges() == slots;
		CGuiPanelRecord* rec = kept ? records[i] : tree.Find(panels[i]);
		// Most panels' clients have said both steps would do nothing (while they are hidden).
		if (!rec || !CGuiPanelTree::ThinkWalks(*rec))
			return;
		rec->client->PerformApplySchemeSettings();
		if (tree.SlotChanges() != slots)
		{
			kept = false;
			rec = tree.Find(panels[i]);
		}
		if (rec && rec->client)
			rec->client->Think();
	};
	const uint32_t changes = m_thinkersChanges;
	size_t next = 0; // the first place not yet visited
	for (size_t k = 0; k < thinkers.size() && tree.ThinkChanges() == changes; ++k)
	{
		visit(thinkers[k]);
		next = thinkers[k] + 1;
	}
	// A step changed what the walk calls: the rest of the list is visited place by place.
	if (tree.ThinkChanges() != changes)
		for (size_t i = next; i < panels.size(); ++i)
			visit(i);
	m_thinkers.swap(thinkers);
	m_thinkersKept = true;
	m_walkedPanels.swap(panels);
	m_walkedRecords.swap(records);
	m_walkedStructure = structure;
	// A walk that saw panels made or freed leaves its records to be found again.
	m_walkedSlots = kept && m_tree->SlotChanges() == slots ? slots : slots - 1;
}

void CHostGui::RunFrame()
{
	++m_frameCount;
	m_input->RunFrame();
	m_core->PostTickSignals();
	ThinkAndScheme();
	m_core->DeliverDueMessages();

	m_surface->BeginFrame();
	PanelHandle embedded = m_surface->GetEmbeddedPanel();
	m_surface->SetPaintingRoot(embedded);
	m_tree->PaintTraverse(embedded, true, true);
	// Popups back to front; a paint handler may close one, so the list is copied (into storage
	// kept from frame to frame; a frame run inside a paint handler makes its own).
	std::vector<PanelHandle> popups;
	popups.swap(m_paintedPopups);
	popups.assign(m_surface->Popups().begin(), m_surface->Popups().end());
	for (PanelHandle popup : popups)
	{
		if (!m_tree->IsFullyVisible(popup))
			continue;
		m_surface->SetPaintingRoot(popup);
		m_tree->PaintTraverse(popup, true, true);
	}
	if (PanelHandle tools = m_tree->PaintedLast(); tools != panex::kNoPanel && m_tree->IsFullyVisible(tools))
	{
		m_surface->SetPaintingRoot(tools);
		m_tree->PaintTraverse(tools, true, true);
	}
	m_surface->SetPaintingRoot(panex::kNoPanel);
	m_paintedPopups.swap(popups);

	m_core->RunDeferredDeletions();
}

std::vector<std::string> CHostGui::ReportChanges()
{
	// Panels by path below their root, so two panels of one name stay apart.
	std::set<std::string> panels;
	std::vector<std::pair<PanelHandle, std::string>> stack;
	for (int type = 1; type <= kRootTypes; ++type)
		stack.emplace_back(GetRootPanel(type), kRootNames[type - 1]);
	while (!stack.empty())
	{
		auto [panel, path] = stack.back();
		stack.pop_back();
		for (int i = 0; i < m_tree->GetChildCount(panel); ++i)
		{
			PanelHandle child = m_tree->GetChild(panel, i);
			if (!m_tree->IsVisible(child))
				continue;
			std::string childPath = path + "/" + m_tree->GetName(child);
			panels.insert(childPath);
			stack.emplace_back(child, childPath);
		}
	}
	// The texts each panel drew, its runs joined with blanks; the images by file.
	std::map<PanelHandle, std::string> texts;
	std::set<std::string> images;
	const CGuiDrawCommand* previous = nullptr;
	for (const CGuiDrawCommand& command : m_surface->DrawLog())
	{
		if (command.kind == CGuiDrawCommand::kText)
		{
			std::string& text = texts[command.panel];
			// Runs that touch on one line are one word; anything else is a blank apart.
			bool touching = previous && previous->panel == command.panel && previous->y0 == command.y0 &&
							previous->x1 == command.x0;
			if (!text.empty() && !touching)
				text += ' ';
			previous = &command;
			for (char16_t ch : m_surface->TextOf(command))
				text += ch < 0x80 ? static_cast<char>(ch) : '?';
		}
		else if (command.kind == CGuiDrawCommand::kTexturedRect)
		{
			const char* file = m_surface->TextureFile(command.texture);
			images.insert(file ? file : "?");
		}
	}
	std::set<std::string> textSet;
	for (auto& entry : texts)
		textSet.insert("\"" + entry.second + "\"");

	std::vector<std::string> lines;
	auto diff = [&lines](const std::set<std::string>& before, const std::set<std::string>& now, const char* what,
						 const char* came, const char* went)
	{
		for (const std::string& item : now)
			if (!before.count(item))
				lines.push_back(std::string("gui: ") + what + " " + item + " " + came);
		for (const std::string& item : before)
			if (!now.count(item))
				lines.push_back(std::string("gui: ") + what + " " + item + " " + went);
	};
	diff(m_reportedPanels, panels, "panel", "shown", "hidden");
	diff(m_reportedTexts, textSet, "text", "drawn", "gone");
	diff(m_reportedImages, images, "image", "drawn", "gone");
	m_reportedPanels.swap(panels);
	m_reportedTexts.swap(textSet);
	m_reportedImages.swap(images);
	return lines;
}

CGuiRaster CHostGui::Screenshot(const std::function<void(CGuiRaster&)>& underPanels)
{
	int wide, tall;
	GetScreenSize(wide, tall);
	CGuiRaster raster(wide, tall);
	if (underPanels)
		underPanels(raster);
	raster.Replay(*m_surface);
	return raster;
}

bool CHostGui::WriteScreenshot(const char* path, const std::function<void(CGuiRaster&)>& underPanels)
{
	return Screenshot(underPanels).WritePng(path);
}
