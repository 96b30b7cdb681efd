// The host's sound services: the sound scripts by entry, the wave each play
// chooses, and the plays themselves, kept in a log and printed with --sounds.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/icollideable.h"
#include "platform/engine/irecipientfilter.h"
#include "platform/engine/iserverentity.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_lowercase.h"
#include "platform/host/host_services.h"
#include "platform/host/host_soundscripts.h"
#include "platform/host/host_voices.h"
#include "shared/sound/soundparams.h"

namespace
{
const char kManifest[] = "scripts/game_sounds_manifest.txt";

// The flag tells a missing file from an empty one, since both return an empty string. It must not
// be null.
std::string ReadGameFile(const char* path, bool* found)
{
	CHostFileSystem& fs = HostFileSystem();
	FileRef file = fs.Open(path, "rb", "GAME");
	*found = file != nullptr;
	if (!file)
		return std::string();
	std::string text(fs.Size(file), '\0');
	int got = fs.Read(text.data(), static_cast<int>(text.size()), file);
	fs.Close(file);
	// A short read trims the text to the bytes that arrived, and a failed one empties it, with
	// found still true.
	text.resize(got > 0 ? static_cast<size_t>(got) : 0);
	return text;
}

bool HasUpperCase(const char* text)
{
	for (; text && *text; ++text)
	{
		// The cast matters: isupper is undefined for a negative char, which bytes above 127 may
		// be.
		if (isupper(static_cast<unsigned char>(*text)))
			return true;
	}
	return false;
}

// Takes the running hash as an argument so that several texts can be chained into one value; the
// unsigned multiply wraps by design.
uint32_t Fnv(uint32_t hash, const std::string& text)
{
	for (unsigned char c : text)
		hash = (hash ^ c) * 16777619u;
	return hash;
}
} // namespace

// All that a script load builds, kept in one struct so that a reload or unload can replace it in a
// single assignment. Symbols are positions in waveNames and byIndex points into entries, so none
// of these members can be cleared or reordered alone.
struct CHostSoundEmitter::Scripts
{
	struct Entry
	{
		SoundScriptEntryInfo info; // its waves point into waveNames
		std::vector<uint16_t> maleWaves;
		std::vector<uint16_t> femaleWaves;
		std::string sourceFile;
		float duration = 0.0f;
	};
	std::map<std::string, Entry> entries; // by name as listed: a name a test lists without one has none

	Entry* Find(const std::vector<std::string>& names, int32_t index)
	{
		if (index < 0 || index >= static_cast<int32_t>(names.size()))
			return nullptr;
		// The entry an index was added with, while the index still names it (a map's entries stay put).
		const size_t at = static_cast<size_t>(index);
		// The name is compared because the list can change without this table. If the two
		// disagree, the slower search by exact name decides.
		if (at < byIndex.size() && byIndex[at] && byIndex[at]->first == names[at])
			return &byIndex[at]->second;
		auto found = entries.find(names[index]);
		return found != entries.end() ? &found->second : nullptr;
	}
	// The entry of each index as AddScriptEntry made it: every sound played asks by index.
	std::vector<std::pair<const std::string, Entry>*> byIndex;
	std::vector<std::string> waveNames;
	std::vector<std::string> lowerWaveNames; // beside waveNames
	std::map<std::string, uint16_t> waveSymbols; // by lower-case name
	// By lower-case wave; asked with the caller's own text, no copy made.
	std::map<std::string, std::string, std::less<>> entryOfWave;
	// By lower-case wave and by the wave as its script spells it.
	std::map<std::string, float, std::less<>> durationOfWave;
	std::string chosen; // the last wave handed out by name

