#pragma once
// For the tests that link the client: one host for the whole test program,
// with server.so and this program's client, started with "-textmode" on the
// engine's command line; each level connects client 1's player. A library starts
// only once per process, as under the engine.
class CQvHost;

CQvHost& ClientTestHost();
// The number of players the hosts made after this call connect (1 unless a test program asks).
void SetClientTestHostPlayers(int maxClients);
// A host of its own, started like ClientTestHost's, with client 1 driven by an input script
// of the game folder (none: by the maps' command scripts); null, with a failure, when it cannot start.
CQvHost* NewClientHost(const char* inputScript, int clientFrames);

// Runs a level of the sample game for the test's length.
class ClientLevel
{
public:
	explicit ClientLevel(const char* map = "office1");
	~ClientLevel();
	ClientLevel(const ClientLevel&) = delete;
	ClientLevel& operator=(const ClientLevel&) = delete;
	bool Started() const { return m_started; }

private:
	bool m_started;
};
