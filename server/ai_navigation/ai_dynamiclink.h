#pragma once
// Node-graph links a level switches on and off through inputs: "info_node_link"
// names two nodes by their editor ids; "info_node_link_controller" makes one
// for every link crossing its volume. A switched-off link is routed over only
// by the NPCs its "AllowUse" names.
#include <cstdint>
#include <vector>

#include "server/entity/pointentity.h"

class CAI_Link;
class CAI_BaseNPC;

class CAI_DynamicLink : public CServerOnlyEntity
{
public:
	QV_CLASS(CAI_DynamicLink, CServerOnlyEntity);
	DATA_DECLARE();

	CAI_DynamicLink();
	~CAI_DynamicLink() override;
	int ObjectCaps() override { return m_bNotSaved ? BaseClass::ObjectCaps() | CAPS_DONT_SAVE : BaseClass::ObjectCaps(); }

	// Binds every dynamic link of the level to its graph link, once a level.
	static void InitDynamicLinks();
	// Dynamic links are bound again after the next load or build.
	static void ResetInitialized() { s_bInitialized = false; }
	static CAI_DynamicLink* GetDynamicLink(int nodeA, int nodeB);
	// After a live rebuild: links whose graph link is gone are removed (and the editor told), the others hold
	// their graph link again.
	static void PurgeDynamicLinks();
	static void ResetStates();
	static CAI_DynamicLink* First() { return s_pFirst; }
	CAI_DynamicLink* Next() const { return m_pNext; }

	void SetLinkState();
	CAI_Link* FindLink() const;
	bool IsLinkValid() const;
	// Whether an NPC may route over the link while it is off.
	bool AllowsUseBy(CAI_BaseNPC* npc) const;

	void InputTurnOn(InputData& data);
	void InputTurnOff(InputData& data);

	int32_t m_nSrcEditID = -1;
	int32_t m_nDestEditID = -1;
	int32_t m_nSrcID = -1;
	int32_t m_nDestID = -1;
	int32_t m_nLinkState = 0;
	string_t m_strAllowUse;
	bool m_bIdsResolved = false;
	bool m_bNotSaved = false;

private:
	CAI_DynamicLink* m_pNext = nullptr;
	static CAI_DynamicLink* s_pFirst;
	static bool s_bInitialized;
};

class CAI_DynamicLinkController : public CServerOnlyEntity
{
public:
	QV_CLASS(CAI_DynamicLinkController, CServerOnlyEntity);
	DATA_DECLARE();

	void GenerateLinksFromVolume();
	void InputTurnOn(InputData& data) { SetState(1); }
	void InputTurnOff(InputData& data) { SetState(0); }

	int32_t m_nLinkState = 0;
	string_t m_strAllowUse;

private:
	void SetState(int32_t state);
	std::vector<EHANDLE> m_ControlledLinks;
};
