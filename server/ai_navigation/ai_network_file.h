#pragma once
// The node-graph file: the level's nodes, their links with the moves each hull
// may make over them, and the level editor's id of every node, as text. A
// level loads it instead of building its graph when it is current.
#include <cstdint>
#include <string>
#include <vector>

class CAI_Network;

constexpr int AINET_VERSION_NUMBER = 27;

enum class NodeGraphReadResult
{
	Loaded,
	OutOfDate, // another version: the graph is built again
	Corrupt,   // damaged text: whatever was read must be thrown away
};

// Appends the file's text for the network; editorIds has an entry per node (missing entries are written as -1).
void AI_WriteNodeGraph(const CAI_Network& network, const std::vector<int32_t>& editorIds, std::string* out);

// Reads the text into an empty network and replaces editorIds by one entry per node (at least one). Links naming
// missing nodes are refused one by one and the rest is kept.
NodeGraphReadResult AI_ReadNodeGraph(const char* text, size_t length, CAI_Network* network,
									 std::vector<int32_t>* editorIds);

// The editor ids used by more than one node, each once, in the order their second use comes.
std::vector<int32_t> AI_DuplicateEditorIds(const std::vector<int32_t>& editorIds);
