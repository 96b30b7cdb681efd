#pragma once
// Hint nodes' search criteria. The hint entities and their manager's searches
// come with the node graph; the schedule texts already read the flags.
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
