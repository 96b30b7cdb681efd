#pragma once
// Hint nodes' search criteria; the schedule texts already read the flags.
// Stand-in: waits for "info_hint", CAI_HintManager::FindHint.
#include "brodel1/math/vector.h"
#include "shared/entity/string_t.h"

enum HintFlags_t
{
	bits_HINT_NODE_VISIBLE = 0x1,
	bits_HINT_NODE_NEAREST = 0x2,
	bits_HINT_NODE_RANDOM = 0x4,
};

class CAI_HintManager
{
public:
	// The criteria flags a schedule text names ("visible", "nearest", "random",
	// or any part of one); never refuses a text.
	static int GetFlags(const char* text);
};

// What routes read of a hint attached to a node: its type, where it stands and the node it points at. The hint
// entities with their groups and searches replace this record.
class CAI_Hint
{
public:
	CAI_Hint(int type, const Vector& origin, int targetNode = -1)
		: m_type(type), m_origin(origin), m_targetNode(targetNode)
	{
	}
	int HintType() const { return m_type; }
	const Vector& GetAbsOrigin() const { return m_origin; }
	int GetTargetNode() const { return m_targetNode; }
	// The hint group NPCs restricted to a group compare with theirs; none by default.
	string_t GetGroup() const { return m_group; }
	void SetGroup(string_t group) { m_group = group; }

private:
	int m_type;
	Vector m_origin;
	int m_targetNode;
	string_t m_group;
};