	// Gives spellings that differ only in case the same symbol, and keeps the first spelling seen:
	// "Amb/Wind.wav" followed by "amb/wind.wav" yields one symbol and the first text.
	uint16_t Symbol(const std::string& wave)
	{
		std::string key = HostLowerCase(wave.c_str());
		auto found = waveSymbols.find(key);
		if (found != waveSymbols.end())
			return found->second;
		if (waveNames.size() >= 0xFFFF)
			return 0;
		uint16_t symbol = static_cast<uint16_t>(waveNames.size());
		// The two lists grow together, since one symbol indexes both.
		waveNames.push_back(wave);
		lowerWaveNames.push_back(key);
		waveSymbols[key] = symbol;
		return symbol;
	}
};

CHostSoundEmitter::CHostSoundEmitter() : m_scripts(new Scripts) {}
CHostSoundEmitter::~CHostSoundEmitter() = default;

// Returns false only when failure was asked for through m_failInit. A game without a manifest
// still counts as initialised, and names already listed stay. Otherwise all texts are read first,
// and parsing happens only if their checksum or the number of names differs from the last load.
bool CHostSoundEmitter::LoadScripts()
{
	if (m_failInit)
		return false;
	m_initialised = true;
	// The game's sound scripts, when it has a manifest: each entry once, in order.
	bool found = false;
	std::string manifest = ReadGameFile(kManifest, &found);
	if (!found)
		return true;
	const std::vector<std::string> scripts = HostSoundScripts_ParseManifest(manifest.c_str());
	std::vector<std::pair<std::string, bool>> texts;
	uint32_t checksum = Fnv(2166136261u, manifest);
	for (const std::string& script : scripts)
	{
		// The flag is passed on by reference and read only when the pair is built, after
		// ReadGameFile has returned and set it, so the pair holds this script's answer and not the
		// previous one's.
		texts.emplace_back(ReadGameFile(script.c_str(), &found), found);
		if (found)
			checksum = Fnv(checksum, texts.back().first);
	}
	// Both libraries load the scripts at start-up: the same files, untouched since, are not parsed again.
	if (m_loadedScripts && checksum == m_checksum && m_names.size() == m_loadedEntries)
		return true;
	// Names, their index and the entries go together; stale names would make AddScriptEntry take
	// the new entries for duplicates and skip them.
	m_names.clear();
	m_nameIndex.clear();
	m_indexedNames = 0;
	*m_scripts = Scripts();
	m_checksum = checksum;
	for (size_t i = 0; i < scripts.size(); ++i)
	{
		if (!texts[i].second)
		{
			// A missing script is not fatal: the others still load, and the load still reports
			// success.
			Warning("%s: no sound script %s\n", kManifest, scripts[i].c_str());
			continue;
		}
		for (HostSoundEntry& parsed : HostSoundScripts_Parse(texts[i].first.c_str()))
			AddScriptEntry(parsed, scripts[i].c_str());
	}
	m_loadedScripts = true;
	// Counted after parsing, so a name added to the list later makes the next load parse again
	// even when the files are the same.
	m_loadedEntries = m_names.size();
	return true;
}

