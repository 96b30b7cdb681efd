#include "shared/sound/soundscape_reader.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"

namespace
{
// Frees the tree when the reader leaves.
struct KeyValuesTree
{
	explicit KeyValuesTree(const char* name) : root(new KeyValues(name)) {}
	~KeyValuesTree()
	{
		if (root)
			root->deleteThis();
	}
	KeyValues* root;
};

bool ReadText(IFileSystem* fileSystem, const char* path, const char* pathID, std::string& text)
{
	FileRef file = fileSystem ? fileSystem->Open(path, "rb", pathID) : nullptr;
	if (!file)
		return false;
	text.assign(fileSystem->Size(file), '\0');
	int got = fileSystem->Read(text.data(), static_cast<int>(text.size()), file);
	fileSystem->Close(file);
	text.resize(got > 0 ? static_cast<size_t>(got) : 0);
	return true;
}
} // namespace

bool SoundscapeManifestFiles(const char* manifestPath, const char* text, std::vector<std::string>& files,
							 const char* owner)
{
	KeyValuesTree manifest("SoundscapeManifest");
	if (!manifest.root || !manifest.root->LoadFromBuffer(manifestPath, text ? text : ""))
		return false;
	for (KeyValues* key = manifest.root->GetFirstSubKey(); key; key = key->GetNextKey())
	{
		if (strcasecmp(key->GetNameString(), "file") != 0)
		{
			Warning("%s::Init:  Manifest '%s' with bogus file type '%s', expecting 'file'\n", owner, manifestPath,
					key->GetNameString());
			continue;
		}
		files.emplace_back(key->GetString());
	}
	return true;
}

void SoundscapeFileNames(const char* path, const char* text, bool developer, std::vector<std::string>& names,
						 const char* previous)
{
	const size_t first = names.size();
	KeyValuesTree file("SoundscapeFile");
	if (!file.root || !file.root->LoadFromBuffer(path, text ? text : ""))
		return;
	// The reader takes the first block as the root and the rest as its peers.
	for (KeyValues* script = file.root; script; script = script->GetNextKey())
	{
		if (!script->GetFirstSubKey())
			continue;
		const char* name = script->GetNameString();
		if (developer && strchr(name, '{'))
		{
			const char* before = names.size() > first ? names.back().c_str() : previous;
			Msg("Error parsing soundscape file %s after %s\n", path, before ? before : "FIRST");
		}
		names.emplace_back(name);
	}
}

bool ForEachSoundscapeFile(IFileSystem* fileSystem, const char* mapName, const char* owner,
						   const std::function<void(const char* path)>& add)
{
	std::string mapFile;
	if (mapName && mapName[0])
	{
		char path[260];
		snprintf(path, sizeof(path), "scripts/soundscapes_%s.txt", mapName);
		mapFile = path;
	}
	std::string text;
	std::vector<std::string> paths;
	if (!ReadText(fileSystem, kSoundscapeManifest, "GAME", text) ||
		!SoundscapeManifestFiles(kSoundscapeManifest, text.c_str(), paths, owner))
		return false;
	bool mapFilePending = !mapFile.empty();
	for (const std::string& path : paths)
	{
		add(path.c_str());
		if (mapFilePending && !strcasecmp(path.c_str(), mapFile.c_str()))
			mapFilePending = false;
	}
	if (mapFilePending && fileSystem->FileExists(mapFile.c_str()))
		add(mapFile.c_str());
	return true;
}

bool ReadSoundscapeFileText(IFileSystem* fileSystem, const char* path, std::string& text)
{
	return ReadText(fileSystem, path, nullptr, text);
}

bool ReadSoundscapeFileTexts(IFileSystem* fileSystem, const char* mapName, const char* owner,
							 std::vector<SoundscapeFileText>& files)
{
	return ForEachSoundscapeFile(fileSystem, mapName, owner,
								 [&](const char* path)
								 {
									 std::string text;
									 if (ReadText(fileSystem, path, nullptr, text))
										 files.push_back({path, text});
								 });
}
