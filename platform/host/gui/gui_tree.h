#pragma once
// The engine panel tree: slots addressed by 32-bit handles that carry the
// slot's serial number, so a handle kept past its panel resolves to nothing.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/engine/panex/ipanel.h"

class CHostGui;

struct CGuiPanelRecord
{
	uint32_t serial = 1;
	bool inUse = false;
	panex::IClientPanel* client = nullptr;
	panex::PanelHandle parent = panex::kNoPanel;
	// Ascending z; equal z in the order the children came.
	std::vector<panex::PanelHandle> children;
	int x = 0, y = 0, wide = 0, tall = 0;
	int minWide = 0, minTall = 0;
	int zpos = 0;
	int inset[4] = {0, 0, 0, 0};
	bool visible = true;
	bool enabled = true;
	bool popup = false;
	bool mouseInput = true;
	bool keyboardInput = true;
	uint8_t thinkNeeds = panex::kThinkAlways; // what the client last said the think walk must do
	bool inThinkList = false;                  // in the think walk's kept list of panels it calls
	// Beside the kept clip: whether every position on the way is small (under 2^23, no more than
	// 255 deep), so that no sum along the way saturates and the kept origin is GetAbsPos's too,
	// whichever end it is summed from.
	bool clipSmall = false;
	uint8_t clipDepth = 0;
	// GetClipRect's answer, kept while the tree's geometry generation stays what it was:
	// the panel's origin on its root and its clip, from the root down to it.
	uint32_t clipGeneration = 0;
	int clipOrigin[2] = {0, 0};
	int clip[4] = {0, 0, 0, 0};

};

class CGuiPanelTree final : public panex::IPanel
{
public:
	explicit CGuiPanelTree(CHostGui& gui);
	~CGuiPanelTree();

	panex::PanelHandle Alloc();
	void Free(panex::PanelHandle panel);
	// The live record behind a handle, or null. Inline: every panel operation starts with it,
	// thousands of times a frame.
	CGuiPanelRecord* Find(panex::PanelHandle panel)
	{
		return const_cast<CGuiPanelRecord*>(static_cast<const CGuiPanelTree*>(this)->Find(panel));
	}
	const CGuiPanelRecord* Find(panex::PanelHandle panel) const
	{
		// Index 0 wraps past every slot: no panel.
		const uint32_t slotIndex = (panel & kHandleIndexMask) - 1u;
		if (slotIndex >= m_slotCount)
			return nullptr;
		const CGuiPanelRecord& slot = m_slots[slotIndex];
		if (!slot.inUse || slot.serial != (panel >> kHandleIndexBits))
			return nullptr;
		return &slot;
	}
	// Handle layout: bits 0-19 the slot index plus one, bits 20-30 the serial; the top bit stays clear.
	static constexpr uint32_t kHandleIndexBits = 20;
	static constexpr uint32_t kHandleIndexMask = (1u << kHandleIndexBits) - 1;
	bool IsAlive(panex::PanelHandle panel) const { return Find(panel) != nullptr; }
	// The live record with its kept clip and origin brought up to date, or null.
	const CGuiPanelRecord* FindWithClip(panex::PanelHandle panel)
	{
		CGuiPanelRecord* rec = Find(panel);
		if (rec && rec->clipGeneration != m_geometry)
			CutClip(*rec);
		return rec;
	}
	// The generation of which panels hold which children, in what order: a list of the
	// tree's panels made under it holds them all, in paint order, while it stays.
	uint32_t Structure() const { return m_structure; }
	// The generation of the panels' positions, sizes and parents: a kept clip cut under another is stale.
	uint32_t Geometry() const { return m_geometry; }
	// Counts the panels made and freed: while it stays, a record found earlier is still the panel's.
	uint32_t SlotChanges() const { return m_slotChanges; }
	// A panel moved, resized, changed parent or became a popup: every kept clip is stale.
	void GeometryChanged()
	{
		if (++m_geometry == 0) // 0 is a fresh record's: never a current generation
			m_geometry = 1;
	}
	int LiveCount() const { return m_liveCount; }
	// Counts the changes that can change an IsFullyVisible answer: a panel shown or hidden,
	// given another parent, or freed (its children left without one).
	uint32_t VisibilityChanges() const { return m_visibilityChanges; }
	// Counts the panels the think walk now calls that its kept list leaves out (a new client,
	// a think need widened, a panel shown); one it no longer calls the walk itself passes over.
	uint32_t ThinkChanges() const { return m_thinkChanges; }
	// Whether the think walk calls the panel's client now.
	static bool ThinkWalks(const CGuiPanelRecord& rec)
	{
		return rec.client && (rec.thinkNeeds == panex::kThinkAlways ||
							  (rec.thinkNeeds == panex::kThinkWhenVisible && rec.visible));
	}