// The first entry of a name wins, whatever its case: after "Door.Open", a later "door.open" is
// dropped whole, waves included. The name is appended to m_names before byIndex is sized, so the
// new entry is the last element of both.
void CHostSoundEmitter::AddScriptEntry(const HostSoundEntry& parsed, const char* sourceFile)
{
	if (GetSoundIndex(parsed.name.c_str()) >= 0)
		return;
	Scripts::Entry entry;
	static_cast<SoundScriptEntry&>(entry.info) = parsed.params;
	entry.info.precache = true; // every script the manifest names is precached at level start
	for (const std::string& wave : parsed.waves)
		entry.info.waves.push_back({m_scripts->Symbol(wave), 0, 0});
	for (const std::string& wave : parsed.maleWaves)
		entry.maleWaves.push_back(m_scripts->Symbol(wave));
	for (const std::string& wave : parsed.femaleWaves)
		entry.femaleWaves.push_back(m_scripts->Symbol(wave));
	entry.sourceFile = sourceFile ? sourceFile : "";
	entry.duration = parsed.duration;
	for (const auto* list : {&parsed.waves, &parsed.maleWaves, &parsed.femaleWaves})
	{
		for (const std::string& wave : *list)
		{
			// emplace keeps an existing value, so a wave shared by two entries has the duration of
			// the first. Using the value that is stored, not parsed.duration, makes both spellings
			// agree.
			const float duration =
				m_scripts->durationOfWave.emplace(HostLowerCase(wave.c_str()), parsed.duration).first->second;
			// The wave as the script spells it finds the same duration without a lower-case copy.
			m_scripts->durationOfWave.emplace(wave, duration);
			// Until a play chooses this wave, it is credited to the first entry that lists it.
			m_scripts->entryOfWave.emplace(HostLowerCase(wave.c_str()), parsed.name);
		}
	}
	m_names.push_back(parsed.name);
	auto made = m_scripts->entries.insert_or_assign(parsed.name, std::move(entry)).first;
	// Names put in the list by other means get null slots. With two such names before it, a new
	// entry lands at index 2 behind two nulls, and Find looks those two up by name.
	m_scripts->byIndex.resize(m_names.size(), nullptr);
	m_scripts->byIndex.back() = &*made;
}

void CHostSoundEmitter::UnloadScripts()
{
	m_initialised = false;
	m_loadedScripts = false;
	m_names.clear();
	m_nameIndex.clear();
	m_indexedNames = 0;
	*m_scripts = Scripts();
}

// Brings the lower-case index up to date with m_names on demand, then looks the name up, returning
// -1 for null or unknown. Although const, it changes the index and the shared key buffer, so two
// calls must not run at once.
int32_t CHostSoundEmitter::GetSoundIndex(const char* name) const
{
	if (!name)
		return -1;
	// Names are only ever appended between loads; a shorter list means a new load.
	if (m_indexedNames > m_names.size())
	{
		m_nameIndex.clear();
		m_indexedNames = 0;
	}
	// When two names differ only in case, emplace leaves the lower index in charge.
	for (; m_indexedNames < m_names.size(); ++m_indexedNames)
		m_nameIndex.emplace(HostLowerCase(m_names[m_indexedNames].c_str()), static_cast<int32_t>(m_indexedNames));
	// Lowered in place, as HostLowerCase lowers it.
	m_lookupKey.assign(name);
	for (char& c : m_lookupKey)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	auto found = m_nameIndex.find(m_lookupKey);
	return found != m_nameIndex.end() ? found->second : -1;
}

const char* CHostSoundEmitter::GetSoundName(int32_t index) { return IsValidIndex(index) ? m_names[index].c_str() : ""; }

// The pointer leads into the loaded scripts and dies when LoadScripts parses again or
// UnloadScripts runs. Null means a bad index or a name that has no entry.
const SoundScriptEntryInfo* CHostSoundEmitter::GetEntry(int32_t index)
{
	Scripts::Entry* entry = m_scripts->Find(m_names, index);
	return entry ? &entry->info : nullptr;
}

