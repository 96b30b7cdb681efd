/*
 * Keeps the panels as records in reusable slots, named by handles that carry a slot number and a
 * serial. Layout, order and flags live in the records, while painting, hit tests and messages go
 * through the tree to each panel's client, which usually calls back for its children. Children
 * lists run back to front, so painting walks them forwards and hit tests backwards. Kept clips
 * hold for one geometry generation, and counters of structure, slot and visibility changes tell
 * holders of cached data when to look again. Client calls can change the tree, so records are
 * looked up again after them.
 */
#include "platform/host/gui/gui_tree.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/panex/iclientpanel.h"
#include "platform/host/gui/gui_core.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/gui_util.h"
#include "platform/host/gui/host_gui.h"
#include "platform/quenlib/keyvaluessystem.h"

using panex::kNoPanel;
using panex::PanelHandle;

namespace
{
constexpr uint32_t kIndexBits = CGuiPanelTree::kHandleIndexBits;
constexpr uint32_t kIndexMask = CGuiPanelTree::kHandleIndexMask;
// Eleven bits give 2048 serials per slot before they start again at 0.
constexpr uint32_t kSerialMask = (1u << 11) - 1;
constexpr uint32_t kMaxSlots = kIndexMask - 1;

// The index is stored plus one, so slot 0 with serial 0 gives 1 and no live panel has the handle
// 0, which callers test for as "no panel".
PanelHandle MakeHandle(uint32_t index, uint32_t serial) { return (serial << kIndexBits) | (index + 1); }
} // namespace

// The client of a panel the host owns: it paints and hit-tests its children,
// and takes the focus requests that travel up to it from the toolkit's panels.
class CGuiPanelTree::CHostPanelClient final : public panex::IClientPanel
{
public:
	CHostPanelClient(CHostGui& gui, PanelHandle panel, const char* name) : m_gui(gui), m_panel(panel), m_name(name) {}

	PanelHandle GetPanelHandle() override { return m_panel; }
	void Think() override {}
	void PerformApplySchemeSettings() override {}
	void PaintTraverse(bool repaint, bool allowForce) override
	{
		CGuiPanelTree& tree = m_gui.Tree();
		if (!tree.IsVisible(m_panel))
			return;
		// Every child is painted as it is (a popup, painted only as a root, refuses either way).
		tree.PaintChildren(m_panel, repaint, allowForce);
	}
	void Repaint() override {}
	PanelHandle IsWithinTraverse(int x, int y, bool traversePopups) override
	{
		CGuiPanelTree& tree = m_gui.Tree();
		if (!tree.IsVisible(m_panel) || !tree.IsMouseInputEnabled(m_panel))
			return kNoPanel;
		// The last child is the front one, so the first hit found going backwards is the topmost
		// panel at the point.
		for (int i = tree.GetChildCount(m_panel) - 1; i >= 0; --i)
		{
			PanelHandle child = tree.GetChild(m_panel, i);
			if (tree.IsPopup(child) && !traversePopups)
				continue;
			if (PanelHandle hit = tree.IsWithinTraverse(child, x, y, traversePopups))
				return hit;
		}
		// The empty area of a root belongs to no panel.
		return kNoPanel;
	}
	void GetInset(int& left, int& top, int& right, int& bottom) override
	{
		m_gui.Tree().GetInset(m_panel, left, top, right, bottom);
	}
	void GetClipRect(int& x0, int& y0, int& x1, int& y1) override { m_gui.Tree().GetClipRect(m_panel, x0, y0, x1, y1); }
	void OnChildAdded(PanelHandle child) override {}
	void OnSizeChanged(int wide, int tall) override {}
	void InternalFocusChanged(bool lost) override {}
	bool RequestInfo(KeyValues* outputData) override { return false; }
	void RequestFocus(int direction) override {}
	bool RequestFocusPrev(PanelHandle existingPanel) override { return false; }
	bool RequestFocusNext(PanelHandle existingPanel) override { return false; }
	void OnMessage(KeyValues* params, PanelHandle fromPanel) override
	{
		// A focus request that no panel on its way up kept is the engine's to grant:
		// to the panel, or to the panel inside it that it says holds its focus. A
		// request from inside a popup (a menu opened from a dialog) is granted
		// within that popup; a popup without keyboard input takes no focus, and
		// neither does a panel outside popups that takes no keyboard input (the
		// HUD's viewport asks, but the keys stay the game's).
		if (strcmp(params->GetNameString(), "OnRequestFocus") == 0)
		{
			CGuiPanelTree& tree = m_gui.Tree();
			// subFocus is the panel the message says should get the focus; it stands only when the
			// asking panel is in no popup. Otherwise the popup itself replaces it below, and in
			// both cases the key focus that panel reports inside itself is preferred.
			PanelHandle focus = static_cast<PanelHandle>(params->GetInt("subFocus"));
			if (PanelHandle popup = tree.PopupOf(tree.FocusRequester()))
			{
				if (!tree.IsKeyboardInputEnabled(popup))
					return;
				focus = popup;
			}
			else if (!tree.IsKeyboardInputEnabled(focus))
			{
				return;
			}
			if (PanelHandle inner = tree.GetCurrentKeyFocus(focus))
				focus = inner;
			m_gui.Input().SetFocus(focus);
		}
	}
	PanelHandle GetCurrentKeyFocus() override { return kNoPanel; }
	int GetTabPosition() override { return 0; }
	const char* GetName() override { return m_name.c_str(); }
	const char* GetClassName() override { return "HostPanel"; }
	panex::HScheme GetScheme() override { return 0; }
	bool IsProportional() override { return false; }
	bool IsAutoDeleteSet() override { return false; }
	// Free gives up the record but leaves this object in m_hostClients, so the call returns into
	// an object that still exists.
	void DeletePanel() override { m_gui.Tree().Free(m_panel); }
	void* QueryInterface(int id) override { return nullptr; }
	panex::Panel* GetPanel() override { return nullptr; }
	const char* GetModuleName() override { return "HOST"; }

private:
	CHostGui& m_gui;
	PanelHandle m_panel;
	std::string m_name;
};

