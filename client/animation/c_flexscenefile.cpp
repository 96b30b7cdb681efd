/*
 * Keeps one list of controller names, an array of weights indexed by position in that list, and a
 * cache of expression files. Loading a file passes its controller names through
 * FindOrAddGlobalFlexController and stores the positions in the image, so later weight access
 * needs only an index. Names are only appended, and Shutdown drops the files but not the names, so
 * a position keeps its meaning.
 */
#include "client/animation/c_flexscenefile.h"

#include <string>

#include "client/entry/engine_interfaces.h"
#include "platform/quenlib/qstrings.h"

namespace
{
std::vector<std::string>& Registry()
{
	static std::vector<std::string> names;
	return names;
}
float g_flexWeights[kGlobalFlexWeights];

// Registered with the game systems when the library loads.
CFlexSceneFileManager& g_RegisterFlexSceneFiles = ClientFlexSceneFileManager();
} // namespace

int FindOrAddGlobalFlexController(const char* name)
{
	if (!name)
		return -1;
	std::vector<std::string>& names = Registry();
	for (size_t i = 0; i < names.size(); ++i)
		if (Q_strcasecmp(names[i].c_str(), name) == 0)
			return static_cast<int>(i);
	// Checked after the search, so a full registry still finds the names it holds.
	if (names.size() >= static_cast<size_t>(kMaxGlobalFlexControllers))
		return -1;
	names.push_back(name);
	return static_cast<int>(names.size()) - 1;
}

const char* GlobalFlexControllerName(int index)
{
	const std::vector<std::string>& names = Registry();
	// The pointer holds until the next name is added, since growing the vector may move its
	// strings.
	return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)].c_str() : "";
}

float GlobalFlexWeight(int index) { return index >= 0 && index < kGlobalFlexWeights ? g_flexWeights[index] : 0.0f; }

void SetGlobalFlexWeight(int index, float weight)
{
	if (index >= 0 && index < kGlobalFlexWeights)
		g_flexWeights[index] = weight;
}

void AddGlobalFlexWeight(int index, float weight) { SetGlobalFlexWeight(index, GlobalFlexWeight(index) + weight); }

void ClearGlobalFlexWeights()
{
	for (float& weight : g_flexWeights)
		weight = 0.0f;
}

CFlexSceneFileManager& ClientFlexSceneFileManager()
{
	static CFlexSceneFileManager manager;
	return manager;
}

bool CFlexSceneFileManager::Init()
{
	for (const char* name : {"phonemes", "phonemes_weak", "phonemes_strong"})
		FindExpressionFile(name);
	return true;
}

void CFlexSceneFileManager::Shutdown() { m_files.clear(); }

CFlexSettingsImage* CFlexSceneFileManager::FindExpressionFile(const char* name)
{
	if (!name)
		return nullptr;
	// A refused file matches here too and gives null without being opened again.
	for (const std::unique_ptr<File>& file : m_files)
		if (Q_strcasecmp(file->name, name) == 0)
			return file->image.get();
	bool opened;
	std::unique_ptr<CFlexSettingsImage> image = LoadFlexSettingsFile(filesystem, name, &opened);
	if (!opened)
		return nullptr;
	auto file = std::make_unique<File>();
	Q_strncpy(file->name, name, sizeof(file->name));
	file->image = std::move(image);
	if (CFlexSettingsImage* loaded = file->image.get())
		for (int key = 0; key < loaded->ControllerCount(); ++key)
			loaded->SetControllerMapping(key, FindOrAddGlobalFlexController(loaded->ControllerName(key)));
	// Each File has its own allocation, so image pointers handed out survive growth of the vector,
	// until Shutdown.
	m_files.push_back(std::move(file));
	return m_files.back()->image.get();
}
