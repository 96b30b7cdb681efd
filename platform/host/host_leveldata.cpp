// What the host's engine client reads at each level start besides the entity
// text: the level's ambient light and the map's game lumps.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_client_services.h"

namespace
{
// The value of a key of the first block ("worldspawn"), or "".
std::string FirstBlockValue(const std::string& text, const char* key)
{
	// Each later search is checked against the closing brace, so a key that only a later entity
	// has is not found here. From { "ambient" "0.2 0.2 0.3" } the key "ambient" gives 0.2 0.2 0.3.
	// A missing key and an empty value both give "".
	const size_t open = text.find('{');
	const size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
	if (close == std::string::npos)
		return "";
	const std::string quoted = std::string("\"") + key + "\"";
	size_t at = text.find(quoted, open);
	if (at == std::string::npos || at > close)
		return "";
	// The search begins after the key's closing quote, so the next quote found opens the value.
	at = text.find('"', at + quoted.size());
	if (at == std::string::npos || at > close)
		return "";
	const size_t end = text.find('"', at + 1);
	if (end == std::string::npos || end > close)
		return "";
	return text.substr(at + 1, end - at - 1);
}

// A lump file: int32 version (little-endian), then the bytes. False when absent or too short.
bool ReadLumpFile(IFileSystem* fileSystem, const std::string& path, CHostEngineClient::GameLump& lump)
{
	if (!fileSystem || !fileSystem->FileExists(path.c_str(), "GAME"))
		return false;
	FileRef file = fileSystem->Open(path.c_str(), "rb", "GAME");
	if (!file)
		return false;
	std::vector<uint8_t> bytes(fileSystem->Size(file));
	if (!bytes.empty())
		bytes.resize(static_cast<size_t>(fileSystem->Read(bytes.data(), static_cast<int>(bytes.size()), file)));
	fileSystem->Close(file);
	// The version takes four bytes; a file of exactly four is a valid lump with no data.
	if (bytes.size() < 4)
	{
		Warning("%s: too short for a game lump (no version)\n", HostShownPath(path).c_str());
		return false;
	}
	// Put together byte by byte, so the result doesn't depend on the machine's byte order: 04 00
	// 00 00 gives 4. The bytes are widened to unsigned first because shifting a high byte by 24
	// could overflow a signed int.
	lump.version = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
										(static_cast<uint32_t>(bytes[2]) << 16) |
										(static_cast<uint32_t>(bytes[3]) << 24));
	// Only what follows the version is kept, so the sizes answered later leave those four bytes
	// out.
	lump.bytes.assign(bytes.begin() + 4, bytes.end());
	return true;
}
} // namespace

void CHostEngineClient::LoadLevelData(IFileSystem* fileSystem, const std::string& mapName, const std::string& entities)
{
	// This default stands when the level gives no ambient light or a malformed one.
	m_ambientLight = Vector(0.1f, 0.1f, 0.1f);
	// Asked by the view every frame; the text does not change within a level.
	m_hasSkyCamera = entities.find("\"sky_camera\"") != std::string::npos;
	const std::string ambient = FirstBlockValue(entities, "ambient");
	float rgb[3];
	if (!ambient.empty())
	{
		// Read into a local array, so a partial match such as "0.5 0.5" warns and leaves the
		// default whole.
		if (std::sscanf(ambient.c_str(), "%f %f %f", &rgb[0], &rgb[1], &rgb[2]) == 3)
			m_ambientLight = Vector(rgb[0], rgb[1], rgb[2]);
		else
			Warning("%s: \"ambient\" needs three numbers, not \"%s\"\n", HostShownPath("maps/" + mapName + ".ent").c_str(),
					ambient.c_str());
	}
	// Cleared first, or a map without lump files would keep those of the level before it.
	m_gameLumps.clear();
	static const struct
	{
		int id;
		const char* extension;
	} lumps[] = {{0x64707270, "dprp"}, {0x64706C74, "dplt"}};
	for (const auto& lump : lumps)
	{
		GameLump read;
		// A failed read stores nothing, which the getters below report as version -1 and size 0.
		if (ReadLumpFile(fileSystem, "maps/" + mapName + "." + lump.extension, read))
			m_gameLumps[lump.id] = std::move(read);
	}
}

int CHostEngineClient::GetGameLumpVersion(int id)
{
	auto found = m_gameLumps.find(id);
	return found == m_gameLumps.end() ? -1 : found->second.version;
}

int CHostEngineClient::GetGameLumpSize(int id)
{
	// Size 0 may mean a missing lump or an empty one.
	auto found = m_gameLumps.find(id);
	return found == m_gameLumps.end() ? 0 : static_cast<int>(found->second.bytes.size());
}

bool CHostEngineClient::LoadGameLump(int id, void* buffer, int size)
{
	auto found = m_gameLumps.find(id);
	// The buffer must hold the whole lump; a smaller one gets nothing rather than a part, and a
	// larger one is accepted.
	if (found == m_gameLumps.end() || !buffer || size < static_cast<int>(found->second.bytes.size()))
		return false;
	// An empty vector's data pointer may be null, which memcpy must not be given even for zero
	// bytes; an empty lump still counts as loaded.
	if (!found->second.bytes.empty())
		std::memcpy(buffer, found->second.bytes.data(), found->second.bytes.size());
	return true;
}

const model_t* CHostEngineClient::LoadModel(const char* name, bool)
{
	// Null when no loader is set or no name is given; the flag is ignored.
	return m_modelLoader && name ? m_modelLoader(name) : nullptr;
}