CGuiPanelTree::CGuiPanelTree(CHostGui& gui) : m_gui(gui) {}

// Defined here because destroying m_hostClients needs the complete CHostPanelClient, which only
// this file has.
CGuiPanelTree::~CGuiPanelTree() = default;

PanelHandle CGuiPanelTree::Alloc()
{
	uint32_t index;
	if (!m_freeSlots.empty())
	{
		// Slots are reused oldest first and freed ones join the back of the queue, so a slot rests
		// as long as possible and its serials are used up slowly.
		index = m_freeSlots.front();
		m_freeSlots.pop_front();
	}
	else
	{
		if (m_slots.size() >= kMaxSlots)
		{
			Warning("GUI: more than %u panels; no panel made\n", kMaxSlots);
			return kNoPanel;
		}
		index = static_cast<uint32_t>(m_slots.size());
		m_slots.emplace_back();
		m_slotCount = static_cast<uint32_t>(m_slots.size());
	}
	CGuiPanelRecord& slot = m_slots[index];
	// The serial outlives the reset: it was raised when the slot was freed, and starting it again
	// at its default would make old handles match the new panel.
	uint32_t serial = slot.serial;
	slot = CGuiPanelRecord();
	slot.serial = serial;
	slot.inUse = true;
	++m_liveCount;
	++m_slotChanges;
	return MakeHandle(index, serial);
}

// Frees one panel, not its subtree: the children stay alive without a parent. Neither the panel's
// client is deleted nor a parent's client told. A handle that is already stale does nothing, so a
// second call is harmless to the slot's next owner.
void CGuiPanelTree::Free(PanelHandle panel)
{
	CGuiPanelRecord* rec = Find(panel);
	if (!rec)
		return;
	if (CGuiPanelRecord* parent = Find(rec->parent))
		RemoveChild(*parent, panel);
	// The list is taken out of the record first, so the record holds no children by the time the
	// input, surface and core hear of the panel's end.
	std::vector<PanelHandle> children;
	children.swap(rec->children);
	for (PanelHandle child : children)
		if (CGuiPanelRecord* c = Find(child))
			c->parent = kNoPanel;
	GeometryChanged();
	++m_structure;
	++m_visibilityChanges;

	// These run before the slot is cleared, so the handle still finds its record while each of
	// them drops what it holds for the panel.
	m_gui.Input().OnPanelFreed(panel);
	m_gui.Surface().OnPanelFreed(panel);
	m_gui.Core().OnPanelFreed(panel);

	uint32_t index = (panel & kIndexMask) - 1;
	CGuiPanelRecord& slot = m_slots[index];
	// The raised serial is what makes every handle to the freed panel stale. It wraps within its
	// 11 bits: 2047 is followed by 0.
	uint32_t serial = (slot.serial + 1) & kSerialMask;
	slot = CGuiPanelRecord();
	slot.serial = serial;
	--m_liveCount;
	++m_slotChanges;
	m_freeSlots.push_back(index);
}