	// A panel the host itself owns (the embedded panel and the typed roots).
	panex::PanelHandle CreateHostPanel(const char* name);
	// Appends the subtree in paint order (parents first, children by z).
	void CollectSubtree(panex::PanelHandle root, std::vector<panex::PanelHandle>& out) const;
	// The popup the panel belongs to (itself or its nearest popup ancestor), or none.
	panex::PanelHandle PopupOf(panex::PanelHandle panel) const;
	// The panel that asked for the focus the request now travelling up is about.
	panex::PanelHandle FocusRequester() const { return m_focusRequester; }

	// IPanel
	void Init(panex::PanelHandle panel, panex::IClientPanel* client) override;
	void SetPos(panex::PanelHandle panel, int x, int y) override;
	void GetPos(panex::PanelHandle panel, int& x, int& y) override;
	void SetSize(panex::PanelHandle panel, int wide, int tall) override;
	void GetSize(panex::PanelHandle panel, int& wide, int& tall) override;
	void SetMinimumSize(panex::PanelHandle panel, int wide, int tall) override;
	void GetMinimumSize(panex::PanelHandle panel, int& wide, int& tall) override;
	void SetZPos(panex::PanelHandle panel, int z) override;
	int GetZPos(panex::PanelHandle panel) override;
	void GetAbsPos(panex::PanelHandle panel, int& x, int& y) override;
	// The kept clip read without a call (most asks); one out of date is cut again first.
	void GetClipRect(panex::PanelHandle panel, int& x0, int& y0, int& x1, int& y1) override
	{
		const CGuiPanelRecord* rec = Find(panel);
		if (rec && rec->clipGeneration == m_geometry)
		{
			x0 = rec->clip[0];
			y0 = rec->clip[1];
			x1 = rec->clip[2];
			y1 = rec->clip[3];
			return;
		}
		CutClipRect(panel, x0, y0, x1, y1);
	}
	void SetInset(panex::PanelHandle panel, int left, int top, int right, int bottom) override;
	void GetInset(panex::PanelHandle panel, int& left, int& top, int& right, int& bottom) override;
	void SetVisible(panex::PanelHandle panel, bool state) override;
	bool IsVisible(panex::PanelHandle panel) override;
	// Inline: the frame asks it of every popup, the input of the focus at each look.
	bool IsFullyVisible(panex::PanelHandle panel) override
	{
		const CGuiPanelRecord* rec = Find(panel);
		if (!rec)
			return false;
		for (; rec; rec = Find(rec->parent))
			if (!rec->visible)
				return false;
		return true;
	}
	void SetEnabled(panex::PanelHandle panel, bool state) override;
	bool IsEnabled(panex::PanelHandle panel) override;
	void SetKeyboardInputEnabled(panex::PanelHandle panel, bool state) override;
	void SetMouseInputEnabled(panex::PanelHandle panel, bool state) override;
	bool IsKeyboardInputEnabled(panex::PanelHandle panel) override;
	bool IsMouseInputEnabled(panex::PanelHandle panel) override;
	bool IsPopup(panex::PanelHandle panel) override;
	void SetParent(panex::PanelHandle panel, panex::PanelHandle newParent) override;
	panex::PanelHandle GetParent(panex::PanelHandle panel) override;
	int GetChildCount(panex::PanelHandle panel) override;
	panex::PanelHandle GetChild(panex::PanelHandle panel, int index) override;
	bool HasParent(panex::PanelHandle panel, panex::PanelHandle potentialParent) override;
	void MoveToFront(panex::PanelHandle panel) override;
	void MoveToBack(panex::PanelHandle panel) override;
	const char* GetName(panex::PanelHandle panel) override;
	const char* GetClassName(panex::PanelHandle panel) override;
	panex::HScheme GetScheme(panex::PanelHandle panel) override;
	bool IsProportional(panex::PanelHandle panel) override;
	bool IsAutoDeleteSet(panex::PanelHandle panel) override;
	int GetTabPosition(panex::PanelHandle panel) override;
	panex::PanelHandle GetCurrentKeyFocus(panex::PanelHandle panel) override;
	void DeletePanel(panex::PanelHandle panel) override;
	void SendMessage(panex::PanelHandle target, KeyValues* params, panex::PanelHandle from) override;
	// A panel painted after the popups, as a root of its own, never inside its parent.
	void SetPaintedLast(panex::PanelHandle panel) { m_paintedLast = panel; }
	panex::PanelHandle PaintedLast() const { return m_paintedLast; }
	void PaintTraverse(panex::PanelHandle panel, bool repaint, bool allowForce = true) override;
	// Most panels painted have no children: they are answered before the walk's loop begins.
	void PaintChildren(panex::PanelHandle panel, bool repaint, bool allowForce) override
	{
		const CGuiPanelRecord* rec = Find(panel);
		if (rec && !rec->children.empty())
			PaintChildrenOf(panel, repaint, allowForce);
	}
	void SetThinkNeeds(panex::PanelHandle panel, int needs) override;
	void Repaint(panex::PanelHandle panel) override;
	panex::PanelHandle IsWithinTraverse(panex::PanelHandle panel, int x, int y, bool traversePopups) override;
	panex::PanelHandle IsWithinChildren(panex::PanelHandle panel, int count, int x, int y, bool traversePopups,
										bool popups) override;
	bool RequestInfo(panex::PanelHandle panel, KeyValues* outputData) override;
	void RequestFocus(panex::PanelHandle panel, int direction = 0) override;
	bool RequestFocusPrev(panex::PanelHandle panel, panex::PanelHandle existingPanel) override;
	bool RequestFocusNext(panex::PanelHandle panel, panex::PanelHandle existingPanel) override;
	panex::Panel* GetPanel(panex::PanelHandle panel, const char* moduleName) override;
	const char* GetModuleName(panex::PanelHandle panel) override;

private:
	class CHostPanelClient;

