#pragma once
// The ropes a model's "Cables" key text asks for: one record per block; the
// animated entity hangs a client rope from each.
#include <string>
#include <utility>
#include <vector>

struct CModelRope
{
	std::string name;
	std::vector<std::pair<std::string, std::string>> keys;
};

// Every block under "Cables" in the model key text; none for text that does not parse.
std::vector<CModelRope> ReadModelRopes(const char* modelName, const char* keyText);