panex::IClientPanel* CGuiPanelTree::Client(PanelHandle panel) const
{
	const CGuiPanelRecord* rec = Find(panel);
	return rec ? rec->client : nullptr;
}

PanelHandle CGuiPanelTree::CreateHostPanel(const char* name)
{
	PanelHandle panel = Alloc();
	if (!panel)
		return kNoPanel;
	m_hostClients.emplace_back(new CHostPanelClient(m_gui, panel, name));
	Init(panel, m_hostClients.back().get());
	return panel;
}

void CGuiPanelTree::CollectSubtree(PanelHandle root, std::vector<PanelHandle>& out) const
{
	// Depth first without recursion: each panel before its children, the children in their order.
	std::vector<PanelHandle>& stack = m_collectStack;
	if (stack.size() < 64)
		stack.resize(64);
	size_t depth = 0;
	stack[depth++] = root;
	while (depth)
	{
		const PanelHandle panel = stack[--depth];
		const CGuiPanelRecord* rec = Find(panel);
		if (!rec)
			continue;
		out.push_back(panel);
		const size_t count = rec->children.size();
		// The stack is shared scratch space that keeps its size between calls, so only depth says
		// how much of it is in use. Growing to twice the need keeps resizes rare.
		if (depth + count > stack.size())
			stack.resize(2 * (depth + count));
		const PanelHandle* children = rec->children.data();
		// Pushed last to first, so the first child is popped next: for A with children B and C the
		// stack takes C, then B, and the output is A, B, C.
		for (size_t i = count; i-- > 0;)
			stack[depth++] = children[i];
	}
}

PanelHandle CGuiPanelTree::PopupOf(PanelHandle panel) const
{
	// The panel itself counts, so a popup is its own answer. The step moves panel to the parent
	// before looking up the record, which keeps the two in step for the return.
	for (const CGuiPanelRecord* rec = Find(panel); rec; panel = rec->parent, rec = Find(panel))
		if (rec->popup)
			return panel;
	return kNoPanel;
}

void CGuiPanelTree::InsertChild(CGuiPanelRecord& parent, PanelHandle child, int zpos)
{
	// The new child goes before the first sibling with a higher z, so in front of its equals: z 0
	// into a list of 0, 0, 5 lands at index 2. The list stays sorted by z. Each sibling is used
	// without a null check, which relies on Free taking a panel out of its parent's list before
	// its handle goes stale. The child's parent field is left to the caller.
	auto at = std::find_if(parent.children.begin(), parent.children.end(),
						   [&](PanelHandle sibling) { return Find(sibling)->zpos > zpos; });
	parent.children.insert(at, child);
	++m_structure;
}

void CGuiPanelTree::RemoveChild(CGuiPanelRecord& parent, PanelHandle child)
{
	// The child's own parent field is not touched: callers either put the child straight back or
	// set a new parent themselves.
	auto it = std::find(parent.children.begin(), parent.children.end(), child);
	if (it != parent.children.end())
		parent.children.erase(it);
	++m_structure;
}

void CGuiPanelTree::Init(PanelHandle panel, panex::IClientPanel* client)
{
	if (CGuiPanelRecord* rec = Find(panel))
	{
		rec->client = client;
		rec->thinkNeeds = panex::kThinkAlways; // a new client has said nothing yet
		NoteThinkChange(*rec);
	}
}

void CGuiPanelTree::SetPos(PanelHandle panel, int x, int y)
{
	if (CGuiPanelRecord* rec = Find(panel))
	{
		// Setting the same position again, as layouts often do, must not throw away every kept
		// clip.
		if (rec->x != x || rec->y != y)
			GeometryChanged();
		rec->x = x;
		rec->y = y;
	}
}

void CGuiPanelTree::GetPos(PanelHandle panel, int& x, int& y)
{
	const CGuiPanelRecord* rec = Find(panel);
	x = rec ? rec->x : 0;
	y = rec ? rec->y : 0;
}

