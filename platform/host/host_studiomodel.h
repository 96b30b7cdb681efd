#pragma once
// Lays out studio model headers in memory the way the engine holds a loaded
// model, so tests can give the game models with sequences and events.
#include <string>
#include <vector>

class CHostStudioModelBuilder
{
public:
	explicit CHostStudioModelBuilder(const char* name) : m_name(name ? name : "") {}

	// Answers the sequence's number.
	int AddSequence(const char* label, int flags = 0);
	// Adds an event to a sequence made by AddSequence; options are cut to 63 characters.
	void AddEvent(int sequence, int event, int type, const char* options, float cycle = 0.0f, const char* name = "");

	std::vector<unsigned char> Build() const;

private:
	struct Event
	{
		int event;
		int type;
		float cycle;
		std::string options;
		std::string name;
	};
	struct Sequence
	{
		std::string label;
		int flags;
		std::vector<Event> events;
	};
	std::string m_name;
	std::vector<Sequence> m_sequences;
};