// Fills params with one concrete play of an entry: values drawn from its intervals and one wave
// picked from its list. Volume, pitch, level and wave are drawn in that order, so reordering them
// changes what a seeded stream yields. An unknown name returns false with params untouched.
bool CHostSoundEmitter::GetParametersForSound(const char* name, SoundScriptParameters& params, int32_t gender, bool)
{
	int32_t index = GetSoundIndex(name);
	Scripts::Entry* found = m_scripts->Find(m_names, index);
	if (!found)
		return false;
	const Scripts::Entry& entry = *found;
	const SoundScriptEntryInfo* info = &entry.info;
	IUniformRandomStream* random = m_random;
	// A zero range takes no number from the stream, and without a stream the start is used. A
	// pitch starting at 95 with range 10 is drawn from 95 to 105, while pitchlow and pitchhigh
	// report those two ends.
	auto draw = [random](const SoundInterval& interval)
	{ return interval.range == 0.0f || !random ? interval.start : interval.start + random->RandomFloat(0, interval.range); };
	params.channel = info->channel;
	params.volume = draw(info->volume);
	params.pitch = SoundValueToInt(draw(info->pitch));
	params.pitchlow = SoundValueToInt(info->pitch.start);
	params.pitchhigh = SoundValueToInt(info->pitch.start + info->pitch.range);
	params.soundlevel = SoundValueToInt(draw(info->soundlevel));
	params.play_to_owner_only = info->playToOwnerOnly;
	params.delay_msec = info->delayMsec;

	// The gendered list when the actor has one, else the entry's own waves: read in place, as
	// every shot and footstep asks.
	const std::vector<uint16_t>* gendered = gender == 1 && !entry.maleWaves.empty()	  ? &entry.maleWaves
											: gender == 2 && !entry.femaleWaves.empty() ? &entry.femaleWaves
																						: nullptr;
	// An entry with three plain waves and no male ones gives gender 1 a count of 3. With no waves
	// at all the call still succeeds, with count 0 and an empty soundname.
	const size_t count = gendered ? gendered->size() : info->waves.size();
	params.count = static_cast<int>(count);
	params.soundname[0] = '\0';
	if (count > 0)
	{
		// RandomInt includes its upper bound, hence the minus one. A single wave costs no draw.
		size_t pick = count > 1 && random ? static_cast<size_t>(random->RandomInt(0, int(count) - 1)) : 0;
		const uint16_t symbol = gendered ? (*gendered)[pick] : info->waves[pick].symbol;
		const std::string& wave = m_scripts->waveNames[symbol];
		// As snprintf "%s" would write it: cut to the buffer, always ended.
		const size_t length = std::min(wave.size(), sizeof(params.soundname) - 1);
		memcpy(params.soundname, wave.data(), length);
		params.soundname[length] = '\0';
		// Hands the wave over to this entry, so that EntryOfWave, asked by the play that follows,
		// names the entry that chose it even if several share the wave. The comparison saves a
		// string copy when nothing changes.
		std::string& chosenBy = m_scripts->entryOfWave[m_scripts->lowerWaveNames[symbol]];
		if (chosenBy != m_names[index])
			chosenBy = m_names[index];
	}
	return true;
}

const char* CHostSoundEmitter::GetWaveName(const SoundWaveEntry& wave)
{
	return wave.symbol < m_scripts->waveNames.size() ? m_scripts->waveNames[wave.symbol].c_str() : "";
}

// Uses the start of the interval, without a draw, so asking does not disturb the random stream. An
// unknown sound gets 75.
int32_t CHostSoundEmitter::LookupSoundLevel(const char* name)
{
	const SoundScriptEntryInfo* info = GetEntry(GetSoundIndex(name));
	return info ? SoundValueToInt(info->soundlevel.start) : 75;
}

// Each call makes a full new draw, so two calls for one name may give different waves. The text
// returned lives in m_scripts->chosen and is overwritten by the next successful call.
const char* CHostSoundEmitter::GetWavFileForSound(const char* name, int32_t gender)
{
	SoundScriptParameters params;
	if (!GetParametersForSound(name, params, gender, false))
		return nullptr;
	m_scripts->chosen = params.soundname;
	return m_scripts->chosen.c_str();
}

const char* CHostSoundEmitter::GetWavFileForSound(const char* name, const char* actorModel)
{
	return GetWavFileForSound(name, GetActorGender(actorModel));
}

// Returns how many distinct waves of the loaded scripts have no file under "sound/"; verbose only
// adds the printed list.
int32_t CHostSoundEmitter::CheckSoundFiles(bool verbose)
{
	int32_t missing = 0;
	for (const std::string& wave : m_scripts->waveNames)
	{
		std::string path = "sound/" + wave;
		if (HostFileSystem().FileExists(path.c_str(), "GAME"))
			continue;
		++missing;
		if (verbose)
			Msg("Missing %s\n", path.c_str());
	}
	return missing;
}