void CGuiPanelTree::SetSize(PanelHandle panel, int wide, int tall)
{
	CGuiPanelRecord* rec = Find(panel);
	if (!rec)
		return;
	// The minimum is applied before the comparison, so asking again for 50 with a minimum of 80
	// finds the size already 80 and sends the client no second OnSizeChanged.
	wide = std::max(wide, rec->minWide);
	tall = std::max(tall, rec->minTall);
	if (wide == rec->wide && tall == rec->tall)
		return;
	rec->wide = wide;
	rec->tall = tall;
	GeometryChanged();
	// Told last, with the record and the geometry already up to date, because the client may ask
	// for its size or move other panels from inside this call. The record is not used afterwards.
	if (rec->client)
		rec->client->OnSizeChanged(wide, tall);
}

void CGuiPanelTree::GetSize(PanelHandle panel, int& wide, int& tall)
{
	const CGuiPanelRecord* rec = Find(panel);
	wide = rec ? rec->wide : 0;
	tall = rec ? rec->tall : 0;
}

void CGuiPanelTree::SetMinimumSize(PanelHandle panel, int wide, int tall)
{
	CGuiPanelRecord* rec = Find(panel);
	if (!rec)
		return;
	rec->minWide = std::max(wide, 0);
	// Negative minimums count as 0. Below, SetSize gets the current size and raises it itself: a
	// width of 40 under a new minimum of 60 becomes 60, and the client hears of it in the usual
	// way.
	rec->minTall = std::max(tall, 0);
	// The size grows at once when it is now below the minimum.
	if (rec->wide < rec->minWide || rec->tall < rec->minTall)
		SetSize(panel, rec->wide, rec->tall);
}

void CGuiPanelTree::GetMinimumSize(PanelHandle panel, int& wide, int& tall)
{
	const CGuiPanelRecord* rec = Find(panel);
	wide = rec ? rec->minWide : 0;
	tall = rec ? rec->minTall : 0;
}

void CGuiPanelTree::SetZPos(PanelHandle panel, int z)
{
	CGuiPanelRecord* rec = Find(panel);
	if (!rec)
		return;
	rec->zpos = z;
	if (CGuiPanelRecord* parent = Find(rec->parent))
	{
		// Taken out before it is put back, since InsertChild does not look for an existing entry.
		// The panel ends in front of siblings with the same z, even when z did not change.
		RemoveChild(*parent, panel);
		InsertChild(*parent, panel, z);
	}
}

int CGuiPanelTree::GetZPos(PanelHandle panel) { return Field(panel, &CGuiPanelRecord::zpos); }

void CGuiPanelTree::GetAbsPos(PanelHandle panel, int& x, int& y)
{
	x = y = 0;
	const CGuiPanelRecord* kept = Find(panel);
	// The kept origin is used only when clipSmall says that no sum on the way could leave the int
	// range. This loop adds from the panel upwards and UpdateClip from the top down, and sums that
	// saturate can depend on that order.
	if (kept && kept->clipGeneration == m_geometry && kept->clipSmall)
	{
		x = kept->clipOrigin[0];
		y = kept->clipOrigin[1];
		return;
	}
	// A popup's position is on the screen; any other panel's is inside its parent.
	for (const CGuiPanelRecord* rec = Find(panel); rec; rec = Find(rec->parent))
	{
		x = gui::SatAdd(x, rec->x);
		y = gui::SatAdd(y, rec->y);
		if (rec->popup)
			break;
	}
}

void CGuiPanelTree::CutClip(CGuiPanelRecord& rec)
{
	// The screen's size is read when a clip is cut: a new size bumps the generation.
	m_gui.GetScreenSize(m_clipScreen[0], m_clipScreen[1]);
	// The screen size is read once, before the walk, so all the ancestors cut by it use the same
	// one.
	UpdateClip(rec);
}

void CGuiPanelTree::CutClipRect(PanelHandle panel, int& x0, int& y0, int& x1, int& y1)
{
	// A panel that is gone gets an empty rectangle at 0, 0.
	x0 = y0 = x1 = y1 = 0;
	const CGuiPanelRecord* rec = FindWithClip(panel);
	if (!rec)
		return;
	x0 = rec->clip[0];
	y0 = rec->clip[1];
	x1 = rec->clip[2];
	y1 = rec->clip[3];
}

