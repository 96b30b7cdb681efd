/*
 * Keeps a cache of waves with their sentence data, and the voice each entity is speaking. Playing
 * and stopping only change these records; the mouths change when FillMouths next runs, so it has
 * to be called regularly. The address of a cached wave serves as the audio source, which Sentence
 * and Length later look up again.
 */
#include "platform/host/host_voices.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "brodel1/buffer/bytebuffer.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/engine/icliententitylist.h"
#include "platform/engine/mouthinfo.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "shared/sound/sentence.h"

namespace
{
// "sound/PATH.txt" for the wave "PATH.wav" (the sound folder prefix and the
// engine's play marks in front of the name are not part of the path).
std::string SentencePath(std::string wave)
{
	// The marks go first, since the folder prefix is only recognised at the very start:
	// "*sound/vo/hi.wav" becomes "sound/vo/hi.txt".
	while (!wave.empty() && std::strchr("*#@!<>^)}$", wave[0]))
		wave.erase(0, 1);
	std::replace(wave.begin(), wave.end(), '\\', '/');
	if (wave.compare(0, 6, "sound/") == 0)
		wave.erase(0, 6);
	const size_t dot = wave.find_last_of('.');
	// A dot followed by a slash belongs to a folder name, so "v1.2/hi" loses nothing.
	if (dot != std::string::npos && wave.find('/', dot) == std::string::npos)
		wave.erase(dot);
	return "sound/" + wave + ".txt";
}

// The end of the last word or phoneme.
float SentenceEnd(const CSentenceData& sentence)
{
	float start = 0.0f, end = 0.0f;
	if (sentence.GetWordCount() > 0)
		sentence.GetEstimatedTimes(start, end);
	// Phonemes may end after the last word, so the latest end counts; with neither the result is
	// 0.
	for (int i = 0; i < sentence.GetRunTimePhonemeCount(); ++i)
		end = std::max(end, sentence.GetRunTimePhoneme(i)->endTime);
	return end;
}
} // namespace

CHostVoices::CHostVoices() = default;
CHostVoices::~CHostVoices() = default;

// A wave without a file is cached too, so the file system is asked once per name. Entries are held
// by pointer, which keeps their addresses valid as the map grows.
const CHostVoices::Source* CHostVoices::Find(const char* wave)
{
	std::string key = wave ? wave : "";
	// Taken as unsigned char because tolower is undefined for negative values.
	std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
	auto found = m_sources.find(key);
	if (found != m_sources.end())
		return found->second.get();
	auto source = std::make_unique<Source>();
	source->wave = key;
	CHostFileSystem& fs = HostFileSystem();
	const std::string path = SentencePath(key);
	if (FileRef file = fs.Open(path.c_str(), "rb", "GAME"))
	{
		std::string text(fs.Size(file), '\0');
		const int got = fs.Read(text.data(), static_cast<int>(text.size()), file);
		fs.Close(file);
		text.resize(got > 0 ? static_cast<size_t>(got) : 0);
		source->sentence = std::make_unique<CSentenceData>();
		source->sentence->InitFromDataChunk(text.data(), static_cast<int>(text.size()));
		source->length = SentenceEnd(*source->sentence);
	}
	const Source* result = source.get();
	m_sources.emplace(key, std::move(source));
	return result;
}

void CHostVoices::Play(int entity, const char* wave, float now, float duration)
{
	if (!wave || !wave[0])
		return;
	const Source* source = Find(wave);
	const float length = duration > 0.0f ? duration : source->length;
	// A sentence ending at 1.2 played with duration 2 makes the length 2, which a later play with
	// duration 0 then uses.
	source->length = std::max(source->length, length);
	m_voices[entity] = Voice{source, now, now + length};
}

void CHostVoices::Stop(int entity)
{
	// The mouth is emptied later, because no entity list is at hand here.
	if (m_voices.erase(entity))
		m_silenced.push_back(entity);
}

void CHostVoices::FillMouths(IClientEntityList* entities, float now)
{
	auto mouthOf = [entities](int index) -> CMouthInfo*
	{
		IClientEntity* entity = entities ? entities->ClientEntityAtIndex(index) : nullptr;
		return entity ? entity->GetMouth() : nullptr;
	};
	for (auto it = m_voices.begin(); it != m_voices.end();)
	{
		if (now >= it->second.end)
		{
			m_silenced.push_back(it->first);
			it = m_voices.erase(it);
			continue;
		}
		if (CMouthInfo* mouth = mouthOf(it->first))
		{
			mouth->m_nVoiceSources = 1;
			mouth->m_VoiceSources[0].source = it->second.source;
			mouth->m_VoiceSources[0].value = std::max(0.0f, now - it->second.start);
		}
		++it;
	}
	// An entity that stopped and spoke again before this call has a new voice, and its mouth must
	// not be emptied.
	for (int index : m_silenced)
		if (CMouthInfo* mouth = mouthOf(index); mouth && !m_voices.count(index))
		{
			mouth->m_nVoiceSources = 0;
			mouth->m_VoiceSources[0] = CMouthInfo::VoiceSource();
		}
	m_silenced.clear();
}

CSentenceData* CHostVoices::Sentence(const void* source) const
{
	// Only addresses are compared, so the pointer is never followed and may be null or foreign.
	for (const auto& entry : m_sources)
		if (entry.second.get() == source)
			return entry.second->sentence.get();
	return nullptr;
}

float CHostVoices::Length(const void* source) const
{
	for (const auto& entry : m_sources)
		if (entry.second.get() == source)
			return entry.second->length;
	return 0.0f;
}
