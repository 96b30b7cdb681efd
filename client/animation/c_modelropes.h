#pragma once
// The ropes a model's "Cables" key text asks for: one record per block, kept by
// the animated entity until ropes exist on the client to make from it.
// Stand-in: waits for C_RopeKeyframe.
#include <string>
#include <utility>
#include <vector>

struct CModelRopeStandIn
{
	std::string name;
	std::vector<std::pair<std::string, std::string>> keys;
};

// Every block under "Cables" in the model key text; none for text that does not parse.
std::vector<CModelRopeStandIn> ReadModelRopes(const char* modelName, const char* keyText);
