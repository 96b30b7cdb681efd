#pragma once
// The engine's sentence list as the host keeps it: the game folder's
// "scripts/sentences.txt", one sentence a line, its name first and its words
// after (which the host never plays); "//" starts a comment line. A sentence's
// index is its place among the names.
#include <string>
#include <vector>

// The names in order; a line without a name is skipped, and a name longer than
// the engine keeps (63 characters) is cut. A line may give the sentence's length
// in seconds as a number right after the name ("FACE_0 2 hello there"); lengths,
// when asked for, gets one per name, 0 where the line gives none (or a number
// that is negative or not finite).
// A word ending in ".wav" among the words is the voice wave the sentence plays
// (a path under sound/); waves, when asked for, gets one per name, "" for none.
std::vector<std::string> HostSentences_Parse(const char* text, std::vector<float>* lengths = nullptr,
											 std::vector<std::string>* waves = nullptr);
// The index of a name (ignoring case), -1 for one the list lacks.
int HostSentences_Find(const std::vector<std::string>& names, const char* name);

// A group gathers the sentences whose names are the same but for their trailing digits: "FACE_0" and
// "FACE_1" make the group "FACE_". A name with no trailing digits is no group's.
struct HostSentenceGroup
{
	std::string name;
	std::vector<int> sentences; // indices into the names, in list order
};
std::vector<HostSentenceGroup> HostSentences_Groups(const std::vector<std::string>& names);
int HostSentences_FindGroup(const std::vector<HostSentenceGroup>& groups, const char* name);