// The panel's clip is its parent's cut by its own rectangle, from the first popup (or the
// root) above it down: each ancestor's is kept on the way, so a frame's clips cost one step each.
void CGuiPanelTree::UpdateClip(CGuiPanelRecord& rec)
{
	int origin[2] = {0, 0};
	int clip[4] = {0, 0, m_clipScreen[0], m_clipScreen[1]};
	bool small = true;
	int depth = 0;
	if (!rec.popup)
	{
		if (CGuiPanelRecord* parent = Find(rec.parent))
		{
			// Only stale ancestors are cut again; the climb stops at the first one whose
			// generation is current.
			if (parent->clipGeneration != m_geometry)
				UpdateClip(*parent);
			origin[0] = parent->clipOrigin[0];
			origin[1] = parent->clipOrigin[1];
			std::copy(parent->clip, parent->clip + 4, clip);
			small = parent->clipSmall;
			depth = parent->clipDepth + 1;
		}
	}
	constexpr int kSmall = 1 << 23;
	// With each coordinate within 8388607 of 0 and at most 255 panels on the path (depths 0 to
	// 254), the origin stays within 255 * 8388607 = 2139094785, which fits an int. A parent that
	// is not small makes all below it not small, up to the next popup.
	rec.clipSmall = small && depth < 255 && rec.x > -kSmall && rec.x < kSmall && rec.y > -kSmall && rec.y < kSmall;
	rec.clipDepth = static_cast<uint8_t>(std::min(depth, 255));
	origin[0] = gui::SatAdd(origin[0], rec.x);
	origin[1] = gui::SatAdd(origin[1], rec.y);
	// The result may be inverted when nothing is left: a parent clip of 0 to 100 and a child at
	// 150, 20 wide, give x0 150 and x1 100.
	clip[0] = std::max(clip[0], origin[0]);
	clip[1] = std::max(clip[1], origin[1]);
	clip[2] = std::min(clip[2], gui::SatAdd(origin[0], rec.wide));
	clip[3] = std::min(clip[3], gui::SatAdd(origin[1], rec.tall));
	rec.clipOrigin[0] = origin[0];
	rec.clipOrigin[1] = origin[1];
	std::copy(clip, clip + 4, rec.clip);
	// Marks the clip as current until the next geometry change, which outdates the kept clips of
	// all panels at once without visiting them.
	rec.clipGeneration = m_geometry;
}

void CGuiPanelTree::SetInset(PanelHandle panel, int left, int top, int right, int bottom)
{
	if (CGuiPanelRecord* rec = Find(panel))
	{
		// No geometry change is noted because the kept clip leaves insets out; the surface reads
		// them when it pushes a draw target.
		rec->inset[0] = left;
		rec->inset[1] = top;
		rec->inset[2] = right;
		rec->inset[3] = bottom;
	}
}

void CGuiPanelTree::GetInset(PanelHandle panel, int& left, int& top, int& right, int& bottom)
{
	const CGuiPanelRecord* rec = Find(panel);
	left = rec ? rec->inset[0] : 0;
	top = rec ? rec->inset[1] : 0;
	right = rec ? rec->inset[2] : 0;
	bottom = rec ? rec->inset[3] : 0;
}

void CGuiPanelTree::SetVisible(PanelHandle panel, bool state)
{
	CGuiPanelRecord* rec = Find(panel);
	// Showing a popup that is already visible changes nothing, so it is not brought to the front
	// again. The flag is the panel's own and says nothing of hidden ancestors.
	if (!rec || rec->visible == state)
		return;
	rec->visible = state;
	++m_visibilityChanges;
	NoteThinkChange(*rec);
	// A popup that shows comes to the front, as a window that opens would.
	if (state && rec->popup)
		m_gui.Surface().MovePopupToFront(panel);
}

bool CGuiPanelTree::IsVisible(PanelHandle panel) { return Field(panel, &CGuiPanelRecord::visible); }

void CGuiPanelTree::SetEnabled(PanelHandle panel, bool state) { SetField(panel, &CGuiPanelRecord::enabled, state); }
bool CGuiPanelTree::IsEnabled(PanelHandle panel) { return Field(panel, &CGuiPanelRecord::enabled); }

void CGuiPanelTree::SetKeyboardInputEnabled(PanelHandle panel, bool state)
{
	SetField(panel, &CGuiPanelRecord::keyboardInput, state);
}

