#pragma once
// The soundscape files: "scripts/soundscapes_manifest.txt" names them, one
// "file" key each, and each file's top-level blocks are the soundscapes by
// name. Both libraries number the soundscapes by the same rule from the same
// files, so an index names the same soundscape on either side.
#include <functional>
#include <string>
#include <vector>

class IFileSystem;

constexpr char kSoundscapeManifest[] = "scripts/soundscapes_manifest.txt";

// The files the manifest text names, in order; a key not named "file" warns
// (in the owner's name) and is skipped.
bool SoundscapeManifestFiles(const char* manifestPath, const char* text, std::vector<std::string>& files,
							 const char* owner = "CSoundscapeSystem");
// Appends the soundscapes of one file's text (its top-level keys that have
// sub-keys), in order; with developer on, a name holding "{" is reported with
// the name before it: `previous` (the last one numbered from earlier files,
// null for none) before the file's first.
void SoundscapeFileNames(const char* path, const char* text, bool developer, std::vector<std::string>& names,
						 const char* previous = nullptr);
// Hands `add` each soundscape file in load order: the manifest's, then the
// map's own ("scripts/soundscapes_MAP.txt"), last and only when the manifest
// does not list it and it exists. False, with nothing handed, when the manifest
// cannot be read.
bool ForEachSoundscapeFile(IFileSystem* fileSystem, const char* mapName, const char* owner,
						   const std::function<void(const char* path)>& add);
// One file's text, read without a path id; false when it cannot be opened.
bool ReadSoundscapeFileText(IFileSystem* fileSystem, const char* path, std::string& text);

struct SoundscapeFileText
{
	std::string path;
	std::string text;
};
// The texts of the files the soundscapes come from, in that order: the
// manifest's, then the map's own (a file that cannot be read is left out).
// False, with nothing read, when the manifest cannot be read.
bool ReadSoundscapeFileTexts(IFileSystem* fileSystem, const char* mapName, const char* owner,
							 std::vector<SoundscapeFileText>& files);