const char* CHostSoundEmitter::GetSourceFileForSound(int32_t index)
{
	Scripts::Entry* entry = m_scripts->Find(m_names, index);
	return entry ? entry->sourceFile.c_str() : "";
}

int32_t CHostSoundEmitter::GetActorGender(const char* actorModel)
{
	if (!actorModel)
		return 0;
	for (const GenderAnswer& known : m_genders)
		if (known.known && known.model == actorModel)
			return known.gender;
	// Two answers are remembered and replaced in turn, so calls that alternate between two models
	// do not search the text again.
	GenderAnswer& answer = m_genders[m_nextGender];
	m_nextGender = (m_nextGender + 1) % 2;
	answer.model = actorModel;
	answer.known = true;
	// "female" contains "male" and so must be tried first. A path with neither word gives 0.
	answer.gender = strcasestr(actorModel, "female") ? 2 : (strcasestr(actorModel, "male") ? 1 : 0);
	return answer.gender;
}

// Replaces the first "$gender" only. "vo/$gender/hi.wav" becomes "vo/female/hi.wav" for a female
// model and "vo//hi.wav" when the gender is unknown. The result is cut to outSize and always
// ended; a null input gives an empty string.
void CHostSoundEmitter::GenderExpandString(const char* actorModel, const char* in, char* out, int32_t outSize)
{
	if (!out || outSize <= 0)
		return;
	std::string text(in ? in : "");
	int32_t gender = GetActorGender(actorModel);
	const char* word = gender == 2 ? "female" : gender == 1 ? "male" : "";
	size_t at = text.find("$gender");
	if (at != std::string::npos)
		text.replace(at, 7, word);
	snprintf(out, static_cast<size_t>(outSize), "%s", text.c_str());
}

// The text belongs to the table and may change when GetParametersForSound next hands the wave to
// another entry, so copy it to keep it. An empty string means that no script entry lists the wave.
const char* CHostSoundEmitter::EntryOfWave(const char* wave) const
{
	if (!wave)
		return "";
	// Most waves are written in lower case: no copy is needed to look them up.
	auto found = HasUpperCase(wave) ? m_scripts->entryOfWave.find(HostLowerCase(wave)) : m_scripts->entryOfWave.find(wave);
	return found != m_scripts->entryOfWave.end() ? found->second.c_str() : "";
}

float CHostSoundEmitter::DurationOfWave(const char* wave) const
{
	if (!wave)
		return 0.0f;
	// Compared as a view: the wave's length is taken once, not at every step of the search.
	auto found = m_scripts->durationOfWave.find(std::string_view(wave));
	// AddScriptEntry stores the script's spelling beside the lower-case one, so this second search
	// is needed only for a spelling no script used.
	if (found == m_scripts->durationOfWave.end() && HasUpperCase(wave))
		found = m_scripts->durationOfWave.find(HostLowerCase(wave));
	return found != m_scripts->durationOfWave.end() ? found->second : 0.0f;
}

// ---------------------------------------------------------------------------

bool CHostEngineSound::PrecacheSound(const char* sample, bool) { return m_sounds.Add(sample) >= 0; }
bool CHostEngineSound::IsSoundPrecached(const char* sample) { return m_sounds.Find(sample) >= 0; }

float CHostEngineSound::GetSoundDuration(const char* sample)
{
	return m_emitter && sample ? m_emitter->DurationOfWave(sample) : 0.0f;
}

// Puts the tick in front of a line, or 0 when no tick is set, and marks the client's lines so that
// both sides can be told apart in one output.
void CHostEngineSound::Print(const std::string& line)
{
	if (m_print)
		Msg("%ssound %d %s\n", m_client ? "client: " : "", m_tick ? *m_tick : 0, line.c_str());
}