	panex::IClientPanel* Client(panex::PanelHandle panel) const;
	// A record's field, or the fallback for a handle that names no panel.
	template <class T> T Field(panex::PanelHandle panel, T CGuiPanelRecord::*field, T fallback = T()) const
	{
		const CGuiPanelRecord* rec = Find(panel);
		return rec ? rec->*field : fallback;
	}
	template <class T> void SetField(panex::PanelHandle panel, T CGuiPanelRecord::*field, T value)
	{
		if (CGuiPanelRecord* rec = Find(panel))
			rec->*field = value;
	}
	// What the panel's client answers, or the fallback without one.
	template <class T> T Ask(panex::PanelHandle panel, T (panex::IClientPanel::*query)(), T fallback) const
	{
		panex::IClientPanel* client = Client(panel);
		return client ? (client->*query)() : fallback;
	}
	void PaintChildrenOf(panex::PanelHandle panel, bool repaint, bool allowForce);
	// PaintTraverse of a panel whose live record is found.
	void PaintRecord(panex::PanelHandle panel, const CGuiPanelRecord& rec, bool repaint, bool allowForce);
	void InsertChild(CGuiPanelRecord& parent, panex::PanelHandle child, int zpos);
	void RemoveChild(CGuiPanelRecord& parent, panex::PanelHandle child);

	CHostGui& m_gui;
	std::vector<CGuiPanelRecord> m_slots;
	uint32_t m_slotCount = 0; // m_slots.size(), read by every Find
	// Freed slots are reused oldest first, so a slot's serial wraps as late as it can.
	std::deque<uint32_t> m_freeSlots;
	int m_liveCount = 0;
	std::vector<std::unique_ptr<CHostPanelClient>> m_hostClients;
	panex::PanelHandle m_paintedLast = panex::kNoPanel;
	uint32_t m_geometry = 1;  // the generation of the panels' positions, sizes and parents
	uint32_t m_structure = 1; // the generation of the panels' children lists
	uint32_t m_slotChanges = 0;
	uint32_t m_thinkChanges = 0;
	uint32_t m_visibilityChanges = 0;
	int m_clipScreen[2] = {0, 0}; // the screen size the kept clips were cut from
	mutable std::vector<panex::PanelHandle> m_collectStack; // scratch of CollectSubtree
	void UpdateClip(CGuiPanelRecord& rec);
	void NoteThinkChange(const CGuiPanelRecord& rec)
	{
		if (!rec.inThinkList && ThinkWalks(rec))
			++m_thinkChanges;
	}
	void CutClip(CGuiPanelRecord& rec); // reads the screen's size, then UpdateClip
	void CutClipRect(panex::PanelHandle panel, int& x0, int& y0, int& x1, int& y1);
	int m_focusRequestDepth = 0;
	panex::PanelHandle m_focusRequester = panex::kNoPanel;
};
