#pragma once
// The host's command scripts (maps/NAME.cmds): the user commands scripted
// players send, tick by tick from the level's start (a loaded level goes on at
// the tick it was saved at), and the ticks at which the
// host reports where each player stands.
//
// Lines (# starts a comment):
//   N KEY VALUE ...       on tick N
//   N-M KEY VALUE ...     on every tick from N to M
//   N cmd TEXT            a client's console command to the server on tick N
//   N setinfo NAME VALUE  sets a client's console value ("cl_team", "name"...) on tick N
//   (both go to client 1 unless "player P" comes before cmd or setinfo)
//   report N              after tick N, one "report" line per player
// Keys: player (client number, default 1), forward, side, up (move speeds),
// pitch, yaw, roll (view angles, kept until changed), buttons (comma-separated
// names), impulse (0..255), and the game layer's fields: throwstrength (a number),
// throworigin, strikevector and cameraorigin (X,Y,Z each).
#include <cstdint>
#include <string>
#include <vector>

struct HostCmdLine
{
	enum : uint32_t
	{
		kForward = 1 << 0,
		kSide = 1 << 1,
		kUp = 1 << 2,
		kPitch = 1 << 3,
		kYaw = 1 << 4,
		kRoll = 1 << 5,
		kButtons = 1 << 6,
		kImpulse = 1 << 7,
		kThrowStrength = 1 << 8,
		kThrowOrigin = 1 << 9,
		kStrikeVector = 1 << 10,
		kCameraOrigin = 1 << 11,
	};
	int line = 0;
	int first = 0, last = 0; // ticks, first <= last
	int player = 1;
	uint32_t set = 0; // which of the fields below the line gives
	float forward = 0.0f, side = 0.0f, up = 0.0f;
	float angles[3] = {};
	int32_t buttons = 0;
	int impulse = 0;
	float throwStrength = 0.0f;
	float throwOrigin[3] = {}, strikeVector[3] = {}, cameraOrigin[3] = {};
	std::string command;     // non-empty: a console command (or the value of setinfo), and nothing else
	std::string setinfoName; // non-empty: command is the value of this console value
};

struct HostCmdScript
{
	std::vector<HostCmdLine> lines; // in file order
	std::vector<int> reports;       // ascending, each once
	int highestPlayer = 0;
};

// The button bit of a name ("jump", "attack2"), 0 for none.
int32_t HostCmdButton(const std::string& name);

// Reads a script for a server of maxClients slots; each bad line is warned with
// the file and line and skipped. Answers the number of lines skipped.
int ParseHostCmdScript(const std::string& text, const std::string& fileName, int maxClients, HostCmdScript& script);

// What one scripted player sends on one tick. The view angles a line gives stay
// with the player for the ticks after it.
struct HostCmdTick
{
	bool scripted = false; // some line names this player on this tick
	float forward = 0.0f, side = 0.0f, up = 0.0f;
	float angles[3] = {};
	int32_t buttons = 0;
	int impulse = 0;
	float throwStrength = 0.0f;
	float throwOrigin[3] = {}, strikeVector[3] = {}, cameraOrigin[3] = {};
};

class CHostCmdPlayer
{
public:
	// Fills out for the tick; ticks must be asked in ascending order.
	void Step(const HostCmdScript& script, int player, int tick, HostCmdTick& out);
	// Takes up the script at tick, a level's script going on from where the level was (a
	// loaded game): what the ticks before it left held is held, as if they had been stepped.
	void Resume(const HostCmdScript& script, int player, int tick);

private:
	float m_angles[3] = {};
};

// A level's script as the host runs it.
struct HostCmdRun
{
	std::string fileName;
	HostCmdScript script;
	CHostCmdPlayer players[33]; // by client number
};