namespace
{
// Plays on this channel are also passed to m_voices; the other channels never reach it.
constexpr int kVoiceChannel = 2;
// The plays are kept for tests to read (when the host keeps records at all); past this
// many the older half goes, so a long run's memory stays flat.
constexpr size_t kKeptPlays = 4096;

template <class T, class U> void KeepInRecord(std::vector<T>& record, U&& item)
{
	// Trimming comes before the append: at 4096 items the oldest 2048 go and the new one makes
	// 2049. Positions in a record therefore shift over a long run.
	if (record.size() >= kKeptPlays)
		record.erase(record.begin(), record.begin() + kKeptPlays / 2);
	record.push_back(std::forward<U>(item));
}

// Builds the part of a line that the printed plays share. A wave without an entry shows "(raw)",
// and text beyond the buffer is cut.
std::string Describe(CHostSoundEmitter* emitter, int entity, const char* channel, const char* wave, float volume,
					 int level, int pitch, int flags)
{
	const char* entry = emitter ? emitter->EntryOfWave(wave) : "";
	char text[512];
	snprintf(text, sizeof(text), "ent=%d chan=%s %s (%s) vol=%.2f level=%d pitch=%d flags=%d", entity, channel,
			 wave ? wave : "", entry[0] ? entry : "raw", volume, level, pitch, flags);
	return text;
}

// Client numbers start at 1: three clients give "1,2,3", none gives an empty string.
std::string AllClients(int maxClients)
{
	std::string to;
	for (int i = 1; i <= maxClients; ++i)
		to += (to.empty() ? "" : ",") + std::to_string(i);
	return to;
}
} // namespace

// The gate for voices: they need a listener, the voice channel and a wave that is not empty. The
// start time is the client's clock, or 0 without one.
void CHostEngineSound::PlayVoice(int entityIndex, int channel, const char* wave, float duration, bool heard)
{
	if (m_voices && heard && channel == kVoiceChannel && wave && wave[0])
		m_voices->Play(entityIndex, wave, m_clientClock ? *m_clientClock : 0.0f, duration);
}

// Handles one play in independent steps: the voice, the origins the caller asked for, the records
// and the printed line. Origins are filled in even when nothing is recorded or printed, because
// the caller may use them.
void CHostEngineSound::EmitSound(IRecipientFilter& filter, int entityIndex, int channel, const char* sample,
								 float volume, int soundLevel, int flags, int pitch, const Vector* origin,
								 const Vector*, SoundOrigins* origins, bool, float soundTime, int speakerEntity)
{
	const char* wave = sample ? sample : "";
	if (m_voices && channel == kVoiceChannel)
	{
		// On the client a play is heard by definition; on the server only when client 1 is among
		// the recipients.
		bool heard = m_client;
		for (int i = 0; i < filter.GetRecipientCount() && !heard; ++i)
			heard = filter.GetRecipientIndex(i) == 1;
		PlayVoice(entityIndex, channel, wave, m_emitter ? m_emitter->DurationOfWave(wave) : 0.0f, heard);
	}
	if (origins && origin)
		origins->AddToTail(*origin);
	if (origins && !origin)
	{
		// Without an explicit origin, the entity's collision origin stands in. If the engine,
		// edict, entity or collideable is missing, the list stays as it was.
		if (EdictSlot* edict = m_engine ? m_engine->PEntityOfEntIndex(entityIndex) : nullptr)
		{
			auto* unknown = static_cast<IServerUnknown*>(edict->m_pUnk);
			ICollideable* collideable = unknown ? unknown->GetCollideable() : nullptr;
			if (collideable)
				origins->AddToTail(collideable->GetCollisionOrigin());
		}
	}
	if (m_record)
	{
		const char* entry = m_emitter ? m_emitter->EntryOfWave(wave) : "";
		KeepInRecord(m_log, std::to_string(entityIndex) + " " + std::to_string(channel) + " " + wave +
								(entry[0] ? std::string(" ") + entry : std::string()));
		// The recipients are copied out one by one, since the filter belongs to the caller and the
		// record outlives the call.
		Play play{m_tick ? *m_tick : 0, entityIndex, channel, wave, volume, soundLevel, flags, pitch, soundTime,
				  speakerEntity, {}, false, {}, false};
		for (int i = 0; i < filter.GetRecipientCount(); ++i)
			play.recipients.push_back(filter.GetRecipientIndex(i));
		if (origin)
		{
			play.hasOrigin = true;
			play.origin = *origin;
		}
		play.reliable = filter.IsReliable();
		KeepInRecord(m_plays, std::move(play));
	}
	if (m_print)
	{
		std::string to;
		for (int i = 0; i < filter.GetRecipientCount(); ++i)
			to += (i ? "," : "") + std::to_string(filter.GetRecipientIndex(i));
		Print(Describe(m_emitter, entityIndex, std::to_string(channel).c_str(), wave, volume, soundLevel, pitch,
					   flags) +
			  (m_client ? std::string() : " to=" + to));
	}
}

