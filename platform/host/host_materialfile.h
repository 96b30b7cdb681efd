#pragma once
// The host's material files, "materials/NAME.vmt": a key-value text of a
// shader name and one block (the format is described in host_materials.h).
#include <string>
#include <utility>
#include <vector>

// One sub-block of a material's "Proxies" block: the proxy's name and its keys
// in the order written, names as written.
struct HostProxyRecord
{
	std::string name;
	std::vector<std::pair<std::string, std::string>> keys;
};

// What a material file gives.
struct HostMaterialRecord
{
	int width = 32;
	int height = 32;
	int frames = 1;
	std::string page; // "" when in no page
	float pageOffset[2] = {0.0f, 0.0f};
	float pageScale[2] = {1.0f, 1.0f};
	bool needsFrameBuffer = false;
	// The other variables, by lower-case name, with their text.
	std::vector<std::pair<std::string, std::string>> variables;
	std::vector<HostProxyRecord> proxies;
};

// False with a warning naming the file and line when the text is malformed.
bool HostMaterial_Parse(const char* text, const char* fileName, HostMaterialRecord& out);
// Names the material system refuses: empty, absolute, a drive letter, a ".." part.
bool HostMaterial_IsUnsafeName(const std::string& name);

// "[a b]" or "a b" into count floats; false when a part is no finite number.
bool HostMaterial_ParseFloats(const std::string& text, float* out, int count);
// A whole integer of modest size; false otherwise.
bool HostMaterial_ParseInt(const std::string& text, int& out);