void CGuiPanelTree::SetMouseInputEnabled(PanelHandle panel, bool state)
{
	SetField(panel, &CGuiPanelRecord::mouseInput, state);
}

bool CGuiPanelTree::IsKeyboardInputEnabled(PanelHandle panel) { return Field(panel, &CGuiPanelRecord::keyboardInput); }
bool CGuiPanelTree::IsMouseInputEnabled(PanelHandle panel) { return Field(panel, &CGuiPanelRecord::mouseInput); }
bool CGuiPanelTree::IsPopup(PanelHandle panel) { return Field(panel, &CGuiPanelRecord::popup); }

void CGuiPanelTree::SetParent(PanelHandle panel, PanelHandle newParent)
{
	CGuiPanelRecord* rec = Find(panel);
	if (!rec)
		return;
	CGuiPanelRecord* parent = Find(newParent);
	// A stale handle counts as no parent, so the panel is detached rather than refused.
	if (!parent)
		newParent = kNoPanel;
	if (rec->parent == newParent)
		return;
	// A loop of parents would keep the walks upwards, such as GetAbsPos and PopupOf, from ever
	// ending. HasParent does not count a panel as its own parent, hence the separate test.
	if (newParent && (newParent == panel || HasParent(newParent, panel)))
	{
		Warning("GUI: panel \"%s\" cannot become a child of \"%s\", which lies inside it; the parent is kept\n",
				GetName(panel), GetName(newParent));
		return;
	}
	if (CGuiPanelRecord* old = Find(rec->parent))
		RemoveChild(*old, panel);
	rec->parent = newParent;
	GeometryChanged();
	++m_visibilityChanges;
	if (parent)
	{
		InsertChild(*parent, panel, rec->zpos);
		// The client is told last, when the panel is already listed and its parent field set, so
		// it can query or rearrange its children from the call.
		if (parent->client)
			parent->client->OnChildAdded(panel);
	}
}

PanelHandle CGuiPanelTree::GetParent(PanelHandle panel) { return Field(panel, &CGuiPanelRecord::parent); }

int CGuiPanelTree::GetChildCount(PanelHandle panel)
{
	const CGuiPanelRecord* rec = Find(panel);
	return rec ? static_cast<int>(rec->children.size()) : 0;
}

PanelHandle CGuiPanelTree::GetChild(PanelHandle panel, int index)
{
	const CGuiPanelRecord* rec = Find(panel);
	if (!rec || index < 0 || index >= static_cast<int>(rec->children.size()))
		return kNoPanel;
	return rec->children[index];
}

bool CGuiPanelTree::HasParent(PanelHandle panel, PanelHandle potentialParent)
{
	if (!potentialParent)
		return false;
	const CGuiPanelRecord* rec = Find(panel);
	// The step reads the parent of the record found at the end of the loop body, so rec always
	// belongs to the panel just compared.
	for (PanelHandle at = rec ? rec->parent : kNoPanel; at; at = rec->parent)
	{
		if (at == potentialParent)
			return true;
		rec = Find(at);
		if (!rec)
			break;
	}
	return false;
}

void CGuiPanelTree::MoveToFront(PanelHandle panel)
{
	CGuiPanelRecord* rec = Find(panel);
	if (!rec)
		return;
	if (CGuiPanelRecord* parent = Find(rec->parent))
	{
		RemoveChild(*parent, panel);
		// The front is that of its own z only: in a list with z 0, 0, 5 the first child moves to
		// index 1, still behind the 5.
		InsertChild(*parent, panel, rec->zpos);
	}
}

void CGuiPanelTree::MoveToBack(PanelHandle panel)
{
	CGuiPanelRecord* rec = Find(panel);
	if (!rec)
		return;
	if (CGuiPanelRecord* parent = Find(rec->parent))
	{
		RemoveChild(*parent, panel);
		// The mirror of InsertChild: stopping at an equal z puts the panel behind its equals but
		// in front of lower ones. Among siblings of z -1, 0, 5 a panel of z 0 goes to index 1.
		auto at = std::find_if(parent->children.begin(), parent->children.end(),
							   [&](PanelHandle sibling) { return Find(sibling)->zpos >= rec->zpos; });
		parent->children.insert(at, panel);
		++m_structure;
	}
}

