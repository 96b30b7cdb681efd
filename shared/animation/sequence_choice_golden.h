#pragma once
// A model and the sequences both libraries draw for its idle activity while a
// predicted command with each seed runs. The server's tests and the client's
// check their own build against the same table, so the client predicts the
// sequence the server will pick.
namespace sequence_choice_golden
{
inline const char* const kModel = R"(
bone root -1 0 0 0 0 0 0
animation a frames 2
key root 0 0 0 0 0 0 0
key root 1 1 0 0 0 0 0
sequence light activity ACT_IDLE 1
anim a
sequence heavy activity ACT_IDLE 3
anim a
sequence other activity ACT_WALK 1
anim a
sequence sticky activity ACT_IDLE -1
anim a
)";

struct Case
{
	int seed;
	// The sequence drawn: with the command's seed the draw is the same every time.
	int pick;
};
inline const Case kCases[] = {{0, 1}, {1, 3}, {7, 3}, {42, 0}, {1000, 3}, {-5, 1}, {123456, 3}, {99, 1}};
} // namespace sequence_choice_golden