// The form without a filter. It adds a line to m_log but nothing to m_plays, and that line carries
// no entry name.
void CHostEngineSound::EmitSound(int entityIndex, int channel, const char* sample, float volume, float attenuation,
								 int flags, int pitch)
{
	if (m_record)
		KeepInRecord(m_log, std::to_string(entityIndex) + " " + std::to_string(channel) + " " + (sample ? sample : ""));
	// Played to every client, client 1 among them.
	PlayVoice(entityIndex, channel, sample, m_emitter && sample ? m_emitter->DurationOfWave(sample) : 0.0f, true);
	// Turns attenuation into a level: 1.0 gives 70 and 0.5 gives 90. Zero or less gives level 0,
	// which GetDistGainFromSoundLevel treats as full volume at any distance, and also avoids
	// dividing by zero.
	int level = attenuation > 0.0f ? static_cast<int>(20.0f / attenuation + 50.0f) : 0;
	if (m_print)
		Print(Describe(m_emitter, entityIndex, std::to_string(channel).c_str(), sample, volume, level, pitch, flags) +
			  " to=" + AllClients(m_maxClients));
}

void CHostEngineSound::StopSound(int entityIndex, int channel, const char* sample)
{
	// Stops by entity alone: the sample goes into the log and the line but does not narrow what is
	// stopped.
	if (m_voices && channel == kVoiceChannel)
		m_voices->Stop(entityIndex);
	if (m_record)
		KeepInRecord(m_log, "stop " + std::to_string(entityIndex) + " " + std::to_string(channel) + " " +
					(sample ? sample : ""));
	Print("stop ent=" + std::to_string(entityIndex) + " chan=" + std::to_string(channel) + " " +
		  (sample ? sample : ""));
}

// Like EmitSound for a filter, except that wave and length come from the engine's sentence tables
// by index, so without an engine no voice plays.
void CHostEngineSound::EmitSentenceByIndex(IRecipientFilter& filter, int entityIndex, int channel, int sentenceIndex,
										   float, int, int, int)
{
	if (m_record)
		KeepInRecord(m_log, "sentence " + std::to_string(entityIndex) + " " + std::to_string(channel) + " " +
					std::to_string(sentenceIndex));
	if (m_voices && m_engine && channel == kVoiceChannel)
	{
		bool heard = m_client;
		for (int i = 0; i < filter.GetRecipientCount() && !heard; ++i)
			heard = filter.GetRecipientIndex(i) == 1;
		PlayVoice(entityIndex, channel, m_engine->SentenceWave(sentenceIndex), m_engine->SentenceLength(sentenceIndex),
				  heard);
	}
	if (!m_print)
		return;
	// A sentence without a name is printed by its number, such as "#12".
	const char* name = m_engine ? m_engine->SentenceName(sentenceIndex) : nullptr;
	std::string to;
	for (int i = 0; i < filter.GetRecipientCount(); ++i)
		to += (i ? "," : "") + std::to_string(filter.GetRecipientIndex(i));
	Print("sentence ent=" + std::to_string(entityIndex) + " chan=" + std::to_string(channel) + " " +
		  (name ? name : "#" + std::to_string(sentenceIndex)) + (m_client ? std::string() : " to=" + to));
}