const char* CGuiPanelTree::GetName(PanelHandle panel) { return Ask(panel, &panex::IClientPanel::GetName, ""); }

const char* CGuiPanelTree::GetClassName(PanelHandle panel)
{
	return Ask(panel, &panex::IClientPanel::GetClassName, "");
}

panex::HScheme CGuiPanelTree::GetScheme(PanelHandle panel) { return Ask(panel, &panex::IClientPanel::GetScheme, 0); }

bool CGuiPanelTree::IsProportional(PanelHandle panel)
{
	return Ask(panel, &panex::IClientPanel::IsProportional, false);
}

bool CGuiPanelTree::IsAutoDeleteSet(PanelHandle panel)
{
	return Ask(panel, &panex::IClientPanel::IsAutoDeleteSet, false);
}

int CGuiPanelTree::GetTabPosition(PanelHandle panel) { return Ask(panel, &panex::IClientPanel::GetTabPosition, 0); }

PanelHandle CGuiPanelTree::GetCurrentKeyFocus(PanelHandle panel)
{
	return Ask(panel, &panex::IClientPanel::GetCurrentKeyFocus, kNoPanel);
}

void CGuiPanelTree::DeletePanel(PanelHandle panel)
{
	// The client decides how its panel ends and is expected to lead to Free, as the host's own
	// client does; a record without a client is freed directly.
	if (panex::IClientPanel* client = Client(panel))
		client->DeletePanel();
	else
		Free(panel);
}

void CGuiPanelTree::SendMessage(PanelHandle target, KeyValues* params, PanelHandle from)
{
	if (!params)
		return;
	panex::IClientPanel* client = Client(target);
	if (!client)
		return;
	// A focus request travels up one parent at a time; its first sender is the panel that asked.
	// Names that are the same have the same symbol: a message of another symbol is no focus
	// request, whatever its name's case (most messages), and only the rest have it compared.
	static const HKeySymbol kFocusRequest = KeyValuesSystem()->GetSymbolForString("OnRequestFocus");
	const bool focusRequest =
		params->GetNameSymbol() == kFocusRequest && strcmp(params->GetNameString(), "OnRequestFocus") == 0;
	// Only the outermost request sets the requester. When a client passes the request on to its
	// parent through this method, the depth is already 1 or more, so OnMessage of a host panel
	// still learns who asked first, though from is then the last sender.
	if (focusRequest && m_focusRequestDepth++ == 0)
		m_focusRequester = from;
	client->OnMessage(params, from);
	if (focusRequest)
		--m_focusRequestDepth;
}

void CGuiPanelTree::PaintTraverse(PanelHandle panel, bool repaint, bool allowForce)
{
	if (const CGuiPanelRecord* rec = Find(panel))
		PaintRecord(panel, *rec, repaint, allowForce);
}

void CGuiPanelTree::PaintRecord(PanelHandle panel, const CGuiPanelRecord& rec, bool repaint, bool allowForce)
{
	// A hidden panel paints nothing, nor does anything below it.
	if (!rec.client || !rec.visible)
		return;
	// A popup is painted as a root of its own, never inside its parent.
	const bool ownRoot = rec.popup || panel == m_paintedLast;
	// The surface's painting root must be set before a popup or the m_paintedLast panel is
	// painted; reached through its parent while another root is painted, it is skipped.
	if (ownRoot && panel != m_gui.Surface().PaintingRoot())
		return;
	rec.client->PaintTraverse(repaint, allowForce);
}

void CGuiPanelTree::PaintChildrenOf(PanelHandle panel, bool repaint, bool allowForce)
{
	CGuiSurface& surface = m_gui.Surface();
	// The parent's record, good while no panel is made or freed (the records stay where they
	// are) and no children list changes; found again otherwise.
	const CGuiPanelRecord* rec = nullptr;
	uint32_t structure = 0, slots = 0;
	for (size_t i = 0;;)
	{
		// The counters are compared on each round because the client painted in the last one may
		// have made, freed or moved panels, and the children pointer below is read anew for the
		// same reason.
		if (!rec || structure != m_structure || slots != m_slotChanges)
		{
			rec = Find(panel);
			if (!rec)
				return;
			structure = m_structure;
			slots = m_slotChanges;
		}
		const size_t count = rec->children.size();
		const PanelHandle* children = rec->children.data();
		const CGuiPanelRecord* found = nullptr;
		PanelHandle child = kNoPanel;
		for (; i < count; ++i)
		{
			child = children[i];
			found = Find(child);
			if (found && found->visible)
				break;
		}
		if (i >= count)
			return;
		// Stepped before the client runs, so the continue below moves on to the next child instead
		// of meeting the same one again.
		++i;
		// PaintRecord's steps in the loop itself (the child is visible).
		const bool needsPaint = surface.ChildNeedsPaint(*found);
		if (!needsPaint)
			surface.Invalidate(child);
		if (!found->client || ((found->popup || child == m_paintedLast) && child != surface.PaintingRoot()))
			continue;
		found->client->PaintTraverse(needsPaint && repaint, needsPaint && allowForce);
	}
}