// Full gain up to 36 units, then a straight fall to zero at 40000 / (level - 50). Level 75 is
// silent at 1600, and at 818 the gain is 1 - 782 / 1564 = 0.5. Levels of 50 or less must return
// before the division.
float CHostEngineSound::GetDistGainFromSoundLevel(int soundLevel, float distance)
{
	if (soundLevel <= 0 || distance <= 36.0f)
		return 1.0f;
	if (soundLevel <= 50)
		return 0.0f;
	float silent = 40000.0f / static_cast<float>(soundLevel - 50);
	float gain = 1.0f - (distance - 36.0f) / (silent - 36.0f);
	return gain > 0.0f ? gain : 0.0f;
}

void CHostEngineSound::EmitAmbientSound(const char* sample, float volume, int pitch, int flags, float)
{
	const char* wave = sample ? sample : "";
	if (m_record)
		KeepInRecord(m_log, std::string("ambient ") + wave);
	// This list stops growing when full and so keeps the earliest sounds, whereas m_log drops its
	// oldest.
	if (m_record && m_ambients.size() < 65536)
		m_ambients.push_back({m_tick ? *m_tick : 0, wave, volume, pitch, flags});
	if (!m_print)
		return;
	const char* entry = m_emitter ? m_emitter->EntryOfWave(wave) : "";
	char text[512];
	snprintf(text, sizeof(text), "ambient %s (%s) vol=%.2f pitch=%d flags=%d", wave, entry[0] ? entry : "raw", volume,
			 pitch, flags);
	Print(text);
}

void CHostEngineSound::SetRoomType(IRecipientFilter&, int roomType)
{
	if (m_record)
		KeepInRecord(m_log, "dsp room " + std::to_string(roomType));
	Print("dsp room=" + std::to_string(roomType));
}

void CHostEngineSound::SetPlayerDSP(IRecipientFilter&, int dspType, bool fastReset)
{
	if (m_record)
		KeepInRecord(m_log, "dsp player " + std::to_string(dspType));
	Print("dsp player=" + std::to_string(dspType) + " fast=" + (fastReset ? "1" : "0"));
}

// The server's ambient sounds are kept in m_ambientMessages whether or not a sound service is
// attached or recording; the log and the printed line need one.
void CHostEngineServer::EmitAmbientSound(int32_t entityIndex, const Vector&, const char* sample, float volume,
										 int32_t soundLevel, int32_t flags, int32_t pitch, float)
{
	if (m_ambientMessages.size() < 65536)
		m_ambientMessages.push_back({entityIndex, sample ? sample : "", volume, soundLevel, flags, pitch});
	// The developer message is only for when the sound service will not print the same sound
	// further down, so it is not reported twice.
	if (!m_sound || !m_sound->m_print)
		DevMsg(2, "ambient sound ent=%d %s vol=%.2f level=%d pitch=%d flags=%d\n", entityIndex, sample ? sample : "",
			   volume, soundLevel, pitch, flags);
	if (!m_sound)
		return;
	if (m_sound->m_record)
		KeepInRecord(m_sound->m_log, "ambient " + std::to_string(entityIndex) + " " + (sample ? sample : ""));
	if (m_sound->m_print)
		m_sound->Print(Describe(m_sound->m_emitter, entityIndex, "ambient", sample, volume, soundLevel, pitch, flags) +
					   " to=" + AllClients(m_sound->m_maxClients));
}