void CGuiPanelTree::SetThinkNeeds(PanelHandle panel, int needs)
{
	CGuiPanelRecord* rec = Find(panel);
	if (!rec)
		return;
	// A value that is neither of the two known limits is kept as "always", so an unknown request
	// never costs a panel its think.
	const uint8_t kept = needs == panex::kThinkWhenVisible || needs == panex::kThinkNever
							 ? static_cast<uint8_t>(needs)
							 : static_cast<uint8_t>(panex::kThinkAlways);
	rec->thinkNeeds = kept;
	NoteThinkChange(*rec);
}

void CGuiPanelTree::Repaint(PanelHandle panel)
{
	if (panex::IClientPanel* client = Client(panel))
		client->Repaint();
}

PanelHandle CGuiPanelTree::IsWithinTraverse(PanelHandle panel, int x, int y, bool traversePopups)
{
	const CGuiPanelRecord* rec = Find(panel);
	// Nothing in a hidden panel is under the cursor.
	return rec && rec->client && rec->visible ? rec->client->IsWithinTraverse(x, y, traversePopups) : kNoPanel;
}

PanelHandle CGuiPanelTree::IsWithinChildren(PanelHandle panel, int count, int x, int y, bool traversePopups,
										   bool popups)
{
	// Goes from the front child to the back and looks only at children whose popup flag equals
	// popups. The count is the caller's and may be out of date by the time an index is reached.
	for (int i = count - 1; i >= 0; --i)
	{
		// Found again for each child: a client's answer may have changed the children.
		const CGuiPanelRecord* rec = Find(panel);
		if (!rec || i >= static_cast<int>(rec->children.size()))
			continue; // no child at the index: kNoPanel, which is no popup and hits nothing
		const CGuiPanelRecord* child = Find(rec->children[i]);
		if (!child || child->popup != popups || !child->client || !child->visible)
			continue;
		if (PanelHandle hit = child->client->IsWithinTraverse(x, y, traversePopups))
			return hit;
	}
	return kNoPanel;
}

bool CGuiPanelTree::RequestInfo(PanelHandle panel, KeyValues* outputData)
{
	panex::IClientPanel* client = Client(panel);
	// With nowhere to write the answer the client is not asked at all, and the result is false.
	return client && outputData && client->RequestInfo(outputData);
}

void CGuiPanelTree::RequestFocus(PanelHandle panel, int direction)
{
	if (panex::IClientPanel* client = Client(panel))
		client->RequestFocus(direction);
}

bool CGuiPanelTree::RequestFocusPrev(PanelHandle panel, PanelHandle existingPanel)
{
	panex::IClientPanel* client = Client(panel);
	return client && client->RequestFocusPrev(existingPanel);
}

bool CGuiPanelTree::RequestFocusNext(PanelHandle panel, PanelHandle existingPanel)
{
	panex::IClientPanel* client = Client(panel);
	return client && client->RequestFocusNext(existingPanel);
}

panex::Panel* CGuiPanelTree::GetPanel(PanelHandle panel, const char* moduleName)
{
	panex::IClientPanel* client = Client(panel);
	// The pointer is handed out only when the client names the same module, compared with case. A
	// host panel answers to "HOST" but has no toolkit panel, so the result for it is null either
	// way.
	if (!client || !moduleName || strcmp(client->GetModuleName(), moduleName) != 0)
		return nullptr;
	return client->GetPanel();
}

const char* CGuiPanelTree::GetModuleName(PanelHandle panel)
{
	return Ask(panel, &panex::IClientPanel::GetModuleName, "");
}
